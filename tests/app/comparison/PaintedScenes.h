// Three scenes painted on the spot for the feature print's tests, and the variants of a picture a
// catalog holds beside it: re-encoded, resized, brightened and trimmed.
#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace pondlark::testing {

// 'A' a sunset over hills, 'B' a city at night, 'C' stripes and a disc.
inline QImage paintedScene(char scene, int width = 1600, int height = 1200)
{
    // The new image starts with undefined pixels, so each scene first fills the whole canvas
    // before it draws anything else.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scenes are drawn in fixed 1600 by 1200 coordinates and scaled to the requested size: 800 by
    // 600 gives a factor of 0.5 both ways. Another aspect ratio stretches the scene instead of
    // cropping it.
    painter.scale(width / 1600.0, height / 1200.0);
    switch (scene) {
    case 'A': {
        QLinearGradient sky(0, 0, 0, 1200);
        sky.setColorAt(0, QColor(40, 90, 200));
        sky.setColorAt(1, QColor(250, 150, 60));
        painter.fillRect(0, 0, 1600, 1200, sky);
        painter.setBrush(QColor(255, 230, 80));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(1100, 380), 150, 150);
        painter.setBrush(QColor(30, 80, 40));
        painter.drawPolygon(QPolygonF({{0, 1200}, {0, 800}, {400, 650}, {800, 850}, {1200, 700}, {1600, 900}, {1600, 1200}}));
        break;
    }
    case 'B':
        painter.fillRect(0, 0, 1600, 1200, QColor(15, 15, 35));
        for (int tower = 0; tower < 9; ++tower) {
            const int left = tower * 180 + 10;
            // Varies the rooflines without randomness, so repeated runs paint the same city. Tower
            // 1 starts at 300 + 137 = 437, tower 4 at 300 + 548 % 500 = 348.
            const int top = 300 + (tower * 137) % 500;
            painter.fillRect(left, top, 150, 1200 - top, QColor(60 + tower * 8, 60 + tower * 8, 70));
            for (int y = top + 20; y < 1180; y += 60)
                for (int x = left + 15; x < left + 140; x += 40)
                    painter.fillRect(x, y, 20, 30, QColor(240, 220, 120));
        }
        break;
    // Takes 'C' and also any other letter.
    default:
        painter.fillRect(0, 0, 1600, 1200, Qt::white);
        painter.setPen(QPen(QColor(200, 30, 30), 60));
        // Starts left of the canvas because each stripe leans 1200 to the right as it rises;
        // beginning at 0 would leave the upper left corner without stripes.
        for (int offset = -1200; offset < 1600; offset += 200)
            painter.drawLine(offset, 1200, offset + 1200, 0);
        painter.setBrush(QColor(30, 60, 220));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(500, 600), 260, 260);
        break;
    }
    return image;
}

// A quality of -1 leaves the choice to the image format's own default.
inline QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

inline QImage brightened(const QImage &image, double factor)
{
    // Guarantees 32 bits per pixel, which the cast to QRgb below depends on, and leaves the
    // caller's image unchanged.
    QImage result = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto *pixels = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // Rounds to the nearest value and caps at 255, so bright channels don't wrap round:
            // with a factor of 1.5, 101 becomes 152 and 200 becomes 255.
            const auto lift = [factor](int value) { return std::min(255, int(value * factor + 0.5)); };
            pixels[x] = qRgb(lift(qRed(pixels[x])), lift(qGreen(pixels[x])), lift(qBlue(pixels[x])));
        }
    }
    return result;
}

// The middle of the picture, a fraction of each side trimmed off, half at each end.
inline QImage cropped(const QImage &image, double fraction)
{
    // Truncated to whole pixels, and the same margin is taken from both ends, so the cut stays
    // centred. For 1600 by 1200 and a fraction of 0.1 the margins are 80 and 60, leaving 1440 by
    // 1080.
    const int dx = int(image.width() * fraction / 2);
    const int dy = int(image.height() * fraction / 2);
    return image.copy(dx, dy, image.width() - 2 * dx, image.height() - 2 * dy);
}

} // namespace pondlark::testing
