/*
 * Runs the browser's slow passes over the catalog's items on a thread pool: checking whether
 * originals are present, finding exact duplicates, ranking similar images and reading file dates.
 * Each pass copies what it needs from the session on the main thread, works on that copy in the
 * background, and posts its result back to an apply method on the main thread. Before using a
 * result, the apply method checks that the catalog still matches what was scanned. The
 * availability refresh does this with a generation number and session revisions and has its own
 * progress text; the other three compare item IDs and share the window's working state.
 */
#include "browser/BrowserScans.h"

#include "browser/BrowserItemsAppend.h"
#include "browser/BrowserLocalWrite.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/FolderItemLookup.h"
#include "browser/SidebarFacetMatching.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "catalog/PondlarkCatalogStore.h"
#include "comparison/ThumbnailFeaturePrintGenerator.h"
#include "database/ParallelFor.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "items/BrowserText.h"
#include "items/FolderPaths.h"
#include "originals/FileVersions.h"
#include "originals/OriginalAvailabilityRefresh.h"
#include "originals/OriginalLocations.h"
#include "platform/FileValues.h"
#include "platform/MainThread.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/UserDefaults.h"
#include "platform/UtilityPriority.h"
#include "search/BrowserSearchPlan.h"
#include "search/PackageSideRows.h"
#include "search/SearchRequest.h"

#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <numeric>

namespace pondlark {

namespace {
// Shared by stopAvailabilityRefresh and the incomplete-result branch of applyAvailabilityRefresh,
// so both endings read the same.
const QString cancelledText = QStringLiteral("Availability refresh cancelled; previous observations retained");

// Pool priorities: a search the user waits for before the date backfill.
constexpr int userInitiatedPriority = 1;
constexpr int utilityPriority = 0;

// Adds the ending for every count but 1, zero included: 0 gives "0 groups", 1 gives "1 group".
// Nouns that do not take an s pass their own ending, as "match" does with "es".
QString plural(std::int64_t count, const char *noun, const char *ending = "s")
{
    return QString::number(count) + u' ' + QLatin1String(noun) + (count == 1 ? QString() : QLatin1String(ending));
}

// Runs work on the pool; its result is handed to the model on the main thread, unless the model
// is gone by then.
template <class Work, class Apply>
void runInBackground(CatalogBrowserModel *model, int priority, Work work, Apply apply)
{
    // Created on the main thread and handed to work only so that it can post progress. The model
    // must not be read through it on the pool thread; anything work needs has to be captured by
    // value beforehand.
    QPointer<CatalogBrowserModel> weak(model);
    startOnPool(
        *QThreadPool::globalInstance(),
        [weak, work = std::move(work), apply = std::move(apply)]() mutable {
            // Both lambdas are mutable so that the result can be moved through to apply instead of
            // copied, which matters for results holding an entry per item.
            auto result = work(weak);
            postToMainThread(weak, [result = std::move(result), apply = std::move(apply)](
                                       CatalogBrowserModel &model) mutable { apply(model, std::move(result)); });
        },
        priority);
}

// Sets the name, flag, progress and status together. Every path out of the work must reach
// finishWork, or the window goes on showing it as working; the scans here get there through
// finishLongCommand.
void startWork(WindowStatusModel &status, const QString &activity, const QString &progress, const QString &text)
{
    status.setWorkActivityName(activity);
    status.setIsWorking(true);
    status.setWorkProgressText(progress);
    status.setStatusText(text);
}

// Leaves the status text alone, so the caller must follow with a final message if the starting one
// should not stay.
void finishWork(WindowStatusModel &status)
{
    status.setIsWorking(false);
    status.setWorkProgressText(std::nullopt);
}

} // namespace

BrowserScans::BrowserScans(CatalogBrowserModel &model)
    : BrowserModelPart(model), featurePrintGenerator_(std::make_shared<ThumbnailFeaturePrintGenerator>())
{
}

void BrowserScans::setOriginalFileSizeByItemID(std::unordered_map<Uuid, std::int64_t> sizes)
{
    assign(originalFileSizeByItemID_, std::move(sizes));
}

void BrowserScans::setOriginalFileSizeRevision(std::int64_t revision)
{
    assign(originalFileSizeRevision_, revision);
}

// Puts a new const set in place instead of editing the old one, so a holder of the earlier pointer
// keeps a stable set. The revision rises even when the IDs are equal, which makes
// cachedOriginalAccessibility rebuild its answer.
void BrowserScans::setMissingOriginalFileItemIDs(std::unordered_set<Uuid> ids)
{
    assign(missingOriginalFileItemIDs_, std::make_shared<const std::unordered_set<Uuid>>(std::move(ids)));
    ++missingOriginalRevision_;
}

void BrowserScans::setAvailabilityProgressText(std::optional<QString> text)
{
    // Read before text is moved from on the next line. The flag follows the text: a refresh counts
    // as running exactly when there is a progress text, and refreshOriginalAvailability relies on
    // that to refuse a second run.
    const bool present = text.has_value();
    assign(availabilityProgressText_, std::move(text));
    if (isAvailabilityRefreshing_ != present)
        assign(isAvailabilityRefreshing_, present);
}

// Takes a small copy of each item, probes the files on several workers, then merges their lists
// and posts one result to applyAvailabilityRefresh. Progress text that is already set means a run
// is under way, and the call then does nothing but report it.
void BrowserScans::refreshOriginalAvailability(bool includingFileSizes, AvailabilityReport report)
{
    if (availabilityProgressText_) {
        model_.status().setStatusTextKeepingUnshown(
            QStringLiteral("Availability refresh is already running; use Stop Refreshing to cancel."));
        return;
    }
    // Only the fields the check reads are copied: a whole item is many times their size.
    struct Target {
        Uuid id;
        OptionalFileURL fileURL;
        BrowserItemOriginalStatus status;
    };
    auto items = std::make_shared<std::vector<Target>>();
    items->reserve(model_.session().items().size());
    for (const BrowserItem &item : model_.session().items())
        items->push_back({item.id, item.fileURL, item.originalStatus});
    // Records the state the run starts from. Raising the generation makes ticks and results of
    // earlier requests stale, and the session ID and revisions let the apply step notice a changed
    // catalog. The unshown sentences are taken now, so the closing message can still keep them.
    AvailabilityRefreshRequest request{++availabilityGeneration_, model_.session().id(), model_.session().itemsRevision(),
                                       model_.session().availabilityRevision(),
                                       static_cast<std::int64_t>(items->size()), includingFileSizes,
                                       report == AvailabilityReport::inStatus, model_.status().unshownSentences()};
    setAvailabilityProgressText(OriginalAvailabilityRefresh::progressText(0, request.itemCount));
    // Shared between the member and the pool job, so that dropAvailabilityRefresh can let go of
    // its pointer while the job still reads its token.
    auto task = std::make_shared<std::stop_source>();
    originalFileSizeRefreshTask_ = task;
    willChange();
    QPointer<CatalogBrowserModel> weak(&model_);
    startOnPool(
        *QThreadPool::globalInstance(),
        [weak, request, items = std::move(items), task] {
            const std::stop_token stop = task->get_token();
            OriginalAvailabilityRefresh::Progress progress;
            const unsigned workers = OriginalAvailabilityRefresh::workerCount(items->size());
            using Pairs = std::vector<std::pair<Uuid, SmartOriginalObservation>>;
            // One list per worker, so workers append without a lock.
            std::vector<Pairs> lists(workers);
            auto work = [&](std::size_t worker) {
                Pairs &pairs = lists[worker];
                // With 10 items and 4 workers, worker 1 takes indexes 1, 5 and 9 and worker 2
                // takes 2 and 6. The reserve of 10 / 4 + 1 = 3 covers the longest share.
                pairs.reserve(items->size() / workers + 1);
                // Strided, so that a slow folder is spread over every worker.
                for (std::size_t index = worker; index < items->size(); index += workers) {
                    // Tested before each probe, so a stop waits at most for the probe in hand. The
                    // worker's list is then short, which the apply step sees as a result count
                    // below the item count.
                    if (stop.stop_requested())
                        return;
                    const Target &item = (*items)[index];
                    pairs.emplace_back(item.id, SmartOriginalObservation::probe(item.fileURL, item.status));
                    // noteDone yields a number only when a tick is due, which keeps the main
                    // thread from getting one post per file.
                    if (const std::optional<std::int64_t> done = progress.noteDone())
                        postToMainThread(weak, [request, done = *done](CatalogBrowserModel &model) {
                            model.scans().availabilityProgressTick(request, done);
                        });
                }
            };
            // Every worker must have ended before this returns, because the lists and the progress
            // counter are locals captured by reference and the lists are read next without a lock.
            parallelFor(workers, workers, work);
            AvailabilityRefreshResult result;
            std::size_t total = 0;
            for (const Pairs &pairs : lists)
                total += pairs.size();
            result.observations.reserve(total);
            result.fileSizes.reserve(total);
            for (Pairs &pairs : lists) {
                for (auto &[id, observation] : pairs) {
                    // Unknown is counted apart from offline: a file whose state could not be
                    // settled must not enter the missing set.
                    if (observation.status == BrowserItemOriginalStatus::unknown)
                        ++result.unknownCount;
                    else if (observation.status == BrowserItemOriginalStatus::offline)
                        result.missingIDs.insert(id);
                    // The size is copied out first, since the observation is moved away just
                    // below.
                    if (observation.size)
                        result.fileSizes.insert_or_assign(id, *observation.size);
                    result.observations.insert_or_assign(id, std::move(observation));
                }
            }
            result.resultCount = static_cast<std::int64_t>(total);
            result.cancelled = stop.stop_requested();
            // Priority -1 at the end of this call is below both named priorities, so a waiting
            // search or date backfill is taken from the pool's queue first.
            postToMainThread(weak, [request, result = std::move(result)](CatalogBrowserModel &model) mutable {
                model.scans().applyAvailabilityRefresh(request, std::move(result));
            });
        },
        -1);
}

void BrowserScans::availabilityProgressTick(const AvailabilityRefreshRequest &request, std::int64_t done)
{
    // Drops a tick from a run that was stopped or replaced, or that began under another session;
    // otherwise it would overwrite the newer run's text.
    if (availabilityGeneration_ != request.generation || model_.session().id() != request.sessionID)
        return;
    assign(availabilityProgressText_,
           std::optional<QString>(OriginalAvailabilityRefresh::progressText(done, request.itemCount)));
    if (!isAvailabilityRefreshing_)
        assign(isAvailabilityRefreshing_, true);
}

// Takes a finished run in this order: ignore it if superseded, clear the running state, reject it
// if incomplete or outdated, and only then store it. Nothing is stored on a rejected path, so the
// previous missing set and sizes remain.
void BrowserScans::applyAvailabilityRefresh(const AvailabilityRefreshRequest &request,
                                                   AvailabilityRefreshResult result)
{
    // Returns before clearing anything, because by now the progress text and the stop source may
    // belong to a newer run.
    if (availabilityGeneration_ != request.generation)
        return;
    setAvailabilityProgressText(std::nullopt);
    originalFileSizeRefreshTask_.reset();
    const auto say = [&](const QString &text) {
        if (request.reportsInStatus)
            model_.status().setStatusTextKeepingUnshown(text, request.keptSentences);
    };
    // A partial result is refused whole: the items not reached would otherwise be absent from the
    // missing set and look present.
    if (result.cancelled || result.resultCount < request.itemCount) {
        say(cancelledText);
        return;
    }
    // The observations describe the items as they were copied. If items or availability have
    // changed since, committing them could overwrite newer knowledge with older.
    if (model_.session().id() != request.sessionID || model_.session().itemsRevision() != request.itemsRevision ||
        model_.session().availabilityRevision() != request.availabilityRevision) {
        say(QStringLiteral("Catalog changed during refresh; refresh again for current availability"));
        return;
    }
    // Counted before the set is moved away on the next line; the closing message needs the number.
    const auto missingCount = static_cast<std::int64_t>(result.missingIDs.size());
    setMissingOriginalFileItemIDs(std::move(result.missingIDs));
    if (request.includingFileSizes) {
        // New sizes replace stored ones; a stored size stays only for an item without a new one.
        std::unordered_map<Uuid, std::int64_t> sizes = std::move(result.fileSizes);
        // try_emplace never overwrites, so fresh sizes win. With new sizes {A: 10} and stored
        // sizes {A: 7, B: 5}, the result is {A: 10, B: 5}.
        for (const auto &[id, size] : originalFileSizeByItemID_)
            sizes.try_emplace(id, size);
        setOriginalFileSizeByItemID(std::move(sizes));
    }
    // The session's commit reaches this model's subscription, which re-derives the missing set
    // and sizes from the observations and re-evaluates smart sets.
    model_.session().commitOriginalObservations(std::move(result.observations));
    say(QStringLiteral("Checked %1 originals: %2 missing, %3 unknown")
            .arg(request.itemCount)
            .arg(missingCount)
            .arg(result.unknownCount));
}

// The drop must come first: with a run in progress, refreshOriginalAvailability would only report
// that one is already running.
void BrowserScans::refreshOriginalAvailabilityAfresh(bool includingFileSizes)
{
    dropAvailabilityRefresh();
    refreshOriginalAvailability(includingFileSizes);
}

void BrowserScans::stopAvailabilityRefresh()
{
    dropAvailabilityRefresh();
    model_.status().setStatusTextKeepingUnshown(cancelledText);
}

// Cancels in two ways. The stop request ends the probing early, and the raised generation makes
// the apply step ignore whatever the old run still posts. It also works with no run active, when
// it merely raises the generation and clears the text.
void BrowserScans::dropAvailabilityRefresh()
{
    if (originalFileSizeRefreshTask_)
        originalFileSizeRefreshTask_->request_stop();
    ++availabilityGeneration_;
    originalFileSizeRefreshTask_.reset();
    setAvailabilityProgressText(std::nullopt);
}

// Sorting by size needs sizes, so choosing that key starts a refresh that collects them; other
// keys start nothing.
void BrowserScans::sortKeyDidChange()
{
    if (model_.displayed().sortKey() == BrowserSortKey::fileSize)
        refreshOriginalAvailability(true);
}

// Reuses the last answer while both the displayed items' source key and the missing-originals
// revision are the same. Both are needed: the revision covers a changed missing set that leaves
// the displayed items as they were.
std::unordered_set<Uuid> BrowserScans::cachedOriginalAccessibility()
{
    BrowserDisplayedItemsSourceKey key = model_.displayed().displayedItemsSourceKey();
    if (originalAccessibleCache_ && originalAccessibleCache_->key == key &&
        originalAccessibleCache_->missingRevision == missingOriginalRevision_)
        return originalAccessibleCache_->ids;
    model_.scheduleSmartEvaluationIfNeeded();
    std::unordered_set<Uuid> ids = accessibleOriginalItemIDs(model_.displayed().displayedSnapshot().items);
    // The key is moved into the cache but the IDs are copied, because they are also returned.
    originalAccessibleCache_ = OriginalAccessibleCache{std::move(key), missingOriginalRevision_, ids};
    return ids;
}

// Answers from recorded state, without touching the disk, so it can run over a long list. An item
// without a file URL is left out whatever its status.
std::unordered_set<Uuid> BrowserScans::accessibleOriginalItemIDs(const std::vector<BrowserItem> &items) const
{
    const auto &observations = model_.session().originalObservations();
    std::unordered_set<Uuid> ids;
    for (const BrowserItem &item : items) {
        if (item.fileURL &&
            SmartOriginalObservation::effectiveStatus(item, observations) == BrowserItemOriginalStatus::available)
            ids.insert(item.id);
    }
    return ids;
}

// Unlike accessibleOriginalItemIDs, this uses the item's stored status and then looks for the file
// itself. The order of the tests matters: the URL is dereferenced last, once it is known to be
// set.
bool BrowserScans::originalFileIsReachable(const BrowserItem &item) const
{
    return item.fileURL && item.originalStatus == BrowserItemOriginalStatus::available &&
           OriginalLocations::existingFileURL(*item.fileURL).has_value();
}

// Turns IDs into items in the session's order. IDs the session does not hold are ignored, and an
// empty set skips the walk over the items.
void BrowserScans::recordMissingOriginals(const std::unordered_set<Uuid> &itemIDs)
{
    std::vector<BrowserItem> collected;
    if (!itemIDs.empty()) {
        for (const BrowserItem &item : model_.session().items()) {
            if (itemIDs.contains(item.id))
                collected.push_back(item);
        }
    }
    model_.session().recordMissingOriginals(collected);
}

// Returns the item with its file URL replaced by the place where the file was found, or unchanged
// if that is the standardized form of the URL it already has. The caller's item and the session's
// are not altered.
BrowserItem BrowserScans::itemWithReachableOriginal(const BrowserItem &item) const
{
    if (!originalFileIsReachable(item))
        return item;
    const std::optional<QUrl> existing = OriginalLocations::existingFileURL(*item.fileURL);
    // The file is looked up a second time here and can vanish after the first check, so an empty
    // answer has to be handled.
    if (!existing || *existing == standardizedFileURL(*item.fileURL))
        return item;
    BrowserItem copy = item;
    copy.fileURL = *existing;
    return copy;
}

// With 3 duplicates in 1 group and 2 skipped this gives "Showing 3 exact duplicate files in 1
// group; skipped 2 unavailable items". The skipped part is added when nothing was found too, so
// that an incomplete scan does not read as a complete one.
QString duplicateScanStatusText(std::int64_t duplicateCount, std::int64_t groupCount, std::int64_t skippedCount)
{
    const QString skipped =
        skippedCount > 0 ? QStringLiteral("; skipped ") + plural(skippedCount, "unavailable item") : QString();
    if (duplicateCount > 0)
        return QStringLiteral("Showing ") + plural(duplicateCount, "exact duplicate file") + QStringLiteral(" in ") +
               plural(groupCount, "group") + skipped;
    return QStringLiteral("No exact duplicate files found") + skipped;
}

QString similarImageStatusText(const VisualSimilarityScanResult &result)
{
    const auto ranked = std::int64_t(result.rankedItemIDs.size());
    const QString skipped = result.skippedCount > 0
                                ? QStringLiteral("; skipped ") + plural(result.skippedCount, "unreadable item")
                                : QString();
    // With no match the counts of checked and indexed items are left out, but the skipped count
    // stays, since unreadable items may be the reason.
    if (ranked == 0)
        return QStringLiteral("No similar images found for ") + result.targetTitle + skipped;
    QString text = QStringLiteral("Showing ") + plural(ranked, "nearest visual match", "es") + QStringLiteral(" to ") +
                   result.targetTitle + QStringLiteral(" from ") + QString::number(result.checkedCount) +
                   QStringLiteral(" checked");
    if (result.generatedCount > 0 || result.reusedCount > 0)
        text += QStringLiteral("; %1 indexed, %2 reused").arg(result.generatedCount).arg(result.reusedCount);
    return text + skipped;
}

// Common ending of the three long commands. It clears the working state first, so the window is
// released even when the result is refused, and returns true only if the caller may apply the
// result. On false it has already set the status text.
bool BrowserScans::finishLongCommand(const ItemIDSnapshot &scannedItemIDs, const QString &name)
{
    finishWork(model_.status());
    // Only added or removed items discard the result; edits of their metadata do not.
    if (scannedItemIDs.sameSetAs(model_.session().items()))
        return true;
    model_.status().setStatusText(name + QStringLiteral(" was cancelled because the catalog changed"));
    return false;
}

// MARK: exact duplicates

void BrowserScans::findExactDuplicates()
{
    if (model_.session().items().empty()) {
        model_.status().setStatusText(QStringLiteral("Open or import files before finding duplicates"));
        return;
    }
    // The scan gets a copy of the items, since the session's list may change on the main thread
    // while the pool reads. The ID snapshot goes to the apply step instead, for comparison with
    // the list as it is then.
    std::vector<BrowserItem> items = model_.session().items();
    ItemIDSnapshot scannedIDs = ItemIDSnapshot::of(model_.session().items());
    const QString text = QStringLiteral("Finding exact duplicate files...");
    startWork(model_.status(), QStringLiteral("duplicate scanning"), text, text);
    runInBackground(&model_, userInitiatedPriority,
        [items = std::move(items)](const QPointer<CatalogBrowserModel> &) {
            return VisualSimilarityScanner::exactDuplicateScan(items);
        },
        [scannedIDs = std::move(scannedIDs)](CatalogBrowserModel &model, ExactDuplicateScanResult result) {
            model.scans().applyDuplicateScanResult(scannedIDs, result);
        });
}

void BrowserScans::applyDuplicateScanResult(const ItemIDSnapshot &scannedItemIDs,
                                                   const ExactDuplicateScanResult &result)
{
    if (!finishLongCommand(scannedItemIDs, QStringLiteral("Duplicate scan")))
        return;
    const QString text = duplicateScanStatusText(std::int64_t(result.duplicateItemIDs.size()), result.groupCount,
                                                 result.skippedCount);
    // Duplicate and similar results are alternative views: each apply method clears the other's
    // data before choosing its quick filter. Making the changes inside one changeBrowserState call
    // keeps them together as a single change of browser state.
    model_.history().changeBrowserState(text, [this, &result] {
        model_.filters().clearViewNarrowing(SidebarFacet::of(SidebarFacet::Kind::catalog), false);
        model_.filters().setDuplicateItemIDs(result.duplicateItemIDs);
        model_.filters().setDuplicateGroupKeyByItemID(result.groupKeyByItemID);
        model_.filters().clearVisualSimilarity();
        model_.filters().setQuickFilter(CatalogQuickFilter::duplicates);
        model_.filters().setVisibilityMode(CatalogVisibilityMode::all);
    });
}

// MARK: similar images

void BrowserScans::setFeaturePrintGenerator(std::shared_ptr<const FeaturePrintGenerator> generator)
{
    // Applies to searches started from now on. A running search has its own shared pointer and
    // finishes with the generator it began with.
    featurePrintGenerator_ = std::move(generator);
}

void BrowserScans::findSimilarToSelection()
{
    if (!model_.selection().selectedItemID()) {
        model_.status().setStatusText(QStringLiteral("Select an image before finding similar images"));
        return;
    }
    findSimilarImages(*model_.selection().selectedItemID());
}

void BrowserScans::findSimilarImages(const Uuid &referenceID)
{
    const std::vector<BrowserItem> &sessionItems = model_.session().items();
    const auto found = std::find_if(sessionItems.begin(), sessionItems.end(),
                                    [&](const BrowserItem &item) { return item.id == referenceID; });
    if (found == sessionItems.end()) {
        model_.status().setStatusText(QStringLiteral("Select an image before finding similar images"));
        return;
    }
    // Copied before the selection changes, because found points into the session's list. Selecting
    // comes before the size check, so the item ends up selected even when there is nothing to
    // compare it with.
    BrowserItem reference = *found;
    model_.selection().selectItem(referenceID);
    if (model_.session().items().size() < 2) {
        model_.status().setStatusText(QStringLiteral("Add more images before finding similar images"));
        return;
    }
    // Everything the pool thread reads, gathered on the main thread. The print cache is passed as
    // a shared pointer, not a copy; writableFeaturePrintCache keeps the main thread from changing
    // a map that a search still holds.
    struct Input {
        BrowserItem reference;
        std::vector<BrowserItem> items;
        std::shared_ptr<const FeaturePrintCache> cache;
        std::optional<QUrl> catalogURL;
        std::shared_ptr<const FeaturePrintGenerator> generator;
    };
    Input input{reference, model_.session().items(), visualFeaturePrintCacheByItemID_, model_.session().savedCatalogURL(),
                featurePrintGenerator_};
    ItemIDSnapshot scannedIDs = ItemIDSnapshot::of(model_.session().items());
    const QString text = QStringLiteral("Finding images similar to ") + reference.title + QStringLiteral("...");
    startWork(model_.status(), QStringLiteral("the similar-image search"), text, text);
    runInBackground(&model_, userInitiatedPriority,
        [input = std::move(input), text, stop = similarImageSearchStop_.get_token()](
            const QPointer<CatalogBrowserModel> &weak) {
            VisualSimilarityScanControl control;
            control.stop = stop;
            // A first search makes every print; the count of items done shows it is moving.
            control.progress = [weak, text](std::int64_t done, std::int64_t total) {
                postToMainThread(weak, [text, done, total](CatalogBrowserModel &model) {
                    model.scans().reportSimilarImageProgress(text, done, total);
                });
            };
            VisualSimilarityOutcome outcome;
            // Errors are turned into text here, so a failed scan still reaches the apply step and
            // the working state gets cleared. An empty result marks the failure.
            try {
                outcome.result = VisualSimilarityScanner::scan(input.reference, input.items, *input.cache,
                                                               input.catalogURL, input.generator.get(), control);
            } catch (const VisualSimilarityError &error) {
                outcome.errorDescription = error.description();
                return outcome;
            } catch (const std::exception &error) {
                outcome.errorDescription = QString::fromStdString(error.what());
                return outcome;
            }
            // Prints made before a stop are kept all the same: the next search need not make them.
            if (input.catalogURL && !outcome.result->recordsToCache.empty()) {
                const std::vector<VisualFeaturePrintCacheRecord> &records = outcome.result->recordsToCache;
                // Saving happens on the pool thread. A failure is only logged: the ranking is
                // valid without it, and the prints are still carried in the result.
                try {
                    PackageSideRows::saveVisualFeaturePrints(records, *input.catalogURL);
                } catch (const std::exception &error) {
                    logIndexingError(QStringLiteral("feature-prints"), input.catalogURL->fileName(),
                                     QStringLiteral("failed to persist %1 records: %2")
                                         .arg(records.size())
                                         .arg(QString::fromStdString(error.what())));
                }
            }
            return outcome;
        },
        [scannedIDs = std::move(scannedIDs)](CatalogBrowserModel &model, VisualSimilarityOutcome outcome) {
            model.scans().applySimilarImageResult(scannedIDs, outcome);
        });
}

void BrowserScans::reportSimilarImageProgress(const QString &text, std::int64_t done, std::int64_t total)
{
    // A progress post can be handled after the work has ended; without this test it would put
    // progress text back into an idle window.
    if (!model_.status().isWorking())
        return;
    model_.status().setWorkProgressText(text + QStringLiteral(" %1 of %2").arg(done).arg(total));
}

// The checks run from general to specific: the shared ending first, then a stopped search, which
// changes nothing further, then a failed one, which shows its error. The result is dereferenced
// only after both.
void BrowserScans::applySimilarImageResult(const ItemIDSnapshot &scannedItemIDs,
                                                  const VisualSimilarityOutcome &outcome)
{
    if (!finishLongCommand(scannedItemIDs, QStringLiteral("Similar image search")))
        return;
    if (outcome.result && outcome.result->wasStopped)
        return;
    if (!outcome.result) {
        model_.status().setStatusText(outcome.errorDescription);
        return;
    }
    const VisualSimilarityScanResult &result = *outcome.result;
    // Merges the new prints into the memory cache before the view changes, so a later search in
    // this session can reuse them.
    if (!result.recordsToCache.empty()) {
        FeaturePrintCache &cache = writableFeaturePrintCache();
        for (const VisualFeaturePrintCacheRecord &record : result.recordsToCache)
            cache.insertOrAssign(record);
    }
    model_.history().changeBrowserState(similarImageStatusText(result), [this, &result] {
        model_.filters().clearViewNarrowing(SidebarFacet::of(SidebarFacet::Kind::catalog), true);
        model_.filters().setDuplicateItemIDs({});
        model_.filters().setDuplicateGroupKeyByItemID({});
        std::unordered_map<Uuid, std::int64_t> ranks;
        ranks.reserve(result.rankedItemIDs.size());
        // The rank is the position in the list: for [C, A], C gets 0 and A gets 1. Should an ID
        // appear twice, emplace keeps its first, better rank.
        for (std::size_t position = 0; position < result.rankedItemIDs.size(); ++position)
            ranks.emplace(result.rankedItemIDs[position], std::int64_t(position));
        model_.filters().setVisualSimilarItemIDs(std::unordered_set<Uuid>(result.rankedItemIDs.begin(), result.rankedItemIDs.end()));
        model_.filters().setVisualSimilarityRankByItemID(std::move(ranks));
        model_.filters().setVisualSimilarityReference(result.targetItemID, result.targetTitle);
        model_.filters().setQuickFilter(CatalogQuickFilter::similar);
        model_.filters().setVisibilityMode(CatalogVisibilityMode::all);
    });
}

// Gives a cache that may be written to, cloning it first if a search still holds the current one;
// that search goes on reading the old map. Use the reference at once: kept until another search
// starts, it would point to a map being read on the pool.
BrowserScans::FeaturePrintCache &BrowserScans::writableFeaturePrintCache()
{
    willChange();
    // Copies are only made here, on the main thread; a search only ever lets go of its copy, so
    // a cache nobody else holds stays unshared.
    if (visualFeaturePrintCacheByItemID_.use_count() > 1)
        visualFeaturePrintCacheByItemID_ = std::make_shared<FeaturePrintCache>(*visualFeaturePrintCacheByItemID_);
    return *visualFeaturePrintCacheByItemID_;
}

// MARK: file dates

void BrowserScans::backfillFileDates()
{
    if (model_.session().items().empty()) {
        model_.status().setStatusText(QStringLiteral("Open or import files before backfilling dates"));
        return;
    }
    if (model_.status().isWorking()) {
        model_.status().setStatusText(QStringLiteral("Finish the current task before backfilling file dates"));
        return;
    }
    std::vector<FileDateBackfillTarget> targets;
    for (const BrowserItem &item : model_.session().items()) {
        // Items without a file URL are left out of the targets, so they count neither in the total
        // nor as skipped.
        if (item.fileURL)
            targets.push_back({item.id, *item.fileURL});
    }
    if (targets.empty()) {
        model_.status().setStatusText(QStringLiteral("No original file paths available for date backfill"));
        return;
    }
    ItemIDSnapshot scannedIDs = ItemIDSnapshot::of(model_.session().items());
    const auto total = std::int64_t(targets.size());
    startWork(model_.status(), QStringLiteral("the file-date backfill"),
              QStringLiteral("Backfilling file dates 0 of %1...").arg(total), QStringLiteral("Backfilling file dates..."));
    struct Output {
        std::vector<FileDateBackfillUpdate> updates;
        std::int64_t skippedCount = 0;
    };
    runInBackground(&model_, utilityPriority,
        [targets = std::move(targets), total](const QPointer<CatalogBrowserModel> &weak) {
            Output output;
            std::int64_t position = 0;
            for (const FileDateBackfillTarget &target : targets) {
                ++position;
                const QString path = target.url.toLocalFile();
                std::optional<FileDateBackfillUpdate> update;
                {
                    // Opened before the existence test and held until the values are read, as both
                    // touch the file. The inner block ends the access before the next file, so a
                    // long run does not pile up open ones.
                    const SecurityScopedBookmark::ScopedAccess access(path);
                    // Only the file's values are read, never its contents, so nothing in an
                    // original's place can block the run.
                    if (!path.isEmpty() && QFileInfo::exists(path)) {
                        const FileValues values = readFileValues(path);
                        // Any one value shows that the file was readable. A file that reports a
                        // size but no dates yields an update with empty dates: it is not counted
                        // as skipped, and later changes nothing.
                        if (values.sizeBytes || values.createdAt || values.modifiedAt)
                            update = FileDateBackfillUpdate{target.itemID, values.createdAt, values.modifiedAt};
                    }
                }
                if (update)
                    output.updates.push_back(*update);
                else
                    ++output.skippedCount;
                // Limits the posts to one in 250 files plus the last: 600 targets report at 250,
                // 500 and 600.
                if (position % 250 == 0 || position == total) {
                    postToMainThread(weak, [position, total](CatalogBrowserModel &model) {
                        model.scans().reportFileDateBackfillProgress(position, total);
                    });
                }
            }
            return output;
        },
        [scannedIDs = std::move(scannedIDs)](CatalogBrowserModel &model, Output output) {
            model.scans().applyFileDateBackfill(scannedIDs, output.updates, output.skippedCount);
        });
}

void BrowserScans::reportFileDateBackfillProgress(std::int64_t processed, std::int64_t total)
{
    const QString text = QStringLiteral("Backfilling file dates %1 of %2...").arg(processed).arg(total);
    model_.status().setWorkProgressText(text);
    model_.status().setStatusText(text);
}

// Compares the dates read with the stored ones, collects the differences by index and writes them
// in one go. Comparing first means that a run which finds nothing new does not mark the catalog as
// changed.
void BrowserScans::applyFileDateBackfill(const ItemIDSnapshot &scannedItemIDs,
                                                const std::vector<FileDateBackfillUpdate> &updates,
                                                std::int64_t skippedCount)
{
    if (!finishLongCommand(scannedItemIDs, QStringLiteral("File date backfill")))
        return;
    const std::vector<BrowserItem> &items = model_.session().items();
    struct DateChange {
        std::size_t index;
        std::optional<CatalogTime> createdAt;
        std::optional<CatalogTime> modifiedAt;
    };
    std::vector<DateChange> changes;
    // Builds the list of changes using whichever lookup it is given. It clears the list first,
    // because the second pass must replace what an incomplete first pass gathered.
    const auto collect = [&](const auto &updateFor) {
        changes.clear();
        for (std::size_t index = 0; index < items.size(); ++index) {
            const BrowserItem &item = items[index];
            const FileDateBackfillUpdate *update = updateFor(item);
            if (!update)
                continue;
            // A date the file system does not report never clears a stored one.
            const std::optional<CatalogTime> created =
                update->createdAt ? update->createdAt : std::optional<CatalogTime>(item.filesystemCreatedAt);
            const std::optional<CatalogTime> modified =
                update->modifiedAt ? update->modifiedAt : std::optional<CatalogTime>(item.filesystemModifiedAt);
            // An update equal to the stored dates is dropped here, so the number reported as
            // backfilled counts real changes only.
            if (created != item.filesystemCreatedAt || modified != item.filesystemModifiedAt)
                changes.push_back({index, created, modified});
        }
    };
    // The updates come in storage order unless the items were reordered meanwhile; only then are
    // they looked up by id.
    std::size_t nextUpdate = 0;
    // Walks both lists once. With items A, B, C and updates for A and C, A matches, B is passed
    // over and C matches, so both updates are used. With the items reordered to C, A, B, only A
    // matches; one update is left over, and that triggers the lookup by ID.
    collect([&](const BrowserItem &item) -> const FileDateBackfillUpdate * {
        if (nextUpdate < updates.size() && updates[nextUpdate].itemID == item.id)
            return &updates[nextUpdate++];
        return nullptr;
    });
    if (nextUpdate != updates.size()) {
        std::unordered_map<Uuid, const FileDateBackfillUpdate *> updateByID;
        for (const FileDateBackfillUpdate &update : updates)
            updateByID.emplace(update.itemID, &update);
        collect([&](const BrowserItem &item) -> const FileDateBackfillUpdate * {
            const auto found = updateByID.find(item.id);
            return found == updateByID.end() ? nullptr : found->second;
        });
    }
    QString text;
    if (!changes.empty()) {
        // A refresh from the files, not an edit: nothing is registered for undo, and saving keeps
        // it. The items change in place, announced like a whole new list.
        writeLocally(model_, [&] {
            model_.session().changeItems([&](std::vector<BrowserItem> &stored) {
                // The indexes hold because they were collected in this same main-thread call and
                // the list has not been reordered since.
                for (const DateChange &change : changes) {
                    stored[change.index].filesystemCreatedAt = change.createdAt;
                    stored[change.index].filesystemModifiedAt = change.modifiedAt;
                }
            });
        });
        noteDatesBackfilled();
        model_.selection().loadSelectedItemMetadata();
        text = QStringLiteral("Backfilled file dates for ") + plural(std::int64_t(changes.size()), "item") +
               QStringLiteral("; save the catalog to keep them");
    } else {
        // Counts the files that were read, as there are no changes to count. Skipped files are
        // added below in either case.
        text = QStringLiteral("File dates already current for ") + plural(std::int64_t(updates.size()), "item");
    }
    if (skippedCount > 0)
        text += QStringLiteral("; skipped ") + plural(skippedCount, "offline or unreadable item");
    model_.status().setStatusText(text);
}

void BrowserScans::noteDatesBackfilled()
{
    model_.noteCatalogChanged();
}

} // namespace pondlark
