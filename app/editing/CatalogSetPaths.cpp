// Catalog-set path rules over normal forms and lower-cased texts.
#include "editing/CatalogSetPaths.h"

#include "items/BrowserText.h"
#include "items/FolderPaths.h"

#include <limits>

namespace pondlark {

namespace {

// Answers whether one catalog-set path lies in another's tree, and builds renamed or rebased
// paths. Paths are normalised first, and a text that names no set ends there with none, false or
// the text itself. Tree questions then compare lower-cased normal forms in
// liesInLowercasedPathTree, while returned paths keep their own spelling. CatalogSetTreeTest
// remembers its answers, so one test object can serve many items; item membership and the removal
// of sort entries run through it.
std::optional<QString> lowercasedNormalForm(const QString &path)
{
    const std::optional<QString> normalized = normalizedCatalogSetPath(path);
    if (!normalized)
        return std::nullopt;
    return lowercasedText(*normalized);
}

} // namespace

QString catalogSetLeafName(const QString &path)
{
    const std::optional<QString> normalized = normalizedCatalogSetPath(path);
    if (!normalized)
        return path;
    return normalized->section(u'|', -1);
}

std::optional<QString> catalogSetRenameTarget(const QString &oldPath, const QString &typed)
{
    const std::optional<QString> name = normalizedCatalogSetPath(typed);
    if (!name)
        return std::nullopt;
    if (name->contains(u'|'))
        return name;
    const std::optional<QString> old = normalizedCatalogSetPath(oldPath);
    if (!old || !old->contains(u'|'))
        return name;
    // Dropping the last level leaves the parent: "Trips|Italy" with "Spain" typed gives
    // "Trips|Spain". A top-level set has no parent and has already returned the bare name.
    return old->section(u'|', 0, -2) + u'|' + *name;
}

bool liesInLowercasedPathTree(const QString &lowercasedPath, const QString &lowercasedRoot)
{
    // The prefix test comes first and guards the index: a longer path that starts with the root
    // has a character at the root's length. That character must be a bar, so "tripsy" fails
    // against "trips" and "trips|italy" passes.
    return lowercasedPath.startsWith(lowercasedRoot) &&
           (lowercasedPath.size() == lowercasedRoot.size() || lowercasedPath[lowercasedRoot.size()] == u'|');
}

bool isSameOrDescendantCatalogSetPath(const QString &path, const QString &root)
{
    const std::optional<QString> lowerPath = lowercasedNormalForm(path);
    const std::optional<QString> lowerRoot = lowercasedNormalForm(root);
    return lowerPath && lowerRoot && liesInLowercasedPathTree(*lowerPath, *lowerRoot);
}

std::optional<QString> rebasedCatalogSetPath(const QString &path, const QString &oldRoot, const QString &newRoot)
{
    const std::optional<QString> normalized = normalizedCatalogSetPath(path);
    const std::optional<QString> from = normalizedCatalogSetPath(oldRoot);
    const std::optional<QString> to = normalizedCatalogSetPath(newRoot);
    if (!normalized || !from || !to)
        return std::nullopt;
    // Lower-casing keeps the length of these texts only for most scripts; the tail is cut by the
    // root's level count, which both spellings share.
    if (!liesInLowercasedPathTree(lowercasedText(*normalized), lowercasedText(*from)))
        return normalized;
    // "Trips|Italy" has one bar and so two levels; sections count from 0, so section 2 of
    // "trips|italy|Rome" onwards is "Rome".
    const qsizetype rootLevels = from->count(u'|') + 1;
    const QString tail = normalized->section(u'|', int(rootLevels));
    // The tail is empty when the path is the old root itself; the new root then stands alone,
    // without a trailing bar.
    return tail.isEmpty() ? *to : *to + u'|' + tail;
}

CatalogSetTreeTest::CatalogSetTreeTest(const QString &root) : lowercasedRoot_(lowercasedNormalForm(root)) {}

bool CatalogSetTreeTest::operator()(const QString &path)
{
    // A root that names no set has no tree, so each path is answered with false and nothing is
    // cached.
    if (!lowercasedRoot_)
        return false;
    // The key is the text as given, so two spellings of one set are prepared separately but get
    // the same answer.
    auto found = answers_.constFind(path);
    if (found == answers_.constEnd()) {
        const std::optional<QString> lowercased = lowercasedNormalForm(path);
        found = answers_.insert(path, lowercased && liesInLowercasedPathTree(*lowercased, *lowercasedRoot_));
    }
    return *found;
}

bool CatalogSetTreeTest::holdsAnyOf(const QStringList &paths)
{
    return std::ranges::any_of(paths, [&](const QString &path) { return (*this)(path); });
}

bool itemIsInCatalogSetTree(const BrowserItem &item, const QString &root)
{
    CatalogSetTreeTest inTree(root);
    return inTree.holdsAnyOf(item.catalogSets);
}

bool facetIsOutsideCatalogSetTree(const SidebarFacet &facet, const QString &root)
{
    // A facet of another kind counts as outside before its text is read as a path. With a root
    // that names no set, catalog-set facets are outside too, so a removal keeps them.
    return facet.kind != SidebarFacet::Kind::catalogSet || !isSameOrDescendantCatalogSetPath(facet.text(), root);
}

SidebarFacetSet removingCatalogSetSubtreeFacets(const SidebarFacetSet &facets, const QString &root)
{
    SidebarFacetSet kept;
    for (const SidebarFacet &facet : facets) {
        if (facetIsOutsideCatalogSetTree(facet, root))
            kept.insert(facet);
    }
    return kept;
}

CatalogSetSortIndexes removingCatalogSetSubtree(CatalogSetSortIndexes sortIndexes, const QString &root)
{
    CatalogSetTreeTest inTree(root);
    removeCatalogSetSubtree(sortIndexes, inTree);
    return sortIndexes;
}

// The test is taken by non-const reference because asking it fills its cache; passing the same one
// for many maps reuses the answers.
void removeCatalogSetSubtree(CatalogSetSortIndexes &sortIndexes, CatalogSetTreeTest &inTree)
{
    // Found by argument-dependent lookup for either form of the map.
    erase_if(sortIndexes, [&](const auto &entry) { return inTree(entry.first); });
}

std::int64_t nextCatalogSetSortIndex(const QString &path, const std::vector<BrowserItem> &items)
{
    // Path and keys are just lower-cased here, not normalised, so both have to arrive in normal
    // form.
    const QString root = lowercasedText(path);
    std::optional<std::int64_t> largest;
    for (const BrowserItem &item : items) {
        std::optional<std::int64_t> smallest;
        for (const auto &[key, position] : item.catalogSetSortIndexes) {
            // An item with position 4 in "Trips" and 2 in "Trips|Italy" counts as 2 for "Trips".
            // If another item's smallest there is 7, the result is 8.
            if (liesInLowercasedPathTree(lowercasedText(key), root))
                smallest = std::min(smallest.value_or(std::numeric_limits<std::int64_t>::max()), position);
        }
        if (smallest)
            largest = std::max(largest.value_or(std::numeric_limits<std::int64_t>::min()), *smallest);
    }
    return largest ? *largest + 1 : 0;
}

} // namespace pondlark
