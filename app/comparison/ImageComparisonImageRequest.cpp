// Filling a pane's pair of requests from an item.
#include "comparison/ImageComparisonImageRequest.h"

#include "thumbnails/ThumbnailPreviewBuilder.h"

#include <QHashFunctions>

namespace pondlark {

ImageComparisonImageRequest::ImageComparisonImageRequest(const BrowserItem &item)
    : preview(ThumbnailPreviewBuilder::previewRequest(item, previewPixelLimit))
{
    // The catalog preview only: the decode may not wander off to the original.
    preview.originalFileIsAvailable = false;
    preview.prefersOriginalFile = false;
    preview.allowsOriginalFileFallback = false;
    preview.enforcesPixelLimit = true;
    if (item.fileURL && item.originalStatus == BrowserItemOriginalStatus::available) {
        ThumbnailImageRequest file = preview;
        file.originalFileIsAvailable = true;
        file.prefersOriginalFile = true;
        file.allowsOriginalFileFallback = true;
        file.maxPixelSize = originalPixelLimit;
        original = std::move(file);
    }
}

std::size_t qHash(const ImageComparisonImageRequest &request, std::size_t seed) noexcept
{
    seed = qHashMulti(seed, request.original.has_value());
    if (request.original)
        seed = qHashMulti(seed, *request.original);
    return qHashMulti(seed, request.preview);
}

} // namespace pondlark
