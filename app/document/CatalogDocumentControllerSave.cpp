// Save and Save As of the window's catalog: the refusals, the save panel, the package and legacy
// JSON writes in the background, and their endings on the main thread.
#include "document/CatalogDocumentController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/SmartCatalogSetEvaluator.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSessionRegistry.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/MainStallMeter.h"
#include "document/CatalogDocumentControllerSaveTexts.h"
#include "document/CatalogDocumentControllerSupport.h"
#include "document/RecentCatalogStore.h"
#include "import/IndexingPerformance.h"
#include "items/FolderPaths.h"
#include "legacy/CatalogPathCollections.h"
#include "legacy/LegacyCatalogWriter.h"
#include "platform/CancellationError.h"
#include "platform/SavePanel.h"
#include "platform/SecurityScopedBookmark.h"
#include "presentations/PresentationRecordConversions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThreadPool>

#include <atomic>
#include <filesystem>
#include <mutex>

namespace pondlark {

using namespace documentcontroller;

namespace {

using Clock = std::chrono::steady_clock;

bool hasJSONExtension(const QUrl &url)
{
    return QFileInfo(url.path()).suffix().toLower() == QStringLiteral("json");
}

// Measured on the steady clock, so a change of the system time does not distort the logged
// durations.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The settings, presentations and grants as every save writes them.
void normalizeForSave(PondlarkCatalogDocument &content)
{
    // Converts to the catalog form, which has normalized(), and back to the stored form. The
    // session's own settings stay as they are, because this works on the save's copy.
    content.slideshowSettings = slideshowSettings(catalogSlideshowSettings(content.slideshowSettings).normalized());
    for (SavedSlideshow &slideshow : content.savedSlideshows)
        slideshow = savedSlideshow(catalogSlideshow(slideshow).normalized());
    for (OriginalFolderAccessGrant &grant : content.originalFolderAccessGrants)
        grant.folderPath = standardizedPath(grant.folderPath);
}

// Reads the exception text as UTF-8, so file names outside ASCII stay legible in the status line.
QString errorDescription(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// Everything one save carries from beginSave to its ending. The main thread fills it before the
// worker starts; the closures then share it by pointer, so it lives until the last of them is
// gone. A save uses either the package fields or the JSON fields.
struct CatalogDocumentController::SaveContext {
    QUrl destination;
    QString catalogName;
    CatalogSaveLifecycle::Ticket ticket;
    Clock::time_point startedAt;
    // The session's two change counters as the save began. hasUnsavedChangesSince compares them at
    // the end to find edits made during the write.
    std::int64_t changeRevision = 0;
    std::int64_t unsavedChangeMarks = 0;
    // Set only when beginSave stopped a preview build, so that the JSON ending or a failure can
    // start it again.
    bool previewWasRunning = false;
    // Package saves.
    PondlarkCatalogDocument content;
    // Both flags are handed on to the store's options and have no effect on a JSON save.
    bool generateMissingThumbnails = false;
    bool rebuildPresentationAssets = false;
    // The destination's rows as the session last read or saved them.
    CatalogRowDigest previousRows;
    // JSON saves.
    PondlarkCatalogSnapshot snapshot;
    std::int64_t itemCount = 0;
};

// Ends a save that never began: no ticket is taken and no working state is set, so only the status
// text and the caller's completion need attention.
void CatalogDocumentController::refuseSave(const QString &text, const SaveCompletion &completion)
{
    status_.setStatusText(text);
    if (completion)
        completion(false);
}

// Returns true when the save was refused, in which case the completion has already been called
// with false and the caller must just return.
bool CatalogDocumentController::refusesSave(const SaveCompletion &completion)
{
    // Tested before isWorking because beginSave sets both flags; in the other order a second save
    // would get the general message instead of the name of the catalog being saved.
    if (isSavingCatalog_) {
        refuseSave(QStringLiteral("Already saving ") + currentCatalogName(), completion);
        return true;
    }
    if (status_.isWorking()) {
        refuseSave(QStringLiteral("Wait for the current operation to finish before saving"), completion);
        return true;
    }
    if (!session()->hasContent()) {
        refuseSave(QStringLiteral("Open or import media before saving"), completion);
        return true;
    }
    return false;
}

// A catalog that was never saved has no URL, so its display name stands in.
QString CatalogDocumentController::currentCatalogName() const
{
    const auto &saved = session()->savedCatalogURL();
    return saved ? lastPathComponent(*saved) : catalogDisplayName();
}

void CatalogDocumentController::saveCatalog(SaveCompletion completion)
{
    if (refusesSave(completion))
        return;
    saveAfterRefusals(std::move(completion));
}

// Expects that refusesSave has already passed. It is separate from saveCatalog so that the
// refusals are not run twice on the way to the save panel.
void CatalogDocumentController::saveAfterRefusals(SaveCompletion completion)
{
    const auto &saved = session()->savedCatalogURL();
    if (!saved) {
        saveAsAfterRefusals(std::move(completion));
        return;
    }
    // An ordinary save neither generates missing thumbnails nor rebuilds presentation assets.
    saveTo(*saved, std::move(completion), false, false);
}

void CatalogDocumentController::saveCatalogAs(SaveCompletion completion)
{
    if (refusesSave(completion))
        return;
    saveAsAfterRefusals(std::move(completion));
}

void CatalogDocumentController::saveAsAfterRefusals(SaveCompletion completion, bool generateMissingThumbnails,
                                                    bool rebuildPresentationAssets)
{
    // A presenter set on the controller replaces the standard panel.
    const SavePanelPresenter present = savePanelPresenter_ ? savePanelPresenter_ : presentCatalogSavePanel;
    QPointer<CatalogDocumentController> weak(this);
    present(window_, defaultSaveAsName(),
            [weak, completion = std::move(completion), generateMissingThumbnails,
             rebuildPresentationAssets](std::optional<QUrl> url) {
                // No URL means that no destination was chosen. The window may also have closed
                // while the panel was open, so weak is tested before it is used; either way the
                // caller still learns that nothing was saved.
                if (!url || url->isEmpty() || !weak) {
                    if (completion)
                        completion(false);
                    return;
                }
                weak->saveTo(*url, completion, generateMissingThumbnails, rebuildPresentationAssets);
            });
}

// The extension alone chooses the format. The two rebuild flags go no further for JSON.
void CatalogDocumentController::saveTo(const QUrl &url, SaveCompletion completion, bool generateMissingThumbnails,
                                       bool rebuildPresentationAssets)
{
    if (hasJSONExtension(url))
        saveLegacyJSONCatalog(url, std::move(completion));
    else
        saveCatalogPackage(url, generateMissingThumbnails, rebuildPresentationAssets, std::move(completion));
}

// Proposes the name of the imported catalog when the first item came from one. Only the last
// suffix is cut, so a source named Trip.2019.abc gives Trip.2019.plk.
QString CatalogDocumentController::defaultSaveAsName() const
{
    QString base = QStringLiteral("Pondlark Catalog");
    const auto &items = session()->items();
    if (!items.empty() && items.front().source.isIViewCatalog() && !items.front().source.name.isEmpty())
        base = QFileInfo(items.front().source.name).completeBaseName();
    return base + QStringLiteral(".plk");
}

// Takes the ticket and puts the window into its saving state, on the main thread. A null result
// means that the save was refused and the completion already called, so callers only return. After
// a context is returned, each path must end through the lifecycle, or the window would stay in its
// working state.
std::shared_ptr<CatalogDocumentController::SaveContext>
CatalogDocumentController::beginSave(const QUrl &url, SaveCompletion completion)
{
    CatalogDocumentSession &current = *session();
    // The completion is passed as a copy, so it can still be called here when no ticket is given.
    const auto ticket = catalogSaveLifecycle_.begin(current.id(), completion);
    if (!ticket) {
        if (completion)
            completion(false);
        return nullptr;
    }
    auto context = std::make_shared<SaveContext>();
    context->destination = url;
    context->catalogName = lastPathComponent(url);
    context->ticket = *ticket;
    ++catalogSaveGeneration_;
    // Only a build that shows its progress gives way to the save; a silent one runs on.
    if (previewBuildProgressText_) {
        stopPreviewBuild(true);
        context->previewWasRunning = true;
    }
    isSavingCatalog_ = true;
    status_.setWorkActivityName(QStringLiteral("the save"));
    status_.setIsWorking(true);
    status_.setWorkProgressText(QString());
    status_.setStatusText(QStringLiteral("Saving ") + context->catalogName + QStringLiteral("..."));
    // Taken before the callers copy the session's content for a package. An edit made from then on
    // raises a counter and leaves the catalog marked as unsaved at the end.
    context->changeRevision = current.changeRevision();
    context->unsavedChangeMarks = current.unsavedChangeMarks();
    context->startedAt = Clock::now();
    return context;
}

bool CatalogDocumentController::hasUnsavedChangesSince(const SaveContext &context) const
{
    // A mark without a new change revision (metadata flushed by an import) counts as well.
    const CatalogDocumentSession &current = *session();
    // Compares for inequality with the values at the start. If the revision was 12 when the save
    // began and is 13 when it ends, the file lacks the newest edit and the catalog stays unsaved.
    return current.changeRevision() != context.changeRevision ||
           current.unsavedChangeMarks() != context.unsavedChangeMarks;
}

// Copies the session into a snapshot on the main thread, then writes it on a pool thread, so edits
// made meanwhile do not touch what is being written.
void CatalogDocumentController::saveLegacyJSONCatalog(const QUrl &url, SaveCompletion completion)
{
    CatalogDocumentSession &current = *session();
    // The refusals that depend on the format come before beginSave: at this point there is no
    // ticket and no working state to undo.
    if (!current.smartSets().empty()) {
        refuseSave(LegacyCatalogWriter::smartSetsRefusalText(), completion);
        return;
    }
    // Converted ahead of beginSave for the same reason, since an item the legacy format cannot
    // hold throws here.
    std::vector<SavedBrowserItem> savedItems;
    try {
        savedItems = LegacyCatalogWriter::savedItems(current.items());
    } catch (const LegacyCatalogWriter::WriteError &error) {
        refuseSave(errorDescription(error), completion);
        return;
    }
    const auto context = beginSave(url, std::move(completion));
    if (!context)
        return;

    // A temporary document, used only to pass the settings, slideshows and grants through the same
    // normalization as a package save.
    PondlarkCatalogDocument content;
    content.slideshowSettings = current.slideshowSettings();
    content.savedSlideshows = current.savedSlideshows();
    content.originalFolderAccessGrants = current.originalFolderAccessGrants();
    normalizeForSave(content);
    PondlarkCatalogSnapshot &snapshot = context->snapshot;
    snapshot.schemaVersion = PondlarkCatalogSnapshot::currentSchemaVersion;
    snapshot.savedAt = catalogNow();
    snapshot.smartSets = current.smartSets();
    snapshot.slideshowSettings = catalogSlideshowSettings(content.slideshowSettings);
    for (const SavedSlideshow &slideshow : content.savedSlideshows)
        snapshot.savedSlideshows.push_back(catalogSlideshow(slideshow));
    for (const OriginalFolderAccessGrant &grant : content.originalFolderAccessGrants)
        snapshot.originalFolderAccessGrants.push_back(catalogFolderAccessGrant(grant));
    // Joins the paths found on the items with those kept in the library, so a set without items is
    // written too.
    for (const QString &path : collectCatalogSetPaths(current.items(), current.catalogSetLibrary()))
        snapshot.catalogSets.push_back(path.toStdString());
    for (const QString &path : collectCatalogFolderPaths(current.items(), current.catalogFolderLibrary()))
        snapshot.catalogFolders.push_back(path.toStdString());
    snapshot.items = std::move(savedItems);
    context->itemCount = std::int64_t(snapshot.items.size());

    // Attached to the ticket before the worker starts, so that the lifecycle knows the task from
    // the first moment the write can run.
    auto task = std::make_shared<CatalogSaveTask>();
    catalogSaveLifecycle_.attachTask(task, context->ticket);
    QPointer<CatalogDocumentController> weak(this);
    QThreadPool::globalInstance()->start([weak, context, task] {
        const QUrl resolved = RecentCatalogStore::resolvedURL(context->destination);
        std::optional<std::int64_t> byteCount;
        QString failure;
        {
            // The access lasts for the inner block only: it covers the whole write and is released
            // before the result is posted.
            const SecurityScopedBookmark::ScopedAccess access(resolved.toLocalFile());
            try {
                // The writer gets the cancel test as a callback; the closure holds the task, which
                // therefore stays alive during the write.
                byteCount = LegacyCatalogWriter::write(context->snapshot, resolved,
                                                       [task] { return task->isCancelled(); });
            } catch (const std::exception &error) {
                failure = errorDescription(error);
            }
        }
        postToMainThread([weak, context, byteCount, failure] {
            if (!weak)
                return;
            // The byte count is set only when the writer returned normally, so an empty one marks
            // a failure and the text in failure explains it.
            if (!byteCount) {
                weak->endFailedSave(context->ticket, context->destination, failure, context->previewWasRunning);
                return;
            }
            // The ending goes through the lifecycle with the ticket and the current session's ID,
            // and completeSave is passed as the step to run, not called directly.
            weak->catalogSaveLifecycle_.end(context->ticket, weak->session()->id(),
                                            [&] { return weak->completeSave(*context, *byteCount); });
        });
    });
}

// Ends a JSON save on the main thread. It returns false if newer changes remain, although the file
// was written, so a caller about to discard the catalog does not take those changes for saved.
bool CatalogDocumentController::completeSave(const SaveContext &context, std::int64_t byteCount)
{
    const std::shared_ptr<CatalogDocumentSession> current = session();
    current->setSavedCatalogURL(context.destination);
    CatalogDocumentSessionRegistry::shared().registerSession(current, context.destination);
    // Set before the status text and the return value, both of which read the flag back from the
    // session.
    current->setHasUnsavedChanges(hasUnsavedChangesSince(context));
    isSavingCatalog_ = false;
    status_.setIsWorking(false);
    status_.setWorkProgressText(std::nullopt);
    QString text = QStringLiteral("Saved %1 items (%2 bytes) to %3")
                       .arg(context.itemCount)
                       .arg(byteCount)
                       .arg(context.destination.toLocalFile());
    if (current->hasUnsavedChanges())
        text += QStringLiteral("; newer unsaved changes remain");
    status_.setStatusText(text);
    finishSaveFollowUps(context.destination);
    // The stopped build starts again with all items, since a JSON save brings back no list of the
    // previews still missing.
    if (context.previewWasRunning && !current->items().empty())
        startPreviewBuild(current->items(), false);
    return !current->hasUnsavedChanges();
}

// Copies the session's content on the main thread and leaves the write to runPackageSave. The
// target's earlier rows go along, so the store can compare them with the new content.
void CatalogDocumentController::saveCatalogPackage(const QUrl &url, bool generateMissingThumbnails,
                                                   bool rebuildPresentationAssets, SaveCompletion completion)
{
    const auto context = beginSave(url, std::move(completion));
    if (!context)
        return;
    CatalogDocumentSession &current = *session();
    PondlarkCatalogDocument &content = context->content;
    content.catalogSetPaths = current.catalogSetLibrary();
    content.smartSets = current.smartSets();
    content.catalogFolderPaths = current.catalogFolderLibrary();
    content.slideshowSettings = current.slideshowSettings();
    content.savedSlideshows = current.savedSlideshows();
    content.originalFolderAccessGrants = current.originalFolderAccessGrants();
    normalizeForSave(content);
    // Pending metadata is merged into the items before they are copied below; in the other order
    // the package would lack it. The signal is sent only if something was merged.
    if (current.applyMetadataOverlay() > 0)
        Q_EMIT current.itemsDidCommit();
    content.items = current.items();
    // Asked for by destination: rows belonging to another package must not be taken as the state
    // of this one.
    context->previousRows = current.storedRows(url);
    context->generateMissingThumbnails = generateMissingThumbnails;
    context->rebuildPresentationAssets = rebuildPresentationAssets;

    auto task = std::make_shared<CatalogSaveTask>();
    catalogSaveLifecycle_.attachTask(task, context->ticket);
    runPackageSave(context, std::move(task));
}

namespace {

// The newest progress of a running save, handed to the main thread at most one report at a time:
// a busy store never queues more than one update, and the last one is never lost.
class SaveProgressRelay {
public:
    // True when the caller should post a delivery.
    bool put(PondlarkCatalogWriteProgress progress)
    {
        // The exchange returns the old flag, so only the first report since the last take asks for
        // a delivery. Reports A, B and C in a row give true, false, false, and the one delivery
        // then shows C.
        const std::lock_guard lock(mutex_);
        latest_ = std::move(progress);
        return !std::exchange(posted_, true);
    }
    std::optional<PondlarkCatalogWriteProgress> take()
    {
        // The flag is cleared under the same lock that empties the slot. A report that comes right
        // after finds it false and posts anew, so it cannot be left waiting without a delivery.
        const std::lock_guard lock(mutex_);
        posted_ = false;
        return std::exchange(latest_, std::nullopt);
    }

private:
    // Guards both fields, as put runs on the saving side while take runs on the main thread.
    std::mutex mutex_;
    std::optional<PondlarkCatalogWriteProgress> latest_;
    bool posted_ = false;
};

} // namespace

// Runs the store's write on a pool thread. Progress goes to the main thread through the relay, a
// failure goes to endFailedSave, and a summary goes to finishPackageWrite.
void CatalogDocumentController::runPackageSave(std::shared_ptr<SaveContext> context,
                                               std::shared_ptr<CatalogSaveTask> task)
{
    QPointer<CatalogDocumentController> weak(this);
    QThreadPool::globalInstance()->start([weak, context, task] {
        auto relay = std::make_shared<SaveProgressRelay>();
        const auto progress = [weak, relay, context](const PondlarkCatalogWriteProgress &value) {
            // An update is already on its way and will pick up this newer value.
            if (!relay->put(value))
                return;
            postToMainThread([weak, relay, context] {
                const auto latest = relay->take();
                if (weak && latest)
                    weak->reportSaveProgress(*latest, context->catalogName, context->ticket);
            });
        };

        const QUrl resolved = RecentCatalogStore::resolvedURL(context->destination);
        std::optional<PondlarkCatalogWriteSummary> summary;
        QString failure;
        {
            const SecurityScopedBookmark::ScopedAccess access(resolved.toLocalFile());
            const IndexingPerformance performance = IndexingPerformances::current();
            const int workers = IndexingPerformances::workerCount(performance);
            const std::int64_t itemCount = std::int64_t(context->content.items.size());
            // Stays empty until the store is about to prepare thumbnails. A save that fails or is
            // cancelled earlier therefore logs neither a start nor an end line.
            std::optional<Clock::time_point> writeStart;
            PondlarkCatalogStore::PackageSaveOptions options;
            options.workerCount = workers;
            options.generateMissingThumbnails = context->generateMissingThumbnails;
            options.forceRebuildPresentationAssets = context->rebuildPresentationAssets;
            options.previousRows = context->previousRows;
            options.progress = progress;
            options.checkpoint = task->checkpoint();
            // Captures locals by reference, which holds because options, and the call that uses
            // it, stay within this block.
            options.willPrepareThumbnails = [&] {
                appendIndexingLog(saveStartLogLine(context->catalogName, itemCount, workers, performance));
                writeStart = Clock::now();
            };
            try {
                // A save cancelled while it waited in the pool stops before touching the
                // destination. The throw is caught below and takes the same path as any other
                // failure.
                if (task->isCancelled())
                    throw CancellationError();
                summary = PondlarkCatalogStore::savePackage(context->content, resolved, options);
            } catch (const std::exception &error) {
                failure = errorDescription(error);
            }
            if (writeStart) {
                // Thumbnails not reused count as written: 500 in all with 480 reused in place logs
                // written=20.
                if (summary)
                    appendIndexingLog(QStringLiteral("CATALOG-SAVE phase=thumbnails reusedInPlace=%1 written=%2 "
                                                     "bytesWritten=%3")
                                          .arg(summary->thumbnailsReusedInPlace)
                                          .arg(summary->thumbnailCount - summary->thumbnailsReusedInPlace)
                                          .arg(summary->thumbnailBytesWritten));
                // Logged for failures too, with a count of zero and the last argument true.
                appendIndexingLog(saveEndLogLine(context->catalogName, secondsSince(*writeStart), itemCount, workers,
                                                 summary ? summary->thumbnailCount : 0, !summary));
            }
        }
        if (!summary) {
            postToMainThread([weak, context, failure] {
                if (weak)
                    weak->endFailedSave(context->ticket, context->destination, failure, context->previewWasRunning);
            });
            return;
        }
        // Counts from beginSave, so the time spent waiting for a pool thread is included, unlike
        // the thumbnail timing above.
        appendIndexingLog(QStringLiteral("CATALOG-SAVE phase=write ms=%1 items=%2")
                              .arg(secondsSince(context->startedAt) * 1000.0, 0, 'f', 0)
                              .arg(summary->itemCount));
        // The items the write no longer needs go now, off the main thread.
        context->content = {};
        // The lambda is mutable so that the summary can be moved on instead of copied. From here
        // on context->content is empty, and the later steps must not read items from it.
        postToMainThread([weak, context, summary = std::move(*summary)]() mutable {
            if (weak)
                weak->finishPackageWrite(context, std::move(summary));
        });
    });
}

// Second half of a package save: captures the session's state on the main thread, prepares the
// patch on a pool thread, then returns to the main thread to install it. The heavy step thus does
// not block the window.
void CatalogDocumentController::finishPackageWrite(std::shared_ptr<SaveContext> context,
                                                   PondlarkCatalogWriteSummary summary)
{
    // The save may have been stopped, or the window may show another session, since the write
    // began; the patch would then be meant for items no longer shown.
    if (!catalogSaveLifecycle_.isCurrent(context->ticket, session()->id()))
        return;
    // Captured here because the session and the browser belong to the main thread; the worker sees
    // only this base and the summary.
    auto base = std::make_shared<SavePatchBase>(captureSavePatchBase(*session(), browser_));
    auto shared = std::make_shared<PondlarkCatalogWriteSummary>(std::move(summary));
    QPointer<CatalogDocumentController> weak(this);
    QThreadPool::globalInstance()->start([weak, context, base, shared] {
        auto prepared = std::make_shared<PreparedSavePatch>(prepareSavePatch(std::move(*base), *shared));
        postToMainThread([weak, context, prepared, shared] {
            if (!weak)
                return;
            // The ticket is handed over again at the end, because another pass through the pool
            // lies between this point and the test above.
            weak->catalogSaveLifecycle_.end(context->ticket, weak->session()->id(), [&] {
                return weak->completePackageSave(std::move(*prepared), *shared, *context);
            });
        });
    });
}

// Installs the prepared patch and settles the session, the status and the follow-ups in one step
// on the main thread. Like completeSave, it returns false when changes newer than the save remain.
bool CatalogDocumentController::completePackageSave(PreparedSavePatch patch,
                                                    const PondlarkCatalogWriteSummary &summary,
                                                    const SaveContext &context)
{
    const auto start = Clock::now();
    const std::shared_ptr<CatalogDocumentSession> current = session();
    // An empty optional means that the patch could not tell which previews are missing, and the
    // list is then worked out from the items below. An empty vector means that none are missing.
    const std::optional<std::vector<BrowserItem>> missingPreviews =
        installSavePatch(std::move(patch), summary, *current, browser_);
    current->setSavedCatalogURL(context.destination);
    // These rows come back as previousRows at the next save to the same destination.
    current->setStoredRows(context.destination, summary.rows);
    CatalogDocumentSessionRegistry::shared().registerSession(current, context.destination);
    // Records the state of the database just written. With the old stamp, the check at the next
    // activation would take this save for another program's change and reload the catalog.
    if (context.destination.isLocalFile())
        lastKnownCatalogStamp_ =
            CatalogFileStamp::ofDatabase(std::filesystem::path(context.destination.toLocalFile().toStdString()));
    current->setHasUnsavedChanges(hasUnsavedChangesSince(context));
    isSavingCatalog_ = false;
    status_.setIsWorking(false);
    status_.setWorkProgressText(std::nullopt);
    status_.setStatusText(packageSaveSummaryText(summary, context.destination.toLocalFile(),
                                                 current->hasUnsavedChanges()));
    finishSaveFollowUps(context.destination);
    startPreviewBuildForMissingPreviews(missingPreviews ? *missingPreviews
                                                        : itemsNeedingCatalogPreview(current->items()));
    // Read after the follow-ups, so a change made by a receiver of catalogSaved counts as well.
    const bool saved = !current->hasUnsavedChanges();

    const double mainMilliseconds = secondsSince(start) * 1000.0;
    MainStallMeter::shared().record(QStringLiteral("save.finish"), mainMilliseconds);
    appendIndexingLog(QStringLiteral("CATALOG-SAVE phase=finish main=%1ms").arg(mainMilliseconds, 0, 'f', 0));
    MainStallMeter::shared().takeSummary(QStringLiteral("save"));
    return saved;
}

// Shared by both formats and reached only after a successful write, so failed destinations do not
// enter the recent catalogs.
void CatalogDocumentController::finishSaveFollowUps(const QUrl &url)
{
    RecentCatalogStore::recordCatalogURL(url);
    Q_EMIT catalogSaved(url);
}

void CatalogDocumentController::startPreviewBuildForMissingPreviews(const std::vector<BrowserItem> &items)
{
    if (!items.empty())
        startPreviewBuild(items, false);
}

// Common ending for failures of both formats. It passes the ticket to the lifecycle, with failSave
// as the step to run.
void CatalogDocumentController::endFailedSave(const CatalogSaveLifecycle::Ticket &ticket, const QUrl &url,
                                              const QString &description, bool previewWasRunning)
{
    catalogSaveLifecycle_.end(ticket, session()->id(),
                              [&] { return failSave(url, description, previewWasRunning); });
}

// Takes back the working state but leaves the saved URL, the stored rows and the unsaved mark
// alone, so the catalog is still unsaved and can be saved again.
bool CatalogDocumentController::failSave(const QUrl &url, const QString &description, bool previewWasRunning)
{
    status_.setIsWorking(false);
    isSavingCatalog_ = false;
    status_.setWorkProgressText(std::nullopt);
    status_.setStatusText(QStringLiteral("Could not save ") + lastPathComponent(url) + QStringLiteral(": ") +
                          description);
    // Gives back the build that beginSave stopped, unless the session has no items.
    if (previewWasRunning && !session()->items().empty())
        startPreviewBuild(session()->items(), false);
    return false;
}

void CatalogDocumentController::reportSaveProgress(const PondlarkCatalogWriteProgress &progress,
                                                   const QString &catalogName,
                                                   const CatalogSaveLifecycle::Ticket &ticket)
{
    // A report can still be queued when its save ends or is stopped. Without this test it would
    // overwrite the final status text and bring back the progress text.
    if (!catalogSaveLifecycle_.isCurrent(ticket, session()->id()))
        return;
    const QString text = saveProgressText(progress, catalogName);
    status_.setWorkProgressText(text);
    status_.setStatusText(text);
}

// Releases the window at once instead of waiting for the worker to return. It does nothing when no
// save is running.
void CatalogDocumentController::stopSaving()
{
    if (!catalogSaveLifecycle_.isRunning())
        return;
    isSavingCatalog_ = false;
    status_.setIsWorking(false);
    status_.setWorkProgressText(std::nullopt);
    status_.setStatusText(QStringLiteral("Stopped saving in this window"));
    // Called last, when the saving and working flags are already clear and the status text is set.
    catalogSaveLifecycle_.stop();
}

} // namespace pondlark
