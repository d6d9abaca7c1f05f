/*
 * Turns a cell size and row and column counts into positions, visible index ranges and hits, and
 * draws the parts of the matrix with palette colours. Layout is computed in content coordinates;
 * the scroll offset enters only when a viewport point is tested. Hit testing reuses the range
 * arithmetic that finds visible rows and columns, so both agree on where a cell ends and a gap
 * begins. The painters keep nothing between calls, and those that alter painter state restore it.
 * Many fills are translucent, so what lies beneath must be painted first.
 */
#include "presentations/views/PresentationMatrixPainting.h"

#include "appearance/AppPalette.h"
#include "appearance/TintedIcon.h"
#include "presentations/views/PresentationGridCellDelegate.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pondlark {

namespace {

// The size is in pixels, not points, so text keeps its proportion to the fixed strip and card
// heights. A fraction is cut off, so a size below 1 would become 0, which Qt rejects.
QFont matrixFont(double pixelSize, bool monospaced, QFont::Weight weight = QFont::DemiBold)
{
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPixelSize(static_cast<int>(pixelSize));
    font.setWeight(weight);
    return font;
}

// Scales the alpha the colour already has instead of replacing it: a palette colour at 0.5 with
// opacity 0.5 ends at 0.25.
QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// Only the width of the square sets the symbol's size; the height is ignored. The pixmap is
// requested at the painter device's pixel ratio so that it stays sharp on high-density screens,
// with 1 assumed when the painter has no device.
void drawSymbol(QPainter &painter, const QString &name, const QRectF &square, const QColor &color)
{
    const int side = static_cast<int>(std::lround(square.width()));
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QPixmap symbol = TintedIcon::make(name, side, color).pixmap(QSize(side, side), ratio);
    painter.drawPixmap(square.topLeft(), symbol);
}

// Stroked half a pixel inside, so the line stays within the rect.
QPainterPath roundedOutline(const QRectF &rect, double radius, double lineWidth)
{
    QPainterPath path;
    const double inset = lineWidth / 2;
    path.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    return path;
}

} // namespace

PresentationMatrixGeometry PresentationMatrixGeometry::make(double thumbnailSize, bool showsFileNames,
                                                            std::int64_t rowCount, std::int64_t columnCount)
{
    PresentationMatrixGeometry geometry;
    // The grid editor's cell size, so that both editors show one shape.
    geometry.cell = PresentationGridCellDelegate::itemSize(thumbnailSize, showsFileNames);
    // Negative counts become 0, so the sizes and ranges derived from them never run backwards.
    geometry.rowCount = std::max<std::int64_t>(rowCount, 0);
    geometry.columnCount = std::max<std::int64_t>(columnCount, 0);
    return geometry;
}

// There is one gap fewer than there are columns or rows, and none when the count is 0. With the
// default 172 by 191 cell and a 2 by 2 grid, the width is 32 + 344 + 16 = 392 and the height 58 +
// 382 + 8 + 16 = 464. Fractions round up so the last edge is not cut off, and only the width is
// stretched to the viewport.
QSize PresentationMatrixGeometry::contentSize(int viewportWidth) const
{
    const double columns = double(columnCount);
    const double rows = double(rowCount);
    const double width = 2 * padding + columns * cell.width() + std::max(columns - 1, 0.0) * cellSpacing;
    const double height = rowTop(0) + rows * cell.height() + std::max(rows - 1, 0.0) * rowSpacing + padding;
    return {std::max(static_cast<int>(std::ceil(width)), viewportWidth), static_cast<int>(std::ceil(height))};
}

namespace {

// Finds the first index whose far edge lies beyond the span's start, and the first whose near edge
// is at or past its end. For rows starting at 58 with step 199 and extent 191, the span from 250
// to 350 gives floor(1 / 199) + 1 = 1 and ceil(292 / 199) = 2, so only row 1: row 0 ends at 249.
std::pair<std::int64_t, std::int64_t> spanIn(double start, double step, double extent, std::int64_t count,
                                             double from, double length)
{
    if (count <= 0 || length <= 0)
        return {0, 0};
    // Index i covers [start + i * step, start + i * step + extent).
    const auto first = static_cast<std::int64_t>(std::floor((from - start - extent) / step)) + 1;
    const auto end = static_cast<std::int64_t>(std::ceil((from + length - start) / step));
    // Clamping both ends keeps a span outside the grid empty: past the last index both become
    // count, before the first both become 0.
    return {std::clamp<std::int64_t>(first, 0, count), std::clamp<std::int64_t>(end, 0, count)};
}

} // namespace

std::pair<std::int64_t, std::int64_t> PresentationMatrixGeometry::rowsIn(double from, double length) const
{
    return spanIn(rowTop(0), cell.height() + rowSpacing, cell.height(), rowCount, from, length);
}

std::pair<std::int64_t, std::int64_t> PresentationMatrixGeometry::columnsIn(double from, double length) const
{
    return spanIn(columnLeft(0), cell.width() + cellSpacing, cell.width(), columnCount, from, length);
}

// Horizontal scroll shifts the headers and the cells alike, so one column lookup serves both.
// Vertical scroll is added only once the strip has been ruled out, because the strip is placed in
// viewport coordinates.
PresentationMatrixGeometry::Hit PresentationMatrixGeometry::hitTest(QPointF point, QPointF scroll) const
{
    const double strip = stripTop(scroll.y());
    const double x = point.x() + scroll.x();
    // A point is looked up as a tiny span, since a length of 0 would yield an empty range even on
    // a cell. In the gap between two columns the range comes out empty, for example [1, 1) at x =
    // 190 with the default cell.
    const auto [firstColumn, endColumn] = columnsIn(x, 1e-9);
    const bool onColumn =
        firstColumn < endColumn && x >= columnLeft(firstColumn) && x < columnLeft(firstColumn) + cell.width();
    if (point.y() >= strip && point.y() < strip + stripHeight()) {
        if (onColumn && point.y() < strip + headerHeight)
            return {Hit::Kind::header, 0, firstColumn};
        // The gap below the headers and the spaces between them still belong to the strip.
        // Scrolled down by 100, a point at y = 30 hits nothing, although row 0 lies beneath it.
        return {};
    }
    // Above the strip there is only the top padding, which shows until it is scrolled away.
    if (point.y() < strip || !onColumn)
        return {};
    const double y = point.y() + scroll.y();
    const auto [firstRow, endRow] = rowsIn(y, 1e-9);
    if (firstRow >= endRow || y < rowTop(firstRow) || y >= rowTop(firstRow) + cell.height())
        return {};
    return {Hit::Kind::cell, firstRow, firstColumn};
}

QString matrixColumnTitle(std::int64_t column)
{
    return QStringLiteral("C") + QString::number(column + 1);
}

QString matrixColumnDragName(std::int64_t column)
{
    return QObject::tr("Column %1").arg(matrixColumnTitle(column));
}

QString matrixPositionLabel(PresentationMatrixPosition position)
{
    return QStringLiteral("R%1 C%2").arg(position.row + 1).arg(position.column + 1);
}

// Any count other than 0 is treated as a column that can be selected and dragged; an empty one
// only invites a drop.
QString matrixColumnHeaderToolTip(std::int64_t itemCount)
{
    return itemCount != 0 ? QObject::tr("Select or drag this column")
                          : QObject::tr("Drop selected items into this column");
}

void paintMatrixHeaderStrip(QPainter &painter, const QRectF &strip, const QPalette &palette)
{
    painter.fillRect(strip, AppPalette::panel().resolve(palette));
}

// Selected and targeted headers share the accent colour; the outline tells them apart, solid when
// selected and dashed otherwise. The fill is translucent, so the strip's background has to be
// painted before it.
void paintMatrixColumnHeader(QPainter &painter, const QRectF &rect, const PresentationMatrixHeaderLook &look,
                             const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool highlighted = look.isSelected || look.isTargeted;
    const QColor accent = palette.color(QPalette::Highlight);
    const QPainterPath outline = roundedOutline(rect, 4, 1);
    painter.fillPath(outline, highlighted ? withAlpha(accent, 0.12)
                                          : withAlpha(AppPalette::well().resolve(palette), 0.75));
    QPen pen(highlighted ? accent : withAlpha(AppPalette::hairline().resolve(palette), 0.75), 1);
    // Dash lengths are multiples of the pen width, here 1, so this is 4 on and 3 off.
    if (!look.isSelected)
        pen.setDashPattern({4, 3});
    painter.strokePath(outline, pen);

    const QColor foreground = highlighted ? accent : AppPalette::titleText().resolve(palette);
    const QRectF content = rect.adjusted(8, 0, -8, 0);
    constexpr double symbolSide = 11;
    drawSymbol(painter, look.itemCount != 0 ? QStringLiteral("line.3.horizontal") : QStringLiteral("plus"),
               QRectF(content.left(), content.center().y() - symbolSide / 2, symbolSide, symbolSide),
               foreground);
    // The count is measured first because the title gets only what remains. In a 172 wide header
    // the content is 156; a count 12 wide leaves 156 - 11 - 6 - 12 - 4 = 123 before the title is
    // elided.
    double countWidth = 0;
    if (look.itemCount > 0) {
        const QFont countFont = matrixFont(10, true);
        const QString count = QString::number(look.itemCount);
        countWidth = QFontMetricsF(countFont).horizontalAdvance(count);
        painter.setFont(countFont);
        painter.setPen(highlighted ? accent : AppPalette::secondaryText().resolve(palette));
        painter.drawText(QRectF(content.right() - countWidth, content.top(), countWidth, content.height()),
                         Qt::AlignVCenter | Qt::AlignRight, count);
    }
    const QFont titleFont = matrixFont(11, true);
    const QRectF title(content.left() + symbolSide + 6, content.top(),
                       std::max(content.width() - symbolSide - 6 - countWidth - 4, 0.0), content.height());
    painter.setFont(titleFont);
    painter.setPen(foreground);
    painter.drawText(
        title, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(titleFont).elidedText(matrixColumnTitle(look.column), Qt::ElideRight, title.width()));
    painter.restore();
}

void paintMatrixPlaceholder(QPainter &painter, const QRectF &cell, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = roundedOutline(cell, 4, 1);
    painter.fillPath(outline, withAlpha(AppPalette::well().resolve(palette), 0.45));
    QPen pen(withAlpha(AppPalette::hairline().resolve(palette), 0.8), 1);
    pen.setDashPattern({5, 4});
    painter.strokePath(outline, pen);
    constexpr double symbolSide = 18;
    drawSymbol(
        painter, QStringLiteral("plus"),
        QRectF(cell.center() - QPointF(symbolSide / 2, symbolSide / 2), QSizeF(symbolSide, symbolSide)),
        withAlpha(AppPalette::secondaryText().resolve(palette), 0.55));
    painter.restore();
}

// The label's box grows with its text, leaving 5 at each side and 3 above and below once centred.
// A filled cell gets a translucent backing so the text stays readable over an image; an empty one
// needs none.
void paintMatrixPositionLabel(QPainter &painter, const QRectF &cell, PresentationMatrixPosition position,
                              bool isFilled, const QPalette &palette)
{
    painter.save();
    const QFont font = matrixFont(9, true);
    const QString text = matrixPositionLabel(position);
    const QFontMetricsF metrics(font);
    const QRectF label(cell.topLeft(), QSizeF(metrics.horizontalAdvance(text) + 10, metrics.height() + 6));
    if (isFilled)
        painter.fillRect(label, withAlpha(AppPalette::panel().resolve(palette), 0.82));
    painter.setFont(font);
    painter.setPen(isFilled ? AppPalette::primaryText().resolve(palette)
                            : AppPalette::secondaryText().resolve(palette));
    painter.drawText(label, Qt::AlignCenter, text);
    painter.restore();
}

// Only an outline is drawn, 3 wide and kept inside the cell, so it must come after the cell's
// content or that would cover it.
void paintMatrixTargetRing(QPainter &painter, const QRectF &cell, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(roundedOutline(cell, 4, 3), QPen(palette.color(QPalette::Highlight), 3));
    painter.restore();
}

void paintMatrixDragPreview(QPainter &painter, const QRectF &rect, const QString &title, std::int64_t count,
                            const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = roundedOutline(rect, 5, 1);
    painter.fillPath(outline, withAlpha(AppPalette::panel().resolve(palette), 0.96));
    painter.strokePath(outline, QPen(AppPalette::hairline().resolve(palette), 1));
    const QColor foreground = AppPalette::primaryText().resolve(palette);
    const QRectF content = rect.adjusted(10, 0, -10, 0);
    constexpr double symbolSide = 13;
    drawSymbol(painter, count >= 2 ? QStringLiteral("square.stack.3d.up") : QStringLiteral("photo"),
               QRectF(content.left(), content.center().y() - symbolSide / 2, symbolSide, symbolSide),
               foreground);
    const QFont font = matrixFont(12, false);
    const QRectF text(content.left() + symbolSide + 7, content.top(),
                      std::max(content.width() - symbolSide - 7, 0.0), content.height());
    // Plain text on one line: a name from the catalog is never read as markup.
    const QString shown = count >= 2 ? QObject::tr("%1 items").arg(count) : title;
    painter.setFont(font);
    painter.setPen(foreground);
    // Line breaks become spaces before eliding, so the measured width is that of the single line
    // drawn.
    painter.drawText(
        text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        QFontMetricsF(font).elidedText(QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                       Qt::ElideRight, text.width()));
    painter.restore();
}

// The card is always 30 high in logical units; a width of 172 at ratio 2 gives a pixmap of 344 by
// 60 pixels.
QPixmap makeMatrixDragPreview(const QString &title, std::int64_t count, double width, const QPalette &palette,
                              qreal devicePixelRatio)
{
    const QSizeF size(width, 30);
    QPixmap pixmap((size * devicePixelRatio).toSize());
    // Set before the painter opens, so that the card is drawn in logical units and scaled to the
    // full pixmap.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's content is undefined, and the area outside the rounded corners is never
    // painted over.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintMatrixDragPreview(painter, QRectF(QPointF(0, 0), size), title, count, palette);
    return pixmap;
}

} // namespace pondlark
