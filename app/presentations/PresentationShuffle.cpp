// Drawing shuffles of presentation entries.
#include "presentations/PresentationShuffle.h"

#include <QRandomGenerator>

#include <algorithm>
#include <numeric>

namespace pondlark {

PresentationShuffleSource PresentationShuffleSource::system()
{
    return PresentationShuffleSource([] { return QRandomGenerator::system()->generate64(); });
}

std::uint64_t PresentationShuffleSource::below(std::uint64_t bound)
{
    // 2^64 mod bound: the draws under it are the surplus that would favour the low results.
    const std::uint64_t surplus = (0 - bound) % bound;
    for (;;) {
        const std::uint64_t value = draw_();
        if (value >= surplus)
            return value % bound;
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
    for (int shuffle = 0; shuffle < maximumShuffles && (shuffle == 0 || isIdentity()); ++shuffle) {
        for (std::size_t k = 0; count - k > 1; ++k) {
            const std::size_t r = static_cast<std::size_t>(source.below(count - k));
            std::swap(order[k], order[k + r]);
        }
    }
    if (isIdentity())
        std::rotate(order.begin(), order.begin() + 1, order.end());
    return order;
}

} // namespace pondlark
