// The family ranking over one catalog: every image's signals in chronological order, buckets from
// signal keys to the images that carry them, and, for one child, a bounded gathering of candidate
// parents and their scored suggestion. Built once per run, never changed, read from any thread.
#pragma once

#include "families/ImageFamilyFeatures.h"
#include "families/ImageFamilyRankingConfiguration.h"
#include "families/ImageFamilySignals.h"
#include "records/ImageFamilySuggestion.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

class ImageFamilyCandidateIndex {
public:
    // Throws ImageFamilyValidationError::duplicateItemID at the first identifier met twice.
    ImageFamilyCandidateIndex(const std::vector<ImageFamilyFeatures> &features,
                              ImageFamilyRankingConfiguration configuration);
    // It points into its own buckets, which a move keeps and a copy would not.
    ImageFamilyCandidateIndex(ImageFamilyCandidateIndex &&) = default;
    ImageFamilyCandidateIndex &operator=(ImageFamilyCandidateIndex &&) = default;
    ImageFamilyCandidateIndex(const ImageFamilyCandidateIndex &) = delete;
    ImageFamilyCandidateIndex &operator=(const ImageFamilyCandidateIndex &) = delete;

    const ImageFamilyRankingConfiguration &configuration() const { return configuration_; }
    // Undated images first, then by date; equal dates by identifier text.
    const std::vector<ImageFamilySignals> &signals() const { return signals_; }
    std::size_t count() const { return signals_.size(); }
    std::optional<std::int32_t> position(const Uuid &id) const;
    // The ascending positions filed under a key ("id:", "stem:", "name:", "prompt:" or "token:"
    // and the signal's text); none when no image carries it.
    const std::vector<std::int32_t> *bucket(std::string_view key) const;

    struct Gathered {
        // At most maxComparisonsPerItem distinct positions, never the child's, in the order the
        // keys and their windows met them: the order they are scored in.
        std::vector<std::int32_t> positions;
        // A window left bucket members out, or the bound turned one away.
        bool truncated = false;
        friend bool operator==(const Gathered &, const Gathered &) = default;
    };
    // A position outside signals gathers nothing.
    Gathered candidatePositions(std::int64_t childPosition, const std::unordered_set<Uuid> &excluding) const;

    // Up to limit members nearest to target, alternating the nearest earlier and the nearest at or
    // after it, earlier first.
    static std::vector<std::int32_t> nearestMembers(std::span<const std::int32_t> members, std::int64_t target,
                                                    std::int64_t limit);

    // The scored pair, or none when identity, prompt and file name connect nothing.
    static std::optional<ImageFamilyCandidate> evidence(const ImageFamilySignals &child,
                                                        const ImageFamilySignals &candidate);
    // Never fails: a child not in the index gets an answer that says so.
    ImageFamilySuggestion suggestion(const Uuid &childID, const std::unordered_set<Uuid> &excluding) const;

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using Buckets = std::unordered_map<std::string, std::vector<std::int32_t>, KeyHash, std::equal_to<>>;

    void file(std::string key, std::int32_t position);

    ImageFamilyRankingConfiguration configuration_;
    std::vector<ImageFamilySignals> signals_;
    std::unordered_map<Uuid, std::int32_t> positions_;
    Buckets buckets_;
    // Each image's rarest token buckets in query order, found once when the index is built: a
    // child looks its tokens up among exactly the keys it is filed under. Image p's run from
    // rareTokenStarts_[p] to rareTokenStarts_[p + 1].
    std::vector<const std::vector<std::int32_t> *> rareTokenBuckets_;
    std::vector<std::uint32_t> rareTokenStarts_;
};

} // namespace pondlark
