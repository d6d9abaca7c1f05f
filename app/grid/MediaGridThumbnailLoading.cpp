// The grid's thumbnail requests and the default loader on the shared ThumbnailImageLoader.
#include "grid/MediaGridThumbnailLoading.h"

#include "platform/MainThread.h"
#include "thumbnails/ThumbnailImageLoader.h"
#include "thumbnails/ThumbnailPreviewBuilder.h"

#include <QCoreApplication>
#include <QThread>

namespace pondlark {

std::optional<QImage> DefaultMediaGridThumbnailLoader::cachedImage(const ThumbnailImageRequest &request,
                                                                   bool allowsSmaller) const
{
    return ThumbnailImageLoader::shared().cachedImage(request, allowsSmaller);
}

std::optional<QImage> DefaultMediaGridThumbnailLoader::cachedImageOfSource(const ThumbnailImageRequest &request,
                                                                           const QString &sourceKey,
                                                                           bool allowsSmaller) const
{
    return ThumbnailImageLoader::shared().cachedImage(request, allowsSmaller, sourceKey);
}

void DefaultMediaGridThumbnailLoader::loadImage(const ThumbnailImageRequest &request,
                                                ThumbnailImageLoadPriority priority, std::stop_token stop,
                                                Completion completion)
{
    // The loader answers from memory on this thread and otherwise on a decode worker; the
    // answer is handed to the main thread either way, after one more look at the stop.
    ThumbnailImageLoader::shared().image(
        request, priority,
        [completion = std::move(completion), stop](std::optional<QImage> image) mutable {
            auto deliver = [completion = std::move(completion), stop, image = std::move(image)]() mutable {
                if (!stop.stop_requested())
                    completion(std::move(image));
            };
            QCoreApplication *application = QCoreApplication::instance();
            if (!application || QThread::currentThread() == application->thread())
                deliver();
            else
                postToMainThread(std::move(deliver));
        },
        stop);
}

ThumbnailImageRequest mediaGridThumbnailRequest(const BrowserItem &item, int maxPixelSize,
                                                bool allowsOriginalFileFallback, bool prefersOriginalForMedia)
{
    ThumbnailImageRequest request = ThumbnailPreviewBuilder::previewRequest(item, maxPixelSize);
    request.originalFileIsAvailable = allowsOriginalFileFallback && item.fileURL.has_value() &&
                                      item.originalStatus == BrowserItemOriginalStatus::available;
    request.allowsOriginalFileFallback = allowsOriginalFileFallback;
    request.prefersOriginalFile = prefersOriginalForMedia && allowsOriginalFileFallback &&
                                  (item.isVideo() || item.isAudio()) && !item.thumbnailData &&
                                  !item.thumbnailFileURL;
    return request;
}

QString mediaGridThumbnailRequestKey(const ThumbnailImageRequest &request)
{
    return mediaGridThumbnailRequestKey(request.sourceCacheKey(), request.maxPixelSize);
}

QString mediaGridThumbnailRequestKey(const QString &sourceKey, int maxPixelSize)
{
    // The memory key of a request without the strict limit, which grid requests never set.
    return ThumbnailImageRequest::memoryCacheKey(sourceKey, maxPixelSize, false);
}

} // namespace pondlark
