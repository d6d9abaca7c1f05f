// One window's catalog from start to end: the session it shows, the window commands, opening a
// package in the background and installing what was read. Main thread only.
#pragma once

// moc cannot parse the standard library's concepts, which some of these reach; it needs none of them.
#ifndef Q_MOC_RUN
#include "browser/SidebarFacet.h"
#include "catalog/BusyCloseIntent.h"
#include "catalog/CatalogDocumentSessionHolder.h"
#include "catalog/CatalogOpenRequestGate.h"
#include "catalog/CatalogOpeningTracker.h"
#include "catalog/CatalogSaveLifecycle.h"
#include "document/CatalogOpenPreparation.h"

#include <chrono>
#include <set>
#include <stop_token>
#include <unordered_set>
#include <utility>
#include <vector>
#include "catalog/OriginalFolderAccessManager.h"
#include "document/PondlarkWindowCommand.h"
#include "records/CatalogEnumerations.h"
#endif
// New catalog, closing, the import entry and reloads.
#ifndef Q_MOC_RUN
#include "import/ImportRunDriver.h"
#include "items/MetadataOverlay.h"
#endif

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "document/CatalogDocumentSaving.h"
#include "document/CatalogDocumentSemantic.h"

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace pondlark {

class CatalogBrowserModel;
class WindowStatusModel;
class CatalogEditController;
class CatalogUndoCoordinator;
class SlideshowLibraryController;
struct BrowserItemSorter;
struct BrowserSessionInstall;
class ShownAlert;
struct AlertContent;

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
    CatalogOpenRequestGate &catalogOpenGate() { return catalogOpenGate_; }
    const CatalogOpeningTracker &openingTracker() const { return openingTracker_; }
    const std::optional<CatalogOpeningState> &openingCatalog() const { return openingCatalog_; }
    const std::optional<CatalogFileStamp> &lastKnownCatalogStamp() const { return lastKnownCatalogStamp_; }
    BusyCloseIntent &busyCloseIntent() { return busyCloseIntent_; }
    // Told false when a session change drops the close that waited.
    void setBusyCloseCompletion(std::function<void(bool)> completion)
    {
        busyCloseCompletion_ = std::move(completion);
    }

    // Where new command windows open; none leaves them unopened.
    void setWindowOpener(WindowOpener *opener) { windowOpener_ = opener; }
    // The window that panels and sheets attach to.
    void setWindow(QWidget *window) { window_ = window; }
    QWidget *window() const { return window_; }
    // None for a controller made without the window's other controllers.
    CatalogEditController *edit() const { return edit_; }
    void setLastKnownCatalogStamp(std::optional<CatalogFileStamp> stamp) { lastKnownCatalogStamp_ = std::move(stamp); }

    // Session and window.
    void installSession(std::shared_ptr<CatalogDocumentSession> session);
    bool canOpenCatalogInCurrentWindow() const;
    QString catalogDisplayName() const;
    void performWindowCommand(const Command &command);
    void openCatalogSession(const Uuid &sessionID);
    std::optional<Command> commandForNewWindow();
    void chooseCatalogToOpen();
    void chooseIViewCatalogToOpen();
    void commitOriginalFolderAccessGrants(std::vector<OriginalFolderAccessGrant> grants);

    // Opening.
    void openCatalog(const QUrl &url);
    void openCatalogFromPanel(const QUrl &url);
    void openCatalogPackage(const QUrl &url);
    bool showAlreadyOpenCatalog(const QUrl &url);
    CatalogOpenRequestGate::Context openGateContext() const;
    bool acceptOpenResult(const CatalogOpenRequestGate::Ticket &ticket);
    void beginOpeningState(const CatalogOpenRequestGate::Ticket &ticket);
    void advanceOpeningState(const CatalogOpenRequestGate::Ticket &ticket, const QString &phase,
                             std::optional<std::int64_t> itemCount);
    void finishOpeningState(const CatalogOpenRequestGate::Ticket &ticket);
    void clearOpeningState();
    // The Stop Processing action for an open in progress.
    void stopOpening();

    // Installing.
    void installLoadedCatalog(PondlarkCatalogDocument document, const QUrl &catalogURL,
                              std::optional<CatalogOpenPreparation> preparation,
                              const BrowserItemSorter &sorter, std::int64_t fileSizeRevision);
    void activateOriginalFolderAccess();

    void presentCatalogOpenFailure(const std::exception &error, const QUrl &catalogURL);

    // The parts the controller owns: each keeps its own state and reaches the rest through this face.
    CatalogDocumentSaving &saving() { return *saving_; }
    const CatalogDocumentSaving &saving() const { return *saving_; }
    CatalogDocumentSemantic &semantic() { return *semantic_; }
    const CatalogDocumentSemantic &semantic() const { return *semantic_; }

    using SaveCompletion = CatalogDocumentSaving::SaveCompletion;
    using SavePanelPresenter = CatalogDocumentSaving::SavePanelPresenter;
    using PreviewBuildRunner = CatalogDocumentSaving::PreviewBuildRunner;
    using CollectionExportPresenter = CatalogDocumentSaving::CollectionExportPresenter;

    // ---- New catalog, closing, the import entry and reloads after outside changes ----
    // Told true when the window may close, false when it stays; called exactly once.
    using CloseCompletion = std::function<void(bool mayClose)>;
    using ImportCompletion = std::function<void(const std::vector<BrowserItem> &)>;
    // The stages of an import after its plan is ready (adding, previews, metadata, fingerprints);
    // done runs once they have ended. Without one an import ends after its preparation.
    using ProgressiveImportRunner = std::function<void(ImportRunValues values, std::function<void()> done)>;
    // Moves renamed originals back; told whether that succeeded.
    using RenameRestore = std::function<void(std::function<void(bool restored)>)>;

    void resetToNewCatalog(const QString &statusText);
    void closeCatalog();
    void finishCloseRequest(bool saved);
    void requestWindowClose(QWidget *window, BusyCloseIntent::Origin origin, bool skipsUnsavedPrompt,
                            CloseCompletion completion);
    void repeatWindowCloseRequest(QWidget *window);
    BusyCloseWorkSnapshot busyCloseWorkSnapshot() const;
    void releaseStaleWorkingState();
    // The two 0.5 s ticks of a waiting close; each answers whether its timer goes on.
    bool refreshBusyCloseAlertText(const Uuid &token);
    bool pollBusyClose(const Uuid &token);
    void stopProcessing();
    bool isUnsavedCloseDecisionInFlight() const { return unsavedCloseDecisionInFlight_; }
    // A rename applied to the originals but not yet saved; none once saved or restored.
    void setPendingOriginalRenameRestore(RenameRestore restore) { pendingRenameRestore_ = std::move(restore); }
    void restoreRenamedOriginalsBeforeClose(CloseCompletion completion);

    void importMedia(const QList<QUrl> &urls, std::optional<QString> targetSetPath = std::nullopt,
                     std::optional<QString> labelText = std::nullopt, ImportCompletion completion = {});
    void stopImports();
    // A batch of metadata an import read, for the session it ran against.
    void receiveImportMetadataBatch(MetadataOverlay batch, std::unordered_map<Uuid, std::int64_t> positions,
                                    const Uuid &sessionID);
    void flushImportMetadata();
    bool hasScheduledImportMetadataFlush() const;
    const MetadataOverlay &pendingImportMetadata() const;
    const Uuid &importQueueOwnerID() const { return importQueueOwnerID_; }
    void setProgressiveImportRunner(ProgressiveImportRunner runner) { progressiveImportRunner_ = std::move(runner); }
    bool hasRunningImportTasks() const { return !mediaImportTasks_.empty(); }
    // The folder sync that runs now, with the way to stop it.
    void setFolderSyncTask(const QString &folderPath, std::function<void()> cancel);
    bool hasFolderSyncTask() const { return static_cast<bool>(folderSyncTask_); }
    const std::optional<QString> &syncingFolderPath() const { return syncingFolderPath_; }
    const Uuid &folderSyncGeneration() const { return folderSyncGeneration_; }
    void cancelFolderSync();
    void endFolderSync();

    void checkCatalogChangedOnDisk();
    bool hasBackgroundCatalogWork() const;
    // An outside change seen while background work ran, decided once that work has ended.
    bool hasDeferredCatalogChangeCheck() const { return !deferredChangeCheck_.isNull(); }
    // ---- end of new catalog, closing, import and reloads ----

    // ---- The window's other controllers, the work after an open, recoveries and folder access ----
    // The window's controllers: the edit and presentation controllers follow the installed session,
    // and the window's undo is emptied whenever a catalog replaces another.
    CatalogDocumentController(CatalogBrowserModel &browser, CatalogEditController &edit,
                              SlideshowLibraryController &slideshow, WindowStatusModel &status,
                              CatalogUndoCoordinator &undo, QObject *parent = nullptr);
    // Reconcile what an interrupted batch rename or rotation write left of the catalog at the URL;
    // the subsystems that keep those journals fill them in. Without one nothing is reconciled.
    using RenameRecovery =
        std::function<void(const QUrl &catalogURL, const std::unordered_map<Uuid, QUrl> &referencesByItemID)>;
    using WriteRotationRecovery = std::function<void(const QUrl &catalogURL)>;
    void setRenameRecovery(RenameRecovery recovery) { renameRecovery_ = std::move(recovery); }
    void setWriteRotationRecovery(WriteRotationRecovery recovery) { writeRotationRecovery_ = std::move(recovery); }
    // Both return at once; the recovery runs on a later turn of the main thread.
    void startRenameRecoveryAtOpen(const QUrl &catalogURL, std::unordered_map<Uuid, QUrl> referencesByItemID);
    void startWriteRotationRecoveryAtOpen(const QUrl &catalogURL);

    // What an open or reload starts once its catalog is installed: previews, stored labels,
    // indexing and the availability of the originals.
    struct WorkAfterOpen {
        std::int64_t thumbnailCacheCount = 0;
        std::int64_t itemCount = 0;
        std::vector<BrowserItem> missingPreviewItems;
        std::vector<Uuid> itemIDs;
    };
    static WorkAfterOpen workAfterOpen(const PondlarkCatalogDocument &document,
                                       std::optional<CatalogOpenPreparation> &preparation);
    void startWorkAfterOpen(WorkAfterOpen work);
    // Whether an open builds the previews still missing: always up to 100 of them, and more unless
    // the package's thumbnails cover at least 99 % of the items.
    static bool buildsPreviewsAtOpen(std::int64_t missingPreviews, std::int64_t thumbnailCount,
                                     std::int64_t itemCount);
    void refreshOriginalAvailabilityAfterOpen();

    // A folder sync's progress; dropped once no sync runs.
    void reportWorkProgress(std::optional<QString> text, std::optional<double> fraction);
    // Where the panel that grants access to a folder of originals starts.
    std::optional<QUrl> suggestedOriginalAccessFolder(const std::optional<BrowserItem> &item) const;
    // The deepest folder holding every available original, compared ignoring case.
    std::optional<QUrl> commonOriginalsFolder() const;
    // Whether at least half of the available originals lie in the folder or below it.
    bool countOriginalsInsideFolder(const QUrl &folder) const;
    // Deep enough to suggest: four components or more, and not the users folder or a home folder.
    static bool isSuggestibleAccessFolder(const QUrl &folder);
    // ---- end of the work after an open ----

Q_SIGNALS:
    void objectWillChange();
    // After a session became the window's catalog, for the window's other controllers.
    void sessionInstalled();
    // Each import the window accepted, before it is queued.
    void mediaImportRequested(const QList<QUrl> &urls);
    // Handed on to the legacy readers.
    void iViewCatalogOpenRequested(const QUrl &url);
    void legacyCatalogOpenRequested(const QUrl &url);
    // After a save ended with the catalog written to url: for the work that waited for a save of
    // this catalog (renames, written rotation journals, the sign-up prompt).
    void catalogSaved(const QUrl &url);

private:
    struct PackageLoad;

    void openInNewCommandWindow(const Command &command);
    void openInThisWindow(const QUrl &url, bool fromPanel);
    void refuseUnsupportedCatalog(const QUrl &url);
    void stopBackgroundWorkForNewCatalog();
    void takeOverSession(std::shared_ptr<CatalogDocumentSession> session);
    // The browser starts the session just installed afresh; an open passes what it prepared.
    void resetBrowserForNewCatalog(BrowserSessionInstall install);
    void settleBusyCloseForNewSession(const CatalogDocumentSession &session);
    void publishOpeningState(std::optional<CatalogOpeningState> removed);
    // Reads and prepares the package of an open or a reload in the background and hands the
    // result, once accepted, to the ending of the one or the other.
    std::shared_ptr<PackageLoad> newPackageLoad(const CatalogOpenRequestGate::Ticket &ticket);
    void loadPackageInBackground(std::shared_ptr<PackageLoad> load);
    void completeCatalogOpen(PackageLoad &load);
    void failCatalogOpen(const PackageLoad &load, const std::exception &error);
    void observeGrantCommits();

    CatalogBrowserModel &browser_;
    WindowStatusModel &status_;
    CatalogDocumentSessionHolder holder_;
    OriginalFolderAccessManager originalFolderAccess_;
    CatalogOpenRequestGate catalogOpenGate_;
    CatalogOpeningTracker openingTracker_;
    std::optional<CatalogOpeningState> openingCatalog_;
    BusyCloseIntent busyCloseIntent_;
    std::function<void(bool)> busyCloseCompletion_;
    std::optional<CatalogFileStamp> lastKnownCatalogStamp_;
    QMetaObject::Connection sessionConnection_;
    QMetaObject::Connection grantCommitConnection_;
    WindowOpener *windowOpener_ = nullptr;
    QPointer<QWidget> window_;
    // Made in the constructor; they end after the closing and import state below, which reach them.
    std::unique_ptr<CatalogDocumentSaving> saving_;
    std::unique_ptr<CatalogDocumentSemantic> semantic_;


    // ---- New catalog, closing, the import entry and reloads after outside changes ----
    struct ImportHost;
    struct SessionViewing;

    void presentBusyCloseAlert(const BusyCloseActivity &activity, const Uuid &token, QWidget *window);
    void handleBusyCloseResponse(int response, const Uuid &token, const BusyCloseActivity &activity,
                                 BusyCloseIntent::Origin origin, QPointer<QWidget> window);
    // Hands back the completion of the ended close, uncalled.
    CloseCompletion endBusyClose();
    void confirmUnsavedChangesBeforeClose(QWidget *window, bool skipsUnsavedPrompt, CloseCompletion completion);
    void handleUnsavedChangesResponse(int response, const Uuid &sessionID, CloseCompletion completion,
                                      QPointer<QWidget> window);
    void showCloseSaveFailedAlert(bool saved, const Uuid &sessionID, CloseCompletion completion,
                                  QPointer<QWidget> window);
    std::shared_ptr<ShownAlert> presentAlertSheet(const AlertContent &content, QWidget *window,
                                                  std::function<void(int response)> completion);
    void leaveSessionForNewCatalog();
    void noteWindowShows(const Uuid &sessionID);
    void startMediaImport(ImportRunArguments arguments);
    void observeApplicationActivation();
    void deferCatalogChangeCheck();
    void reloadChangedCatalog(const QUrl &url);
    void completeCatalogReload(PackageLoad &load);
    void failCatalogReload(const PackageLoad &load, const std::exception &error);

    RenameRestore pendingRenameRestore_;
    QPointer<QWidget> busyCloseWindow_;
    bool busyCloseSkipsUnsavedPrompt_ = false;
    std::shared_ptr<ShownAlert> busyCloseAlert_;
    QPointer<QTimer> busyClosePoll_;
    QPointer<QTimer> busyCloseSheetTimer_;
    bool unsavedCloseDecisionInFlight_ = false;
    QString busyCloseAlertText_;

    Uuid importQueueOwnerID_ = Uuid::random();
    // Job ids whose run has started and not ended.
    std::unordered_set<Uuid> mediaImportTasks_;
    ProgressiveImportRunner progressiveImportRunner_;
    std::function<void()> folderSyncTask_;
    std::optional<QString> syncingFolderPath_;
    Uuid folderSyncGeneration_ = Uuid::random();

    QPointer<QTimer> deferredChangeCheck_;
    QMetaObject::Connection appActivationConnection_;

    // Last: the import runs and the window's place among a session's viewers end first.
    std::shared_ptr<ImportHost> importHost_;
    std::shared_ptr<SessionViewing> sessionViewing_;
    // ---- end of new catalog, closing, import and reloads ----

    // ---- The window's other controllers, the work after an open, recoveries and folder access ----
    void stopBuildsForAnotherCatalog();
    void clearWindowUndo();

    CatalogEditController *edit_ = nullptr;
    SlideshowLibraryController *slideshow_ = nullptr;
    CatalogUndoCoordinator *undo_ = nullptr;
    RenameRecovery renameRecovery_;
    WriteRotationRecovery writeRotationRecovery_;
    // ---- end of the work after an open ----
    // ---- The import's stages after preparation, and watched folders ----
public:
    // Stops every watch of the window; done before another session becomes its catalog.
    void stopFolderWatches();
    // Starts the watches stored for the current catalog, when it is saved.
    void restartFolderWatches();
    // The sidebar's folder row menu: watching of one catalog folder on or off, remembered.
    void toggleFolderWatch(const QString &folderPath);
    const QSet<QString> &watchedFolderPaths() const;
    bool isFolderWatched(const QString &folderPath) const;

Q_SIGNALS:
    void watchedFolderPathsChanged();

private:
    struct ImportPipeline;
    // The stages after preparation, unless a runner was set in their place.
    void runImportStages(ImportRunValues values, std::function<void()> done);
    // None until the window's first import.
    ImportRunDriver *importRunDriver() const;
    // Adds a catalog-set path to the library unless it holds it.
    void addImportCatalogSetLibraryPath(const QString &path);
    ImportPipeline &importPipeline();
    const ImportPipeline &importPipeline() const;
    // Made on first use; last, so its runs hear their stop before the driver that started them goes.
    std::shared_ptr<ImportPipeline> importPipeline_;
    // ---- end of the import's stages and watched folders ----
};

} // namespace pondlark
