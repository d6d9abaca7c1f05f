// Shuffling the entries of a presentation: a uniform source of random integers below a bound, and
// a shuffle that never gives back the order it was handed.
#pragma once

#include "presentations/SavedSlideshow.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace pondlark {

class PresentationShuffleSource {
public:
    // Uniform 64-bit draws.
    using Draw = std::function<std::uint64_t()>;

    explicit PresentationShuffleSource(Draw draw) : draw_(std::move(draw)) {}
    // The system's generator: unseeded, so no shuffle is reproducible.
    static PresentationShuffleSource system();

    // A uniform integer in 0..<bound (bound > 0): draws that would favour the low values are
    // rejected and drawn again.
    std::uint64_t below(std::uint64_t bound);

private:
    Draw draw_;
};

// Fisher-Yates over the positions, drawn again while it gives the current order (eight shuffles
// at most), then rotated by one place if still unchanged: two or more entries always move.
std::vector<SavedSlideshowItem> shuffledAvoidingCurrentOrder(const std::vector<SavedSlideshowItem> &entries,
                                                             PresentationShuffleSource &source);

// The title, after the normalised group path and "/" when there is one: "Trips/Rome/Day 2".
QString presentationDisplayName(const SavedSlideshow &slideshow);

} // namespace pondlark
