// Scrolling over the image canvas: with Alt held it zooms about the pointer, without it it pans a
// zoomed image and lets a fitted image's scroll pass on. An application event filter is installed
// while the capture is shown in a window, since a wheel event goes to the widget under the pointer
// (a gesture layer over the capture) and never to the capture itself; it never takes clicks.
#pragma once

#include "preview/MediaImageZoomController.h"

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QWheelEvent;

namespace pondlark {

class MediaScrollPanCapture : public QWidget {
public:
    // A scroll's deltas: pixels when precise (trackpads), wheel notches otherwise.
    struct Scroll {
        QPointF delta;
        bool isPrecise = false;
        bool zoomsWithModifier = false;
    };

    explicit MediaScrollPanCapture(QWidget *parent = nullptr);
    ~MediaScrollPanCapture() override;

    // Held weakly: the capture never keeps a window's controller alive.
    void setZoom(MediaImageZoomController *zoom) { zoom_ = zoom; }
    bool isMonitoring() const { return isMonitoring_; }
    // Capture filters installed in the application, for the balance checks of tests.
    static int monitorCount();

    // Whether the scroll is the capture's to take, at the zoom's current value.
    static bool takes(const MediaImageZoom &zoom, const Scroll &scroll);
    // Acts on the zoom at point (the capture's own coordinates) and answers whether the scroll was
    // consumed. Fractions of a notch count as a whole notch here.
    static bool handleScroll(MediaImageZoomController &zoom, const Scroll &scroll, QPointF point, QSizeF bounds);
    // The deltas of a wheel event. The desktop hands Alt with a vertical wheel over as a
    // horizontal scroll, so that an Alt scroll without vertical delta reads the horizontal one.
    static Scroll scrollOf(const QWheelEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void installMonitor();
    void removeMonitor();
    bool handleWheel(QObject *receiver, QWheelEvent &event);

    QPointer<MediaImageZoomController> zoom_;
    bool isMonitoring_ = false;
    // Wheel deltas below a whole notch, kept until they make one.
    QPointF pendingNotches_;
};

} // namespace pondlark
