// The images of a show: the request for one slide's item, the view of an item through its
// presentation asset, and the neighbour preheat that warms the shared loader's caches.
#include "slideshow/SlideshowController.h"

#include "platform/UtilityPriority.h"
#include "thumbnails/ThumbnailImageLoader.h"
#include "thumbnails/ThumbnailPreviewBuilder.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace pondlark {

namespace {

int slidePixelSize(int pixelSize)
{
    return std::clamp(pixelSize, 1024, 8192);
}

int audioArtworkPixelSize(int pixelSize)
{
    return std::clamp(pixelSize, 1024, 2048);
}

} // namespace

SlideImageLoading SlideImageLoading::shared()
{
    SlideImageLoading loading;
    loading.runJob = [](std::function<void()> job) {
        startOnPool(*QThreadPool::globalInstance(), [job = std::move(job)] {
            // The pool's thread goes back at its own priority for the next job.
            QThread *thread = QThread::currentThread();
            const QThread::Priority previous = thread->priority();
            thread->setPriority(
                ThumbnailImageLoadPriorities::taskPriority(ThumbnailImageLoadPriority::presentationPreheat));
            job();
            thread->setPriority(previous == QThread::InheritPriority ? QThread::NormalPriority : previous);
        });
    };
    loading.load = [](const ThumbnailImageRequest &request, std::stop_token stop) {
        // The loader answers from its caches or its failure record first; the image itself is
        // left in its cache, where the stage finds it.
        (void)ThumbnailImageLoader::shared().image(request, ThumbnailImageLoadPriority::presentationPreheat, stop);
    };
    return loading;
}

BrowserItem SlideshowController::presentationAssetItem(const BrowserItem &item, const QUrl &assetURL)
{
    BrowserItem copy = item;
    copy.fileURL = assetURL;
    copy.thumbnailData = std::nullopt;
    copy.thumbnailFileURL = std::nullopt;
    copy.thumbnailByteRange = std::nullopt;
    copy.originalStatus = BrowserItemOriginalStatus::available;
    const QFileInfo info(assetURL.toLocalFile());
    if (!info.exists() || !info.lastModified().isValid())
        return copy;
    copy.filesystemModifiedAt = double(info.lastModified().toMSecsSinceEpoch()) / 1000.0;
    BrowserItemMetadata metadata;
    if (copy.metadata) {
        metadata = *copy.metadata;
    } else {
        metadata.sourcePath = assetURL.toLocalFile();
        metadata.loadedAt = catalogNow();
    }
    metadata.fileSizeBytes = info.size();
    copy.metadata = std::move(metadata);
    return copy;
}

std::optional<ThumbnailImageRequest> SlideshowController::slideImageRequest(const BrowserItem &item,
                                                                            bool allowsOriginal, int pixelSize) const
{
    if (item.presentationAssetFileURL && item.presentationAssetRole == PresentationAssetRole::stillImage) {
        ThumbnailImageRequest request = ThumbnailPreviewBuilder::previewRequest(
            presentationAssetItem(item, *item.presentationAssetFileURL), slidePixelSize(pixelSize));
        request.originalFileIsAvailable = true;
        request.prefersOriginalFile = true;
        request.allowsOriginalFileFallback = true;
        return request;
    }
    if (item.isVideo())
        return std::nullopt;
    if (item.isAudio()) {
        // The preview builder already reads availability from the item's file and status.
        ThumbnailImageRequest request = ThumbnailPreviewBuilder::previewRequest(item, audioArtworkPixelSize(pixelSize));
        request.prefersOriginalFile = false;
        request.allowsOriginalFileFallback = true;
        return request;
    }
    ThumbnailImageRequest request = ThumbnailPreviewBuilder::previewRequest(item, slidePixelSize(pixelSize));
    request.prefersOriginalFile = allowsOriginal;
    request.allowsOriginalFileFallback = allowsOriginal;
    request.originalFileIsAvailable = allowsOriginal && request.originalFileIsAvailable;
    return request;
}

void SlideshowController::cancelPreheat()
{
    if (preheatStop_)
        preheatStop_->request_stop();
    preheatStop_.reset();
}

void SlideshowController::preheatNeighbours(int pixelSize)
{
    std::vector<std::int64_t> slides;
    if (!settings_.random || isOnTitlePage()) {
        slides = preheatSlideIndices(currentIndex_, slideCount(), settings_.loop);
    } else {
        const std::vector<std::int64_t> upcoming = sequencer_.upcoming();
        for (std::size_t index = 0; index < std::min<std::size_t>(upcoming.size(), 4); ++index)
            slides.push_back(upcoming[index] + titleOffset());
    }

    std::vector<ThumbnailImageRequest> requests;
    QStringList keys;
    for (const std::int64_t index : slides) {
        const std::optional<SlideshowSlide> shown = slide(index);
        if (!shown || shown->isTitle())
            continue;
        const bool readable = canUseOriginalFile(*shown->item);
        std::optional<ThumbnailImageRequest> request =
            slideImageRequest(accessibleItem(*shown->item), readable, pixelSize);
        if (!request)
            continue;
        const QString key = request->memoryCacheKey();
        if (keys.contains(key))
            continue;
        keys.push_back(key);
        requests.push_back(std::move(*request));
    }

    const QString signature = keys.join(QLatin1Char('\n'));
    if (lastPreheatSignature_ == signature)
        return;
    lastPreheatSignature_ = signature;
    cancelPreheat();
    if (requests.empty())
        return;
    std::stop_source stop;
    preheatStop_ = stop;
    // The job holds its requests and the loading functions, never the controller, so that it may
    // outlive the show; the stop ends it before its next request.
    imageLoading_.runJob([requests = std::move(requests), load = imageLoading_.load, token = stop.get_token()] {
        for (const ThumbnailImageRequest &request : requests) {
            if (token.stop_requested())
                return;
            load(request, token);
        }
    });
}

} // namespace pondlark
