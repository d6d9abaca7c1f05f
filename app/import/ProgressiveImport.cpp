// Every step that changes the window first checks, on the main thread, that the window still
// shows the run's session (and, for status and busy changes, that the run still owns the
// window's preparation status); a step that finds otherwise drops its result quietly.
#include "import/ProgressiveImport.h"

#include "browser/BrowserItemsAppend.h"
#include "browser/BrowserLocalWrite.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/Elapsed.h"
#include "diagnostics/MainStallMeter.h"
#include "import/CollectedMediaURL.h"
#include "import/ImportMetadataBatcher.h"
#include "import/ImportStageLog.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "platform/UtilityPriority.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <set>
#include <stop_token>
#include <unordered_set>

namespace pondlark {
namespace {

using Clock = std::chrono::steady_clock;

// Puts a prepared plan's items into the open catalog in one turn, then completes them in the
// background. A preview build and a metadata pass run side by side on the thread pool; each posts
// its result to the main thread, and the later one moves the run on. Failed slow previews get one
// more try, then a pool task merges metadata and sorts a copy of the items, and applyFinalization
// brings that back into the session. All stages share one Run object, kept alive by whoever still
// works on it. Paths that end through endRun call the run's done callback there.
QString word(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Preview request ids whose preview was made, so a retry leaves the slow ones that succeeded alone.
struct ReadyRequests {
    // The wrapped preview generator inserts IDs from worker threads while the main thread reads
    // them to choose retries, so both sides take this lock.
    std::mutex lock;
    std::set<QUuid> ids;
};

} // namespace

void ImportPipelineHost::flushImportMetadata()
{
    importMetadata().flush(currentSession(), browser());
}

ThumbnailPreviewServices ImportPipelineHost::previewServices()
{
    return ThumbnailPreviewServices::standard();
}

ImportPipelineHost::ImportEnrichment ImportPipelineHost::importEnrichment()
{
    return [](const BrowserItem &item, const std::function<bool()> &isCancelled) {
        return ImportEnrichmentRunner::enrichImportedItem(item, isCancelled);
    };
}

UserDefaults &ImportPipelineHost::defaults()
{
    return UserDefaults::shared();
}

// The count covers distinct IDs, shown or not, while the list holds only those with a position, in
// display order. For IDs A, B, A, C and positions C = 0, A = 4 the result is 3 and [C, A].
std::pair<std::int64_t, std::vector<Uuid>> orderedImportItemIDs(const std::vector<Uuid> &ids,
                                                                const ItemPositionIndex &positions)
{
    std::unordered_set<Uuid> seen;
    std::vector<std::pair<std::int64_t, Uuid>> placed;
    for (const Uuid &id : ids) {
        if (!seen.insert(id).second)
            continue;
        if (const auto found = positions.find(id); found != positions.end())
            placed.emplace_back(found->second, id);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto &left, const auto &right) { return left.first < right.first; });
    std::vector<Uuid> ordered;
    ordered.reserve(placed.size());
    for (const auto &entry : placed)
        ordered.push_back(entry.second);
    return {std::int64_t(seen.size()), std::move(ordered)};
}

// An empty list still replaces the previous Last Import, but it leaves the selection as it was and
// returns zero. Otherwise the items are selected, and the pair tells how many distinct ones there
// were and which are displayed.
std::pair<std::int64_t, std::vector<Uuid>> recordLastImport(CatalogBrowserModel &browser, const std::vector<Uuid> &ids,
                                                            const LastImportMembership::Source &source)
{
    LastImportMembership membership;
    membership.record(ids, source, catalogNow());
    // Setting it tells the browser that the Last Import changed.
    browser.setLastImportMembership(std::move(membership));
    if (ids.empty())
        return {0, {}};
    CatalogBrowserModel::ImportedSelection selection = browser.selectImportedItems(ids);
    browser.selection().loadSelectedItemMetadata();
    return {selection.distinctCount, std::move(selection.displayedIDs)};
}

// Missing or non-integer text such as "200.5" gives 160. Integers are clamped, so "50" becomes 120
// and "1000" becomes 640.
int importThumbnailPointSize(const UserDefaults &defaults)
{
    const QString key = QStringLiteral("thumbnailSize");
    int points = 160;
    if (const std::optional<QString> stored = defaults.stringValue(key)) {
        bool isInteger = false;
        const int value = stored->trimmed().toInt(&isInteger);
        if (isInteger)
            points = value;
    }
    return std::clamp(points, 120, 640);
}

void logImportFirstTurn(std::int64_t itemCount, Clock::time_point start)
{
    appendIndexingLog(QStringLiteral("IMPORT-FIRST-TURN items=") + QString::number(itemCount) +
                      QStringLiteral(" firstRenderSeconds=") + QString::number(secondsSince(start), 'f', 2));
}

// The state of one import from commit to end. The main thread fills it before the pool tasks
// start, and workers hand their results back by posting to the main thread. The one part a worker
// changes in place is previewJobs, which the main thread reads again only after the preview result
// has arrived.
struct ProgressiveImport::Run {
    ImportRunValues values;
    std::function<void()> done;
    Clock::time_point importStart;
    Clock::time_point stageStart;
    // How many new items were appended to the session; it stays 0 until the commit, so
    // importedItems is empty before that.
    std::int64_t committed = 0; // N
    // Items the catalog already had that this import put into the target set or relabelled.
    std::int64_t updated = 0;   // U
    // Items the catalog already had that needed no change.
    std::int64_t reused = 0;    // K
    // Compared at the end with the current generation, to tell whether the selection was changed
    // while the import ran.
    std::int64_t selectionGenerationAtCommit = 0;
    int previewWorkers = 1;
    int enrichWorkers = 2;
    IndexingPerformance performance = IndexingPerformance::balanced;
    int pixelSize = 240;
    std::vector<BrowserItem> previewJobs;
    std::unordered_map<Uuid, std::int64_t> positions;
    ThumbnailPreviewServices services;
    std::shared_ptr<ReadyRequests> readyRequests = std::make_shared<ReadyRequests>();
    // This and enrichStats stay empty until their task has reported; noteChildFinished waits until
    // both are filled.
    std::optional<ThumbnailPreviewBuildResult> previewResult;
    std::optional<ImportEnrichmentRunner::Stats> enrichStats;
    // The preview builder listens to a stop token and the metadata pass to an ImportCancellation,
    // so a stop has to be sent to each of them.
    std::stop_source previewStop;
    std::shared_ptr<ImportCancellation> enrichCancellation = std::make_shared<ImportCancellation>();
    // Empty until the fingerprint pass has begun.
    std::function<void()> stopFingerprints;
    std::unique_ptr<QTimer> stopWatch;
    // Stage results.
    std::int64_t indexed = 0;
    std::int64_t skipped = 0;
    std::int64_t previewsReused = 0;
    bool cancelled = false;
    std::int64_t slowRetried = 0;
    // Finalisation.
    Clock::time_point finalizeStart;
    Clock::time_point sortStart;
    double flushMilliseconds = 0;
    double grantsMilliseconds = 0;
    std::int64_t grantedFolders = 0;
    // Metadata taken out of the session for the final merge. From then on the run holds it, so it
    // must be merged back even when the window has closed or changed its catalog.
    MetadataOverlay takenOverlay;
    QPointer<CatalogDocumentSession> session;
    // The revision of the item list at the moment it was copied for sorting; a different value
    // later means that the list was edited meanwhile.
    std::int64_t capturedRevision = 0;
    BrowserItemSorter sorter;
    std::int64_t fileSizeRevision = 0;

    const Uuid &sessionID() const { return values.arguments.sessionID; }
    const Uuid &jobID() const { return values.arguments.jobID; }
    // A run without a stop test counts as not stopped.
    bool isStopped() const { return values.arguments.isStopped && values.arguments.isStopped(); }
    std::vector<BrowserItem> importedItems() const
    {
        const auto &items = values.plan.items;
        return {items.begin(), items.begin() + std::min<std::int64_t>(committed, std::int64_t(items.size()))};
    }
    std::vector<Uuid> newItemIDs() const
    {
        std::vector<Uuid> ids;
        ids.reserve(values.plan.items.size());
        for (const BrowserItem &item : values.plan.items)
            ids.push_back(item.id);
        return ids;
    }
    // The stop watch keeps ticking until the run ends, so a stopped run gets this call again and
    // again; whatever is called here has to accept repeats.
    void passOnStop()
    {
        previewStop.request_stop();
        enrichCancellation->stop();
        if (stopFingerprints)
            stopFingerprints();
    }
};

ProgressiveImport::ProgressiveImport(ImportPipelineHost &host, QObject *parent) : QObject(parent), host_(host) {}

ProgressiveImport::~ProgressiveImport()
{
    // Workers keep their run alive through its shared state; they only need to hear the stop.
    for (const auto &run : runs_)
        run->passOnStop();
}

// Tests the catalog on display, while ownsPreparation tests which job holds the window's
// preparation status. Another job can take that status while the same catalog stays open, so
// neither test replaces the other.
bool ProgressiveImport::showsRunSession(const Run &run)
{
    CatalogDocumentSession *session = host_.currentSession();
    return session && session->id() == run.sessionID();
}

bool ProgressiveImport::ownsPreparation(const Run &run)
{
    return host_.importPreparationOwnerID() == run.jobID();
}

// Items without a preview candidate are left out, so there can be fewer jobs than new items. The
// jobs are separate copies in plan order.
std::vector<BrowserItem> ProgressiveImport::makeImportPreviewJobs(const std::vector<BrowserItem> &newItems)
{
    std::vector<BrowserItem> jobs;
    jobs.reserve(newItems.size());
    for (const BrowserItem &item : newItems) {
        if (std::optional<BrowserItem> candidate = host_.previewCandidate(item))
            jobs.push_back(std::move(*candidate));
    }
    return jobs;
}

std::int64_t ProgressiveImport::recordImportFolderAccessGrants(const std::vector<BrowserItem> &items)
{
    std::vector<OriginalFolderAccessGrant> grants =
        ImportFinalization::makeFolderAccessGrants(ImportFinalization::grantFolderPaths(items), catalogNow());
    if (grants.empty())
        return 0;
    // Counted before the grants are moved away.
    const auto count = std::int64_t(grants.size());
    const std::int64_t activated = host_.commitImportFolderAccessGrants(std::move(grants));
    CatalogBrowserModel &browser = host_.browser();
    browser.scans().sortKeyDidChange();
    browser.selection().loadSelectedItemMetadata();
    // The result is the number of grants made, not the number activated: with 3 grants, 1
    // activated gives 3 and 0 activated gives 0.
    return activated < 1 ? 0 : count;
}

// Performs the commit synchronously and returns once the background tasks are queued. The done
// callback can run before this returns, when the run is refused or found no media.
void ProgressiveImport::runProgressiveImport(ImportRunValues values, std::function<void()> done)
{
    auto run = std::make_shared<Run>();
    run->values = std::move(values);
    run->done = std::move(done);
    CatalogDocumentSession *session = host_.currentSession();
    // The window may have moved on since the plan was made. Nothing has been changed yet, so it is
    // enough to call done, which lets the caller continue with its next job.
    if (!session || session->id() != run->sessionID() || !ownsPreparation(*run) || run->isStopped()) {
        if (run->done)
            run->done();
        return;
    }
    // This list keeps the run reachable for the destructor, which passes the stop on to its
    // workers.
    runs_.push_back(run);
    run->stopWatch = std::make_unique<QTimer>();
    run->stopWatch->setInterval(stopPollInterval);
    // The stop flag is a plain function without a signal, so it is polled. The run owns the timer
    // and the timer owns this lambda; a shared pointer here would be a cycle that keeps the run
    // alive, hence the weak one.
    connect(run->stopWatch.get(), &QTimer::timeout, this, [weak = std::weak_ptr<Run>(run)] {
        if (const auto alive = weak.lock(); alive && alive->isStopped())
            alive->passOnStop();
    });
    run->stopWatch->start();

    const ImportPlan &plan = run->values.plan;
    const ImportRunArguments &arguments = run->values.arguments;
    const auto urlCount = std::int64_t(arguments.urls.size());
    appendIndexingLog(
        importStageStartLine(QStringLiteral("import"), run->values.catalogName, urlCount, 1, QStringLiteral("progressive")));
    run->importStart = Clock::now();

    CatalogBrowserModel &browser = host_.browser();
    WindowStatusModel &status = host_.status();

    // Nothing was collected, but dropped folders can still join the folder library. The run ends
    // within this branch, without bulk mode or background work.
    if (plan.collectedCount <= 0) {
        status.setIsWorking(false);
        host_.setImportOwnsBusyStatus(false);
        appendIndexingLog(importStageEndLine(QStringLiteral("import"), run->values.catalogName,
                                             secondsSince(run->importStart), urlCount, 1, 0, 0, 0, false) +
                          QStringLiteral(" updated=0"));
        // Measured as growth of the library rather than by the length of the plan's list: 5
        // folders before and 7 after report "added 2 folders", however many paths were passed.
        const std::int64_t before = session->catalogFolderLibrary().size();
        if (!plan.folderPaths.isEmpty())
            host_.addCatalogFolderLibraryPaths(plan.folderPaths);
        const std::int64_t added = session->catalogFolderLibrary().size() - before;
        recordLastImport(browser, {}, LastImportMembership::Source::drop());
        const QString skipped = ImportFinalization::undecodableNamesNote(plan.undecodableNameCount);
        if (added < 1) {
            status.setStatusText(QStringLiteral("No supported media found in dropped files") + skipped);
        } else {
            session->setHasUnsavedChanges(true);
            browser.sessionItems().refreshDerivedCachesIfNeeded();
            browser.noteCatalogChanged();
            status.setStatusText(QStringLiteral("No supported media found; added ") + QString::number(added) +
                                 QStringLiteral(" folder") + (added == 1 ? QString() : QStringLiteral("s")) + skipped);
        }
        status.setWorkProgressText(std::nullopt);
        status.setProgressFraction(std::nullopt);
        // The caller is still told, with an empty list, before the run ends.
        if (arguments.completion)
            arguments.completion({});
        endRun(run);
        return;
    }

    // The commit: one main-thread turn, so no view sees a half-added catalog.
    browser.setBulkImporting(true);
    // Files the catalog already holds are not added again, but they still get the drop's target. A
    // catalog set takes precedence over a label, and with neither of them nothing is updated.
    if (!plan.existingItemIDs.empty()) {
        if (arguments.targetSetPath) {
            run->updated = host_.addItemsToCatalogSet(plan.existingItemIDs, *arguments.targetSetPath);
        } else if (arguments.labelText) {
            const std::unordered_set<Uuid> existing(plan.existingItemIDs.begin(), plan.existingItemIDs.end());
            std::int64_t unlabelled = 0;
            for (const BrowserItem &item : session->items()) {
                // Counted before assignLabel, since afterwards the items would carry the label. An
                // item counts when its colour or its text differs: of 5 matches with 2 already
                // labelled alike, 3 are updated.
                if (existing.contains(item.id) &&
                    !(item.colorLabel == arguments.colorLabel && item.labelText == arguments.labelText))
                    ++unlabelled;
            }
            if (unlabelled > 0)
                host_.assignLabel(plan.existingItemIDs, *arguments.labelText);
            run->updated = unlabelled;
        }
    }
    // For example, 10 matched items of which 4 were updated leave 6 as already present.
    run->reused = plan.matchedExistingCount - run->updated;
    run->committed = std::int64_t(plan.items.size());
    const std::int64_t newCount = run->committed;
    const Clock::time_point t1 = Clock::now();
    status.setWorkProgressText(QStringLiteral("Adding ") + QLocale().toString(qlonglong(newCount)) +
                               QStringLiteral(" items..."));
    // Must be read before the append, because noteItemsAppended needs to know whether the caches
    // matched the list as it was before.
    const bool cachesWereCurrent = browser.sessionItems().derivedItemCachesAreCurrent();
    // Serves twice: as the position of the first new item, and as the test for an import into an
    // empty catalog.
    const auto countBefore = std::int64_t(session->items().size());
    writeLocally(browser, [&] {
        // The commit signal is held back while the list grows; applyFinalization emits it once,
        // after the metadata has been merged.
        session->setSuppressesItemsCommit(true);
        session->changeItems([&](std::vector<BrowserItem> &items) { appendBrowserItems(items, plan.items); });
        session->setSuppressesItemsCommit(false);
    });
    QStringList addedFolders;
    if (!plan.folderPaths.isEmpty()) {
        // Comparing the library before and after yields the folders that really joined it, in the
        // library's own order.
        const QStringList before = session->catalogFolderLibrary();
        host_.addCatalogFolderLibraryPaths(plan.folderPaths);
        for (const QString &path : session->catalogFolderLibrary()) {
            if (!before.contains(path))
                addedFolders.append(path);
        }
    }
    browser.sessionItems().noteItemsAppended(plan.items, addedFolders, cachesWereCurrent);
    // On the first import the sidebar moves to where the items went, and type filters, exclusions
    // and search are cleared so that none of them hides the new items. A catalog that already had
    // items keeps the user's view.
    if (countBefore == 0) {
        if (arguments.targetSetPath)
            browser.filters().setActiveSidebarFacet(SidebarFacet::withText(SidebarFacet::Kind::catalogSet, *arguments.targetSetPath));
        else if (arguments.labelText)
            browser.filters().setActiveSidebarFacet(SidebarFacet::withText(SidebarFacet::Kind::label, *arguments.labelText));
        else
            browser.filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::catalog));
        browser.filters().setDisabledFileTypes({});
        browser.filters().setExcludedSidebarFacets({});
        browser.filters().setSearchQuery(QString());
    }
    recordLastImport(browser, run->newItemIDs(), LastImportMembership::Source::drop());
    // Taken after recordLastImport has selected the new items, so that this selection is not
    // mistaken for a change by the user.
    run->selectionGenerationAtCommit = browser.selection().selectionGeneration();
    session->setHasUnsavedChanges(true);
    markFirstVisibleThumbnailStart();
    const double commitSeconds = secondsSince(t1);
    // The elapsed time is raised to at least 0.001 s for the rate, which avoids a division by zero
    // on a very short commit.
    appendIndexingLog(QStringLiteral("IMPORT-COMMIT items=%1 seconds=%2 itemsPerSecond=%3 catalogItems=%4")
                          .arg(newCount)
                          .arg(QString::number(commitSeconds, 'f', 2))
                          .arg(QString::number(double(newCount) / std::max(0.001, commitSeconds), 'f', 0))
                          .arg(session->items().size()));
    // Queued behind the view updates the commit caused: the line measures the first rendered turn.
    const Clock::time_point t2 = Clock::now();
    QMetaObject::invokeMethod(
        this, [newCount, t2] { logImportFirstTurn(newCount, t2); }, Qt::QueuedConnection);
    // The window is usable again from here, although previews and metadata are still being made.
    // Later status and progress updates therefore test isWorking first, so as not to overwrite
    // another operation's display.
    status.setIsWorking(false);
    host_.setImportOwnsBusyStatus(false);
    status.setWorkProgressText(std::nullopt);
    status.setStatusText(QStringLiteral("Importing ") + QString::number(newCount) +
                         QStringLiteral(" new items: previews and metadata running..."));

    // With only known items there is nothing to preview or read. Finalisation still has to run,
    // because it switches bulk mode off and writes the closing status.
    if (newCount == 0) {
        flushAndFinalize(run);
        return;
    }

    // Read once for both background tasks, so a change of the setting during the import does not
    // affect them; the fingerprint pass reads it afresh.
    run->performance = IndexingPerformances::current(host_.defaults());
    run->previewWorkers = IndexingPerformances::workerCount(run->performance);
    run->enrichWorkers = IndexingPerformances::companionWorkerCount(run->performance);
    const QString performanceWord = IndexingPerformances::rawValue(run->performance);
    appendIndexingLog(importStageStartLine(QStringLiteral("previews+enrich"), run->values.catalogName, newCount,
                                           run->previewWorkers, performanceWord));
    run->stageStart = Clock::now();
    appendIndexingLog(QStringLiteral("IMPORT-WORKERS preview=") + QString::number(run->previewWorkers) +
                      QStringLiteral(" enrich=") + QString::number(run->enrichWorkers) +
                      QStringLiteral(" performance=") + performanceWord + QStringLiteral(" activeCPUs=") +
                      QString::number(IndexingPerformances::activeProcessorCount()));
    run->pixelSize = thumbnailPixelSizeBucket(importThumbnailPointSize(host_.defaults()));
    run->previewJobs = makeImportPreviewJobs(plan.items);
    // New items sit at the end of the list: with 100 items before, the third new one (index 2)
    // gets position 102. The metadata batches are delivered together with this map.
    for (std::size_t index = 0; index < plan.items.size(); ++index)
        run->positions.emplace(plan.items[index].id, countBefore + std::int64_t(index));

    // The builder's generator is wrapped to remember which previews were made.
    run->services = host_.previewServices();
    if (run->services.generate) {
        run->services.generate = [generate = run->services.generate, ready = run->readyRequests](
                                     const ThumbnailImageRequest &request, const ThumbnailCancellationTest &test) {
            const bool made = generate(request, test);
            if (made) {
                // Build workers may call the generator at the same time, so the insertion is
                // guarded. Previews that were not made are left out.
                const std::lock_guard guard(ready->lock);
                ready->ids.insert(request.id);
            }
            return made;
        };
    }

    // The tasks can outlive this object. They carry the guarded pointer along and follow it only
    // on the main thread, where the object is also destroyed.
    const QPointer<ProgressiveImport> guard(this);
    startOnPool(*QThreadPool::globalInstance(), [guard, run] {
        const Uuid sessionID = run->sessionID();
        const Uuid jobID = run->jobID();
        const Clock::time_point start = run->stageStart;
        // A preview's cache key holds the original's size and date from the item's metadata, which
        // the new items only get when their metadata is merged. The jobs carry the same file values
        // now, so the grid's first requests after the import find these previews in the caches
        // instead of decoding every original again.
        for (BrowserItem &job : run->previewJobs) {
            // Only the preview jobs' own copies are changed. The plan's items stay untouched,
            // because the metadata task reads them at the same time.
            if (!job.metadata && job.fileURL) {
                if (std::optional<BrowserItemMetadata> values = fallbackImportMetadata(*job.fileURL))
                    job.metadata = std::move(*values);
            }
        }
        // Occupies this pool thread until the whole build has ended or the stop token has cut it
        // short.
        ThumbnailPreviewBuildResult result = ThumbnailPreviewBuilder::build(
            run->previewJobs, run->pixelSize, run->previewWorkers, QThread::LowPriority, run->previewStop.get_token(),
            run->services,
            [guard, sessionID, jobID, start](std::int64_t processed, std::int64_t total, std::int64_t, std::int64_t) {
                // A progress report may arrive after the window has changed its catalog or another
                // job has taken over, so session and owner are tested on arrival, not on sending.
                postToMainThread(guard, [sessionID, jobID, start, processed, total](ProgressiveImport &import) {
                    CatalogDocumentSession *session = import.host_.currentSession();
                    if (session && session->id() == sessionID && import.host_.importPreparationOwnerID() == jobID)
                        import.updateImportPreviewProgress(processed, total, start);
                });
            });
        // Posted without the guard as receiver, so the result is stored in the run in any case;
        // only the next stage depends on this object still existing.
        postToMainThread([guard, run, result = std::move(result)]() mutable {
            run->previewResult = std::move(result);
            if (guard)
                guard->noteChildFinished(run);
        });
    });

    const int enrichWorkers = run->enrichWorkers;
    // The cancellation is set by the stop watch at its next tick. Asking the run's own flag as
    // well lets a stop reach the item in progress without that delay.
    const std::function<bool()> isCancelled = [run] {
        return run->enrichCancellation->isStopped() || run->isStopped();
    };
    // The enrichment function is fetched from the host once, here on the main thread; the workers
    // then call only this copy.
    const ImportEnrichmentRunner::EnrichOne enrichOne =
        [enrich = host_.importEnrichment(), isCancelled](const BrowserItem &item) { return enrich(item, isCancelled); };
    startOnPool(*QThreadPool::globalInstance(), [guard, run, enrichWorkers, enrichOne] {
        const std::vector<BrowserItem> &items = run->values.plan.items;
        ImportEnrichmentRunner::Stats stats;
        if (!items.empty()) {
            ImportEnrichmentRunner::Options options;
            options.workerCount = ImportEnrichmentRunner::workerCount(enrichWorkers, items.size());
            options.startedAt = Clock::now();
            options.gridThumbnailDecodeCount = run->services.gridThumbnailDecodeCount;
            const Uuid sessionID = run->sessionID();
            const std::int64_t total = run->committed;
            const Clock::time_point start = run->stageStart;
            stats = ImportEnrichmentRunner::enrichAll(
                items, options, enrichOne,
                [guard, run, sessionID, total, start](ImportEnrichmentRunner::Batch batch, std::int64_t processed) {
                    // The run is captured because its positions map is passed on by reference and
                    // has to live until the batch has been received.
                    postToMainThread(guard, [run, sessionID, total, start, processed,
                                             batch = std::move(batch)](ProgressiveImport &import) mutable {
                        import.receiveImportMetadataBatch(std::move(batch), run->positions, sessionID, processed, total,
                                                          start);
                    });
                },
                *run->enrichCancellation);
        }
        // Statistics are posted even when the pass was cut short, since the run waits for both
        // tasks before it goes on.
        postToMainThread([guard, run, stats] {
            run->enrichStats = stats;
            if (guard)
                guard->noteChildFinished(run);
        });
    });
}

void ProgressiveImport::receiveImportMetadataBatch(ImportEnrichmentRunner::Batch batch,
                                                   const std::unordered_map<Uuid, std::int64_t> &positions,
                                                   const Uuid &sessionID, std::int64_t processed, std::int64_t total,
                                                   Clock::time_point start)
{
    // Metadata read for a catalog that is no longer shown is dropped here, as is an empty batch,
    // which would otherwise only add a progress line to the log.
    CatalogDocumentSession *session = host_.currentSession();
    if (!session || session->id() != sessionID || batch.empty())
        return;
    host_.importMetadata().receive(std::move(batch), positions, sessionID, session->id());
    const double seconds = secondsSince(start);
    appendIndexingLog(QStringLiteral("IMPORT-PROGRESS processed=%1/%2 seconds=%3 itemsPerSecond=%4")
                          .arg(processed)
                          .arg(total)
                          .arg(QString::number(seconds, 'f', 0))
                          .arg(QString::number(double(processed) / std::max(seconds, 0.001), 'f', 0)));
}

void ProgressiveImport::updateImportPreviewProgress(std::int64_t done, std::int64_t total, Clock::time_point start)
{
    const Clock::time_point now = Clock::now();
    // Another preview build is using the progress text, so the import leaves it alone.
    if (host_.hasPreviewBuild())
        return;
    // Display updates are at least 250 ms apart, except that the last one gets through. With
    // reports at 0, 100 and 300 ms, the one at 100 is skipped.
    if (done < total && lastImportProgressUIUpdate_ &&
        now - *lastImportProgressUIUpdate_ < std::chrono::milliseconds(250))
        return;
    lastImportProgressUIUpdate_ = now;
    host_.setPreviewBuildProgressText(indexingProgressText(QStringLiteral("Building Previews"), done, total, start, now));
    WindowStatusModel &status = host_.status();
    // The bar is left to whatever operation is working. Otherwise 30 of 120 shows as 0.25, and an
    // empty total shows no fraction instead of dividing by zero.
    if (!status.isWorking())
        status.setProgressFraction(total < 1 ? std::nullopt
                                             : std::optional<double>(std::min(1.0, double(done) / double(total))));
}

// Both tasks report here on the main thread, so no lock is needed: the first finds the other
// result missing and returns, the second moves the run on.
void ProgressiveImport::noteChildFinished(std::shared_ptr<Run> run)
{
    if (run->previewResult && run->enrichStats)
        completePreviewsAndEnrichment(std::move(run));
}

void ProgressiveImport::completePreviewsAndEnrichment(std::shared_ptr<Run> run)
{
    if (!showsRunSession(*run)) {
        endRun(run);
        return;
    }
    const ThumbnailPreviewBuildResult &result = *run->previewResult;
    // Recorded before the stop is considered, so originals found missing are noted for a cancelled
    // run too.
    if (!result.missingOriginalFileItemIDs.empty()) {
        std::vector<BrowserItem> missing;
        for (const BrowserItem &item : run->values.plan.items) {
            if (result.missingOriginalFileItemIDs.contains(item.id))
                missing.push_back(item);
        }
        host_.currentSession()->recordMissingOriginals(missing);
    }
    run->indexed = result.readyItems;
    run->skipped = result.failedItems;
    run->previewsReused = result.reusedItems;
    // A stop skips the retries but not the finalisation: the items are already in the catalog, and
    // the metadata read so far still has to be merged.
    if (result.wasCancelled || run->isStopped()) {
        run->cancelled = true;
        finishPreviewStage(run);
        return;
    }
    run->cancelled = false;
    // Only slow previews that failed are tried again: a slow one that was made is counted once.
    std::vector<BrowserItem> retry;
    // Request IDs are rebuilt from previewJobs, the same copies and pixel size the build used, so
    // that they can match the IDs the generator recorded.
    if (!result.slowItemIDs.empty()) {
        const std::lock_guard lock(run->readyRequests->lock);
        for (const BrowserItem &item : run->previewJobs) {
            if (result.slowItemIDs.contains(item.id) &&
                !run->readyRequests->ids.contains(ThumbnailPreviewBuilder::previewRequest(item, run->pixelSize).id))
                retry.push_back(item);
        }
    }
    if (retry.empty()) {
        run->slowRetried = 0;
        finishPreviewStage(run);
        return;
    }
    appendIndexingLog(QStringLiteral("IMPORT-RETRY-SLOW items=") + QString::number(retry.size()));
    const QPointer<ProgressiveImport> guard(this);
    // The second try uses one worker and reports no progress. Its stop token is the same, so a
    // stop ends it as well.
    startOnPool(*QThreadPool::globalInstance(), [guard, run, retry = std::move(retry)] {
        const ThumbnailPreviewBuildResult again = ThumbnailPreviewBuilder::build(
            retry, run->pixelSize, 1, QThread::LowPriority, run->previewStop.get_token(), run->services);
        const auto count = std::int64_t(retry.size());
        postToMainThread([guard, run, again, count] {
            // With 10 made and 3 failed, a retry of 2 that makes 1 leaves 11 and 2, with 2 counted
            // as retried. The lower bound keeps the failure count from going negative.
            run->indexed += again.readyItems;
            run->skipped = std::max<std::int64_t>(0, run->skipped - again.readyItems);
            run->slowRetried = count;
            if (guard)
                guard->finishPreviewStage(run);
        });
    });
}

void ProgressiveImport::finishPreviewStage(std::shared_ptr<Run> run)
{
    WindowStatusModel &status = host_.status();
    // The progress display is cleared only while it still belongs to this run; a working
    // operation, another preview build or a newer job keeps its own.
    if (ownsPreparation(*run) && !status.isWorking() && !host_.hasPreviewBuild()) {
        host_.setPreviewBuildProgressText(std::nullopt);
        status.setProgressFraction(std::nullopt);
    }
    // Relies on both tasks having reported. An import without new items bypasses this method, as
    // its statistics are empty.
    const ImportEnrichmentRunner::Stats &stats = *run->enrichStats;
    // On this line "updated" is the number of items that got metadata; the closing import line
    // uses the same word for existing items put into a set or relabelled.
    appendIndexingLog(importStageEndLine(QStringLiteral("previews+enrich"), run->values.catalogName,
                                         secondsSince(run->stageStart), run->committed, run->previewWorkers,
                                         run->indexed, run->previewsReused, run->skipped, run->cancelled) +
                      QStringLiteral(" updated=") + QString::number(stats.enriched));
    appendIndexingLog(
        QStringLiteral("IMPORT-ENRICH stragglers=%1 enriched=%2 processed=%3 seconds=%4 itemsPerSecond=%5 slowRetried=%6")
            .arg(stats.slowItems)
            .arg(stats.enriched)
            .arg(stats.processed)
            .arg(QString::number(stats.seconds, 'f', 1))
            .arg(QString::number(double(stats.processed) / std::max(stats.seconds, 0.001), 'f', 0))
            .arg(run->slowRetried));
    flushAndFinalize(run);
}

// Gathers on the main thread everything the sort needs, then leaves merging and sorting to a pool
// task. The order matters: flush first, then the access grants, then the copy of the item list.
void ProgressiveImport::flushAndFinalize(std::shared_ptr<Run> run)
{
    if (!showsRunSession(*run)) {
        endRun(run);
        return;
    }
    run->finalizeStart = Clock::now();
    // Comes before the overlay is taken below, so that whatever the flush puts there goes into the
    // same merge.
    host_.flushImportMetadata();
    run->flushMilliseconds = millisecondsSince(run->finalizeStart);
    MainStallMeter::shared().record(QStringLiteral("import.flush"), run->flushMilliseconds);
    CatalogBrowserModel &browser = host_.browser();
    // The counterpart of the switch at the start of the commit.
    browser.setBulkImporting(false);
    if (run->committed > 0) {
        const Clock::time_point grantsStart = Clock::now();
        run->grantedFolders = recordImportFolderAccessGrants(run->importedItems());
        run->grantsMilliseconds = millisecondsSince(grantsStart);
        MainStallMeter::shared().record(QStringLiteral("import.grants"), run->grantsMilliseconds);
    }
    CatalogDocumentSession *session = host_.currentSession();
    // Leaves the session with an empty overlay. Metadata that arrives later collects there
    // separately and is not mixed with what the worker is reading.
    run->takenOverlay = std::exchange(session->metadataOverlay(), {});
    run->session = session;
    // Taken in the same main-thread turn as the copy of the items, so an equal revision later
    // means that the sorted copy still matches the list.
    run->capturedRevision = session->itemsRevision();
    run->sorter = browser.displayed().makeItemSorter();
    const bool unfiltered = browser.filters().isUnfilteredCatalogView();
    run->fileSizeRevision = browser.scans().originalFileSizeRevision();
    run->sortStart = Clock::now();
    const QPointer<ProgressiveImport> guard(this);
    // The task works on its own copy of the list, so the session may be edited while it sorts.
    startOnPool(*QThreadPool::globalInstance(), [guard, run, items = session->items(), unfiltered]() mutable {
        ImportFinalization::Result result =
            ImportFinalization::finalize(std::move(items), run->takenOverlay, run->sorter, unfiltered);
        postToMainThread([guard, run, result = std::move(result)]() mutable {
            if (guard) {
                guard->applyFinalization(run, std::move(result));
            } else if (run->session && !run->takenOverlay.empty()) {
                // The window went away: its session still takes the metadata it read.
                run->session->changeItems(
                    [&](std::vector<BrowserItem> &items) { mergeMetadataOverlay(run->takenOverlay, items); });
                run->session->setHasUnsavedChanges(true);
            }
        });
    });
}

void ProgressiveImport::applyFinalization(std::shared_ptr<Run> run, ImportFinalization::Result result)
{
    // The window shows another catalog now. The run's own session may still exist, in which case
    // the pending metadata goes there and it is marked unsaved; if it is gone, the pointer is null
    // and nothing is merged.
    CatalogDocumentSession *session = host_.currentSession();
    if (!session || session->id() != run->sessionID()) {
        if (run->session && !run->takenOverlay.empty()) {
            CatalogDocumentSession &own = *run->session;
            own.setSuppressesItemsCommit(true);
            own.changeItems([&](std::vector<BrowserItem> &items) { mergeMetadataOverlay(run->takenOverlay, items); });
            own.setSuppressesItemsCommit(false);
            own.setHasUnsavedChanges(true);
        }
        endRun(run);
        return;
    }
    CatalogBrowserModel &browser = host_.browser();
    WindowStatusModel &status = host_.status();
    // The narrower of two tests: only the run's stop flag. stoppedEarly is also true when the
    // preview stage was cut short or another job took over the preparation status.
    const bool taskCancelled = run->isStopped();
    const bool stoppedEarly = run->cancelled || taskCancelled || !ownsPreparation(*run);
    const double sortMilliseconds = millisecondsSince(run->sortStart);
    appendIndexingLog(QStringLiteral("IMPORT-OVERLAY merged=%1 ms=%2")
                          .arg(result.mergedCount)
                          .arg(QString::number(sortMilliseconds, 'f', 0)));
    const Clock::time_point mainStart = Clock::now();
    // Compared before the write below, so that the run's own change does not count as an edit.
    const std::int64_t currentRevision = session->itemsRevision();
    const bool unchanged = currentRevision == run->capturedRevision;
    if (result.mergedCount > 0) {
        // The commit signal follows with the sync below.
        session->setSuppressesItemsCommit(true);
        // If the revision was 41 at the copy and is still 41, the merged list replaces the old one
        // whole. At 42 that would undo the edit made meanwhile, so the metadata is merged into the
        // live list instead.
        if (unchanged)
            session->setItems(std::move(result.items));
        else
            session->changeItems([&](std::vector<BrowserItem> &items) { mergeMetadataOverlay(run->takenOverlay, items); });
        session->setSuppressesItemsCommit(false);
    }
    double syncMilliseconds = 0;
    // Tells the views about the new items and sends the commit signal that was suppressed during
    // the append and the merge.
    if (run->committed > 0) {
        const Clock::time_point syncStart = Clock::now();
        browser.noteCatalogChanged();
        browser.selection().loadSelectedItemMetadata();
        Q_EMIT session->itemsDidCommit();
        syncMilliseconds = millisecondsSince(syncStart);
        MainStallMeter::shared().record(QStringLiteral("import.sync"), syncMilliseconds);
    }
    bool seeded = false;
    // The prepared display order belongs to the exact list that was copied. After an edit, or with
    // another session object, it is not installed and seeded stays false.
    if (result.displayed && unchanged && run->session == session)
        seeded = browser.displayed().installPreparedDisplayedSnapshot(*result.displayed, run->sorter, run->fileSizeRevision);
    const std::vector<BrowserItem> imported = run->importedItems();
    // A stopped run starts no follow-up work, here or in the fingerprint pass below.
    if (run->committed > 0 && !stoppedEarly)
        host_.scheduleIndexingAfterImport(imported);
    const double mainMilliseconds = millisecondsSince(mainStart);

    ImportFinalization::StatusParts parts;
    parts.committed = run->committed;
    parts.updated = run->updated;
    parts.alreadyPresent = run->reused;
    parts.targetSetPath = run->values.arguments.targetSetPath;
    parts.labelText = run->values.arguments.labelText;
    parts.grantedFolders = run->grantedFolders;
    parts.previewsReady = run->indexed;
    parts.previewsFailed = run->skipped;
    parts.stoppedEarly = stoppedEarly;
    parts.undecodableNames = run->values.plan.undecodableNameCount;
    if (run->committed > 0) {
        std::vector<Uuid> ids;
        ids.reserve(imported.size());
        for (const BrowserItem &item : imported)
            ids.push_back(item.id);
        std::pair<std::int64_t, std::vector<Uuid>> shown;
        browser.scheduleSmartEvaluationIfNeeded();
        // An unchanged generation means that the user has not touched the selection, so the
        // imported items are selected again in the list as it stands now. Otherwise the selection
        // is left alone and only the positions are looked up.
        if (browser.selection().selectionGeneration() == run->selectionGenerationAtCommit) {
            CatalogBrowserModel::ImportedSelection selection = browser.selectImportedItems(ids);
            shown = {selection.distinctCount, std::move(selection.displayedIDs)};
        } else {
            shown = orderedImportItemIDs(ids, browser.displayed().displayedSnapshot().indexByItemID);
        }
        // The two numbers are distinct imported items and those displayed, for example 12 and 9
        // when a filter hides three.
        parts.visibilityNote = importVisibilityNote(shown.first, std::int64_t(shown.second.size()));
    }
    if (stoppedEarly)
        appendIndexingLog(ImportFinalization::stoppedLine(taskCancelled, false, run->committed, run->indexed));
    // The closing text gives way to any other operation that is using the status line by now.
    if (ownsPreparation(*run) && !status.isWorking() && !host_.hasPreviewBuild())
        status.setStatusText(ImportFinalization::statusText(parts));

    appendIndexingLog(QStringLiteral("IMPORT-FINALIZE ms=%1 main=%2 flush=%3 grants=%4 sort=%5 sync=%6 seeded=%7")
                          .arg(QString::number(millisecondsSince(run->finalizeStart), 'f', 0),
                               QString::number(mainMilliseconds, 'f', 0),
                               QString::number(run->flushMilliseconds, 'f', 0),
                               QString::number(run->grantsMilliseconds, 'f', 0),
                               QString::number(sortMilliseconds, 'f', 0), QString::number(syncMilliseconds, 'f', 0),
                               word(seeded)));
    const BrowserDisplayedItemsCache &cache = browser.displayed().displayedItemsCache();
    appendIndexingLog(QStringLiteral("DISPLAYED-APPEND extensions=%1 ms=%2")
                          .arg(cache.extensionCount())
                          .arg(QString::number(cache.extensionSeconds() * 1000.0, 'f', 0)));
    MainStallMeter::shared().takeSummary(QStringLiteral("import-finalize"));
    appendIndexingLog(importStageEndLine(QStringLiteral("import"), run->values.catalogName,
                                         secondsSince(run->importStart), run->values.arguments.urls.size(), 1,
                                         run->committed, 0, run->reused, stoppedEarly) +
                      QStringLiteral(" updated=") + QString::number(run->updated));

    // Skipped after a stop or a takeover by another job. The items passed are the plan's copies,
    // so metadata merged into the session is not in them.
    if (ownsPreparation(*run) && !taskCancelled && run->values.arguments.completion)
        run->values.arguments.completion(imported);
    // Session and ownership are tested again because the completion callback has just run and may
    // have changed the window.
    if (run->committed > 0 && !stoppedEarly && showsRunSession(*run) && ownsPreparation(*run)) {
        // The pass fingerprints the items as they stand now, their metadata merged.
        std::unordered_set<Uuid> importedIDs;
        for (const BrowserItem &item : imported)
            importedIDs.insert(item.id);
        std::vector<BrowserItem> current;
        current.reserve(imported.size());
        for (const BrowserItem &item : session->items()) {
            if (importedIDs.contains(item.id))
                current.push_back(item);
        }
        const int workers = IndexingPerformances::companionWorkerCount(IndexingPerformances::current(host_.defaults()));
        const QPointer<ProgressiveImport> guard(this);
        // The run stays in the list until this pass reports, and its callback ends it. The
        // returned function lets the stop watch reach the pass.
        run->stopFingerprints = fingerprintImportedOriginals(
            host_, this, {std::move(current), run->jobID(), run->sessionID(), run->values.catalogName, workers},
            [guard, run](const OriginalFingerprintStats &) {
                if (guard)
                    guard->endRun(run);
            });
        // Passes on a stop that came before the function was stored, without waiting for the next
        // tick.
        if (run->isStopped() && run->stopFingerprints)
            run->stopFingerprints();
        // Returning here keeps the run from ending while its fingerprints are still being made.
        return;
    }
    endRun(run);
}

// The pointer is taken by value, so the run survives its removal from the list.
void ProgressiveImport::endRun(std::shared_ptr<Run> run)
{
    if (run->stopWatch)
        run->stopWatch->stop();
    std::erase(runs_, run);
    // The callback is taken out before the call, so it runs at most once even if the run is ended
    // again. It comes last because it may start the next import.
    if (std::function<void()> done = std::exchange(run->done, {}))
        done();
}

} // namespace pondlark
