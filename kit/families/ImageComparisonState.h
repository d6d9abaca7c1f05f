// The value model of one image comparison (a reference and a candidate from a pool of items) and
// the zoom and centre of one of its panes.
#pragma once

#include "records/Uuid.h"

#include <optional>
#include <string_view>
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

    // The zoom times a finite, positive factor, clamped, about the same centre; any other factor
    // leaves the viewport as it is.
    ImageComparisonViewport zoomed(double factor) const;
    // Called on the viewport in force when a gesture began: the image moved by the translation
    // (positive x to the right), an axis on which it fits staying centred.
    ImageComparisonViewport panned(double translationX, double translationY, double imageWidth,
                                   double imageHeight, double paneWidth, double paneHeight) const;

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
    enum class Side { reference, candidate };
    static std::string_view rawValue(Side side);
    static std::optional<Side> side(std::string_view rawValue);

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

    // The pool without the reference, in pool order.
    std::vector<Uuid> candidateIDs() const;
    bool canStepCandidates() const;
    // In blink mode the side being shown; otherwise the given active side.
    Side visibleSide(Side activeSide) const;
    const ImageComparisonViewport &viewport(Side side) const;
    // Stored unchanged; on both sides while linked.
    void setViewport(Side side, const ImageComparisonViewport &viewport);
    // Linking copies the given side's viewport to both sides.
    void setLinked(bool linked, Side side);
    // Unlinks, then resets the given side's viewport.
    void fitSide(std::optional<Side> side);
    void fitBoth();
    // Ignored for the reference, an ID outside the pool and the current candidate. The new
    // candidate takes the reference's viewport while linked, else the fit one, and a blinking
    // comparison shows it first.
    void selectCandidate(const Uuid &id);
    // Wraps in both directions; nothing with fewer than two candidates.
    void stepCandidate(int offset);
    // Reference and candidate trade places with their viewports.
    void pinCandidate();
    // Drops the items that left the catalog; false when the comparison cannot go on (the
    // reference went, untouched, or no candidate is left). A removed candidate gives way to the
    // one at its place, or the last.
    bool reconcileItems(const std::unordered_set<Uuid> &availableIDs);

    friend bool operator==(const ImageComparisonState &, const ImageComparisonState &) = default;
};

} // namespace pondlark
