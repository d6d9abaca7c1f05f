// Sync Selected's review, apply, undo and redo.
#include "editing/SelectedMetadataSyncCommands.h"

#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/ItemEditSnapshots.h"
#include "editing/LocalItemWrites.h"
#include "platform/UndoManager.h"
#include "records/CatalogTime.h"

#include <unordered_map>

namespace pondlark::SelectedMetadataSyncCommands {

using SelectedMetadataSync::Fields;
using SelectedMetadataSync::Review;
using SelectedMetadataSync::Snapshot;

namespace {

// Copies chosen fields from the selected item to the other selected ones, in two stages:
// buildReview records the selection and the revisions, and apply writes only while isCurrent finds
// them unchanged. Snapshots taken just before an item is overwritten carry its old fields into an
// undo step. Undo and redo are the same function: restore takes fresh snapshots, puts the old ones
// back and registers the fresh ones as the opposite step. This name labels the step in both
// directions.
const QString actionName = QStringLiteral("Sync Selected");

// One in-place write of the items. The session's write tells the relink learning the whole new
// list, also when no item changed; told only the changed items, it would take every confirmed
// item left out for one that left the catalog.
template <class Change>
void commitChange(CatalogBrowserModel &browser, CatalogDocumentSession &session, Change &&change)
{
    writeLocally(browser, [&] {
        session.changeItems([&](std::vector<BrowserItem> &items) { change(items); });
    });
}

void refresh(CatalogBrowserModel &browser, const std::vector<Snapshot> &snapshots)
{
    std::unordered_set<Uuid> ids;
    for (const Snapshot &snapshot : snapshots)
        ids.insert(snapshot.id);
    noteItemsEdited(browser, ids, true);
}

// Declared ahead because restore and registerStep need each other: each restoring registers the
// step that reverses it.
void registerStep(CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
                  std::vector<Snapshot> snapshots, const Fields &fields, CatalogUndoCoordinator &undo);

void restore(CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
             const std::vector<Snapshot> &snapshots, const Fields &fields, CatalogUndoCoordinator &undo)
{
    // A step kept from a catalog the window no longer shows does nothing.
    if (&browser.session() != session.get())
        return;
    // Points into the snapshots passed in, which the undo step owns for the length of the call.
    std::unordered_map<Uuid, const Snapshot *> byID;
    for (const Snapshot &snapshot : snapshots)
        byID.try_emplace(snapshot.id, &snapshot);
    std::vector<Snapshot> fresh;
    const double now = catalogNow();
    commitChange(browser, *session, [&](std::vector<BrowserItem> &items) {
        std::vector<BrowserItem> changed;
        for (BrowserItem &item : items) {
            const auto found = byID.find(item.id);
            if (found == byID.end())
                continue;
            // Must come before the restoring. For a field synced from 2 to 5, undo saves the 5
            // here and then puts back the 2; redo saves the 2 and puts back the 5. Taken
            // afterwards, both steps would hold the same value.
            fresh.emplace_back(item, fields);
            found->second->restore(item);
            // An undo alters the item as much as the sync did, so it is marked anew, after
            // restoring so that the mark carries this step's time.
            if (SelectedMetadataSync::marksSidecarState(fields))
                ItemEditSnapshots::markChanged(item, now);
            changed.push_back(item);
        }
        return changed;
    });
    // Only items still in the catalog are in the fresh list: of five snapshots with one item
    // removed since, four go on to the next step.
    registerStep(browser, session, fresh, fields, undo);
    refresh(browser, fresh);
}

void registerStep(CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
                  std::vector<Snapshot> snapshots, const Fields &fields, CatalogUndoCoordinator &undo)
{
    // The step owns its snapshots and fields, while browser, session and coordinator come in as
    // arguments when it runs.
    registerSessionUndo(browser, session, undo, actionName,
                        [snapshots = std::move(snapshots), fields](CatalogBrowserModel &shown,
                                                                   const std::shared_ptr<CatalogDocumentSession> &edited,
                                                                   CatalogUndoCoordinator &coordinator) {
                            restore(shown, edited, snapshots, fields, coordinator);
                        });
}

// The pointer leads into the session's list and holds only until that list is changed.
const BrowserItem *itemWithID(const CatalogDocumentSession &session, const Uuid &id)
{
    for (const BrowserItem &item : session.items()) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

} // namespace

std::optional<Review> buildReview(CatalogBrowserModel &browser, const CatalogDocumentSession &session)
{
    const std::optional<Uuid> sourceID = browser.selection().selectedItemID();
    if (!sourceID)
        return std::nullopt;
    std::unordered_set<Uuid> selection = browser.selection().effectiveSelectedItemIDs();
    // The source has to be part of the effective selection; otherwise there is nothing to review.
    if (!selection.contains(*sourceID))
        return std::nullopt;
    const BrowserItem *source = itemWithID(session, *sourceID);
    if (!source)
        return std::nullopt;
    std::vector<Uuid> destinations;
    for (const BrowserItem &item : session.items()) {
        if (item.id != *sourceID && selection.contains(item.id))
            destinations.push_back(item.id);
    }
    // Each selected item must be found in the session: three selected need two destinations plus
    // the source. If one of them is not in the list, 1 + 1 differs from 3 and no review is made. A
    // source selected alone is refused too.
    if (destinations.empty() || destinations.size() + 1 != selection.size())
        return std::nullopt;
    Review review;
    review.id = Uuid::random();
    review.sessionID = session.id();
    // These stamps, with the identifiers below, are what isCurrent compares later; a change to the
    // items or the selection makes the review stale.
    review.revision = session.itemsRevision();
    review.selectionGeneration = browser.selection().selectionGeneration();
    review.sourceID = *sourceID;
    review.sourceTitle = source->title;
    review.sourcePath =
        source->fileURL ? (*source->fileURL).toLocalFile() : QStringLiteral("Original offline / no path");
    review.destinationIDs = std::move(destinations);
    review.selection = std::move(selection);
    return review;
}

bool isCurrent(const Review &review, CatalogBrowserModel &browser, const CatalogDocumentSession &session)
{
    if (review.sessionID != session.id() || &browser.session() != &session ||
        review.revision != session.itemsRevision() ||
        review.selectionGeneration != browser.selection().selectionGeneration() ||
        browser.selection().selectedItemID() != std::optional<Uuid>(review.sourceID) ||
        review.selection != browser.selection().effectiveSelectedItemIDs())
        return false;
    // Counts the selected items that the session holds, so a review is also refused when the
    // selection is unchanged but one of its items is not in the list.
    std::size_t found = 0;
    for (const BrowserItem &item : session.items())
        found += review.selection.contains(item.id) ? 1 : 0;
    return found == review.selection.size();
}

// False means that nothing was attempted. True is returned even if all destinations already
// matched the source, and then no undo step is registered.
bool apply(const Review &review, const Fields &fields, CatalogBrowserModel &browser,
           const std::shared_ptr<CatalogDocumentSession> &session, CatalogUndoCoordinator &undo)
{
    if (!fields.choosesAnything() || !session || !isCurrent(review, browser, *session))
        return false;
    const BrowserItem *found = itemWithID(*session, review.sourceID);
    if (!found)
        return false;
    // Copied because the pointer leads into the very list that the write below changes.
    const BrowserItem source = *found;
    const std::unordered_set<Uuid> destinations(review.destinationIDs.begin(), review.destinationIDs.end());
    std::vector<Snapshot> snapshots;
    const double now = catalogNow();
    commitChange(browser, *session, [&](std::vector<BrowserItem> &items) {
        std::vector<BrowserItem> changed;
        for (BrowserItem &item : items) {
            if (!destinations.contains(item.id))
                continue;
            BrowserItem synced = SelectedMetadataSync::syncedItem(source, item, fields);
            // Compared before the change mark is set; a mark with a new time could make an
            // otherwise equal item look different and give it a pointless undo entry.
            if (synced == item)
                continue;
            // Taken from the item as it still is, before the synced copy replaces it.
            snapshots.emplace_back(item, fields);
            if (SelectedMetadataSync::marksSidecarState(fields))
                ItemEditSnapshots::markChanged(synced, now);
            item = std::move(synced);
            changed.push_back(item);
        }
        return changed;
    });
    if (!snapshots.empty()) {
        // One apply is one step, even when the next follows before the event loop turns.
        const UndoGroupScope group(undo.manager());
        registerStep(browser, session, snapshots, fields, undo);
        refresh(browser, snapshots);
    }
    return true;
}

} // namespace pondlark::SelectedMetadataSyncCommands
