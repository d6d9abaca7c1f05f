// What every edit of a window's catalog works on: the browser, the window status, the undo
// coordinator and the session the window shows; and the few steps all edits share (the write of
// items with its undo, the change marks, the commits of the set and folder lists, the one way
// items leave the session). The edit parts and the free-function commands of the editing area
// take it; none of them reaches another part through it. Main thread only.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "records/Uuid.h"
#endif

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace pondlark {

struct BrowserItem;
class CatalogBrowserModel;
class CatalogDocumentSession;
class CatalogUndoCoordinator;
class ItemEditSnapshots;
struct CatalogDiskChange;
struct RemovedCatalogItem;
class WindowStatusModel;

class EditContext : public QObject {
    Q_OBJECT

public:
    using ImportCompletion = std::function<void(std::vector<BrowserItem>)>;
    using CopiedFileImport = std::function<void(const QList<QUrl> &urls, ImportCompletion completion)>;

    EditContext(CatalogBrowserModel &browser, WindowStatusModel &status, CatalogUndoCoordinator &undo,
                std::shared_ptr<CatalogDocumentSession> session);
    ~EditContext() override;

    CatalogBrowserModel &browser() const { return browser_; }
    WindowStatusModel &status() const { return status_; }
    CatalogUndoCoordinator &undo() const { return undo_; }
    // The document controller replaces it whenever it installs another catalog.
    const std::shared_ptr<CatalogDocumentSession> &session() const { return session_; }
    void setSession(std::shared_ptr<CatalogDocumentSession> session) { session_ = std::move(session); }

    // The window's import of copied originals (Paste Items Into Folder and its redo); does nothing
    // until the window wires it.
    void setImportCopiedFileURLsHandler(CopiedFileImport handler)
    {
        importCopiedFileURLs_ = std::move(handler);
    }
    void importCopiedFileURLs(const QList<QUrl> &urls, ImportCompletion completion) const
    {
        importCopiedFileURLs_(urls, std::move(completion));
    }

    // Told of every command that moved originals on disk, so that a saved catalog's package agrees
    // with the disk before the command returns (CatalogDiskChangeRows); does nothing until the
    // document controller wires it.
    void setRecordDiskChangeHandler(std::function<void(const CatalogDiskChange &)> handler)
    {
        recordDiskChange_ = std::move(handler);
    }
    void recordDiskChange(const CatalogDiskChange &change) const { recordDiskChange_(change); }

    // The edit every field command of the selection runs: the change on each selected item of
    // the session, in one write of the session's items (one revision, one commit), each item
    // marked changed unless marksChanged is false, one undo step under the action name and one
    // catalog-changed call. Returns how many items it changed; with none selected, nothing
    // happens at all.
    std::int64_t applySelectionEdit(const std::function<void(BrowserItem &)> &change,
                                    const QString &actionName, bool marksChanged = true);
    // The write, marks, undo step and hook of one edit of the items at the session positions,
    // changed in the order given; every position passed counts as edited, so callers pass only
    // those the change alters.
    std::int64_t editItems(const std::vector<std::size_t> &indexes,
                           const std::function<void(BrowserItem &)> &change, const QString &actionName,
                           bool marksChanged);
    // The undo and redo of every such edit: registers its own inverse first (when any item is
    // still there), then puts the kept fields back and says "Restored <n> item<s>".
    void restoreItemSnapshots(const std::shared_ptr<const ItemEditSnapshots> &snapshots,
                              const QString &actionName);
    // Stamps the item at the session position as changed; a position outside the items does nothing.
    void markItemChanged(std::int64_t itemIndex);
    // The same for many items in one write of the items.
    void markItemsChanged(const std::vector<std::int64_t> &itemIndexes);
    // Adds the normalised set path and the sets it is nested in to the catalog's set list, unless
    // an entry equal ignoring case is there, then keeps the list in natural order.
    void addCatalogSetLibraryPath(const QString &path);
    // Adds the standardized folder paths not yet listed (ignoring case) and keeps the list sorted.
    void addCatalogFolderLibraryURLs(const QStringList &paths);
    // While the window works, says "Wait for the current operation to finish before <activity>"
    // and returns true: the command then does nothing.
    bool refusesWhileWorking(const QString &activity);
    // Registers the handler as the inverse of the current edit under the action name; it runs only
    // while the window still shows the catalog it was registered for.
    void registerUndoForCatalog(const QString &actionName, std::function<void(EditContext &)> handler);
    // The same against a target of the step's own, for the opposite step of a pass, registered
    // while the undo manager runs before the pass has ended: dropUndoStep(target) takes that
    // step alone away once the pass found nothing it could act on.
    QPointer<QObject> registerDroppableUndoForCatalog(const QString &actionName,
                                                     std::function<void(EditContext &)> handler);
    void dropUndoStep(const QPointer<QObject> &target) const;

    // The one way items leave the session: removes the items at the storage positions (others
    // and repeats ignored) in one write, hands the selection, focus and preview on to items that
    // stay, and with registersUndo registers one undo step under the action name that puts them
    // back where they were. Publishes no status; returns how many went.
    std::int64_t removeItemsWithUndo(const std::vector<std::size_t> &indexes, const QString &actionName,
                                     bool registersUndo);
    // Puts back the records whose items are not in the session, at their former positions, and
    // selects them; with registersRedo, the redo removes them again.
    void restoreCatalogItems(const std::vector<RemovedCatalogItem> &records, const QString &actionName,
                             bool registersRedo);
    void removeItemIDsAgain(const std::vector<Uuid> &ids, const QString &actionName);

    // The stop of the pass over many files that runs (EditFilePass), none between passes; the
    // context asks it to stop when it goes, so that a closed window's pass writes no more files.
    const std::shared_ptr<std::stop_source> &filePassStop() const { return filePassStop_; }
    void setFilePassStop(std::shared_ptr<std::stop_source> stop);

Q_SIGNALS:
    // Before a change of the state the window's commands read.
    void objectWillChange();
    // A pass over many files has ended and its finish has run.
    void filePassEnded();

private:
    void registerRestore(std::shared_ptr<const ItemEditSnapshots> snapshots, const QString &actionName);
    void refreshSearchTexts(const ItemEditSnapshots &changes, const std::vector<std::size_t> &positions);

    CatalogBrowserModel &browser_;
    WindowStatusModel &status_;
    CatalogUndoCoordinator &undo_;
    std::shared_ptr<CatalogDocumentSession> session_;
    std::shared_ptr<std::stop_source> filePassStop_;
    CopiedFileImport importCopiedFileURLs_ = [](const QList<QUrl> &, ImportCompletion) {};
    std::function<void(const CatalogDiskChange &)> recordDiskChange_ = [](const CatalogDiskChange &) {};
};

} // namespace pondlark
