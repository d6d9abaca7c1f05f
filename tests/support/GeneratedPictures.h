// Small pictures made on the spot for the image towers' tests and benchmarks.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>

namespace pondlark::testing {

// A 240 x 180 JPEG thumbnail of a pattern that differs with index, at quality 85.
inline QByteArray generatedThumbnailJPEG(int index)
{
    QImage image(240, 180, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + index) & 255, (y * 5) & 255, (x * y + index * 31) & 255));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.write(image);
    return buffer.data();
}

// PNG bytes of a picture split between two colours, so that different pairs embed differently.
inline QByteArray twoColourPNG(QColor left, QColor right)
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(right);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() / 2; ++x)
            image.setPixelColor(x, y, left);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace pondlark::testing
