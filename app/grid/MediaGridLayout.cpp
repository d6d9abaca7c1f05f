// The layout's prepare pass and queries.
#include "grid/MediaGridLayout.h"

#include <algorithm>

namespace pondlark {

// Only marks the layout: frame queries keep answering from the old metrics until prepareLayout
// runs.
void MediaGridLayout::invalidateLayout()
{
    ++invalidationCount_;
    needsPrepare_ = true;
}

void MediaGridLayout::prepareLayout(QSizeF viewportSize)
{
    ++prepareCount_;
    if (viewportSize.width() > 0)
        availableWidth_ = viewportSize.width();
    viewportHeight_ = viewportSize.height();
    // Records the width in use, which after a pass with zero width is the earlier one, not the one
    // passed.
    lastPreparedSize_ = QSizeF(availableWidth_, viewportHeight_);
    // The values go by position, so their order must match the fields of MediaGridMetrics.
    metrics_ = MediaGridMetrics{thumbnailSize, showsFileNames, metadataFieldCount, itemCount, availableWidth_};
    needsPrepare_ = false;
}

QSizeF MediaGridLayout::collectionViewContentSize() const
{
    return {availableWidth_, std::max(metrics_.contentHeight(), viewportHeight_)};
}

std::vector<MediaGridLayoutAttributes> MediaGridLayout::layoutAttributesForElementsInRect(const QRectF &rect) const
{
    std::vector<MediaGridLayoutAttributes> attributes;
    // The range covers whole rows, so its size is an upper bound and the frame test below drops
    // items beside the rect. A frame that only touches the rect's edge does not intersect it.
    const MediaGridIndexRange range = metrics_.visibleIndexRange(rect);
    attributes.reserve(std::size_t(range.size()));
    for (std::int64_t index = range.lower; index < range.upper; ++index) {
        const QRectF frame = metrics_.itemFrame(index);
        if (frame.intersects(rect))
            attributes.push_back({index, frame});
    }
    return attributes;
}

std::optional<MediaGridLayoutAttributes> MediaGridLayout::layoutAttributesForItem(std::int64_t index) const
{
    // Checked against the snapshot's count, not the itemCount input, so an item added since the
    // last pass has no attributes yet.
    if (index < 0 || index >= metrics_.itemCount)
        return std::nullopt;
    return MediaGridLayoutAttributes{index, metrics_.itemFrame(index)};
}

bool MediaGridLayout::shouldInvalidateLayoutForBoundsChange(QSizeF viewportSize) const
{
    if (viewportSize.width() != lastPreparedSize_.width())
        return true;
    return viewportSize.height() != lastPreparedSize_.height();
}

} // namespace pondlark
