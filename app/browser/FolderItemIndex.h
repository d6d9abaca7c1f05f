// Which items lie directly in which folder, by folded folder key, so that a folder row finds
// its items without a scan of the catalog.
#pragma once

#include "records/Uuid.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

struct BrowserItem;
struct DerivedItemFields;

struct FolderItemIndex {
    std::unordered_map<QString, std::vector<Uuid>> itemIDsByFolderKey;
    // Folder path exactly as taken from an item, to its key: folding is the costly part.
    std::unordered_map<QString, QString> folderKeyByFolderPath;
    std::int64_t indexedItemCount = 0;

    // Items without a file location are neither indexed nor counted.
    void addItems(const std::vector<BrowserItem> &items);
    void addItems(const std::vector<DerivedItemFields> &items);
    // The items directly in the folder, or, when recursive, also in every folder below it; the
    // path is compared by its folder key, so /a takes /a/b but never /ab.
    std::unordered_set<Uuid> itemIDs(const QString &folderPath, bool recursive) const;

    friend bool operator==(const FolderItemIndex &, const FolderItemIndex &) = default;
};

} // namespace pondlark
