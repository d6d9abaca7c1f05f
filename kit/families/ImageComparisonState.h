// The value model of one image comparison (a reference and a candidate from a pool of items) and
// the zoom and centre of one of its panes.
#pragma once

#include "records/Uuid.h"

#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {

struct ImageComparisonPoint {
    double x = 0.5;
    double y = 0.5;
    friend bool operator==(const ImageComparisonPoint &, const ImageComparisonPoint &) = default;
};

struct ImageComparisonRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const ImageComparisonRect &, const ImageComparisonRect &) = default;
};

class ImageComparisonViewport {
public:
    // The fit viewport: zoom 1, centred.
    ImageComparisonViewport() = default;
    // Zoom clamped to 1...16 and each centre coordinate to 0...1; values that are not finite
    // become 1 and 0.5.
    explicit ImageComparisonViewport(double zoom, ImageComparisonPoint center = {});

    double zoom() const { return zoom_; }
    ImageComparisonPoint center() const { return center_; }

    // Where the image lies in a pane whose origin is its top-left corner: fitted, magnified by the
    // zoom, and never leaving a gap at an edge on an axis where it is larger than the pane.
    ImageComparisonRect imageRect(double imageWidth, double imageHeight, double paneWidth,
                                  double paneHeight) const;

    friend bool operator==(const ImageComparisonViewport &, const ImageComparisonViewport &) = default;

private:
    double zoom_ = 1;
    ImageComparisonPoint center_;
};

struct ImageComparisonState {
    Uuid id;
    std::vector<Uuid> itemIDs;
    Uuid referenceID;
    Uuid candidateID;
    ImageComparisonViewport referenceViewport;
    ImageComparisonViewport candidateViewport;
    bool linked = true;
    bool isBlinkMode = false;
    bool showsReferenceInBlink = false;

    // None unless exactly two IDs are selected and both are in the pool. The preferred reference
    // wins when it is one of the two, else the first of them in pool order.
    static std::optional<ImageComparisonState> make(const std::vector<Uuid> &itemIDs,
                                                    const std::unordered_set<Uuid> &selectedItemIDs,
                                                    const std::optional<Uuid> &preferredReferenceID);

    friend bool operator==(const ImageComparisonState &, const ImageComparisonState &) = default;
};

} // namespace pondlark
