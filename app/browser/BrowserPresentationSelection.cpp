/*
 * Keeps the selected entries of a presentation in step with the model's item selection. Entries go
 * by their own ids, because two of them may show the same item; a selection sets the entry set,
 * the lead entry and the anchor through assign, which announces each change, and then passes the
 * matching items to the model's selection. Rows join normalised entries with the session's items
 * and are cached until either changes. The item to return to must be remembered before a slideshow
 * becomes active, since remembering does nothing while one is.
 */
#include "browser/BrowserPresentationSelection.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "presentations/SavedSlideshowNormalForm.h"

#include <QTimer>

#include <algorithm>

namespace pondlark {

namespace {
// The entries as normalisation leaves them: duplicates dropped, matrix cells renumbered.
std::vector<SavedSlideshowItem> normalizedEntries(const SavedSlideshow &slideshow)
{
    return normalizedSlideshowEntries(slideshow.items, slideshow.layout);
}

} // namespace

BrowserPresentationSelection::BrowserPresentationSelection(CatalogBrowserModel &model) : BrowserModelPart(model) {}

void BrowserPresentationSelection::navigateToPresentationEntry(const PresentationBrowserItem &row,
                                                      const std::vector<PresentationBrowserItem> &rows, bool extend)
{
    // Media mode ignores extend and selects the one entry, whose item then becomes the preview.
    if (extend && model_.viewMode() != BrowserViewMode::media)
        extendPresentationSelection(row, rows);
    else
        selectPresentationEntry(&row);
    // Runs after the selection is set. The other modes scroll to the entry and not to its item,
    // which may stand in several rows.
    if (model_.viewMode() == BrowserViewMode::media)
        model_.selection().setPreviewItemID(row.slideshowItem.itemID);
    else
        assign(presentationScrollTargetEntryID_, std::optional<Uuid>(row.slideshowItem.id));
}

// Selects every row between the anchor and the target, in either direction. The anchor stays put,
// so with rows A to E and anchor B, extending to D selects B, C, D, and extending to A next
// selects A, B.
void BrowserPresentationSelection::extendPresentationSelection(const PresentationBrowserItem &target,
                                                      const std::vector<PresentationBrowserItem> &rows)
{
    const Uuid targetID = target.slideshowItem.id;
    // Without an anchor the lead entry serves, and without that the target itself, which makes a
    // range of one row.
    const Uuid anchor = presentationSelectionAnchorEntryID_.value_or(selectedPresentationEntryID_.value_or(targetID));
    const PresentationBrowserItem *anchorRow = rowOfEntry(rows, anchor);
    const PresentationBrowserItem *targetRow = rowOfEntry(rows, targetID);
    // An anchor that is no longer among the rows leaves the target selected alone. When the target
    // is missing too, targetRow is null and the call clears the selection.
    if (!anchorRow || !targetRow) {
        selectPresentationEntry(targetRow);
        return;
    }
    // Subtraction gives the index because rowOfEntry returns pointers into this same vector.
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

// Carries a selection of entries over to the items they show. Two entries of one item give a
// single item id, so the item set can be smaller than the entry set. First and last follow the
// order of the rows, not the direction of the extension.
void BrowserPresentationSelection::selectEntriesOfRows(const std::vector<PresentationBrowserItem> &rows,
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
    // No row matched, so the item selection stays as it was.
    if (!first)
        return;
    model_.selection().setSelectedItemIDs(std::move(itemIDs));
    model_.selection().setSelectedItemID(last->slideshowItem.itemID);
    model_.selection().setSelectionAnchorItemID(first->slideshowItem.itemID);
}

// MARK: presentation entries

BrowserPresentationSelection::PresentationRows BrowserPresentationSelection::presentationBrowserItems(const SavedSlideshow &slideshow) const
{
    // Copies all rows; sharedPresentationRows hands out the cached ones without a copy.
    return *sharedPresentationRows(slideshow);
}

std::shared_ptr<const BrowserPresentationSelection::PresentationRows>
BrowserPresentationSelection::sharedPresentationRows(const SavedSlideshow &slideshow) const
{
    // Each key press of a presentation reads its rows: they are built again only when the items
    // or the presentation changed.
    if (presentationRowsCache_ && presentationRowsCache_->sessionID == model_.session().id() &&
        presentationRowsCache_->itemsRevision == model_.session().itemsRevision() &&
        presentationRowsCache_->slideshow == slideshow)
        return presentationRowsCache_->rows;
    const std::vector<BrowserItem> &items = model_.session().items();
    // Indexes the items once, so that each entry is found by one lookup instead of a scan. The
    // pointers lead into the session's array and are not kept beyond this call.
    std::unordered_map<Uuid, const BrowserItem *> byID;
    byID.reserve(items.size());
    for (const BrowserItem &item : items)
        byID.emplace(item.id, &item);
    auto result = std::make_shared<PresentationRows>();
    // The normalised entries are a fresh list, so they can be moved into the rows. Each row takes
    // its own copy of the item and does not depend on the session's array afterwards.
    for (SavedSlideshowItem &entry : normalizedEntries(slideshow)) {
        const auto found = byID.find(entry.itemID);
        if (found == byID.end()) {
            // An entry whose item the session lacks gets no row but is counted: five entries with
            // one item gone give four rows and a missingCount of 1.
            ++result->missingCount;
            continue;
        }
        result->rows.push_back(PresentationBrowserItem{std::move(entry), *found->second});
    }
    // There is one slot, so another slideshow replaces these rows. Whoever still holds the earlier
    // ones keeps them alive through the shared pointer.
    presentationRowsCache_ = PresentationRowsCache{model_.session().id(), model_.session().itemsRevision(), slideshow, result};
    return result;
}

// Reads the stored entries without normalising them, as the set drops repeated items anyway. Items
// missing from the session are included.
std::unordered_set<Uuid> BrowserPresentationSelection::activeSlideshowItemIDs() const
{
    std::unordered_set<Uuid> ids;
    if (const SavedSlideshow *slideshow = model_.filters().activeSavedSlideshow()) {
        for (const SavedSlideshowItem &entry : slideshow->items)
            ids.insert(entry.itemID);
    }
    return ids;
}

// Decides which entry is meant when an item appears more than once: the lead entry if it shows the
// item, then a sole selected entry, then the first in normalised order. With the item in the
// second and fifth entries and the fifth leading, the fifth is returned.
std::optional<SavedSlideshowItem> BrowserPresentationSelection::presentationEntryForItem(const Uuid &itemID) const
{
    const SavedSlideshow *slideshow = model_.filters().activeSavedSlideshow();
    if (!slideshow)
        return std::nullopt;
    const std::vector<SavedSlideshowItem> entries = normalizedEntries(*slideshow);
    // Both ids must match, so a selected entry of another item is passed over.
    const auto entryWith = [&](const Uuid &entryID) -> std::optional<SavedSlideshowItem> {
        for (const SavedSlideshowItem &entry : entries) {
            if (entry.id == entryID && entry.itemID == itemID)
                return entry;
        }
        return std::nullopt;
    };
    if (selectedPresentationEntryID_) {
        if (std::optional<SavedSlideshowItem> entry = entryWith(*selectedPresentationEntryID_))
            return entry;
    }
    // Among several selected entries none stands out, so only a set of one decides here.
    if (selectedPresentationEntryIDs_.size() == 1) {
        if (std::optional<SavedSlideshowItem> entry = entryWith(*selectedPresentationEntryIDs_.begin()))
            return entry;
    }
    for (const SavedSlideshowItem &entry : entries) {
        if (entry.itemID == itemID)
            return entry;
    }
    return std::nullopt;
}

// Applies BrowserSelection's way of combining a set with a lead id to entry ids.
std::unordered_set<Uuid> BrowserPresentationSelection::effectiveSelectedPresentationEntryIDs() const
{
    return BrowserSelection::selectedItemIDSet(selectedPresentationEntryIDs_, selectedPresentationEntryID_);
}

// Null clears the entry selection and the item selection alike; the scroll target and scroll
// anchor stay.
void BrowserPresentationSelection::selectPresentationEntry(const PresentationBrowserItem *row)
{
    if (!row) {
        assign(selectedPresentationEntryID_, std::nullopt);
        assign(selectedPresentationEntryIDs_, {});
        assign(presentationSelectionAnchorEntryID_, std::nullopt);
        model_.selection().selectItem(std::nullopt);
        return;
    }
    // Both ids are copied first, so the row is not read again once assign has announced a change.
    const Uuid entryID = row->slideshowItem.id;
    const Uuid itemID = row->slideshowItem.itemID;
    assign(selectedPresentationEntryID_, std::optional<Uuid>(entryID));
    assign(selectedPresentationEntryIDs_, {entryID});
    assign(presentationSelectionAnchorEntryID_, std::optional<Uuid>(entryID));
    model_.selection().selectItem(itemID);
}

// Clears the entries and both scroll positions but leaves the item selection and the remembered
// return item alone, unlike selectPresentationEntry with null.
void BrowserPresentationSelection::clearPresentationSelection()
{
    assign(selectedPresentationEntryID_, std::nullopt);
    assign(presentationSelectionAnchorEntryID_, std::nullopt);
    assign(presentationScrollTargetEntryID_, std::nullopt);
    assign(presentationScrollAnchorEntryID_, std::nullopt);
    assign(selectedPresentationEntryIDs_, {});
}

void BrowserPresentationSelection::setPresentationScrollAnchorEntryID(std::optional<Uuid> id)
{
    // assign does not compare values, so setting the same id again is announced too.
    assign(presentationScrollAnchorEntryID_, std::move(id));
}

bool BrowserPresentationSelection::selectionIsInActivePresentation() const
{
    if (!model_.filters().state().activeSavedSlideshowID)
        return false;
    const SavedSlideshow *slideshow = model_.filters().activeSavedSlideshow();
    if (!slideshow)
        return false;
    const std::unordered_set<Uuid> entries = effectiveSelectedPresentationEntryIDs();
    // The selected entries are tried first. If none belongs to the slideshow, a single selected
    // item that it contains is enough below.
    if (!entries.empty()) {
        for (const SavedSlideshowItem &entry : slideshow->items) {
            if (entries.contains(entry.id))
                return true;
        }
    }
    const std::unordered_set<Uuid> items = model_.selection().effectiveSelectedItemIDs();
    if (!items.empty()) {
        for (const SavedSlideshowItem &entry : slideshow->items) {
            if (items.contains(entry.itemID))
                return true;
        }
    }
    return false;
}

// Does nothing while a slideshow is active, so going from one slideshow straight to another keeps
// the item chosen before the first.
void BrowserPresentationSelection::rememberSavedSlideshowReturnItem()
{
    if (model_.filters().state().activeSavedSlideshowID)
        return;
    if (model_.selection().selectedItemID()) {
        assign(savedSlideshowReturnItemID_, model_.selection().selectedItemID());
        return;
    }
    const BrowserDisplayedItemsSnapshot &shown = model_.displayed().displayedSnapshot();
    // Without a selection the first displayed item is remembered. When nothing is displayed, the
    // absent value replaces whatever was remembered before.
    assign(savedSlideshowReturnItemID_,
           shown.itemIDs.empty() ? std::nullopt : std::optional<Uuid>(shown.itemIDs.front()));
}

void BrowserPresentationSelection::returnFromSavedSlideshow()
{
    const std::optional<Uuid> returnID = savedSlideshowReturnItemID_;
    if (!returnID)
        return;
    // Forgotten before it is used, so a second return does nothing, even when the item turns out
    // not to be displayed.
    assign(savedSlideshowReturnItemID_, std::nullopt);
    // Looks in the snapshot now displayed, so the list returned to must already be in place; an
    // item missing from it leaves the selection unchanged.
    if (!model_.displayed().displayedSnapshot().indexByItemID.contains(*returnID))
        return;
    model_.selection().selectItem(returnID);
    if (model_.viewMode() == BrowserViewMode::media)
        model_.selection().setPreviewItemID(returnID);
    else
        model_.selection().requestScrollLater(*returnID);
}

// The cells come from the normalised matrix, so rows and columns are the renumbered ones; other
// layouts have none.
std::vector<MatrixNavigationCell>
BrowserPresentationSelection::presentationMatrixCells(const SavedSlideshow &slideshow,
                                             const std::vector<PresentationBrowserItem> &rows)
{
    if (slideshow.layout != SavedSlideshowLayout::matrix)
        return {};
    std::unordered_set<Uuid> rowEntryIDs;
    for (const PresentationBrowserItem &row : rows)
        rowEntryIDs.insert(row.slideshowItem.id);
    SavedSlideshow copy;
    copy.id = Uuid::random();
    copy.title = slideshow.title;
    copy.layout = SavedSlideshowLayout::matrix;
    copy.items = slideshow.items;
    copy.createdAt = copy.modifiedAt = catalogNow();
    std::vector<MatrixNavigationCell> cells;
    std::int64_t position = 0;
    for (const SavedSlideshowItem &entry : normalizedEntries(copy)) {
        // Entries without a row get no cell but still advance position: of three entries with the
        // second lacking a row, the cells carry positions 0 and 2.
        if (rowEntryIDs.contains(entry.id))
            cells.push_back({entry.id, entry.row.value_or(0), entry.column.value_or(0), position});
        ++position;
    }
    return cells;
}

// The pointer leads into rows and holds only while that vector is unchanged; it is null when no
// row has the entry.
const PresentationBrowserItem *BrowserPresentationSelection::rowOfEntry(const std::vector<PresentationBrowserItem> &rows,
                                                               const Uuid &entryID) const
{
    for (const PresentationBrowserItem &row : rows) {
        if (row.slideshowItem.id == entryID)
            return &row;
    }
    return nullptr;
}

} // namespace pondlark
