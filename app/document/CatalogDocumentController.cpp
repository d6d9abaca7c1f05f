// The window's session changes, its command routing, its other controllers, and the reset of the
// browser for a catalog just installed.
#include "document/CatalogDocumentController.h"

#include "browser/BrowserLocalWrite.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSessionRegistry.h"
#include "document/CatalogDocumentControllerSupport.h"
#include "document/CatalogDocumentDiskChanges.h"
#include "document/CatalogDocumentOriginalOperations.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/EditContext.h"
#include "editing/ItemClipboardCommands.h"
#include "import/ImportSessionQueue.h"
#include "items/FolderPaths.h"
#include "maintenance/CatalogMaintenanceFolderSync.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "platform/OpenPanel.h"
#include "platform/UndoManager.h"
#include "slideshow/SlideshowLibraryController.h"

#include <QApplication>
#include <QFileInfo>

#include <algorithm>

namespace pondlark {

using namespace documentcontroller;


// Builds every part before the first installSession, because that call already reaches into
// imports_ and would find a null pointer otherwise. The window starts on a fresh, empty session,
// so session() has something to return from the beginning.
CatalogDocumentController::CatalogDocumentController(CatalogBrowserModel &browser, WindowStatusModel &status,
                                                     QObject *parent)
    : QObject(parent), browser_(browser), status_(status), holder_(std::make_shared<CatalogDocumentSession>())
{
    opening_ = std::make_unique<CatalogDocumentOpening>(*this);
    saving_ = std::make_unique<CatalogDocumentSaving>(*this);
    semantic_ = std::make_unique<CatalogDocumentSemantic>(*this);
    closing_ = std::make_unique<CatalogDocumentClosing>(*this);
    diskChanges_ = std::make_unique<CatalogDocumentDiskChanges>(*this);
    originals_ = std::make_unique<CatalogDocumentOriginals>(*this);
    imports_ = std::make_unique<CatalogDocumentImports>(*this);
    originalOperations_ = std::make_unique<CatalogDocumentOriginalOperations>(*this);
    // Connected to the holder rather than to a session, so this forwarding survives every later
    // session change.
    sessionConnection_ = connect(&holder_, &CatalogDocumentSessionHolder::objectWillChange, this,
                                 &CatalogDocumentController::objectWillChange);
    // Incoming and outgoing are the same session here, so the teardown block is skipped and only
    // the registry note, the browser and the observers are set up.
    installSession(holder_.session());
}

CatalogDocumentController::~CatalogDocumentController()
{
    // The parts outlive the controller: nothing they still run may reach it afterwards.
    if (maintenance_)
        maintenance_->setDocumentHooks({});
}

// Gives the maintenance parts callbacks into this window's other parts. The hooks capture this, so
// they hold only until the destructor replaces them with empty ones.
void CatalogDocumentController::attachMaintenance(CatalogMaintenanceParts &maintenance)
{
    // Kept as a plain pointer, not owned. The destructor still calls through it, so the
    // maintenance parts have to live longer than this controller.
    maintenance_ = &maintenance;
    MaintenanceDocumentHooks hooks;
    hooks.window = [this] { return window(); };
    hooks.isSavingCatalog = [this] { return saving_->isSavingCatalog(); };
    hooks.startPreviewBuild = [this](const std::vector<BrowserItem> &items) { saving_->startPreviewBuild(items, false); };
    hooks.recordImportFolderAccessGrants = [this](const std::vector<BrowserItem> &items) {
        return imports_->recordImportFolderAccessGrants(items);
    };
    hooks.scheduleIndexingAfterImport = [this](const std::vector<BrowserItem> &items) {
        imports_->scheduleIndexingAfterImport(items);
    };
    hooks.stopBuilds = [this] {
        saving_->stopPreviewBuild(true);
        semantic_->stopSemanticIndexBuild();
        semantic_->stopSemanticEmbeddingBuild();
    };
    // The commit counts as this window's own local write, which the observer in
    // observeGrantCommits ignores. Folder access therefore has to be activated here explicitly,
    // after the commit, so that the new grants are included.
    hooks.commitOriginalFolderAccessGrants = [this](std::vector<OriginalFolderAccessGrant> grants) {
        commitOriginalFolderAccessGrants(std::move(grants));
        activateOriginalFolderAccess();
    };
    // While a restore is held, canOpenCatalogInCurrentWindow answers false, so the window is not
    // reused for another catalog before the renames are saved or undone.
    hooks.setRestoreBeforeClose = [this](MaintenanceDocumentHooks::RestoreBeforeClose restore) {
        closing_->setPendingOriginalRenameRestore(std::move(restore));
    };
    maintenance.setDocumentHooks(std::move(hooks));
    originalOperations_->setRenames(maintenance.renames());
}

// Swaps the session this window shows. The old session's work is ended while the holder still
// returns it; then holder, browser, editing and slideshow get the new one, and observers and
// folder watches are attached last because they read session(). Callers that change catalogs
// follow this with resetBrowserForNewCatalog.
void CatalogDocumentController::installSession(std::shared_ptr<CatalogDocumentSession> session)
{
    // A copy of the shared pointer, which keeps the old session alive to the end of this method
    // even if the holder had its last reference.
    const auto outgoing = holder_.session();
    // Sessions are compared by id, so installing the current one again does not stop its saves,
    // imports or folder watches.
    if (outgoing->id() != session->id()) {
        // A save of the outgoing catalog can no longer end in this window.
        if (saving_->catalogSaveLifecycle().isRunning())
            saving_->stopSaving();
        // Takes the new session as an argument because session() still returns the outgoing one at
        // this point.
        closing_->settleBusyCloseForNewSession(*session);
        opening_->catalogOpenGate().invalidate();
        opening_->clearOpeningState();
        imports_->stopImports();
        imports_->stopFolderWatches();
        // Metadata an import read goes to the catalog it was read for.
        imports_->flushImportMetadata();
        // The outgoing catalog keeps the metadata read for it, even when no window shows it now.
        if (outgoing->applyMetadataOverlay() > 0)
            Q_EMIT outgoing->itemsDidCommit();
        browser_.setBulkImporting(false);
    }
    noteWindowShows(session->id());
    holder_.setSession(session);
    browser_.setSession(*session);
    if (edit_)
        edit_->context().setSession(session);
    if (slideshow_)
        slideshow_->session = session;
    // Has to come after holder_.setSession, since it connects to whatever session() returns.
    observeGrantCommits();
    imports_->restartFolderWatches();
    // Emitted last, so a listener finds the holder, browser, editing and slideshow all on the new
    // session.
    Q_EMIT sessionInstalled();
}

// Keeps a single connection, to the session now shown. The old one must be cut by hand: another
// window can keep the former session alive, and its commits would go on triggering this window. On
// the first call the connection is empty and disconnect does nothing.
void CatalogDocumentController::observeGrantCommits()
{
    disconnect(grantCommitConnection_);
    grantCommitConnection_ =
        connect(session().get(), &CatalogDocumentSession::originalFolderAccessGrantsDidCommit, this, [this] {
            // This window's own commit needs no reaction.
            if (browser_.isPerformingLocalMutation())
                return;
            // Reached when another window showing the same session commits grants. This window
            // then activates them too and reloads the selected item's metadata, which may have
            // become readable.
            activateOriginalFolderAccess();
            browser_.selection().loadSelectedItemMetadata();
        });
}

void CatalogDocumentController::commitOriginalFolderAccessGrants(
    std::vector<OriginalFolderAccessGrant> grants)
{
    // The lambda refers to the local grants by reference, so it has to run before this method
    // returns.
    writeLocally(browser_, [&] { session()->commitOriginalFolderAccessGrants(std::move(grants)); });
}

// Pairs each noteShown in the registry with a noteLeft. For show(A), show(A), show(B) the registry
// hears: A shown, nothing, A left, B shown. The destructor sends the last noteLeft, so the
// registry does not keep a pointer to a window that is gone.
struct CatalogDocumentController::SessionViewing {
    explicit SessionViewing(CatalogDocumentController *window) : window(window) {}
    ~SessionViewing()
    {
        if (shown)
            CatalogDocumentSessionRegistry::shared().noteLeft(*shown, window);
    }
    void show(const Uuid &sessionID)
    {
        // An empty optional equals no id, so the first call always goes on to register.
        if (shown == sessionID)
            return;
        auto &registry = CatalogDocumentSessionRegistry::shared();
        if (shown)
            registry.noteLeft(*shown, window);
        registry.noteShown(sessionID, window);
        shown = sessionID;
    }

    CatalogDocumentController *window;
    // Empty until the first show, which is why both noteLeft calls test it.
    std::optional<Uuid> shown;
};

void CatalogDocumentController::noteWindowShows(const Uuid &sessionID)
{
    // Made on the first install and then reused, as it remembers which session has to be left
    // next.
    if (!sessionViewing_)
        sessionViewing_ = std::make_shared<SessionViewing>(this);
    sessionViewing_->show(sessionID);
}

// Must run before installSession, while session() and the registry's window list still describe
// the outgoing catalog. This window is in that list itself, hence the comparison with this: a list
// of only this window unregisters the session, while this window plus another keeps it.
void CatalogDocumentController::leaveSessionForNewCatalog()
{
    auto &registry = CatalogDocumentSessionRegistry::shared();
    const auto windows = registry.windowsShowing(session()->id());
    // Another window still shows and edits this catalog: it must stay findable by path and id.
    const bool shownElsewhere = std::any_of(
        windows.begin(), windows.end(), [this](CatalogDocumentController *window) { return window != this; });
    if (!shownElsewhere)
        registry.unregisterSession(session().get());
}

// Turns this window into an empty, untitled one. Work on the old catalog is stopped and its
// registration settled before the new session goes in; the browser, selection and folder access
// are cleared afterwards.
void CatalogDocumentController::resetToNewCatalog(const QString &statusText)
{
    opening_->catalogOpenGate().invalidate();
    opening_->clearOpeningState();
    if (maintenance_)
        maintenance_->catalogReplaced();
    // Has to precede installSession below, which moves this window's registry note to the new
    // session.
    leaveSessionForNewCatalog();
    saving_->stopPreviewBuild(true);
    semantic_->stopSemanticIndexBuild();
    semantic_->stopSemanticEmbeddingBuild();
    semantic_->cancelC2PAVerification();
    if (browser_.scans().hasOriginalFileSizeRefreshTask())
        browser_.scans().stopAvailabilityRefresh();

    installSession(std::make_shared<CatalogDocumentSession>());
    resetBrowserForNewCatalog({});
    browser_.presentationSelection().clearPresentationSelection();
    browser_.selection().setPreviewItemID(std::nullopt);
    // Follows the reset above, which activates access for the new session; whatever is still open
    // from the former catalog ends here.
    originalFolderAccess_.stopAccessingAll();

    status_.setIsWorking(false);
    status_.setWorkProgressText(std::nullopt);
    status_.setProgressFraction(std::nullopt);
    // Set last, so no earlier step of this reset can overwrite the message.
    status_.setStatusText(statusText);
}

// Decides whether a command may reuse this window or needs a new one. Content, unsaved changes, a
// saved location and running work each rule it out: an unsaved catalog without items but with one
// smart set counts as used, and so does an empty catalog that has a file.
bool CatalogDocumentController::canOpenCatalogInCurrentWindow() const
{
    const CatalogDocumentSession &current = *session();
    const bool holdsNothing = current.items().empty() && current.savedSlideshows().empty() &&
                              current.originalFolderAccessGrants().empty() &&
                              current.catalogSetLibrary().isEmpty() &&
                              current.catalogFolderLibrary().isEmpty() && current.smartSets().empty();
    // Work that may not show in the status: an import waiting its turn, a build, a sync.
    const bool runsNothing =
        !ImportSessionQueue::shared().hasJobs(imports_->importQueueOwnerID()) &&
        !(maintenance_ && maintenance_->folderSync().hasFolderSyncTask()) && !saving_->isPreviewBuildRunning() &&
        !semantic_->semanticIndexBuild().isRunning() && !semantic_->semanticEmbeddingBuild().isRunning() &&
        !semantic_->c2paVerification().isRunning() && !browser_.scans().hasOriginalFileSizeRefreshTask() &&
        !closing_->hasPendingOriginalRenameRestore();
    return holdsNothing && !current.hasUnsavedChanges() && !current.savedCatalogURL() &&
           !status_.isWorking() && !saving_->isSavingCatalog() && runsNothing;
}

QString CatalogDocumentController::catalogDisplayName() const
{
    const CatalogDocumentSession &current = *session();
    if (current.savedCatalogURL())
        return lastPathComponent(*current.savedCatalogURL());
    // Only items count here: an unsaved catalog that holds just a slideshow still shows the
    // application name.
    return current.items().empty() ? QStringLiteral("Pondlark") : QStringLiteral("Untitled Catalog");
}

// Routes a command to the part that carries it out. Opening a session or a chosen file replaces
// what this window shows, while external files and new catalogs first ask
// canOpenCatalogInCurrentWindow.
void CatalogDocumentController::performWindowCommand(const Command &command)
{
    using Kind = Command::Kind;
    switch (command.kind) {
    case Kind::openCatalogSession:
        openCatalogSession(command.sessionID);
        return;
    case Kind::openCatalogFile:
    case Kind::openRecentCatalog:
        opening_->openCatalog(command.url);
        return;
    // When this window is in use, the command is passed on as openCatalogFile, which loads without
    // asking about reuse again, so the request cannot keep spawning windows.
    case Kind::openExternalCatalogFile:
        if (canOpenCatalogInCurrentWindow())
            opening_->openCatalog(command.url);
        else
            openInNewCommandWindow(Command::withURL(Kind::openCatalogFile, command.url));
        return;
    case Kind::importMediaURLs:
        imports_->importMedia(command.urls);
        return;
    case Kind::newCatalog:
        if (canOpenCatalogInCurrentWindow())
            resetToNewCatalog(QStringLiteral("New catalog"));
        else
            openInNewCommandWindow(Command::of(Kind::newCatalog));
        return;
    case Kind::openIViewCatalog:
        chooseIViewCatalogToOpen();
        return;
    }
}

// Without a window opener the command is dropped. The random id makes every request distinct, even
// when the same command is sent twice.
void CatalogDocumentController::openInNewCommandWindow(const Command &command)
{
    if (windowOpener_)
        windowOpener_->openWindow(mainBrowserCommandWindowGroup,
                                  PondlarkWindowRequest{Uuid::random(), command});
}

void CatalogDocumentController::stopBackgroundWorkForNewCatalog()
{
    opening_->catalogOpenGate().invalidate();
    opening_->clearOpeningState();
    stopBuildsForAnotherCatalog();
}

// The order matters: the browser reset and the stamp both describe the session that installSession
// has just put in place.
void CatalogDocumentController::takeOverSession(std::shared_ptr<CatalogDocumentSession> session)
{
    installSession(session);
    resetBrowserForNewCatalog({});
    // The stamp belongs to the catalog now shown; without it outside changes go unnoticed, or are
    // measured against the catalog this window showed before.
    opening_->setLastKnownCatalogStamp(databaseStamp(session->savedCatalogURL()));
}

// The lookup comes before anything is stopped, so an unknown id leaves the current catalog and its
// builds as they were and only changes the status text.
void CatalogDocumentController::openCatalogSession(const Uuid &sessionID)
{
    auto found = CatalogDocumentSessionRegistry::shared().sessionForID(sessionID);
    if (!found) {
        status_.setStatusText(QStringLiteral("Could not open matching catalog window"));
        return;
    }
    stopBackgroundWorkForNewCatalog();
    takeOverSession(found);
    const auto &url = found->savedCatalogURL();
    status_.setStatusText(url ? QStringLiteral("Opened another window for ") + url->toLocalFile()
                              : QStringLiteral("Opened another window for the current unsaved catalog"));
}

// Registers the session before handing out its id, because openCatalogSession in the receiving
// window finds it only through the registry. Without content there is nothing to share, and the
// result is empty.
std::optional<CatalogDocumentController::Command> CatalogDocumentController::commandForNewWindow()
{
    if (!session()->hasContent())
        return std::nullopt;
    CatalogDocumentSessionRegistry::shared().registerSessionID(session());
    return Command::openCatalogSession(session()->id());
}

// The panel answers later, when this window may already be closed, so the callback holds a
// QPointer that turns null with the controller. An empty list does nothing, and only the first of
// several URLs is opened.
void CatalogDocumentController::chooseCatalogToOpen()
{
    QPointer<CatalogDocumentController> weak(this);
    OpenPanelCoordinator::shared().begin(OpenPanelKind::catalog,
                                window_ ? window_.data() : QApplication::activeWindow(),
                                [weak](QList<QUrl> urls) {
                                    if (weak && !urls.isEmpty())
                                        weak->opening().openCatalogFromPanel(urls.first());
                                });
}

void CatalogDocumentController::chooseIViewCatalogToOpen()
{
    QPointer<CatalogDocumentController> weak(this);
    OpenPanelCoordinator::shared().begin(OpenPanelKind::iViewCatalog,
                                window_ ? window_.data() : QApplication::activeWindow(),
                                [weak](QList<QUrl> urls) {
                                    if (weak && !urls.isEmpty())
                                        weak->opening().openIViewCatalogFromPanel(urls.first());
                                });
}

// The delegated constructor installs the first session while edit and slideshow are not yet
// attached, so both receive it here. Later changes reach them through installSession.
CatalogDocumentController::CatalogDocumentController(CatalogBrowserModel &browser,
                                                     CatalogEditController &edit,
                                                     SlideshowLibraryController &slideshow,
                                                     WindowStatusModel &status, CatalogUndoCoordinator &undo,
                                                     QObject *parent)
    : CatalogDocumentController(browser, status, parent)
{
    edit_ = &edit;
    slideshow_ = &slideshow;
    undo_ = &undo;
    edit.context().setSession(session());
    slideshow.session = session();
    edit.context().setRecordDiskChangeHandler([this](const CatalogDiskChange &change) { diskChanges_->record(change); });
}

// Stops work tied to the catalog being left, without touching the session itself. The clipboard's
// image copy is included only when an edit controller is attached.
void CatalogDocumentController::stopBuildsForAnotherCatalog()
{
    saving_->stopPreviewBuild(true);
    semantic_->stopSemanticIndexBuild();
    semantic_->stopSemanticEmbeddingBuild();
    if (edit_)
        edit_->clipboard().cancelImageCopy();
    // The task is only cancelled: its late result finds another generation and is dropped.
    if (browser_.scans().hasOriginalFileSizeRefreshTask())
        browser_.scans().stopAvailabilityRefresh();
}

void CatalogDocumentController::clearWindowUndo()
{
    if (!undo_)
        return;
    // The cast gives null for a missing manager or one of another type, and then nothing is
    // cleared.
    if (auto *manager = qobject_cast<UndoManager *>(undo_->undoManager.data()))
        manager->removeAllActions();
}

// Expects the new session to be installed already, since missing originals, first item and folder
// grants are all read from session(). Callers may fill other fields of install, but these two are
// overwritten here.
void CatalogDocumentController::resetBrowserForNewCatalog(BrowserSessionInstall install)
{
    if (maintenance_)
        maintenance_->catalogReplaced();
    install.missingOriginals = session()->observedMissingOriginalItemIDs();
    const auto &items = session()->items();
    // With items A and B this is A's id; an empty catalog gives no id, which also avoids calling
    // front() on an empty list.
    install.firstItemID = items.empty() ? std::nullopt : std::optional<Uuid>(items.front().id);
    browser_.installSession(std::move(install));
    activateOriginalFolderAccess();
    status_.setIsWorking(false);
    status_.setWorkProgressText(std::nullopt);
    status_.setProgressFraction(std::nullopt);
    // Undo never reaches into the catalog shown before.
    clearWindowUndo();
}

// Works from the grants the session holds at the moment of the call, so it has to follow a session
// change or a grant commit, not precede it.
void CatalogDocumentController::activateOriginalFolderAccess()
{
    originalFolderAccess_.activate(session()->originalFolderAccessGrants());
}

} // namespace pondlark
