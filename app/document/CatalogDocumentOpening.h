// Opening a catalog in one window and reloading it after another program changed it: the request
// ticket, the package read and prepared in the background, the installation of what was read, the
// opening state the window shows, and the work that follows an installed open. Owned by the
// window's document controller; main thread only.
#pragma once

// moc cannot parse the standard library's concepts, which some of these reach; it needs none of them.
#ifndef Q_MOC_RUN
#include "catalog/CatalogOpenRequestGate.h"
#include "catalog/CatalogOpeningTracker.h"
#include "document/CatalogOpenPreparation.h"
#include "records/CatalogEnumerations.h"
#endif
#include "document/CatalogDocumentPart.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pondlark {

struct BrowserItemSorter;
struct IViewCatalogParseProgress;
struct IViewCatalogRecord;
struct IViewImportTally;
struct LegacyJSONCatalogContents;

class CatalogDocumentOpening : public CatalogDocumentPart {
public:
    // The one reconciliation of what operations on originals (renames, written rotation) left for
    // the catalog at the URL, called once for each installed open or reload; the engine of those
    // operations fills it in. Without one nothing is reconciled. The originals the open read, by
    // item; none when it prepared none (the session's items then count). It calls settled on the
    // main thread once the files are as it leaves them and its report is on the status line.
    using OperationsReconciliation =
        std::function<void(const QUrl &catalogURL, const std::optional<std::unordered_map<Uuid, QUrl>> &referencesByItemID,
                           std::function<void()> settled)>;

    // What an open or reload starts once its catalog is installed: previews, stored labels,
    // indexing and the availability of the originals.
    struct WorkAfterOpen {
        std::int64_t thumbnailCacheCount = 0;
        std::int64_t itemCount = 0;
        std::vector<BrowserItem> missingPreviewItems;
        std::vector<Uuid> itemIDs;
    };

    explicit CatalogDocumentOpening(CatalogDocumentController &owner);
    ~CatalogDocumentOpening() override;

    CatalogOpenRequestGate &catalogOpenGate() { return catalogOpenGate_; }
    const CatalogOpeningTracker &openingTracker() const { return openingTracker_; }
    const std::optional<CatalogOpeningState> &openingCatalog() const { return openingCatalog_; }
    const std::optional<CatalogFileStamp> &lastKnownCatalogStamp() const { return lastKnownCatalogStamp_; }
    // The stamp of the database as this window last wrote or read it.
    void setLastKnownCatalogStamp(std::optional<CatalogFileStamp> stamp)
    {
        lastKnownCatalogStamp_ = std::move(stamp);
    }

    void openCatalog(const QUrl &url);
    void openCatalogFromPanel(const QUrl &url);
    void openCatalogPackage(const QUrl &url);
    // An iView catalog becomes a new, unsaved catalog; the file is only read.
    void openIViewCatalog(const QUrl &url);
    // The iView panel's choice: only a file with the ".ivc" extension, in any case.
    void openIViewCatalogFromPanel(const QUrl &url);
    // One record as an item of the new catalog, counted in the tally; any thread.
    static BrowserItem makeIViewItem(const IViewCatalogRecord &record, IViewImportTally &tally,
                                     std::int64_t position, const QUrl &catalogURL);
    // The older single-file catalog: read in the background, installed as a catalog saved at it.
    void openLegacyJSONCatalog(const QUrl &url);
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

    void installLoadedCatalog(PondlarkCatalogDocument document, const QUrl &catalogURL,
                              std::optional<CatalogOpenPreparation> preparation,
                              const BrowserItemSorter &sorter, std::int64_t fileSizeRevision);
    void presentCatalogOpenFailure(const std::exception &error, const QUrl &catalogURL, bool windowGoes = false);
    // For a window made to open one catalog, before it starts that open: when the open fails with
    // the window still holding nothing, the window goes, provided mayGo answers true (it is not
    // the last window: another is on screen that is not going itself), so that a failed open
    // leaves no window of its own behind.
    void closeWindowIfOpenFails(std::function<bool()> mayGo) { windowGoesIfOpenFails_ = std::move(mayGo); }
    // From the moment a failed open decided the window goes, before its close has run.
    bool isWindowGoingAfterFailedOpen() const { return goingAfterFailedOpen_; }

    void checkCatalogChangedOnDisk();
    bool hasBackgroundCatalogWork() const;
    // An outside change seen while background work ran, decided once that work has ended.
    bool hasDeferredCatalogChangeCheck() const { return !deferredChangeCheck_.isNull(); }

    void setOperationsReconciliation(OperationsReconciliation reconciliation)
    {
        operationsReconciliation_ = std::move(reconciliation);
    }
    // Returns at once; the reconciliation starts on a later turn of the main thread, and the
    // availability check of the installed session waits for it.
    void startOperationsReconciliationAtOpen(const QUrl &catalogURL,
                                             std::optional<std::unordered_map<Uuid, QUrl>> referencesByItemID);

    static WorkAfterOpen workAfterOpen(const PondlarkCatalogDocument &document,
                                       std::optional<CatalogOpenPreparation> &preparation);
    void startWorkAfterOpen(WorkAfterOpen work);
    // Whether an open builds the previews still missing: always up to 100 of them, and more unless
    // the package's thumbnails cover at least 99 % of the items.
    static bool buildsPreviewsAtOpen(std::int64_t missingPreviews, std::int64_t thumbnailCount,
                                     std::int64_t itemCount);
    void refreshOriginalAvailabilityAfterOpen();

private:
    void operationsReconciledAtOpen(const Uuid &sessionID);

    struct PackageLoad;
    struct IViewLoad;

    void openInThisWindow(const QUrl &url, bool fromPanel);
    void refuseUnsupportedCatalog(const QUrl &url);
    void publishOpeningState(std::optional<CatalogOpeningState> removed);
    // Reads and prepares the package of an open or a reload in the background and hands the
    // result, once accepted, to the ending of the one or the other.
    std::shared_ptr<PackageLoad> newPackageLoad(const CatalogOpenRequestGate::Ticket &ticket);
    void loadPackageInBackground(std::shared_ptr<PackageLoad> load);
    void completeCatalogOpen(PackageLoad &load);
    void failCatalogOpen(const PackageLoad &load, const std::exception &error);
    void failCatalogOpen(const CatalogOpenRequestGate::Ticket &ticket, const QUrl &url, const std::exception &error);
    // Whether the window goes after the failed open ending now; asked once.
    bool windowGoesAfterFailedOpen(const std::exception &error);
    void installLegacyJSONCatalog(LegacyJSONCatalogContents contents, const QUrl &url);
    void observeApplicationActivation();
    void deferCatalogChangeCheck();
    void reloadChangedCatalog(const QUrl &url);
    void completeCatalogReload(PackageLoad &load);
    void failCatalogReload(const PackageLoad &load, const std::exception &error);
    void readIViewCatalogInBackground(std::shared_ptr<IViewLoad> load);
    // Background: throttled to ten a second, then handed to the main thread.
    static void reportIViewParseProgress(const std::shared_ptr<IViewLoad> &load,
                                         const IViewCatalogParseProgress &progress);
    void installIViewCatalog(IViewLoad &load);
    void failIViewCatalogOpen(const IViewLoad &load, const std::exception &error);
    // Stops the running iView read when it belongs to the generation, or to any without one.
    void cancelIViewOpening(std::optional<std::int64_t> generation);

    CatalogOpenRequestGate catalogOpenGate_;
    // The running load's stop, requested when the open stops or this part goes, so that its read
    // ends at the next cancellation point instead of running on with nobody to take its result.
    std::stop_source loadStop_;
    // The running iView read: its ticket's generation and its stop.
    std::optional<std::pair<std::int64_t, std::stop_source>> iViewOpeningTask_;
    CatalogOpeningTracker openingTracker_;
    std::optional<CatalogOpeningState> openingCatalog_;
    std::optional<CatalogFileStamp> lastKnownCatalogStamp_;
    OperationsReconciliation operationsReconciliation_;
    // The session whose reconciliation runs: the check of its originals waits until the files are
    // as the recovery leaves them, else it would show missing what the recovery puts back.
    std::optional<Uuid> reconcilingSessionID_;
    bool availabilityAwaitsReconciliation_ = false;
    // Set for the one open a window was made for; cleared when that open ends either way.
    std::function<bool()> windowGoesIfOpenFails_;
    bool goingAfterFailedOpen_ = false;
    QPointer<QTimer> deferredChangeCheck_;
    QMetaObject::Connection appActivationConnection_;
};

} // namespace pondlark
