// Catalog previews of many items, built in the background so that thumbnail views find them
// ready: items in view first, videos held to one or two at a time, a time budget per item, and
// results counted, listed and logged at a bounded rate.
#pragma once

#include "items/BrowserItem.h"
#include "thumbnails/ThumbnailDecoding.h"
#include "thumbnails/ThumbnailImageRequest.h"
#include "thumbnails/ThumbnailViewportPriority.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

namespace pondlark {

struct ThumbnailPreviewBuildResult {
    std::int64_t totalItems = 0;
    std::int64_t processedItems = 0;
    std::int64_t readyItems = 0;
    std::int64_t failedItems = 0;
    bool wasCancelled = false;
    std::set<Uuid> missingOriginalFileItemIDs;
    std::set<Uuid> slowItemIDs;
    std::int64_t reusedItems = 0;

    friend bool operator==(const ThumbnailPreviewBuildResult &, const ThumbnailPreviewBuildResult &) = default;
};

// What a build needs of the thumbnail loader and of the views. Every member may be called from
// the build's thread; generate, gridThumbnailDecodeCount and uptimeNanoseconds also from workers.
struct ThumbnailPreviewServices {
    // Makes the request's preview ready in the loader's caches; true when it is. Gives up, and
    // answers false, once the stop test turns true.
    std::function<bool(const ThumbnailImageRequest &, const ThumbnailCancellationTest &)> generate;
    // The request's disk-cache file when it has one; a file there means the preview is reused.
    std::function<std::optional<QString>(const ThumbnailImageRequest &)> diskCacheURL;
    // The viewports' lists at this moment (request ids); asked at every pick.
    std::function<ThumbnailViewportPriority::Snapshot()> viewportSnapshot;
    // Grid thumbnail decodes running now; each job yields while it is above 0.
    std::function<int()> gridThumbnailDecodeCount;
    // The monotonic clock of the time budget, in nanoseconds.
    std::function<std::uint64_t()> uptimeNanoseconds;

    // The shared thumbnail loader (into its memory cache, through its disk cache), the shared
    // viewport record and the loader's count of grid decodes.
    static ThumbnailPreviewServices standard();
};

namespace ThumbnailPreviewBuilder {

// processed, total, ready, failed.
using Progress = std::function<void(std::int64_t, std::int64_t, std::int64_t, std::int64_t)>;

// One job's time, after which its stop test turns true.
inline constexpr std::uint64_t itemBudgetNanoseconds = 8'000'000'000;
// A job that took longer is listed as slow.
inline constexpr double slowItemSeconds = 5.0;

// Runs in the calling (background) thread until every started job is done; never fails. A stop
// request on `stop` ends it early with wasCancelled. Without progress no callback is made at all.
ThumbnailPreviewBuildResult build(const std::vector<BrowserItem> &items, int maxPixelSize, int workerCount,
                                  QThread::Priority priority, std::stop_token stop,
                                  const ThumbnailPreviewServices &services = ThumbnailPreviewServices::standard(),
                                  const Progress &progress = {});

// The loader request of an item's preview at one size.
ThumbnailImageRequest previewRequest(const BrowserItem &item, int maxPixelSize);
// The item carries a catalog preview (its bytes, or a thumbnail file); a new catalog's items have
// none until the first save, and their views draw from the original as the grid does.
bool hasCatalogPreview(const BrowserItem &item);

// The original at the path, standardised, else under its alternative extension (tif/tiff,
// jpg/jpeg, by the lower-cased extension); a directory is no original.
std::optional<QString> existingOriginalPath(const QString &path);

// A path whose lower-cased extension is a video's.
bool isVideoPath(const QString &path);

// The preview's JPEG bytes from the shared loader's caches, smaller sizes allowed; never decodes.
std::optional<QByteArray> cachedPreviewJPEGData(const BrowserItem &item, int maxPixelSize);
// The same, decoding on this thread when nothing is cached; none when no image can be made.
std::optional<QByteArray> previewJPEGData(const BrowserItem &item, int maxPixelSize);

} // namespace ThumbnailPreviewBuilder
} // namespace pondlark
