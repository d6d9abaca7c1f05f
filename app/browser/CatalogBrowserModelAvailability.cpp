// The availability refresh: every original checked off the main thread by up to eight workers,
// progress at most five times a second, and the outcome applied only for the refresh, session
// and revisions it started from. Also the small original-file lookups of the model.
#include "browser/CatalogBrowserModel.h"

#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "items/FolderPaths.h"
#include "originals/OriginalAvailabilityRefresh.h"
#include "originals/OriginalFolderPathReset.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <thread>

namespace pondlark {

namespace {

// Shown when a refresh ends early, whether it was stopped or came back cancelled or short. Both
// paths leave the session's stored observations untouched.
const QString cancelledText = QStringLiteral("Availability refresh cancelled; previous observations retained");

} // namespace

// The progress text doubles as the running state: while it is set, refreshOriginalAvailability
// refuses to start. isAvailabilityRefreshing_ follows its presence and is assigned only when that
// flips, because assign announces a change even for an equal value.
void CatalogBrowserModel::setAvailabilityProgressText(std::optional<QString> text)
{
    const bool present = text.has_value();
    assign(availabilityProgressText_, std::move(text));
    if (isAvailabilityRefreshing_ != present)
        assign(isAvailabilityRefreshing_, present);
}

// Copies what the check needs on the main thread, probes the files on pool threads and posts the
// merged result back to applyAvailabilityRefresh. The request carries the generation, session and
// revisions of this moment, so that the result can be matched against them later.
void CatalogBrowserModel::refreshOriginalAvailability(bool includingFileSizes)
{
    if (availabilityProgressText_) {
        status_->setStatusText(
            QStringLiteral("Availability refresh is already running; use Stop Refreshing to cancel."));
        return;
    }
    // Only the fields the check reads are copied: a whole item is many times their size.
    struct Target {
        Uuid id;
        std::optional<QUrl> fileURL;
        BrowserItemOriginalStatus status;
    };
    // Shared ownership keeps the snapshot alive for the workers, which never read the session's
    // items while the main thread may be changing them.
    auto items = std::make_shared<std::vector<Target>>();
    items->reserve(session_->items().size());
    for (const BrowserItem &item : session_->items())
        items->push_back({item.id, item.fileURL, item.originalStatus});
    // Raising the generation here makes any late tick or result of an earlier refresh fail its
    // comparison.
    AvailabilityRefreshRequest request{++availabilityGeneration_, session_->id(), session_->itemsRevision(),
                                       session_->availabilityRevision(),
                                       static_cast<std::int64_t>(items->size()), includingFileSizes};
    setAvailabilityProgressText(OriginalAvailabilityRefresh::progressText(0, request.itemCount));
    // The model and the pool task each hold the stop source, so the workers' token stays valid
    // after the model drops its pointer.
    auto task = std::make_shared<std::stop_source>();
    originalFileSizeRefreshTask_ = task;
    // The task pointer was set without assign, so the change is announced by hand.
    Q_EMIT objectWillChange();
    // The workers only pass this pointer along. It is tested on the application's thread, and the
    // callbacks are posted to the application object, because a worker could not tell whether the
    // model still exists.
    QPointer<CatalogBrowserModel> weak(this);
    QThreadPool::globalInstance()->start(
        [weak, request, items = std::move(items), task] {
            const std::stop_token stop = task->get_token();
            OriginalAvailabilityRefresh::Progress progress;
            const unsigned workers = OriginalAvailabilityRefresh::workerCount(items->size());
            using Pairs = std::vector<std::pair<Uuid, SmartOriginalObservation>>;
            // One list per worker, sized before the threads start, lets each of them write without
            // a lock.
            std::vector<Pairs> lists(workers);
            auto work = [&](unsigned worker) {
                Pairs &pairs = lists[worker];
                // With 10 items and 3 workers, worker 0 takes indexes 0, 3, 6 and 9, and the
                // reserve of 10 / 3 + 1 = 4 holds them all.
                pairs.reserve(items->size() / workers + 1);
                // Strided, so that a slow folder is spread over every worker.
                for (std::size_t index = worker; index < items->size(); index += workers) {
                    // A stopped worker leaves its list short, and the total below then falls under
                    // the request's item count.
                    if (stop.stop_requested())
                        return;
                    const Target &item = (*items)[index];
                    pairs.emplace_back(item.id, SmartOriginalObservation::probe(item.fileURL, item.status));
                    // The workers share one progress object; an empty answer means that no tick is
                    // posted for this item.
                    if (const std::optional<std::int64_t> done = progress.noteDone())
                        QMetaObject::invokeMethod(
                            QCoreApplication::instance(),
                            [weak, request, done = *done] {
                                if (weak)
                                    weak->availabilityProgressTick(request, done);
                            },
                            Qt::QueuedConnection);
                }
            };
            if (workers == 1) {
                // A single worker runs on the pool thread itself, without a further thread.
                work(0);
            } else {
                // The jthreads join when this scope ends. The merge below depends on that, since
                // it reads lists the workers were still filling.
                std::vector<std::jthread> threads;
                threads.reserve(workers);
                for (unsigned worker = 0; worker < workers; ++worker)
                    threads.emplace_back(work, worker);
            }
            AvailabilityRefreshResult result;
            std::size_t total = 0;
            for (const Pairs &pairs : lists)
                total += pairs.size();
            result.observations.reserve(total);
            result.fileSizes.reserve(total);
            for (Pairs &pairs : lists) {
                for (auto &[id, observation] : pairs) {
                    // Unknown originals are only counted; just the offline ones become missing.
                    // Status and size are read before the observation is moved into the result.
                    if (observation.status == BrowserItemOriginalStatus::unknown)
                        ++result.unknownCount;
                    else if (observation.status == BrowserItemOriginalStatus::offline)
                        result.missingIDs.insert(id);
                    if (observation.size)
                        result.fileSizes.insert_or_assign(id, *observation.size);
                    result.observations.insert_or_assign(id, std::move(observation));
                }
            }
            // Counts probes, not distinct identifiers, so that it compares with the request's item
            // count even if an identifier occurs twice.
            result.resultCount = static_cast<std::int64_t>(total);
            // A stop that arrives after the last probe still marks the complete result as
            // cancelled.
            result.cancelled = stop.stop_requested();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak, request, result = std::move(result)]() mutable {
                    if (weak)
                        weak->applyAvailabilityRefresh(request, std::move(result));
                },
                Qt::QueuedConnection);
        },
        -1);
}

void CatalogBrowserModel::availabilityProgressTick(const AvailabilityRefreshRequest &request, std::int64_t done)
{
    // Drops ticks that were queued before a stop or a change of session. Ticks of a finished
    // refresh need no check: they were posted before its result and so arrive before it.
    if (availabilityGeneration_ != request.generation || session_->id() != request.sessionID)
        return;
    assign(availabilityProgressText_,
           std::optional<QString>(OriginalAvailabilityRefresh::progressText(done, request.itemCount)));
    if (!isAvailabilityRefreshing_)
        assign(isAvailabilityRefreshing_, true);
}

void CatalogBrowserModel::applyAvailabilityRefresh(const AvailabilityRefreshRequest &request,
                                                   AvailabilityRefreshResult result)
{
    // The progress text now belongs to a newer refresh or was cleared by a stop, so it is left
    // alone.
    if (availabilityGeneration_ != request.generation)
        return;
    setAvailabilityProgressText(std::nullopt);
    originalFileSizeRefreshTask_.reset();
    // A partial result is dropped whole: with 1,000 originals requested and 990 probed, nothing is
    // stored.
    if (result.cancelled || result.resultCount < request.itemCount) {
        status_->setStatusText(cancelledText);
        return;
    }
    // The probes describe the items as they were copied. After any change to them the result is
    // discarded, and no new refresh starts by itself.
    if (session_->id() != request.sessionID || session_->itemsRevision() != request.itemsRevision ||
        session_->availabilityRevision() != request.availabilityRevision) {
        status_->setStatusText(
            QStringLiteral("Catalog changed during refresh; refresh again for current availability"));
        return;
    }
    // Counted before the set is moved away, for the status text at the end.
    const auto missingCount = static_cast<std::int64_t>(result.missingIDs.size());
    setMissingOriginalFileItemIDs(std::move(result.missingIDs));
    if (request.includingFileSizes) {
        // New sizes replace stored ones; a stored size stays only for an item without a new one.
        std::unordered_map<Uuid, std::int64_t> sizes = std::move(result.fileSizes);
        // try_emplace never overwrites: with a new size of 500 for one item and stored sizes of
        // 400 for it and 300 for another, the result is 500 and 300.
        for (const auto &[id, size] : originalFileSizeByItemID_)
            sizes.try_emplace(id, size);
        setOriginalFileSizeByItemID(std::move(sizes));
    }
    // The session's commit reaches this model's subscription, which re-derives the missing set
    // and sizes from the observations and re-evaluates smart sets.
    session_->commitOriginalObservations(std::move(result.observations));
    status_->setStatusText(QStringLiteral("Checked %1 originals: %2 missing, %3 unknown")
                               .arg(request.itemCount)
                               .arg(missingCount)
                               .arg(result.unknownCount));
}

// Returns without waiting for the workers; they finish on their own and their result is ignored.
void CatalogBrowserModel::stopAvailabilityRefresh()
{
    if (originalFileSizeRefreshTask_)
        originalFileSizeRefreshTask_->request_stop();
    // Without a new generation, the result still on its way would pass the check in
    // applyAvailabilityRefresh.
    ++availabilityGeneration_;
    originalFileSizeRefreshTask_.reset();
    setAvailabilityProgressText(std::nullopt);
    status_->setStatusText(cancelledText);
}

void CatalogBrowserModel::sortKeyDidChange()
{
    if (sortKey_ == BrowserSortKey::fileSize)
        refreshOriginalAvailability(true);
}

// The set is kept for one displayed-items key and one missing-originals revision; a change of
// either builds it again from the displayed snapshot.
std::unordered_set<Uuid> CatalogBrowserModel::cachedOriginalAccessibility()
{
    BrowserDisplayedItemsSourceKey key = displayedItemsSourceKey();
    if (originalAccessibleCache_ && originalAccessibleCache_->key == key &&
        originalAccessibleCache_->missingRevision == missingOriginalRevision_)
        return originalAccessibleCache_->ids;
    scheduleSmartEvaluationIfNeeded();
    std::unordered_set<Uuid> ids = accessibleOriginalItemIDs(displayedSnapshot().items);
    originalAccessibleCache_ = OriginalAccessibleCache{std::move(key), missingOriginalRevision_, ids};
    return ids;
}

// Judges by the session's observations together with the item, and touches no file itself. An item
// without a file URL is never included.
std::unordered_set<Uuid> CatalogBrowserModel::accessibleOriginalItemIDs(const std::vector<BrowserItem> &items) const
{
    const auto &observations = session_->originalObservations();
    std::unordered_set<Uuid> ids;
    for (const BrowserItem &item : items) {
        if (item.fileURL &&
            SmartOriginalObservation::effectiveStatus(item, observations) == BrowserItemOriginalStatus::available)
            ids.insert(item.id);
    }
    return ids;
}

// Unlike accessibleOriginalItemIDs, this goes by the item's stored status and looks the file up,
// without consulting the observations.
bool CatalogBrowserModel::originalFileIsReachable(const BrowserItem &item) const
{
    return item.fileURL && item.originalStatus == BrowserItemOriginalStatus::available &&
           OriginalFolderPathReset::existingFileURL(*item.fileURL).has_value();
}

void CatalogBrowserModel::recordMissingOriginals(const std::unordered_set<Uuid> &itemIDs)
{
    std::vector<BrowserItem> collected;
    // An empty set skips the pass over the catalog, but the session is still called, with an empty
    // list. Identifiers that match no item are ignored.
    if (!itemIDs.empty()) {
        for (const BrowserItem &item : session_->items()) {
            if (itemIDs.contains(item.id))
                collected.push_back(item);
        }
    }
    session_->recordMissingOriginals(collected);
}

// Changes the URL in a copy only; the session's item keeps its own.
BrowserItem CatalogBrowserModel::itemWithReachableOriginal(const BrowserItem &item) const
{
    if (!originalFileIsReachable(item))
        return item;
    const std::optional<QUrl> existing = OriginalFolderPathReset::existingFileURL(*item.fileURL);
    // The lookup is repeated after the reachability check, so it can come back empty if the file
    // vanished in between. Comparing with the standardized URL keeps a mere difference in spelling
    // from counting as a new location.
    if (!existing || *existing == standardizedFileURL(*item.fileURL))
        return item;
    BrowserItem copy = item;
    copy.fileURL = *existing;
    return copy;
}

} // namespace pondlark
