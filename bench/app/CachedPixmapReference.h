// The yardstick of the grid paint benchmarks: a widget that paints as many cached, pre-scaled
// pixmaps as a grid shows cells, at the cells' places, over a white ground.
#pragma once

#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace pondlark::bench {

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
