// Facet values leaving items, compared lower-cased up to a bar.
#include "editing/FacetValueRemoval.h"

#include "browser/BrowserItemSorter.h"
#include "editing/CatalogSetPaths.h"
#include "items/BrowserText.h"

namespace pondlark {

namespace {

// Entries and value are both lower-cased before the comparison, and the value only once for the
// whole list. Each matching entry goes, so TRAVEL and travel|Italy both leave for the value
// Travel; the result is true when at least one went.
bool removingFromList(QStringList &list, const QString &value)
{
    const QString lowered = lowercasedText(value);
    return list.removeIf([&](const QString &entry) {
        return liesInLowercasedPathTree(lowercasedText(entry), lowered);
    }) > 0;
}

} // namespace

bool removingKeywordValue(BrowserItem &item, const QString &value)
{
    // Nothing removed means the metadata is not touched either.
    if (!removingFromList(item.keywords, value))
        return false;
    // The loaded metadata shows the catalog's keywords from now on.
    if (item.metadata) {
        BrowserItemMetadata metadata = *item.metadata;
        metadata.keywords = item.keywords;
        item.metadata = std::move(metadata);
    }
    return true;
}

bool removingPersonValue(BrowserItem &item, const QString &value)
{
    return removingFromList(item.people, value);
}

bool removingHierarchicalKeywordValue(BrowserItem &item, const QString &value)
{
    return removingFromList(item.hierarchicalKeywords, value);
}

bool clearingPlaceValue(BrowserItem &item, const QString &value)
{
    const QStringList place = placePath(item);
    // The emptiness test has to come before front(), which needs at least one entry. Only the
    // first entry of the place path is compared with the value.
    if (!item.metadata || place.isEmpty() ||
        !liesInLowercasedPathTree(lowercasedText(place.front()), lowercasedText(value)))
        return false;
    BrowserItemMetadata metadata = *item.metadata;
    metadata.location = std::nullopt;
    metadata.city = std::nullopt;
    metadata.state = std::nullopt;
    metadata.country = std::nullopt;
    item.metadata = std::move(metadata);
    return true;
}

bool clearingLabelValue(BrowserItem &item, const QString &labelName)
{
    // Compared by the name shown for the label, so both fields are cleared together below.
    if (!equalIgnoringCase(item.colorLabelDisplayName(), labelName))
        return false;
    item.colorLabel = std::nullopt;
    item.labelText = std::nullopt;
    return true;
}

bool clearingRatingValue(BrowserItem &item, std::int64_t rating)
{
    // An exact match only: removing 4 leaves an item rated 5 alone.
    if (item.rating != rating)
        return false;
    item.rating = 0;
    return true;
}

} // namespace pondlark
