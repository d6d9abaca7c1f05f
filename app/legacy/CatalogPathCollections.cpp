// Collecting the catalog-set and folder lists with the item model's own normalisation.
#include "legacy/CatalogPathCollections.h"

#include "items/BrowserText.h"
#include "items/FolderPaths.h"

#include <algorithm>
#include <unordered_set>

namespace pondlark {

namespace {

// A list far longer than its distinct texts would otherwise reserve for every entry.
constexpr qsizetype maximumReservation = 65536;

// The steps both lists share once their texts are gathered, saved ones first: exact repeats go
// before the normal form is worked out, so that each distinct text is normalised once.
template <class Normalize> QStringList collected(const QStringList &gathered, Normalize normalize)
{
    QStringList normal;
    for (const QString &text : uniqued(gathered)) {
        if (std::optional<QString> value = normalize(text))
            normal.push_back(std::move(*value));
    }
    normal = uniquedIgnoringCase(normal);
    sortLocalizedStandard(normal);
    return normal;
}

} // namespace

std::optional<QString> catalogSetPathComponents(const QString &path)
{
    return normalizedCatalogSetPath(path);
}

QStringList collectCatalogSetPaths(const std::vector<BrowserItem> &items, const QStringList &storedPaths)
{
    QStringList gathered = storedPaths;
    for (const BrowserItem &item : items)
        gathered.append(item.catalogSets);
    return collected(gathered, [](const QString &path) { return normalizedCatalogSetPath(path); });
}

QStringList collectCatalogFolderPaths(const std::vector<BrowserItem> &items, const QStringList &storedPaths)
{
    QStringList gathered = storedPaths;
    gathered.reserve(storedPaths.size() + static_cast<qsizetype>(items.size()));
    for (const BrowserItem &item : items) {
        if (item.fileURL)
            gathered.push_back(folderPathOfFile(item.fileURL));
    }
    return collected(gathered, [](const QString &path) { return standardizedFolderPath(path); });
}

QStringList uniqued(const QStringList &texts)
{
    std::unordered_set<QString> seen;
    seen.reserve(static_cast<std::size_t>(std::min(texts.size(), maximumReservation)));
    QStringList kept;
    for (const QString &text : texts) {
        if (seen.insert(text).second)
            kept.push_back(text);
    }
    return kept;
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

void sortLocalizedStandard(QStringList &texts)
{
    sortNaturally(texts);
}

} // namespace pondlark
