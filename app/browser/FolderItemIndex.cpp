// The folder index of a catalog's items.
#include "browser/FolderItemIndex.h"

#include "browser/DerivedItemFields.h"
#include "items/BrowserItem.h"

namespace pondlark {

namespace {

// Files each item's ID under the folded key of its file's folder and answers folder queries from
// those lists. Both addItems overloads run one template, which needs only fileURL and id from
// either item type. Calls add to what is there: an item added twice is listed and counted twice,
// though itemIDs, which returns a set, gives it once.
template <class Item> void addToIndex(FolderItemIndex &index, const std::vector<Item> &items)
{
    auto &folderKeyByFolderPath = index.folderKeyByFolderPath;
    for (const Item &item : items) {
        if (!item.fileURL)
            continue;
        const QString folder = folderPathOfFile(item.fileURL);
        auto found = folderKeyByFolderPath.find(folder);
        // Folding runs once per distinct path. Two spellings that fold alike get an entry each
        // here but share one key, and so one list of IDs.
        if (found == folderKeyByFolderPath.end())
            found = folderKeyByFolderPath.emplace(folder, folderKey(folder)).first;
        index.itemIDsByFolderKey[found->second].push_back(item.id);
        ++index.indexedItemCount;
    }
}

} // namespace

void FolderItemIndex::addItems(const std::vector<BrowserItem> &items)
{
    addToIndex(*this, items);
}

void FolderItemIndex::addItems(const std::vector<DerivedItemFields> &items)
{
    addToIndex(*this, items);
}

std::unordered_set<Uuid> FolderItemIndex::itemIDs(const QString &folderPath, bool recursive) const
{
    const QString key = folderKey(folderPath);
    std::unordered_set<Uuid> ids;
    if (!recursive) {
        if (const auto found = itemIDsByFolderKey.find(key); found != itemIDsByFolderKey.end())
            ids.insert(found->second.begin(), found->second.end());
        return ids;
    }
    // Hashed keys have no order that would keep a subtree together, so a recursive query tests
    // each indexed folder.
    for (const auto &[folder, folderIDs] : itemIDsByFolderKey) {
        if (folderKeyIsWithin(folder, key))
            ids.insert(folderIDs.begin(), folderIDs.end());
    }
    return ids;
}

} // namespace pondlark
