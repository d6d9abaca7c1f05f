// The road every field edit of the catalog takes: one write of the session's items, the change
// marks, one undo step that puts back only what the edit changed, the catalog-changed hook; and
// the commits of the catalog's set and folder lists.
#include "editing/EditContext.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/ItemEditSnapshots.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserItem.h"
#include "items/BrowserText.h"
#include "items/FolderPaths.h"
#include "platform/UndoManager.h"
#include "records/CatalogTime.h"

#include <QPointer>

namespace pondlark {

namespace {

// Applies edits to the session's items and keeps undo, search texts and derived caches in step
// with them. An edit records snapshots while it writes, patches the search texts, registers a
// restore and then announces the change. Restoring produces the inverse snapshots and registers
// them in turn, which is how undo and redo alternate. Undo steps remember the session's id and do
// nothing in another catalog. The set and folder lists are committed separately, without an undo
// step.
QString plural(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// Whether the derived caches are to be built again after an edit with these changes, whose
// search texts are already patched. A metadata edit moves only items' AI-media membership, which
// that patch keeps; building the lists again would copy every item of the catalog for it.
bool derivedCachesNeedBuild(const ItemEditSnapshots &changes, const CatalogBrowserModel &browser_)
{
    // Changed list fields call for a build in either case; changed metadata does so when the
    // AI-media set cannot take patches.
    return changes.changedDerivedListFields() ||
           (changes.changedMetadata() && !browser_.sessionItems().aiMediaSetTakesPatches());
}

} // namespace

EditContext::EditContext(CatalogBrowserModel &browser, WindowStatusModel &status,
                         CatalogUndoCoordinator &undo, std::shared_ptr<CatalogDocumentSession> session)
    : browser_(browser), status_(status), undo_(undo), session_(std::move(session))
{
}

EditContext::~EditContext()
{
    // Asks a file pass that is still registered to stop when this context goes; without one the
    // pointer is null.
    if (filePassStop_)
        filePassStop_->request_stop();
}

void EditContext::setFilePassStop(std::shared_ptr<std::stop_source> stop)
{
    filePassStop_ = std::move(stop);
}

std::int64_t EditContext::applySelectionEdit(const std::function<void(BrowserItem &)> &change,
                                             const QString &actionName, bool marksChanged)
{
    return editItems(browser_.selection().selectedItemStorageIndices(), change, actionName, marksChanged);
}

// Returns how many items the snapshots hold, or 0 without a session or a usable index. Snapshots
// are taken inside the write, while the follow-up work runs after it, against the items as
// written.
std::int64_t EditContext::editItems(const std::vector<std::size_t> &indexes,
                                    const std::function<void(BrowserItem &)> &change,
                                    const QString &actionName, bool marksChanged)
{
    if (!session_)
        return 0;
    std::vector<std::size_t> positions;
    positions.reserve(indexes.size());
    for (const std::size_t index : indexes) {
        // Indexes past the end are dropped here, so the write below can index without checking.
        if (index < session_->items().size())
            positions.push_back(index);
    }
    if (positions.empty())
        return 0;
    // Lives until the function returns, so it spans the change callbacks as well as the
    // registration of the restore.
    const UndoGroupScope group(undo_.manager());
    auto snapshots = std::make_shared<ItemEditSnapshots>(positions.size());
    const double now = catalogNow();
    changeItemsLocally(browser_, *session_, [&](std::vector<BrowserItem> &items) {
        // A change may write any field: the originals stay only where it left them alone.
        bool keepsOriginals = true;
        for (const std::size_t index : positions) {
            snapshots->record(items[index], [&](BrowserItem &item) {
                // Copied before the change runs, because the callback may overwrite these fields
                // in place.
                const Uuid id = item.id;
                const OptionalFileURL fileURL = item.fileURL;
                const BrowserItemOriginalStatus originalStatus = item.originalStatus;
                change(item);
                // Marked after the change and inside the recording, so the snapshot covers the
                // mark as well.
                if (marksChanged)
                    ItemEditSnapshots::markChanged(item, now);
                // The flag gathers over the whole write: one item with a different id, original
                // status or file URL is enough to withhold the note for all of them.
                keepsOriginals = keepsOriginals && item.id == id && item.originalStatus == originalStatus &&
                                 item.fileURL == fileURL;
            });
        }
        if (keepsOriginals)
            browser_.noteItemsWriteKeepsOriginals();
    });
    refreshSearchTexts(*snapshots, positions);
    // The count and the cache decision are read now, because registerRestore takes the snapshots
    // by move.
    const auto edited = std::int64_t(snapshots->size());
    const bool derivedCachesChanged = derivedCachesNeedBuild(*snapshots, browser_);
    registerRestore(std::move(snapshots), actionName);
    browser_.noteCatalogChanged(derivedCachesChanged);
    return edited;
}

// Each such step has a target of its own instead of the shared proxy, so dropUndoStep can remove
// it without touching other steps. The returned pointer turns null once the step is gone.
QPointer<QObject> EditContext::registerDroppableUndoForCatalog(const QString &actionName,
                                                              std::function<void(EditContext &)> handler)
{
    UndoManager *manager = undo_.manager();
    if (!manager || !session_)
        return nullptr;
    // Owned by the step alone, so that it goes (on the main thread) when the step goes.
    auto target = std::make_shared<QObject>();
    QPointer<QObject> watched(target.get());
    QPointer<EditContext> self(this);
    // The closure's copy of the target keeps it alive after this function returns. The session id
    // is compared when the step runs, since the context may hold another catalog by then.
    manager->registerUndo(target.get(), [self, target, sessionID = session_->id(), handler = std::move(handler)] {
        if (self && self->session_ && self->session_->id() == sessionID)
            handler(*self);
    });
    manager->setActionName(actionName);
    return watched;
}

void EditContext::dropUndoStep(const QPointer<QObject> &target) const
{
    // Does nothing when the target is null, as after the step has already gone.
    if (UndoManager *manager = undo_.manager(); manager && target)
        manager->removeAllActions(target.data());
}

void EditContext::registerUndoForCatalog(const QString &actionName,
                                         std::function<void(EditContext &)> handler)
{
    UndoManager *manager = undo_.manager();
    if (!manager || !session_)
        return;
    QPointer<EditContext> self(this);
    manager->registerUndo(undo_.undoProxy.get(),
                          [self, sessionID = session_->id(), handler = std::move(handler)] {
                              // An undo kept from a catalog this window showed earlier does nothing.
                              if (self && self->session_ && self->session_->id() == sessionID)
                                  handler(*self);
                          });
    manager->setActionName(actionName);
}

// The snapshots are shared and const: the step can keep them for as long as it exists, and running
// it does not alter them.
void EditContext::registerRestore(std::shared_ptr<const ItemEditSnapshots> snapshots,
                                  const QString &actionName)
{
    registerUndoForCatalog(actionName, [snapshots = std::move(snapshots), actionName](EditContext &edit) {
        edit.restoreItemSnapshots(snapshots, actionName);
    });
}

// Serves undo and redo alike, since either one is a restore that registers its opposite under the
// same action name.
void EditContext::restoreItemSnapshots(const std::shared_ptr<const ItemEditSnapshots> &snapshots,
                                       const QString &actionName)
{
    if (!session_ || !snapshots)
        return;
    auto inverse = std::make_shared<ItemEditSnapshots>();
    std::vector<std::size_t> restoredPositions;
    // restore returns the inverse and fills restoredPositions with the places it touched; items
    // may have moved since the edit, so the positions of that time are not used.
    changeItemsLocally(browser_, *session_, [&](std::vector<BrowserItem> &items) {
        *inverse = snapshots->restore(items, catalogNow(), restoredPositions);
        // The snapshots hold none of the fields the originals are read from.
        browser_.noteItemsWriteKeepsOriginals();
    });
    // Nothing was put back, so no opposite step is registered and the status text stays as it was.
    if (inverse->empty())
        return;
    // The inverse goes first: while undoing it becomes the redo, while redoing the next undo_.
    registerRestore(inverse, actionName);
    // The inverse is still needed here and below, so it was passed above as a shared copy, not
    // moved as in editItems.
    refreshSearchTexts(*inverse, restoredPositions);
    browser_.noteCatalogChanged(derivedCachesNeedBuild(*inverse, browser_));
    browser_.selection().loadSelectedItemMetadata();
    const std::int64_t restored = std::int64_t(inverse->size());
    status_.setStatusText(QStringLiteral("Restored %1 item%2").arg(restored).arg(plural(restored)));
}

void EditContext::refreshSearchTexts(const ItemEditSnapshots &changes,
                                     const std::vector<std::size_t> &positions)
{
    // Orientation is not searched; only metadata reaches the path texts.
    if (changes.changedSearchedFields())
        browser_.sessionItems().updateSearchTextCaches(positions, changes.changedMetadata());
}

void EditContext::markItemChanged(std::int64_t itemIndex)
{
    markItemsChanged({itemIndex});
}

// Marks items without registering an undo step and without calling noteCatalogChanged; a caller
// that needs either has to see to it.
void EditContext::markItemsChanged(const std::vector<std::int64_t> &itemIndexes)
{
    if (!session_)
        return;
    std::vector<std::size_t> positions;
    positions.reserve(itemIndexes.size());
    for (const std::int64_t index : itemIndexes) {
        // The sign is tested before the cast, because a negative index would turn into a huge
        // unsigned one.
        if (index >= 0 && std::size_t(index) < session_->items().size())
            positions.push_back(std::size_t(index));
    }
    if (positions.empty())
        return;
    const double now = catalogNow();
    changeItemsLocally(browser_, *session_, [&](std::vector<BrowserItem> &items) {
        for (const std::size_t position : positions)
            ItemEditSnapshots::markChanged(items[position], now);
    });
    // Runs after the write and reads the items from the session again, so the search texts follow
    // the marked state.
    for (const std::size_t position : positions)
        browser_.sessionItems().updateSearchTextCache(session_->items()[position]);
}

// Returns true when the caller must give up. The activity completes the sentence, so it has to be
// worded to follow "before".
bool EditContext::refusesWhileWorking(const QString &activity)
{
    if (!status_.isWorking())
        return false;
    status_.setStatusText(QStringLiteral("Wait for the current operation to finish before ") + activity);
    return true;
}

void EditContext::addCatalogSetLibraryPath(const QString &path)
{
    const std::optional<QString> normalized = normalizedCatalogSetPath(path);
    if (!normalized || !session_)
        return;
    const auto commit = [this](QStringList paths) {
        writeLocally(browser_, [&] { session_->commitCatalogSetLibrary(std::move(paths)); });
    };
    // Ancestors are listed as well, so that a nested set does not stand without its parents. The
    // library is read again in each round because the commit of the previous round may have
    // extended it.
    for (const QString &ancestor : catalogSetAncestorPaths(*normalized)) {
        const QStringList &library = session_->catalogSetLibrary();
        const bool listed = std::any_of(library.begin(), library.end(), [&](const QString &entry) {
            // Case is ignored: with "Trips" listed, "trips" is not added and the listed spelling
            // stays.
            return equalIgnoringCase(entry, ancestor);
        });
        if (!listed)
            commit(session_->catalogSetLibrary() + QStringList{ancestor});
    }
    // Sorted as a copy and committed whole, also when no path was added.
    QStringList sorted = session_->catalogSetLibrary();
    sortNaturally(sorted);
    commit(std::move(sorted));
}

void EditContext::addCatalogFolderLibraryURLs(const QStringList &paths)
{
    if (!session_)
        return;
    QStringList library = session_->catalogFolderLibrary();
    bool appended = false;
    for (const QString &text : paths) {
        const std::optional<QString> folder = standardizedFolderPath(text);
        if (!folder)
            continue;
        // Linux names differ by case: "/Photos/Trip" and "/photos/trip" are two folders.
        const bool listed = std::any_of(library.begin(), library.end(), [&](const QString &entry) {
            // Each path lying in the other's tree means that they are the same folder; one
            // direction alone would also match a parent or a child. The search includes folders
            // appended earlier in this loop, so a repeated input is added once.
            return isSameOrDescendantPath(entry, *folder) && isSameOrDescendantPath(*folder, entry);
        });
        if (listed)
            continue;
        library.push_back(*folder);
        appended = true;
    }
    // Without a new folder the list is neither sorted nor committed. Otherwise the additions go in
    // with a single commit.
    if (!appended)
        return;
    sortNaturally(library);
    writeLocally(browser_, [&] { session_->commitCatalogFolderLibrary(std::move(library)); });
}

} // namespace pondlark
