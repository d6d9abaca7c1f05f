// The catalog-set snapshot's name check and membership change.
#include "catalog/CatalogSetSnapshotMembership.h"

#include "items/BrowserText.h"
#include "legacy/CatalogPathCollections.h"

#include <QSet>

#include <unordered_map>
#include <unordered_set>

namespace pondlark {
namespace {

bool startsAnyBelow(const QSet<QString> &lowercasedPaths, const QString &lowercased)
{
    const QString prefix = lowercased + u'|';
    for (const QString &path : lowercasedPaths) {
        if (path.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

NewCatalogSetPath validateNewCatalogSetPath(const QString &name, const std::vector<Uuid> &recordIDs,
                                            const QStringList &catalogSetLibrary,
                                            const std::vector<BrowserItem> &items)
{
    const std::optional<QString> path = catalogSetPathComponents(name);
    if (!path)
        throw SmartCatalogSetEditing::Invalid(QStringLiteral("Enter a Catalog Set name."));
    QSet<QString> existing;
    for (const BrowserItem &item : items) {
        for (const QString &set : item.catalogSets)
            existing.insert(lowercasedText(set));
    }
    for (const QString &set : catalogSetLibrary)
        existing.insert(lowercasedText(set));
    const QString lowercased = lowercasedText(*path);
    if (existing.contains(lowercased) || startsAnyBelow(existing, lowercased))
        throw SmartCatalogSetEditing::Invalid(
            QStringLiteral("Choose a new Catalog Set name; snapshots do not merge into existing sets."));

    NewCatalogSetPath result;
    result.path = *path;
    std::unordered_set<Uuid> seen;
    for (const Uuid &id : recordIDs) {
        if (seen.insert(id).second)
            result.recordIDs.push_back(id);
    }
    const QStringList parts = path->split(u'|', Qt::SkipEmptyParts);
    for (qsizetype count = 1; count <= parts.size(); ++count) {
        const QString prefix = parts.mid(0, count).join(u'|');
        if (!existing.contains(lowercasedText(prefix)))
            result.libraryPathsToAdd.append(prefix);
    }
    return result;
}

void applyCatalogSetMembership(std::vector<BrowserItem> &items, QStringList &catalogSetLibrary, bool add,
                               const QString &setPath, const std::vector<Uuid> &itemIDs,
                               const QStringList &libraryPaths)
{
    std::unordered_map<Uuid, std::int64_t> positionByID;
    for (std::size_t position = 0; position < itemIDs.size(); ++position)
        positionByID.emplace(itemIDs[position], static_cast<std::int64_t>(position));
    const QString lowercasedSet = lowercasedText(setPath);
    for (BrowserItem &item : items) {
        const auto found = positionByID.find(item.id);
        if (found == positionByID.end())
            continue;
        if (add) {
            const bool holds = std::ranges::any_of(
                item.catalogSets, [&](const QString &set) { return lowercasedText(set) == lowercasedSet; });
            if (!holds)
                item.catalogSets.append(setPath);
            item.catalogSetSortIndexes[setPath] = found->second;
        } else {
            item.catalogSets.removeAll(setPath);
            item.catalogSetSortIndexes.erase(setPath);
        }
    }
    if (add) {
        for (const QString &path : libraryPaths) {
            const QString lowercased = lowercasedText(path);
            const bool present = std::ranges::any_of(
                catalogSetLibrary, [&](const QString &entry) { return lowercasedText(entry) == lowercased; });
            if (!present)
                catalogSetLibrary.append(path);
        }
        return;
    }
    QSet<QString> inUse;
    for (const BrowserItem &item : items) {
        for (const QString &set : item.catalogSets)
            inUse.insert(lowercasedText(set));
    }
    // Innermost first, so that a parent goes only once nothing lies under it any more.
    for (auto path = libraryPaths.crbegin(); path != libraryPaths.crend(); ++path) {
        const QString lowercased = lowercasedText(*path);
        if (inUse.contains(lowercased) || startsAnyBelow(inUse, lowercased))
            continue;
        const QString prefix = lowercased + u'|';
        const bool parentOfLibrarySet = std::ranges::any_of(catalogSetLibrary, [&](const QString &entry) {
            return lowercasedText(entry).startsWith(prefix);
        });
        if (!parentOfLibrarySet)
            catalogSetLibrary.removeAll(*path);
    }
}

} // namespace pondlark
