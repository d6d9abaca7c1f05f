// Picking items by their IDs, as a folder row does with the IDs the folder index gives.
#pragma once

#include "browser/FolderItemIndex.h"
#include "items/BrowserItem.h"

#include <unordered_set>
#include <vector>

namespace pondlark {

// The items whose ID is in the set, in their order.
std::vector<BrowserItem> browserItemsMatchingIDs(const std::vector<BrowserItem> &items,
                                                 const std::unordered_set<Uuid> &ids);

} // namespace pondlark
