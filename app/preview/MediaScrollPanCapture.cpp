/*
 * Turns wheel events seen in an application event filter into zoom and pan calls on a zoom
 * controller. The filter follows visibility: showing installs it, hiding or destroying removes it,
 * and a flag keeps the two balanced. A wheel event must pass checks on window, position and zoom,
 * is read into a Scroll, and goes on unconsumed unless takes agrees. Notch deltas first gather in
 * pendingNotches_ and act as whole notches, while pixel deltas act at once.
 */
#include "preview/MediaScrollPanCapture.h"

#include <QApplication>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

constexpr double notchAngle = 120;
constexpr double zoomStepFactor = 1.1;
constexpr double pixelsPerZoomStep = 40;
constexpr double pointsPerPanNotch = 40;
constexpr int maximumZoomStepsPerNotchEvent = 3;

// Shared by all instances. It moves only together with an instance's isMonitoring_, so an instance
// adds at most one.
int installedMonitors = 0;

// Raises the size of a value to the minimum and keeps its sign: -20 with a minimum of 40 gives
// -40. Zero would be raised as well, so handleScroll tests for it before calling.
double signedAtLeast(double value, double minimum)
{
    return std::copysign(std::max(minimum, std::abs(value)), value);
}

} // namespace

MediaScrollPanCapture::MediaScrollPanCapture(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

MediaScrollPanCapture::~MediaScrollPanCapture()
{
    removeMonitor();
}

int MediaScrollPanCapture::monitorCount()
{
    return installedMonitors;
}

void MediaScrollPanCapture::installMonitor()
{
    // A repeated show drops the earlier filter first, so that the count does not go up twice for
    // one instance.
    removeMonitor();
    qApp->installEventFilter(this);
    isMonitoring_ = true;
    ++installedMonitors;
}

void MediaScrollPanCapture::removeMonitor()
{
    if (!isMonitoring_)
        return;
    qApp->removeEventFilter(this);
    isMonitoring_ = false;
    --installedMonitors;
}

void MediaScrollPanCapture::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    installMonitor();
}

void MediaScrollPanCapture::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    removeMonitor();
}

bool MediaScrollPanCapture::takes(const MediaImageZoom &zoom, const Scroll &scroll)
{
    if (!zoom.isAvailable)
        return false;
    if (scroll.zoomsWithModifier)
        return scroll.delta.y() != 0;
    return zoom.scale > 1;
}

bool MediaScrollPanCapture::handleScroll(MediaImageZoomController &zoom, const Scroll &scroll, QPointF point,
                                         QSizeF bounds)
{
    if (!takes(zoom.zoom(), scroll))
        return false;
    if (scroll.zoomsWithModifier) {
        const double dy = scroll.delta.y();
        // 80 precise pixels make 2 steps, a factor of 1.21; 5 notches are cut to 3 steps, about
        // 1.33. A notch value below 1 counts as one step, and the sign of dy decides between
        // zooming in and out.
        const double steps =
            scroll.isPrecise ? dy / pixelsPerZoomStep
                             : std::copysign(std::min<double>(maximumZoomStepsPerNotchEvent,
                                                              std::max(1.0, std::abs(dy))),
                                             dy);
        const QPointF anchor(point.x() - bounds.width() / 2, point.y() - bounds.height() / 2);
        zoom.zoomBy(std::pow(zoomStepFactor, steps), anchor);
        return true;
    }
    if (scroll.isPrecise) {
        zoom.panBy(QSizeF(scroll.delta.x(), scroll.delta.y()));
        return true;
    }
    const auto points = [](double notches) {
        return notches == 0 ? 0.0 : signedAtLeast(notches * pointsPerPanNotch, pointsPerPanNotch);
    };
    zoom.panBy(QSizeF(points(scroll.delta.x()), points(scroll.delta.y())));
    return true;
}

MediaScrollPanCapture::Scroll MediaScrollPanCapture::scrollOf(const QWheelEvent &event)
{
    Scroll scroll;
    scroll.zoomsWithModifier = event.modifiers().testFlag(Qt::AltModifier);
    scroll.isPrecise = !event.pixelDelta().isNull();
    scroll.delta = scroll.isPrecise ? QPointF(event.pixelDelta()) : QPointF(event.angleDelta()) / notchAngle;
    if (scroll.zoomsWithModifier && scroll.delta.y() == 0)
        scroll.delta = QPointF(0, scroll.delta.x());
    return scroll;
}

bool MediaScrollPanCapture::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && isMonitoring_)
        return handleWheel(watched, static_cast<QWheelEvent &>(*event));
    return false;
}

bool MediaScrollPanCapture::handleWheel(QObject *receiver, QWheelEvent &event)
{
    // Only the delivery to a widget counts: the event reaches the window object first, and a
    // widget that ignores it hands it on to its parents.
    auto *widget = qobject_cast<QWidget *>(receiver);
    if (!widget || widget->window() != window() || !isVisible())
        return false;
    const QPointF point = mapFromGlobal(event.globalPosition());
    if (!rect().contains(point.toPoint()))
        return false;
    if (!zoom_)
        return false;
    Scroll scroll = scrollOf(event);
    if (!takes(zoom_->zoom(), scroll))
        return false;
    if (!scroll.isPrecise) {
        // High-resolution wheels send parts of a notch; whole notches are acted on.
        pendingNotches_ += scroll.delta;
        // trunc rounds towards zero for both signs: two events of 0.5 give 0 and then 1, and 1.25
        // leaves 0.25 pending.
        const QPointF whole(std::trunc(pendingNotches_.x()), std::trunc(pendingNotches_.y()));
        pendingNotches_ -= whole;
        scroll.delta = whole;
        // A part of a notch is consumed as well, or the event would go on to other widgets before
        // the notch is whole.
        if (whole.isNull()) {
            event.accept();
            return true;
        }
    }
    handleScroll(*zoom_, scroll, point, size());
    event.accept();
    return true;
}

} // namespace pondlark
