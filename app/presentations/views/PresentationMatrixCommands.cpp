/*
 * Plans and carries out changes to the matrix, a map from entry id to row and column. A move to a
 * cell or to a column's end lifts the entries out, closes the rows they left and places them
 * again; a column move only shifts column numbers. The plans leave the snapshot untouched and
 * return nothing when no position changes. PresentationMatrixCommands runs them for drops, menu
 * commands and clicks, and commit() hands the full list of entries to the layout callback. The
 * selection follows a move only after the callback accepts it.
 */
#include "presentations/views/PresentationMatrixCommands.h"

#include "browser/drag/BrowserItemDragRegistry.h"

#include <QObject>

#include <algorithm>
#include <map>
#include <set>

namespace pondlark {

namespace {

// Where each moving entry stood before, in the moving order; new entries stood nowhere.
struct LiftedEntries {
    PresentationMatrixPositionMap remaining;
    std::vector<PresentationMatrixPosition> vacated;
    // Holds the id of each moving entry, new ones included, so it can be longer than vacated.
    std::vector<Uuid> movingIDs;
};

// Works on a copy of the positions. An entry found there gives up its place; a fresh one has none
// and only adds its id.
LiftedEntries liftEntries(const PresentationMatrixSnapshot &snapshot, const std::vector<SavedSlideshowItem> &moving)
{
    LiftedEntries lifted{snapshot.positionByItemID, {}, {}};
    lifted.movingIDs.reserve(moving.size());
    for (const SavedSlideshowItem &entry : moving) {
        lifted.movingIDs.push_back(entry.id);
        if (const auto old = lifted.remaining.find(entry.id); old != lifted.remaining.end()) {
            lifted.vacated.push_back(old->second);
            lifted.remaining.erase(old);
        }
    }
    return lifted;
}

// Gives no move when the layout comes out as it was, for example when an entry is dropped on its
// own cell. A new entry counts as a change, since its id is not in the snapshot.
std::optional<PresentationMatrixMove> changedMove(const PresentationMatrixSnapshot &snapshot,
                                                  PresentationMatrixPositionMap positions,
                                                  std::vector<SavedSlideshowItem> moving)
{
    if (positions == snapshot.positionByItemID)
        return std::nullopt;
    return PresentationMatrixMove{std::move(positions), std::move(moving)};
}

} // namespace

// Turns the ids of a drag or selection into entries in two passes: stored entries first, in stored
// order, then the rest in the order given. With A, B, C stored and the ids C, X, A, where X is a
// catalog item, the result is A, C and a new entry for X. Ids that are neither entries nor catalog
// items are dropped.
std::vector<SavedSlideshowItem> matrixEntriesForMove(const std::vector<Uuid> &ids,
                                                     const PresentationMatrixSnapshot &snapshot)
{
    const std::unordered_set<Uuid> wanted(ids.begin(), ids.end());
    // Keeps an id repeated in the list from yielding two entries in one move.
    std::unordered_set<Uuid> taken;
    std::vector<SavedSlideshowItem> entries;
    for (const Uuid &id : snapshot.orderedItemIDs) {
        if (!wanted.contains(id))
            continue;
        if (const auto entry = snapshot.entriesByID.find(id); entry != snapshot.entriesByID.end()) {
            entries.push_back(entry->second.slideshowItem);
            taken.insert(id);
        }
    }
    for (const Uuid &id : ids) {
        if (taken.contains(id))
            continue;
        if (const auto entry = snapshot.entriesByID.find(id); entry != snapshot.entriesByID.end()) {
            entries.push_back(entry->second.slideshowItem);
            taken.insert(id);
        } else if (snapshot.catalog->catalogItem(id)) {
            // A catalog item joins as a new entry each time it is dropped, even when shown already.
            SavedSlideshowItem fresh{Uuid::random(), id, std::nullopt, std::nullopt, std::nullopt};
            // The fresh entry has no place yet; matrixCommittedEntries() fills in row and column
            // from the planned position.
            taken.insert(id);
            entries.push_back(std::move(fresh));
        }
    }
    return entries;
}

// Moves the remaining entries up by the number of vacated rows above them in their column, then
// settles rows that two entries would share. Rows that were empty before stay empty: with entries
// at 0, 1 and 5 and row 0 vacated, the others end at 0 and 4. Columns that lost nothing are not
// touched.
void closeMatrixGaps(PresentationMatrixPositionMap &positions, const std::vector<PresentationMatrixPosition> &vacated,
                     const PresentationMatrixSnapshot &snapshot)
{
    if (vacated.empty())
        return;
    std::map<std::int64_t, std::vector<std::int64_t>> vacatedRowsByColumn;
    for (const PresentationMatrixPosition &position : vacated)
        vacatedRowsByColumn[position.column].push_back(position.row);
    for (auto &entry : vacatedRowsByColumn)
        std::ranges::sort(entry.second);

    for (auto &entry : positions) {
        PresentationMatrixPosition &position = entry.second;
        const auto rows = vacatedRowsByColumn.find(position.column);
        if (rows == vacatedRowsByColumn.end())
            continue;
        // Counts the vacated rows strictly above this one, which is why they had to be sorted:
        // with 1 and 3 vacated, row 4 moves up by 2 to row 2, and row 2 by 1 to row 1.
        const auto above = std::ranges::lower_bound(rows->second, position.row) - rows->second.begin();
        if (above > 0)
            position.row = std::max<std::int64_t>(position.row - above, 0);
    }

    // Entries can share a row after the shift. If two stood at row 1 and one of them left, the
    // other stays at 1 while the entry from row 2 moves up to 1 as well.
    for (const auto &entry : vacatedRowsByColumn) {
        std::vector<std::pair<Uuid, PresentationMatrixPosition>> column;
        for (const auto &placed : positions)
            if (placed.second.column == entry.first)
                column.emplace_back(placed.first, placed.second);
        // Rows first, then stored order, so the entry stored earlier keeps the row when two
        // compete for it.
        std::ranges::sort(column, [&](const auto &a, const auto &b) {
            if (a.second.row != b.second.row)
                return a.second.row < b.second.row;
            return snapshot.sortIndexOf(a.first) < snapshot.sortIndexOf(b.first);
        });
        std::set<std::int64_t> usedRows;
        for (const auto &placed : column) {
            std::int64_t row = placed.second.row;
            while (usedRows.contains(row))
                ++row;
            usedRows.insert(row);
            positions[placed.first].row = row;
        }
    }
}

// Closes up the column numbers without changing their order: columns 0, 2 and 5 become 0, 1 and 2.
// Each new number is the column's index in the sorted list without duplicates.
void renumberMatrixColumns(PresentationMatrixPositionMap &positions)
{
    std::vector<std::int64_t> columns = matrixPositionColumns(positions);
    std::ranges::sort(columns);
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    for (auto &entry : positions)
        entry.second.column = std::ranges::lower_bound(columns, entry.second.column) - columns.begin();
}

PresentationMatrixPositionMap matrixPositionsInColumn(const PresentationMatrixPositionMap &positions,
                                                      std::int64_t column)
{
    PresentationMatrixPositionMap inColumn;
    for (const auto &entry : positions)
        if (entry.second.column == column)
            inColumn.insert(entry);
    return inColumn;
}

// Runs top to bottom, with stored order deciding between entries at the same row. An empty result
// is how the menus and the header click tell that a column holds nothing.
std::vector<Uuid> matrixEntryIDsInColumn(const PresentationMatrixSnapshot &snapshot, std::int64_t column)
{
    std::vector<std::pair<PresentationMatrixPosition, Uuid>> placed;
    for (const auto &entry : snapshot.positionByItemID)
        if (entry.second.column == column)
            placed.emplace_back(entry.second, entry.first);
    std::ranges::sort(placed, [&](const auto &a, const auto &b) {
        if (a.first.row != b.first.row)
            return a.first.row < b.first.row;
        return snapshot.sortIndexOf(a.second) < snapshot.sortIndexOf(b.second);
    });
    std::vector<Uuid> ids;
    ids.reserve(placed.size());
    for (const auto &entry : placed)
        ids.push_back(entry.second);
    return ids;
}

// Tells a whole column from a loose selection: the ids must share one column and leave none of its
// entries out. Two of a column's three entries give nothing.
std::optional<PresentationMatrixColumnSelection> matrixWholeColumnSelection(const PresentationMatrixSnapshot &snapshot,
                                                                            const std::vector<Uuid> &ids)
{
    std::vector<Uuid> ordered = snapshot.inStoredOrder(std::unordered_set<Uuid>(ids.begin(), ids.end()));
    if (ordered.empty())
        return std::nullopt;
    const std::int64_t column = snapshot.positionByItemID.at(ordered.front()).column;
    for (const Uuid &id : ordered)
        if (snapshot.positionByItemID.at(id).column != column)
            return std::nullopt;
    // The ordered ids all lie in this column by now, so equal counts mean none of its entries is
    // missing.
    if (matrixEntryIDsInColumn(snapshot, column).size() != ordered.size())
        return std::nullopt;
    return PresentationMatrixColumnSelection{column, std::move(ordered)};
}

// Inserts the entries as a run that starts at the given cell, pushing down whatever is at or below
// it. Take A, B, C, D at rows 0 to 3 of one column and A moved to row 2: lifting A leaves B, C, D
// at 0 to 2, the target becomes 2 - 1 = 1, C and D step down, and the order ends as B, A, C, D.
std::optional<PresentationMatrixMove> planMatrixMoveToCell(const PresentationMatrixSnapshot &snapshot,
                                                           const std::vector<Uuid> &ids, std::int64_t row,
                                                           std::int64_t column)
{
    std::vector<SavedSlideshowItem> moving = matrixEntriesForMove(ids, snapshot);
    if (moving.empty())
        return std::nullopt;
    LiftedEntries lifted = liftEntries(snapshot, moving);
    closeMatrixGaps(lifted.remaining, lifted.vacated, snapshot);
    // Rows above the target that the moving entries left no longer count.
    const auto leftAbove = std::ranges::count_if(lifted.vacated, [&](const PresentationMatrixPosition &position) {
        return position.column == column && position.row < row;
    });
    // Negative targets are clamped to 0 here, while the end-of-column plan refuses them.
    const std::int64_t targetColumn = std::max<std::int64_t>(column, 0);
    const std::int64_t targetRow = std::max<std::int64_t>(row - leftAbove, 0);
    const auto count = static_cast<std::int64_t>(lifted.movingIDs.size());
    for (auto &entry : lifted.remaining)
        if (entry.second.column == targetColumn && entry.second.row >= targetRow)
            entry.second.row += count;
    for (std::int64_t i = 0; i < count; ++i)
        lifted.remaining[lifted.movingIDs[static_cast<std::size_t>(i)]] = {targetRow + i, targetColumn};
    // Comes after the placing, because the target column is given in the old numbering and taking
    // an emptied column out first would shift it.
    renumberMatrixColumns(lifted.remaining);
    return changedMove(snapshot, std::move(lifted.remaining), std::move(moving));
}

// Appends the entries below the lowest one that stays. In a column of A, B, C, moving A lifts it
// out first, so B and C take rows 0 and 1 and A lands at row 2.
std::optional<PresentationMatrixMove> planMatrixMoveToEndOfColumn(const PresentationMatrixSnapshot &snapshot,
                                                                  const std::vector<Uuid> &ids, std::int64_t column)
{
    if (column < 0)
        return std::nullopt;
    std::vector<SavedSlideshowItem> moving = matrixEntriesForMove(ids, snapshot);
    if (moving.empty())
        return std::nullopt;
    LiftedEntries lifted = liftEntries(snapshot, moving);
    closeMatrixGaps(lifted.remaining, lifted.vacated, snapshot);
    // Stands for an empty column, so the first entry there gets row 0.
    std::int64_t lastRow = -1;
    for (const auto &entry : lifted.remaining)
        if (entry.second.column == column)
            lastRow = std::max(lastRow, entry.second.row);
    for (std::size_t i = 0; i < lifted.movingIDs.size(); ++i)
        lifted.remaining[lifted.movingIDs[i]] = {lastRow + 1 + static_cast<std::int64_t>(i), column};
    renumberMatrixColumns(lifted.remaining);
    return changedMove(snapshot, std::move(lifted.remaining), std::move(moving));
}

// Moves one whole column and refuses any other selection, a negative target or the column's own
// place. Moving column 0 to 2 turns 1 into 0 and 2 into 1; moving 3 to 1 turns 1 into 2 and 2 into
// 3.
std::optional<PresentationMatrixMove> planMatrixColumnMove(const PresentationMatrixSnapshot &snapshot,
                                                           const std::vector<Uuid> &ids, std::int64_t target)
{
    if (target < 0)
        return std::nullopt;
    const std::optional<PresentationMatrixColumnSelection> selected = matrixWholeColumnSelection(snapshot, ids);
    if (!selected || selected->column == target)
        return std::nullopt;
    const std::int64_t source = selected->column;
    const std::unordered_set<Uuid> moved(selected->ids.begin(), selected->ids.end());
    // Rows never change: the columns between the old and the new place slide one step toward
    // the old place, and the next snapshot drops a column the move left empty.
    PresentationMatrixPositionMap positions = snapshot.positionByItemID;
    for (auto &entry : positions) {
        std::int64_t &column = entry.second.column;
        if (moved.contains(entry.first))
            column = target;
        else if (target > source && column > source && column <= target)
            --column;
        else if (target < source && column >= target && column < source)
            ++column;
    }
    std::vector<SavedSlideshowItem> moving;
    for (const Uuid &id : selected->ids)
        if (const auto entry = snapshot.entriesByID.find(id); entry != snapshot.entriesByID.end())
            moving.push_back(entry->second.slideshowItem);
    return changedMove(snapshot, std::move(positions), std::move(moving));
}

// Writes the planned positions out as the complete list for the layout callback, sorted by
// position, with row and column set on each entry. Ids found neither among the moved entries nor
// in the snapshot are left out.
std::vector<SavedSlideshowItem> matrixCommittedEntries(const PresentationMatrixPositionMap &positions,
                                                       const std::vector<SavedSlideshowItem> &movedEntries,
                                                       const PresentationMatrixSnapshot &snapshot)
{
    std::unordered_map<Uuid, const SavedSlideshowItem *> stored;
    stored.reserve(snapshot.normalizedSlideshowItems.size());
    for (const SavedSlideshowItem &entry : snapshot.normalizedSlideshowItems)
        stored.emplace(entry.id, &entry);
    std::unordered_map<Uuid, const SavedSlideshowItem *> moved;
    moved.reserve(movedEntries.size());
    for (const SavedSlideshowItem &entry : movedEntries)
        moved.emplace(entry.id, &entry);

    std::vector<std::pair<Uuid, PresentationMatrixPosition>> placed(positions.begin(), positions.end());
    std::ranges::sort(placed, [&](const auto &a, const auto &b) {
        if (a.second != b.second)
            return a.second < b.second;
        return snapshot.sortIndexOf(a.first) < snapshot.sortIndexOf(b.first);
    });
    std::vector<SavedSlideshowItem> committed;
    committed.reserve(placed.size());
    for (const auto &[id, position] : placed) {
        const SavedSlideshowItem *source = nullptr;
        // A new entry exists only among the moved ones; the stored list would not have it.
        if (const auto found = moved.find(id); found != moved.end())
            source = found->second;
        else if (const auto kept = stored.find(id); kept != stored.end())
            source = kept->second;
        if (!source)
            continue;
        committed.push_back({source->id, source->itemID, source->caption, position.row, position.column});
    }
    return committed;
}

namespace {

// Entry drags name entries only: ids of another presentation's entries resolve to nothing here.
bool namesOwnEntries(const PresentationMatrixSnapshot &snapshot, const PresentationMatrixDragPayload &payload)
{
    if (payload.source != PresentationMatrixDragSource::entries)
        return true;
    return std::ranges::all_of(payload.itemIDs, [&](const Uuid &id) { return snapshot.entriesByID.contains(id); });
}

} // namespace

// A payload takes precedence over files. Moving is for entries already here and for whole columns,
// anything else brought in is a copy, and a refused drag gets the ignore action.
Qt::DropAction matrixDropAction(const PresentationMatrixSnapshot &snapshot,
                                const std::optional<PresentationMatrixDragPayload> &payload, bool hasFiles)
{
    if (!payload)
        return hasFiles ? Qt::CopyAction : Qt::IgnoreAction;
    if (!namesOwnEntries(snapshot, *payload))
        return Qt::IgnoreAction;
    if (payload->kind == PresentationMatrixDragKind::column || payload->source == PresentationMatrixDragSource::entries)
        return Qt::MoveAction;
    return Qt::CopyAction;
}

// Looks the files up by path and falls back on the current browser drag only when none of them
// matched, so one match is enough to leave the unmatched files out. Two files of the same item
// give its id once.
std::vector<Uuid> matrixItemIDsForFileURLs(const PresentationMatrixSnapshot &snapshot, const std::vector<QUrl> &urls)
{
    std::vector<Uuid> ids;
    std::unordered_set<Uuid> seen;
    for (const QUrl &url : urls)
        if (const std::optional<Uuid> id = snapshot.catalog->itemIDForFilePath(url.toLocalFile()))
            if (seen.insert(*id).second)
                ids.push_back(*id);
    if (!ids.empty() || !BrowserItemDragRegistry::currentPayload())
        return ids;
    // Files no catalog item has, such as the image files a recent drag out of the browser wrote
    // for its items: that drag knows which item each stood for.
    std::unordered_set<Uuid> known;
    known.reserve(snapshot.catalog->catalogItemIndexByID.size());
    for (const auto &entry : snapshot.catalog->catalogItemIndexByID)
        known.insert(entry.first);
    return BrowserItemDragRegistry::itemIDs(QList<QUrl>(urls.begin(), urls.end()), known);
}

// Offers only what can apply: selecting needs a filled column, moving needs a selection, and
// moving a column needs a selection that is exactly one whole column.
std::vector<PresentationMatrixMenuItem> matrixColumnHeaderMenu(const PresentationMatrixSnapshot &snapshot,
                                                               const std::vector<Uuid> &selected, std::int64_t column)
{
    using Command = PresentationMatrixMenuCommand;
    std::vector<PresentationMatrixMenuItem> items;
    if (!matrixEntryIDsInColumn(snapshot, column).empty())
        items.push_back({Command::selectColumn, QObject::tr("Select Column")});
    if (!selected.empty())
        items.push_back({Command::moveSelectedToEndOfColumn, QObject::tr("Move Selected to End of Column")});
    if (matrixWholeColumnSelection(snapshot, selected))
        items.push_back({Command::moveSelectedColumnHere, QObject::tr("Move Selected Column Here")});
    return items;
}

std::vector<PresentationMatrixMenuItem> matrixCellArrangeMenu(const PresentationMatrixSnapshot &snapshot,
                                                              const std::vector<Uuid> &selected,
                                                              const PresentationMatrixCell &cell)
{
    using Command = PresentationMatrixMenuCommand;
    std::vector<PresentationMatrixMenuItem> items;
    if (!selected.empty()) {
        // Moving the selection onto one of its own entries is not offered.
        const bool onSelectedEntry =
            cell.entry && std::ranges::find(selected, cell.entry->id()) != selected.end();
        if (!onSelectedEntry)
            items.push_back({Command::moveSelectedHere, QObject::tr("Move Selected Here")});
        items.push_back({Command::moveSelectedToEndOfColumn, QObject::tr("Move Selected to End of Column")});
        if (!cell.entry)
            items.push_back({Command::removeSelected, selected.size() == 1
                                                          ? QObject::tr("Remove from Presentation")
                                                          : QObject::tr("Remove Selected from Presentation")});
        items.push_back({});
    }
    if (!matrixEntryIDsInColumn(snapshot, cell.position.column).empty()) {
        items.push_back({Command::selectColumn, QObject::tr("Select Column")});
        if (cell.entry)
            items.push_back({});
    }
    return items;
}

void PresentationMatrixCommands::run(PresentationMatrixMenuCommand command, const std::vector<Uuid> &selected,
                                     PresentationMatrixPosition place)
{
    switch (command) {
    case PresentationMatrixMenuCommand::selectColumn:
        selectColumn(place.column);
        break;
    case PresentationMatrixMenuCommand::moveSelectedHere:
        moveEntriesToCell(selected, place.row, place.column);
        break;
    case PresentationMatrixMenuCommand::moveSelectedToEndOfColumn:
        moveEntriesToEndOfColumn(selected, place.column);
        break;
    case PresentationMatrixMenuCommand::moveSelectedColumnHere:
        moveColumn(selected, place.column);
        break;
    case PresentationMatrixMenuCommand::removeSelected:
        if (actions_.onRemoveItemsFromSlideshow)
            actions_.onRemoveItemsFromSlideshow(selected);
        break;
    case PresentationMatrixMenuCommand::separator:
        break;
    }
}

// True means the layout was changed and accepted; a drop that changes nothing or names foreign
// entries returns false.
bool PresentationMatrixCommands::dropOnCell(const PresentationMatrixCell &cell,
                                            const PresentationMatrixDragPayload &payload)
{
    if (!namesOwnEntries(snapshot_, payload))
        return false;
    // A column dropped on a cell joins that cell's column as a group; it is no column move.
    if (payload.kind == PresentationMatrixDragKind::column)
        return moveEntriesToEndOfColumn(payload.itemIDs, cell.position.column);
    return moveEntriesToCell(payload.itemIDs, cell.position.row, cell.position.column);
}

bool PresentationMatrixCommands::dropOnColumnHeader(std::int64_t column, const PresentationMatrixDragPayload &payload)
{
    if (!namesOwnEntries(snapshot_, payload))
        return false;
    if (payload.kind == PresentationMatrixDragKind::column)
        return moveColumn(payload.itemIDs, column);
    return moveEntriesToEndOfColumn(payload.itemIDs, column);
}

// Sends the complete layout to the callback and, only if that accepts it, selects the moved
// entries. The last moved entry becomes the primary one and both anchors. A refusal or a missing
// callback leaves the selection as it was.
bool PresentationMatrixCommands::commit(const PresentationMatrixMove &move)
{
    if (move.positions == snapshot_.positionByItemID || !actions_.onCommitLayout)
        return false;
    if (!actions_.onCommitLayout(matrixCommittedEntries(move.positions, move.movedEntries, snapshot_)))
        return false;
    selection_.selectedEntryIDs.clear();
    selection_.selectedCatalogItemIDs.clear();
    // The ids come from the move and not from the snapshot it was planned on, which has no new
    // entries.
    for (const SavedSlideshowItem &entry : move.movedEntries) {
        selection_.selectedEntryIDs.insert(entry.id);
        selection_.selectedCatalogItemIDs.insert(entry.itemID);
    }
    std::optional<Uuid> last;
    std::optional<Uuid> lastItem;
    if (!move.movedEntries.empty()) {
        last = move.movedEntries.back().id;
        lastItem = move.movedEntries.back().itemID;
    }
    selection_.selectedEntryID = last;
    selection_.selectionAnchorEntryID = last;
    selection_.visibleAnchorEntryID = last;
    selection_.selectedCatalogItemID = lastItem;
    return true;
}

bool PresentationMatrixCommands::moveEntriesToCell(const std::vector<Uuid> &ids, std::int64_t row, std::int64_t column)
{
    const std::optional<PresentationMatrixMove> move = planMatrixMoveToCell(snapshot_, ids, row, column);
    return move && commit(*move);
}

bool PresentationMatrixCommands::moveEntriesToEndOfColumn(const std::vector<Uuid> &ids, std::int64_t column)
{
    const std::optional<PresentationMatrixMove> move = planMatrixMoveToEndOfColumn(snapshot_, ids, column);
    return move && commit(*move);
}

bool PresentationMatrixCommands::moveColumn(const std::vector<Uuid> &ids, std::int64_t target)
{
    const std::optional<PresentationMatrixMove> move = planMatrixColumnMove(snapshot_, ids, target);
    return move && commit(*move);
}

// Fills the cell with the selection; with nothing selected, or when the move does not go through,
// the selection is cleared instead. If A stands alone at row 0 and the cell at row 1 below it is
// clicked, the target works out as 1 - 1 = 0, so A stays where it is and is deselected.
void PresentationMatrixCommands::moveSelectionIntoEmptyCell(const PresentationMatrixCell &cell)
{
    const std::vector<Uuid> selected = selectionInStoredOrder();
    if (!selected.empty() && moveEntriesToCell(selected, cell.position.row, cell.position.column))
        return;
    clearSelection();
}

void PresentationMatrixCommands::handleCellClick(const PresentationMatrixCell &cell)
{
    if (!cell.entry) {
        moveSelectionIntoEmptyCell(cell);
        return;
    }
    selectSingleEntry(*cell.entry);
    // selectSingleEntry() leaves the visible anchor alone, so the click handlers set it
    // themselves.
    selection_.visibleAnchorEntryID = cell.entry->id();
}

void PresentationMatrixCommands::handleModifiedCellClick(const PresentationMatrixCell &cell,
                                                         PresentationMatrixClickMode mode)
{
    if (!cell.entry) {
        moveSelectionIntoEmptyCell(cell);
        return;
    }
    if (mode == PresentationMatrixClickMode::extend)
        extendSelectionToEntry(*cell.entry);
    else
        toggleEntrySelection(*cell.entry);
    // Set even when the toggle has just taken this entry out of the selection.
    selection_.visibleAnchorEntryID = cell.entry->id();
}

void PresentationMatrixCommands::handleCellDoubleClick(const PresentationMatrixCell &cell)
{
    if (!cell.entry)
        return;
    const PresentationBrowserItem &entry = *cell.entry;
    selectSingleEntry(entry);
    selection_.visibleAnchorEntryID = entry.id();
    if (actions_.onOpenPreview)
        actions_.onOpenPreview(entry.item);
}

// What a header click does depends on the column: a filled one is selected, an empty one receives
// the selected entries, and with nothing selected the selection state is cleared.
void PresentationMatrixCommands::handleColumnHeaderTap(std::int64_t column)
{
    if (!matrixEntryIDsInColumn(snapshot_, column).empty()) {
        selectColumn(column);
        return;
    }
    const std::vector<Uuid> selected = selectionInStoredOrder();
    if (!selected.empty()) {
        // A move that changes nothing leaves the selection as it was.
        moveEntriesToEndOfColumn(selected, column);
        return;
    }
    clearSelection();
}

void PresentationMatrixCommands::selectSingleEntry(const PresentationBrowserItem &entry)
{
    selection_.selectedEntryID = entry.id();
    selection_.selectedEntryIDs = {entry.id()};
    selection_.selectionAnchorEntryID = entry.id();
    selection_.selectedCatalogItemID = entry.slideshowItem.itemID;
    selection_.selectedCatalogItemIDs = {entry.slideshowItem.itemID};
}

// Selects the rectangle between the anchor and this entry. From an anchor at row 0, column 1 to an
// entry at row 2, column 0 it takes rows 0 to 2 of columns 0 and 1. The anchor stays put, so the
// next extension pivots on the same cell.
void PresentationMatrixCommands::extendSelectionToEntry(const PresentationBrowserItem &entry)
{
    // Without an anchor the primary entry serves, and without that the entry itself, which makes
    // the rectangle a single cell.
    const Uuid anchor = selection_.selectionAnchorEntryID.value_or(selection_.selectedEntryID.value_or(entry.id()));
    const auto from = snapshot_.positionByItemID.find(anchor);
    const auto to = snapshot_.positionByItemID.find(entry.id());
    // If either end has no position there is no rectangle to span, so this becomes a plain
    // selection.
    if (from == snapshot_.positionByItemID.end() || to == snapshot_.positionByItemID.end()) {
        selectSingleEntry(entry);
        return;
    }
    // The rectangle of the grid, not a run of the stored order.
    const auto [top, bottom] = std::minmax(from->second.row, to->second.row);
    const auto [left, right] = std::minmax(from->second.column, to->second.column);
    selection_.selectedEntryIDs.clear();
    for (const Uuid &id : snapshot_.orderedItemIDs) {
        const PresentationMatrixPosition position = snapshot_.positionByItemID.at(id);
        if (position.row >= top && position.row <= bottom && position.column >= left && position.column <= right)
            selection_.selectedEntryIDs.insert(id);
    }
    selection_.selectedEntryID = entry.id();
    selection_.selectionAnchorEntryID = anchor;
    syncCatalogSelection();
}

// Adding an entry makes it primary and anchor. Taking one out while others remain touches those
// two only if they pointed at it: with A, B and C selected and C both primary and anchor, removing
// C hands both roles to A, the first left in stored order.
void PresentationMatrixCommands::toggleEntrySelection(const PresentationBrowserItem &entry)
{
    const Uuid id = entry.id();
    if (!selection_.selectedEntryIDs.contains(id)) {
        selection_.selectedEntryIDs.insert(id);
        selection_.selectedEntryID = id;
        selection_.selectionAnchorEntryID = id;
        syncCatalogSelection();
        return;
    }
    selection_.selectedEntryIDs.erase(id);
    if (selection_.selectedEntryID == id) {
        const std::vector<Uuid> remaining = selectionInStoredOrder();
        selection_.selectedEntryID = remaining.empty() ? std::nullopt : std::optional<Uuid>(remaining.front());
    }
    if (selection_.selectedEntryIDs.empty())
        selection_.selectionAnchorEntryID.reset();
    else if (selection_.selectionAnchorEntryID == id)
        selection_.selectionAnchorEntryID = selection_.selectedEntryID;
    syncCatalogSelection();
}

void PresentationMatrixCommands::selectColumn(std::int64_t column)
{
    const std::vector<Uuid> ids = matrixEntryIDsInColumn(snapshot_, column);
    if (ids.empty()) {
        clearSelection();
        return;
    }
    selection_.selectedEntryIDs = std::unordered_set<Uuid>(ids.begin(), ids.end());
    selection_.selectedEntryID = ids.front();
    selection_.selectionAnchorEntryID = ids.front();
    selection_.visibleAnchorEntryID = ids.front();
    syncCatalogSelection();
}

// Leaves visibleAnchorEntryID as it is.
void PresentationMatrixCommands::clearSelection()
{
    selection_.selectedEntryID.reset();
    selection_.selectedEntryIDs.clear();
    selection_.selectionAnchorEntryID.reset();
    selection_.selectedCatalogItemID.reset();
    selection_.selectedCatalogItemIDs.clear();
}

// Rebuilds the catalog selection from selectedEntryIDs, so it has to run after that set has
// changed. Two entries of one item count once in the set, and the single item id ends as that of
// the last selected entry in stored order.
void PresentationMatrixCommands::syncCatalogSelection()
{
    selection_.selectedCatalogItemIDs.clear();
    selection_.selectedCatalogItemID.reset();
    for (const Uuid &id : selectionInStoredOrder()) {
        if (const auto entry = snapshot_.entriesByID.find(id); entry != snapshot_.entriesByID.end()) {
            selection_.selectedCatalogItemIDs.insert(entry->second.slideshowItem.itemID);
            selection_.selectedCatalogItemID = entry->second.slideshowItem.itemID;
        }
    }
}

} // namespace pondlark
