// Creation of a comparison and the clamping and placement of a pane's viewport.
#include "families/ImageComparisonState.h"

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

double clampedUnit(double value)
{
    return std::isfinite(value) ? std::min(std::max(value, 0.0), 1.0) : 0.5;
}

// Offset of the image on one axis: centred while it fits, else following the centre but never
// pulled in from an edge.
double axisOrigin(double pane, double extent, double center)
{
    if (pane >= extent)
        return (pane - extent) * 0.5;
    return std::min(std::max(pane - extent, pane * 0.5 - center * extent), 0.0);
}

} // namespace

ImageComparisonViewport::ImageComparisonViewport(double zoom, ImageComparisonPoint center)
    : zoom_(std::isfinite(zoom) ? std::min(std::max(zoom, 1.0), 16.0) : 1.0), center_{clampedUnit(center.x),
                                                                                      clampedUnit(center.y)}
{
}

ImageComparisonRect ImageComparisonViewport::imageRect(double imageWidth, double imageHeight,
                                                       double paneWidth, double paneHeight) const
{
    for (const double extent : {imageWidth, imageHeight, paneWidth, paneHeight})
        if (!std::isfinite(extent) || extent <= 0)
            return {};
    const double fit = std::min(paneWidth / imageWidth, paneHeight / imageHeight);
    const double width = imageWidth * fit * zoom_;
    const double height = imageHeight * fit * zoom_;
    return {axisOrigin(paneWidth, width, center_.x), axisOrigin(paneHeight, height, center_.y), width,
            height};
}

std::optional<ImageComparisonState>
ImageComparisonState::make(const std::vector<Uuid> &itemIDs, const std::unordered_set<Uuid> &selectedItemIDs,
                           const std::optional<Uuid> &preferredReferenceID)
{
    if (selectedItemIDs.size() != 2)
        return std::nullopt;
    ImageComparisonState state;
    std::unordered_set<Uuid> seen;
    std::vector<Uuid> pair;
    for (const Uuid &id : itemIDs) {
        if (!seen.insert(id).second)
            continue;
        state.itemIDs.push_back(id);
        if (selectedItemIDs.contains(id))
            pair.push_back(id);
    }
    if (pair.size() != 2)
        return std::nullopt;
    state.referenceID =
        preferredReferenceID && (*preferredReferenceID == pair[0] || *preferredReferenceID == pair[1])
            ? *preferredReferenceID
            : pair[0];
    state.candidateID = pair[0] == state.referenceID ? pair[1] : pair[0];
    state.id = Uuid::random();
    return state;
}

} // namespace pondlark
