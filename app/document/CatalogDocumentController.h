// One window's catalog from start to end: the session it shows, the window commands, and the parts
// it owns for opening, saving, the semantic passes, imports and closing. Main thread only.
#pragma once

// moc cannot parse the standard library's concepts, which some of these reach; it needs none of them.
#ifndef Q_MOC_RUN
#include "catalog/CatalogDocumentSessionHolder.h"
#include "catalog/OriginalFolderAccessManager.h"
#include "document/PondlarkWindowCommand.h"
#endif
#include "document/CatalogDocumentClosing.h"
#include "document/CatalogDocumentImports.h"
#include "document/CatalogDocumentOpening.h"
#include "document/CatalogDocumentOriginals.h"
#include "document/CatalogDocumentSaving.h"
#include "document/CatalogDocumentSemantic.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace pondlark {

class CatalogBrowserModel;
class WindowStatusModel;
class CatalogEditController;
class CatalogUndoCoordinator;
class SlideshowLibraryController;
class CatalogDocumentDiskChanges;
class CatalogMaintenanceParts;
class CatalogDocumentOriginalOperations;
struct BrowserItemSorter;
struct BrowserSessionInstall;

class CatalogDocumentController : public QObject {
    Q_OBJECT

public:
    using Command = PondlarkWindowCommandDispatcher::Command;

    // The browser's session is replaced at once by the controller's own empty one.
    CatalogDocumentController(CatalogBrowserModel &browser, WindowStatusModel &status,
                              QObject *parent = nullptr);
    ~CatalogDocumentController() override;

    CatalogBrowserModel &browser() const { return browser_; }
    WindowStatusModel &status() const { return status_; }
    const std::shared_ptr<CatalogDocumentSession> &session() const { return holder_.session(); }
    CatalogDocumentSessionHolder &sessionHolder() { return holder_; }
    OriginalFolderAccessManager &originalFolderAccess() { return originalFolderAccess_; }

    // Where new command windows open; none leaves them unopened.
    void setWindowOpener(WindowOpener *opener) { windowOpener_ = opener; }
    // The window that panels and sheets attach to.
    void setWindow(QWidget *window) { window_ = window; }
    QWidget *window() const { return window_; }
    // None for a controller made without the window's other controllers.
    CatalogEditController *edit() const { return edit_; }
    // The window's maintenance parts, which the controller hands what they need of it and tells
    // when its catalog is replaced or closes; none until the window's controllers attach them.
    void attachMaintenance(CatalogMaintenanceParts &maintenance);
    CatalogMaintenanceParts *maintenance() const { return maintenance_; }

    // The window's controllers: the edit and presentation controllers follow the installed session,
    // and the window's undo is emptied whenever a catalog replaces another.
    CatalogDocumentController(CatalogBrowserModel &browser, CatalogEditController &edit,
                              SlideshowLibraryController &slideshow, WindowStatusModel &status,
                              CatalogUndoCoordinator &undo, QObject *parent = nullptr);

    // The parts the controller owns: each keeps its own state and reaches the rest through this face.
    CatalogDocumentOpening &opening() { return *opening_; }
    const CatalogDocumentOpening &opening() const { return *opening_; }
    CatalogDocumentSaving &saving() { return *saving_; }
    const CatalogDocumentSaving &saving() const { return *saving_; }
    CatalogDocumentSemantic &semantic() { return *semantic_; }
    const CatalogDocumentSemantic &semantic() const { return *semantic_; }
    CatalogDocumentImports &imports() { return *imports_; }
    const CatalogDocumentImports &imports() const { return *imports_; }
    CatalogDocumentClosing &closing() { return *closing_; }
    const CatalogDocumentClosing &closing() const { return *closing_; }
    CatalogDocumentDiskChanges &diskChanges() { return *diskChanges_; }
    CatalogDocumentOriginals &originals() { return *originals_; }
    const CatalogDocumentOriginals &originals() const { return *originals_; }
    // None for a controller made without the window's other controllers.
    CatalogUndoCoordinator *undo() const { return undo_; }
    // The one reconciliation at open and the one finish after a save of the operations on originals.
    CatalogDocumentOriginalOperations &originalOperations() { return *originalOperations_; }

    using SaveCompletion = CatalogDocumentSaving::SaveCompletion;
    using SavePanelPresenter = CatalogDocumentSaving::SavePanelPresenter;
    using PreviewBuildRunner = CatalogDocumentSaving::PreviewBuildRunner;
    using CollectionExportPresenter = CatalogDocumentSaving::CollectionExportPresenter;
    using ImportCompletion = CatalogDocumentImports::ImportCompletion;
    using ProgressiveImportRunner = CatalogDocumentImports::ProgressiveImportRunner;
    using CloseCompletion = CatalogDocumentClosing::CloseCompletion;
    using RenameRestore = CatalogDocumentClosing::RenameRestore;
    using OperationsReconciliation = CatalogDocumentOpening::OperationsReconciliation;
    using WorkAfterOpen = CatalogDocumentOpening::WorkAfterOpen;

    // Session and window.
    void installSession(std::shared_ptr<CatalogDocumentSession> session);
    bool canOpenCatalogInCurrentWindow() const;
    QString catalogDisplayName() const;
    void performWindowCommand(const Command &command);
    void openCatalogSession(const Uuid &sessionID);
    std::optional<Command> commandForNewWindow();
    void chooseCatalogToOpen();
    void chooseIViewCatalogToOpen();
    void resetToNewCatalog(const QString &statusText);

    // Folder access of the originals.
    void commitOriginalFolderAccessGrants(std::vector<OriginalFolderAccessGrant> grants);
    void activateOriginalFolderAccess();
    // Where the panel that grants access to a folder of originals starts.
    std::optional<QUrl> suggestedOriginalAccessFolder(const std::optional<BrowserItem> &item) const;
    // The deepest folder holding every available original, compared ignoring case.
    std::optional<QUrl> commonOriginalsFolder() const;
    // Whether at least half of the available originals lie in the folder or below it.
    bool countOriginalsInsideFolder(const QUrl &folder) const;
    // Deep enough to suggest: four components or more, not the users folder, a home folder or the
    // top of a mounted disk.
    static bool isSuggestibleAccessFolder(const QUrl &folder);

Q_SIGNALS:
    void objectWillChange();
    // After a session became the window's catalog, for the window's other controllers.
    void sessionInstalled();
    // Each import the window accepted, before it is queued.
    void mediaImportRequested(const QList<QUrl> &urls);
    // After a save ended with the catalog written to url: for the work that waited for a save of
    // this catalog (renames, written rotation journals, the sign-up prompt).
    void catalogSaved(const QUrl &url);
    void watchedFolderPathsChanged();

private:
    // The opening part installs what it read, and replaces the window's catalog, through these.
    friend class CatalogDocumentOpening;

    void openInNewCommandWindow(const Command &command);
    void stopBackgroundWorkForNewCatalog();
    void takeOverSession(std::shared_ptr<CatalogDocumentSession> session);
    // The browser starts the session just installed afresh; an open passes what it prepared.
    void resetBrowserForNewCatalog(BrowserSessionInstall install);
    void observeGrantCommits();

    CatalogBrowserModel &browser_;
    WindowStatusModel &status_;
    CatalogDocumentSessionHolder holder_;
    OriginalFolderAccessManager originalFolderAccess_;
    QMetaObject::Connection sessionConnection_;
    QMetaObject::Connection grantCommitConnection_;
    WindowOpener *windowOpener_ = nullptr;
    QPointer<QWidget> window_;
    // Made in the constructor, the opening part first: the session installed then stops its work.
    std::unique_ptr<CatalogDocumentOpening> opening_;
    std::unique_ptr<CatalogDocumentSaving> saving_;
    std::unique_ptr<CatalogDocumentSemantic> semantic_;
    std::unique_ptr<CatalogDocumentClosing> closing_;
    std::unique_ptr<CatalogDocumentDiskChanges> diskChanges_;
    std::unique_ptr<CatalogDocumentOriginals> originals_;
    std::unique_ptr<CatalogDocumentOriginalOperations> originalOperations_;

    // The window's place among a session's viewers.
    struct SessionViewing;
    void leaveSessionForNewCatalog();
    void noteWindowShows(const Uuid &sessionID);
    std::shared_ptr<SessionViewing> sessionViewing_;

    void stopBuildsForAnotherCatalog();
    void clearWindowUndo();

    CatalogEditController *edit_ = nullptr;
    SlideshowLibraryController *slideshow_ = nullptr;
    CatalogUndoCoordinator *undo_ = nullptr;
    CatalogMaintenanceParts *maintenance_ = nullptr;

    // Last, so the import runs end first, while everything they reach is still there.
    std::unique_ptr<CatalogDocumentImports> imports_;
};

} // namespace pondlark
