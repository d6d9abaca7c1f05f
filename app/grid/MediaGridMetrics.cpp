// The grid arithmetic.
#include "grid/MediaGridMetrics.h"

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

// The width between the two outer insets, never narrower than one cell.
double innerWidth(const MediaGridMetrics &metrics)
{
    return std::max(metrics.thumbnailSize + 2 * MediaGridMetrics::cellMargin,
                    metrics.availableWidth - 2 * MediaGridMetrics::outerInset);
}

} // namespace

std::int64_t MediaGridMetrics::columnCount() const
{
    // A row of n cells has n - 1 gaps; adding one gap to the width lets it be divided by cell plus
    // gap. At the default 160 and 800 that is (768 + 16) / 188, so 4 columns.
    const double columns = std::floor((innerWidth(*this) + gap) / (thumbnailSize + 2 * cellMargin + gap));
    return std::max<std::int64_t>(1, std::int64_t(columns));
}

double MediaGridMetrics::cellWidth() const
{
    const auto columns = double(columnCount());
    // Width left over is shared among the columns in whole points: (768 - 48) / 4 gives 180
    // instead of the minimum 172.
    return std::max(thumbnailSize + 2 * cellMargin, std::floor((innerWidth(*this) - (columns - 1) * gap) / columns));
}

double MediaGridMetrics::imageAreaHeight() const
{
    return std::max(0.75 * thumbnailSize, 60.0);
}

std::int64_t MediaGridMetrics::textLineCount() const
{
    if (!showsFileNames)
        return metadataFieldCount;
    // From the threshold on, a line below the name is reserved even without metadata fields: 2
    // lines at size 160, 1 at 120. With one field or more the threshold makes no difference.
    const std::int64_t minimumFields = thumbnailSize >= secondLineThreshold ? 1 : 0;
    return 1 + std::max(metadataFieldCount, minimumFields);
}

double MediaGridMetrics::textBlockHeight() const
{
    const std::int64_t lines = textLineCount();
    if (lines <= 0)
        return 0;
    // Spacing lies only between lines: 2 lines take 28 + 8 + 8 = 44.
    return textLineHeight * double(lines) + textLineSpacing * double(lines - 1) + textBlockExtra;
}

double MediaGridMetrics::cellHeight() const
{
    return imageAreaHeight() + 2 * cellMargin + textBlockHeight();
}

std::int64_t MediaGridMetrics::rowCount() const
{
    if (itemCount <= 0)
        return 0;
    const std::int64_t columns = columnCount();
    // Rounds up, so a partly filled last row counts: 9 items in 4 columns make 3 rows.
    return (itemCount + columns - 1) / columns;
}

QRectF MediaGridMetrics::itemFrame(std::int64_t index) const
{
    const std::int64_t columns = columnCount();
    const std::int64_t row = index / columns;
    const std::int64_t column = index % columns;
    const double width = cellWidth();
    const double height = cellHeight();
    // With 4 columns, 180 wide and 176 high, index 5 is row 1, column 1, at x 212 and y 208. The
    // index is not checked against itemCount.
    return {outerInset + double(column) * (width + gap), outerInset + double(row) * (height + gap), width, height};
}

std::optional<std::int64_t> MediaGridMetrics::itemIndex(QPointF point) const
{
    if (itemCount <= 0 || point.y() < outerInset || point.x() < outerInset)
        return std::nullopt;
    const double y = point.y() - outerInset;
    const double x = point.x() - outerInset;
    const double width = cellWidth();
    const double height = cellHeight();
    const double row = std::floor(y / (height + gap));
    const double column = std::floor(x / (width + gap));
    const std::int64_t columns = columnCount();
    if (row < 0 || column < 0 || column >= double(columns))
        return std::nullopt;
    // What remains after whole steps of cell plus gap is the place within the step; beyond the
    // cell's own size it lies in the gap. With cells 180 wide, 180 still hits and 190 does not.
    if (y - row * (height + gap) > height || x - column * (width + gap) > width)
        return std::nullopt;
    // A row far below the content cannot be represented; it is past the last item anyway.
    if (row >= double(itemCount))
        return std::nullopt;
    const std::int64_t index = std::int64_t(row) * columns + std::int64_t(column);
    // Catches the empty places of a partly filled last row.
    if (index >= itemCount)
        return std::nullopt;
    return index;
}

std::int64_t MediaGridMetrics::rowIndex(double y) const
{
    const std::int64_t rows = rowCount();
    const double pitch = cellHeight() + gap;
    if (itemCount <= 0 || rows <= 0 || pitch <= 0)
        return 0;
    const double row = std::floor((y - outerInset) / pitch);
    // Clamped while still a double, because converting a value outside the integer's range is
    // undefined. A y in the gap below a row counts as that row.
    return std::clamp<std::int64_t>(std::int64_t(std::clamp(row, -1.0, double(rows))), 0, rows - 1);
}

MediaGridIndexRange MediaGridMetrics::visibleIndexRange(const QRectF &rect) const
{
    if (itemCount <= 0)
        return {};
    const std::int64_t columns = columnCount();
    const std::int64_t lower = rowIndex(rect.top()) * columns;
    // The end of the last touched row, cut to the items there are: with 9 items in 4 columns, row
    // 2 would end at 12 but ends at 9.
    const std::int64_t upper = std::min((rowIndex(rect.bottom()) + 1) * columns, itemCount);
    return {lower, std::max(lower, upper)};
}

std::int64_t MediaGridMetrics::visibleRowCount(double viewportHeight) const
{
    // The extra row covers a scroll position that cuts rows at both ends: height 600 with a step
    // of 192 gives 4 + 1.
    const double rows = std::ceil(viewportHeight / std::max(cellHeight() + gap, 1.0)) + 1;
    return std::max<std::int64_t>(1, std::int64_t(rows));
}

double MediaGridMetrics::contentHeight() const
{
    // Each row brings the gap below it, so the last one's gap forms the bottom margin.
    return outerInset + double(rowCount()) * (cellHeight() + gap);
}

double MediaGridMetrics::centeredScrollOffset(std::int64_t index, double viewportHeight) const
{
    if (itemCount < 1)
        return 0;
    // An index outside the items is moved to the nearest one.
    const std::int64_t row = std::clamp<std::int64_t>(index, 0, itemCount - 1) / columnCount();
    const double height = cellHeight();
    double y = 0.5 * height + (outerInset + double(row) * (height + gap)) - 0.5 * viewportHeight;
    if (y <= 0)
        y = 0;
    // The inner maximum keeps the limit at 0 when the content is shorter than the viewport, so the
    // result is never negative.
    return std::min(y, std::max(contentHeight() - viewportHeight, 0.0));
}

} // namespace pondlark
