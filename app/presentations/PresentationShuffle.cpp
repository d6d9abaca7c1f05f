// Drawing shuffles of presentation entries.
#include "presentations/PresentationShuffle.h"

#include <QRandomGenerator>

#include <algorithm>
#include <numeric>

namespace pondlark {

// Turns 64-bit draws into bounded integers, and those into a shuffled order of positions.
// shuffledPositions asks its source for each swap partner through below, which lands in
// uniformBelow, so a source built on a fixed Draw gives a repeatable order.
PresentationShuffleSource PresentationShuffleSource::system()
{
    return PresentationShuffleSource([] { return QRandomGenerator::system()->generate64(); });
}

namespace {
// The full product of two 64-bit values; a compiler extension, marked so that pedantic builds take it.
__extension__ typedef unsigned __int128 WideProduct;
} // namespace

std::uint64_t PresentationShuffleSource::uniformBelow(std::uint64_t bound, const Draw &draw)
{
    // Unsigned wrap makes 0 - bound equal 2^64 - bound, which has the same remainder as 2^64. A
    // bound of 6 gives 4; a power of two gives 0 and rejects nothing.
    const std::uint64_t surplus = (0 - bound) % bound;
    for (;;) {
        const WideProduct product = static_cast<WideProduct>(draw()) * bound;
        if (static_cast<std::uint64_t>(product) >= surplus)
            return static_cast<std::uint64_t>(product >> 64);
    }
}

std::vector<std::size_t> shuffledPositions(std::size_t count, PresentationShuffleSource &source)
{
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    if (count < 2)
        return order;
    const auto isIdentity = [&order] {
        for (std::size_t index = 0; index < order.size(); ++index) {
            if (order[index] != index)
                return false;
        }
        return true;
    };
    constexpr int maximumShuffles = 8;
    // The first pass must run although the order still is the identity; later ones run only while
    // it came out unchanged.
    for (int shuffle = 0; shuffle < maximumShuffles && (shuffle == 0 || isIdentity()); ++shuffle) {
        for (std::size_t k = 0; count - k > 1; ++k) {
            const std::size_t r = static_cast<std::size_t>(source.below(count - k));
            std::swap(order[k], order[k + r]);
        }
    }
    // For three positions, 0, 1, 2 becomes 1, 2, 0.
    if (isIdentity())
        std::rotate(order.begin(), order.begin() + 1, order.end());
    return order;
}

} // namespace pondlark
