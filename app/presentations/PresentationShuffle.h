// Shuffling the entries of a presentation: a uniform source of random integers below a bound, and
// a permutation that never gives back the order it was handed.
#pragma once

#include <cstddef>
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

    // A uniform integer in 0..<bound (bound > 0), by uniformBelow over this source's draws.
    std::uint64_t below(std::uint64_t bound) { return uniformBelow(bound, draw_); }
    // Lemire's multiply-and-reject: the high half of draw × bound, drawn again while the low half
    // falls in the surplus (2^64 mod bound) that would favour some results.
    static std::uint64_t uniformBelow(std::uint64_t bound, const Draw &draw);

private:
    Draw draw_;
};

// A permutation of the positions 0..<count: Fisher-Yates, drawn again while it gives the current
// order (eight shuffles at most), then rotated by one place if still unchanged, so two or more
// positions always move.
std::vector<std::size_t> shuffledPositions(std::size_t count, PresentationShuffleSource &source);

} // namespace pondlark
