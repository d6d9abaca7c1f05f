// The rules of catalog-set paths the set commands share: leaf and rename target, the tree of a set
// ("inside" compares lower-cased texts up to a bar, so Trips|Italy is inside Trips but Tripsy is
// not), rebasing a tree onto another root, and the manual order's next position.
#pragma once

#include "browser/BrowserStateSnapshot.h"
#include "browser/SidebarFacet.h"
#include "items/BrowserItem.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark {

// The last level of the normal form, or the text as given when it has none.
QString catalogSetLeafName(const QString &path);
// A typed text holding a bar names the full new path; otherwise the new leaf under the old parent.
// None when the typed text names no set.
std::optional<QString> catalogSetRenameTarget(const QString &oldPath, const QString &typed);
// The path is the root or lies below it at any depth; false when either names no set.
bool isSameOrDescendantCatalogSetPath(const QString &path, const QString &root);
// Both already normalised and lower-cased: the same test without the work of preparing them.
bool liesInLowercasedPathTree(const QString &lowercasedPath, const QString &lowercasedRoot);
// A path of the old root's tree moved under the new root; any other path in its normal form.
// None when any of the three names no set.
std::optional<QString> rebasedCatalogSetPath(const QString &path, const QString &oldRoot, const QString &newRoot);
// Whether set texts lie in one root's tree (the root itself included), each distinct text
// normalised and lower-cased once: the items of a catalog repeat a few set paths, and a command
// over all of them would otherwise prepare the same texts for every item.
class CatalogSetTreeTest {
public:
    explicit CatalogSetTreeTest(const QString &root);
    bool operator()(const QString &path);
    bool holdsAnyOf(const QStringList &paths);

private:
    std::optional<QString> lowercasedRoot_;
    QHash<QString, bool> answers_;
};
bool itemIsInCatalogSetTree(const BrowserItem &item, const QString &root);
bool facetIsOutsideCatalogSetTree(const SidebarFacet &facet, const QString &root);
SidebarFacetSet removingCatalogSetSubtreeFacets(const SidebarFacetSet &facets, const QString &root);
using CatalogSetSortIndexes = decltype(BrowserItem::catalogSetSortIndexes);
// The manual-order entries without those of the root's tree.
CatalogSetSortIndexes removingCatalogSetSubtree(CatalogSetSortIndexes sortIndexes, const QString &root);
void removeCatalogSetSubtree(CatalogSetSortIndexes &sortIndexes, CatalogSetTreeTest &inTree);
// One past the largest position in the set's tree, each item counting with its smallest position
// there; 0 for a set nobody has a position in.
std::int64_t nextCatalogSetSortIndex(const QString &path, const std::vector<BrowserItem> &items);

// Records that remember their former position (removed items, removed folder paths) in ascending
// position, records of one position in the order given, so that putting them back in this order
// fills every lower position first.
template <class Record> void sortRecordsByIndex(std::vector<Record> &records)
{
    std::ranges::stable_sort(records, {}, &Record::index);
}

} // namespace pondlark
