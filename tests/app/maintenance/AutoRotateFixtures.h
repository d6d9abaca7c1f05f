// Pictures, files and detectors made on the spot for Auto-Rotate's tests: a picture whose turn can
// be read back from where its marked corner went, and detectors that answer as a table says.
#pragma once

#include "maintenance/AutoRotateImageLoader.h"
#include "maintenance/AutoRotateRecords.h"
#include "support/TemporaryDirectory.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <atomic>
#include <functional>

namespace pondlark::testing {

// Grey, with a red top-left corner: after a clockwise turn of r the red block stands at the
// top-left (0), top-right (90), bottom-right (180) or bottom-left (270).
inline QImage markedPicture(int width = 400, int height = 300)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 4, height / 4, Qt::red);
    return image;
}

inline bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// The clockwise turn the marked picture shows, or -1 when the marker is in no corner.
inline int shownTurn(const QImage &image)
{
    const int w = image.width() - 1;
    const int h = image.height() - 1;
    const int inset = 3;
    if (isRed(image.pixel(inset, inset)))
        return 0;
    if (isRed(image.pixel(w - inset, inset)))
        return 90;
    if (isRed(image.pixel(w - inset, h - inset)))
        return 180;
    if (isRed(image.pixel(inset, h - inset)))
        return 270;
    return -1;
}

// Black printed lines on a white page, large enough for any recogniser.
inline QImage printedPage(const QStringList &lines, QSize size = {900, 600}, int pixelSize = 44)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int step = pixelSize * 5 / 2;
    for (int index = 0; index < lines.size(); ++index)
        painter.drawText(pixelSize, step + index * step, lines[index]);
    return page;
}

inline QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The TIFF block of an Exif segment that says orientation value.
inline QByteArray exifOrientationBlock(int orientation)
{
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\0", 2);                       // one entry
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);     // Orientation, SHORT, count 1
    tiff += char(orientation);
    tiff += QByteArray(3, '\0');
    tiff += QByteArray(4, '\0'); // no next directory
    return tiff;
}

// A JPEG of the picture whose Exif says orientation value.
inline QByteArray jpegWithOrientation(const QImage &image, int orientation)
{
    QByteArray jpeg = encoded(image, "JPEG");
    QByteArray app1("Exif\0\0", 6);
    app1 += exifOrientationBlock(orientation);
    const int length = int(app1.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char((length >> 8) & 0xFF);
    segment += char(length & 0xFF);
    segment += app1;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// A PNG of the picture with an eXIf chunk that says orientation value, before its pixels.
inline QByteArray pngWithOrientation(const QImage &image, int orientation)
{
    const QByteArray png = encoded(image, "PNG");
    const QByteArray data = exifOrientationBlock(orientation);
    QByteArray chunk;
    const auto size = quint32(data.size());
    chunk += char(size >> 24);
    chunk += char((size >> 16) & 0xFF);
    chunk += char((size >> 8) & 0xFF);
    chunk += char(size & 0xFF);
    QByteArray typed = QByteArray("eXIf") + data;
    chunk += typed;
    // The chunk CRC of PNG: CRC-32 of the type and the data.
    const quint32 crc = [&typed] {
        quint32 value = 0xFFFFFFFFu;
        for (const char byte : typed) {
            value ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit)
                value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1u)));
        }
        return value ^ 0xFFFFFFFFu;
    }();
    chunk += char(crc >> 24);
    chunk += char((crc >> 16) & 0xFF);
    chunk += char((crc >> 8) & 0xFF);
    chunk += char(crc & 0xFF);
    // After the 8-byte signature and the 25-byte IHDR chunk.
    return png.left(33) + chunk + png.mid(33);
}

inline QString writeFile(const TemporaryDirectory &folder, const std::string &name, const QByteArray &bytes)
{
    const QString path = QString::fromStdString((folder / name).string());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

inline AutoRotateTarget targetNamed(const QString &title, std::int64_t rotation = 0)
{
    return {Uuid::random(), title, rotation, false};
}

// A detector that answers what its function says; counts its calls.
class TableDetector final : public AutoRotateDetecting {
public:
    using Answer = std::function<std::optional<AutoRotateStageResult>(const AutoRotateAnalysisInput &)>;
    TableDetector(AutoRotateDetectorKind kind, Answer answer) : kind_(kind), answer_(std::move(answer)) {}
    AutoRotateDetectorKind kind() const override { return kind_; }
    std::optional<AutoRotateStageResult> evaluate(const AutoRotateAnalysisInput &input) const override
    {
        ++calls;
        return answer_(input);
    }
    mutable std::atomic<int> calls{0};

private:
    AutoRotateDetectorKind kind_;
    Answer answer_;
};

inline std::shared_ptr<TableDetector> answering(AutoRotateDetectorKind kind, TableDetector::Answer answer)
{
    return std::make_shared<TableDetector>(kind, std::move(answer));
}

inline std::shared_ptr<TableDetector> always(AutoRotateDetectorKind kind, int rotation, double confidence)
{
    return answering(kind, [=](const AutoRotateAnalysisInput &) {
        return std::optional<AutoRotateStageResult>(AutoRotateStageResult{rotation, confidence, kind, std::nullopt});
    });
}

} // namespace pondlark::testing
