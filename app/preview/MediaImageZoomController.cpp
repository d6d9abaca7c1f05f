// The zoom operations of the single-item image view.
#include "preview/MediaImageZoomController.h"

#include <algorithm>

namespace pondlark {

namespace {

constexpr double zoomStep = 1.25;
constexpr double toggledScale = 2;
constexpr double longestSideCap = 8192;

// The scale at which one image pixel covers one point, the long side counted as at most 8192.
double actualSizeScale(const MediaImageZoom &zoom)
{
    const QSizeF &view = zoom.viewSize;
    // The caller must have checked that imagePixelSize holds a value, as performed does before it
    // asks for the actual size.
    const QSizeF &pixels = *zoom.imagePixelSize;
    // Written as a negated test so that a NaN side, like a zero or negative one, gives the fitted
    // scale of 1 and never reaches the divisions.
    if (!(view.width() > 0 && view.height() > 0 && pixels.width() > 0 && pixels.height() > 0))
        return 1;
    const double fitWidth = std::min(view.width() / pixels.width(), view.height() / pixels.height()) * pixels.width();
    if (!(fitWidth > 0))
        return 1;
    const double longest = std::max(pixels.width(), pixels.height());
    const double cap = longest > longestSideCap ? longestSideCap / longest : 1;
    // A 16384 x 8192 image in a 1024 x 1024 view is 1024 wide when fitted, and the cap is 0.5, so
    // the scale is 0.5 * 16384 / 1024 = 8.
    return cap * pixels.width() / fitWidth;
}

double clampedScale(const MediaImageZoom &zoom, double scale)
{
    // The maximum is applied last, so it would win over the floor of 1 if it were ever the
    // smaller.
    return std::min(zoom.maximumScale(), std::max(1.0, scale));
}

// The point under the anchor stays where it is; the centre is the anchor (0, 0).
MediaImageZoom rescaledAbout(MediaImageZoom zoom, QPointF anchor, double scale)
{
    // With the anchor at 100, offset 0 and a scale going from 1 to 2, the offset becomes 100 - 100
    // * 2 = -100. The bounds for the new scale may then move it, and only in that case does the
    // anchored point shift.
    const double factor = scale / zoom.scale;
    const QSizeF proposed(anchor.x() - (anchor.x() - zoom.offset.width()) * factor,
                          anchor.y() - (anchor.y() - zoom.offset.height()) * factor);
    zoom.offset = zoom.clampedOffset(proposed, scale);
    zoom.scale = scale;
    return zoom;
}

MediaImageZoom rescaledAboutCentre(const MediaImageZoom &zoom, double scale)
{
    return rescaledAbout(zoom, QPointF(0, 0), scale);
}

MediaImageZoom fitted(MediaImageZoom zoom)
{
    // The gesture state goes back too: the next pinch multiplies from 1, and the next drag step
    // takes the zero offset as its origin. The sizes and availability stay.
    zoom.scale = 1;
    zoom.offset = QSizeF(0, 0);
    zoom.magnifyBaseScale = 1;
    zoom.panOrigin.reset();
    return zoom;
}

// After a size changed: the scale kept where the new maximum allows, the offset re-bounded.
MediaImageZoom reclamped(const MediaImageZoom &zoom)
{
    // With an unchanged scale the factor is 1, so the offset passes through as it is and only the
    // bounds can alter it.
    return rescaledAboutCentre(zoom, clampedScale(zoom, zoom.scale));
}

} // namespace

void MediaImageZoomController::setZoom(const MediaImageZoom &zoom)
{
    if (zoom == zoom_)
        return;
    // Stored before the signal, so a slot that calls zoom() reads the new value.
    zoom_ = zoom;
    Q_EMIT zoomChanged();
}

MediaImageZoom MediaImageZoomController::performed(const MediaImageZoom &zoom, MediaImageZoomCommand command)
{
    switch (command) {
    case MediaImageZoomCommand::zoomIn:
        return rescaledAboutCentre(zoom, clampedScale(zoom, zoom.scale * zoomStep));
    case MediaImageZoomCommand::zoomOut:
        return rescaledAboutCentre(zoom, clampedScale(zoom, zoom.scale / zoomStep));
    case MediaImageZoomCommand::actualSize:
        if (!zoom.imagePixelSize)
            return zoom;
        return rescaledAboutCentre(zoom, clampedScale(zoom, actualSizeScale(zoom)));
    case MediaImageZoomCommand::fit:
        return fitted(zoom);
    }
    return zoom;
}

void MediaImageZoomController::perform(MediaImageZoomCommand command)
{
    setZoom(performed(zoom_, command));
}

void MediaImageZoomController::toggleZoom(QPointF point)
{
    if (zoom_.scale > 1) {
        setZoom(fitted(zoom_));
        return;
    }
    // A maximum below 2 limits the jump; the point given stays in place as far as the offset
    // bounds allow.
    setZoom(rescaledAbout(zoom_, point, std::min(zoom_.maximumScale(), toggledScale)));
}

void MediaImageZoomController::setViewSize(QSizeF size)
{
    MediaImageZoom next = zoom_;
    // Set in the copy before the clamping, so scale and offset are bounded by the new size and
    // listeners get one change, not two.
    next.viewSize = size;
    setZoom(reclamped(next));
}

void MediaImageZoomController::setAvailable(bool available)
{
    MediaImageZoom next = zoom_;
    next.isAvailable = available;
    setZoom(available ? next : fitted(next));
}

void MediaImageZoomController::setImagePixelSize(std::optional<QSizeF> size)
{
    MediaImageZoom next = zoom_;
    next.imagePixelSize = size;
    setZoom(reclamped(next));
}

void MediaImageZoomController::resetToFit()
{
    setZoom(fitted(zoom_));
}

void MediaImageZoomController::magnifyChanged(double magnification)
{
    setZoom(rescaledAboutCentre(zoom_, clampedScale(zoom_, zoom_.magnifyBaseScale * magnification)));
}

void MediaImageZoomController::magnifyEnded()
{
    MediaImageZoom next = zoom_;
    next.magnifyBaseScale = next.scale;
    setZoom(next);
}

void MediaImageZoomController::dragChanged(QSizeF translation)
{
    MediaImageZoom next = zoom_;
    // The translation counts from the start of the drag, so the offset at the first step is kept
    // as the origin. From offset 10, translations of 5 and then 12 give 15 and then 22, before
    // bounding.
    const QSizeF origin = next.panOrigin.value_or(next.offset);
    next.panOrigin = origin;
    next.offset = next.clampedOffset(origin + translation, next.scale);
    setZoom(next);
}

void MediaImageZoomController::dragEnded()
{
    MediaImageZoom next = zoom_;
    next.panOrigin.reset();
    setZoom(next);
}

void MediaImageZoomController::panBy(QSizeF delta)
{
    if (!zoom_.isAvailable || zoom_.scale <= 1)
        return;
    MediaImageZoom next = zoom_;
    // Here the delta is a single step added to the current offset, with no origin kept, unlike
    // dragChanged.
    next.offset = next.clampedOffset(next.offset + delta, next.scale);
    setZoom(next);
}

void MediaImageZoomController::zoomBy(double factor, QPointF anchor)
{
    if (!zoom_.isAvailable || !(factor > 0))
        return;
    MediaImageZoom next = rescaledAbout(zoom_, anchor, clampedScale(zoom_, zoom_.scale * factor));
    // The base follows the new scale, so a pinch that comes next multiplies from here and does not
    // jump back.
    next.magnifyBaseScale = next.scale;
    setZoom(next);
}

} // namespace pondlark
