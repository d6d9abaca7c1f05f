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

// value as count bytes, the most significant first: the byte order of JPEG, PNG and HEIF fields.
inline QByteArray bigEndianBytes(quint64 value, int count)
{
    QByteArray bytes(count, '\0');
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[i] = char(value & 0xFF);
    return bytes;
}

// A JPEG as a phone writes one: a second picture (a gain map, a burst frame) after the end of the
// first. With an index, the first picture carries a picture index (an MPF APP2 segment right
// after its start marker) that declares the second by its offset and size.
inline QByteArray jpegWithSecondPicture(bool indexed, int seed = 0)
{
    QByteArray first = drawnPicture("JPEG", seed);
    const QByteArray second = drawnPicture("JPEG", seed + 1);
    if (!indexed)
        return first + second;
    const auto number = [](quint32 value, int count) { return bigEndianBytes(value, count); };
    // Big-endian TIFF fields: the version, the number of pictures and their entries, offsets from
    // the TIFF header, which follows "MPF\0".
    const auto field = [&](quint32 tag, quint32 type, quint32 count, const QByteArray &value) {
        return number(tag, 2) + number(type, 2) + number(count, 4) + value;
    };
    const quint32 entriesAt = 8 + 2 + 3 * 12 + 4;
    const auto index = [&](quint32 firstSize, quint32 secondOffset) {
        return QByteArray("MM\0*", 4) + number(8, 4) + number(3, 2) + field(0xB000, 7, 4, "0100") +
               field(0xB001, 4, 1, number(2, 4)) + field(0xB002, 7, 32, number(entriesAt, 4)) + number(0, 4) +
               number(0x030000, 4) + number(firstSize, 4) + number(0, 4) + number(0, 4) + number(0, 4) +
               number(quint32(second.size()), 4) + number(secondOffset, 4) + number(0, 4);
    };
    const qsizetype segmentSize = 2 + 2 + 4 + index(0, 0).size();
    const quint32 indexAt = 2 + 4 + 4;
    const quint32 firstSize = quint32(first.size() + segmentSize);
    const QByteArray segment =
        QByteArray("\xFF\xE2", 2) + number(quint32(segmentSize - 2), 2) + QByteArray("MPF\0", 4) +
        index(firstSize, firstSize - indexAt);
    first.insert(2, segment);
    return first + second;
}

} // namespace pondlark::testing
