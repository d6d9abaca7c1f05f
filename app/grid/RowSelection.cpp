/*
 * Turns clicks, range extensions, toggles and drags into writes of the primary item, the selected
 * set and the range anchor. Each change goes through the write methods of SelectionBindings, which
 * store the value before telling the observer, so later steps of one operation read what earlier
 * ones wrote. The vector of items gives display order and decides what counts as shown, while the
 * set may also hold IDs that are not in it. The counts and the drag payload depend on that
 * difference.
 */
#include "grid/RowSelection.h"

#include "browser/drag/BrowserItemDragRegistry.h"

#include <algorithm>

namespace pondlark {

void SelectionBindings::writeSelectedItemID(const std::optional<Uuid> &id)
{
    selectedItemID = id;
    if (onSelectedItemID)
        onSelectedItemID(id);
}

void SelectionBindings::writeSelectedItemIDs(std::unordered_set<Uuid> ids)
{
    // The observer is handed the stored field, since the parameter has been moved from by then.
    selectedItemIDs = std::move(ids);
    if (onSelectedItemIDs)
        onSelectedItemIDs(selectedItemIDs);
}

void BrowserRowViewBindings::clearHandledScrollTarget(const Uuid &item, std::optional<Uuid> &viewTarget) const
{
    // Worked out before viewTarget is reset: without a scrollTargetItemID function the answer
    // comes from viewTarget itself, and after the reset it would be false, leaving the window's
    // target set.
    const bool windowHoldsItem = scrollTargetItemID ? scrollTargetItemID() == item : viewTarget == item;
    if (viewTarget == item)
        viewTarget.reset();
    if (windowHoldsItem)
        setScrollTargetItemID(std::nullopt);
}

void SelectionBindings::writeSelectionAnchorItemID(const std::optional<Uuid> &id)
{
    selectionAnchorItemID = id;
    if (onSelectionAnchorItemID)
        onSelectionAnchorItemID(id);
}

namespace RowSelection {

namespace {

std::optional<std::size_t> firstIndex(const std::vector<BrowserItem> &items, const Uuid &id)
{
    const auto found = std::find_if(items.begin(), items.end(), [&](const BrowserItem &item) { return item.id == id; });
    if (found == items.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - items.begin());
}

} // namespace

void selectOnly(SelectionBindings &selection, const Uuid &id)
{
    selection.writeSelectedItemID(id);
    selection.writeSelectedItemIDs({id});
    selection.writeSelectionAnchorItemID(id);
}

void clearSelection(SelectionBindings &selection)
{
    selection.writeSelectedItemID(std::nullopt);
    selection.writeSelectedItemIDs({});
    selection.writeSelectionAnchorItemID(std::nullopt);
}

void extendSelection(SelectionBindings &selection, const std::vector<BrowserItem> &items, const Uuid &id)
{
    // Held by value, so the anchor written last is the one the range was built from.
    const Uuid anchor = selection.selectionAnchorItemID.value_or(selection.selectedItemID.value_or(id));
    const auto a = firstIndex(items, anchor);
    const auto b = firstIndex(items, id);
    // An anchor that is no longer shown cannot bound a range, so selectOnly also moves the anchor
    // to the item.
    if (!a || !b) {
        selectOnly(selection, id);
        return;
    }
    std::unordered_set<Uuid> range;
    // The item may lie on either side of the anchor: anchor at 5 and item at 2 give 2 to 5, both
    // ends included, so four IDs.
    const std::size_t low = std::min(*a, *b);
    const std::size_t high = std::max(*a, *b);
    range.reserve(high - low + 1);
    for (std::size_t index = low; index <= high; ++index)
        range.insert(items[index].id);
    // The range replaces the old set instead of joining it. As the anchor stays, extending from 5
    // to 8 and then to 2 leaves 2 to 5 selected.
    selection.writeSelectedItemIDs(std::move(range));
    selection.writeSelectedItemID(id);
    selection.writeSelectionAnchorItemID(anchor);
}

void toggleSelection(SelectionBindings &selection, const std::vector<BrowserItem> &items, const Uuid &id)
{
    if (!selection.selectedItemIDs.contains(id)) {
        std::unordered_set<Uuid> ids = selection.selectedItemIDs;
        ids.insert(id);
        selection.writeSelectedItemIDs(std::move(ids));
        selection.writeSelectedItemID(id);
        selection.writeSelectionAnchorItemID(id);
        return;
    }
    std::unordered_set<Uuid> ids = selection.selectedItemIDs;
    ids.erase(id);
    selection.writeSelectedItemIDs(std::move(ids));
    // The set was written above, so the removed item cannot be picked again. When none of the
    // remaining selected items is shown, the primary becomes empty although the set is not.
    if (selection.selectedItemID == id) {
        std::optional<Uuid> primary;
        for (const BrowserItem &item : items) {
            if (selection.selectedItemIDs.contains(item.id)) {
                primary = item.id;
                break;
            }
        }
        selection.writeSelectedItemID(primary);
    }
    // Runs after the primary is settled, because a removed anchor takes over its value. With A, B,
    // C selected and B both primary and anchor, toggling B makes A both.
    if (selection.selectedItemIDs.empty())
        selection.writeSelectionAnchorItemID(std::nullopt);
    else if (selection.selectionAnchorItemID == id)
        selection.writeSelectionAnchorItemID(selection.selectedItemID);
}

std::int64_t draggedItemCount(const std::unordered_set<Uuid> &selectedItemIDs, const Uuid &id)
{
    if (!selectedItemIDs.contains(id))
        return 1;
    // Selected IDs that are not shown count here, unlike in carriedItemCount: with five selected
    // and three shown, this gives 5 and that gives 3.
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(selectedItemIDs.size()));
}

std::int64_t carriedItemCount(const std::unordered_set<Uuid> &selectedItemIDs,
                              const std::vector<BrowserItem> &items, const Uuid &id)
{
    if (!selectedItemIDs.contains(id))
        return 1;
    std::int64_t count = 0;
    for (const BrowserItem &item : items)
        count += selectedItemIDs.contains(item.id) ? 1 : 0;
    // The floor matters when the item is in the set but no selected item is in the vector.
    return std::max<std::int64_t>(1, count);
}

BrowserItem dragCopy(const BrowserItem &item, const std::unordered_set<Uuid> &originalAccessibleItemIDs)
{
    BrowserItem copy = item;
    if (copy.originalStatus == BrowserItemOriginalStatus::available && !originalAccessibleItemIDs.contains(copy.id))
        copy.originalStatus = BrowserItemOriginalStatus::offline;
    return copy;
}

LazyMimeData *dragItemProvider(SelectionBindings &selection, const BrowserItem &item,
                               const std::vector<BrowserItem> &items,
                               const std::unordered_set<Uuid> &originalAccessibleItemIDs)
{
    // The registry carries only the selected shown items (or the dragged one alone), so only those
    // are copied: a drag from a list of 100,000 items does not copy them all.
    std::vector<BrowserItem> adjusted;
    // For an unselected item the vector stays empty, and the dragged item goes to the registry
    // through its own argument.
    if (selection.selectedItemIDs.contains(item.id)) {
        for (const BrowserItem &shown : items) {
            if (selection.selectedItemIDs.contains(shown.id))
                adjusted.push_back(dragCopy(shown, originalAccessibleItemIDs));
        }
    }
    const Uuid id = item.id;
    // The callback refers to the bindings, so they must outlive it; the ID is copied, so the item
    // need not.
    return BrowserItemDragRegistry::makeItemProviders(dragCopy(item, originalAccessibleItemIDs), adjusted,
                                                      selection.selectedItemIDs,
                                                      [&selection, id] { selectOnly(selection, id); });
}

} // namespace RowSelection

} // namespace pondlark
