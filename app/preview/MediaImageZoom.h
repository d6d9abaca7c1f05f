// The zoom and pan of the single-item image view, with the bounds the zoom controller keeps.
#pragma once

#include <QSizeF>

#include <optional>

namespace pondlark {

enum class MediaImageZoomCommand { zoomIn, zoomOut, actualSize, fit };

struct MediaImageZoom {
    QSizeF viewSize{0, 0};
    bool isAvailable = false;
    std::optional<QSizeF> imagePixelSize;
    double scale = 1;
    QSizeF offset{0, 0};
    double magnifyBaseScale = 1;
    std::optional<QSizeF> panOrigin;

    // The image fitted into the view; the view size without a pixel size.
    QSizeF fittedSize() const;
    // At least six times the fitted size, further when one pixel per point lies beyond that
    // (with the image capped at 8192 pixels on its longest side).
    double maximumScale() const;
    QSizeF clampedOffset(const QSizeF &proposed, double atScale) const;

    friend bool operator==(const MediaImageZoom &, const MediaImageZoom &) = default;
};

} // namespace pondlark
