// Small pictures made on the spot for the image towers' tests and benchmarks.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <utility>
#include <vector>

namespace pondlark::testing {

// A 64 x 40 picture in the format, its top-left corner marked with a red 16 x 16 square, so that
// every turn and mirror shows; the seed changes its colour.
inline QByteArray drawnPicture(const char *format, int seed = 0)
{
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(QColor(20 + seed * 30 % 200, 90, 160));
    QPainter painter(&image);
    painter.fillRect(0, 0, 16, 16, Qt::red);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// Where the red square of drawnPicture is in a decoded image: "tl", "tr", "bl", "br" or "".
inline QString redCorner(const QImage &image)
{
    if (image.isNull())
        return {};
    const int right = image.width() - 4, bottom = image.height() - 4;
    const std::vector<std::pair<QString, QPoint>> corners{
        {QStringLiteral("tl"), {3, 3}}, {QStringLiteral("tr"), {right, 3}},
        {QStringLiteral("bl"), {3, bottom}}, {QStringLiteral("br"), {right, bottom}}};
    QString found;
    for (const auto &[name, point] : corners) {
        const QColor colour = image.pixelColor(point);
        if (colour.red() > 200 && colour.green() < 80 && colour.blue() < 80)
            found += name;
    }
    return found;
}

// The chunks of a well-formed PNG as (type, data), in order.
inline std::vector<std::pair<QByteArray, QByteArray>> pngChunks(const QByteArray &png)
{
    std::vector<std::pair<QByteArray, QByteArray>> chunks;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const qsizetype length = qsizetype(qFromBigEndian<quint32>(png.constData() + at));
        if (at + 12 + length > png.size())
            break;
        chunks.emplace_back(png.mid(at + 4, 4), png.mid(at + 8, length));
        at += 12 + length;
    }
    return chunks;
}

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
