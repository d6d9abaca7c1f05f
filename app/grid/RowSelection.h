// The selection, drag and count operations that the list and the row grid share: each writes the
// window's three selection bindings in its own order, so observers see the same sequence from
// either view.
#pragma once

#include "items/BrowserItem.h"
#include "platform/LazyMimeData.h"
#include "records/Uuid.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {

// The window's selection triple as a view sees it: the current values, and a writer for each that
// the window fills (a write does nothing by default). Writing a value also updates the copy here,
// so that the next operation reads what was just written.
struct SelectionBindings {
    std::optional<Uuid> selectedItemID;
    std::unordered_set<Uuid> selectedItemIDs;
    std::optional<Uuid> selectionAnchorItemID;

    std::function<void(const std::optional<Uuid> &)> onSelectedItemID;
    std::function<void(const std::unordered_set<Uuid> &)> onSelectedItemIDs;
    std::function<void(const std::optional<Uuid> &)> onSelectionAnchorItemID;

    void writeSelectedItemID(const std::optional<Uuid> &id);
    void writeSelectedItemIDs(std::unordered_set<Uuid> ids);
    void writeSelectionAnchorItemID(const std::optional<Uuid> &id);
};

// The other bindings of the list and the row grid: the scroll target they clear once handled and
// the visible anchor they report.
struct BrowserRowViewBindings {
    std::function<void(const std::optional<Uuid> &)> setScrollTargetItemID = [](const std::optional<Uuid> &) {};
    std::function<void(const std::optional<Uuid> &)> setVisibleAnchorItemID = [](const std::optional<Uuid> &) {};
    // The target the window holds now, which a burst of key moves may have made newer than the
    // inputs the view last got; without it the view's own inputs stand in.
    std::function<std::optional<Uuid>()> scrollTargetItemID;

    // After the scroll to the item: the view forgets the item as its target, and the window's
    // target is cleared only while it still names the item, so a newer one stays to be scrolled to.
    void clearHandledScrollTarget(const Uuid &item, std::optional<Uuid> &viewTarget) const;
};

namespace RowSelection {

// Primary, set, anchor: the item alone.
void selectOnly(SelectionBindings &selection, const Uuid &id);
// Primary, set, anchor: nothing.
void clearSelection(SelectionBindings &selection);
// The range from the anchor (else the primary, else the item) to the item; the item alone when
// either end is not shown. Writes set, primary, anchor.
void extendSelection(SelectionBindings &selection, const std::vector<BrowserItem> &items, const Uuid &id);
// Adds or removes the item; a removed primary passes to the first still-selected shown item.
void toggleSelection(SelectionBindings &selection, const std::vector<BrowserItem> &items, const Uuid &id);
// How many items a drag or a menu command started on this item concerns.
std::int64_t draggedItemCount(const std::unordered_set<Uuid> &selectedItemIDs, const Uuid &id);
// How many items a drag started on this item carries: the selected items that are shown when it
// is selected, else 1. The drag preview's badge shows this number.
std::int64_t carriedItemCount(const std::unordered_set<Uuid> &selectedItemIDs,
                              const std::vector<BrowserItem> &items, const Uuid &id);

// The item as a drag may offer it: an available original that may not be read now counts as
// offline.
BrowserItem dragCopy(const BrowserItem &item, const std::unordered_set<Uuid> &originalAccessibleItemIDs);
// The payload of a drag started on the item; when it is not selected, selectOnly runs first and
// the drag carries it alone.
LazyMimeData *dragItemProvider(SelectionBindings &selection, const BrowserItem &item,
                               const std::vector<BrowserItem> &items,
                               const std::unordered_set<Uuid> &originalAccessibleItemIDs);

} // namespace RowSelection

} // namespace pondlark
