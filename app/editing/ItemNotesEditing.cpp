// Notes edits and their undo.
#include "editing/ItemNotesEditing.h"

#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/ItemEditSnapshots.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserText.h"
#include "platform/UndoManager.h"
#include "records/CatalogTime.h"

#include <unordered_map>
#include <unordered_set>

namespace pondlark::ItemNotesEditing {

namespace {

// Sets each listed item's notes in one write and returns what they held before; items whose
// notes already are the value are left alone.
template <class NotesOf>
std::vector<Snapshot> applyNotes(CatalogBrowserModel &browser, CatalogDocumentSession &session, NotesOf &&notesOf)
{
    std::vector<Snapshot> before;
    // Taken once, so that all items of one write carry the same modification time.
    const double now = catalogNow();
    changeItemsLocally(browser, session, [&](std::vector<BrowserItem> &items) {
        for (BrowserItem &item : items) {
            // The outer optional says whether the item is meant at all, the inner one what its
            // notes become: an empty outer value skips the item, an empty inner value clears its
            // notes.
            const std::optional<std::optional<QString>> wanted = notesOf(item.id);
            if (!wanted || item.notes == *wanted)
                continue;
            // Kept before the assignment below. Only items that really change get here, so an
            // empty result tells the callers that nothing was edited.
            before.push_back({item.id, item.notes ? std::optional<QString>(*item.notes) : std::nullopt});
            item.notes = *wanted;
            ItemEditSnapshots::markChanged(item, now);
        }
    });
    return before;
}

// Undo and redo share this path: the registered action calls restoreNotes, which writes the
// snapshots and registers the values it replaced under the same action name.
void registerRestore(CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
                     std::vector<Snapshot> snapshots, const QString &actionName, CatalogUndoCoordinator &undo)
{
    registerSessionUndo(browser, session, undo, actionName,
                        [snapshots = std::move(snapshots), actionName](CatalogBrowserModel &shown,
                                                                       const std::shared_ptr<CatalogDocumentSession> &edited,
                                                                       CatalogUndoCoordinator &coordinator) {
                            restoreNotes(shown, edited, snapshots, actionName, coordinator);
                        });
}

void noteChanged(CatalogBrowserModel &browser, const std::vector<Snapshot> &changed)
{
    std::unordered_set<Uuid> ids;
    for (const Snapshot &snapshot : changed)
        ids.insert(snapshot.id);
    noteItemsEdited(browser, ids, false); // notes are in no derived list
}

} // namespace

bool setNotes(const std::optional<QString> &notes, const Uuid &itemID, CatalogBrowserModel &browser,
              const std::shared_ptr<CatalogDocumentSession> &session, CatalogUndoCoordinator &undo)
{
    // Reads the selection at the time of the call; the overload below takes one captured earlier.
    return setNotes(notes, itemID, browser.selection().effectiveSelectedItemIDs(), browser, session, undo);
}

bool setNotes(const std::optional<QString> &notes, const Uuid &itemID, const std::unordered_set<Uuid> &selection,
              CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
              CatalogUndoCoordinator &undo)
{
    if (!session)
        return false;
    // Normalized before the comparison in applyNotes, so that text differing only in what
    // normalization removes does not count as a change.
    const std::optional<QString> value = normalizedNotes(notes);
    // With A and B selected, notes typed for A go to both, while notes typed for C go to C alone
    // and leave the selection untouched.
    const bool toSelection = selection.contains(itemID);
    const std::unordered_set<Uuid> single{itemID};
    // Refers to one of two sets without copying either, which is why the single set is a named
    // local that outlives the write.
    const std::unordered_set<Uuid> &targets = toSelection ? selection : single;
    std::vector<Snapshot> before =
        applyNotes(browser, *session, [&](const Uuid &id) -> std::optional<std::optional<QString>> {
            if (!targets.contains(id))
                return std::nullopt;
            // Wrapped in an engaged outer optional even when the value itself is empty, so
            // clearing the notes still reaches the targets.
            return value;
        });
    if (before.empty())
        return false;
    const QString actionName = QStringLiteral("Set Notes");
    // Stays open until the function returns, so both the registration and noteChanged run inside
    // the group.
    const UndoGroupScope group(undo.manager());
    registerRestore(browser, session, before, actionName, undo);
    noteChanged(browser, before);
    return true;
}

void restoreNotes(CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
                  const std::vector<Snapshot> &snapshots, const QString &actionName, CatalogUndoCoordinator &undo)
{
    // The null test comes first; after it, sessions are compared by address, so another session
    // object does not match even if its items have the same identifiers.
    if (!session || &browser.session() != session.get())
        return;
    std::unordered_map<Uuid, std::optional<QString>> notesByID;
    for (const Snapshot &snapshot : snapshots)
        notesByID.try_emplace(snapshot.id, snapshot.notes);
    // Identifiers whose items are gone are never asked for and so drop out. The result holds the
    // notes just replaced, which become the snapshots of the opposite step.
    std::vector<Snapshot> current =
        applyNotes(browser, *session, [&](const Uuid &id) -> std::optional<std::optional<QString>> {
            const auto found = notesByID.find(id);
            if (found == notesByID.end())
                return std::nullopt;
            return found->second;
        });
    // When every item is gone or already holds its earlier notes, no opposite step is registered.
    if (current.empty())
        return;
    registerRestore(browser, session, current, actionName, undo);
    noteChanged(browser, current);
}

} // namespace pondlark::ItemNotesEditing
