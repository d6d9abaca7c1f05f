// Derived item caches: one pass over the items, one sort per list.
#include "browser/DerivedItemCaches.h"

#include "items/BrowserText.h"
#include "items/FolderPaths.h"

#include <unordered_set>

namespace pondlark {

namespace {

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
    sortNaturally(values);
    return values;
}

} // namespace

void DerivedItemCaches::addSavedPaths(const QStringList &setPaths, const QStringList &folderPaths)
{
    for (const QString &path : setPaths) {
        if (auto normalized = normalizedCatalogSetPath(path))
            addUnderKey(catalogSetByKey, *normalized);
    }
    for (const QString &path : folderPaths) {
        if (auto standardized = standardizedFolderPath(path))
            addUnderKey(catalogFolderByKey, *standardized);
    }
    sortLists();
}

void DerivedItemCaches::addItems(const std::vector<BrowserItem> &items)
{
    std::unordered_set<QString> foldersSeen;
    // Most items repeat a few set texts; one text always adds the same entry, so its second
    // meeting can add nothing and skips the splitting and lower-casing.
    std::unordered_set<QString> setsSeen;
    for (const BrowserItem &item : items) {
        for (const QString &path : item.catalogSets) {
            if (!setsSeen.insert(path).second)
                continue;
            if (auto normalized = normalizedCatalogSetPath(path))
                addUnderKey(catalogSetByKey, *normalized);
        }
        if (item.fileURL) {
            const QString folder = folderPathOfFile(*item.fileURL);
            if (foldersSeen.insert(folder).second) {
                if (auto standardized = standardizedFolderPath(folder))
                    addUnderKey(catalogFolderByKey, *standardized);
            }
        }
        QString label;
        if (item.labelText)
            label = *item.labelText;
        else if (item.colorLabel)
            label = displayName(*item.colorLabel);
        if (!label.isEmpty() && label != u"-")
            addUnderKey(labelByKey, label);
    }
    folderItemIndex.addItems(items);
    sortLists();
}

void DerivedItemCaches::sortLists()
{
    catalogSetPaths = sortedValues(catalogSetByKey);
    catalogFolderPaths = sortedValues(catalogFolderByKey);
    labelNames = sortedValues(labelByKey);
}

} // namespace pondlark
