// Bounds of the image zoom.
#include "preview/MediaImageZoom.h"

#include <algorithm>

namespace pondlark {
namespace {

bool hasPositiveSizes(const QSizeF &view, const QSizeF &pixels)
{
    return view.width() > 0 && view.height() > 0 && pixels.width() > 0 && pixels.height() > 0;
}

} // namespace

QSizeF MediaImageZoom::fittedSize() const
{
    if (!imagePixelSize)
        return viewSize;
    if (!hasPositiveSizes(viewSize, *imagePixelSize))
        return {0, 0};
    // The smaller ratio makes the whole image fit; small images are enlarged too.
    const double factor =
        std::min(viewSize.width() / imagePixelSize->width(), viewSize.height() / imagePixelSize->height());
    return {imagePixelSize->width() * factor, imagePixelSize->height() * factor};
}

double MediaImageZoom::maximumScale() const
{
    constexpr double minimumReach = 6;
    constexpr double longestSideCap = 8192;
    if (!isAvailable)
        return 1;
    if (!imagePixelSize || !hasPositiveSizes(viewSize, *imagePixelSize))
        return minimumReach;
    const double fittedWidth = fittedSize().width();
    if (!(fittedWidth > 0))
        return minimumReach;
    const double longest = std::max(imagePixelSize->width(), imagePixelSize->height());
    const double cap = longest > longestSideCap ? longestSideCap / longest : 1;
    // For 10000 by 5000 pixels in an 800 by 600 view, the fitted width is 800 and the cap 0.8192,
    // giving 8192 / 800 = 10.24. At 1200 by 600 pixels the ratio is only 1.5, so 6 applies.
    return std::max(cap * imagePixelSize->width() / fittedWidth, minimumReach);
}

QSizeF MediaImageZoom::clampedOffset(const QSizeF &proposed, double atScale) const
{
    const QSizeF fitted = fittedSize();
    // Half the overhang is the furthest pan that leaves no gap at an edge: 800 fitted points at
    // scale 2 in an 800 point view allow 400 either way. Without overhang the limit is zero, which
    // centres the image and keeps the clamp bounds ordered.
    const double halfWidth = std::max((atScale * fitted.width() - viewSize.width()) * 0.5, 0.0);
    const double halfHeight = std::max((atScale * fitted.height() - viewSize.height()) * 0.5, 0.0);
    return {std::clamp(proposed.width(), -halfWidth, halfWidth),
            std::clamp(proposed.height(), -halfHeight, halfHeight)};
}

} // namespace pondlark
