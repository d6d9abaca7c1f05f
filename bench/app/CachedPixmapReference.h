// The yardstick of the grid paint benchmarks: a widget that paints as many cached, pre-scaled
// pixmaps as a grid shows cells, at the cells' places, over a white ground; and the plain image
// of each item that the benchmarks put in the loader's cache.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace pondlark::bench {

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
