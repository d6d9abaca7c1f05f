// Drawing of a comparison pane, its gestures and the copy of its description into the widget.
#include "comparison/views/ComparisonCanvasView.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace pondlark {

ComparisonCanvasView::ComparisonCanvasView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

void ComparisonCanvasView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.09f, 0.09f, 0.09f, 1.0f));
    if (!hasImage())
        return;
    const ImageComparisonRect target = viewport.imageRect(image->width(), image->height(), width(), height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(target.x, target.y, target.width, target.height), *image);
}

void ComparisonCanvasView::show(const ImageComparisonViewport &next)
{
    viewport = next;
    update();
    // A copy: the owner's answer updates this canvas, replacing the callback while it runs.
    const auto report = onViewport;
    report(viewport);
}

void ComparisonCanvasView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const auto activate = onActivate;
    activate();
    dragStart_ = event->position();
    dragViewport_ = viewport;
}

void ComparisonCanvasView::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragStart_ || !hasImage())
        return;
    // Always from the viewport at mouse-down, so the image follows the pointer without drift.
    const QPointF moved = event->position() - *dragStart_;
    show(dragViewport_.panned(moved.x(), moved.y(), image->width(), image->height(), width(), height()));
}

void ComparisonCanvasView::mouseReleaseEvent(QMouseEvent *)
{
    dragStart_.reset();
}

void ComparisonCanvasView::wheelEvent(QWheelEvent *event)
{
    if (!hasImage())
        return;
    event->accept();
    onActivate();
    const bool precise = !event->pixelDelta().isNull();
    const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
    if (event->modifiers() & Qt::AltModifier) {
        // X11 may turn Alt with the wheel into a horizontal turn. Rolling away zooms in; the
        // centre stays, the pointer is not the zoom's anchor.
        const double turn = delta.y() != 0 ? delta.y() : delta.x();
        const double factor = std::exp(turn * 0.02);
        show(std::isfinite(factor) && factor > 0 ? ImageComparisonViewport(viewport.zoom() * factor, viewport.center())
                                                 : viewport);
        return;
    }
    const double multiplier = precise ? 1 : pointsPerWheelLine;
    show(viewport.panned(delta.x() * multiplier, delta.y() * multiplier, image->width(), image->height(), width(),
                         height()));
}

bool ComparisonCanvasView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        const auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            onActivate();
            const double factor = 1 + gesture->value();
            // Reported even when unchanged, so the owner stays in step.
            show(std::isfinite(factor) && factor > 0 ? ImageComparisonViewport(viewport.zoom() * factor, viewport.center())
                                                     : viewport);
            return true;
        }
    }
    return QWidget::event(event);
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
