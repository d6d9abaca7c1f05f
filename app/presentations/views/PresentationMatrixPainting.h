// The measurements of the matrix canvas and the painting of its parts: where each cell and
// column header lies for a scroll position, what a point of the viewport hits (the pinned header
// strip before the cells beneath it), and the header, the empty-cell placeholder, the position
// label, the drop ring and the drag preview, each drawn with a painter in the palette's
// appearance. Plain functions of their inputs, so that images of them can be compared.
#pragma once

#include "presentations/views/PresentationMatrixSnapshot.h"

#include <QPalette>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <utility>

class QPainter;

namespace pondlark {

struct PresentationMatrixGeometry {
    static constexpr double padding = 16;
    static constexpr double cellSpacing = 16; // between the cells of a row and between headers
    static constexpr double rowSpacing = 8;
    static constexpr double headerHeight = 26;
    static constexpr double headerGap = 8; // inside the strip, below the headers
    static constexpr double dragPreviewMaxWidth = 180;

    QSizeF cell{172, 191};
    std::int64_t rowCount = 2;
    std::int64_t columnCount = 2;

    static PresentationMatrixGeometry make(double thumbnailSize, bool showsFileNames, std::int64_t rowCount,
                                           std::int64_t columnCount);

    // The whole grid with its padding; at least the viewport's width.
    QSize contentSize(int viewportWidth = 0) const;
    double columnLeft(std::int64_t column) const
    {
        return padding + double(column) * (cell.width() + cellSpacing);
    }
    // In content coordinates: the header strip sits above the first row.
    double rowTop(std::int64_t row) const
    {
        return padding + headerHeight + headerGap + rowSpacing + double(row) * (cell.height() + rowSpacing);
    }
    QRectF cellRect(std::int64_t row, std::int64_t column) const
    {
        return {columnLeft(column), rowTop(row), cell.width(), cell.height()};
    }
    // The strip's top in the viewport: in its place until scrolled past it, then pinned at the top.
    static double stripTop(double scrollY) { return std::max(padding - scrollY, 0.0); }
    static double stripHeight() { return headerHeight + headerGap; }
    // A header in viewport coordinates, following the horizontal scroll only.
    QRectF headerRect(std::int64_t column, QPointF scroll) const
    {
        return {columnLeft(column) - scroll.x(), stripTop(scroll.y()), cell.width(), headerHeight};
    }

    // The rows (or columns) reaching into the span [from, from + length) of content coordinates,
    // as a half-open range.
    std::pair<std::int64_t, std::int64_t> rowsIn(double from, double length) const;
    std::pair<std::int64_t, std::int64_t> columnsIn(double from, double length) const;

    struct Hit {
        enum class Kind { none, header, cell };
        Kind kind = Kind::none;
        std::int64_t row = 0;
        std::int64_t column = 0;
        friend bool operator==(const Hit &, const Hit &) = default;
    };
    // The strip covers the rows scrolled beneath it, so a point on it never reaches a cell.
    Hit hitTest(QPointF viewportPoint, QPointF scroll) const;

    double dragPreviewWidth() const { return std::min(cell.width(), dragPreviewMaxWidth); }
};

// "C2" for column 1, and the name of its drag, "Column C2".
QString matrixColumnTitle(std::int64_t column);
QString matrixColumnDragName(std::int64_t column);
// "R4 C2" for row 3, column 1.
QString matrixPositionLabel(PresentationMatrixPosition position);
QString matrixColumnHeaderToolTip(std::int64_t itemCount);

struct PresentationMatrixHeaderLook {
    std::int64_t column = 0;
    std::int64_t itemCount = 0;
    bool isSelected = false;
    bool isTargeted = false;
};

// The strip's opaque background behind the headers.
void paintMatrixHeaderStrip(QPainter &painter, const QRectF &strip, const QPalette &palette);
void paintMatrixColumnHeader(QPainter &painter, const QRectF &rect, const PresentationMatrixHeaderLook &look,
                             const QPalette &palette);
void paintMatrixPlaceholder(QPainter &painter, const QRectF &cell, const QPalette &palette);
// At the cell's top left, over its content.
void paintMatrixPositionLabel(QPainter &painter, const QRectF &cell, PresentationMatrixPosition position,
                              bool isFilled, const QPalette &palette);
void paintMatrixTargetRing(QPainter &painter, const QRectF &cell, const QPalette &palette);
// The card under the pointer: the title for one thing, "<count> items" from two on.
void paintMatrixDragPreview(QPainter &painter, const QRectF &rect, const QString &title, std::int64_t count,
                            const QPalette &palette);
QPixmap makeMatrixDragPreview(const QString &title, std::int64_t count, double width, const QPalette &palette,
                              qreal devicePixelRatio);

} // namespace pondlark
