// The bounds of one family ranking run, held within the ranges the ranking is built for.
#pragma once

#include <algorithm>
#include <cstdint>

namespace pondlark {

class ImageFamilyRankingConfiguration {
public:
    // Comparisons per child within 1...512, candidates returned within 1...32, and a margin that
    // is never negative.
    constexpr ImageFamilyRankingConfiguration(std::int64_t maxComparisonsPerItem, std::int64_t maxCandidates,
                                              std::int64_t ambiguityMargin)
        : maxComparisonsPerItem_(std::clamp<std::int64_t>(maxComparisonsPerItem, 1, 512)),
          maxCandidates_(std::clamp<std::int64_t>(maxCandidates, 1, 32)),
          ambiguityMargin_(std::max<std::int64_t>(ambiguityMargin, 0))
    {
    }

    constexpr std::int64_t maxComparisonsPerItem() const { return maxComparisonsPerItem_; }
    constexpr std::int64_t maxCandidates() const { return maxCandidates_; }
    // Two best scores at most this far apart leave the choice to the user.
    constexpr std::int64_t ambiguityMargin() const { return ambiguityMargin_; }

    friend constexpr bool operator==(const ImageFamilyRankingConfiguration &,
                                     const ImageFamilyRankingConfiguration &) = default;

private:
    std::int64_t maxComparisonsPerItem_;
    std::int64_t maxCandidates_;
    std::int64_t ambiguityMargin_;
};

} // namespace pondlark
