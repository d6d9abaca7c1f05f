// Resolving the selected item.
#include "browser/SelectedItemResolver.h"

namespace pondlark {

// Returns a pointer into items, valid only until that vector changes. The remembered position is
// used while the same ID still sits there; otherwise a scan finds the item and remembers its
// place.
const BrowserItem *SelectedItemResolver::resolve(const std::optional<Uuid> &itemID,
                                                 const std::vector<BrowserItem> &items)
{
    ++resolveCount;
    if (!itemID)
        return nullptr;
    if (memoItemID == itemID && memoPosition && *memoPosition < items.size() &&
        items[*memoPosition].id == *itemID)
        return &items[*memoPosition];
    ++catalogScanCount;
    memoItemID = itemID;
    for (std::size_t position = 0; position < items.size(); ++position) {
        if (items[position].id == *itemID) {
            memoPosition = position;
            return &items[position];
        }
    }
    // A missing item leaves no position, so asking for it again scans again.
    memoPosition.reset();
    return nullptr;
}

} // namespace pondlark
