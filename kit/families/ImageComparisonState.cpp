// Creation of a comparison and the clamping and placement of a pane's viewport.
#include "families/ImageComparisonState.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace pondlark {

namespace {

double clampedUnit(double value)
{
    // The finite test comes first because NaN compares false with everything and would pass
    // straight through max and min, while an infinity would land on an edge instead of the middle.
    return std::isfinite(value) ? std::min(std::max(value, 0.0), 1.0) : 0.5;
}

// Offset of the image on one axis: centred while it fits, else following the centre but never
// pulled in from an edge.
double axisOrigin(double pane, double extent, double center)
{
    // The centre is not used on an axis where the image fits: an extent of 400 in a pane of 800
    // starts at 200.
    if (pane >= extent)
        return (pane - extent) * 0.5;
    // With a pane of 400 and an extent of 1000 the origin stays within -600...0: centre 0.5 gives
    // -300, centre 0.1 gives 100 and is cut to 0, centre 0.9 gives -700 and is cut to -600.
    return std::min(std::max(pane - extent, pane * 0.5 - center * extent), 0.0);
}

} // namespace

// zoomed and panned build their results here, so they may pass values out of range and leave the
// clamping to this constructor.
ImageComparisonViewport::ImageComparisonViewport(double zoom, ImageComparisonPoint center)
    : zoom_(std::isfinite(zoom) ? std::min(std::max(zoom, 1.0), 16.0) : 1.0), center_{clampedUnit(center.x),
                                                                                      clampedUnit(center.y)}
{
}

ImageComparisonRect ImageComparisonViewport::imageRect(double imageWidth, double imageHeight,
                                                       double paneWidth, double paneHeight) const
{
    // Sizes that cannot be divided by or scaled give the empty rectangle, which panned takes as
    // the sign to do nothing.
    for (const double extent : {imageWidth, imageHeight, paneWidth, paneHeight})
        if (!std::isfinite(extent) || extent <= 0)
            return {};
    // The smaller ratio lets the whole image show at zoom 1: 2000 by 1000 in a pane of 500 by 500
    // gives 0.25, so 500 by 250, placed at y 125.
    const double fit = std::min(paneWidth / imageWidth, paneHeight / imageHeight);
    const double width = imageWidth * fit * zoom_;
    const double height = imageHeight * fit * zoom_;
    return {axisOrigin(paneWidth, width, center_.x), axisOrigin(paneHeight, height, center_.y), width,
            height};
}

ImageComparisonViewport ImageComparisonViewport::zoomed(double factor) const
{
    if (!std::isfinite(factor) || factor <= 0)
        return *this;
    return ImageComparisonViewport(zoom_ * factor, center_);
}

// Solves axisOrigin backwards: from the wanted origin it finds the centre that yields it. The
// translation is the whole movement since the gesture began, not the step since the last call.
ImageComparisonViewport ImageComparisonViewport::panned(double translationX, double translationY,
                                                        double imageWidth, double imageHeight,
                                                        double paneWidth, double paneHeight) const
{
    const ImageComparisonRect rect = imageRect(imageWidth, imageHeight, paneWidth, paneHeight);
    // An empty rectangle would make the divisions below divide by zero.
    if (!(rect.width > 0) || !(rect.height > 0))
        return *this;
    // Starts from the drawn origin, not the stored centre, which may lie beyond what the edges
    // allow. For a pane of 400, a width of 1000 and an origin of -300, a translation of 100 gives
    // (200 + 300 - 100) / 1000 = 0.4, which imageRect places at -200.
    const double x = rect.width > paneWidth ? (paneWidth * 0.5 - rect.x - translationX) / rect.width : 0.5;
    const double y = rect.height > paneHeight ? (paneHeight * 0.5 - rect.y - translationY) / rect.height : 0.5;
    return ImageComparisonViewport(zoom_, {x, y});
}

std::string_view ImageComparisonState::rawValue(Side side)
{
    return side == Side::reference ? "reference" : "candidate";
}

// The inverse of rawValue. The match is exact, case included, and any other text gives no side.
std::optional<ImageComparisonState::Side> ImageComparisonState::side(std::string_view rawValue)
{
    if (rawValue == "reference")
        return Side::reference;
    if (rawValue == "candidate")
        return Side::candidate;
    return std::nullopt;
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
        // A repeated ID keeps its first place only, so the pool has no duplicates and one item
        // cannot fill both places of the pair.
        if (!seen.insert(id).second)
            continue;
        state.itemIDs.push_back(id);
        if (selectedItemIDs.contains(id))
            pair.push_back(id);
    }
    // Fewer than two are found when a selected ID is not in the pool.
    if (pair.size() != 2)
        return std::nullopt;
    state.referenceID =
        preferredReferenceID && (*preferredReferenceID == pair[0] || *preferredReferenceID == pair[1])
            ? *preferredReferenceID
            : pair[0];
    state.candidateID = pair[0] == state.referenceID ? pair[1] : pair[0];
    // The random ID takes part in the comparison by ==, so two states made from the same items are
    // still told apart.
    state.id = Uuid::random();
    return state;
}

// Built anew on each call. stepCandidate and reconcileItems use positions in this list, not in
// itemIDs.
std::vector<Uuid> ImageComparisonState::candidateIDs() const
{
    std::vector<Uuid> candidates;
    candidates.reserve(itemIDs.size());
    for (const Uuid &id : itemIDs)
        if (id != referenceID)
            candidates.push_back(id);
    return candidates;
}

bool ImageComparisonState::canStepCandidates() const
{
    return candidateIDs().size() > 1;
}

ImageComparisonState::Side ImageComparisonState::visibleSide(Side activeSide) const
{
    if (!isBlinkMode)
        return activeSide;
    return showsReferenceInBlink ? Side::reference : Side::candidate;
}

const ImageComparisonViewport &ImageComparisonState::viewport(Side side) const
{
    return side == Side::reference ? referenceViewport : candidateViewport;
}

void ImageComparisonState::setViewport(Side side, const ImageComparisonViewport &viewport)
{
    if (linked || side == Side::reference)
        referenceViewport = viewport;
    if (linked || side == Side::candidate)
        candidateViewport = viewport;
}

void ImageComparisonState::setLinked(bool value, Side side)
{
    linked = value;
    // The flag must already be set, because setViewport reads it to decide whether to write both
    // sides. Unlinking leaves both viewports as they are.
    if (value)
        setViewport(side, ImageComparisonState::viewport(side));
}

void ImageComparisonState::fitSide(std::optional<Side> side)
{
    // Unlinking first keeps the reset from reaching the other side. Without a side this is all
    // that happens.
    linked = false;
    if (side)
        setViewport(*side, ImageComparisonViewport());
}

// Leaves the link as it is; both sides end up equal, which suits either setting.
void ImageComparisonState::fitBoth()
{
    referenceViewport = ImageComparisonViewport();
    candidateViewport = ImageComparisonViewport();
}

void ImageComparisonState::selectCandidate(const Uuid &id)
{
    // Ignoring the current candidate also keeps its zoom and centre from being reset.
    if (id == referenceID || id == candidateID || std::find(itemIDs.begin(), itemIDs.end(), id) == itemIDs.end())
        return;
    candidateID = id;
    candidateViewport = linked ? referenceViewport : ImageComparisonViewport();
    showsReferenceInBlink = false;
}

void ImageComparisonState::stepCandidate(int offset)
{
    const std::vector<Uuid> candidates = candidateIDs();
    const auto count = static_cast<long long>(candidates.size());
    if (count < 2)
        return;
    const auto found = std::find(candidates.begin(), candidates.end(), candidateID);
    if (found == candidates.end())
        return;
    const long long index = found - candidates.begin();
    // The remainder is taken before the sum so that a large offset stays small, and count is added
    // because a remainder keeps its sign in C++. With three candidates, index 0 and offset -1: -1,
    // then 2, so the last one. An offset that is a multiple of count lands on the current
    // candidate, which selectCandidate ignores.
    const long long next = ((index + static_cast<long long>(offset) % count) % count + count) % count;
    selectCandidate(candidates[static_cast<std::size_t>(next)]);
}

void ImageComparisonState::pinCandidate()
{
    std::swap(referenceID, candidateID);
    std::swap(referenceViewport, candidateViewport);
    showsReferenceInBlink = false;
}

bool ImageComparisonState::reconcileItems(const std::unordered_set<Uuid> &availableIDs)
{
    if (!availableIDs.contains(referenceID))
        return false;
    // The candidate's place must be noted before the erase below moves the items after it.
    const std::vector<Uuid> before = candidateIDs();
    const auto found = std::find(before.begin(), before.end(), candidateID);
    const std::size_t oldPosition = found == before.end() ? 0 : std::size_t(found - before.begin());
    std::erase_if(itemIDs, [&](const Uuid &id) { return !availableIDs.contains(id); });
    const std::vector<Uuid> candidates = candidateIDs();
    // The pool has already been reduced here, unlike at the first return.
    if (candidates.empty())
        return false;
    if (availableIDs.contains(candidateID))
        return true;
    // If C leaves the candidates A, B, C, D, position 2 now holds D; if D leaves, position 3 is
    // cut to 2, which is C. The chosen ID is in the pool and is neither side's current one, so
    // selectCandidate accepts it.
    selectCandidate(candidates[std::min(oldPosition, candidates.size() - 1)]);
    return true;
}

} // namespace pondlark
