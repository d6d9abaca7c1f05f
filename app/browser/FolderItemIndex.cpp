// The folder index of a catalog's items.
#include "browser/FolderItemIndex.h"

#include "items/BrowserItem.h"

namespace pondlark {

void FolderItemIndex::addItems(const std::vector<BrowserItem> &items)
{
    for (const BrowserItem &item : items) {
        if (!item.fileURL)
            continue;
        const QString folder = folderPathOfFile(*item.fileURL);
        auto found = folderKeyByFolderPath.find(folder);
        if (found == folderKeyByFolderPath.end())
            found = folderKeyByFolderPath.emplace(folder, folderKey(folder)).first;
        itemIDsByFolderKey[found->second].push_back(item.id);
        ++indexedItemCount;
    }
}

} // namespace pondlark
