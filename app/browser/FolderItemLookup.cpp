// Folder rows look their items up in the index instead of testing every item.
#include "browser/FolderItemLookup.h"

namespace pondlark {

std::unordered_set<Uuid> folderItemIDs(const FolderItemIndex &index, const QString &folderPath,
                                       bool recursive)
{
    const QString key = folderKey(folderPath);
    std::unordered_set<Uuid> ids;
    if (!recursive) {
        if (const auto found = index.itemIDsByFolderKey.find(key); found != index.itemIDsByFolderKey.end())
            ids.insert(found->second.begin(), found->second.end());
        return ids;
    }
    for (const auto &[folder, folderIDs] : index.itemIDsByFolderKey) {
        if (folderKeyIsWithin(folder, key))
            ids.insert(folderIDs.begin(), folderIDs.end());
    }
    return ids;
}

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
