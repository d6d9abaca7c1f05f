// Drawing of a comparison pane and the copy of its description into the widget.
#include "comparison/views/ComparisonCanvasView.h"

#include <QPainter>

namespace pondlark {

ComparisonCanvasView::ComparisonCanvasView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ComparisonCanvasView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.09f, 0.09f, 0.09f, 1.0f));
    if (!image || image->isNull())
        return;
    const ImageComparisonRect target = viewport.imageRect(image->width(), image->height(), width(), height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(target.x, target.y, target.width, target.height), *image);
}

void ImageComparisonCanvas::updateView(ComparisonCanvasView &view) const
{
    view.image = image;
    view.viewport = viewport;
    view.comparisonUndoManager = undoManager;
    view.onViewport = onViewport ? onViewport : [](const ImageComparisonViewport &) {};
    view.onActivate = onActivate ? onActivate : [] {};
    view.update();
}

} // namespace pondlark
