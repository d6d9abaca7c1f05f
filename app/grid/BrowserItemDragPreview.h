// The image under the pointer while items are dragged out of the row grid or the list: the
// dragged item's framed thumbnail and, for more than one item, a badge with how many the drag
// carries.
#pragma once

#include "items/BrowserItem.h"

#include <QImage>

#include <cstdint>

namespace pondlark {

class ThumbnailImageLoader;

struct BrowserItemDragPreview {
    static constexpr int width = 82;
    static constexpr int height = 64;

    BrowserItem item;
    // How many items the drag carries.
    std::int64_t count = 1;
    bool allowsOriginalFileFallback = false;

    // Drawn from the loader's memory cache only; the placeholder backdrop without an image.
    QImage render(bool dark, qreal devicePixelRatio = 1, ThumbnailImageLoader *loader = nullptr) const;
};

} // namespace pondlark
