// Collecting the catalog-set and folder lists with the item model's own normalisation.
#include "legacy/CatalogPathCollections.h"

#include "items/BrowserText.h"
#include "items/FolderPaths.h"

#include <unordered_set>

namespace pondlark {

std::optional<QString> catalogSetPathComponents(const QString &path)
{
    return normalizedCatalogSetPath(path);
}

QStringList collectCatalogSetPaths(const std::vector<BrowserItem> &items, const QStringList &storedPaths)
{
    std::unordered_set<QString> seenRaw;
    std::unordered_set<QString> seen;
    QStringList paths;
    const auto add = [&](const QString &path) {
        // Items repeat a few set texts many times; each raw text is normalised once.
        if (!seenRaw.insert(path).second)
            return;
        if (auto normalized = normalizedCatalogSetPath(path); normalized && seen.insert(*normalized).second)
            paths.push_back(*normalized);
    };
    for (const BrowserItem &item : items) {
        for (const QString &path : item.catalogSets)
            add(path);
    }
    for (const QString &path : storedPaths)
        add(path);
    sortNaturally(paths);
    return paths;
}

QStringList collectCatalogFolderPaths(const std::vector<BrowserItem> &items, const QStringList &storedPaths)
{
    std::unordered_set<QString> seenRaw;
    std::unordered_set<QString> seenKeys;
    QStringList paths;
    const auto add = [&](const QString &path) {
        if (!seenRaw.insert(path).second)
            return;
        const auto standardized = standardizedFolderPath(path);
        if (standardized && seenKeys.insert(lowercasedText(*standardized)).second)
            paths.push_back(*standardized);
    };
    for (const BrowserItem &item : items) {
        if (item.fileURL)
            add(folderPathOfFile(item.fileURL));
    }
    for (const QString &path : storedPaths)
        add(path);
    sortNaturally(paths);
    return paths;
}

QStringList uniquedIgnoringCase(const QStringList &texts)
{
    std::unordered_set<QString> seen;
    QStringList kept;
    for (const QString &text : texts) {
        if (seen.insert(lowercasedText(text)).second)
            kept.push_back(text);
    }
    return kept;
}

} // namespace pondlark
