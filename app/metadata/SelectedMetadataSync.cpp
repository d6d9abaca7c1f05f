// The values Sync Selected copies into each destination, and the snapshots its undo restores.
#include "metadata/SelectedMetadataSync.h"

#include "items/BrowserText.h"
#include "legacy/CatalogPathCollections.h"
#include "records/UnicodeText.h"

namespace pondlark::SelectedMetadataSync {

// Computes an item's synced values and keeps what is needed to take them back. The constructor
// records only the groups chosen in the fields, so it has to run before the item is overwritten;
// restore writes back just those groups, and syncedItem builds the changed item from a copy of the
// destination.
Snapshot::Snapshot(const BrowserItem &item, const Fields &fields) : id(item.id)
{
    if (fields.orientation) {
        rotation = item.rotationDegrees;
        horizontal = item.isFlippedHorizontally;
        vertical = item.isFlippedVertically;
    }
    if (fields.rating)
        rating = item.rating;
    if (fields.keywords) {
        keywords = item.keywords;
        if (item.metadata)
            embeddedKeywords = item.metadata->keywords;
    }
    // The outer optional says that notes were chosen, the inner one whether the item had any.
    // Assigning a bare nullopt would clear the outer one, and restore would then leave synced
    // notes in place.
    if (fields.notes)
        notes = item.notes ? std::optional<QString>(*item.notes) : std::nullopt;
}

void Snapshot::restore(BrowserItem &item) const
{
    if (rotation)
        item.rotationDegrees = *rotation;
    if (horizontal)
        item.isFlippedHorizontally = *horizontal;
    if (vertical)
        item.isFlippedVertically = *vertical;
    if (rating)
        item.rating = *rating;
    if (keywords) {
        item.keywords = *keywords;
        if (item.metadata) {
            BrowserItemMetadata metadata = *item.metadata;
            // The embedded list is absent if the item had no metadata when the snapshot was taken;
            // metadata that arrived since then gets the item's own kept keywords.
            metadata.keywords = embeddedKeywords.value_or(*keywords);
            item.metadata = std::move(metadata);
        }
    }
    if (notes)
        item.notes = *notes;
}

BrowserItem syncedItem(const BrowserItem &source, const BrowserItem &destination, const Fields &fields)
{
    BrowserItem synced = destination;
    if (fields.orientation) {
        synced.rotationDegrees = source.rotationDegrees;
        synced.isFlippedHorizontally = source.isFlippedHorizontally;
        synced.isFlippedVertically = source.isFlippedVertically;
    }
    if (fields.rating)
        synced.rating = source.rating;
    if (fields.keywords) {
        // Added keywords keep the destination's own spelling first; its own duplicates collapse too.
        const QStringList keywords = fields.keywordMode == KeywordMode::replace
                                         ? source.keywords
                                         : uniquedIgnoringCase(destination.keywords + source.keywords);
        synced.keywords = keywords;
        // Item and file metadata get the same list; an item without metadata does not gain any.
        if (synced.metadata) {
            BrowserItemMetadata metadata = *synced.metadata;
            metadata.keywords = keywords;
            synced.metadata = std::move(metadata);
        }
    }
    if (fields.notes) {
        // Taken as typed, spaces around the words included; notes of blanks only clear.
        if (source.notes && !text::isBlank(utf8Text(*source.notes)))
            synced.notes = source.notes;
        else
            synced.notes = std::nullopt;
    }
    return synced;
}

} // namespace pondlark::SelectedMetadataSync
