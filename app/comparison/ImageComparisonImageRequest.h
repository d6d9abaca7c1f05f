// The two images a comparison pane asks for about one item: its original at up to 4096 pixels
// while the file is online, and the catalog preview at up to 1600 pixels. Derived from the item
// alone, so it also names the pane: equal requests show the same picture.
#pragma once

#include "items/BrowserItem.h"
#include "thumbnails/ThumbnailImageRequest.h"

#include <cstddef>
#include <optional>

namespace pondlark {

struct ImageComparisonImageRequest {
    static constexpr int originalPixelLimit = 4096;
    static constexpr int previewPixelLimit = 1600;

    // Only with a file location whose original was last found available.
    std::optional<ThumbnailImageRequest> original;
    ThumbnailImageRequest preview;

    explicit ImageComparisonImageRequest(const BrowserItem &item);

    friend bool operator==(const ImageComparisonImageRequest &, const ImageComparisonImageRequest &) = default;
};

std::size_t qHash(const ImageComparisonImageRequest &request, std::size_t seed = 0) noexcept;

} // namespace pondlark
