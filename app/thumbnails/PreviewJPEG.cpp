// JPEG writing through Qt's image writer into a growing buffer.
#include "thumbnails/PreviewJPEG.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pondlark {

std::optional<QByteArray> previewJPEGData(const QImage &image, double quality)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "jpeg");
    const double clamped = std::isfinite(quality) ? std::clamp(quality, 0.0, 1.0) : 0.0;
    writer.setQuality(static_cast<int>(std::lround(clamped * 100)));
    // JPEG has no alpha; a transparent pixel would otherwise come out black.
    QImage opaque = image;
    if (image.hasAlphaChannel()) {
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        opaque.setDevicePixelRatio(image.devicePixelRatio());
        // The writer embeds the image's colour profile; the flattened copy keeps the original's.
        opaque.setColorSpace(image.colorSpace());
        QPainter(&opaque).drawImage(0, 0, image);
    }
    if (!writer.write(opaque) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace pondlark
