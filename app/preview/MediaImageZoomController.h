// The zoom and pan of a window's single-item image view, which the view and the zoom commands share.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "preview/MediaImageZoom.h"
#endif

#include <QObject>

namespace pondlark {

class MediaImageZoomController : public QObject {
    Q_OBJECT

public:
    explicit MediaImageZoomController(QObject *parent = nullptr) : QObject(parent) {}

    const MediaImageZoom &zoom() const { return zoom_; }
    void setZoom(const MediaImageZoom &zoom)
    {
        zoom_ = zoom;
        Q_EMIT zoomChanged();
    }
    // The zoom after the command, published only when it differs.
    void apply(MediaImageZoomCommand command);
    static MediaImageZoom applied(const MediaImageZoom &zoom, MediaImageZoomCommand command);

Q_SIGNALS:
    void zoomChanged();

private:
    MediaImageZoom zoom_;
};

} // namespace pondlark
