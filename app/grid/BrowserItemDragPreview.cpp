/*
 * Paints the drag preview in logical units: a 72 by 54 frame centred on a transparent image,
 * filled with the item's cached thumbnail when the loader has one, and a count badge from two
 * items on. The frame needs at least 6 units free above it and to its right, or the badge is cut
 * off.
 */
#include "grid/BrowserItemDragPreview.h"

#include "appearance/AppPalette.h"
#include "preview/ThumbnailImageView.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace pondlark {

QImage BrowserItemDragPreview::render(bool dark, qreal devicePixelRatio, ThumbnailImageLoader *loader) const
{
    // At a ratio of 2 the frame covers 144 by 108 pixels, while the coordinates below stay the
    // same.
    QImage image(QSize(width, height) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);

    const QRectF thumbnail((width - 72) / 2.0, (height - 54) / 2.0, 72, 54);
    painter.fillRect(thumbnail, AppPalette::well().resolve(dark));
    ThumbnailImageLoader &source = loader ? *loader : ThumbnailImageLoader::shared();
    const auto request = thumbnailImageRequest(item, 72, allowsOriginalFileFallback,
                                               thumbnailPrefersOriginalFile(item, allowsOriginalFileFallback));
    // Without a cached image the frame keeps its plain fill.
    if (auto cached = source.cachedImage(request, true)) {
        painter.save();
        painter.setClipRect(thumbnail);
        drawFittedImage(painter, thumbnail, *cached);
        painter.restore();
    }
    painter.setPen(QPen(AppPalette::hairline().resolve(dark), 1));
    // Half a unit inward, the one-unit line lies wholly inside the frame.
    painter.drawRect(thumbnail.adjusted(0.5, 0.5, -0.5, -0.5));

    if (count >= 2) {
        QFont font(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
        font.setPointSizeF(11);
        font.setWeight(QFont::DemiBold);
        const QString text = QString::number(count);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
        // Six units of padding on each side: text 14 wide gives a badge of 26, reaching 6 past the
        // frame's right edge.
        const double badgeWidth = textWidth + 12;
        // Aligned with the thumbnail's top-right corner, then moved out over it.
        const QRectF badge(thumbnail.right() - badgeWidth + 6, thumbnail.top() - 6, badgeWidth, 18);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        // A radius of half the 18-unit height makes the ends round.
        capsule.addRoundedRect(badge, 9, 9);
        painter.fillPath(capsule, AppPalette::primaryText().resolve(dark));
        painter.setFont(font);
        painter.setPen(AppPalette::canvas().resolve(dark));
        painter.drawText(badge, Qt::AlignCenter, text);
    }
    return image;
}

} // namespace pondlark
