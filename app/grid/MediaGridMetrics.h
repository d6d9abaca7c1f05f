// The arithmetic of the collection grid: one section of equal cells in rows, with fixed outer
// margins and gaps. The grid's layout, controller and tiles and the row grid all take their
// numbers from here, so they agree; every query is cheap and nothing is cached between queries.
#pragma once

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <optional>

namespace pondlark {

// A half-open range of item indices.
struct MediaGridIndexRange {
    std::int64_t lower = 0;
    std::int64_t upper = 0;

    bool empty() const { return upper <= lower; }
    std::int64_t size() const { return empty() ? 0 : upper - lower; }
    bool contains(std::int64_t index) const { return index >= lower && index < upper; }
    friend bool operator==(const MediaGridIndexRange &, const MediaGridIndexRange &) = default;
};

struct MediaGridMetrics {
    static constexpr double outerInset = 16;
    static constexpr double gap = 16;
    static constexpr double cellMargin = 6;
    static constexpr double textLineHeight = 14;
    static constexpr double textLineSpacing = 8;
    static constexpr double textBlockExtra = 8;
    static constexpr double secondLineThreshold = 140;

    // Points, positive.
    double thumbnailSize = 160;
    bool showsFileNames = true;
    std::int64_t metadataFieldCount = 0;
    std::int64_t itemCount = 0;
    // Points: the width of the area the grid fills.
    double availableWidth = 800;

    friend bool operator==(const MediaGridMetrics &, const MediaGridMetrics &) = default;

    std::int64_t columnCount() const;
    double cellWidth() const;
    double imageAreaHeight() const;
    std::int64_t textLineCount() const;
    double textBlockHeight() const;
    double cellHeight() const;
    std::int64_t rowCount() const;
    // Content coordinates, y downwards.
    QRectF itemFrame(std::int64_t index) const;
    // None in margins, gaps and past the last item; a cell's right and bottom edges are its own.
    std::optional<std::int64_t> itemIndex(QPointF point) const;
    // Clamped to the rows there are; 0 without items.
    std::int64_t rowIndex(double y) const;
    // Whole rows, also the items of those rows that lie outside the rect horizontally.
    MediaGridIndexRange visibleIndexRange(const QRectF &rect) const;
    // The rows a viewport of this height can touch.
    std::int64_t visibleRowCount(double viewportHeight) const;
    double contentHeight() const;
    // The offset that puts the middle of the item's row at the middle of the viewport, where the
    // content allows it.
    double centeredScrollOffset(std::int64_t index, double viewportHeight) const;
};

} // namespace pondlark
