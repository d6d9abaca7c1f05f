// The catalog preview build: candidates and reuse, the order in which jobs are picked, the time
// budget of each job and the accounting of their results.
#include "thumbnails/ThumbnailPreviewBuilder.h"

#include "diagnostics/ApplicationLog.h"
#include "diagnostics/Elapsed.h"
#include "thumbnails/IndexWorkerPool.h"
#include "thumbnails/ThumbnailImageLoader.h"
#include "thumbnails/VideoPreviewRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace pondlark {

namespace {

using Clock = std::chrono::steady_clock;

// Readings come from the steady clock, so wall-clock changes don't disturb them. Its starting
// point is arbitrary, so only the difference between two readings means anything.
std::uint64_t monotonicNanoseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

// Reinterprets the id's raw bytes in RFC 4122 order. QUuid gives the null id for a length other
// than 16, and the queue would then treat all such items as duplicates of one another.
QUuid requestID(const Uuid &id)
{
    const auto &bytes = id.bytes();
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes.data()),
                                             static_cast<qsizetype>(bytes.size())));
}

// An absent URL stays absent, but a URL that is not a local file gives an engaged optional holding
// an empty string, because that is what toLocalFile returns for it.
std::optional<QString> localPath(const std::optional<QUrl> &url)
{
    if (!url)
        return std::nullopt;
    return url->toLocalFile();
}

// Lets the standard containers below use QUuid keys through Qt's own qHash.
struct QUuidHash {
    std::size_t operator()(const QUuid &id) const noexcept { return qHash(id); }
};

struct PreviewJob {
    // The item's id as results carry it; the queue and the viewport go by the request's.
    Uuid itemID;
    ThumbnailImageRequest request;
    // The same path as request.filePath. It decides the video lane and is probed again when the
    // job fails.
    std::optional<QString> originalFilePath;
    // Guards the missing-file verdict: a failed item that was not marked available is never
    // reported as missing.
    bool originalStatusAvailable = false;
};

// Carries both ids back from the worker: requestID finds the job's video slot in the queue, itemID
// fills the id sets of the build result.
struct PreviewWorkerResult {
    Uuid itemID;
    QUuid requestID;
    bool isReady = false;
    bool isMissingOriginalFile = false;
    double elapsedSeconds = 0;
    std::optional<QString> path;
};

// The build's stop flag, set by the caller's stop request from any thread and read by the jobs.
class CancellationState {
public:
    void cancel()
    {
        {
            // The flag must change under the lock. Otherwise sleep() could test it, miss the
            // change and the notification, and wait out its full duration. The lock is released
            // before notifying so that a woken thread doesn't block on it straight away.
            const std::lock_guard lock(lock_);
            cancelled_ = true;
        }
        changed_.notify_all();
    }
    bool isCancelled() const
    {
        const std::lock_guard lock(lock_);
        return cancelled_;
    }
    // A pause that a stop cuts short.
    void sleep(std::chrono::milliseconds duration)
    {
        std::unique_lock lock(lock_);
        // The predicate ignores spurious wake-ups, and returns at once when the stop came before
        // the pause.
        changed_.wait_for(lock, duration, [this] { return cancelled_; });
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool cancelled_ = false;
};

// Jobs not yet handed out: input order in two lanes (videos apart), the viewport's items ahead
// for up to a streak of picks.
class PreviewJobQueue {
public:
    // After 32 viewport picks in a row the next pick comes from the lanes, so items out of view
    // still advance while the user keeps scrolling.
    static constexpr int priorityStreakLimit = 32;

    explicit PreviewJobQueue(std::vector<PreviewJob> jobs)
    {
        jobsByID_.reserve(jobs.size());
        orderByID_.reserve(jobs.size());
        for (PreviewJob &job : jobs) {
            // The id is copied and the video test made before the job is moved into the map, as
            // both read from the job.
            const QUuid id = job.request.id;
            // The first job of an id wins; later ones are dropped and take no place in the order.
            if (jobsByID_.contains(id))
                continue;
            orderByID_.emplace(id, orderByID_.size());
            const bool video = job.originalFilePath && ThumbnailPreviewBuilder::isVideoPath(*job.originalFilePath);
            jobsByID_.emplace(id, std::move(job));
            if (video) {
                lanes_[1].push_back(id);
                videoIDs_.insert(id);
            } else {
                lanes_[0].push_back(id);
            }
        }
    }

    // Still answers for jobs already handed out, because take() leaves videoIDs_ alone. The build
    // relies on this to release a video slot when the result arrives.
    bool isVideo(const QUuid &id) const { return videoIDs_.contains(id); }

    // An empty answer does not always mean an empty queue: it also comes when only videos remain
    // and videoAllowed is false. A later call can then succeed once a running video has finished.
    std::optional<PreviewJob> next(bool videoAllowed,
                                   const std::function<ThumbnailViewportPriority::Snapshot()> &viewport)
    {
        if (priorityStreak_ < priorityStreakLimit && viewport) {
            const ThumbnailViewportPriority::Snapshot lists = viewport();
            for (const std::vector<QUuid> *list : {&lists.visible, &lists.nearby}) {
                for (const QUuid &id : *list) {
                    // The viewport may name items that were reused, already handed out or never
                    // part of this build, so unknown ids are passed over.
                    if (!jobsByID_.contains(id) || (!videoAllowed && videoIDs_.contains(id)))
                        continue;
                    ++priorityStreak_;
                    return take(id);
                }
            }
        }
        // Reached when the streak is used up or when the viewport offers nothing eligible. Either
        // way the streak starts again from zero.
        priorityStreak_ = 0;
        std::optional<QUuid> best;
        for (std::size_t lane = 0; lane < lanes_.size(); ++lane) {
            if (lane == 1 && !videoAllowed)
                continue;
            // A reference, so the advance is kept between calls. Ids never return to jobsByID_
            // once taken, so each lane is walked only once over the whole build.
            std::size_t &cursor = laneCursors_[lane];
            const std::vector<QUuid> &ids = lanes_[lane];
            while (cursor < ids.size() && !jobsByID_.contains(ids[cursor]))
                ++cursor;
            // The lane heads compete by input order. With photos at 0 and 2 and a video at 1, the
            // picks run 0, 1, 2; while videos are held back they run 0, 2, and the video follows
            // when a slot is free.
            if (cursor < ids.size() && (!best || orderByID_.at(ids[cursor]) < orderByID_.at(*best)))
                best = ids[cursor];
        }
        if (!best)
            return std::nullopt;
        return take(*best);
    }

private:
    // The id must still be in jobsByID_, since the lookup is not checked. Its lane entry stays
    // behind and is skipped by the cursor later.
    PreviewJob take(const QUuid &id)
    {
        auto found = jobsByID_.find(id);
        PreviewJob job = std::move(found->second);
        jobsByID_.erase(found);
        return job;
    }

    // Holds just the jobs not yet handed out; the lanes, the order and the video set keep every
    // id.
    std::unordered_map<QUuid, PreviewJob, QUuidHash> jobsByID_;
    std::unordered_map<QUuid, std::size_t, QUuidHash> orderByID_;
    // Lane 0 holds everything but videos, lane 1 the videos, each in input order.
    std::array<std::vector<QUuid>, 2> lanes_;
    std::array<std::size_t, 2> laneCursors_{0, 0};
    std::unordered_set<QUuid, QUuidHash> videoIDs_;
    int priorityStreak_ = 0;
};

} // namespace

ThumbnailPreviewServices ThumbnailPreviewServices::standard()
{
    ThumbnailPreviewServices services;
    // The catalog's own size comes out of the same decode of the original, so that a save finds
    // it in the disk cache even once the original is away.
    services.generate = [](const ThumbnailImageRequest &request, const ThumbnailCancellationTest &isCancelled) {
        // When the first step answers false, the second is not tried and the preview counts as not
        // ready. Both steps get the same stop test and so share one time budget.
        return ThumbnailImageLoader::cacheOriginalAlsoAt(request, catalogThumbnailPixelSize, isCancelled) &&
               ThumbnailImageLoader::shared().preloadImage(request, isCancelled);
    };
    services.diskCacheURL = [](const ThumbnailImageRequest &request) {
        return ThumbnailImageLoader::diskCacheURL(request);
    };
    services.viewportSnapshot = [] { return ThumbnailViewportPriority::shared().snapshot(); };
    // The namespace qualification is needed: inside this member function the plain name would find
    // the struct's own member of the same name.
    services.gridThumbnailDecodeCount = [] { return pondlark::gridThumbnailDecodeCount(); };
    services.uptimeNanoseconds = monotonicNanoseconds;
    return services;
}

namespace ThumbnailPreviewBuilder {

bool hasCatalogPreview(const BrowserItem &item)
{
    return item.thumbnailData || item.thumbnailFileURL;
}

ThumbnailImageRequest previewRequest(const BrowserItem &item, int maxPixelSize)
{
    ThumbnailImageRequest request;
    request.id = requestID(item.id);
    request.thumbnailData = item.thumbnailData;
    request.thumbnailFilePath = localPath(item.thumbnailFileURL);
    if (item.thumbnailByteRange)
        request.thumbnailRange = ThumbnailByteRange{item.thumbnailByteRange->lowerBound,
                                                    item.thumbnailByteRange->upperBound};
    request.filePath = localPath(item.fileURL);
    request.originalFileIsAvailable =
        item.fileURL.has_value() && item.originalStatus == BrowserItemOriginalStatus::available;
    // The metadata's date, when there is one, replaces the file system's. The date is written into
    // the cache keys, so changing which one wins would make existing cache files go unfound.
    request.originalFileModifiedAt = item.filesystemModifiedAt;
    if (item.metadata) {
        if (item.metadata->modifiedAt)
            request.originalFileModifiedAt = item.metadata->modifiedAt;
        request.originalFileByteCount = item.metadata->fileSizeBytes;
    }
    request.prefersOriginalFile = false;
    request.allowsOriginalFileFallback = true;
    if (item.fileURL)
        request.sourceDisplayName = item.fileURL->fileName();
    else if (item.thumbnailFileURL)
        request.sourceDisplayName = item.thumbnailFileURL->fileName();
    else
        request.sourceDisplayName = item.title;
    request.rotationDegrees = static_cast<int>(item.rotationDegrees);
    request.isFlippedHorizontally = item.isFlippedHorizontally;
    request.isFlippedVertically = item.isFlippedVertically;
    request.maxPixelSize = maxPixelSize;
    // Leaves a larger cached image free to stand in for this size.
    request.enforcesPixelLimit = false;
    return request;
}

std::optional<QString> existingOriginalPath(const QString &path)
{
    const auto isOriginal = [](const QString &candidate) {
        const QFileInfo info(candidate);
        // QFileInfo follows symbolic links, so a link whose target is gone does not count as an
        // original.
        return info.exists() && !info.isDir();
    };
    const QString standardized = QDir::cleanPath(path);
    if (isOriginal(standardized))
        return standardized;
    const QString extension = QFileInfo(standardized).suffix();
    static const std::pair<const char *, const char *> alternatives[] = {
        {"tif", "tiff"}, {"tiff", "tif"}, {"jpg", "jpeg"}, {"jpeg", "jpg"}};
    for (const auto &[from, to] : alternatives) {
        if (extension.toLower() != QLatin1String(from))
            continue;
        // Only the extension is cut and the dot stays: "/a/scan.TIF" loses three characters and
        // becomes "/a/scan.tiff". The replacement is always lower case.
        const QString alternative =
            QDir::cleanPath(standardized.chopped(extension.size()) + QLatin1String(to));
        if (isOriginal(alternative))
            return alternative;
    }
    return std::nullopt;
}

bool isVideoPath(const QString &path)
{
    return VideoPreviewRenderer::videoExtensions().contains(QFileInfo(path).suffix().toLower());
}

std::optional<QByteArray> cachedPreviewJPEGData(const BrowserItem &item, int maxPixelSize)
{
    return ThumbnailImageLoader::shared().cachedJPEGData(previewRequest(item, maxPixelSize), true);
}

std::optional<QByteArray> previewJPEGData(const BrowserItem &item, int maxPixelSize)
{
    return ThumbnailImageLoader::shared().jpegData(previewRequest(item, maxPixelSize), true);
}

// Filters and deduplicates the items, sets aside those with a disk-cache file, then runs the rest
// through the worker pool. The queue, runningVideos and result have no lock, so nextJob and
// onResult must not run at the same time as each other; only work belongs on the workers.
ThumbnailPreviewBuildResult build(const std::vector<BrowserItem> &items, int maxPixelSize, int workerCount,
                                  QThread::Priority priority, std::stop_token stop,
                                  const ThumbnailPreviewServices &services, const Progress &progress)
{
    ThumbnailPreviewBuildResult result;

    std::unordered_set<Uuid> seen;
    seen.reserve(items.size());
    std::vector<const BrowserItem *> candidates;
    candidates.reserve(items.size());
    for (const BrowserItem &item : items) {
        // An item with no possible pixel source is left out of the total altogether, rather than
        // counted as failed.
        if (!item.thumbnailData && !item.thumbnailFileURL && !item.fileURL)
            continue;
        // The first of several items with one id is kept. The stored pointers refer into the
        // caller's vector, which has to stay unchanged during the build.
        if (seen.insert(item.id).second)
            candidates.push_back(&item);
    }
    const auto total = static_cast<std::int64_t>(candidates.size());
    result.totalItems = total;
    // Returns before the first progress call, so an empty build reports nothing.
    if (total == 0)
        return result;
    if (progress)
        progress(0, total, 0, 0);

    std::vector<PreviewJob> jobs;
    jobs.reserve(candidates.size());
    for (const BrowserItem *item : candidates) {
        ThumbnailImageRequest request = previewRequest(*item, maxPixelSize);
        if (services.diskCacheURL) {
            if (const auto cacheFile = services.diskCacheURL(request); cacheFile && QFileInfo::exists(*cacheFile)) {
                ++result.reusedItems;
                continue;
            }
        }
        PreviewJob job;
        job.itemID = item->id;
        // Has to be read before the request is moved into the job below.
        job.originalFilePath = request.filePath;
        job.originalStatusAvailable = item->originalStatus == BrowserItemOriginalStatus::available;
        job.request = std::move(request);
        jobs.push_back(std::move(job));
    }

    CancellationState cancellation;
    const Clock::time_point startedAt = Clock::now();
    Clock::time_point lastLogAt = startedAt;
    // Reused items start out as processed and ready, so processedItems equals readyItems plus
    // failedItems throughout. With 4 of 10 reused, the first finished job is reported as 5 of 10.
    result.processedItems = result.reusedItems;
    result.readyItems = result.reusedItems;

    PreviewJobQueue queue(std::move(jobs));
    // A single worker may run one video at a time, two or more workers at most two together.
    const int videoLimit = workerCount < 2 ? 1 : 2;
    int runningVideos = 0;
    // Declared after cancellation and so destroyed before it; the destructor waits for a callback
    // running on another thread, which therefore can't touch a dead object. If the stop was
    // already requested, the callback runs right here.
    const std::stop_callback onStop(stop, [&cancellation] { cancellation.cancel(); });
    const auto isCancelled = [&] { return stop.stop_requested() || cancellation.isCancelled(); };

    const auto uptime = services.uptimeNanoseconds ? services.uptimeNanoseconds : monotonicNanoseconds;
    const auto work = [&services, &cancellation, uptime](PreviewJob job) {
        // Grid thumbnails the user is waiting for get a head start of at most a quarter second.
        if (services.gridThumbnailDecodeCount) {
            const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(250);
            while (Clock::now() < deadline && services.gridThumbnailDecodeCount() >= 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Taken after the wait above, so yielding to the grid uses up none of the item's eight
        // seconds.
        const std::uint64_t stopAt = uptime() + itemBudgetNanoseconds;
        // The budget is cooperative: nothing interrupts generate, which has to ask this test
        // itself. Running out of time makes only this job fail, while a stop turns the test true
        // for every job.
        const ThumbnailCancellationTest stopTest = [&cancellation, &uptime, stopAt] {
            return cancellation.isCancelled() || uptime() >= stopAt;
        };
        const std::uint64_t start = uptime();
        const bool ready = services.generate && services.generate(job.request, stopTest);
        const std::uint64_t end = uptime();
        PreviewWorkerResult outcome;
        outcome.itemID = job.itemID;
        outcome.requestID = job.request.id;
        outcome.isReady = ready;
        outcome.elapsedSeconds = static_cast<double>(end - start) / 1'000'000'000.0;
        outcome.path = job.originalFilePath;
        // The disk is probed only after a failure. A photo.jpg that now exists as photo.jpeg is
        // not reported missing, because the alternative extension is tried too.
        if (!ready && job.originalStatusAvailable && job.originalFilePath)
            outcome.isMissingOriginalFile = !existingOriginalPath(*job.originalFilePath);
        return outcome;
    };

    const auto nextJob = [&]() -> std::optional<PreviewJob> {
        // The slot is counted when the job is handed out, not when it starts, so the limit already
        // holds for the next pick.
        std::optional<PreviewJob> job = queue.next(runningVideos < videoLimit, services.viewportSnapshot);
        if (job && queue.isVideo(job->request.id))
            ++runningVideos;
        return job;
    };

    const auto onResult = [&](PreviewWorkerResult &outcome) {
        // Releases the slot before the cancellation check, so that every video handed out is
        // matched by one decrement. Results arriving after a stop are otherwise discarded, which
        // can leave processedItems below totalItems.
        if (queue.isVideo(outcome.requestID))
            --runningVideos;
        if (isCancelled())
            return;
        // Slowness is separate from success: a job that is ready after six seconds is counted as
        // ready and also listed here. Exactly five seconds is not slow.
        if (outcome.elapsedSeconds > slowItemSeconds) {
            result.slowItemIDs.insert(outcome.itemID);
            // The three values go into one arg() call, which substitutes them in a single pass.
            // Chained calls would take a "%2" inside a path for a placeholder.
            appendIndexingLog(
                QStringLiteral("SLOW-PREVIEW %1s ext=%2 path=%3")
                    .arg(QString::number(outcome.elapsedSeconds, 'f', 1),
                         outcome.path ? escapedLogValue(QFileInfo(*outcome.path).suffix()) : QString(),
                         outcome.path ? escapedLogValue(*outcome.path) : QStringLiteral("-")));
        }
        if (outcome.isReady) {
            ++result.readyItems;
        } else {
            ++result.failedItems;
            if (outcome.isMissingOriginalFile)
                result.missingOriginalFileItemIDs.insert(outcome.itemID);
        }
        const std::int64_t processed = ++result.processedItems;
        const Clock::time_point now = Clock::now();
        // Time is checked only when a result arrives, so a long quiet stretch writes no line until
        // the next job ends. A line written for either reason restarts the ten seconds.
        if (processed % 100 == 0 || secondsSince(lastLogAt, now) >= 10.0) {
            lastLogAt = now;
            appendIndexingLog(QStringLiteral("PREVIEW-PROGRESS processed=%1/%2 ready=%3 failed=%4 elapsed=%5s")
                                  .arg(processed)
                                  .arg(total)
                                  .arg(result.readyItems)
                                  .arg(result.failedItems)
                                  .arg(QString::number(secondsSince(startedAt, now), 'f', 0)));
        }
        // Reports the first ten, every 25th and the last. With 60 items and none reused, that is 1
        // to 10, 25, 50 and 60.
        if (progress && (processed < 11 || processed == total || processed % 25 == 0))
            progress(processed, total, result.readyItems, result.failedItems);
        // The runner takes the next job only after this returns, so the pause paces the build:
        // it leaves the cores to the grid's own thumbnail decodes. With none waiting there is
        // nothing to yield to, and a pause would only leave the workers idle.
        if (processed % 10 == 0 && services.gridThumbnailDecodeCount && services.gridThumbnailDecodeCount() >= 1)
            cancellation.sleep(std::chrono::milliseconds(20));
    };

    runIndexWorkerJobs<PreviewJob, PreviewWorkerResult>(nextJob, workerCount, priority, work, onResult,
                                                        isCancelled);
    // Read after the runner returns, so a stop that arrives during the last job marks the build as
    // cancelled too.
    result.wasCancelled = isCancelled();
    return result;
}

} // namespace ThumbnailPreviewBuilder
} // namespace pondlark
