// The collection grid's layout object: its four inputs, set by the controller, and a metrics
// snapshot taken by each prepare pass, from which every frame query is answered until the next
// one. Nothing per item is stored: a query costs the items of the rows it touches.
#pragma once

#include "grid/MediaGridMetrics.h"

#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark {

struct MediaGridLayoutAttributes {
    std::int64_t index = 0;
    QRectF frame;

    friend bool operator==(const MediaGridLayoutAttributes &, const MediaGridLayoutAttributes &) = default;
};

class MediaGridLayout {
public:
    // Inputs, assigned by the controller, which invalidates the layout after each change.
    double thumbnailSize = 160;
    bool showsFileNames = true;
    std::int64_t metadataFieldCount = 0;
    std::int64_t itemCount = 0;

    // Marks the snapshot stale; the next prepare pass refreshes it.
    void invalidateLayout();
    bool needsPrepare() const { return needsPrepare_; }

    // viewportSize is the size of the area that shows the grid. A zero width never replaces a
    // known width.
    void prepareLayout(QSizeF viewportSize);
    // Never narrower than the last known width and never shorter than the viewport.
    QSizeF collectionViewContentSize() const;
    std::vector<MediaGridLayoutAttributes> layoutAttributesForElementsInRect(const QRectF &rect) const;
    std::optional<MediaGridLayoutAttributes> layoutAttributesForItem(std::int64_t index) const;
    // A scroll (same size) keeps the layout; a resize invalidates it.
    bool shouldInvalidateLayoutForBoundsChange(QSizeF viewportSize) const;

    const MediaGridMetrics &metrics() const { return metrics_; }
    double availableWidth() const { return availableWidth_; }
    double viewportHeight() const { return viewportHeight_; }
    QSizeF lastPreparedSize() const { return lastPreparedSize_; }
    std::int64_t prepareCount() const { return prepareCount_; }
    std::int64_t invalidationCount() const { return invalidationCount_; }

private:
    MediaGridMetrics metrics_{160, true, 0, 0, 800};
    double availableWidth_ = 800;
    double viewportHeight_ = 0;
    QSizeF lastPreparedSize_{0, 0};
    std::int64_t prepareCount_ = 0;
    std::int64_t invalidationCount_ = 0;
    bool needsPrepare_ = true;
};

} // namespace pondlark
