// Removing catalog items and putting them back, through the window's undo manager.
#include "editing/EditContext.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogSetPaths.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/LocalItemWrites.h"
#include "editing/RemovedCatalogItem.h"
#include "items/BrowserItem.h"
#include "platform/UndoManager.h"

#include <algorithm>
#include <unordered_set>

namespace pondlark {

namespace {

// Takes items out of the session and puts them back, as two steps that register each other as undo
// and redo. A removal moves the items into records with their old positions, its undo step merges
// those records back in, and the redo finds the same items by id and removes them again. Both
// directions write the items first, then settle selection and preview, and refresh the browser
// near the end. Without a session, or with nothing to act on, they return before changing
// anything.
QString plural(std::size_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

void refreshAfterMembershipChange(CatalogBrowserModel &browser_)
{
    browser_.noteCatalogChanged();
    browser_.selection().updateSelectionForFilters();
    browser_.selection().loadSelectedItemMetadata();
}

} // namespace

std::int64_t EditContext::removeItemsWithUndo(const std::vector<std::size_t> &indexes,
                                              const QString &actionName, bool registersUndo)
{
    if (!session_)
        return 0;
    const std::size_t count = session_->items().size();
    std::vector<std::size_t> kept;
    kept.reserve(indexes.size());
    for (const std::size_t index : indexes) {
        if (index < count)
            kept.push_back(index);
    }
    // The compaction below follows these positions with one cursor, so they must be ascending and
    // unique: {5, 2, 5} becomes {2, 5}. With {2, 2, 5} the cursor would wait for a second 2 that
    // never comes, and item 5 would stay.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    if (kept.empty())
        return 0;

    std::unordered_set<Uuid> removedIDs;
    removedIDs.reserve(kept.size());
    for (const std::size_t index : kept)
        removedIDs.insert(session_->items()[index].id);
    // Chosen from the displayed items as they are before anything leaves.
    const std::optional<Uuid> candidate = browser_.selection().selectionCandidateAfterRemoval(removedIDs);

    // The removed items move into their records and the others close up, in one write.
    std::vector<RemovedCatalogItem> records;
    records.reserve(kept.size());
    changeItemsLocally(browser_, *session_, [&](std::vector<BrowserItem> &items) {
        // With five items and positions {1, 3}: item 0 stays, 1 goes to the records, 2 moves to
        // slot 1, 3 goes, 4 moves to slot 2. write ends at 3, and the resize cuts off the
        // moved-from tail.
        std::size_t next = 0;
        std::size_t write = 0;
        for (std::size_t read = 0; read < items.size(); ++read) {
            if (next < kept.size() && kept[next] == read) {
                // The index is the position before anything left, counted with the other removed
                // items; restoreCatalogItems builds its targets on that.
                records.push_back({std::move(items[read]), read});
                ++next;
            } else {
                if (write != read)
                    items[write] = std::move(items[read]);
                ++write;
            }
        }
        items.resize(write);
    });
    browser_.filters().forgetRemovedItems(removedIDs);

    std::unordered_set<Uuid> selection;
    for (const Uuid &id : browser_.selection().selectedItemIDs()) {
        if (!removedIDs.contains(id))
            selection.insert(id);
    }
    // If part of the selection stays, it only shrinks; the candidate chosen before the write is
    // used when nothing selected is left.
    if (!selection.empty()) {
        const std::optional<Uuid> focused = browser_.selection().selectedItemID();
        const bool keepsFocus = focused && selection.contains(*focused);
        // The first in session order, so that the same removal always focuses the same item.
        Uuid first = keepsFocus ? *focused : Uuid();
        if (!keepsFocus) {
            for (const BrowserItem &item : session_->items()) {
                if (selection.contains(item.id)) {
                    first = item.id;
                    break;
                }
            }
        }
        browser_.selection().setSelectedItemIDs(std::move(selection));
        if (!keepsFocus)
            browser_.selection().setSelectedItemID(first);
        // The anchor moves to the focused item even if the focus did not change, as the old anchor
        // may be among the removed.
        browser_.selection().setSelectionAnchorItemID(first);
    } else {
        browser_.selection().selectItem(candidate);
    }
    // Needs the new focus, so it comes after both branches above.
    if (browser_.selection().previewItemID() && removedIDs.contains(*browser_.selection().previewItemID()))
        browser_.selection().setPreviewItemID(browser_.selection().selectedItemID());

    if (registersUndo) {
        // Shared, so that copying the handler copies a pointer and not the items. records is empty
        // from here on, which is why the return value counts removedIDs.
        auto removed = std::make_shared<const std::vector<RemovedCatalogItem>>(std::move(records));
        registerUndoForCatalog(actionName, [removed, actionName](EditContext &edit) {
            edit.restoreCatalogItems(*removed, actionName, true);
        });
    }
    refreshAfterMembershipChange(browser_);
    return static_cast<std::int64_t>(removedIDs.size());
}

void EditContext::restoreCatalogItems(const std::vector<RemovedCatalogItem> &records,
                                      const QString &actionName, bool registersRedo)
{
    if (!session_)
        return;
    // Which of the records' items are in the catalog again: a table of the records, not of the
    // whole catalog, which is the larger.
    std::unordered_set<Uuid> recordIDs;
    recordIDs.reserve(records.size());
    for (const RemovedCatalogItem &record : records)
        recordIDs.insert(record.item.id);
    std::unordered_set<Uuid> present;
    for (const BrowserItem &item : session_->items()) {
        if (recordIDs.contains(item.id))
            present.insert(item.id);
    }
    // These pointers reach into the caller's records, which must stay unchanged until the write
    // below is done.
    std::vector<const RemovedCatalogItem *> kept;
    for (const RemovedCatalogItem &record : records) {
        if (!present.contains(record.item.id))
            kept.push_back(&record);
    }
    if (kept.empty())
        return;
    std::vector<Uuid> ids;
    ids.reserve(kept.size());
    for (const RemovedCatalogItem *record : kept)
        ids.push_back(record->item.id);
    // Registered only once something is known to come back, so an empty restore leaves no redo
    // step. It holds ids, because positions may have shifted by the time it runs.
    if (registersRedo)
        registerUndoForCatalog(
            actionName, [ids, actionName](EditContext &edit) { edit.removeItemIDsAgain(ids, actionName); });
    struct Placed {
        const RemovedCatalogItem *record;
        std::size_t index;
    };
    std::vector<Placed> ordered;
    ordered.reserve(kept.size());
    for (const RemovedCatalogItem *record : kept)
        ordered.push_back({record, record->index});
    sortRecordsByIndex(ordered);
    // Where inserting each record in turn at its index (or at the end) leaves it; then one merge
    // from the back moves every item once, in the memory the removal left.
    const std::size_t count = session_->items().size();
    std::vector<std::size_t> targets(ordered.size());
    for (std::size_t slot = 0; slot < ordered.size(); ++slot) {
        // With 3 items left and former indexes {1, 3}, the targets are min(1, 3) = 1 and min(3, 4)
        // = 3. If only 1 item is left, indexes {4, 9} are capped to 1 and 2, directly behind it.
        // The max keeps targets strictly rising when two records share an index: {2, 2} among 5
        // items gives 2 and 3. This relies on the records being sorted by index.
        const std::size_t wanted = std::min(ordered[slot].index, count + slot);
        targets[slot] = slot == 0 ? wanted : std::max(wanted, targets[slot - 1] + 1);
    }
    changeItemsLocally(browser_, *session_, [&](std::vector<BrowserItem> &items) {
        items.resize(count + ordered.size());
        std::size_t source = count;
        std::size_t record = ordered.size();
        for (std::size_t target = items.size(); target-- > 0;) {
            // The record's item is copied, not moved, since the records are const and belong to
            // the caller.
            if (record > 0 && targets[record - 1] == target)
                items[target] = ordered[--record].record->item;
            else
                items[target] = std::move(items[--source]);
        }
    });

    browser_.selection().setSelectedItemIDs(std::unordered_set<Uuid>(ids.begin(), ids.end()));
    browser_.selection().setSelectedItemID(ids.front());
    browser_.selection().setSelectionAnchorItemID(ids.front());
    // A preview that is already open stays on its item.
    if (!browser_.selection().previewItemID())
        browser_.selection().setPreviewItemID(browser_.selection().selectedItemID());
    refreshAfterMembershipChange(browser_);
    status_.setStatusText(
        QStringLiteral("Restored %1 catalog item%2").arg(kept.size()).arg(plural(kept.size())));
}

void EditContext::removeItemIDsAgain(const std::vector<Uuid> &ids, const QString &actionName)
{
    if (!session_)
        return;
    // Passing true records the items and their present positions afresh, so the next undo does not
    // depend on the records of the first removal.
    const std::int64_t removed = removeItemsWithUndo(
        sessionPositionsOf(*session_, std::unordered_set<Uuid>(ids.begin(), ids.end())), actionName, true);
    if (removed == 0)
        return;
    status_.setStatusText(QStringLiteral("Removed %1 item%2 from catalog")
                              .arg(removed)
                              .arg(plural(static_cast<std::size_t>(removed))));
}

} // namespace pondlark
