// The zoom and pan of a window's single-item image view, which the view, its gestures, the scroll
// capture and the zoom commands share. Main thread only.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "preview/MediaImageZoom.h"
#endif

#include <QObject>
#include <QPointF>

#include <optional>

namespace pondlark {

class MediaImageZoomController : public QObject {
    Q_OBJECT

public:
    explicit MediaImageZoomController(QObject *parent = nullptr) : QObject(parent) {}

    const MediaImageZoom &zoom() const { return zoom_; }
    // Publishes only a value that differs from the current one.
    void setZoom(const MediaImageZoom &zoom);

    // Every operation below computes the next value and stores it through setZoom. Points are
    // relative to the canvas centre, y downward.
    void perform(MediaImageZoomCommand command);
    static MediaImageZoom performed(const MediaImageZoom &zoom, MediaImageZoomCommand command);
    void toggleZoom(QPointF point);
    void setViewSize(QSizeF size);
    void setAvailable(bool available);
    void setImagePixelSize(std::optional<QSizeF> size);
    void resetToFit();
    void magnifyChanged(double magnification);
    void magnifyEnded();
    void dragChanged(QSizeF translation);
    void dragEnded();
    void panBy(QSizeF delta);
    void zoomBy(double factor, QPointF anchor);

Q_SIGNALS:
    void zoomChanged();

private:
    MediaImageZoom zoom_;
};

} // namespace pondlark
