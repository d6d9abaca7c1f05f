// What the matrix editor does to a presentation's layout and to its selection: moves of entries
// into a cell or to the end of a column, moves of a whole column, each committed as one complete
// entry list in row-major order, and the click rules of cells and column headers. Every
// operation works on the snapshot of the current render and never changes it.
#pragma once

#include "presentations/views/PresentationMatrixDragPayload.h"
#include "presentations/views/PresentationMatrixSnapshot.h"

#include <QUrl>
#include <QtCore/qnamespace.h>

#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {

// The window's selection as the matrix editor writes it; the catalog ids mirror the entries.
struct PresentationMatrixSelection {
    std::optional<Uuid> selectedEntryID;
    std::unordered_set<Uuid> selectedEntryIDs;
    std::optional<Uuid> selectionAnchorEntryID;
    std::optional<Uuid> visibleAnchorEntryID;
    std::optional<Uuid> selectedCatalogItemID;
    std::unordered_set<Uuid> selectedCatalogItemIDs;

    friend bool operator==(const PresentationMatrixSelection &, const PresentationMatrixSelection &) = default;
};

// The stored entries the ids stand for: entries of the presentation first, in stored order; then
// the remaining ids in the given order, entry rows as they are and catalog items as new entries
// under fresh ids; other ids are dropped.
std::vector<SavedSlideshowItem> matrixEntriesForMove(const std::vector<Uuid> &ids,
                                                     const PresentationMatrixSnapshot &snapshot);
// In every column that lost entries, the rest move up by the vacated rows above them; rows
// that then collide move down to the next free row, the lower sort index keeping its row.
void closeMatrixGaps(PresentationMatrixPositionMap &positions, const std::vector<PresentationMatrixPosition> &vacated,
                     const PresentationMatrixSnapshot &snapshot);
// The occupied columns become 0, 1, 2 in their old order; rows stay.
void renumberMatrixColumns(PresentationMatrixPositionMap &positions);
PresentationMatrixPositionMap matrixPositionsInColumn(const PresentationMatrixPositionMap &positions,
                                                      std::int64_t column);
// The column's entries top to bottom; equal rows in stored order.
std::vector<Uuid> matrixEntryIDsInColumn(const PresentationMatrixSnapshot &snapshot, std::int64_t column);

struct PresentationMatrixColumnSelection {
    std::int64_t column = 0;
    std::vector<Uuid> ids; // stored order
};
// The column whose entries are exactly those ids; none otherwise.
std::optional<PresentationMatrixColumnSelection> matrixWholeColumnSelection(const PresentationMatrixSnapshot &snapshot,
                                                                            const std::vector<Uuid> &ids);

// A move worked out but not yet committed: every entry's new position and the entries moved.
struct PresentationMatrixMove {
    PresentationMatrixPositionMap positions;
    std::vector<SavedSlideshowItem> movedEntries;
};
// None when the move is refused or changes no position.
std::optional<PresentationMatrixMove> planMatrixMoveToCell(const PresentationMatrixSnapshot &snapshot,
                                                           const std::vector<Uuid> &ids, std::int64_t row,
                                                           std::int64_t column);
std::optional<PresentationMatrixMove> planMatrixMoveToEndOfColumn(const PresentationMatrixSnapshot &snapshot,
                                                                  const std::vector<Uuid> &ids, std::int64_t column);
std::optional<PresentationMatrixMove> planMatrixColumnMove(const PresentationMatrixSnapshot &snapshot,
                                                           const std::vector<Uuid> &ids, std::int64_t target);
// Every positioned entry in row-major order with its new row and column; ids with no entry
// anywhere, such as entries whose item is gone, are left out.
std::vector<SavedSlideshowItem> matrixCommittedEntries(const PresentationMatrixPositionMap &positions,
                                                       const std::vector<SavedSlideshowItem> &movedEntries,
                                                       const PresentationMatrixSnapshot &snapshot);

// What hovering answers: a column or this editor's own entries move, catalog items and files
// are copied; entries of another presentation, or a drag with nothing readable, are refused.
Qt::DropAction matrixDropAction(const PresentationMatrixSnapshot &snapshot,
                                const std::optional<PresentationMatrixDragPayload> &payload, bool hasFiles);
// The catalog items of the dropped files, each once, in drop order; when no catalog item has any
// of them, the items the latest browser drag (at most two minutes old) offered under those files.
std::vector<Uuid> matrixItemIDsForFileURLs(const PresentationMatrixSnapshot &snapshot, const std::vector<QUrl> &urls);

// The matrix's own items of the header and cell menus; the cell menu goes on with the entry menu.
enum class PresentationMatrixMenuCommand {
    selectColumn,
    moveSelectedHere,
    moveSelectedToEndOfColumn,
    moveSelectedColumnHere,
    removeSelected,
    separator,
};
struct PresentationMatrixMenuItem {
    PresentationMatrixMenuCommand command = PresentationMatrixMenuCommand::separator;
    QString title; // empty for a separator
    friend bool operator==(const PresentationMatrixMenuItem &, const PresentationMatrixMenuItem &) = default;
};
// selected: the selection in stored order when the menu is asked for.
std::vector<PresentationMatrixMenuItem> matrixColumnHeaderMenu(const PresentationMatrixSnapshot &snapshot,
                                                               const std::vector<Uuid> &selected, std::int64_t column);
std::vector<PresentationMatrixMenuItem> matrixCellArrangeMenu(const PresentationMatrixSnapshot &snapshot,
                                                              const std::vector<Uuid> &selected,
                                                              const PresentationMatrixCell &cell);

enum class PresentationMatrixClickMode { extend, toggle };

class PresentationMatrixCommands {
public:
    struct Actions {
        std::function<void(const std::vector<Uuid> &)> onRemoveItemsFromSlideshow;
        // Applies the complete entry list; true when it did.
        std::function<bool(const std::vector<SavedSlideshowItem> &)> onCommitLayout;
        std::function<void(const BrowserItem &)> onOpenPreview;
    };

    PresentationMatrixCommands(const PresentationMatrixSnapshot &snapshot, PresentationMatrixSelection &selection,
                               const Actions &actions)
        : snapshot_(snapshot), selection_(selection), actions_(actions)
    {
    }

    // True when the window accepted the layout; the moved entries are then the selection.
    bool commit(const PresentationMatrixMove &move);
    bool moveEntriesToCell(const std::vector<Uuid> &ids, std::int64_t row, std::int64_t column);
    bool moveEntriesToEndOfColumn(const std::vector<Uuid> &ids, std::int64_t column);
    bool moveColumn(const std::vector<Uuid> &ids, std::int64_t target);

    // A drop on a cell or on a column header; true when it was committed.
    bool dropOnCell(const PresentationMatrixCell &cell, const PresentationMatrixDragPayload &payload);
    bool dropOnColumnHeader(std::int64_t column, const PresentationMatrixDragPayload &payload);

    // A menu item, with the selection and the place fixed when the menu was built.
    void run(PresentationMatrixMenuCommand command, const std::vector<Uuid> &selected, PresentationMatrixPosition place);

    std::vector<Uuid> selectionInStoredOrder() const { return snapshot_.inStoredOrder(selection_.selectedEntryIDs); }
    void handleCellClick(const PresentationMatrixCell &cell);
    void handleModifiedCellClick(const PresentationMatrixCell &cell, PresentationMatrixClickMode mode);
    void handleCellDoubleClick(const PresentationMatrixCell &cell);
    void handleColumnHeaderTap(std::int64_t column);
    void selectSingleEntry(const PresentationBrowserItem &entry);
    void extendSelectionToEntry(const PresentationBrowserItem &entry);
    void toggleEntrySelection(const PresentationBrowserItem &entry);
    void selectColumn(std::int64_t column);
    void clearSelection();
    void syncCatalogSelection();

private:
    void moveSelectionIntoEmptyCell(const PresentationMatrixCell &cell);

    const PresentationMatrixSnapshot &snapshot_;
    PresentationMatrixSelection &selection_;
    const Actions &actions_;
};

} // namespace pondlark
