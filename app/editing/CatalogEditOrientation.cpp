// Rotation and flips of items in the catalog, each an edit of the items with its undo, and
// playback's report of a slide's orientation.
#include "editing/CatalogEditOrientation.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserItem.h"

namespace pondlark {

namespace {

// Brings a turn into 0 to 359. The remainder keeps the sign of the dividend in C++, so a negative
// one is lifted by 360: -90 gives 270, 450 gives 90 and -360 gives 0. Taking the remainder before
// narrowing to int keeps a large 64-bit value from being cut.
int normalizedRotation(std::int64_t degrees)
{
    const auto remainder = int(degrees % 360);
    return remainder < 0 ? remainder + 360 : remainder;
}

} // namespace

// Reads the items as they are now, so it must run after the edit to name the new orientation. The
// single-item form dereferences the session, which must be there.
QString CatalogEditOrientation::orientationStatusText(const QString &verb,
                                                      const std::vector<std::size_t> &indexes) const
{
    if (indexes.size() == 1) {
        const BrowserItem &item = session()->items()[indexes.front()];
        // The item's orientation text: its rotation, then its flip.
        return verb + u' ' + item.title + QStringLiteral(": ") + item.flipText();
    }
    return verb + u' ' + QString::number(indexes.size()) + QStringLiteral(" items");
}

void CatalogEditOrientation::orientSelected(const std::function<void(BrowserItem &)> &change,
                                            const QString &actionName, const QString &verb,
                                            const QString &refusal)
{
    const std::vector<std::size_t> indexes = browser().selection().selectedItemStorageIndices();
    if (indexes.empty()) {
        // An empty selection ends here with the caller's refusal text, before any edit or undo
        // step is made.
        status().setStatusText(refusal);
        return;
    }
    // The catalog's record of how an item is shown is not metadata of the original: the items are
    // not marked changed, and their sidecar state stays.
    context().editItems(indexes, change, actionName, false);
    status().setStatusText(orientationStatusText(verb, indexes));
}

void CatalogEditOrientation::rotateSelected(int degrees)
{
    orientSelected(
        [degrees](BrowserItem &item) {
            // The turn is added to each item's own rotation, so a mixed selection stays mixed:
            // with 90 added, 270 becomes 0 and 0 becomes 90.
            item.rotationDegrees = normalizedRotation(item.rotationDegrees + degrees);
        },
        degrees < 0 ? QStringLiteral("Rotate Left") : QStringLiteral("Rotate Right"),
        QStringLiteral("Rotated"), QStringLiteral("Select an image before rotating"));
}

void CatalogEditOrientation::flipSelected(FlipAxis axis)
{
    const bool horizontal = axis == FlipAxis::horizontal;
    orientSelected(
        [horizontal](BrowserItem &item) {
            // Toggles the item's own flag, so flipping twice along one axis restores it and a
            // mixed selection stays mixed.
            if (horizontal)
                item.isFlippedHorizontally = !item.isFlippedHorizontally;
            else
                item.isFlippedVertically = !item.isFlippedVertically;
        },
        horizontal ? QStringLiteral("Flip Horizontal") : QStringLiteral("Flip Vertical"),
        horizontal ? QStringLiteral("Flipped horizontal") : QStringLiteral("Flipped vertical"),
        QStringLiteral("Select an image before flipping"));
}

void CatalogEditOrientation::resetOrientation()
{
    orientSelected(
        [](BrowserItem &item) {
            // These are fixed values and not steps from the current state, so repeating the reset
            // changes nothing more.
            item.rotationDegrees = 0;
            item.isFlippedHorizontally = false;
            item.isFlippedVertically = false;
        },
        QStringLiteral("Reset Orientation"), QStringLiteral("Reset orientation"),
        QStringLiteral("Select an image before resetting orientation"));
}

void CatalogEditOrientation::updateItemOrientation(const Uuid &itemID, int rotationDegrees,
                                                   bool flippedHorizontally, bool flippedVertically)
{
    if (!session())
        return;
    const std::optional<std::size_t> index = sessionIndexOf(*session(), itemID);
    if (!index)
        return;
    changeItemsLocally(browser(), *session(), [&](std::vector<BrowserItem> &items) {
        BrowserItem &item = items[*index];
        // Playback reports the whole orientation as absolute values, so they replace the item's
        // own and are not added to them. A report for an item no longer in the catalog, or with no
        // catalog open, has ended above without a status text.
        item.rotationDegrees = normalizedRotation(rotationDegrees);
        item.isFlippedHorizontally = flippedHorizontally;
        item.isFlippedVertically = flippedVertically;
    });
    browser().noteCatalogChanged(false); // orientation is in no derived list
}

} // namespace pondlark
