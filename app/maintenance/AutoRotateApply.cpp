// Staleness compares both rotations normalised: an item stored as -90 or 360 is the same turn as
// the 270 or 0 it displays, and would otherwise never be rotated.
#include "maintenance/AutoRotateApply.h"

#include "editing/CatalogUndoCoordinator.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserItem.h"

#include <unordered_map>
#include <unordered_set>

namespace pondlark::AutoRotateApply {
namespace {

// The handler keeps its own copy of the snapshots and, when run, calls restore, which registers
// the opposite step through here again. Undo and redo therefore alternate through the same two
// functions, each time with the rotations that were just replaced.
void registerRestore(CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
                     CatalogUndoCoordinator &undo, std::vector<Snapshot> snapshots)
{
    registerSessionUndo(browser, session, undo, actionName,
                        [snapshots = std::move(snapshots)](CatalogBrowserModel &model,
                                                           const std::shared_ptr<CatalogDocumentSession> &edited,
                                                           CatalogUndoCoordinator &coordinator) {
                            restore(model, edited, coordinator, snapshots);
                        });
}

// One write of the session's items as the browser's own edit: change(item) for each item listed by
// ID, first listing wins; returns the snapshots of the items it changed, before the change.
template <class Entry, class Change>
std::vector<Snapshot> changeListedItems(CatalogBrowserModel &browser, CatalogDocumentSession &session,
                                        std::unordered_map<Uuid, Entry> listed, Change &&change)
{
    std::vector<Snapshot> before;
    changeItemsLocally(browser, session, [&](std::vector<BrowserItem> &items) {
        for (BrowserItem &item : items) {
            const auto found = listed.find(item.id);
            if (found == listed.end())
                continue;
            const std::int64_t was = item.rotationDegrees;
            // A refused change records nothing and leaves the entry listed, so the returned vector
            // holds just the items really altered. Callers derive their counts and the undo step
            // from it.
            if (!change(item, found->second))
                continue;
            before.push_back({item.id, was});
            // An item listed twice is changed once.
            listed.erase(found);
        }
    });
    return before;
}

} // namespace

Outcome apply(const std::vector<AutoRotateProposal> &proposals, CatalogBrowserModel &browser,
              const std::shared_ptr<CatalogDocumentSession> &session, CatalogUndoCoordinator &undo)
{
    if (proposals.empty() || !session)
        return {};
    // The map points into proposals, so that vector must stay alive and unchanged until the write
    // is done. With two proposals for one item the first is kept.
    std::unordered_map<Uuid, const AutoRotateProposal *> byItem;
    for (const AutoRotateProposal &proposal : proposals)
        byItem.try_emplace(proposal.itemID, &proposal);
    const std::vector<Snapshot> snapshots = changeListedItems(
        browser, *session, std::move(byItem), [](BrowserItem &item, const AutoRotateProposal *proposal) {
            // An item stored as -90 matches a proposal analysed at 270, since both normalise to
            // 270. If the user has since turned it to 0, the item is left untouched.
            if (normalizedAutoRotation(item.rotationDegrees) != normalizedAutoRotation(proposal->currentRotation))
                return false; // rotated after the analysis
            // The sum is brought back into one turn: 270 with a delta of 180 makes 450, stored as
            // 90.
            item.rotationDegrees = normalizedAutoRotation(proposal->currentRotation + proposal->rotationDelta);
            return true;
        });
    // Stale is whatever was not written: items rotated since, items no longer in the catalog and
    // repeated proposals. Five proposals with one repeat and one deleted item give at most three
    // applied and at least two stale.
    const auto stale = std::int64_t(proposals.size() - snapshots.size());
    if (!snapshots.empty()) {
        registerRestore(browser, session, undo, snapshots);
        noteRotationsChanged(snapshots, browser);
    }
    return {std::int64_t(snapshots.size()), stale};
}

void restore(CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
             CatalogUndoCoordinator &undo, const std::vector<Snapshot> &snapshots)
{
    // The sessions are compared by address, so the same catalog opened again as another session
    // object does not count as a match.
    if (!session || &browser.session() != session.get())
        return;
    std::unordered_map<Uuid, std::int64_t> byItem;
    for (const Snapshot &snapshot : snapshots)
        byItem.try_emplace(snapshot.id, snapshot.rotation);
    const std::vector<Snapshot> inverse =
        changeListedItems(browser, *session, std::move(byItem), [](BrowserItem &item, std::int64_t rotation) {
            // The stored number goes back as it was, without normalising, so an item that held -90
            // holds -90 again. No staleness test applies here: the present rotation is overwritten
            // and kept in the inverse.
            item.rotationDegrees = rotation;
            return true;
        });
    registerRestore(browser, session, undo, inverse);
    noteRotationsChanged(inverse, browser);
}

void noteRotationsChanged(const std::vector<Snapshot> &snapshots, CatalogBrowserModel &browser)
{
    std::unordered_set<Uuid> ids;
    for (const Snapshot &snapshot : snapshots)
        ids.insert(snapshot.id);
    // Orientation is in no derived list.
    noteItemsEdited(browser, ids, false);
}

} // namespace pondlark::AutoRotateApply
