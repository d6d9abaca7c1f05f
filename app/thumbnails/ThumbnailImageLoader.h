// The shared thumbnail service: how a request becomes an image (the source chosen, the original
// decoded through the JPEG disk cache, the result turned) and where the disk cache lives.
#pragma once

#include "thumbnails/ThumbnailDecoding.h"
#include "thumbnails/ThumbnailImageRequest.h"

#include <QImage>
#include <QString>

#include <optional>

namespace pondlark {

class ThumbnailImageLoader {
public:
    // Runs on any thread.
    static std::optional<QImage> defaultDecodeImage(const ThumbnailImageRequest &request);
    // The same, asking isCancelled first, inside the slow steps and before turning the image.
    static std::optional<QImage> decodeImageUnlessCancelled(const ThumbnailImageRequest &request,
                                                            const ThumbnailCancellationTest &isCancelled);
    // The original's thumbnail through the disk cache, unturned.
    static std::optional<QImage> decodeOriginal(const ThumbnailImageRequest &request,
                                                const ThumbnailCancellationTest &isCancelled);

    // <Caches>/quelbrook.mirefold/OriginalThumbnailCache; none without a Caches folder.
    static std::optional<QString> diskCacheDirectory();
    // The seven-part key text that names a request's disk-cache file.
    static QString diskCacheKey(const ThumbnailImageRequest &request);
    // Only thumbnails of originals have a file: none when the request would be served by
    // catalog thumbnail bytes or file, has no original path, or there is no Caches folder.
    static std::optional<QString> diskCacheURL(const ThumbnailImageRequest &request);
    // The request's own file or, unless it enforces its pixel limit, one of a larger size; unturned.
    static std::optional<QImage> diskCachedImage(const ThumbnailImageRequest &request);
};

} // namespace pondlark
