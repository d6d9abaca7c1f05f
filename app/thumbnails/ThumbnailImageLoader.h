// The shared thumbnail service: decoded images in a memory cache by the request's memory key,
// answers from neighbouring sizes where allowed, one load per key at a time whose decode waits in
// the viewport decoder, failures remembered for 30 seconds; and how a request becomes an image
// (the source chosen, the original decoded through the JPEG disk cache, the result turned).
#pragma once

#include "thumbnails/ThumbnailDecoding.h"
#include "thumbnails/ThumbnailImageRequest.h"
#include "thumbnails/ThumbnailMemoryCache.h"
#include "thumbnails/ThumbnailViewportPriority.h"
#include "thumbnails/ViewportThumbnailDecoder.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QUuid>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

namespace pondlark {

// The result of a load; empty when nothing could be decoded.
struct LoadedThumbnailImage {
    std::optional<QImage> image;
};

// The number of decodes running for loads of priority grid. Background pools that read originals
// while the user browses wait between items while it is above 0.
int gridThumbnailDecodeCount();

// The memory cache's byte limit for a machine with this much physical memory: 1 GiB below 8 GiB,
// else an eighth of it, at most 1.5 GiB.
std::int64_t thumbnailMemoryCacheCostLimit(std::uint64_t physicalMemoryBytes);

// The memory-cache cost of an image: width × height × 4, at least 1.
std::int64_t thumbnailImageCost(const QImage &image);

// One load shared by every caller of its memory key.
class ThumbnailImageLoad {
public:
    using Completion = std::function<void(const LoadedThumbnailImage &)>;

    // Runs completion once the load has finished: at once, on this thread, when it already has,
    // else on the thread that finishes it.
    void onFinished(Completion completion);
    // Waits for the result; none when stop is requested first (the load goes on for the others).
    std::optional<LoadedThumbnailImage> wait(std::stop_token stop = {});
    void finish(LoadedThumbnailImage result);

private:
    std::mutex lock_;
    std::condition_variable_any finished_;
    bool done_ = false;
    LoadedThumbnailImage result_;
    std::vector<Completion> waiting_;
};

struct ThumbnailImageInFlightTask {
    QUuid token;
    // The highest priority asked for so far.
    ThumbnailImageLoadPriority priority = ThumbnailImageLoadPriority::grid;
    std::shared_ptr<ThumbnailImageLoad> task;
};

class ThumbnailImageLoader {
public:
    using DecodeImage = std::function<std::optional<QImage>(const ThumbnailImageRequest &)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using ImageCompletion = std::function<void(std::optional<QImage>)>;

    static constexpr std::int64_t memoryCacheCountLimit = 1500;
    static constexpr std::int64_t failureCacheCountLimit = 1500;
    static constexpr std::chrono::seconds failureRetryDelay{30};

    // decodeImage defaults to defaultDecodeImage, clock to the steady clock, physicalMemoryBytes
    // (which sets the cost limit) to the machine's.
    ThumbnailImageLoader(int workerCount, ThumbnailViewportPriority &viewport, DecodeImage decodeImage = {},
                         Clock clock = {}, std::optional<std::uint64_t> physicalMemoryBytes = {});
    ThumbnailImageLoader(const ThumbnailImageLoader &) = delete;
    ThumbnailImageLoader &operator=(const ThumbnailImageLoader &) = delete;

    // Four workers, the shared viewport record and the default decode; lives as long as the process.
    static ThumbnailImageLoader &shared();

    // Memory only, any thread: the exact key, then unless the request is strict the larger ladder
    // sizes, then when allowed the smaller ones from the nearest down.
    std::optional<QImage> cachedImage(const ThumbnailImageRequest &request, bool allowingSmallerSizes) const;
    // The same for a caller that has already made the request's source key.
    std::optional<QImage> cachedImage(const ThumbnailImageRequest &request, bool allowingSmallerSizes,
                                      const QString &sourceKey) const;
    // JPEG bytes from the disk cache, else encoded from the memory cache; never decodes. Any thread.
    std::optional<QByteArray> cachedJPEGData(const ThumbnailImageRequest &request, bool allowingSmallerSizes) const;
    // The same, decoding on the calling thread when nothing is cached.
    std::optional<QByteArray> jpegData(const ThumbnailImageRequest &request, bool allowingSmallerSizes);
    // Makes sure the image of exactly this request is in the memory cache; decodes on the calling
    // thread. False when nothing decodes or when cancelled.
    bool preloadImage(const ThumbnailImageRequest &request, const ThumbnailCancellationTest &isCancelled);

    // The main entry of the views. completion runs once: at once on this thread when the memory
    // cache answers or a recent failure says not to try, else on a decode worker. A stop requested
    // before then drops this caller's answer (completion never runs); the load goes on for the
    // others.
    void image(const ThumbnailImageRequest &request, ThumbnailImageLoadPriority priority,
               ImageCompletion completion, std::stop_token stop = {});
    // The same, waiting on the calling (background) thread; none when stop is requested first.
    std::optional<QImage> image(const ThumbnailImageRequest &request, ThumbnailImageLoadPriority priority,
                                std::stop_token stop = {});

    // The load of this request's memory key, new or shared; a higher priority raises its pending job.
    std::shared_ptr<ThumbnailImageLoad> inFlightTask(const ThumbnailImageRequest &request,
                                                     ThumbnailImageLoadPriority priority);
    // The priority of the running load of the request's key, if one runs.
    std::optional<ThumbnailImageLoadPriority> inFlightPriority(const ThumbnailImageRequest &request) const;
    void storeImage(const QImage &image, const ThumbnailImageRequest &request);
    // Lets the next load of the request try again at once, as after the user granted access.
    void forgetFailure(const ThumbnailImageRequest &request);
    // A cached image of the same source at a somewhat larger recorded size (not for strict requests).
    std::optional<QImage> cachedNearbyImage(const ThumbnailImageRequest &request) const;
    // Removes the in-flight record of key only when it is still the load of token.
    void finishInFlightTask(const QString &key, const QUuid &token);
    // The work of one decode job, on a decoder worker.
    std::optional<QImage> runDecode(const ThumbnailImageRequest &request, ThumbnailImageLoadPriority priority);

    std::int64_t memoryCacheCostLimit() const { return cache_.costLimit(); }

    // Runs on any thread.
    static std::optional<QImage> defaultDecodeImage(const ThumbnailImageRequest &request);
    // The same, asking isCancelled first, inside the slow steps and before turning the image.
    static std::optional<QImage> decodeImageUnlessCancelled(const ThumbnailImageRequest &request,
                                                            const ThumbnailCancellationTest &isCancelled);
    // The original's thumbnail through the disk cache, unturned.
    static std::optional<QImage> decodeOriginal(const ThumbnailImageRequest &request,
                                                const ThumbnailCancellationTest &isCancelled);

    // For a request whose pixels come from the original and that is smaller than keptSize, unless
    // the disk cache holds the request's own file: the original's thumbnail at keptSize, decoded
    // once (or read from the disk cache), is kept there, and the request's own file is made from
    // it by scaling down. False when cancelled or when nothing decodes; true otherwise.
    static bool cacheOriginalAlsoAt(const ThumbnailImageRequest &request, int keptSize,
                                    const ThumbnailCancellationTest &isCancelled);

    // OriginalThumbnailCache in the program's caches folder; none without one.
    static std::optional<QString> diskCacheDirectory();
    // The seven-part key text that names a request's disk-cache file.
    static QString diskCacheKey(const ThumbnailImageRequest &request);
    // Only thumbnails of originals have a file: none when the request would be served by
    // catalog thumbnail bytes or file, has no original path, or there is no Caches folder.
    static std::optional<QString> diskCacheURL(const ThumbnailImageRequest &request);
    // The request's own file or, unless it enforces its pixel limit, one of a larger size; unturned.
    static std::optional<QImage> diskCachedImage(const ThumbnailImageRequest &request);

private:
    void loadImage(const ThumbnailImageRequest &request, ThumbnailImageLoadPriority priority,
                   std::function<void(LoadedThumbnailImage)> completion);
    // Steps 1 to 5 of the main entry: an answer without loading, or none to say a load is needed.
    std::optional<std::optional<QImage>> answerWithoutLoading(const ThumbnailImageRequest &request);
    std::optional<QImage> cachedNearbyImage(const ThumbnailImageRequest &request, const QString &sourceKey) const;

    mutable ThumbnailMemoryCache<QImage> cache_;
    mutable ThumbnailMemoryCache<std::chrono::steady_clock::time_point> failedRequests_;
    DecodeImage decodeImage_;
    Clock clock_;
    mutable std::mutex lock_;
    QHash<QString, ThumbnailImageInFlightTask> inFlightTasks_;
    QHash<QString, std::set<int>> cachedPixelSizesBySourceKey_;
    // Declared last, so that its workers have finished before the state they use goes.
    ViewportThumbnailDecoder<LoadedThumbnailImage> decoder_;
};

} // namespace pondlark
