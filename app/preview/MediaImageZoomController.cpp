// The zoom commands of the single-item image view.
#include "preview/MediaImageZoomController.h"

#include <algorithm>

namespace pondlark {

namespace {

constexpr double zoomStep = 1.25;
constexpr double longestSideCap = 8192;

// The scale at which one image pixel covers one point, the long side counted as at most 8192.
double actualSizeScale(const MediaImageZoom &zoom)
{
    const QSizeF &view = zoom.viewSize;
    const QSizeF &pixels = *zoom.imagePixelSize;
    if (!(view.width() > 0 && view.height() > 0 && pixels.width() > 0 && pixels.height() > 0))
        return 1;
    const double fitWidth = std::min(view.width() / pixels.width(), view.height() / pixels.height()) * pixels.width();
    if (!(fitWidth > 0))
        return 1;
    const double longest = std::max(pixels.width(), pixels.height());
    const double cap = longest > longestSideCap ? longestSideCap / longest : 1;
    return cap * pixels.width() / fitWidth;
}

MediaImageZoom rescaledAboutCentre(MediaImageZoom zoom, double scale)
{
    const double factor = scale / zoom.scale;
    zoom.offset = zoom.clampedOffset(QSizeF(zoom.offset.width() * factor, zoom.offset.height() * factor), scale);
    zoom.scale = scale;
    return zoom;
}

} // namespace

MediaImageZoom MediaImageZoomController::applied(const MediaImageZoom &zoom, MediaImageZoomCommand command)
{
    const double maximum = zoom.maximumScale();
    const auto clampScale = [maximum](double scale) { return std::min(maximum, std::max(1.0, scale)); };
    switch (command) {
    case MediaImageZoomCommand::zoomIn:
        return rescaledAboutCentre(zoom, clampScale(zoom.scale * zoomStep));
    case MediaImageZoomCommand::zoomOut:
        return rescaledAboutCentre(zoom, clampScale(zoom.scale / zoomStep));
    case MediaImageZoomCommand::actualSize:
        if (!zoom.imagePixelSize)
            return zoom;
        return rescaledAboutCentre(zoom, clampScale(actualSizeScale(zoom)));
    case MediaImageZoomCommand::fit: {
        MediaImageZoom fitted = zoom;
        fitted.scale = 1;
        fitted.offset = QSizeF(0, 0);
        fitted.magnifyBaseScale = 1;
        fitted.panOrigin.reset();
        return fitted;
    }
    }
    return zoom;
}

void MediaImageZoomController::apply(MediaImageZoomCommand command)
{
    const MediaImageZoom next = applied(zoom_, command);
    if (next != zoom_)
        setZoom(next);
}

} // namespace pondlark
