// The yardstick of the grid paint benchmarks: a widget that paints as many cached, pre-scaled
// pixmaps as a grid shows cells, at the cells' places, over a white ground; and the plain image
// of each item that the benchmarks put in the loader's cache.
#pragma once

#include "presentations/PresentationBrowserItem.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace pondlark::bench {

// Presentation entries of distinct items named IMG_000000.JPG onwards, each with only catalog
// thumbnail bytes and the given original status.
inline std::vector<PresentationBrowserItem> presentationEntries(std::int64_t count, BrowserItemOriginalStatus status)
{
    std::vector<PresentationBrowserItem> entries(static_cast<std::size_t>(count));
    for (std::int64_t index = 0; index < count; ++index) {
        PresentationBrowserItem &entry = entries[std::size_t(index)];
        entry.slideshowItem.id = Uuid::random();
        entry.slideshowItem.itemID = Uuid::random();
        entry.item.id = entry.slideshowItem.itemID;
        entry.item.title = QStringLiteral("IMG_%1.JPG").arg(index, 6, 10, QLatin1Char('0'));
        entry.item.thumbnailData = QByteArray("catalog thumbnail bytes");
        entry.item.originalStatus = status;
    }
    return entries;
}

// A flat colour of its own for each index, at a catalog thumbnail's size.
inline QImage thumbnailImage(int index)
{
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 37) % 360, 160, 200));
    return image;
}

class CachedPixmapReference : public QWidget {
public:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        for (std::size_t index = 0; index < frames.size(); ++index)
            painter.drawPixmap(frames[index].topLeft(), pixmaps[index % pixmaps.size()]);
    }
    std::vector<QRectF> frames;
    std::vector<QPixmap> pixmaps;
};

} // namespace pondlark::bench
