// Arrow keys, page keys, Home and End over the displayed items, the rows of a linear
// presentation and the cells of a matrix presentation.
#include "browser/CatalogBrowserModel.h"

#include "catalog/CatalogDocumentSession.h"

#include <algorithm>

namespace pondlark {

namespace {

// Needs a count of at least 1, because std::clamp is undefined when the upper bound is below the
// lower one; callers return early on empty lists. With 5 entries, position 7 becomes 4 and -1
// becomes 0, so moves stop at the ends and do not wrap.
std::int64_t clampedPosition(std::int64_t position, std::size_t count)
{
    return std::clamp<std::int64_t>(position, 0, std::int64_t(count) - 1);
}

} // namespace

// Selects first, then brings the item into view: media mode shows one item, so it changes the
// preview, while the other modes scroll to it.
void CatalogBrowserModel::navigateToItem(const Uuid &id, bool extend)
{
    if (extend)
        addItemToSelection(id);
    else
        selectItem(id);
    if (viewMode_ == BrowserViewMode::media)
        setPreviewItemID(id);
    else
        setScrollTargetItemID(id);
}

void CatalogBrowserModel::navigateToPresentationEntry(const PresentationBrowserItem &row,
                                                      const std::vector<PresentationBrowserItem> &rows, bool extend)
{
    // Media mode shows a single entry, so extending is ignored there and the entry is simply
    // selected.
    if (extend && viewMode_ != BrowserViewMode::media)
        extendPresentationSelection(row, rows);
    else
        selectPresentationEntry(&row);
    if (viewMode_ == BrowserViewMode::media)
        setPreviewItemID(row.slideshowItem.itemID);
    else
        assign(presentationScrollTargetEntryID_, std::optional<Uuid>(row.slideshowItem.id));
}

// Returns nothing only when the navigation list is empty, which lets moveSelection fall back to
// the displayed snapshot. A selection outside the list counts from position 0. At either end the
// clamp returns the end item itself, not an empty result.
std::optional<Uuid> CatalogBrowserModel::visibleNavigationNeighbor(std::int64_t step) const
{
    if (visibleNavigationItemIDs_.empty())
        return std::nullopt;
    std::int64_t current = 0;
    if (selectedItemID_) {
        if (const auto found = visibleNavigationIndexByItemID_.find(*selectedItemID_);
            found != visibleNavigationIndexByItemID_.end())
            current = found->second;
    }
    return visibleNavigationItemIDs_[std::size_t(clampedPosition(current + step, visibleNavigationItemIDs_.size()))];
}

// Tries three sources in turn: the rows of an active slideshow, the visible navigation list for
// single steps outside media mode, then the displayed items. Larger steps such as page moves skip
// the navigation list and count over the displayed items.
void CatalogBrowserModel::moveSelection(std::int64_t step, bool extend)
{
    if (const SavedSlideshow *slideshow = activeSavedSlideshow()) {
        const PresentationRows &rows = *sharedPresentationRows(*slideshow);
        if (rows.rows.empty())
            return;
        std::int64_t current = 0;
        if (selectedPresentationEntryID_) {
            if (const PresentationBrowserItem *row = rowOfEntry(rows.rows, *selectedPresentationEntryID_))
                current = row - rows.rows.data();
        }
        const std::size_t target = std::size_t(clampedPosition(current + step, rows.rows.size()));
        navigateToPresentationEntry(rows.rows[target], rows.rows, extend);
        return;
    }
    if (viewMode_ != BrowserViewMode::media && (step == 1 || step == -1)) {
        if (const std::optional<Uuid> neighbor = visibleNavigationNeighbor(step)) {
            navigateToItem(*neighbor, extend);
            return;
        }
    }
    const BrowserDisplayedItemsSnapshot &shown = displayedSnapshot();
    if (shown.itemIDs.empty())
        return;
    std::optional<Uuid> currentID = selectedItemID_;
    // In media mode the item on screen is the preview, which may differ from the selection, so the
    // step starts from there.
    if (viewMode_ == BrowserViewMode::media && previewItemID_)
        currentID = previewItemID_;
    std::int64_t current = 0;
    if (currentID) {
        if (const auto found = shown.indexByItemID.find(*currentID); found != shown.indexByItemID.end())
            current = found->second;
    }
    // Copied: navigating changes the selection, which may change what is displayed.
    const Uuid target = shown.itemIDs[std::size_t(clampedPosition(current + step, shown.itemIDs.size()))];
    navigateToItem(target, extend);
}

// Selects the rows between the anchor and the target, replacing the earlier range. With the anchor
// at row 5, a target at row 2 selects rows 2 to 5; a following target at row 6 selects just rows 5
// and 6, because the anchor stays put.
void CatalogBrowserModel::extendPresentationSelection(const PresentationBrowserItem &target,
                                                      const std::vector<PresentationBrowserItem> &rows)
{
    const Uuid targetID = target.slideshowItem.id;
    // Without an anchor the selected entry serves as one, and without that the target, which gives
    // a range of one row.
    const Uuid anchor = presentationSelectionAnchorEntryID_.value_or(selectedPresentationEntryID_.value_or(targetID));
    const PresentationBrowserItem *anchorRow = rowOfEntry(rows, anchor);
    const PresentationBrowserItem *targetRow = rowOfEntry(rows, targetID);
    // An anchor may refer to an entry that is no longer among the rows; a plain selection of the
    // target then starts afresh.
    if (!anchorRow || !targetRow) {
        selectPresentationEntry(targetRow);
        return;
    }
    const std::ptrdiff_t anchorPosition = anchorRow - rows.data();
    const std::ptrdiff_t targetPosition = targetRow - rows.data();
    const std::ptrdiff_t low = std::min(anchorPosition, targetPosition);
    const std::ptrdiff_t high = std::max(anchorPosition, targetPosition);
    std::unordered_set<Uuid> entryIDs;
    for (std::ptrdiff_t position = low; position <= high; ++position)
        entryIDs.insert(rows[std::size_t(position)].slideshowItem.id);
    assign(selectedPresentationEntryIDs_, entryIDs);
    assign(selectedPresentationEntryID_, std::optional<Uuid>(targetID));
    assign(presentationSelectionAnchorEntryID_, std::optional<Uuid>(anchor));
    selectEntriesOfRows(rows, entryIDs);
}

// Carries a selection of entries over to the item selection. Entries that share an item collapse
// into one id. It scans the rows because the unordered set has no order from which to take a first
// and last entry.
void CatalogBrowserModel::selectEntriesOfRows(const std::vector<PresentationBrowserItem> &rows,
                                              const std::unordered_set<Uuid> &entryIDs)
{
    std::unordered_set<Uuid> itemIDs;
    const PresentationBrowserItem *first = nullptr;
    const PresentationBrowserItem *last = nullptr;
    for (const PresentationBrowserItem &row : rows) {
        if (!entryIDs.contains(row.slideshowItem.id))
            continue;
        itemIDs.insert(row.slideshowItem.itemID);
        if (!first)
            first = &row;
        last = &row;
    }
    // With no matching row the item selection stays as it was.
    if (!first)
        return;
    setSelectedItemIDs(std::move(itemIDs));
    setSelectedItemID(last->slideshowItem.itemID);
    setSelectionAnchorItemID(first->slideshowItem.itemID);
}

// Home and End jump without extending the selection. They use the full displayed list, not the
// visible navigation list that single steps prefer.
void CatalogBrowserModel::moveSelectionToEdge(bool toStart)
{
    if (const SavedSlideshow *slideshow = activeSavedSlideshow()) {
        const PresentationRows &rows = *sharedPresentationRows(*slideshow);
        if (rows.rows.empty())
            return;
        navigateToPresentationEntry(toStart ? rows.rows.front() : rows.rows.back(), rows.rows, false);
        return;
    }
    const BrowserDisplayedItemsSnapshot &shown = displayedSnapshot();
    if (shown.itemIDs.empty())
        return;
    const Uuid target = toStart ? shown.itemIDs.front() : shown.itemIDs.back();
    navigateToItem(target, false);
}

// Returns an empty list unless a matrix slideshow is active, which is how moveMatrixSelection
// learns that it has nothing to do. The itemID of a cell carries the slideshow entry id here, as
// the comparison with the rows below shows.
std::vector<MatrixNavigationCell> CatalogBrowserModel::matrixNavigationCells() const
{
    const SavedSlideshow *slideshow = activeSavedSlideshow();
    if (!slideshow || slideshow->layout != SavedSlideshowLayout::matrix)
        return {};
    const PresentationRows &rows = *sharedPresentationRows(*slideshow);
    std::vector<MatrixNavigationCell> cells = presentationMatrixCells(*slideshow, rows.rows);
    std::int64_t spareColumn = 0;
    std::unordered_set<Uuid> placed;
    for (const MatrixNavigationCell &cell : cells) {
        // Ends one past the rightmost column in use: with cells in columns 0 to 3 it is 4, so two
        // unplaced rows get row 0, columns 4 and 5.
        spareColumn = std::max(spareColumn, cell.column + 1);
        placed.insert(cell.itemID);
    }
    // Rows without a cell line up to the right of the matrix, one column each.
    for (const PresentationBrowserItem &row : rows.rows) {
        // The insert both tests and marks the entry, so an entry already placed, or listed twice,
        // does not get a second cell.
        if (!placed.insert(row.slideshowItem.id).second)
            continue;
        cells.push_back({row.slideshowItem.id, 0, spareColumn, std::int64_t(cells.size())});
        ++spareColumn;
    }
    return cells;
}

// Left and right are left to horizontalNeighbor. Up and down stay in the current column and take
// the nearest occupied row beyond the current one, skipping gaps: from row 4, with cells in rows 1
// and 3 of that column, up gives row 3.
std::optional<MatrixNavigationCell> CatalogBrowserModel::matrixNeighbor(MatrixDirection direction,
                                                                        const MatrixNavigationCell &current,
                                                                        const std::vector<MatrixNavigationCell> &cells)
{
    std::vector<MatrixNavigationCell> others;
    others.reserve(cells.size());
    for (const MatrixNavigationCell &cell : cells) {
        if (cell.itemID != current.itemID)
            others.push_back(cell);
    }
    std::stable_sort(others.begin(), others.end(), matrixCellPrecedes);
    if (direction == MatrixDirection::left || direction == MatrixDirection::right)
        return horizontalNeighbor(current, direction, others);
    const bool up = direction == MatrixDirection::up;
    const MatrixNavigationCell *best = nullptr;
    for (const MatrixNavigationCell &cell : others) {
        if (cell.column != current.column)
            continue;
        if (up ? cell.row >= current.row : cell.row <= current.row)
            continue;
        // The strict comparison keeps the first of several cells in the same row, so the sort
        // above decides such ties.
        if (!best || (up ? cell.row > best->row : cell.row < best->row))
            best = &cell;
    }
    if (!best)
        return std::nullopt;
    // Returned by value, since best points into the local vector.
    return *best;
}

// The result tells the caller whether the selection moved: false means there are no matrix cells
// or no neighbor in that direction, and then nothing has been changed.
bool CatalogBrowserModel::moveMatrixSelection(MatrixDirection direction, bool extend)
{
    std::vector<MatrixNavigationCell> cells = matrixNavigationCells();
    if (cells.empty())
        return false;
    std::stable_sort(cells.begin(), cells.end(), matrixCellPrecedes);
    // Without a selected entry, or with one that has no cell, the move starts from the first cell
    // in sorted order. The pointer refers into the vector, so cells must not be reordered or
    // resized after this.
    const MatrixNavigationCell *current = &cells.front();
    if (selectedPresentationEntryID_) {
        const auto found = std::find_if(cells.begin(), cells.end(), [&](const MatrixNavigationCell &cell) {
            return cell.itemID == *selectedPresentationEntryID_;
        });
        if (found != cells.end())
            current = &*found;
    }
    const std::optional<MatrixNavigationCell> next = matrixNeighbor(direction, *current, cells);
    if (!next)
        return false;
    if (extend) {
        extendMatrixSelection(*next, cells);
    } else {
        const SavedSlideshow *slideshow = activeSavedSlideshow();
        // Holding the shared pointer keeps the rows alive while the selection changes, as the row
        // pointer passed on refers into them.
        const std::shared_ptr<const PresentationRows> shared = slideshow ? sharedPresentationRows(*slideshow) : std::make_shared<const PresentationRows>();
        const PresentationRows &rows = *shared;
        selectPresentationEntry(rowOfEntry(rows.rows, next->itemID));
    }
    assign(presentationScrollTargetEntryID_, std::optional<Uuid>(next->itemID));
    return true;
}

// Selects the rectangle spanned by the anchor and target cells, unlike the linear range of
// extendPresentationSelection. An anchor at row 2, column 0 and a target at row 0, column 1 select
// the cells in rows 0 to 2 and columns 0 to 1.
void CatalogBrowserModel::extendMatrixSelection(const MatrixNavigationCell &target,
                                                const std::vector<MatrixNavigationCell> &cells)
{
    const Uuid anchorID =
        presentationSelectionAnchorEntryID_.value_or(selectedPresentationEntryID_.value_or(target.itemID));
    const auto cellOf = [&](const Uuid &id) -> const MatrixNavigationCell * {
        for (const MatrixNavigationCell &cell : cells) {
            if (cell.itemID == id)
                return &cell;
        }
        return nullptr;
    };
    const SavedSlideshow *slideshow = activeSavedSlideshow();
    const std::shared_ptr<const PresentationRows> shared = slideshow ? sharedPresentationRows(*slideshow) : std::make_shared<const PresentationRows>();
        const PresentationRows &rows = *shared;
    const MatrixNavigationCell *anchorCell = cellOf(anchorID);
    const MatrixNavigationCell *targetCell = cellOf(target.itemID);
    // An anchor that has no cell cannot span a rectangle, so the target alone is selected.
    if (!anchorCell || !targetCell) {
        selectPresentationEntry(rowOfEntry(rows.rows, target.itemID));
        return;
    }
    // minmax on these fields yields references into the cells, which stay valid because the vector
    // is not modified here.
    const auto [lowRow, highRow] = std::minmax(anchorCell->row, targetCell->row);
    const auto [lowColumn, highColumn] = std::minmax(anchorCell->column, targetCell->column);
    std::unordered_set<Uuid> entryIDs;
    for (const MatrixNavigationCell &cell : cells) {
        if (cell.row >= lowRow && cell.row <= highRow && cell.column >= lowColumn && cell.column <= highColumn)
            entryIDs.insert(cell.itemID);
    }
    assign(selectedPresentationEntryIDs_, entryIDs);
    assign(selectedPresentationEntryID_, std::optional<Uuid>(target.itemID));
    // Stores the anchor that was used, including a fallback, so the next extension grows from the
    // same cell.
    assign(presentationSelectionAnchorEntryID_, std::optional<Uuid>(anchorID));
    if (slideshow)
        selectEntriesOfRows(rows.rows, entryIDs);
}

} // namespace pondlark
