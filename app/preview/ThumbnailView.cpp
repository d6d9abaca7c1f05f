/*
 * Lays out and paints a browser cell: the thumbnail block on top, then rows for the title, the
 * metadata lines or the status. The static functions work from the inputs alone, so a cell can be
 * measured and painted without a widget. thumbnailRect is the common base of naturalSize,
 * paintCell and the placing of the image child, while tallestHeight repeats its height formula.
 * The row steps in naturalSize, tallestHeight and paintCell must stay equal, or text is cut off or
 * leaves gaps.
 */
#include "preview/ThumbnailView.h"

#include "appearance/AppPalette.h"
#include "appearance/TintedIcon.h"
#include "preview/ThumbnailImageView.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

constexpr double padding = 6;
constexpr double rowSpacing = 8;

QFont systemFont(double points, bool semibold)
{
    QFont font;
    font.setPointSizeF(points);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    return font;
}

// Asked for on every layout of a grid: measured once per size.
double lineHeight(double points)
{
    // Both common sizes are measured on the first call, whichever size it asks for, and keep that
    // value for the life of the process; other sizes are measured each time. Font metrics need the
    // GUI application to exist by then.
    static const double eleven = std::ceil(QFontMetricsF(systemFont(11, false)).height());
    static const double twelve = std::ceil(QFontMetricsF(systemFont(12, false)).height());
    if (points == 11)
        return eleven;
    if (points == 12)
        return twelve;
    return std::ceil(QFontMetricsF(systemFont(points, false)).height());
}

} // namespace

// The image view is a child widget, so Qt deletes it with the cell and paints it over what
// paintCell has drawn.
ThumbnailView::ThumbnailView(QWidget *parent, ThumbnailImageLoader *loader)
    : QWidget(parent), image_(new ThumbnailImageView(this, loader))
{
}

QStringList ThumbnailView::metadataLines(const ThumbnailViewInputs &inputs)
{
    QStringList lines;
    for (BrowserMetadataField field : inputs.metadataFields) {
        // A field without text for this item adds no line, so the list can be shorter than the
        // chosen fields.
        if (auto text = metadataFieldText(inputs.item, field, inputs.metadataDateFormat))
            lines << metadataLineLabel(field) + QStringLiteral(": ") + *text;
    }
    return lines;
}

std::optional<QString> ThumbnailView::cardStatus(const ThumbnailViewInputs &inputs)
{
    return inputs.item.cardStatusText({inputs.isMissingOriginal, inputs.isOriginalChecked, false});
}

QString ThumbnailView::helpText(const ThumbnailViewInputs &inputs)
{
    const QString source = inputs.item.source.isIViewCatalog() ? QStringLiteral("iView: ") + inputs.item.source.name
                                                               : QStringLiteral("Imported file");
    const std::optional<QString> status = cardStatus(inputs);
    return status ? source + QLatin1Char('\n') + *status : source;
}

bool ThumbnailView::showsStatusLine(const ThumbnailViewInputs &inputs)
{
    // The status is tested last but must be present for a true result; paintCell relies on that
    // when it dereferences cardStatus.
    return inputs.showsFileNames && inputs.thumbnailSize >= 140 && metadataLines(inputs).isEmpty() &&
           cardStatus(inputs);
}

QRectF ThumbnailView::thumbnailRect(const ThumbnailViewInputs &inputs)
{
    const double t = inputs.thumbnailSize;
    const double w = inputs.displayWidth.value_or(t);
    // displayWidth can widen the block but not narrow it: at size 160 a width of 200 gives
    // 200x120, and one of 100 still gives 160x120. The height ignores it and stops at 60, so size
    // 70 gives 60 and not 52.5.
    return {padding, padding, std::max(t, w), std::max(0.75 * t, 60.0)};
}

QSize ThumbnailView::naturalSize(const ThumbnailViewInputs &inputs)
{
    const QRectF block = thumbnailRect(inputs);
    double height = padding + block.height();
    if (inputs.showsFileNames)
        height += rowSpacing + lineHeight(12);
    // Counts the lines that have text, not the chosen fields. With text heights of 15 and 14, size
    // 160, a title and two lines come to 6 + 120 + 23 + 44 + 6 = 199.
    const qsizetype lines = metadataLines(inputs).size();
    height += static_cast<double>(lines) * (rowSpacing + lineHeight(11));
    if (showsStatusLine(inputs))
        height += rowSpacing + lineHeight(11);
    height += padding;
    return {static_cast<int>(std::ceil(block.width() + 2 * padding)), static_cast<int>(std::ceil(height))};
}

double ThumbnailView::tallestHeight(double thumbnailSize, bool showsFileNames, std::size_t metadataFieldCount)
{
    double height = padding + std::max(0.75 * thumbnailSize, 60.0);
    if (showsFileNames)
        height += rowSpacing + lineHeight(12);
    height += static_cast<double>(metadataFieldCount) * (rowSpacing + lineHeight(11));
    // The status row is added only without fields. If fields are chosen but none has text, a
    // status line may appear, and it fits in the height already counted for the first field.
    if (showsFileNames && metadataFieldCount == 0 && thumbnailSize >= 140)
        height += rowSpacing + lineHeight(11);
    return std::ceil(height + padding);
}

void ThumbnailView::setInputs(const ThumbnailViewInputs &inputs)
{
    inputs_ = inputs;
    const QRectF block = thumbnailRect(inputs_);
    // toAlignedRect rounds outwards, so no part of the block is lost: at size 150 the block ends
    // at 118.5 and the child reaches 119.
    image_->setGeometry(block.toAlignedRect());
    image_->setItem(inputs_.item, inputs_.thumbnailSize, inputs_.allowsOriginalFileFallback);
    setToolTip(helpText(inputs_));
    setAccessibleName(inputs_.item.title);
    setAccessibleDescription(inputs_.isMissingOriginal ? QStringLiteral("Original missing from disk") : QString());
    update();
}

void ThumbnailView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCell(painter, size(), inputs_, palette());
}

QString ThumbnailView::elidedTitle(const ThumbnailViewInputs &inputs, double cellWidth)
{
    // Weight and width match what paintCell uses for the title, so a kept result holds only for
    // the same selection state and cell width.
    return QFontMetricsF(systemFont(12, inputs.isSelected))
        .elidedText(inputs.item.title, Qt::ElideRight, cellWidth - 2 * padding);
}

void ThumbnailView::paintCell(QPainter &painter, QSizeF size, const ThumbnailViewInputs &inputs,
                              const QPalette &colors, const QString *titleElided)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = colors.color(QPalette::Highlight);
    // The inset of 1 keeps the 2 wide selection stroke, which is centred on this path, wholly
    // inside the cell.
    const QRectF cell = QRectF(QPointF(0, 0), size).adjusted(1, 1, -1, -1);
    QPainterPath rounded;
    rounded.addRoundedRect(cell, 4, 4);
    if (inputs.isSelected) {
        QColor fill = accent;
        fill.setAlphaF(0.12f);
        painter.fillPath(rounded, fill);
    }

    // The well shows through where the image leaves room, and as the placeholder.
    const QRectF block = thumbnailRect(inputs);
    painter.fillRect(block, AppPalette::well().resolve(colors));
    painter.setBrush(Qt::NoBrush);
    if (inputs.isSelected) {
        const QColor border = inputs.isPrimary ? AppPalette::primaryText().resolve(colors) : accent;
        painter.setPen(QPen(border, 4));
        // Insetting by half the pen width keeps the frame within the block; the hairline and the
        // red frame below do the same.
        painter.drawRect(block.adjusted(2, 2, -2, -2));
    } else {
        painter.setPen(QPen(AppPalette::hairline().resolve(colors), 1));
        painter.drawRect(block.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (inputs.isMissingOriginal) {
        const QColor red = AppPalette::alertRed().resolve(colors);
        // On a selected cell the red frame covers the outer 2 of the 4 wide border and leaves its
        // inner half to show the selection.
        const double width = inputs.isSelected ? 2 : 3;
        painter.setPen(QPen(red, width));
        painter.drawRect(block.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        const double t = inputs.thumbnailSize;
        const int side = t >= 220 ? 22 : t >= 140 ? 18 : 15;
        const int inset = t >= 140 ? 5 : 3;
        const QIcon mark = TintedIcon::make(QStringLiteral("xmark.circle.fill"), side, red);
        // At size 160 without a display width the block's right edge is 166, so the 18 wide badge
        // with inset 5 starts at x 143 and y 11.
        const QRect badge(static_cast<int>(block.right()) - side - inset, static_cast<int>(block.top()) + inset,
                          side, side);
        TintedIcon::paintFilledCircleBacking(painter, badge);
        mark.paint(&painter, badge);
    }

    // The lambda below moves y down by spacing and text height for each row, so the calls must
    // keep the order in which the rows appear.
    double y = block.bottom();
    const double textWidth = size.width() - 2 * padding;
    const auto line = [&](const QString &text, double points, bool semibold, const QColor &color,
                          bool elided) {
        y += rowSpacing;
        const QFont font = systemFont(points, semibold);
        painter.setFont(font);
        painter.setPen(color);
        // The height is that of the regular weight even for semibold text, so selecting a cell
        // does not shift its rows.
        const double height = lineHeight(points);
        painter.drawText(QRectF(padding, y, textWidth, height),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         elided ? text : QFontMetricsF(font).elidedText(text, Qt::ElideRight, textWidth));
        y += height;
    };
    if (inputs.showsFileNames)
        line(titleElided ? *titleElided : inputs.item.title, 12, inputs.isSelected,
             inputs.isSelected ? AppPalette::primaryText().resolve(colors)
                               : AppPalette::titleText().resolve(colors),
             titleElided != nullptr);
    for (const QString &text : metadataLines(inputs))
        line(text, 11, false, AppPalette::secondaryText().resolve(colors), false);
    if (showsStatusLine(inputs))
        line(*cardStatus(inputs), 11, inputs.isMissingOriginal,
             inputs.isMissingOriginal ? AppPalette::alertRed().resolve(colors)
                                      : AppPalette::secondaryText().resolve(colors),
             false);

    // Drawn after the rest so that the outline lies on top; the primary cell gets the stronger
    // one.
    if (inputs.isSelected) {
        QColor stroke = accent;
        stroke.setAlphaF(inputs.isPrimary ? 0.85f : 0.62f);
        painter.setPen(QPen(stroke, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(rounded);
    }
    painter.restore();
}

} // namespace pondlark
