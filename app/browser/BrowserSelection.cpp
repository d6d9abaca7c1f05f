/*
 * Holds a window's item selection (one primary item, a set of selected items and an anchor)
 * together with the previewed item and the scroll target, and moves them as the user steps,
 * selects all or changes filters. Changes to the primary item and the set go through their
 * setters, which raise a shared generation when a value really differs; pruning compares that
 * generation with the displayed revision to skip needless work. While a saved slideshow is active,
 * moving, counting and selecting all turn to the presentation's entries first, since entries have
 * ids of their own. After the displayed items change, pruning brings selection, anchor and preview
 * back to something that is shown.
 */
#include "browser/BrowserSelection.h"

#include "browser/BrowserItemsAppend.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/FolderItemLookup.h"
#include "browser/SidebarFacetMatching.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "database/ParallelFor.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "items/BrowserText.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "presentations/PresentationRecordConversions.h"
#include "search/BrowserSearchPlan.h"
#include "search/SearchRequest.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace pondlark {

namespace {
// The count must be at least 1, because std::clamp is undefined when its upper bound is below the
// lower; callers return early on an empty list. With 10 items, position 12 becomes 9 and -1
// becomes 0, so stepping past an end stays on the last or first item instead of wrapping.
std::int64_t clampedPosition(std::int64_t position, std::size_t count)
{
    return std::clamp<std::int64_t>(position, 0, std::int64_t(count) - 1);
}

// A count of 1 gives "Selected 1 visible item", 3 gives "Selected 3 visible items".
QString selectedVisibleText(std::size_t count)
{
    return QStringLiteral("Selected %1 visible item%2").arg(count).arg(count == 1 ? "" : "s");
}

} // namespace

BrowserSelection::BrowserSelection(CatalogBrowserModel &model) : BrowserModelPart(model) {}

void BrowserSelection::setSelectedItemID(std::optional<Uuid> id)
{
    // Compared before the move below, which replaces the old value and empties the argument.
    const bool changed = id != selectedItemID_;
    assign(selectedItemID_, std::move(id));
    if (changed)
        ++selectionGeneration_;
}

// A real change also withdraws the "Selected N" sentence that setSelectionStatusText left, since
// its count no longer holds. Setting an equal set leaves both the generation and the sentence
// alone.
void BrowserSelection::setSelectedItemIDs(std::unordered_set<Uuid> ids)
{
    const bool changed = ids != selectedItemIDs_;
    assign(selectedItemIDs_, std::move(ids));
    if (!changed)
        return;
    ++selectionGeneration_;
    // A later message has taken the line already when the texts differ; it stays.
    if (const std::optional<QString> counted = std::exchange(selectionStatusText_, std::nullopt);
        counted && model_.status().statusText() == *counted)
        model_.status().setStatusText(QString());
}

// Call this after the selection has been set: setSelectedItemIDs clears the remembered sentence on
// a change, so a sentence written earlier would be wiped by the very selection it describes.
void BrowserSelection::setSelectionStatusText(QString text)
{
    model_.status().setStatusText(text);
    selectionStatusText_ = std::move(text);
}

void BrowserSelection::setSelectionAnchorItemID(std::optional<Uuid> id)
{
    assign(selectionAnchorItemID_, std::move(id));
}

void BrowserSelection::setScrollTargetItemID(std::optional<Uuid> id)
{
    const bool present = id.has_value();
    assign(scrollTargetItemID_, std::move(id));
    // The serial rises even when the same item is asked for twice, so a repeated request can be
    // told from the one before. Clearing the target is no request and leaves the serial as it is.
    if (present)
        ++scrollTargetSerial_;
}

// The three values are replaced together, so metadata or an error from an earlier item is not left
// standing beside a new item's id.
void BrowserSelection::setTransientMetadata(std::optional<Uuid> itemID,
                                               std::optional<BrowserItemMetadata> metadata,
                                               std::optional<QString> loadError)
{
    assign(transientMetadataItemID_, std::move(itemID));
    assign(transientSelectedMetadata_, std::move(metadata));
    assign(transientMetadataLoadError_, std::move(loadError));
}

void BrowserSelection::clearTransientMetadata()
{
    setTransientMetadata(std::nullopt, std::nullopt, std::nullopt);
}

// MARK: selection

void BrowserSelection::updateSelectionForFilters()
{
    // While the two keys differ, the selection stays untouched; pruning then could drop items on
    // the strength of a list that does not match the present evaluation.
    if (model_.currentSmartEvaluationKey() != model_.smartEvaluationKey())
        return;
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    // Both paths prune in the same way; the second only adds a timing, so the clock is read just
    // when diagnostics are on.
    if (!diagnostics.isEnabled()) {
        pruneSelectionToDisplayedItems();
        return;
    }
    const double start = PerformanceDiagnostics::currentUptime();
    pruneSelectionToDisplayedItems();
    diagnostics.record(QStringLiteral("browser.updateSelectionForFilters"),
                       QString::number(model_.session().items().size()) + QStringLiteral(" total"), start, 0.02);
}

// Resets the loading marker and drops transient metadata that belongs to an item other than the
// selected one. Metadata already held for the selected item stays.
void BrowserSelection::loadSelectedItemMetadata()
{
    metadataLoadingItemID_.reset();
    if (transientMetadataItemID_ && transientMetadataItemID_ != selectedItemID_)
        clearTransientMetadata();
}

// Selects first, then shows the item in the way the view mode needs: as the preview in the media
// view, as a scroll target elsewhere. Extending keeps the existing set and anchor.
void BrowserSelection::navigateToItem(const Uuid &id, bool extend)
{
    if (extend)
        addItemToSelection(id);
    else
        selectItem(id);
    if (model_.viewMode() == BrowserViewMode::media)
        setPreviewItemID(id);
    else
        setScrollTargetItemID(id);
}

std::optional<Uuid> BrowserSelection::visibleNavigationNeighbor(std::int64_t step) const
{
    const std::vector<Uuid> &ids = visibleNavigationItemIDs();
    if (ids.empty())
        return std::nullopt;
    // With nothing selected, or a selected item that is not in this list, counting starts at
    // position 0: a step of 1 then gives the second item and a step of -1 the first.
    std::int64_t current = 0;
    if (selectedItemID_) {
        const auto &indexByID = visibleNavigationIndexByItemID();
        if (const auto found = indexByID.find(*selectedItemID_); found != indexByID.end())
            current = found->second;
    }
    return ids[std::size_t(clampedPosition(current + step, ids.size()))];
}

// Tries three sources in order: the rows of an active slideshow, the visible navigation list for
// single steps outside the media view, and the displayed items for all the rest. An empty
// slideshow ends the move instead of falling through to the catalog items.
void BrowserSelection::moveSelection(std::int64_t step, bool extend)
{
    if (const SavedSlideshow *slideshow = model_.filters().activeSavedSlideshow()) {
        const BrowserPresentationSelection::PresentationRows &rows = *model_.presentationSelection().sharedPresentationRows(*slideshow);
        if (rows.rows.empty())
            return;
        std::int64_t current = 0;
        if (model_.presentationSelection().selectedPresentationEntryID()) {
            // rowOfEntry gives a pointer into this same vector, so subtracting the start of the
            // data yields the row's position. An entry that is not found leaves the position at 0.
            if (const PresentationBrowserItem *row = model_.presentationSelection().rowOfEntry(rows.rows, *model_.presentationSelection().selectedPresentationEntryID()))
                current = row - rows.rows.data();
        }
        const std::size_t target = std::size_t(clampedPosition(current + step, rows.rows.size()));
        model_.presentationSelection().navigateToPresentationEntry(rows.rows[target], rows.rows, extend);
        return;
    }
    // Larger steps skip this list and count in the displayed items. A single step also goes on to
    // them when the navigation list is empty.
    if (model_.viewMode() != BrowserViewMode::media && (step == 1 || step == -1)) {
        if (const std::optional<Uuid> neighbor = visibleNavigationNeighbor(step)) {
            navigateToItem(*neighbor, extend);
            return;
        }
    }
    const BrowserDisplayedItemsSnapshot &shown = model_.displayed().displayedSnapshot();
    if (shown.itemIDs.empty())
        return;
    // In the media view the step counts from the previewed item, which may differ from the
    // selected one.
    std::optional<Uuid> currentID = selectedItemID_;
    if (model_.viewMode() == BrowserViewMode::media && previewItemID_)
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

// Jumps to the first or last row or item and replaces the selection; unlike moveSelection it
// cannot extend.
void BrowserSelection::moveSelectionToEdge(bool toStart)
{
    if (const SavedSlideshow *slideshow = model_.filters().activeSavedSlideshow()) {
        const BrowserPresentationSelection::PresentationRows &rows = *model_.presentationSelection().sharedPresentationRows(*slideshow);
        if (rows.rows.empty())
            return;
        model_.presentationSelection().navigateToPresentationEntry(toStart ? rows.rows.front() : rows.rows.back(), rows.rows, false);
        return;
    }
    const BrowserDisplayedItemsSnapshot &shown = model_.displayed().displayedSnapshot();
    if (shown.itemIDs.empty())
        return;
    // A copy for the same reason as in moveSelection: the navigation that follows may change the
    // displayed items.
    const Uuid target = toStart ? shown.itemIDs.front() : shown.itemIDs.back();
    navigateToItem(target, false);
}

// The cells' itemID holds the slideshow entry's id, not the id of the catalog item it shows, so it
// is compared with entry ids throughout the matrix code. The result is empty unless a slideshow
// with the matrix layout is active.
std::vector<MatrixNavigationCell> BrowserSelection::matrixNavigationCells() const
{
    const SavedSlideshow *slideshow = model_.filters().activeSavedSlideshow();
    if (!slideshow || slideshow->layout != SavedSlideshowLayout::matrix)
        return {};
    const BrowserPresentationSelection::PresentationRows &rows = *model_.presentationSelection().sharedPresentationRows(*slideshow);
    std::vector<MatrixNavigationCell> cells = BrowserPresentationSelection::presentationMatrixCells(*slideshow, rows.rows);
    std::int64_t spareColumn = 0;
    std::unordered_set<Uuid> placed;
    for (const MatrixNavigationCell &cell : cells) {
        // Ends up one past the rightmost used column: cells in columns 0 to 2 give 3, and two rows
        // without a cell then take columns 3 and 4, both in row 0.
        spareColumn = std::max(spareColumn, cell.column + 1);
        placed.insert(cell.itemID);
    }
    // Rows without a cell line up to the right of the matrix, one column each.
    for (const PresentationBrowserItem &row : rows.rows) {
        // The insert fails for an entry that already has a cell and for one met earlier in this
        // loop, so no entry gets a second cell here.
        if (!placed.insert(row.slideshowItem.id).second)
            continue;
        cells.push_back({row.slideshowItem.id, 0, spareColumn, std::int64_t(cells.size())});
        ++spareColumn;
    }
    return cells;
}

// Up and down stay in the current column and take the nearest row that has a cell, passing over
// gaps: from row 4, with cells in rows 1 and 3, up gives row 3. Left and right are left to
// horizontalNeighbor, which receives the other cells already sorted. No cell in that direction
// gives no value.
std::optional<MatrixNavigationCell> BrowserSelection::matrixNeighbor(MatrixDirection direction,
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
        // The comparison is strict, so among cells sharing the nearest row the first in sorted
        // order wins.
        if (!best || (up ? cell.row > best->row : cell.row < best->row))
            best = &cell;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

// Returns false when nothing moved, either because there are no matrix cells or because no
// neighbour lies in that direction; selection and scroll target are then unchanged.
bool BrowserSelection::moveMatrixSelection(MatrixDirection direction, bool extend)
{
    std::vector<MatrixNavigationCell> cells = matrixNavigationCells();
    if (cells.empty())
        return false;
    std::stable_sort(cells.begin(), cells.end(), matrixCellPrecedes);
    // Taken after the sort, which would otherwise put another cell under the pointer. The first
    // cell in sorted order is the start when no entry is selected or the selected one has no cell.
    const MatrixNavigationCell *current = &cells.front();
    if (model_.presentationSelection().selectedPresentationEntryID()) {
        const auto found = std::find_if(cells.begin(), cells.end(), [&](const MatrixNavigationCell &cell) {
            return cell.itemID == *model_.presentationSelection().selectedPresentationEntryID();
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
        const SavedSlideshow *slideshow = model_.filters().activeSavedSlideshow();
        const std::shared_ptr<const BrowserPresentationSelection::PresentationRows> shared = slideshow ? model_.presentationSelection().sharedPresentationRows(*slideshow) : std::make_shared<const BrowserPresentationSelection::PresentationRows>();
        const BrowserPresentationSelection::PresentationRows &rows = *shared;
        model_.presentationSelection().selectPresentationEntry(model_.presentationSelection().rowOfEntry(rows.rows, next->itemID));
    }
    assign(model_.presentationSelection().presentationScrollTargetEntryID_, std::optional<Uuid>(next->itemID));
    return true;
}

// Selects the rectangle between anchor and target, replacing the earlier set. With the anchor at
// row 1, column 1 and the target at row 3, column 2, each cell in rows 1 to 3 and columns 1 to 2
// is taken.
void BrowserSelection::extendMatrixSelection(const MatrixNavigationCell &target,
                                                const std::vector<MatrixNavigationCell> &cells)
{
    // The anchor falls back to the selected entry and then to the target itself, in which case the
    // rectangle starts and ends at the target's cell.
    const Uuid anchorID =
        model_.presentationSelection().presentationSelectionAnchorEntryID().value_or(model_.presentationSelection().selectedPresentationEntryID().value_or(target.itemID));
    const auto cellOf = [&](const Uuid &id) -> const MatrixNavigationCell * {
        for (const MatrixNavigationCell &cell : cells) {
            if (cell.itemID == id)
                return &cell;
        }
        return nullptr;
    };
    const SavedSlideshow *slideshow = model_.filters().activeSavedSlideshow();
    const std::shared_ptr<const BrowserPresentationSelection::PresentationRows> shared = slideshow ? model_.presentationSelection().sharedPresentationRows(*slideshow) : std::make_shared<const BrowserPresentationSelection::PresentationRows>();
        const BrowserPresentationSelection::PresentationRows &rows = *shared;
    const MatrixNavigationCell *anchorCell = cellOf(anchorID);
    const MatrixNavigationCell *targetCell = cellOf(target.itemID);
    // Without both corners there is no rectangle, as when the anchor's entry has left the
    // slideshow; the target alone is then selected.
    if (!anchorCell || !targetCell) {
        model_.presentationSelection().selectPresentationEntry(model_.presentationSelection().rowOfEntry(rows.rows, target.itemID));
        return;
    }
    const auto [lowRow, highRow] = std::minmax(anchorCell->row, targetCell->row);
    const auto [lowColumn, highColumn] = std::minmax(anchorCell->column, targetCell->column);
    std::unordered_set<Uuid> entryIDs;
    for (const MatrixNavigationCell &cell : cells) {
        if (cell.row >= lowRow && cell.row <= highRow && cell.column >= lowColumn && cell.column <= highColumn)
            entryIDs.insert(cell.itemID);
    }
    assign(model_.presentationSelection().selectedPresentationEntryIDs_, entryIDs);
    assign(model_.presentationSelection().selectedPresentationEntryID_, std::optional<Uuid>(target.itemID));
    // The anchor is stored again while the target becomes the primary entry, so the next extension
    // reshapes the rectangle from the same corner instead of growing from the last target.
    assign(model_.presentationSelection().presentationSelectionAnchorEntryID_, std::optional<Uuid>(anchorID));
    if (slideshow)
        model_.presentationSelection().selectEntriesOfRows(rows.rows, entryIDs);
}

// MARK: item selection

std::unordered_set<Uuid> BrowserSelection::effectiveSelectedItemIDs() const
{
    return selectedItemIDSet(selectedItemIDs_, selectedItemID_);
}

// Sets the primary item, the set and the anchor alike; without an id all three are cleared.
void BrowserSelection::selectItem(std::optional<Uuid> id)
{
    setSelectedItemID(id);
    setSelectedItemIDs(id ? std::unordered_set<Uuid>{*id} : std::unordered_set<Uuid>{});
    setSelectionAnchorItemID(id);
}

void BrowserSelection::addItemToSelection(const Uuid &id)
{
    if (!selectedItemIDs_.contains(id)) {
        // The set is copied and handed to the setter because the setter compares old with new; an
        // insert in place would leave the generation and the status sentence out of date.
        std::unordered_set<Uuid> ids = selectedItemIDs_;
        ids.insert(id);
        setSelectedItemIDs(std::move(ids));
    }
    setSelectedItemID(id);
    // An existing anchor stays where the selection began; only a missing one is set to the added
    // item.
    if (!selectionAnchorItemID_)
        setSelectionAnchorItemID(id);
}

bool BrowserSelection::hasSelection() const
{
    return !selectedItemIDs_.empty() || selectedItemID_.has_value();
}

// Selected slideshow entries are counted before items, as two entries showing the same item count
// as two. With no entry selected the item set decides, and with an empty set the primary item
// counts as 1.
std::int64_t BrowserSelection::selectionCount() const
{
    if (model_.filters().state().activeSavedSlideshowID) {
        const auto entries = model_.presentationSelection().effectiveSelectedPresentationEntryIDs();
        if (!entries.empty())
            return std::int64_t(entries.size());
    }
    if (!selectedItemIDs_.empty())
        return std::int64_t(selectedItemIDs_.size());
    return selectedItemID_ ? 1 : 0;
}

// The indices come out in ascending storage order, whatever order the items were selected in, and
// selected ids with no item in the session are left out. They hold only as long as the session's
// items are not reordered, added to or removed from.
std::vector<std::size_t> BrowserSelection::selectedItemStorageIndices() const
{
    std::vector<std::size_t> indices;
    const std::vector<BrowserItem> &items = model_.session().items();
    // The selection is read where it is, never copied: it may hold a whole catalog.
    if (selectedItemIDs_.empty()) {
        // The primary item stands in for an empty set; without one the loop ends before its first
        // pass.
        for (std::size_t index = 0; selectedItemID_ && index < items.size(); ++index) {
            if (items[index].id == *selectedItemID_)
                indices.push_back(index);
        }
        return indices;
    }
    indices.reserve(selectedItemIDs_.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (selectedItemIDs_.contains(items[index].id))
            indices.push_back(index);
    }
    return indices;
}

std::optional<BrowserItem> BrowserSelection::resolveSelectedItem()
{
    if (const BrowserItem *item = selectedItemResolver_.resolve(selectedItemID_, model_.session().items()))
        return *item;
    return std::nullopt;
}

std::optional<BrowserItem> BrowserSelection::previewedItem() const
{
    if (!previewItemID_)
        return std::nullopt;
    for (const BrowserItem &item : model_.session().items()) {
        if (item.id == *previewItemID_)
            return item;
    }
    return std::nullopt;
}

// Falls back from the previewed item to the selected one and then to the first displayed item, so
// the view has no item only when all three are lacking. Outside the media view there is no value.
std::optional<BrowserItem> BrowserSelection::mediaViewItem(const std::vector<BrowserItem> &displayedItems)
{
    if (model_.viewMode() != BrowserViewMode::media)
        return std::nullopt;
    if (std::optional<BrowserItem> item = previewedItem())
        return item;
    if (std::optional<BrowserItem> item = resolveSelectedItem())
        return item;
    if (!displayedItems.empty())
        return displayedItems.front();
    return std::nullopt;
}

// Works on the copy passed in, so the session's item does not change. An item that has its own
// metadata, or is not the one the transient values belong to, comes back as it was.
std::optional<BrowserItem> BrowserSelection::applyTransientMetadata(std::optional<BrowserItem> item) const
{
    if (!item || item->metadata || !transientMetadataItemID_ || item->id != *transientMetadataItemID_)
        return item;
    if (transientSelectedMetadata_) {
        item->metadata = *transientSelectedMetadata_;
        // Keywords the item already carries win over those in the loaded metadata.
        if (item->keywords.isEmpty())
            item->keywords = transientSelectedMetadata_->keywords;
        item->metadataLoadError.reset();
    } else if (transientMetadataLoadError_) {
        item->metadataLoadError = transientMetadataLoadError_;
    }
    return item;
}

void BrowserSelection::selectAllVisible()
{
    if (model_.viewMode() == BrowserViewMode::media)
        return;
    if (const SavedSlideshow *slideshow = model_.filters().activeSavedSlideshow()) {
        const BrowserPresentationSelection::PresentationRows &rows = *model_.presentationSelection().sharedPresentationRows(*slideshow);
        if (rows.rows.empty()) {
            model_.status().setStatusText(QStringLiteral("No visible items to select"));
            return;
        }
        // Entry ids and item ids are gathered apart because several rows may show one item: three
        // rows over two items give three entries and two items.
        std::unordered_set<Uuid> entryIDs;
        std::unordered_set<Uuid> itemIDs;
        for (const PresentationBrowserItem &row : rows.rows) {
            entryIDs.insert(row.slideshowItem.id);
            itemIDs.insert(row.slideshowItem.itemID);
        }
        assign(model_.presentationSelection().selectedPresentationEntryID_, std::optional<Uuid>(rows.rows.front().slideshowItem.id));
        assign(model_.presentationSelection().selectedPresentationEntryIDs_, std::move(entryIDs));
        assign(model_.presentationSelection().presentationSelectionAnchorEntryID_, std::optional<Uuid>(rows.rows.front().slideshowItem.id));
        setSelectedItemID(rows.rows.front().slideshowItem.itemID);
        setSelectedItemIDs(std::move(itemIDs));
        setSelectionAnchorItemID(rows.rows.front().slideshowItem.itemID);
        // Counts rows, not distinct items, and comes after the setters so that they do not clear
        // it.
        setSelectionStatusText(selectedVisibleText(rows.rows.size()));
        return;
    }
    const BrowserDisplayedItemsSnapshot &shown = model_.displayed().displayedSnapshot();
    if (shown.itemIDs.empty()) {
        model_.status().setStatusText(QStringLiteral("No visible items to select"));
        return;
    }
    const Uuid first = shown.itemIDs.front();
    setSelectedItemID(first);
    setSelectedItemIDs(std::unordered_set<Uuid>(shown.itemIDs.begin(), shown.itemIDs.end()));
    setSelectionAnchorItemID(first);
    // Every selected id was just taken from this list, so the next prune can skip its lookups. The
    // generation is read after the setters; an earlier reading would be outdated by their own
    // change.
    selectionKnownDisplayed_ = {shown.revision, selectionGeneration_};
    setSelectionStatusText(selectedVisibleText(shown.itemIDs.size()));
}

// Answering also records the list, so a second call for the same list returns false; ask once per
// prune and keep the answer. Items added or removed under the same session, filter state and
// ranked query do not make the list new.
bool BrowserSelection::isNewDisplayedList()
{
    const Uuid &session = model_.session().id();
    const BrowserStateSnapshot &narrowing = model_.filters().state();
    const std::optional<QString> &rankedFor = model_.semanticRanks().semanticRankQueryText();
    if (prunedDisplayedList_ && prunedDisplayedList_->sessionID == session &&
        prunedDisplayedList_->narrowing == narrowing && prunedDisplayedList_->rankedFor == rankedFor)
        return false;
    prunedDisplayedList_ = DisplayedListKey{session, narrowing, rankedFor};
    return true;
}

void BrowserSelection::pruneSelectionToDisplayedItems()
{
    // Read before anything below changes the selection: the selected item, or else the one
    // remembered from an earlier prune.
    const std::optional<Uuid> returnCandidate = selectedItemID_ ? selectedItemID_ : browserReturnItemID_;
    const BrowserDisplayedItemsSnapshot &shown = model_.displayed().displayedSnapshot();
    const auto isShown = [&](const std::optional<Uuid> &id) { return id && shown.indexByItemID.contains(*id); };
    // A list the window has not shown before (a search, a facet, a filter) starts where the
    // selection it keeps is, or at its first item, never at the offset the old list was scrolled to.
    // Asked at once: the views take the request with the new list, and a scroll that a caller posts
    // for after this update still comes last.
    const bool isNewList = isNewDisplayedList();
    const auto bringIntoView = [&](const Uuid &id) {
        if (isNewList && model_.viewMode() != BrowserViewMode::media)
            requestScroll(id);
    };
    // The media view shows the previewed item first: one the filter has hidden gives way to the
    // item the selection moved to, or to none when nothing is displayed.
    const auto followInMediaView = [&] {
        if (model_.viewMode() == BrowserViewMode::media && previewItemID_ && !isShown(previewItemID_))
            setPreviewItemID(selectedItemID_);
    };
    if (shown.itemIDs.empty()) {
        // Remembered so that the item can be selected again once a later list shows it: a search
        // with no matches clears the selection, and ending the search brings it back.
        assign(browserReturnItemID_, returnCandidate);
        setSelectedItemID(std::nullopt);
        setSelectedItemIDs({});
        setSelectionAnchorItemID(std::nullopt);
        // Must follow the clearing above, since it copies the selected item into the preview; here
        // the preview becomes empty.
        followInMediaView();
        return;
    }
    // A selection checked against these displayed items and not changed since needs no second look
    // at every member: selecting all of 100,000 items is then followed by no 100,000 lookups.
    const bool knownDisplayed = selectionKnownDisplayed_ && selectionKnownDisplayed_->first == shown.revision &&
                                selectionKnownDisplayed_->second == selectionGeneration_;
    if (!selectedItemIDs_.empty() && !knownDisplayed) {
        std::unordered_set<Uuid> kept;
        for (const Uuid &id : selectedItemIDs_) {
            if (shown.indexByItemID.contains(id))
                kept.insert(id);
        }
        // The kept ids are a subset of the old ones, so equal sizes mean equal sets and the setter
        // can be skipped.
        if (kept.size() != selectedItemIDs_.size())
            setSelectedItemIDs(std::move(kept));
    }
    // A hidden anchor moves to the primary item if that is shown, and is otherwise cleared.
    if (selectionAnchorItemID_ && !isShown(selectionAnchorItemID_))
        setSelectionAnchorItemID(isShown(selectedItemID_) ? selectedItemID_ : std::nullopt);
    if (isShown(selectedItemID_)) {
        if (selectedItemIDs_.empty())
            setSelectedItemIDs({*selectedItemID_});
        assign(browserReturnItemID_, selectedItemID_);
        // Recorded after the set has been pruned or filled, so that the generation covers those
        // changes too.
        selectionKnownDisplayed_ = {shown.revision, selectionGeneration_};
        bringIntoView(*selectedItemID_);
        followInMediaView();
        return;
    }
    // Reached with a shown candidate only when no item was selected: a hidden selected item is
    // itself the candidate and fails this test.
    if (isShown(returnCandidate)) {
        selectItem(returnCandidate);
        assign(browserReturnItemID_, returnCandidate);
        if (model_.viewMode() == BrowserViewMode::media)
            setPreviewItemID(returnCandidate);
        else
            requestScrollLater(*returnCandidate);
        return;
    }
    const Uuid first = shown.itemIDs.front();
    // Replaces the whole set, even if some of its members are still shown, because the primary
    // item is gone.
    selectItem(first);
    assign(browserReturnItemID_, std::optional<Uuid>(first));
    bringIntoView(first);
    followInMediaView();
}

// Ask before the items are removed, while the displayed list still holds them. In A B C D E,
// removing B and C gives D, removing D and E gives C, and removing all five gives no value.
std::optional<Uuid> BrowserSelection::selectionCandidateAfterRemoval(const std::unordered_set<Uuid> &removedIDs)
{
    const BrowserDisplayedItemsSnapshot &shown = model_.displayed().displayedSnapshot();
    // With nothing displayed, the first item of the session that stays is the candidate.
    if (shown.itemIDs.empty()) {
        for (const BrowserItem &item : model_.session().items()) {
            if (!removedIDs.contains(item.id))
                return item.id;
        }
        return std::nullopt;
    }
    const std::vector<Uuid> &ids = shown.itemIDs;
    const auto firstRemoved =
        std::find_if(ids.begin(), ids.end(), [&](const Uuid &id) { return removedIDs.contains(id); });
    if (firstRemoved == ids.end())
        return ids.front();
    const auto after = std::find_if(firstRemoved + 1, ids.end(), [&](const Uuid &id) { return !removedIDs.contains(id); });
    if (after != ids.end())
        return *after;
    // The first displayed item is removed and none after it stays, so the whole list goes.
    if (firstRemoved == ids.begin())
        return std::nullopt;
    // Stays by definition, since the search stopped at the first removed item.
    return *(firstRemoved - 1);
}

void BrowserSelection::requestScroll(const Uuid &id)
{
    setScrollTargetItemID(id);
}

void BrowserSelection::requestScrollLater(const Uuid &id)
{
    // The id is captured by value because the caller's reference may be gone when the closure
    // runs. The QPointer does not keep the model alive; it turns null when the model is destroyed.
    postToMainThread(QPointer<CatalogBrowserModel>(&model_),
                     [id](CatalogBrowserModel &model) { model.selection().requestScroll(id); });
}

void BrowserSelection::setPreviewItemID(std::optional<Uuid> id)
{
    assign(previewItemID_, std::move(id));
}

void BrowserSelection::setVisibleNavigationItems(std::shared_ptr<const BrowserDisplayedItemsSnapshot> shown)
{
    // An empty snapshot replaces null, so the navigation code can read the list without a check.
    if (!shown)
        shown = std::make_shared<const BrowserDisplayedItemsSnapshot>();
    // The same ids in the same order take the new snapshot by a plain move rather than through
    // assign; its index and revision are still the ones used from now on.
    if (shown->itemIDs == visibleNavigation_->itemIDs) {
        visibleNavigation_ = std::move(shown);
        return;
    }
    assign(visibleNavigation_, std::move(shown));
}

// Each index must be the id's position in the list, as visibleNavigationNeighbor counts its steps
// from it. The other fields of the snapshot keep their defaults.
void BrowserSelection::setVisibleNavigationItems(std::vector<Uuid> ids,
                                                    ItemPositionIndex indexByID)
{
    auto shown = std::make_shared<BrowserDisplayedItemsSnapshot>();
    shown->itemIDs = std::move(ids);
    shown->indexByItemID = std::move(indexByID);
    setVisibleNavigationItems(std::shared_ptr<const BrowserDisplayedItemsSnapshot>(std::move(shown)));
}

// The most specific view wins: an active slideshow comes before the sidebar facet, so a slideshow
// opened with a keyword facet still gives "Remove from Presentation". Facet kinds not listed fall
// through to the general label, which needs a narrowed view; otherwise there is no label.
std::optional<QString> BrowserSelection::currentViewRemovalLabel() const
{
    using Kind = SidebarFacet::Kind;
    if (model_.filters().state().activeSavedSlideshowID)
        return QStringLiteral("Remove from Presentation");
    switch (model_.filters().state().activeSidebarFacet.kind) {
    case Kind::label:
        return QStringLiteral("Clear Label");
    case Kind::rating:
        return QStringLiteral("Clear Rating");
    case Kind::catalogSet:
        return QStringLiteral("Remove from Catalog Set");
    case Kind::hierarchicalKeyword:
        return QStringLiteral("Remove Hierarchical Keyword");
    case Kind::keyword:
        return QStringLiteral("Remove Keyword");
    case Kind::person:
        return QStringLiteral("Remove Person");
    case Kind::place:
        return QStringLiteral("Clear Place");
    default:
        break;
    }
    if (model_.filters().isCurrentViewNarrowed())
        return QStringLiteral("Remove from Current View");
    return std::nullopt;
}

} // namespace pondlark
