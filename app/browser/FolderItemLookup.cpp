// Folder rows take their items by the IDs the index gives instead of testing every item.
#include "browser/FolderItemLookup.h"

namespace pondlark {

std::vector<BrowserItem> browserItemsMatchingIDs(const std::vector<BrowserItem> &items,
                                                 const std::unordered_set<Uuid> &ids)
{
    std::vector<BrowserItem> matching;
    for (const BrowserItem &item : items) {
        if (ids.contains(item.id))
            matching.push_back(item);
    }
    return matching;
}

} // namespace pondlark
