// The catalog-set snapshot's name check and membership change.
#include "catalog/CatalogSetSnapshotMembership.h"

#include "items/BrowserText.h"
#include "items/ItemSlices.h"
#include "legacy/CatalogPathCollections.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>


namespace pondlark {
namespace {

// Both arguments must already be lower-cased. The separator at the end of the prefix makes
// "travel" match "travel|asia" but not "travelogue|asia". An equal path does not count as below,
// so callers test for that separately.
bool startsAnyBelow(const QSet<QString> &lowercasedPaths, const QString &lowercased)
{
    const QString prefix = lowercased + u'|';
    for (const QString &path : lowercasedPaths) {
        if (path.startsWith(prefix))
            return true;
    }
    return false;
}

// The lower-cased forms of every set the items hold, each distinct text lower-cased once: the
// items of a catalog repeat a few set paths.
QSet<QString> lowercasedItemSets(const std::vector<BrowserItem> &items)
{
    QSet<QString> seen;
    for (const BrowserItem &item : items) {
        for (const QString &set : item.catalogSets)
            seen.insert(set);
    }
    QSet<QString> lowercased;
    lowercased.reserve(seen.size());
    for (const QString &set : seen)
        lowercased.insert(lowercasedText(set));
    return lowercased;
}

} // namespace

NewCatalogSetPath validateNewCatalogSetPath(const QString &name, const QStringList &catalogSetLibrary,
                                            const std::vector<BrowserItem> &items)
{
    // Nothing is changed here, so a throw leaves the library and the items as they were.
    const std::optional<QString> path = catalogSetPathComponents(name);
    if (!path)
        throw SmartCatalogSetEditing::Invalid(QStringLiteral("Enter a Catalog Set name."));
    const QStringList parts = path->split(u'|', Qt::SkipEmptyParts);
    QStringList prefixes;
    // Builds the ancestors outermost first: "Travel|Asia|Japan" gives "Travel", "Travel|Asia" and
    // "Travel|Asia|Japan".
    for (qsizetype count = 1; count <= parts.size(); ++count)
        prefixes.push_back(parts.mid(0, count).join(u'|'));
    // Names come from the items as well as the library, since an item may hold a set the library
    // does not list.
    QSet<QString> existing = lowercasedItemSets(items);
    for (const QString &set : catalogSetLibrary)
        existing.insert(lowercasedText(set));
    const QString lowercased = lowercasedText(*path);
    // A set that merely has others below it counts as taken: with "travel|asia" in use, "Travel"
    // is refused. An existing parent is no conflict, so "Travel" in the library still allows
    // "Travel|Asia".
    if (existing.contains(lowercased) || startsAnyBelow(existing, lowercased))
        throw SmartCatalogSetEditing::Invalid(
            QStringLiteral("Choose a new Catalog Set name; snapshots do not merge into existing sets."));

    NewCatalogSetPath result;
    result.path = *path;
    // Ancestors are looked up by their exact lower-cased path. If the library holds just
    // "Travel|Europe", a new "Travel|Asia" adds both "Travel" and "Travel|Asia".
    for (const QString &prefix : prefixes) {
        if (!existing.contains(lowercasedText(prefix)))
            result.libraryPathsToAdd.append(prefix);
    }
    return result;
}

CatalogSetMembershipChange applyCatalogSetMembership(std::vector<BrowserItem> &items, QStringList &catalogSetLibrary,
                                                     bool add, const QString &setPath, const DistinctItemIDs &itemIDs,
                                                     const QStringList &libraryPaths)
{
    CatalogSetMembershipChange change;
    // Set by whichever slice meets an ID first: an ID two items share counts once.
    std::vector<std::atomic<bool>> idFound(itemIDs.size());
    const ItemIDPositions &positionByID = itemIDs.positions();
    const QString lowercasedSet = lowercasedText(setPath);
    // Each slice's positions in item order; the slices in order make the whole list.
    std::vector<std::vector<std::size_t>> slicePositions(itemSliceCount(items.size()));
    std::atomic<std::size_t> foundIDCount{0};
    // Written so that slices can run at the same time: a slice changes its own items and its own
    // position list, and what slices share for writing is atomic. Keep any new shared state to
    // that rule.
    const auto changeSlice = [&](std::size_t begin, std::size_t end) {
        // Answered once per distinct text, in each slice.
        QHash<QString, bool> spellsSet;
        const auto isSet = [&](const QString &set) {
            auto found = spellsSet.constFind(set);
            if (found == spellsSet.constEnd())
                found = spellsSet.insert(set, lowercasedText(set) == lowercasedSet);
            return *found;
        };
        // Finding the slot this way relies on slices starting at multiples of itemsPerSlice: a
        // begin of 2 * itemsPerSlice gives slot 2.
        std::vector<std::size_t> &positions = slicePositions[begin / itemsPerSlice];
        std::size_t found = 0;
        for (std::size_t index = begin; index < end; ++index) {
            BrowserItem &item = items[index];
            const std::optional<std::int64_t> match = positionByID.find(item.id);
            if (!match)
                continue;
            positions.push_back(index);
            // The exchange returns the old flag, so one slice alone sees false for an ID. Two
            // items sharing an ID add two positions but one found ID. Relaxed order is enough
            // because the flag publishes no other data.
            if (!idFound[std::size_t(*match)].exchange(true, std::memory_order_relaxed))
                ++found;
            if (add) {
                const bool holds = std::ranges::any_of(item.catalogSets, isSet);
                if (!holds)
                    item.catalogSets.append(setPath);
                // The sort index is the ID's place in itemIDs, not the item's place in the
                // catalog. For IDs B, A and items A, B, item A gets 1 and B gets 0.
                item.catalogSetSortIndexes[setPath] = *match;
            } else {
                item.catalogSets.removeAll(setPath);
                item.catalogSetSortIndexes.erase(setPath);
            }
        }
        foundIDCount.fetch_add(found, std::memory_order_relaxed);
    };
    // The lambda refers to locals of this function, and the count and position lists are read
    // right afterwards, so the call must not return before its slices have ended.
    forEachItemSlice(items.size(), changeSlice);
    change.foundIDCount = foundIDCount.load();
    std::size_t positionCount = 0;
    for (const std::vector<std::size_t> &positions : slicePositions)
        positionCount += positions.size();
    change.positions.reserve(positionCount);
    for (const std::vector<std::size_t> &positions : slicePositions)
        change.positions.insert(change.positions.end(), positions.begin(), positions.end());
    if (add) {
        // Comparing without regard to case lets the change be applied again without duplicating
        // library entries.
        for (const QString &path : libraryPaths) {
            const QString lowercased = lowercasedText(path);
            const bool present = std::ranges::any_of(
                catalogSetLibrary, [&](const QString &entry) { return lowercasedText(entry) == lowercased; });
            if (!present)
                catalogSetLibrary.append(path);
        }
        return change;
    }
    // Collected after the items left the set, so their former membership no longer keeps its
    // library entries alive.
    const QSet<QString> inUse = lowercasedItemSets(items);
    // Innermost first, so that a parent goes only once nothing lies under it any more.
    for (auto path = libraryPaths.crbegin(); path != libraryPaths.crend(); ++path) {
        const QString lowercased = lowercasedText(*path);
        if (inUse.contains(lowercased) || startsAnyBelow(inUse, lowercased))
            continue;
        const QString prefix = lowercased + u'|';
        // For "Travel" and "Travel|Asia", the child is removed first, after which "Travel" has no
        // library entry below it and can go too. In the opposite order the child would still hold
        // the parent in place.
        const bool parentOfLibrarySet = std::ranges::any_of(catalogSetLibrary, [&](const QString &entry) {
            return lowercasedText(entry).startsWith(prefix);
        });
        if (!parentOfLibrarySet)
            catalogSetLibrary.removeAll(*path);
    }
    return change;
}

} // namespace pondlark
