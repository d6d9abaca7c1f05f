// Finding the items of a folder row through the folder index, and picking items by their IDs.
#pragma once

#include "browser/FolderItemIndex.h"
#include "items/BrowserItem.h"

#include <unordered_set>
#include <vector>

namespace pondlark {

// The IDs of the items directly in the folder, or, when recursive, also in folders below it;
// the path is compared by its folder key.
std::unordered_set<Uuid> folderItemIDs(const FolderItemIndex &index, const QString &folderPath,
                                       bool recursive);

// The items whose ID is in the set, in their order.
std::vector<BrowserItem> browserItemsMatchingIDs(const std::vector<BrowserItem> &items,
                                                 const std::unordered_set<Uuid> &ids);

} // namespace pondlark
