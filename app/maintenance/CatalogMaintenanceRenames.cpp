// Every file operation runs on the pool through the service's guard; its answer returns to this
// part on the main thread, which compares the window's session with the one the work began for
// before it touches the catalog.
#include "maintenance/CatalogMaintenanceRenames.h"

#include "browser/BrowserLocalWrite.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/LocalItemWrites.h"
#include "items/FolderPaths.h"
#include "maintenance/OriginalFileWork.h"
#include "maintenance/OriginalOperations.h"
#include "originals/OriginalLocations.h"
#include "originals/RelinkRecords.h"
#include "platform/SecurityScopedBookmark.h"

#include <QFileInfo>

#include <unordered_set>

namespace pondlark {
namespace {

// Serves both as the name of the undo step and as the status text once the catalog has taken the
// new paths.
const QString renameActionName = QStringLiteral("Rename Originals");
// Shown at two points: when the command starts, and again just before the files are renamed, as
// the catalog can be saved in the other format while the preview is open.
const QString legacyJSONRefusal = QStringLiteral(
    "Save this legacy JSON catalog as a .plk package with Save Catalog As… before renaming its originals.");

// A missing URL stays nothing instead of becoming an empty path, so the check before a rename can
// tell an item without a file from one whose path differs.
std::optional<QString> resolvedPathOf(const OptionalFileURL &url)
{
    if (!url)
        return std::nullopt;
    return OriginalLocations::resolvedOriginalPath(*url);
}

// A later item of the same identifier wins, as in the session's own lookups.
std::unordered_map<Uuid, const BrowserItem *> itemsByID(const std::vector<BrowserItem> &items)
{
    std::unordered_map<Uuid, const BrowserItem *> byID;
    for (const BrowserItem &item : items)
        byID.insert_or_assign(item.id, &item);
    return byID;
}

// An unsaved run is undone through its own journal; without it nothing tells where its files are.
void putBackPendingRun(const BatchOriginalRenameService &service, const std::optional<Uuid> &journal)
{
    // Without an identifier the service is not asked at all. The exception makes the file work
    // fail, and the undo or redo that asked for it then withdraws its inverse step and leaves the
    // catalog's links alone.
    if (!journal || !service.recoverInterrupted(journal))
        throw FileOperationError(QStringLiteral("Its recovery journal is missing."));
}

// The sidecar is touched only if the reference names a sidecar source. With a source and a
// destination the item gets the new path; with a source and no destination its sidecar path is
// cleared; with no source it keeps what relinkedItem returned.
void applyRenameReference(const BatchRenameReference &reference, BrowserItem &item)
{
    item = relinkedItem(std::move(item), reference.destination);
    if (reference.sidecarSource)
        item.sidecarPath = reference.sidecarDestination ? OptionalText(reference.sidecarDestination->toLocalFile())
                                                        : OptionalText(std::nullopt);
}

} // namespace

// Takes exactly the fields that restoreRenameLinkStates writes back. A link field added to one of
// the two has to be added to the other, or an undo would leave it at its renamed value.
OriginalRenameLinkState OriginalRenameLinkState::of(const BrowserItem &item)
{
    OriginalRenameLinkState state;
    state.fileURL = item.fileURL;
    state.originalRelativePath = item.originalRelativePath;
    state.subtitle = item.subtitle;
    state.originalStatus = item.originalStatus;
    if (item.metadata)
        state.metadataSourcePath = item.metadata->sourcePath;
    state.sidecarPath = item.sidecarPath;
    return state;
}

// The part as one dialog sees it: the catalog as it stood when the preview opened, and the grants
// its last check made for the update to take; it holds the part weakly.
struct CatalogMaintenanceRenames::PreviewSnapshot final : BatchOriginalRenameDialogModel::RenamePart {
    // The dialog can outlive the part, so each override tests this pointer first.
    QPointer<CatalogMaintenanceRenames> part;
    Uuid sessionID;
    // Any change to the catalog after the preview opened makes this differ from the session's
    // revision and refuses the rename, even an edit that has nothing to do with paths.
    std::int64_t changeRevision = 0;
    // Resolved paths by item, taken when the preview opened; items without a file URL have no
    // entry.
    std::unordered_map<Uuid, QString> recordedPaths;
    // Filled by validateBeforeExecute and read by applyMappings, so the validation has to come
    // first or the update would add no folder access.
    std::vector<OriginalFolderAccessGrant> grants;

    // Reads the session anew at each call, so the dialog sees the catalog's present items rather
    // than those of the moment it opened; without the part the list is empty.
    std::vector<BrowserItem> currentItems() const override
    {
        return part ? part->session()->items() : std::vector<BrowserItem>{};
    }
    std::optional<QString> validateBeforeExecute(const BatchRenamePlan &plan) override
    {
        if (!part)
            return QStringLiteral("The catalog window has closed.");
        return part->validateRenameBeforeExecute(*this, plan);
    }
    void executionStateChanged(bool running) override
    {
        if (part)
            part->renameExecutionStateChanged(*this, running);
    }
    std::optional<QString> applyMappings(const BatchRenamePlan &plan) override
    {
        if (!part)
            return QStringLiteral("The catalog window has closed.");
        return part->applyRenameMappings(*this, plan);
    }
};

// Decides whether the command is offered. A pending plan blocks it because the part keeps one
// unsaved run at a time, with one journal to restore it from. The legacy JSON format is not tested
// here; renameOriginals answers that with a message.
bool CatalogMaintenanceRenames::canRenameOriginals() const
{
    const CatalogDocumentSession &current = *session();
    if (!current.hasContent() || !current.savedCatalogURL() || pendingPlan_ || isSavingCatalog() ||
        status().isWorking())
        return false;
    return !browser().selection().effectiveSelectedItemIDs().empty() ||
           !browser().presentationSelection().effectiveSelectedPresentationEntryIDs().empty();
}

// Turns what is selected on screen into catalog items. The selection may name rows that stand for
// a catalog item under another identifier, so the displayed rows are walked and translated before
// the session's items are gathered.
std::vector<BrowserItem> CatalogMaintenanceRenames::selectedOriginalsForRename() const
{
    std::unordered_set<Uuid> effective = browser().selection().effectiveSelectedItemIDs();
    if (effective.empty() && browser().presentationSelection().effectiveSelectedPresentationEntryIDs().empty())
        return {};
    browser().scheduleSmartEvaluationIfNeeded();
    // A selection of several wins over the single selected one, which counts only while the set is
    // empty; with neither, the result is empty.
    const auto chosen = [](const std::unordered_set<Uuid> &many, const std::optional<Uuid> &one) {
        if (!many.empty())
            return many;
        return one ? std::unordered_set<Uuid>{*one} : std::unordered_set<Uuid>{};
    };
    const std::unordered_set<Uuid> items =
        chosen(browser().selection().selectedItemIDs(), browser().selection().selectedItemID());
    const std::unordered_set<Uuid> entries = chosen(browser().presentationSelection().selectedPresentationEntryIDs(),
                                                    browser().presentationSelection().selectedPresentationEntryID());
    for (const BrowserItem &item : browser().displayed().displayedSnapshot().items) {
        // A selected row R that represents catalog item C adds C, and a row that represents
        // nothing else adds its own identifier. R itself would match nothing among the session's
        // items.
        if (items.contains(item.id) || entries.contains(item.id))
            effective.insert(item.representedCatalogItemID ? *item.representedCatalogItemID : item.id);
    }
    // The answer is drawn from the session's items, not from the displayed rows, since the rename
    // has to update catalog records.
    return OriginalLocations::itemsSharingOriginals(session()->items(), effective);
}

// Nothing is renamed here: the method checks that a rename can start, records the catalog as it
// stands and opens the dialog, which comes back through the snapshot's overrides. The checks are
// made again there, because each of them can stop holding while the preview is open.
void CatalogMaintenanceRenames::renameOriginals()
{
    std::vector<BrowserItem> originals = selectedOriginalsForRename();
    if (originals.empty()) {
        status().setStatusText(QStringLiteral("Select one or more available originals to rename."));
        return;
    }
    if (!session()->hasContent() || isSavingCatalog() || status().isWorking()) {
        status().setStatusText(QStringLiteral("Wait until this catalog can be saved before renaming originals."));
        return;
    }
    const std::optional<QUrl> catalogURL = session()->savedCatalogURL();
    if (!catalogURL) {
        status().setStatusText(QStringLiteral("Save the catalog before renaming original files."));
        return;
    }
    if (isKeptInLegacyJSON(catalogURL)) {
        status().setStatusText(legacyJSONRefusal);
        return;
    }
    // Shared because the dialog keeps it after this method returns; it leads back to the part
    // through a weak pointer, so neither keeps the other alive.
    auto snapshot = std::make_shared<PreviewSnapshot>();
    snapshot->part = this;
    snapshot->sessionID = session()->id();
    snapshot->changeRevision = session()->changeRevision();
    // The whole session is recorded, not just the selected originals, so that any item the plan
    // refers to can be compared with its path at this moment.
    for (const BrowserItem &item : session()->items()) {
        if (item.fileURL)
            snapshot->recordedPaths.insert_or_assign(item.id,
                                                     OriginalLocations::resolvedOriginalPath(*item.fileURL));
    }
    presentRenameDialog({std::move(originals), *catalogURL, std::move(snapshot)});
}

// The last gate before files move. It answers with a message to refuse the run, or with nothing
// after storing fresh folder grants in the snapshot for applyRenameMappings.
std::optional<QString> CatalogMaintenanceRenames::validateRenameBeforeExecute(PreviewSnapshot &snapshot,
                                                                              const BatchRenamePlan &plan)
{
    const CatalogDocumentSession &current = *session();
    // Identity comes before revision, because revisions of two different sessions say nothing
    // about each other.
    if (current.id() != snapshot.sessionID)
        return QStringLiteral("The open catalog changed while the rename preview was open.");
    if (current.changeRevision() != snapshot.changeRevision)
        return QStringLiteral("The catalog changed while the rename preview was open. Preview the rename again.");
    if (status().isWorking() || isSavingCatalog() || !current.hasContent())
        return QStringLiteral("Wait until the current catalog operation finishes and the catalog can be saved.");
    // Saved as a legacy JSON file while the preview was open.
    if (isKeptInLegacyJSON(current.savedCatalogURL()))
        return legacyJSONRefusal;
    const auto byID = itemsByID(current.items());
    for (const BatchRenameReference &reference : plan.references) {
        const auto found = byID.find(reference.itemID);
        const auto recorded = snapshot.recordedPaths.find(reference.itemID);
        const std::optional<QString> now = found == byID.end() ? std::nullopt : resolvedPathOf(found->second->fileURL);
        const std::optional<QString> then =
            recorded == snapshot.recordedPaths.end() ? std::nullopt : std::optional<QString>(recorded->second);
        // Three paths must agree: the item's present one, the one recorded when the preview
        // opened, and the source the plan was made for. Two absent paths are equal to each other,
        // which is why a missing present path is refused separately.
        if (found == byID.end() || now != then || !now ||
            *now != OriginalLocations::resolvedOriginalPath(reference.source))
            return QStringLiteral("An original reference changed while the preview was open. Preview the rename again.");
    }
    // The grants are made here, while a folder that cannot be reached can still refuse the run
    // with a message; after the files have moved that would come too late.
    try {
        snapshot.grants = folderAccessGrantsForRename(plan);
    } catch (const std::exception &error) {
        return QStringLiteral("Could not refresh folder access for the renamed originals: ") +
               renameErrorDescription(error);
    }
    return std::nullopt;
}

// Makes one grant for each destination folder, whatever the number of files: 30 references into
// two folders give two grants, both stamped with the same time.
std::vector<OriginalFolderAccessGrant> CatalogMaintenanceRenames::folderAccessGrantsForRename(const BatchRenamePlan &plan)
{
    std::vector<OriginalFolderAccessGrant> grants;
    std::unordered_set<QString> folders;
    const CatalogTime now = catalogNow();
    for (const BatchRenameReference &reference : plan.references) {
        // The path is standardized first, so that two spellings of one folder share an entry in
        // the set.
        const QString folder = standardizedPath(QFileInfo(reference.destination.toLocalFile()).path());
        if (!folders.insert(folder).second)
            continue;
        const std::optional<QByteArray> bookmark = SecurityScopedBookmark::create(folder);
        // One folder without a bookmark gives up the whole list. The exception reaches
        // validateRenameBeforeExecute, which turns it into a refusal.
        if (!bookmark)
            throw FileOperationError(QStringLiteral("The folder ") + folder + QStringLiteral(" cannot be reached."));
        grants.push_back(OriginalFolderAccessGrant::made(QUrl::fromLocalFile(folder), *bookmark, now));
    }
    return grants;
}

// Marks the window busy for the length of the run. If another catalog is shown by now, the status
// line belongs to that one and is left as it is.
void CatalogMaintenanceRenames::renameExecutionStateChanged(const PreviewSnapshot &snapshot, bool running)
{
    if (session()->id() != snapshot.sessionID)
        return;
    if (running)
        status().setWorkActivityName(QStringLiteral("the original rename"));
    status().setIsWorking(running);
    // Cleared at the start and at the end, so that neither this run nor the work after it shows
    // progress text left from before.
    status().setWorkProgressText(std::nullopt);
    if (running)
        status().setStatusText(QStringLiteral("Renaming original files…"));
}

// Checks all references before changing the first item, so the catalog takes the whole set of new
// paths or none of it. The session and its revision are compared again because the catalog may
// have changed since the validation.
std::optional<QString> CatalogMaintenanceRenames::applyRenameMappings(const PreviewSnapshot &snapshot,
                                                                      const BatchRenamePlan &plan)
{
    const CatalogDocumentSession &current = *session();
    if (current.id() != snapshot.sessionID || current.changeRevision() != snapshot.changeRevision)
        return QStringLiteral("The catalog changed before its renamed paths could be saved.");
    const auto byID = itemsByID(current.items());
    for (const BatchRenameReference &reference : plan.references) {
        // The item must still point at the plan's source; the catalog learns of the destination in
        // applyRenameReferences, not before.
        const auto found = byID.find(reference.itemID);
        if (found == byID.end() || !found->second->fileURL ||
            OriginalLocations::resolvedOriginalPath(*found->second->fileURL) !=
                OriginalLocations::resolvedOriginalPath(reference.source))
            return QStringLiteral("An original reference changed before its renamed path could be saved.");
    }
    applyRenameReferences(plan.references, snapshot.grants, plan, snapshot.sessionID, renameActionName);
    return std::nullopt;
}

// Turns a finished file rename into one catalog change. The old links are captured while the items
// are rewritten, the items are set in one write, and then come the folder grants, the undo step
// and the pending plan that waits for a save.
void CatalogMaintenanceRenames::applyRenameReferences(const std::vector<BatchRenameReference> &references,
                                                      std::vector<OriginalFolderAccessGrant> grants,
                                                      const BatchRenamePlan &plan, const Uuid &sessionID,
                                                      const QString &statusText)
{
    std::unordered_map<Uuid, const BatchRenameReference *> byItem;
    for (const BatchRenameReference &reference : references)
        byItem.insert_or_assign(reference.itemID, &reference);
    std::vector<BrowserItem> items = session()->items();
    OriginalRenameLinkStates states;
    bool changed = false;
    for (BrowserItem &item : items) {
        const auto reference = byItem.find(item.id);
        if (reference == byItem.end())
            continue;
        // Has to come before the next call, which overwrites these very fields; captured after it,
        // the undo would restore the new paths.
        states.insert_or_assign(item.id, OriginalRenameLinkState::of(item));
        applyRenameReference(*reference->second, item);
        changed = true;
    }
    // Without a matching item there is nothing to undo or to save, so no undo step is registered
    // and no plan becomes pending.
    if (!changed)
        return;
    writeLocally(browser(), [&] { session()->setItems(std::move(items)); });
    // The new grants are merged with those the session already holds, so the folders of originals
    // outside this rename are still listed.
    document_.commitOriginalFolderAccessGrants(
        mergedFolderAccessGrants(session()->originalFolderAccessGrants(), std::move(grants)));
    // The journal cell stays empty here because an undo step does not read it; undoOriginalRename
    // makes a new one for the redo it registers.
    registerRenameStep({std::make_shared<BatchRenamePlan>(plan), std::move(states), references, sessionID,
                        std::make_shared<std::optional<Uuid>>()},
                       true);
    // From here until a save, an undo or a restore before closing, the part holds this plan as
    // unsaved. The URL is standardized because pendingRenameSavedAt compares it with a
    // standardized one.
    setPending(plan, session()->savedCatalogURL() ? std::optional<QUrl>(standardizedFileURL(*session()->savedCatalogURL()))
                                                 : std::nullopt);
    finishRenameCatalogChange(statusText);
}

// Shared by the rename, its undo and its redo. Metadata read through the former paths is dropped
// before the selection's metadata is loaded again, and the status text is set last so that it is
// what remains on the line.
void CatalogMaintenanceRenames::finishRenameCatalogChange(const QString &statusText)
{
    browser().noteCatalogChanged();
    browser().selection().clearTransientMetadata();
    // The status line keeps what the rename, its undo or its redo says it did.
    browser().scans().refreshOriginalAvailability(browser().displayed().sortKey() == BrowserSortKey::fileSize,
                                                  BrowserScans::AvailabilityReport::quiet);
    browser().selection().loadSelectedItemMetadata();
    status().setStatusText(statusText);
}

// Records the links as they are now for the inverse step, so it has to run before the items are
// rewritten. An item that has left the catalog gets no state and is later passed over.
OriginalRenameLinkStates CatalogMaintenanceRenames::captureLinkStates(const std::vector<BatchRenameReference> &references) const
{
    OriginalRenameLinkStates states;
    const std::vector<BrowserItem> &items = session()->items();
    for (const BatchRenameReference &reference : references) {
        const auto found =
            std::ranges::find_if(items, [&](const BrowserItem &item) { return item.id == reference.itemID; });
        if (found != items.end())
            states.insert_or_assign(reference.itemID, OriginalRenameLinkState::of(*found));
    }
    return states;
}

// Writes back link fields alone and leaves the rest of each item as it is, so a rating or another
// edit made since the rename survives an undo. Items without a captured state stay untouched.
void CatalogMaintenanceRenames::restoreRenameLinkStates(const OriginalRenameLinkStates &states)
{
    std::vector<BrowserItem> items = session()->items();
    for (BrowserItem &item : items) {
        const auto state = states.find(item.id);
        if (state == states.end())
            continue;
        item.fileURL = state->second.fileURL;
        item.originalRelativePath = state->second.originalRelativePath;
        item.subtitle = state->second.subtitle;
        item.originalStatus = state->second.originalStatus;
        item.sidecarPath = state->second.sidecarPath;
        // An item that has no metadata now is not given any; the recorded source path is put back
        // only into metadata that exists.
        if (item.metadata) {
            BrowserItemMetadata metadata = *item.metadata;
            metadata.sourcePath = state->second.metadataSourcePath;
            item.metadata = std::move(metadata);
        }
    }
    writeLocally(browser(), [&] { session()->setItems(std::move(items)); });
}

// Registers either direction: with undoes set the step runs undoOriginalRename, otherwise
// redoOriginalRename. Null is returned when there is no undo manager, and dropRenameStep accepts
// that.
QObject *CatalogMaintenanceRenames::registerRenameStep(RenameStep step, bool undoes)
{
    UndoManager *manager = context().undo().manager();
    if (!manager)
        return nullptr;
    // Each step has a target object of its own, so that dropRenameStep can remove this one step
    // and leave the others in place. As a child of the part it is destroyed with it at the latest.
    auto *target = new QObject(this);
    QPointer<CatalogMaintenanceRenames> weak(this);
    manager->registerUndo(target, [weak, step = std::move(step), undoes] {
        if (!weak)
            return;
        if (undoes)
            weak->undoOriginalRename(step);
        else
            weak->redoOriginalRename(step);
    });
    manager->setActionName(renameActionName);
    return target;
}

// Takes back a step registered ahead of work that then failed or came back to another catalog. The
// actions are removed first, and the target is deleted later through the event loop, not within
// the running call.
void CatalogMaintenanceRenames::dropRenameStep(QObject *target)
{
    if (!target)
        return;
    if (UndoManager *manager = context().undo().manager())
        manager->removeAllActions(target);
    target->deleteLater();
}

// Keeps three things in step: a catalog URL is held only along with a plan, and the document has a
// restore callback for closing exactly while a plan is pending.
void CatalogMaintenanceRenames::setPending(std::optional<BatchRenamePlan> plan, std::optional<QUrl> catalogURL)
{
    pendingPlan_ = std::move(plan);
    // Tests the member and not the parameter, which was moved from in the line above.
    pendingCatalogURL_ = pendingPlan_ ? std::move(catalogURL) : std::nullopt;
    if (!pendingPlan_) {
        document_.setRestoreBeforeClose({});
        return;
    }
    QPointer<CatalogMaintenanceRenames> weak(this);
    // The callback is answered even when the part is gone. False then says that the files were not
    // put back.
    document_.setRestoreBeforeClose([weak](std::function<void(bool)> restored) {
        if (weak)
            weak->restoreRenamedOriginalsBeforeClose(std::move(restored));
        else
            restored(false);
    });
}

// Compares journals so that a late answer about an earlier run cannot clear a newer one: if run A
// is finalized while run B is pending, B stays pending.
void CatalogMaintenanceRenames::clearPendingIfStill(const std::optional<Uuid> &journalOperationID)
{
    if (pendingPlan_ && pendingPlan_->journalOperationID == journalOperationID)
        setPending(std::nullopt, std::nullopt);
}

// The undo and redo steps register their inverse at once, while the undo manager runs them, so
// that Edit offers it in its place; a run that fails takes it back.
void CatalogMaintenanceRenames::undoOriginalRename(const RenameStep &step)
{
    if (session()->id() != step.sessionID || status().isWorking() || isSavingCatalog()) {
        status().setStatusText(QStringLiteral("Wait for the current operation to finish before undoing the rename."));
        return;
    }
    // Taken before the files are put back, so it holds the renamed links: step.states leads back
    // to the old names, and this leads forward again for the redo.
    OriginalRenameLinkStates current = captureLinkStates(step.references);
    // A cell shared with the redo step, which is registered before the undo has a journal. It is
    // filled when the file work answers, and stays empty if the undo needed no journal of its own.
    auto undoJournal = std::make_shared<std::optional<Uuid>>();
    QObject *redo = registerRenameStep({step.plan, current, step.references, step.sessionID, undoJournal}, false);
    status().setWorkActivityName(QStringLiteral("the rename undo"));
    status().setIsWorking(true);
    status().setStatusText(QStringLiteral("Undoing original-file rename…"));
    // Decides how the files go back. A rename not yet saved is reversed from its own journal and
    // leaves nothing pending; a saved one is undone as a new run, whose reversed plan waits for
    // the next save in its turn.
    const bool pendingRename = pendingPlan_ && pendingPlan_->journalOperationID == step.plan->journalOperationID;
    // Read here on the main thread, so that the work on the pool uses copies and does not touch
    // the session.
    const std::optional<QUrl> catalogURL = session()->savedCatalogURL();
    struct Undone {
        // The undo of a saved rename, whose journal waits for the next save.
        std::optional<BatchRenamePlan> reversed;
    };
    runOriginalFileWork(
        QPointer<CatalogMaintenanceRenames>(this),
        [pendingRename, plan = *step.plan, catalogURL] {
            const BatchOriginalRenameService service;
            if (pendingRename) {
                // Its own journal: another one may lie first in the folder.
                putBackPendingRun(service, plan.journalOperationID);
                return Undone{};
            }
            return Undone{service.undo(plan, catalogURL)};
        },
        [step, redo, undoJournal, pendingRename, catalogURL](CatalogMaintenanceRenames &part, OriginalFileWorkOutcome<Undone> outcome) {
            // The files could not be put back, so the catalog keeps its present links, the redo is
            // withdrawn and the window is released.
            if (!outcome.value) {
                part.dropRenameStep(redo);
                part.status().setStatusText(QStringLiteral("Could not undo original-file rename: ") + outcome.error);
                part.status().setIsWorking(false);
                return;
            }
            // Cleared before the reversed plan is looked at; in this case there is none, so
            // nothing stays pending.
            if (pendingRename)
                part.setPending(std::nullopt, std::nullopt);
            // The journal identifier has to be copied before the plan is moved into setPending.
            // Through the shared cell, the redo step can then recognize this undo while it is
            // still unsaved.
            if (outcome.value->reversed) {
                *undoJournal = outcome.value->reversed->journalOperationID;
                part.setPending(std::move(outcome.value->reversed),
                                catalogURL ? std::optional<QUrl>(standardizedFileURL(*catalogURL)) : std::nullopt);
            }
            part.finishRenameStep(step, redo, QStringLiteral("Undid original-file rename"));
        });
}

// A window that shows another catalog by now keeps its items, and loses the inverse step.
void CatalogMaintenanceRenames::finishRenameStep(const RenameStep &step, QObject *inverse, const QString &statusText)
{
    // The files have already moved by now, but the items shown belong to another session, so the
    // states captured for this one must not be written into them.
    if (session()->id() != step.sessionID) {
        dropRenameStep(inverse);
    } else {
        restoreRenameLinkStates(step.states);
        finishRenameCatalogChange(statusText);
    }
    // Reached on both paths, so the window is released even when the catalog has changed.
    status().setIsWorking(false);
}

// Mirrors the undo: step.states now holds the renamed links, and the inverse registered here leads
// back to the old ones.
void CatalogMaintenanceRenames::redoOriginalRename(const RenameStep &step)
{
    if (session()->id() != step.sessionID || status().isWorking() || isSavingCatalog())
        return;
    OriginalRenameLinkStates current = captureLinkStates(step.references);
    // A copy shared with the undo step registered below. When the rename runs again it gets a new
    // plan, which is written into this same object, so the next undo works from the new journal
    // and not the old one.
    auto redone = std::make_shared<BatchRenamePlan>(*step.plan);
    QObject *undo = registerRenameStep({redone, current, step.references, step.sessionID, {}}, true);
    status().setWorkActivityName(QStringLiteral("the rename redo"));
    status().setIsWorking(true);
    status().setStatusText(QStringLiteral("Redoing original-file rename…"));
    const std::optional<QUrl> catalogURL = session()->savedCatalogURL();
    // The undo this redo follows is still unsaved: putting its files back is the redo.
    const bool pendingUndo = step.undoJournal && *step.undoJournal && pendingPlan_ &&
                             pendingPlan_->journalOperationID == *step.undoJournal;
    runOriginalFileWork(
        QPointer<CatalogMaintenanceRenames>(this),
        [pendingUndo, undoJournal = step.undoJournal ? *step.undoJournal : std::nullopt, plan = *step.plan,
         catalogURL]() -> std::optional<BatchRenamePlan> {
            const BatchOriginalRenameService service;
            if (pendingUndo) {
                // The cell's value was copied when this function was made, so the pool does not
                // read the shared object. Nothing is returned because putting the files back
                // creates no new plan.
                putBackPendingRun(service, undoJournal);
                return std::nullopt;
            }
            return service.execute(plan, catalogURL);
        },
        [step, undo, redone, pendingUndo, catalogURL](CatalogMaintenanceRenames &part,
                                                      OriginalFileWorkOutcome<std::optional<BatchRenamePlan>> outcome) {
            // Two levels of optional: an empty outer value means the work failed, while an empty
            // inner one means that it succeeded by putting an unsaved undo back.
            if (!outcome.value) {
                part.dropRenameStep(undo);
                part.status().setStatusText(QStringLiteral("Could not redo original-file rename: ") + outcome.error);
                part.status().setIsWorking(false);
                return;
            }
            if (pendingUndo)
                part.setPending(std::nullopt, std::nullopt);
            // A fresh run updates the undo step's plan and becomes the pending one, to be
            // finalized by the next save. After putting back an unsaved undo both are skipped, and
            // the copy of the earlier plan remains valid for the undo step.
            if (*outcome.value) {
                *redone = **outcome.value;
                part.setPending(**outcome.value,
                                catalogURL ? std::optional<QUrl>(standardizedFileURL(*catalogURL)) : std::nullopt);
            }
            part.finishRenameStep(step, undo, QStringLiteral("Redid original-file rename"));
        });
}

// Answers the pending plan only for a save to the catalog the rename began with. After a save
// under another path nothing is returned, and the plan stays pending.
std::optional<BatchRenamePlan> CatalogMaintenanceRenames::pendingRenameSavedAt(const QUrl &savedURL) const
{
    if (!pendingPlan_ || !pendingCatalogURL_ || *pendingCatalogURL_ != standardizedFileURL(savedURL))
        return std::nullopt;
    return pendingPlan_;
}

// Goes by the journal rather than clearing outright, since another rename or an undo may have
// become pending while the save was being finalized.
void CatalogMaintenanceRenames::renameFinalizedAfterSave(const std::optional<Uuid> &journalOperationID)
{
    clearPendingIfStill(journalOperationID);
}

void CatalogMaintenanceRenames::reportReconciliation(const QUrl &catalogURL, const Uuid &sessionID,
                                                     BatchOriginalRenameService::ReconciliationResult result,
                                                     const std::optional<QString> &error)
{
    using Result = BatchOriginalRenameService::ReconciliationResult;
    if (error) {
        // Appended to the text already shown, so that the message of the open stays readable:
        // "Opened" would become "Opened; rename recovery needs attention: …".
        status().setStatusText(status().statusText() + QStringLiteral("; rename recovery needs attention: ") + *error);
        return;
    }
    const std::optional<QUrl> &saved = session()->savedCatalogURL();
    // The result is told only if the window still shows the same session at the same path; a
    // catalog that was never saved has no path to compare.
    if (session()->id() != sessionID || !saved || standardizedFileURL(*saved) != standardizedFileURL(catalogURL))
        return;
    // These two results are reported; with any other the status text stays as it was.
    if (result == Result::restoredOldPaths)
        status().setStatusText(status().statusText() + QStringLiteral("; restored files from an interrupted unsaved rename"));
    else if (result == Result::acknowledgedNewPaths)
        status().setStatusText(status().statusText() + QStringLiteral("; finalized a previously saved rename"));
}

// Puts the files of an unsaved rename back before the window goes, and answers whether it may
// close. Each branch calls completion, at once when nothing is pending and otherwise on the main
// thread after the file work.
void CatalogMaintenanceRenames::restoreRenamedOriginalsBeforeClose(std::function<void(bool mayClose)> completion)
{
    if (!pendingPlan_) {
        completion(true);
        return;
    }
    status().setWorkActivityName(QStringLiteral("restoring renamed originals"));
    status().setIsWorking(true);
    status().setStatusText(QStringLiteral("Restoring renamed originals before closing…"));
    // Copied now because the pending plan may change or go while the work runs; the same value
    // later tells clearPendingIfStill which run was restored.
    const std::optional<Uuid> journal = pendingPlan_->journalOperationID;
    // Held by shared pointer so that the work and its answer pass on one completion instead of
    // copying it.
    auto done = std::make_shared<std::function<void(bool)>>(std::move(completion));
    QPointer<CatalogMaintenanceRenames> weak(this);
    startAtUtilityPriority([weak, journal, done] {
        OriginalFileWorkOutcome<bool> outcome;
        try {
            // Three outcomes are kept apart: true when the files are back, false when the journal
            // was not found, and no value, with an error text, when the service threw.
            outcome.value = BatchOriginalRenameService().recoverInterrupted(journal);
        } catch (const std::exception &error) {
            outcome.error = renameErrorDescription(error);
        }
        postToMainThread([weak, journal, done, outcome = std::move(outcome)] {
            CatalogMaintenanceRenames *part = weak.data();
            // Without the part there is no status to write to, so the caller gets the bare result,
            // and a failure counts as false.
            if (!part) {
                (*done)(outcome.value.value_or(false));
                return;
            }
            part->status().setIsWorking(false);
            if (!outcome.value) {
                part->status().setStatusText(
                    QStringLiteral("Could not restore renamed originals; the window remains open: ") + outcome.error);
                (*done)(false);
            } else if (!*outcome.value) {
                part->status().setStatusText(QStringLiteral(
                    "Could not discard the pending original rename because its recovery journal is missing."));
                (*done)(false);
            } else {
                // Cleared before the answer, so that a close which goes on from the completion
                // finds no pending plan and does not ask for the restore again.
                part->clearPendingIfStill(journal);
                (*done)(true);
            }
        });
    });
}

} // namespace pondlark
