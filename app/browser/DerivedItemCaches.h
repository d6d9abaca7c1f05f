// What the browser derives from all items of a catalog and needs again and again: the sorted
// catalog-set, folder and label lists with their one shown spelling, and the folder index.
#pragma once

#include "browser/DerivedItemFields.h"
#include "browser/FolderItemIndex.h"
#include "items/BrowserItem.h"
#include "items/FolderPaths.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <unordered_map>
#include <vector>

namespace pondlark {

struct DerivedItemCaches {
    QStringList catalogSetPaths;
    QStringList catalogFolderPaths;
    QStringList labelNames;
    FolderItemIndex folderItemIndex;
    // Lower-cased key to the first spelling added: the catalog's own lists win over items.
    std::unordered_map<QString, QString> catalogSetByKey;
    std::unordered_map<QString, QString> catalogFolderByKey;
    std::unordered_map<QString, QString> labelByKey;

    void addSavedPaths(const QStringList &catalogSetPaths, const QStringList &folderPaths);
    void addItems(const std::vector<BrowserItem> &items);
    void addItems(const std::vector<DerivedItemFields> &items);
    // The set list alone made again from the set library and each item's sets in item order, as a
    // full build over the same items makes it; the folder and label parts stay as they are.
    void replaceCatalogSets(const QStringList &catalogSetLibrary, const std::vector<QStringList> &itemSets);
    void sortLists();

    friend bool operator==(const DerivedItemCaches &, const DerivedItemCaches &) = default;
};

} // namespace pondlark
