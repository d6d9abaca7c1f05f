// The computed layout of a matrix presentation: the stored positions made whole and unique, a
// position for every entry row that has none, a grid with one spare row and column, and the
// lookups that selection, moves, drops and commits read. A plain value, built from its inputs.
#pragma once

#include "items/BrowserItem.h"
#include "presentations/PresentationBrowserItem.h"
#include "presentations/SavedSlideshow.h"
#include "presentations/views/PresentationRenderedItemSnapshot.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

struct PresentationMatrixPosition {
    std::int64_t row = 0;
    std::int64_t column = 0;

    friend bool operator==(const PresentationMatrixPosition &, const PresentationMatrixPosition &) = default;
    // Row first, then column: (0, 5) comes before (1, 0).
    friend auto operator<=>(const PresentationMatrixPosition &, const PresentationMatrixPosition &) = default;
};

using PresentationMatrixPositionMap = std::unordered_map<Uuid, PresentationMatrixPosition>;

struct PresentationMatrixCell {
    PresentationMatrixPosition position;
    std::optional<PresentationBrowserItem> entry;
    std::optional<PresentationRenderedItemSnapshot> snapshot; // present exactly with entry

    // "<row>:<column>" in decimal.
    QString id() const;
    friend bool operator==(const PresentationMatrixCell &, const PresentationMatrixCell &) = default;
};

// The catalog-wide lookups, which cost a pass over every catalog item: shared between
// snapshots so that a render over an unchanged catalog does not build them again.
struct PresentationMatrixCatalogIndex {
    using Items = std::vector<BrowserItem>;

    std::shared_ptr<const Items> items;
    std::unordered_map<Uuid, std::size_t> catalogItemIndexByID; // offset in items
    // Keyed by identityPath of each item's file; a later item with the same path wins.
    std::unordered_map<QString, Uuid> itemIDByFilePath;

    static std::shared_ptr<const PresentationMatrixCatalogIndex> make(std::shared_ptr<const Items> items);
    // The catalog item with that id; null when the catalog has none.
    const BrowserItem *catalogItem(const Uuid &id) const;
    // The item whose file has that path, after standardizing it; none when no item has it.
    std::optional<Uuid> itemIDForFilePath(const QString &path) const;
};

// Keeps the last index and builds a new one only when the catalog's revision or items change.
class PresentationMatrixCatalogIndexCache {
public:
    std::shared_ptr<const PresentationMatrixCatalogIndex>
    index(const std::shared_ptr<const PresentationMatrixCatalogIndex::Items> &items, std::int64_t revision);

private:
    std::shared_ptr<const PresentationMatrixCatalogIndex> index_;
    std::int64_t revision_ = 0;
};

struct PresentationMatrixSnapshot {
    std::vector<PresentationMatrixCell> cells; // row by row, left to right
    std::vector<SavedSlideshowItem> normalizedSlideshowItems; // all stored entries, missing items too
    // Stored entries whose item exists, in stored order, then entry rows that had no position.
    std::vector<Uuid> orderedItemIDs;
    PresentationMatrixPositionMap positionByItemID;
    std::unordered_map<Uuid, std::int64_t> itemSortIndexByID;
    std::unordered_map<Uuid, PresentationBrowserItem> entriesByID;
    std::shared_ptr<const PresentationMatrixCatalogIndex> catalog;
    std::int64_t rowCount = 2;
    std::int64_t columnCount = 2;

    const PresentationMatrixCell &cellAt(std::int64_t row, std::int64_t column) const
    {
        return cells[static_cast<std::size_t>(row * columnCount + column)];
    }
    // The cells of one row, left to right.
    std::span<const PresentationMatrixCell> rowCells(std::int64_t row) const
    {
        return std::span(cells).subspan(static_cast<std::size_t>(row * columnCount),
                                        static_cast<std::size_t>(columnCount));
    }
    // The sort index of an id; ids without one come after all others.
    std::int64_t sortIndexOf(const Uuid &id) const;
    // orderedItemIDs filtered to those ids.
    std::vector<Uuid> inStoredOrder(const std::unordered_set<Uuid> &ids) const;
};

PresentationMatrixSnapshot makePresentationMatrixSnapshot(const std::vector<PresentationBrowserItem> &entries,
                                                          std::shared_ptr<const PresentationMatrixCatalogIndex> catalog,
                                                          const std::vector<SavedSlideshowItem> &slideshowItems,
                                                          const std::unordered_set<Uuid> &originalAccessibleItemIDs,
                                                          double thumbnailSize);

// The rows (or columns) of every position of the map, in its iteration order.
std::vector<std::int64_t> matrixPositionRows(const PresentationMatrixPositionMap &positions);
std::vector<std::int64_t> matrixPositionColumns(const PresentationMatrixPositionMap &positions);

} // namespace pondlark
