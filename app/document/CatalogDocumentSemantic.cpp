// The window's semantic index passes: Build Semantic Index and its automatic runs after an open or
// an import, Build Vision Tags, and clearing (and rebuilding) both indexes; and the C2PA check of
// selected originals. The work itself is the
// search area's; this file hands it to the pool and brings its results back while still current.
#include "document/CatalogDocumentController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/Elapsed.h"
#include "document/CatalogDocumentControllerSupport.h"
#include "editing/CatalogEditController.h"
#include "editing/EditContext.h"
#include "editing/ProvenanceEdits.h"
#include "import/ImportStageLog.h"
#include "import/IndexingPerformance.h"
#include "platform/MainThread.h"
#include "platform/UtilityPriority.h"
#include "search/PackageSideRows.h"

#include <QFileInfo>
#include <QThreadPool>

namespace pondlark {

using namespace documentcontroller;
using SemanticIndexPasses::BuildReason;
using SemanticIndexPasses::PassCounts;

namespace {

using Clock = ApplicationLog::Clock;

QString packageName(const QUrl &packageURL)
{
    return QFileInfo(packageURL.toLocalFile()).fileName();
}

// The count with its noun: 1 gives "1 item", while 0 and 5 give "0 items" and "5 items".
QString itemCountText(std::size_t count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

} // namespace

CatalogDocumentSemantic::CatalogDocumentSemantic(CatalogDocumentController &owner) : CatalogDocumentPart(owner)
{
}

// Signals all three cancellable jobs before waiting, so they wind down side by side instead of one
// after the other. Tracked tasks without a stop source, such as the label load and the clearing,
// are simply waited for.
CatalogDocumentSemantic::~CatalogDocumentSemantic()
{
    for (CatalogBackgroundBuild *build : {&semanticIndexBuild_, &semanticEmbeddingBuild_, &c2paVerification_}) {
        if (build->task)
            build->task->request_stop();
    }
    tasks_.waitForAll();
}

// An unset callback counts as no encoder, which keeps the automatic pass after an open from being
// scheduled.
bool CatalogDocumentSemantic::hasImageEncoder() const
{
    return semanticPassServices_.encoderInstalled && semanticPassServices_.encoderInstalled();
}

void CatalogDocumentSemantic::setSemanticPassServices(SemanticIndexPasses::PassServices services)
{
    semanticPassServices_ = std::move(services);
    // The cached encoder came from the previous services, so it is dropped and the next embedding
    // pass loads one through the new ones. A pass already running goes on with the copies it took
    // at its start.
    semanticImageEncoder_ = {};
}

// Starts the Vision tag pass without the status messages of the menu command. False means nothing
// was started, because there are no items or the catalog is not saved as a package.
bool CatalogDocumentSemantic::startSemanticIndexBuild(const std::vector<BrowserItem> &items)
{
    if (items.empty() || !isPackageURL(session()->savedCatalogURL()))
        return false;
    startVisionTagBuild(items, *session()->savedCatalogURL());
    return true;
}

// The embedding counterpart of startSemanticIndexBuild, with the same two conditions. It runs as a
// manual pass and no Vision tag pass follows it.
bool CatalogDocumentSemantic::startSemanticEmbeddingBuild(const std::vector<BrowserItem> &items)
{
    if (items.empty() || !isPackageURL(session()->savedCatalogURL()))
        return false;
    scheduleIndexing(items, *session()->savedCatalogURL(), BuildReason::manual, false);
    return true;
}

// The menu command for the embedding pass. Refusals go from a running save through other work and
// an empty catalog to a catalog without a package, and each leaves its own message.
void CatalogDocumentSemantic::buildSemanticIndex()
{
    const CatalogDocumentSession &current = *session();
    if (refusesWhileSaving(QStringLiteral("building the semantic index")))
        return;
    if (status_.isWorking()) {
        status_.setStatusText(
            QStringLiteral("Wait for the current operation to finish before building the semantic index"));
        return;
    }
    if (current.items().empty()) {
        status_.setStatusText(QStringLiteral("Open or import media before building the semantic index"));
        return;
    }
    if (!isPackageURL(current.savedCatalogURL())) {
        status_.setStatusText(QStringLiteral("Save the catalog as a package before building the semantic index"));
        // The index lives in the package, so Save As is opened in place of the build. Nothing here
        // remembers the request.
        owner_.saving().saveCatalogAs();
        return;
    }
    scheduleIndexing(current.items(), *current.savedCatalogURL(), BuildReason::manual, false);
}

// Checks the same conditions in the same order as buildSemanticIndex, then starts the Vision tag
// pass, which has a build record of its own. One kind of pass therefore does not stop the other.
void CatalogDocumentSemantic::buildVisionTags()
{
    const CatalogDocumentSession &current = *session();
    if (refusesWhileSaving(QStringLiteral("building Vision tags")))
        return;
    if (status_.isWorking()) {
        status_.setStatusText(QStringLiteral("Wait for the current operation to finish before building Vision tags"));
        return;
    }
    if (current.items().empty()) {
        status_.setStatusText(QStringLiteral("Open or import media before building Vision tags"));
        return;
    }
    if (!isPackageURL(current.savedCatalogURL())) {
        status_.setStatusText(QStringLiteral("Save the catalog as a package before building Vision tags"));
        owner_.saving().saveCatalogAs();
        return;
    }
    startVisionTagBuild(current.items(), *current.savedCatalogURL());
}

Uuid CatalogDocumentSemantic::beginSemanticBuild(CatalogBackgroundBuild &build,
                                                   const std::shared_ptr<std::stop_source> &stop)
{
    // The earlier pass has to be stopped first, because stopping empties the record that the lines
    // below fill.
    stopBackgroundBuild(build);
    const Uuid passID = Uuid::random();
    Q_EMIT owner_.objectWillChange();
    build.task = stop;
    build.buildID = passID;
    return passID;
}

// Empties the record if the pass still owns it, which clears stop source, ID and progress text at
// once. For a replaced pass it does nothing, so a late end cannot erase its successor.
void CatalogDocumentSemantic::endSemanticBuild(CatalogBackgroundBuild &build, const Uuid &passID)
{
    if (build.buildID != passID)
        return;
    Q_EMIT owner_.objectWillChange();
    build = {};
}

// Progress arrives through the main thread's queue and may come after its pass was stopped or
// replaced; the ID check drops such a text.
void CatalogDocumentSemantic::setSemanticBuildProgress(CatalogBackgroundBuild &build, const Uuid &passID,
                                                         const QString &text)
{
    if (build.buildID != passID)
        return;
    Q_EMIT owner_.objectWillChange();
    build.progressText = text;
}

// Runs an embedding pass over the items that need one. The worker reads the stored signatures,
// picks the candidates, gets an encoder and embeds, while progress and results return to the main
// thread under passID. Starting a pass stops the previous embedding pass.
void CatalogDocumentSemantic::scheduleIndexing(const std::vector<BrowserItem> &items, const QUrl &packageURL,
                                                 BuildReason reason, bool followWithVisionTags)
{
    if (items.empty())
        return;
    auto stop = std::make_shared<std::stop_source>();
    const Uuid passID = beginSemanticBuild(semanticEmbeddingBuild_, stop);
    const IndexingPerformance performance = IndexingPerformances::current();
    const int workers = IndexingPerformances::workerCount(performance);
    const QString performanceWord = IndexingPerformances::rawValue(performance);
    // Services and encoder are copied here because the worker must not read the controller's
    // members. It reaches the controller only through posted calls.
    const SemanticIndexPasses::PassServices services = semanticPassServices_;
    const SemanticImageIndexer::Encode cachedEncoder = semanticImageEncoder_;
    QPointer<CatalogDocumentSemantic> weak(this);
    // Names the record these callbacks work on. As a constant it needs no capture, and it is
    // applied to the controller each callback receives.
    constexpr auto member = &CatalogDocumentSemantic::semanticEmbeddingBuild_;
    startAtPriority(IndexingPerformances::taskPriority(performance), tasks_.track([=] {
        const std::stop_token token = stop->get_token();
        const auto stored = SemanticIndexPasses::readSignatures(services.store, packageURL);
        // No end is posted after a stop: stopBackgroundBuild has emptied the record already, and a
        // newer pass may own it by now.
        if (token.stop_requested())
            return;
        std::vector<BrowserItem> candidates = SemanticIndexPasses::embeddingCandidates(items, reason, stored);
        // Nobody has stopped this pass, so it must end its own record here; otherwise the window
        // would go on showing a running build.
        if (candidates.empty()) {
            postToMainThread(weak, [passID](CatalogDocumentSemantic &controller) {
                controller.endSemanticBuild(controller.*member, passID);
            });
            return;
        }
        // The encoder is loaded only once there are candidates, so an index that is up to date
        // costs no model load. A cached one from an earlier pass is reused.
        SemanticImageIndexer::Encode encode = cachedEncoder;
        if (!encode && services.loadEncoder)
            encode = services.loadEncoder();
        if (token.stop_requested())
            return;
        const auto total = std::int64_t(candidates.size());
        postToMainThread(weak, [passID, encode, total](CatalogDocumentSemantic &controller) {
            // Needed before the status text is touched, since setSemanticBuildProgress and
            // endSemanticBuild check the ID only for their own changes.
            if ((controller.*member).buildID != passID)
                return;
            if (!encode) {
                controller.status_.setStatusText(
                    QStringLiteral("Semantic embedding model is not bundled; skipping embedding index"));
                controller.endSemanticBuild(controller.*member, passID);
                return;
            }
            // Keeps the loaded encoder for later passes, and leaves one that is already cached in
            // place.
            if (!controller.semanticImageEncoder_)
                controller.semanticImageEncoder_ = encode;
            controller.setSemanticBuildProgress(controller.*member, passID,
                                                QStringLiteral("Embedding 0 / ") + QString::number(total));
        });
        // The callback above runs on the main thread in its own time, so the worker has to draw
        // the same conclusion for itself and stop without an encoder.
        if (!encode || token.stop_requested())
            return;
        const QString catalogName = packageName(packageURL);
        appendIndexingLog(importStageStartLine(QStringLiteral("embeddings"), catalogName, total, workers,
                                               performanceWord));
        const Clock::time_point startedAt = Clock::now();
        SemanticIndexPasses::EmbeddingWork work;
        work.packageURL = packageURL;
        work.catalogName = catalogName;
        work.workerCount = workers;
        work.priority = QThread::LowPriority;
        work.encode = encode;
        work.isCancelled = [token] { return token.stop_requested(); };
        // The text is made on the worker at the moment of the report, so the time in it does not
        // include any wait for the main thread.
        work.progress = [weak, passID, startedAt](std::int64_t done, std::int64_t all) {
            const QString text = indexingProgressText(QStringLiteral("Embedding"), done, all, startedAt);
            postToMainThread(weak, [passID, text](CatalogDocumentSemantic &controller) {
                controller.setSemanticBuildProgress(controller.*member, passID, text);
            });
        };
        work.store = services.store;
        const PassCounts counts = SemanticIndexPasses::embedCandidates(candidates, stored, work);
        const bool cancelled = token.stop_requested();
        appendIndexingLog(importStageEndLine(QStringLiteral("embeddings"), catalogName, secondsSince(startedAt),
                                             total, workers, counts.indexed, counts.reused, counts.skipped,
                                             cancelled));
        const QString elapsed = indexingElapsedText(startedAt);
        // The candidates travel along because a following Vision tag pass works on them, not on
        // the full list that scheduleIndexing was given.
        postToMainThread(weak, [=, candidates = std::move(candidates)](CatalogDocumentSemantic &controller) {
            controller.finishSemanticEmbeddingPass(passID, counts, cancelled, elapsed, candidates, packageURL,
                                                   followWithVisionTags);
        });
    }));
}

// Takes over the result of an embedding pass that is still current. The record is emptied first,
// then come status, caches and stamp, and last the optional Vision tag pass.
void CatalogDocumentSemantic::finishSemanticEmbeddingPass(const Uuid &passID, const PassCounts &counts,
                                                            bool cancelled, const QString &elapsed,
                                                            const std::vector<BrowserItem> &candidates,
                                                            const QUrl &packageURL, bool followWithVisionTags)
{
    if (semanticEmbeddingBuild_.buildID != passID)
        return;
    endSemanticBuild(semanticEmbeddingBuild_, passID);
    if (!cancelled)
        status_.setStatusText(SemanticIndexPasses::completionText(QStringLiteral("Semantic embeddings"),
                                                                  QStringLiteral("indexed"), counts, elapsed));
    // The held vectors predate the new rows, which searches would otherwise not see.
    if (counts.indexed > 0 && !counts.noDatabase)
        browser_.semanticRanks().setSemanticEmbeddingCache({});
    // The pass may have written to the database, so its stamp is read anew and the window's own
    // writes become part of the last known state.
    owner_.opening().setLastKnownCatalogStamp(databaseStamp(session()->savedCatalogURL()));
    if (followWithVisionTags && !cancelled)
        startVisionTagBuild(candidates, packageURL);
}

// Classifies the items on the pool, stores the labels in the package and merges them into the
// browser. Record, status text and log line are set before the task starts, so the window shows
// the build at once.
void CatalogDocumentSemantic::startVisionTagBuild(const std::vector<BrowserItem> &items,
                                                  const QUrl &packageURL)
{
    if (items.empty())
        return;
    auto stop = std::make_shared<std::stop_source>();
    const Uuid passID = beginSemanticBuild(semanticIndexBuild_, stop);
    semanticIndexBuild_.progressText = QStringLiteral("Indexing 0 / ") + QString::number(items.size());
    status_.setStatusText(QStringLiteral("Building Vision tags for ") + itemCountText(items.size()) +
                          QStringLiteral("..."));
    // Readers of stored labels and image vectors take IDs, so these are collected once, here, and
    // captured by the task.
    std::vector<Uuid> itemIDs;
    itemIDs.reserve(items.size());
    for (const BrowserItem &item : items)
        itemIDs.push_back(item.id);
    const IndexingPerformance performance = IndexingPerformances::current();
    const int workers = IndexingPerformances::workerCount(performance);
    const QString catalogName = packageName(packageURL);
    const auto total = std::int64_t(items.size());
    appendIndexingLog(importStageStartLine(QStringLiteral("vision-tags"), catalogName, total, workers,
                                           IndexingPerformances::rawValue(performance)));
    const Clock::time_point startedAt = Clock::now();
    const SemanticIndexPasses::PassServices services = semanticPassServices_;
    QPointer<CatalogDocumentSemantic> weak(this);
    constexpr auto member = &CatalogDocumentSemantic::semanticIndexBuild_;
    startAtPriority(IndexingPerformances::taskPriority(performance), tasks_.track([=] {
        const std::stop_token token = stop->get_token();
        std::unordered_map<Uuid, std::vector<CatalogSemanticLabel>> stored;
        try {
            stored = services.store.readLabels(itemIDs, packageURL);
        } catch (const std::exception &) {
            // Unreadable labels are no labels: every item is classified again.
        }
        // The classifier is created with the image vectors the package already holds for these
        // items, which is why embeddings come first when both indexes are rebuilt.
        SemanticLabelScanner::Classify classify =
            services.loadClassifier
                ? services.loadClassifier(SemanticIndexPasses::readImageVectors(services.store, packageURL, itemIDs))
                : nullptr;
        // Gives the scan something it can call in every case. Without an installed classifier each
        // call throws an error that says so, rather than the bare one of an empty function.
        if (!classify)
            classify = [](const SemanticLabelScanner::LabelInput &) -> std::vector<std::pair<std::string, double>> {
                throw std::runtime_error("no label classifier is installed");
            };
        SemanticIndexPasses::ProgressThrottle throttle;
        // Captures the throttle and the start time by reference, so it must not outlive this
        // task's body. It is handed only to the scan below. Unlike the embedding pass, the
        // throttling is done here.
        const auto progress = [&](std::int64_t done, std::int64_t all) {
            if (!throttle.shouldReport(done, all))
                return;
            const QString text = indexingProgressText(QStringLiteral("Building Vision tags"), done, all, startedAt);
            postToMainThread(weak, [passID, text](CatalogDocumentSemantic &controller) {
                controller.setSemanticBuildProgress(controller.*member, passID, text);
            });
        };
        SemanticLabelScanner::ScanResult scan =
            SemanticLabelScanner::scan(items, stored, workers, QThread::LowPriority,
                                       [token] { return token.stop_requested(); }, progress, classify);
        // There is no check for a stop between scan and storing, so what a stopped scan returns is
        // still passed on to be stored.
        const PassCounts counts = SemanticIndexPasses::persistLabels(scan, packageURL, catalogName, services.store);
        const bool cancelled = token.stop_requested();
        appendIndexingLog(importStageEndLine(QStringLiteral("vision-tags"), catalogName, secondsSince(startedAt),
                                             total, workers, counts.indexed, counts.reused, counts.skipped,
                                             cancelled));
        const QString elapsed = indexingElapsedText(startedAt);
        // The labels are moved out only now, because persistLabels and the counts above needed the
        // scan result whole.
        postToMainThread(weak,
                         [=, labels = std::move(scan.labelsByItemID)](CatalogDocumentSemantic &controller) {
                             controller.finishVisionTagPass(passID, counts, cancelled, elapsed, labels);
                         });
    }));
}

// Takes over the labels of a Vision tag pass that is still current. A stopped or replaced pass
// returns at the ID check, so its labels do not reach the browser from here.
void CatalogDocumentSemantic::finishVisionTagPass(
    const Uuid &passID, const PassCounts &counts, bool cancelled, const QString &elapsed,
    const std::unordered_map<Uuid, std::vector<CatalogSemanticLabel>> &labels)
{
    if (semanticIndexBuild_.buildID != passID)
        return;
    endSemanticBuild(semanticIndexBuild_, passID);
    // Merged rather than set, so labels the browser holds for items outside this pass are not the
    // concern of this call.
    browser_.semanticRanks().mergeSemanticLabels(SemanticIndexPasses::labelTexts(labels));
    if (!cancelled)
        status_.setStatusText(SemanticIndexPasses::completionText(QStringLiteral("Vision tags"),
                                                                  QStringLiteral("tagged"), counts, elapsed));
    owner_.opening().setLastKnownCatalogStamp(databaseStamp(session()->savedCatalogURL()));
}

namespace {

// The condition for the automatic work after an open: a catalog saved as a package that has at
// least one item.
bool showsPackage(const CatalogDocumentSession &session)
{
    return isPackageURL(session.savedCatalogURL()) && !session.items().empty();
}

} // namespace

// Brings the labels stored in the package to the browser after an open, reading them on the pool.
// It has no stop source and no build record; a result that comes too late is recognized by session
// ID and catalog URL.
void CatalogDocumentSemantic::loadSemanticLabelsAfterOpen(std::vector<Uuid> itemIDs)
{
    if (!showsPackage(*session()))
        return;
    // URL and session ID are captured before the read starts, to be compared with the session that
    // is open when the result arrives.
    const QUrl catalogURL = *session()->savedCatalogURL();
    const Uuid sessionID = session()->id();
    QPointer<CatalogDocumentSemantic> weak(this);
    startOnPool(
        *QThreadPool::globalInstance(),
        tasks_.track([weak, itemIDs = std::move(itemIDs), catalogURL, sessionID] {
            std::unordered_map<Uuid, QStringList> texts;
            try {
                texts =
                    SemanticIndexPasses::labelTexts(PackageSideRows::readSemanticLabels(itemIDs, catalogURL));
            } catch (const std::exception &) {
                // Labels are rebuilt by the next index build; an unreadable table means none now.
                return;
            }
            if (texts.empty())
                return;
            postToMainThread(
                weak, [texts = std::move(texts), catalogURL, sessionID](CatalogDocumentSemantic &controller) {
                    // A later open or close has made them another catalog's.
                    if (controller.session()->id() != sessionID ||
                        controller.session()->savedCatalogURL() != catalogURL)
                        return;
                    controller.browser_.semanticRanks().mergeSemanticLabels(texts);
                });
        }),
        -1);
}

// Continues the embedding index after an open. The reason passed along lets embeddingCandidates
// choose differently than for a manual build, and no Vision tag pass follows.
void CatalogDocumentSemantic::scheduleSemanticIndexAfterOpen()
{
    // Without the image model nothing is scheduled or reported; the pass itself continues only an
    // index the package already has.
    if (!showsPackage(*session()) || !hasImageEncoder())
        return;
    scheduleIndexing(session()->items(), *session()->savedCatalogURL(),
                     SemanticIndexPasses::BuildReason::open, false);
}

// Deletes both indexes of the package on the pool and, if asked, builds them again. Stopping the
// passes first also empties their records, so results they still post are ignored.
void CatalogDocumentSemantic::clearSemanticIndexes(const QUrl &packageURL, bool rebuild)
{
    stopSemanticIndexBuild();
    stopSemanticEmbeddingBuild();
    status_.setStatusText(QStringLiteral("Clearing semantic indexes..."));
    const Uuid sessionID = session()->id();
    QPointer<CatalogDocumentSemantic> weak(this);
    startOnPool(*QThreadPool::globalInstance(), tasks_.track([weak, packageURL, rebuild, sessionID] {
        // Stays empty if the deletion throws, which keeps a failure apart from a success that
        // found nothing, reported as 0 embeddings and 0 Vision tag rows.
        std::optional<std::pair<std::int64_t, std::int64_t>> deleted;
        QString failure;
        try {
            deleted = PackageSideRows::deleteSemanticData(packageURL);
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        postToMainThread(weak, [=](CatalogDocumentSemantic &controller) {
            // Another catalog opened meanwhile: its caches, stamp and items are not this clear's.
            if (controller.session()->id() != sessionID)
                return;
            if (!deleted) {
                controller.status_.setStatusText(QStringLiteral("Could not clear semantic indexes: ") + failure);
                return;
            }
            // The caches are dropped only after a successful deletion, so a failed one leaves
            // searches with the data they had.
            controller.browser_.sessionItems().invalidateSearchCaches();
            controller.browser_.semanticRanks().setSemanticEmbeddingCache({});
            controller.owner_.opening().setLastKnownCatalogStamp(databaseStamp(packageURL));
            controller.status_.setStatusText(QStringLiteral("Cleared ") + QString::number(deleted->first) +
                                             QStringLiteral(" embeddings and ") + QString::number(deleted->second) +
                                             QStringLiteral(" Vision tag rows"));
            // The items are taken from the session now, not when the clearing began; the ID check
            // above makes sure they belong to the same session. The last argument makes a Vision
            // tag pass follow the embeddings.
            if (rebuild)
                controller.scheduleIndexing(controller.session()->items(), packageURL, BuildReason::manual, true);
        });
    }));
}

// Checks the originals of the given items on a worker and hands the results to
// finishC2PAVerification. A new request cancels the previous run, even when it then finds nothing
// to check.
void CatalogDocumentSemantic::verifyC2PA(const std::unordered_set<Uuid> &itemIDs)
{
    cancelC2PAVerification();
    const std::shared_ptr<CatalogDocumentSession> &current = session();
    std::vector<C2PACheckTarget> targets;
    for (const BrowserItem &item : current->items()) {
        // Items without a file URL have no original to read and are passed over. If that leaves
        // none, the user is asked to select originals.
        if (!item.fileURL || !itemIDs.contains(item.id))
            continue;
        std::optional<AIOriginAssessment> assessment;
        // The assessment the item already has goes with the target, so the worker does not need to
        // look into the session.
        if (item.metadata && item.metadata->aiOriginAssessment)
            assessment = *item.metadata->aiOriginAssessment;
        targets.push_back({item.id, *item.fileURL, std::move(assessment)});
    }
    if (targets.empty()) {
        status_.setStatusText(QStringLiteral("Select original images to verify provenance."));
        return;
    }
    status_.setStatusText(QStringLiteral("Verifying C2PA provenance\u2026"));
    Q_EMIT owner_.objectWillChange();
    const Uuid runID = Uuid::random();
    auto stop = std::make_shared<std::stop_source>();
    c2paVerification_.task = stop;
    c2paVerification_.buildID = runID;
    QPointer<CatalogDocumentSemantic> weak(this);
    // The worker gets its own unshared copy of the service, or uses the standard one if none is
    // set. The session ID goes along because the catalog may change during the run.
    startAtUtilityPriority(tasks_.track([weak, targets = std::move(targets), stop, runID,
                                         sessionID = current->id(), service = c2paService_ ? std::optional(c2paService_->unsharedCopy()) : std::nullopt] {
        const C2PAProvenanceService verifier = service.value_or(C2PAProvenanceService::standard());
        std::vector<C2PAItemCheck> checks = checkC2PAOriginals(
            targets, c2paCacheVersion,
            [&verifier](const QUrl &url, std::stop_token token) { return verifier.verify(url, token); },
            stop->get_token());
        postToMainThread(weak,
                         [runID, sessionID, checks = std::move(checks)](CatalogDocumentSemantic &controller) {
                             controller.finishC2PAVerification(runID, sessionID, checks);
                         });
    }));
}

// Applies the checks if both run and session are still the ones the run began with, then shows the
// summary and empties the record.
void CatalogDocumentSemantic::finishC2PAVerification(const Uuid &runID, const Uuid &sessionID,
                                                       const std::vector<C2PAItemCheck> &checks)
{
    // A cancelled run, or one a newer run replaced, leaves everything to whoever came after it.
    if (c2paVerification_.buildID != runID)
        return;
    // The run is current but its catalog is gone, so the checks are discarded. The record must
    // still be emptied, or the verification would appear to run on.
    if (session()->id() != sessionID) {
        Q_EMIT owner_.objectWillChange();
        c2paVerification_ = {};
        return;
    }
    // Without an edit controller the results are not applied, though the summary is shown all the
    // same.
    if (owner_.edit())
        applyC2PAChecks(owner_.edit()->context(), checks, c2paCacheVersion);
    status_.setStatusText(c2paCheckSummary(checks));
    Q_EMIT owner_.objectWillChange();
    c2paVerification_ = {};
}

void CatalogDocumentSemantic::stopSemanticIndexBuild()
{
    stopBackgroundBuild(semanticIndexBuild_);
}

void CatalogDocumentSemantic::stopSemanticEmbeddingBuild()
{
    stopBackgroundBuild(semanticEmbeddingBuild_);
}

void CatalogDocumentSemantic::cancelC2PAVerification()
{
    stopBackgroundBuild(c2paVerification_);
}

// Stops a job without waiting for it. Emptying the record is the second half of the stop: the ID
// no longer matches, so progress and results the worker still posts are dropped. The worker holds
// its own pointer to the stop source, which therefore survives the reset.
void CatalogDocumentSemantic::stopBackgroundBuild(CatalogBackgroundBuild &build)
{
    if (build.task)
        build.task->request_stop();
    build = {};
}

} // namespace pondlark
