/*
 * Lays out a matrix presentation as one value. Stored entries come first, in normalized form and
 * only where their catalog item exists, then the entry rows still without a position; the grid
 * size follows from the positions, and the cells are filled last, so these steps can't change
 * places. Lookups over the whole catalog live in a separate immutable index, which the cache hands
 * to successive snapshots by shared pointer.
 */
#include "presentations/views/PresentationMatrixSnapshot.h"

#include "presentations/SavedSlideshowNormalForm.h"

#include "items/FolderPaths.h"

#include <algorithm>
#include <limits>

namespace pondlark {

// The separator keeps ids distinct: (1, 23) gives 1:23 and (12, 3) gives 12:3.
QString PresentationMatrixCell::id() const
{
    return QString::number(position.row) + QLatin1Char(':') + QString::number(position.column);
}

std::shared_ptr<const PresentationMatrixCatalogIndex>
PresentationMatrixCatalogIndex::make(std::shared_ptr<const Items> items)
{
    auto index = std::make_shared<PresentationMatrixCatalogIndex>();
    // A null list becomes an empty one, so the lookups can dereference items without a check. The
    // index shares ownership of the list, which keeps the stored offsets meaningful for as long as
    // the index lives.
    index->items = items ? std::move(items) : std::make_shared<const Items>();
    const Items &all = *index->items;
    index->catalogItemIndexByID.reserve(all.size());
    index->itemIDByFilePath.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        // A repeated id keeps its last offset: the same id at 2 and 5 is looked up as 5.
        index->catalogItemIndexByID.insert_or_assign(all[i].id, i);
        // Items without a file URL get no path key. Keys pass through identityPath here and
        // queries do so in itemIDForFilePath; both sides must use the same form or equal files
        // would not meet.
        if (all[i].fileURL)
            index->itemIDByFilePath.insert_or_assign(identityPath(all[i].fileURL.toLocalFile()), all[i].id);
    }
    return index;
}

const BrowserItem *PresentationMatrixCatalogIndex::catalogItem(const Uuid &id) const
{
    const auto found = catalogItemIndexByID.find(id);
    // The pointer leads into the shared list, so it must not outlive the last owner of that list.
    return found == catalogItemIndexByID.end() ? nullptr : &(*items)[found->second];
}

std::optional<Uuid> PresentationMatrixCatalogIndex::itemIDForFilePath(const QString &path) const
{
    const auto found = itemIDByFilePath.find(identityPath(path));
    if (found == itemIDByFilePath.end())
        return std::nullopt;
    return found->second;
}

std::shared_ptr<const PresentationMatrixCatalogIndex>
PresentationMatrixCatalogIndexCache::index(const std::shared_ptr<const PresentationMatrixCatalogIndex::Items> &items,
                                           std::int64_t revision)
{
    // The host bumps the revision whenever the items change; a new item list under an old
    // revision (a catalog swapped for another) is caught by the shared list itself.
    if (!index_ || revision != revision_ || index_->items != items) {
        // Only the cache's own pointer is replaced; snapshots made earlier still hold the previous
        // index.
        index_ = PresentationMatrixCatalogIndex::make(items);
        revision_ = revision;
    }
    return index_;
}

std::int64_t PresentationMatrixSnapshot::sortIndexOf(const Uuid &id) const
{
    const auto found = itemSortIndexByID.find(id);
    // The largest value sorts unknown ids last. Several unknown ids compare equal, so their order
    // among themselves is left to the sort.
    return found == itemSortIndexByID.end() ? std::numeric_limits<std::int64_t>::max() : found->second;
}

std::vector<Uuid> PresentationMatrixSnapshot::inStoredOrder(const std::unordered_set<Uuid> &ids) const
{
    // Walks the ordered list and not the set, which has no order of its own. Ids that were never
    // placed drop out.
    std::vector<Uuid> ordered;
    if (ids.empty())
        return ordered;
    for (const Uuid &id : orderedItemIDs)
        if (ids.contains(id))
            ordered.push_back(id);
    return ordered;
}

PresentationMatrixSnapshot makePresentationMatrixSnapshot(const std::vector<PresentationBrowserItem> &entries,
                                                          std::shared_ptr<const PresentationMatrixCatalogIndex> catalog,
                                                          const std::vector<SavedSlideshowItem> &slideshowItems,
                                                          const std::unordered_set<Uuid> &originalAccessibleItemIDs,
                                                          double thumbnailSize)
{
    PresentationMatrixSnapshot snapshot;
    // With no catalog the index is empty: no stored entry is placed, and the entry rows all line
    // up in row 0 from column 0.
    snapshot.catalog = catalog ? std::move(catalog) : PresentationMatrixCatalogIndex::make(nullptr);
    const PresentationMatrixCatalogIndex &index = *snapshot.catalog;

    // The catalog library's normal form decides captions and positions, so the editor and
    // every other reader of the presentation agree on where each entry stands.
    snapshot.normalizedSlideshowItems =
        normalizedSlideshowEntries(slideshowItems, SavedSlideshowLayout::matrix);

    snapshot.entriesByID.reserve(entries.size());
    // If two entries share an id, emplace keeps the first.
    for (const PresentationBrowserItem &entry : entries)
        snapshot.entriesByID.emplace(entry.id(), entry);

    // -1 means nothing placed yet, which makes the first free column 0.
    std::int64_t greatestRow = -1;
    std::int64_t greatestColumn = -1;
    std::vector<PresentationMatrixPosition> orderedPositions; // beside orderedItemIDs
    orderedPositions.reserve(snapshot.normalizedSlideshowItems.size() + entries.size());
    // The first position given to an id stands; a repeat changes nothing. The id and its position
    // are appended together, so both vectors stay parallel.
    auto place = [&](const Uuid &id, PresentationMatrixPosition position) {
        if (!snapshot.positionByItemID.emplace(id, position).second)
            return;
        snapshot.orderedItemIDs.push_back(id);
        orderedPositions.push_back(position);
        greatestRow = std::max(greatestRow, position.row);
        greatestColumn = std::max(greatestColumn, position.column);
    };
    snapshot.positionByItemID.reserve(snapshot.normalizedSlideshowItems.size() + entries.size());
    // Entries whose catalog item is gone stay in normalizedSlideshowItems but get no position and
    // don't widen the grid.
    for (const SavedSlideshowItem &stored : snapshot.normalizedSlideshowItems)
        if (index.catalogItem(stored.itemID))
            place(stored.id, {stored.row.value_or(0), stored.column.value_or(0)});
    // Starts right of every placed entry, where row 0 is free. If the greatest column is 3, two
    // unpositioned rows go to (0, 4) and (0, 5).
    std::int64_t nextColumn = greatestColumn + 1;
    for (const PresentationBrowserItem &entry : entries)
        if (!snapshot.positionByItemID.contains(entry.id()))
            place(entry.id(), {0, nextColumn++});

    // One for turning an index into a count and one for the spare row: a greatest row of 3 gives 5
    // rows. An empty layout still gets 2 by 2.
    snapshot.rowCount = std::max<std::int64_t>(greatestRow + 2, 2);
    snapshot.columnCount = std::max<std::int64_t>(greatestColumn + 2, 2);
    snapshot.itemSortIndexByID.reserve(snapshot.orderedItemIDs.size());
    for (std::size_t i = 0; i < snapshot.orderedItemIDs.size(); ++i)
        snapshot.itemSortIndexByID.emplace(snapshot.orderedItemIDs[i], static_cast<std::int64_t>(i));

    // Each placed entry marks its cell in a flat grid, so filling the cells costs no lookups;
    // normalized positions are unique, and unpositioned rows go to fresh columns.
    const std::size_t cellCount = static_cast<std::size_t>(snapshot.rowCount * snapshot.columnCount);
    std::vector<const PresentationBrowserItem *> entryAtCell(cellCount, nullptr);
    for (std::size_t i = 0; i < orderedPositions.size(); ++i) {
        const PresentationMatrixPosition &position = orderedPositions[i];
        // A negative position has no cell in the grid, so such an entry shows nowhere.
        if (position.row < 0 || position.column < 0)
            continue;
        // A stored entry can be placed without having a row in entries; its cell then stays empty.
        const auto entry = snapshot.entriesByID.find(snapshot.orderedItemIDs[i]);
        if (entry == snapshot.entriesByID.end())
            continue;
        // Row-major offset, the same formula as cellAt: with 5 columns, (1, 2) is 1 * 5 + 2 = 7.
        const PresentationBrowserItem *&slot =
            entryAtCell[static_cast<std::size_t>(position.row * snapshot.columnCount + position.column)];
        if (!slot)
            slot = &entry->second;
    }

    snapshot.cells.resize(cellCount);
    // The reverse of that formula: offset 7 with 5 columns is row 1, column 2. Inside this loop
    // index is the cell offset and hides the catalog index.
    for (std::size_t index = 0; index < cellCount; ++index) {
        PresentationMatrixCell &cell = snapshot.cells[index];
        cell.position = {static_cast<std::int64_t>(index) / snapshot.columnCount,
                         static_cast<std::int64_t>(index) % snapshot.columnCount};
        if (const PresentationBrowserItem *entry = entryAtCell[index]) {
            cell.entry = *entry;
            // Access is looked up by the catalog item's id, not by the entry's id used for
            // placement.
            cell.snapshot = PresentationRenderedItemSnapshot::make(
                *entry, originalAccessibleItemIDs.contains(entry->item.id), thumbnailSize);
        }
    }
    return snapshot;
}

std::vector<std::int64_t> matrixPositionRows(const PresentationMatrixPositionMap &positions)
{
    // Equal rows are kept, one per entry. For the same unchanged map the result lines up, index by
    // index, with that of matrixPositionColumns.
    std::vector<std::int64_t> rows;
    rows.reserve(positions.size());
    for (const auto &entry : positions)
        rows.push_back(entry.second.row);
    return rows;
}

std::vector<std::int64_t> matrixPositionColumns(const PresentationMatrixPositionMap &positions)
{
    std::vector<std::int64_t> columns;
    columns.reserve(positions.size());
    for (const auto &entry : positions)
        columns.push_back(entry.second.column);
    return columns;
}

} // namespace pondlark
