// How grid tiles reach the shared thumbnail loader: a synchronous look into its memory cache and
// an asynchronous load whose answer comes back on the main thread. Tests hand tiles a fake.
#pragma once

#include "items/BrowserItem.h"
#include "thumbnails/ThumbnailImageRequest.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace pondlark {

class MediaGridThumbnailLoading {
public:
    using Completion = std::function<void(std::optional<QImage>)>;

    virtual ~MediaGridThumbnailLoading() = default;

    // Memory only: the exact size, then larger cached sizes, then, when allowed, smaller ones.
    virtual std::optional<QImage> cachedImage(const ThumbnailImageRequest &request, bool allowsSmaller) const = 0;
    // The same, for a caller that has made the request's source key already; a loader keyed by
    // it spares making it again.
    virtual std::optional<QImage> cachedImageOfSource(const ThumbnailImageRequest &request, const QString & /*sourceKey*/,
                                                      bool allowsSmaller) const
    {
        return cachedImage(request, allowsSmaller);
    }
    // Decodes when needed. completion runs once, on the main thread, unless stop is requested
    // before; it gets nothing when no image can be had.
    virtual void loadImage(const ThumbnailImageRequest &request, ThumbnailImageLoadPriority priority,
                           std::stop_token stop, Completion completion) = 0;
};

// The one implementation: the process's shared ThumbnailImageLoader.
class DefaultMediaGridThumbnailLoader final : public MediaGridThumbnailLoading {
public:
    std::optional<QImage> cachedImage(const ThumbnailImageRequest &request, bool allowsSmaller) const override;
    std::optional<QImage> cachedImageOfSource(const ThumbnailImageRequest &request, const QString &sourceKey,
                                              bool allowsSmaller) const override;
    void loadImage(const ThumbnailImageRequest &request, ThumbnailImageLoadPriority priority, std::stop_token stop,
                   Completion completion) override;
};

// The request of an item as the grid asks for it. The original may serve only when the window
// lets the item fall back to it and the original is available; tiles, not the preheat, prefer
// the original of a video or audio file that has no catalog thumbnail.
ThumbnailImageRequest mediaGridThumbnailRequest(const BrowserItem &item, int maxPixelSize,
                                                bool allowsOriginalFileFallback, bool prefersOriginalForMedia);

// The source key, a vertical bar and the pixel size: equal keys are served by the same image.
QString mediaGridThumbnailRequestKey(const ThumbnailImageRequest &request);
// The same from the request's source key and size.
QString mediaGridThumbnailRequestKey(const QString &sourceKey, int maxPixelSize);

} // namespace pondlark
