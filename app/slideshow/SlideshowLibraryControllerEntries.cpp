// The commands that rearrange and remove the entries of the open presentation: the matrix editor's
// proposed layout, the four moves of the selected entries, and the removals with the next entry
// chosen and matrix gaps closed. Each change is one undoable step.
#include "slideshow/SlideshowLibraryController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "presentations/PresentationOrderEditing.h"
#include "presentations/SavedSlideshowNormalForm.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

namespace pondlark {

namespace {

// Rearranges and removes entries of the presentation open in the browser. Each command finds it
// through the browser's active id, works on copies of its entries, registers an undo that hands
// the old entries to restorePresentationLayout, and then writes and announces the change before it
// touches selection, scroll target and status. Removal has several ways in, by current selection,
// by entry id, by item id and by a shown item, and they all end in removeEntries when something
// matches. References into the session's list are read only before the write.
const QString matrixActionName = QStringLiteral("Edit Matrix Layout");
const QString removeActionName = QStringLiteral("Remove from Presentation");
const QString openBeforeRemovingText = QStringLiteral("Open a saved presentation before removing items from it");

// The entries as the catalog's normaliser repairs a matrix: cells kept first come first, the
// others placed along row 0, the columns renumbered without gaps.
std::vector<SavedSlideshowItem> repairedMatrixEntries(std::vector<SavedSlideshowItem> entries)
{
    return normalizedSlideshowEntries(std::move(entries), SavedSlideshowLayout::matrix);
}

// "Selected item is" / "Selected items are" and the rest of the sentence.
QString selectedItemsText(std::size_t count, const QString &one, const QString &many)
{
    return QStringLiteral("Selected item") + (count == 1 ? one : many);
}

// The refusals both removals share; the open presentation's position when none applies.
std::optional<std::size_t> removalTarget(SlideshowLibraryController &self, bool nothingGiven)
{
    // The order of the checks decides which message wins: with no presentation open, that is
    // reported even when nothing was given.
    const std::optional<Uuid> &id = self.browser.filters().activeSavedSlideshowID();
    if (!id) {
        self.status.setStatusText(openBeforeRemovingText);
        return std::nullopt;
    }
    if (nothingGiven) {
        self.status.setStatusText(QStringLiteral("Select items to remove from the presentation"));
        return std::nullopt;
    }
    const std::optional<std::size_t> index = self.findSavedSlideshowIndex(*id);
    if (!index)
        self.status.setStatusText(QStringLiteral("Presentation no longer exists"));
    return index;
}

} // namespace

// MARK: matrix layout

bool SlideshowLibraryController::editMatrixLayout(const std::vector<SavedSlideshowItem> &items)
{
    // The proposal can move entries, but cannot drop one by leaving it out: stored entries it
    // lacks are added back as long as their item exists. False means refused or unchanged.
    const std::optional<std::size_t> index = activeSavedSlideshowIndex();
    if (!index || session->savedSlideshows()[*index].layout != SavedSlideshowLayout::matrix) {
        status.setStatusText(QStringLiteral("Open a matrix presentation before editing its layout"));
        return false;
    }
    const SavedSlideshow &stored = session->savedSlideshows()[*index];
    const Uuid id = stored.id;
    const QString name = stored.qualifiedTitle();
    // A copy that later moves into the undo; until then the lambdas below look entries up in it.
    std::vector<SavedSlideshowItem> current = stored.items;
    // Each stored entry's first position under its id; flags by that position say which entries
    // the proposal kept and which the presentation's rows show.
    std::unordered_map<Uuid, std::size_t> currentByID;
    currentByID.reserve(current.size());
    std::vector<std::size_t> firstAt(current.size());
    // An id's first position stays in place under try_emplace, so with ids A, B, A the map holds A
    // at 0 and B at 1, and firstAt becomes 0, 1, 0.
    for (std::size_t position = 0; position < current.size(); ++position)
        firstAt[position] = currentByID.try_emplace(current[position].id, position).first->second;
    const auto positionOf = [&](const Uuid &entryID) -> std::optional<std::size_t> {
        const auto found = currentByID.find(entryID);
        return found == currentByID.end() ? std::nullopt : std::optional(found->second);
    };
    // The items the presentation's rows show exist; its view has the rows built already, so the
    // whole catalog is hashed only for an item they do not show.
    const std::shared_ptr<const BrowserPresentationSelection::PresentationRows> rows =
        browser.presentationSelection().sharedPresentationRows(stored);
    std::vector<char> shownAt(current.size(), 0);
    // Id and item must both match: an entry that a row shows with a different item proves nothing
    // about the stored one.
    for (const PresentationBrowserItem &row : rows->rows) {
        if (const std::optional<std::size_t> at = positionOf(row.slideshowItem.id);
            at && current[*at].itemID == row.slideshowItem.itemID)
            shownAt[*at] = 1;
    }
    std::optional<std::unordered_set<Uuid>> shownItemIDs;
    std::optional<std::unordered_set<Uuid>> catalogItemIDs;
    // Tests from cheapest to dearest: the flag of the entry's own row, then the items of the shown
    // rows, then the ids of the whole session.
    const auto exists = [&](const SavedSlideshowItem &entry, std::optional<std::size_t> at) {
        if (at && shownAt[*at] && current[*at].itemID == entry.itemID)
            return true;
        if (!shownItemIDs) {
            shownItemIDs.emplace();
            for (const PresentationBrowserItem &row : rows->rows)
                shownItemIDs->insert(row.slideshowItem.itemID);
        }
        if (shownItemIDs->contains(entry.itemID))
            return true;
        if (!catalogItemIDs)
            catalogItemIDs = sessionItemIDs();
        return catalogItemIDs->contains(entry.itemID);
    };

    std::vector<SavedSlideshowItem> combined;
    combined.reserve(items.size() + current.size());
    std::vector<char> keptAt(current.size(), 0);
    std::unordered_set<Uuid> keptElsewhere;
    // True the first time an id is seen. The exchange returns the old flag while setting it, so a
    // second call for the same stored entry gets false; ids not stored are remembered in a set
    // instead.
    const auto keep = [&](const Uuid &entryID, std::optional<std::size_t> at) {
        if (!at)
            return keptElsewhere.insert(entryID).second;
        return !std::exchange(keptAt[*at], char(1));
    };
    // The proposal is repaired first, and the combination is repaired once more below because the
    // stored entries added back can claim the same cells.
    for (SavedSlideshowItem &entry : repairedMatrixEntries(items)) {
        const std::optional<std::size_t> at = positionOf(entry.id);
        // The existence test has to run before keep: an entry whose item is gone must not mark its
        // id as kept, or the stored entry with that id would not be added back.
        if (!exists(entry, at) || !keep(entry.id, at))
            continue;
        // The editor cannot edit captions: the stored one wins over whatever it passed along.
        if (at && current[*at].caption)
            entry.caption = current[*at].caption;
        combined.push_back(std::move(entry));
    }
    // With stored A, B, C and a proposal of C, A, the combined list is C, A, B. Proposed entries
    // come first, so in the repair they have first claim on a cell and B gives way.
    for (std::size_t position = 0; position < current.size(); ++position) {
        if (!keptAt[firstAt[position]] && exists(current[position], firstAt[position]))
            combined.push_back(current[position]);
    }
    std::vector<SavedSlideshowItem> edited = repairedMatrixEntries(std::move(combined));
    if (edited == current)
        return false;

    // The list current is moved away here, so positionOf, exists and anything else reading it must
    // stay above this line.
    registerPresentationUndo(matrixActionName, [current = std::move(current), id](SlideshowLibraryController &self) {
        self.restorePresentationLayout(current, id, matrixActionName);
    });
    // Taken before edited is moved into the write.
    const std::optional<Uuid> first = edited.empty() ? std::nullopt : std::optional(edited.front().id);
    writePresentationItems(*index, std::move(edited));
    notePresentationsChanged();
    BrowserPresentationSelection &selection = browser.presentationSelection();
    // The primary selected entry has priority; the first entry is the fallback.
    selection.setPresentationScrollTargetEntryID(selection.selectedPresentationEntryID()
                                                     ? selection.selectedPresentationEntryID()
                                                     : first);
    status.setStatusText(QStringLiteral("Updated matrix layout for ") + name);
    return true;
}

// MARK: moves

std::set<PresentationOrderMove> SlideshowLibraryController::availablePresentationOrderMoves() const
{
    // An empty set covers no open presentation, a matrix, no selection, and a selection that no
    // move would shift.
    const std::optional<std::size_t> index = activeSavedSlideshowIndex();
    if (!index)
        return {};
    const SavedSlideshow &slideshow = session->savedSlideshows()[*index];
    if (slideshow.layout != SavedSlideshowLayout::linear)
        return {};
    const std::unordered_set<Uuid> selected = browser.presentationSelection().effectiveSelectedPresentationEntryIDs();
    if (selected.empty())
        return {};
    std::set<PresentationOrderMove> moves;
    for (const PresentationOrderMove move : allPresentationOrderMoves) {
        if (PresentationOrderEditing::changesOrder(slideshow.items, selected, move))
            moves.insert(move);
    }
    return moves;
}

void SlideshowLibraryController::moveSelectedItems(const std::vector<Uuid> &entryIDs, PresentationOrderMove move)
{
    const std::optional<std::size_t> index = activeSavedSlideshowIndex();
    if (!index) {
        status.setStatusText(QStringLiteral("Open a saved presentation before moving items in it"));
        return;
    }
    const SavedSlideshow &stored = session->savedSlideshows()[*index];
    const QString title = orderMoveTitle(move);
    if (stored.layout == SavedSlideshowLayout::matrix) {
        status.setStatusText(title + QStringLiteral(" works in linear presentations; arrange matrix cells by dragging"));
        return;
    }
    const Uuid id = stored.id;
    const QString name = stored.qualifiedTitle();
    const std::vector<SavedSlideshowItem> previous = stored.items;
    // Given ids are narrowed to entries of this presentation, so the counts and the selection set
    // later cover only entries that exist in it.
    const std::unordered_set<Uuid> given(entryIDs.begin(), entryIDs.end());
    std::unordered_set<Uuid> moving;
    for (const SavedSlideshowItem &entry : previous) {
        if (given.contains(entry.id))
            moving.insert(entry.id);
    }
    if (moving.empty()) {
        status.setStatusText(QStringLiteral("Select items in ") + name + QStringLiteral(" to move"));
        return;
    }
    std::vector<SavedSlideshowItem> moved = PresentationOrderEditing::reordered(previous, moving, move);
    // Comparing the whole lists catches moves with no effect, such as top for an entry already
    // first; no undo is registered then.
    if (moved == previous) {
        const bool towardsTop = move == PresentationOrderMove::top || move == PresentationOrderMove::up;
        status.setStatusText(selectedItemsText(moving.size(), QStringLiteral(" is"), QStringLiteral("s are")) +
                             QStringLiteral(" already at the ") +
                             (towardsTop ? QStringLiteral("top") : QStringLiteral("bottom")) + QStringLiteral(" of ") +
                             name);
        return;
    }
    registerPresentationUndo(title, [previous, id, title](SlideshowLibraryController &self) {
        self.restorePresentationLayout(previous, id, title);
    });
    std::optional<Uuid> first;
    std::optional<Uuid> last;
    // Finds the outermost moved entries in the new order. If B and D were moved and the order is
    // now B, D, A, C, first is B and last is D.
    for (const SavedSlideshowItem &entry : moved) {
        if (!moving.contains(entry.id))
            continue;
        if (!first)
            first = entry.id;
        last = entry.id;
    }
    writePresentationItems(*index, std::move(moved));
    notePresentationsChanged();

    BrowserPresentationSelection &selection = browser.presentationSelection();
    if (selection.selectedPresentationEntryIDs() != moving)
        selection.setSelectedPresentationEntryIDs(moving);
    const std::optional<Uuid> &primary = selection.selectedPresentationEntryID();
    if (!primary || !moving.contains(*primary))
        selection.setSelectedPresentationEntryID(first);
    // After a move to the bottom the last moved entry is the target, so the end of the moved group
    // is reached; the other moves use the first.
    selection.setPresentationScrollTargetEntryID(move == PresentationOrderMove::bottom ? last : first);
    status.setStatusText(title + QStringLiteral(": ") + countedText(std::int64_t(moving.size()), QStringLiteral("item")) +
                         QStringLiteral(" in ") + name);
}

// MARK: removal

void SlideshowLibraryController::removeSelectionFromPresentation()
{
    const std::optional<std::size_t> index = activeSavedSlideshowIndex();
    if (!index) {
        status.setStatusText(openBeforeRemovingText);
        return;
    }
    BrowserPresentationSelection &selection = browser.presentationSelection();
    const std::unordered_set<Uuid> selected = selection.effectiveSelectedPresentationEntryIDs();
    std::vector<Uuid> entries;
    // Collected in stored order; selected ids that match no stored entry are dropped.
    for (const SavedSlideshowItem &entry : session->savedSlideshows()[*index].items) {
        if (selected.contains(entry.id))
            entries.push_back(entry.id);
    }
    if (!entries.empty()) {
        removeEntries(entries);
        return;
    }
    // The selection held only ids that are not in this presentation, so it is cleared before the
    // item selection is tried.
    if (!selected.empty())
        selection.clearPresentationSelection();
    const std::unordered_set<Uuid> items = browser.selection().effectiveSelectedItemIDs();
    removeSelectedItemsFromPresentation(QList<Uuid>(items.begin(), items.end()));
}

void SlideshowLibraryController::removeEntries(const std::vector<Uuid> &entryIDs)
{
    // A set, so an id given twice counts once in the test and in the message.
    const std::unordered_set<Uuid> removing(entryIDs.begin(), entryIDs.end());
    const std::optional<std::size_t> index = removalTarget(*this, removing.empty());
    if (!index)
        return;
    const SavedSlideshow &stored = session->savedSlideshows()[*index];
    const Uuid id = stored.id;
    const QString name = stored.qualifiedTitle();
    const bool matrix = stored.layout == SavedSlideshowLayout::matrix;
    const std::vector<SavedSlideshowItem> previous = stored.items;
    // Position of the earliest removed entry in the old order, from which the next entry to select
    // is worked out.
    std::optional<std::size_t> firstRemoved;
    std::vector<SavedSlideshowItem> remaining;
    std::vector<SavedSlideshowItem> removed;
    remaining.reserve(previous.size());
    for (std::size_t position = 0; position < previous.size(); ++position) {
        if (!removing.contains(previous[position].id)) {
            remaining.push_back(previous[position]);
            continue;
        }
        if (!firstRemoved)
            firstRemoved = position;
        removed.push_back(previous[position]);
    }
    if (removed.empty()) {
        // Catalog item identifiers reach here from views that know items, not entries.
        QList<Uuid> shownItems;
        // Retried by item only when no entry id matched. This cannot go round again: the item
        // route passes back entry ids taken from the stored entries, and those do match.
        for (const SavedSlideshowItem &entry : previous) {
            if (removing.contains(entry.itemID))
                shownItems.push_back(entry.itemID);
        }
        if (!shownItems.empty()) {
            removeSelectedItemsFromPresentation(shownItems);
            return;
        }
        browser.presentationSelection().clearPresentationSelection();
        status.setStatusText(selectedItemsText(removing.size(), QStringLiteral(" is not in "),
                                               QStringLiteral("s are not in ")) +
                             name);
        return;
    }
    if (matrix)
        remaining = closeMatrixGapsAfterRemoval(std::move(remaining), removed);
    registerPresentationUndo(removeActionName, [previous, id](SlideshowLibraryController &self) {
        self.restorePresentationLayout(previous, id, removeActionName);
    });
    // Passed as a copy because remaining is read again to choose the next selection.
    writePresentationItems(*index, remaining);
    notePresentationsChanged();

    BrowserPresentationSelection &selection = browser.presentationSelection();
    BrowserSelection &items = browser.selection();
    // Entry and item selection are set together in both branches so that they name the same thing,
    // or nothing.
    if (const std::optional<SavedSlideshowItem> next = entryToSelectAfterRemoval(remaining, firstRemoved)) {
        selection.setSelectedPresentationEntryID(next->id);
        selection.setPresentationSelectionAnchorEntryID(next->id);
        selection.setPresentationScrollTargetEntryID(next->id);
        selection.setSelectedPresentationEntryIDs({next->id});
        items.selectItem(next->itemID);
        if (browser.viewMode() == BrowserViewMode::media)
            items.setPreviewItemID(next->itemID);
    } else {
        selection.clearPresentationSelection();
        items.setSelectedItemID(std::nullopt);
        items.setSelectedItemIDs({});
        items.setSelectionAnchorItemID(std::nullopt);
        items.setPreviewItemID(std::nullopt);
    }
    status.setStatusText(QStringLiteral("Removed ") + countedText(std::int64_t(removed.size()), QStringLiteral("item")) +
                         QStringLiteral(" from ") + name);
}

void SlideshowLibraryController::removeSelectedItemsFromPresentation(const QList<Uuid> &itemIDs)
{
    const std::unordered_set<Uuid> wanted(itemIDs.begin(), itemIDs.end());
    const std::optional<std::size_t> index = removalTarget(*this, wanted.empty());
    if (!index)
        return;
    const SavedSlideshow &stored = session->savedSlideshows()[*index];
    std::vector<Uuid> entries;
    // One item can be shown by several entries, and all of them are collected.
    for (const SavedSlideshowItem &entry : stored.items) {
        if (wanted.contains(entry.itemID))
            entries.push_back(entry.id);
    }
    if (!entries.empty()) {
        removeEntries(entries);
        return;
    }
    status.setStatusText(selectedItemsText(wanted.size(), QStringLiteral(" is not in "), QStringLiteral("s are not in ")) +
                         stored.qualifiedTitle());
}

void SlideshowLibraryController::removeEntryShowingItem(const Uuid &itemID)
{
    // Prefers the one entry the selection names for the item; otherwise every entry showing it is
    // removed.
    if (const std::optional<SavedSlideshowItem> entry =
            browser.presentationSelection().presentationEntryForItem(itemID))
        removeEntries({entry->id});
    else
        removeSelectedItemsFromPresentation({itemID});
}

std::optional<SavedSlideshowItem>
SlideshowLibraryController::entryToSelectAfterRemoval(const std::vector<SavedSlideshowItem> &remaining,
                                                      std::optional<std::size_t> firstRemovedIndex) const
{
    if (remaining.empty())
        return std::nullopt;
    const std::unordered_set<Uuid> existing = sessionItemIDs();
    // Removing positions 2 and 3 of six leaves four and starts at 2, where the old fifth entry now
    // stands. Removing only the last of six starts at min(5, 4) = 4, the new last one.
    const std::size_t start = std::min(firstRemovedIndex.value_or(0), remaining.size() - 1);
    for (std::size_t position = start; position < remaining.size(); ++position) {
        if (existing.contains(remaining[position].itemID))
            return remaining[position];
    }
    // Falls back towards the front. The position is compared with 0 and then lowered, so start 0
    // ends at once without a wrapped value being used, and start 2 tries 1, then 0.
    for (std::size_t position = start; position-- > 0;) {
        if (existing.contains(remaining[position].itemID))
            return remaining[position];
    }
    return std::nullopt;
}

std::vector<SavedSlideshowItem>
SlideshowLibraryController::closeMatrixGapsAfterRemoval(std::vector<SavedSlideshowItem> remaining,
                                                        const std::vector<SavedSlideshowItem> &removed)
{
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> removedRowsByColumn;
    // Entries lacking a row or column take no part here; the repair at the end places them.
    for (const SavedSlideshowItem &entry : removed) {
        if (entry.row && entry.column)
            removedRowsByColumn[*entry.column].push_back(*entry.row);
    }
    for (SavedSlideshowItem &entry : remaining) {
        if (!entry.row || !entry.column)
            continue;
        const auto found = removedRowsByColumn.find(*entry.column);
        if (found == removedRowsByColumn.end())
            continue;
        // With rows 1 and 3 removed from a column, an entry in row 4 has two removed above it and
        // goes to row 2, one in row 2 goes to row 1, and one in row 0 stays.
        const auto above = std::count_if(found->second.begin(), found->second.end(),
                                         [row = *entry.row](std::int64_t removedRow) { return removedRow < row; });
        entry.row = std::max<std::int64_t>(0, *entry.row - std::int64_t(above));
    }
    // Columns left without entries disappear in this pass, as the repair renumbers the columns
    // without gaps.
    return repairedMatrixEntries(std::move(remaining));
}

} // namespace pondlark
