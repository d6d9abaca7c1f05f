// Items of a generated catalog of photographs whose originals are all available, as the window
// benchmarks fill their sessions, and a generated 24-megapixel photograph for those that decode.
#pragma once

#include "items/BrowserItem.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QUrl>

#include <cstddef>
#include <vector>

namespace pondlark::bench {

inline std::vector<BrowserItem> availablePhotoItems(std::size_t count)
{
    std::vector<BrowserItem> items(count);
    for (std::size_t index = 0; index < count; ++index) {
        items[index].id = Uuid::random();
        items[index].title = QStringLiteral("IMG_%1.JPG").arg(index);
        items[index].fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/IMG_%1.JPG").arg(index));
        items[index].originalStatus = BrowserItemOriginalStatus::available;
    }
    return items;
}

// 6000 × 4000, a sky gradient crossed by soft rings: it encodes to a JPEG of a photograph's
// size and detail.
inline QImage photographLikeImage()
{
    QImage made(6000, 4000, QImage::Format_RGB32);
    QPainter painter(&made);
    QLinearGradient sky(0, 0, 6000, 4000);
    sky.setColorAt(0, QColor(30, 60, 120));
    sky.setColorAt(1, QColor(230, 180, 90));
    painter.fillRect(made.rect(), sky);
    painter.setPen(QPen(QColor(250, 250, 240, 120), 7));
    for (int ring = 0; ring < 300; ++ring)
        painter.drawEllipse(QPoint((ring * 7919) % 6000, (ring * 104729) % 4000), ring * 3, ring * 2);
    painter.end();
    return made;
}

} // namespace pondlark::bench
