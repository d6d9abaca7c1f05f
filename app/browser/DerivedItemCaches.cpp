// Derived item caches: one pass over the items, one sort per list.
#include "browser/DerivedItemCaches.h"

#include "items/BrowserText.h"
#include "items/FolderPaths.h"

#include <unordered_set>

namespace pondlark {

namespace {

// Keeps the first spelling, since try_emplace leaves an existing entry alone: after "Travel",
// adding "travel" finds the key "travel" taken and changes nothing. The order in which sources are
// added therefore decides what is shown.
void addUnderKey(std::unordered_map<QString, QString> &map, const QString &text)
{
    map.try_emplace(lowercasedText(text), text);
}

QStringList sortedValues(const std::unordered_map<QString, QString> &map)
{
    QStringList values;
    values.reserve(static_cast<qsizetype>(map.size()));
    for (const auto &[key, value] : map)
        values.push_back(value);
    // The map yields its entries in no fixed order, so the sort alone gives the list a stable one.
    sortNaturally(values);
    return values;
}

void addSavedCatalogSets(std::unordered_map<QString, QString> &map, const QStringList &setPaths)
{
    for (const QString &path : setPaths) {
        if (auto normalized = normalizedCatalogSetPath(path))
            addUnderKey(map, *normalized);
    }
}

// Most items repeat a few set texts; one text always adds the same entry, so its second meeting
// can add nothing and skips the splitting and lower-casing.
void addItemCatalogSets(std::unordered_map<QString, QString> &map, std::unordered_set<QString> &seen,
                        const QStringList &sets)
{
    for (const QString &path : sets) {
        // Compares the text as the item holds it. Two texts that differ only before normalizing
        // both pass, and addUnderKey then drops the second.
        if (!seen.insert(path).second)
            continue;
        if (auto normalized = normalizedCatalogSetPath(path))
            addUnderKey(map, *normalized);
    }
}

// One body for whole items and their reduced fields, so both derive the same lists by the same
// rules.
template <class Item> void addItemsTo(DerivedItemCaches &caches, const std::vector<Item> &items)
{
    std::unordered_set<QString> foldersSeen;
    std::unordered_set<QString> setsSeen;
    for (const Item &item : items) {
        addItemCatalogSets(caches.catalogSetByKey, setsSeen, item.catalogSets);
        if (item.fileURL) {
            const QString folder = folderPathOfFile(item.fileURL);
            // Checked before standardizing, so a thousand files in one folder standardize its path
            // once.
            if (foldersSeen.insert(folder).second) {
                if (auto standardized = standardizedFolderPath(folder))
                    addUnderKey(caches.catalogFolderByKey, *standardized);
            }
        }
        QString label;
        // A label text that is set wins over the colour even when it is empty; such an item adds
        // no label.
        if (item.labelText)
            label = *item.labelText;
        else if (item.colorLabel)
            label = displayName(*item.colorLabel);
        if (!label.isEmpty() && label != u"-")
            addUnderKey(caches.labelByKey, label);
    }
    caches.folderItemIndex.addItems(items);
    caches.sortLists();
}

} // namespace

void DerivedItemCaches::replaceCatalogSets(const QStringList &catalogSetLibrary,
                                           const std::vector<QStringList> &itemSets)
{
    // Adding never removes an entry, so without this a set no longer used anywhere would stay
    // listed.
    catalogSetByKey.clear();
    addSavedCatalogSets(catalogSetByKey, catalogSetLibrary);
    std::unordered_set<QString> setsSeen;
    for (const QStringList &sets : itemSets)
        addItemCatalogSets(catalogSetByKey, setsSeen, sets);
    catalogSetPaths = sortedValues(catalogSetByKey);
}

// Has to run before addItems for the saved spellings to win, as later additions cannot replace
// them.
void DerivedItemCaches::addSavedPaths(const QStringList &setPaths, const QStringList &folderPaths)
{
    addSavedCatalogSets(catalogSetByKey, setPaths);
    for (const QString &path : folderPaths) {
        if (auto standardized = standardizedFolderPath(path))
            addUnderKey(catalogFolderByKey, *standardized);
    }
    sortLists();
}

void DerivedItemCaches::addItems(const std::vector<BrowserItem> &items)
{
    addItemsTo(*this, items);
}

void DerivedItemCaches::addItems(const std::vector<DerivedItemFields> &items)
{
    addItemsTo(*this, items);
}

// Rebuilds the lists whole from the maps; after a map changes, its list is out of date until it is
// sorted again.
void DerivedItemCaches::sortLists()
{
    catalogSetPaths = sortedValues(catalogSetByKey);
    catalogFolderPaths = sortedValues(catalogFolderByKey);
    labelNames = sortedValues(labelByKey);
}

} // namespace pondlark
