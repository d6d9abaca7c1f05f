// Collecting catalog-set and folder paths.
#include "legacy/CatalogPathCollections.h"

#include "browser/BrowserText.h"
#include "browser/DerivedItemCaches.h"
#include "browser/PondlarkError.h"

#include <QSet>

namespace pondlark {

std::optional<QString> catalogSetPathComponents(const QString &path)
{
    return normalizedCatalogSetPath(path);
}

QStringList collectCatalogSetPaths(const std::vector<BrowserItem> &items, const QStringList &storedPaths)
{
    QStringList paths;
    QSet<QString> seen;
    const auto add = [&](const QString &path) {
        if (auto normalized = catalogSetPathComponents(path); normalized && !seen.contains(*normalized)) {
            seen.insert(*normalized);
            paths.append(*normalized);
        }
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
    QStringList paths;
    QSet<QString> seen;
    const auto add = [&](const QString &path) {
        if (path.isEmpty())
            return;
        const QString standardized = standardizedPath(path);
        const QString key = lowercasedText(standardized);
        if (!seen.contains(key)) {
            seen.insert(key);
            paths.append(standardized);
        }
    };
    for (const BrowserItem &item : items) {
        if (item.fileURL)
            add(folderPathOfFile(*item.fileURL));
    }
    for (const QString &path : storedPaths)
        add(path);
    sortNaturally(paths);
    return paths;
}

} // namespace pondlark
