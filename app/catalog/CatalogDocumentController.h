// One window's catalog from start to end: the session it shows, the window commands, opening a
// package in the background and installing what was read. Main thread only.
#pragma once

// moc cannot parse the standard library's concepts, which some of these reach; it needs none of them.
#ifndef Q_MOC_RUN
#include "catalog/BusyCloseIntent.h"
#include "catalog/CatalogDocumentSessionHolder.h"
#include "catalog/CatalogOpenPreparation.h"
#include "catalog/CatalogOpenRequestGate.h"
#include "catalog/CatalogOpeningTracker.h"
#include "catalog/CatalogSaveLifecycle.h"
#include "catalog/OriginalFolderAccessManager.h"
#include "records/CatalogEnumerations.h"
#include "shell/PondlarkWindowCommand.h"
#endif

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pondlark {

class CatalogBrowserModel;
class WindowStatusModel;
struct BrowserItemSorter;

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
    bool isSavingCatalog() const { return isSavingCatalog_; }
    void setSavingCatalog(bool saving) { isSavingCatalog_ = saving; }
    std::int64_t catalogSaveGeneration() const { return catalogSaveGeneration_; }

    // Where new command windows open; none leaves them unopened.
    void setWindowOpener(WindowOpener *opener) { windowOpener_ = opener; }
    // The window that panels and sheets attach to.
    void setWindow(QWidget *window) { window_ = window; }

    // Session and window.
    void installSession(std::shared_ptr<CatalogDocumentSession> session);
    bool canOpenCatalogInCurrentWindow() const;
    QString catalogDisplayName() const;
    void performWindowCommand(const Command &command);
    void openCatalogSession(const Uuid &sessionID);
    std::optional<Command> commandForNewWindow();
    void replaceWithNewCatalog(const QString &statusText);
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
    void resetBrowserForNewCatalog();
    void activateOriginalFolderAccess();

    void presentCatalogOpenFailure(const std::exception &error, const QUrl &catalogURL);

    // ---- Saving, background builds and export sources ----
    // Told true only when the catalog ended saved with no newer unsaved changes; false when the
    // save was refused, its panel cancelled, or it was stopped or failed.
    using SaveCompletion = std::function<void(bool saved)>;
    // Asks where to save: the chosen location, or none when cancelled.
    using SavePanelPresenter =
        std::function<void(QWidget *window, const QString &proposedName, std::function<void(std::optional<QUrl>)>)>;

    void saveCatalog(SaveCompletion completion = {});
    void saveCatalogAs(SaveCompletion completion = {});
    QString defaultSaveAsName() const;
    void saveLegacyJSONCatalog(const QUrl &url, SaveCompletion completion = {});
    void saveCatalogPackage(const QUrl &url, bool generateMissingThumbnails, bool rebuildPresentationAssets,
                            SaveCompletion completion = {});
    // Ends the running save at once: its late result changes nothing in the window.
    void stopSaving();
    CatalogSaveLifecycle &catalogSaveLifecycle() { return catalogSaveLifecycle_; }
    void setSavePanelPresenter(SavePanelPresenter presenter) { savePanelPresenter_ = std::move(presenter); }
    // ---- end of saving ----

Q_SIGNALS:
    void objectWillChange();
    // After a session became the window's catalog, for the window's other controllers.
    void sessionInstalled();
    // Handed on to the import, which the window wires.
    void mediaImportRequested(const QList<QUrl> &urls);
    // Handed on to the legacy readers.
    void iViewCatalogOpenRequested(const QUrl &url);
    void legacyCatalogOpenRequested(const QUrl &url);

private:
    struct PackageOpenResult;

    void openInNewCommandWindow(const Command &command);
    void openInThisWindow(const QUrl &url, bool fromPanel);
    void refuseUnsupportedCatalog(const QUrl &url);
    void stopBackgroundWorkForNewCatalog();
    void takeOverSession(std::shared_ptr<CatalogDocumentSession> session);
    void settleBusyCloseForNewSession(const CatalogDocumentSession &session);
    void publishOpeningState(std::optional<CatalogOpeningState> removed);
    void completeCatalogOpen(std::shared_ptr<PackageOpenResult> result);
    void failCatalogOpen(const CatalogOpenRequestGate::Ticket &ticket, const QUrl &url,
                         const std::exception &error);
    void observeGrantCommits();

    CatalogBrowserModel &browser_;
    WindowStatusModel &status_;
    CatalogDocumentSessionHolder holder_;
    OriginalFolderAccessManager originalFolderAccess_;
    CatalogOpenRequestGate catalogOpenGate_;
    CatalogOpeningTracker openingTracker_;
    std::optional<CatalogOpeningState> openingCatalog_;
    std::int64_t catalogSaveGeneration_ = 0;
    bool isSavingCatalog_ = false;
    BusyCloseIntent busyCloseIntent_;
    std::function<void(bool)> busyCloseCompletion_;
    std::optional<CatalogFileStamp> lastKnownCatalogStamp_;
    QMetaObject::Connection sessionConnection_;
    QMetaObject::Connection grantCommitConnection_;
    WindowOpener *windowOpener_ = nullptr;
    QPointer<QWidget> window_;

    // ---- Saving, background builds and export sources ----
    struct SaveContext;
    void refuseSave(const QString &text, const SaveCompletion &completion);
    bool refusesSave(const SaveCompletion &completion);
    void saveAfterRefusals(SaveCompletion completion);
    void saveAsAfterRefusals(SaveCompletion completion);
    void saveTo(const QUrl &url, SaveCompletion completion);

    CatalogSaveLifecycle catalogSaveLifecycle_;
    SavePanelPresenter savePanelPresenter_;
    // ---- end of saving ----
};

} // namespace pondlark
