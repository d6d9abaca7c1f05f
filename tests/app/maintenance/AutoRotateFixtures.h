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
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QStringList>

#include <atomic>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace pondlark::testing {

// Grey, with a red top-left corner: after a clockwise turn of r the red block stands at the
// top-left (0), top-right (90), bottom-right (180) or bottom-left (270).
inline QImage markedPicture(int width = 400, int height = 300)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the fill has to come before the painter adds the
    // marker.
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    // The marker takes a quarter of each side, 100 x 75 in the default 400 x 300. shownTurn()
    // reads 3 pixels in from a corner, so a side needs at least 16 pixels for the marker to reach
    // that point.
    painter.fillRect(0, 0, width / 4, height / 4, Qt::red);
    return image;
}

inline bool isRed(QRgb pixel)
{
    // The bounds are loose because smooth scaling and JPEG compression shift pure red a little.
    // The grey ground, 128 in each channel, already fails the first one.
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// The clockwise turn the marked picture shows, or -1 when the marker is in no corner.
inline int shownTurn(const QImage &image)
{
    // These are the last valid indices, not the sizes, so w - inset mirrors inset: at a width of
    // 80, w is 79 and the samples lie at x = 3 and x = 76. A side under 4 pixels would put samples
    // outside the image.
    const int w = image.width() - 1;
    const int h = image.height() - 1;
    // Reading a little inside the corner keeps clear of edge pixels that scaling has blended.
    const int inset = 3;
    if (isRed(image.pixel(inset, inset)))
        return 0;
    // A clockwise quarter turn makes the 400 x 300 picture 300 x 400 and carries its marker to x
    // 225 to 299, y 0 to 99, which holds the sample at (296, 3).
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
    // A size in pixels keeps the text equally large whatever the screen's resolution, which a size
    // in points would not.
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The line pitch is two and a half times the letter size. At 44 this gives 110, with baselines
    // at 110, 220 and so on, so the default page of 600 holds five lines and a sixth at 660 would
    // fall off it.
    const int step = pixelSize * 5 / 2;
    for (int index = 0; index < lines.size(); ++index)
        painter.drawText(pixelSize, step + index * step, lines[index]);
    return page;
}

// A face drawn as the face cascade sees one: a lit oval with dark brows, eyes, mouth and hair on
// a plain ground, its width that share of the picture's shorter side.
inline QImage drawnFace(QSize size, double share)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(90, 120, 160));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double x = size.width() / 2.0;
    const double y = size.height() / 2.0;
    // Measuring against the shorter side gives the same face in a picture and in its quarter turn.
    // For 640 x 480 and a share of 0.5 the face is 240 wide and 312 high; in a square picture a
    // share above about 0.77 pushes it past the top and bottom.
    const double w = std::min(size.width(), size.height()) * share;
    const double h = w * 1.3;
    // The oval reaches 0.65 w above and below the centre, so a radius of 0.7 w spreads the shading
    // over the whole face and ends just outside it.
    QRadialGradient skin(QPointF(x, y), w * 0.7);
    skin.setColorAt(0, QColor(235, 200, 175));
    skin.setColorAt(1, QColor(190, 150, 125));
    painter.setBrush(skin);
    // This form of drawEllipse takes a centre and two radii, hence the halves.
    painter.drawEllipse(QPointF(x, y), w / 2, h / 2);
    painter.setBrush(QColor(50, 35, 30));
    // The brows mirror each other about x: this one runs from -0.36 w to -0.10 w, the next from
    // 0.10 w to 0.36 w.
    painter.drawRoundedRect(QRectF(x - w * 0.36, y - h * 0.2, w * 0.26, h * 0.05), 3, 3);
    painter.drawRoundedRect(QRectF(x + w * 0.10, y - h * 0.2, w * 0.26, h * 0.05), 3, 3);
    painter.setBrush(QColor(40, 30, 30));
    // The eyes' upper edge is at -0.13 h and the brows' lower edge at -0.15 h, so a strip of skin
    // stays between them.
    painter.drawEllipse(QPointF(x - w * 0.22, y - h * 0.09), w * 0.10, h * 0.04);
    painter.drawEllipse(QPointF(x + w * 0.22, y - h * 0.09), w * 0.10, h * 0.04);
    painter.setBrush(QColor(170, 130, 110));
    painter.drawEllipse(QPointF(x, y + h * 0.08), w * 0.08, h * 0.05);
    painter.setBrush(QColor(120, 50, 50));
    painter.drawEllipse(QPointF(x, y + h * 0.24), w * 0.18, h * 0.04);
    painter.setBrush(QColor(40, 25, 20));
    // Angles count in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse. Its
    // flat edge lies at y - 0.3 h, above the brows at y - 0.2 h, so the hair can be painted last
    // without covering them.
    painter.drawChord(QRectF(x - w / 2, y - h / 2 - h * 0.05, w, h * 0.5), 0, 180 * 16);
    return image;
}

// Landscape pictures with neither a face nor a word in them, of the kinds that fool a face
// cascade most: skies with clouds, gradients, textures, noise, colour fields, objects on a table
// and hills with trees; several of each kind, the same ones at every run.
inline std::vector<std::pair<QString, QImage>> picturesWithoutFacesOrText(QSize size = {640, 480}, int eachKind = 3)
{
    using Draw = std::function<void(QImage &, QPainter &, QRandomGenerator &)>;
    // Saturation and brightness are the caller's choice; just the hue comes from the generator.
    const auto hue = [](QRandomGenerator &random, int saturation, int value) {
        return QColor::fromHsv(random.bounded(360), saturation, value);
    };
    // This also serves as the background of the hills, which rely on it leaving the painter
    // without a pen.
    const auto sky = [](QImage &image, QPainter &painter, QRandomGenerator &random) {
        QLinearGradient blue(0, 0, 0, image.height());
        blue.setColorAt(0, QColor(40, 90, 200));
        blue.setColorAt(1, QColor(180, 210, 250));
        painter.fillRect(image.rect(), blue);
        painter.setPen(Qt::NoPen);
        for (int cloud = 0; cloud < 40; ++cloud) {
            // The upper bound of bounded() is exclusive, so the opacity runs from 120 to 254 and
            // overlapping clouds show through one another.
            painter.setBrush(QColor(255, 255, 255, random.bounded(120, 255)));
            painter.drawEllipse(QPointF(random.bounded(image.width()), random.bounded(image.height() * 2 / 3)),
                                random.bounded(10, 90), random.bounded(6, 40));
        }
    };
    // Random cells are drawn small and then stretched over the picture, so the number of cells
    // sets how coarse the noise is: at 640 x 480, cells of 64 x 48 become soft blobs about 10
    // pixels wide, while cells of the image's own size give noise per pixel.
    const auto noiseOf = [](QImage &image, QPainter &painter, QRandomGenerator &random, QSize cells, bool coloured) {
        QImage small(cells, QImage::Format_RGB32);
        for (int y = 0; y < cells.height(); ++y)
            for (int x = 0; x < cells.width(); ++x) {
                // The grey is drawn from the generator for coloured cells too, so such a cell uses
                // up four numbers. Moving this line into one branch would change the coloured
                // pictures.
                const int grey = random.bounded(256);
                small.setPixel(x, y, coloured ? qRgb(random.bounded(256), random.bounded(256), random.bounded(256))
                                              : qRgb(grey, grey, grey));
            }
        painter.drawImage(QPoint(), small.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    };
    // The drawing functions hold hue, sky and noiseOf by reference or by copy, which works because
    // the table does not outlive this function. The length of a name goes into the seed below, so
    // renaming a kind can change its pictures. With 13 kinds and the default of three each, the
    // result has 39 pictures.
    const std::vector<std::pair<QString, Draw>> kinds{
        {QStringLiteral("sky"), sky},
        {QStringLiteral("gradient"),
         [&](QImage &image, QPainter &painter, QRandomGenerator &random) {
             // The end point lies at a random place along the bottom edge, so the bands slant
             // differently from picture to picture.
             QLinearGradient gradient(0, 0, image.width() * random.generateDouble(), image.height());
             gradient.setColorAt(0, hue(random, 200, 200));
             gradient.setColorAt(0.5, hue(random, 100, 80));
             gradient.setColorAt(1, hue(random, 250, 250));
             painter.fillRect(image.rect(), gradient);
         }},
        {QStringLiteral("radial"),
         [&](QImage &image, QPainter &painter, QRandomGenerator &random) {
             // The centre may fall anywhere in the picture; past the radius the outer colour
             // simply goes on.
             QRadialGradient gradient(QPointF(random.bounded(image.width()), random.bounded(image.height())),
                                      image.width() * 0.6);
             gradient.setColorAt(0, Qt::white);
             gradient.setColorAt(1, hue(random, 200, 60));
             painter.fillRect(image.rect(), gradient);
         }},
        {QStringLiteral("noise"),
         [&](QImage &image, QPainter &painter, QRandomGenerator &random) {
             noiseOf(image, painter, random, image.size(), false);
         }},
        {QStringLiteral("blurred colour noise"),
         [&](QImage &image, QPainter &painter, QRandomGenerator &random) {
             noiseOf(image, painter, random, {64, 48}, true);
         }},
        {QStringLiteral("blocks"),
         [&](QImage &image, QPainter &painter, QRandomGenerator &random) {
             noiseOf(image, painter, random, {24, 18}, false);
         }},
        {QStringLiteral("colour field"),
         [&](QImage &image, QPainter &painter, QRandomGenerator &random) {
             painter.fillRect(image.rect(), hue(random, random.bounded(256), random.bounded(256)));
         }},
        {QStringLiteral("colour patches"),
         [&](QImage &image, QPainter &painter, QRandomGenerator &random) {
             // Patches may reach past the right and bottom edges, where the painter clips them,
             // and later ones cover earlier ones.
             for (int patch = 0; patch < 12; ++patch)
                 painter.fillRect(QRect(random.bounded(image.width()), random.bounded(image.height()),
                                        random.bounded(30, 320), random.bounded(30, 250)),
                                  hue(random, random.bounded(256), random.bounded(256)));
         }},
        {QStringLiteral("bricks"),
         [](QImage &image, QPainter &painter, QRandomGenerator &random) {
             painter.fillRect(image.rect(), QColor(200, 200, 190));
             const int width = random.bounded(40, 90);
             const int height = width / 2;
             // Odd rows shift by half a brick, so the columns start one brick left of the picture
             // to leave no gap there. With bricks 60 wide, the first of an odd row starts at -60 +
             // 30 + 3 = -27. Leaving 3 pixels free on each side lets the ground show as 6 pixels
             // of mortar.
             for (int y = 0; y < image.height(); y += height)
                 for (int x = -width; x < image.width(); x += width)
                     painter.fillRect(QRect(x + ((y / height) % 2 ? width / 2 : 0) + 3, y + 3, width - 6, height - 6),
                                      QColor(150 + random.bounded(60), 60 + random.bounded(30), 40));
         }},
        {QStringLiteral("wood"),
         [](QImage &image, QPainter &painter, QRandomGenerator &random) {
             QImage grained(image.size(), QImage::Format_RGB32);
             const double grain = random.bounded(6, 25);
             for (int y = 0; y < image.height(); ++y)
                 for (int x = 0; x < image.width(); ++x) {
                     // The outer sine makes upright grain lines, the inner one bends them by up to
                     // 20 pixels on the way down. Halving and adding 0.5 brings the result to 0 to
                     // 1, so the channels below peak at 200, 120 and 50 and cannot overflow.
                     const double v = std::sin((x + 20 * std::sin(y / 35.0)) / grain) * 0.5 + 0.5;
                     grained.setPixel(x, y, qRgb(120 + int(80 * v), 70 + int(50 * v), 30 + int(20 * v)));
                 }
             painter.drawImage(QPoint(), grained);
         }},
        {QStringLiteral("stripes"),
         [&](QImage &, QPainter &painter, QRandomGenerator &random) {
             const int width = random.bounded(6, 40);
             // The painter turns about the top-left corner, so the stripes have to start far
             // outside the picture. The range of 2000 each way covers a picture whose diagonal is
             // shorter than that, such as 800 for 640 x 480.
             painter.rotate(random.bounded(90));
             for (int x = -2000; x < 2000; x += 2 * width)
                 painter.fillRect(x, -2000, width, 4000, hue(random, 200, 100));
         }},
        {QStringLiteral("objects"),
         [&](QImage &image, QPainter &painter, QRandomGenerator &random) {
             const int w = image.width();
             const int h = image.height();
             // Wall and table meet at 0.55 h, and both gradients and both rectangles use that same
             // height; change them together.
             QLinearGradient wall(0, 0, 0, h * 0.55);
             wall.setColorAt(0, QColor(230, 225, 215));
             wall.setColorAt(1, QColor(200, 195, 185));
             QLinearGradient table(0, h * 0.55, 0, h);
             table.setColorAt(0, QColor(160, 120, 80));
             table.setColorAt(1, QColor(90, 60, 40));
             painter.fillRect(QRectF(0, 0, w, h * 0.55), wall);
             painter.fillRect(QRectF(0, h * 0.55, w, h * 0.45), table);
             painter.setPen(Qt::NoPen);
             for (int thing = 0; thing < 5; ++thing) {
                 const double x = random.bounded(w / 10, w * 9 / 10);
                 const double y = random.bounded(h * 2 / 5, h * 4 / 5);
                 const double r = random.bounded(w / 25, w / 8);
                 const QColor colour = hue(random, 200, 220);
                 // The bright spot sits up and to the left by a third of r, which matches the
                 // shadow falling down and to the right below.
                 QRadialGradient lit(QPointF(x - r / 3, y - r / 3), r * 1.3);
                 lit.setColorAt(0, colour.lighter(160));
                 lit.setColorAt(1, colour.darker(250));
                 painter.setBrush(lit);
                 // The choices are a ball, an upright rounded box three times as high as wide, and
                 // a lying box.
                 switch (random.bounded(3)) {
                 case 0: painter.drawEllipse(QPointF(x, y), r, r); break;
                 case 1: painter.drawRoundedRect(QRectF(x - r / 2, y - r * 1.5, r, r * 3), 10, 10); break;
                 default: painter.drawRect(QRectF(x - r, y - r * 0.7, r * 2, r * 1.4)); break;
                 }
                 // Black at an opacity of 70 out of 255 darkens what lies beneath without hiding
                 // it.
                 painter.setBrush(QColor(0, 0, 0, 70));
                 painter.drawEllipse(QPointF(x + r * 0.3, y + r * 1.05), r * 0.9, r * 0.15);
             }
         }},
        {QStringLiteral("hills"),
         [&](QImage &image, QPainter &painter, QRandomGenerator &random) {
             // Besides the background, this call switches the pen off; without it the hills and
             // trees would get outlines.
             sky(image, painter, random);
             const int w = image.width();
             const int h = image.height();
             for (int layer = 0; layer < 3; ++layer) {
                 QPainterPath hill;
                 hill.moveTo(0, h);
                 // Each layer starts lower than the one before, at 0.6, 0.72 and 0.84 of the
                 // height, so the nearer hill, painted later, leaves the farther ridges in view.
                 const double base = h * (0.6 + layer * 0.12);
                 // A new random phase at each step of 10 pixels makes the ridge ragged, within
                 // 0.05 h above or below its base.
                 for (int x = 0; x <= w; x += 10)
                     hill.lineTo(x, base + h * 0.05 * std::sin(x / (50.0 + layer * 20) + random.generateDouble() * 6));
                 // Going down to the bottom-right corner and closing the path makes the fill cover
                 // the ground below the ridge.
                 hill.lineTo(w, h);
                 hill.closeSubpath();
                 painter.setBrush(QColor(40 + layer * 20, 90 + layer * 30, 40 + layer * 10));
                 painter.drawPath(hill);
             }
             for (int tree = 0; tree < 25; ++tree) {
                 const double x = random.bounded(w);
                 // This is the foot of the tree: the trunk rises 20 from it, and the crown,
                 // centred 30 above it, overlaps the trunk's upper half.
                 const double y = random.bounded(h * 2 / 3, h);
                 painter.setBrush(QColor(60, 40, 20));
                 painter.drawRect(QRectF(x - 3, y - 20, 6, 20));
                 painter.setBrush(QColor(20, 80 + random.bounded(60), 20));
                 painter.drawEllipse(QPointF(x, y - 30), 15, 20);
             }
         }},
    };
    std::vector<std::pair<QString, QImage>> pictures;
    for (const auto &[kind, draw] : kinds)
        for (int index = 1; index <= eachKind; ++index) {
            // A fresh generator for each picture keeps it independent of those drawn before, so
            // adding a kind leaves the others as they are. The first sky gets 7919 + 3 = 7922.
            // Names of equal length share seeds, but their drawing functions differ.
            QRandomGenerator random(quint32(7919 * index + kind.size()));
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                // The inner block ends the painter before the image is moved into the list; a
                // painter must not outlive the image it paints on.
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                draw(image, painter, random);
            }
            pictures.emplace_back(kind + QStringLiteral(" %1").arg(index), std::move(image));
        }
    return pictures;
}

inline QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name to tell the format from, so it must be named here. The data goes
    // straight into bytes.
    image.save(&buffer, format);
    return bytes;
}

// The TIFF block of an Exif segment that says orientation value.
inline QByteArray exifOrientationBlock(int orientation)
{
    // The length is passed because the literal contains zero bytes, at which a plain C string
    // would end. II means little-endian, * is the 42 of TIFF, and the 8 says that the directory
    // follows right after this header.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\0", 2);                       // one entry
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);     // Orientation, SHORT, count 1
    // A SHORT sits in the first bytes of a four-byte value field, so three zeros fill it up. One
    // byte is enough for the Exif values 1 to 8. The whole block comes to 26 bytes.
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
    // A JPEG segment length counts its own two bytes but not the marker: 6 + 26 + 2 = 34. It is
    // written high byte first, although the TIFF block inside is little-endian.
    const int length = int(app1.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char((length >> 8) & 0xFF);
    segment += char(length & 0xFF);
    segment += app1;
    // The first two bytes are the start-of-image marker, which must stay in front; the new segment
    // goes directly behind it.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// A PNG of the picture with an eXIf chunk that says orientation value, before its pixels.
inline QByteArray pngWithOrientation(const QImage &image, int orientation)
{
    const QByteArray png = encoded(image, "PNG");
    const QByteArray data = exifOrientationBlock(orientation);
    QByteArray chunk;
    // A PNG chunk length covers the data alone, without type or checksum, so it is 26 here, and
    // like the checksum it is written high byte first.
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
            // Without the cast, a byte above 127 could be sign-extended where char is signed and
            // spoil the upper 24 bits.
            value ^= quint8(byte);
            // The bits go through lowest first. Subtracting the low bit from zero gives a mask of
            // all ones or all zeros, so the polynomial is applied exactly when that bit was set.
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
    // The file closes when this object goes out of scope, so the data is written out by the time
    // the caller has the path. An existing file of the same name is replaced.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

inline AutoRotateTarget targetNamed(const QString &title, std::int64_t rotation = 0)
{
    // A new random id for each call keeps two targets apart even when their titles are equal.
    return {Uuid::random(), title, rotation, false};
}

// A detector that answers what its function says; counts its calls.
class TableDetector final : public AutoRotateDetecting {
public:
    using Answer = std::function<std::optional<AutoRotateStageResult>(const AutoRotateAnalysisInput &)>;
    // The answer function must not be empty, since evaluate() calls it without a check.
    TableDetector(AutoRotateDetectorKind kind, Answer answer) : kind_(kind), answer_(std::move(answer)) {}
    AutoRotateDetectorKind kind() const override { return kind_; }
    std::optional<AutoRotateStageResult> evaluate(const AutoRotateAnalysisInput &input) const override
    {
        // Counting comes before answering, so a call counts even if the answer throws. The
        // function runs without a lock: one that changes shared state has to guard it when
        // evaluations overlap.
        ++calls;
        return answer_(input);
    }
    // It is mutable because evaluate() is const, and atomic so that calls from several threads are
    // not lost.
    mutable std::atomic<int> calls{0};

private:
    AutoRotateDetectorKind kind_;
    Answer answer_;
};

inline std::shared_ptr<TableDetector> answering(AutoRotateDetectorKind kind, TableDetector::Answer answer)
{
    // The concrete type is returned, not the interface, so that a test can read calls afterwards.
    return std::make_shared<TableDetector>(kind, std::move(answer));
}

inline std::shared_ptr<TableDetector> always(AutoRotateDetectorKind kind, int rotation, double confidence)
{
    // The values are captured by copy because the function lives on in the detector after this
    // call has returned. The result names the same kind that the detector reports.
    return answering(kind, [=](const AutoRotateAnalysisInput &) {
        return std::optional<AutoRotateStageResult>(AutoRotateStageResult{rotation, confidence, kind, std::nullopt});
    });
}

} // namespace pondlark::testing
