// The user's decision on one child image's parent, stored inside the item metadata.
#pragma once

#include "records/CatalogJSON.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pondlark {

struct ImageFamilyEvidence {
    // A new case also needs a row in the StoredTexts table below; without one storedText returns
    // an empty text for it.
    enum class Kind {
        recordedParentIdentifier,
        exactPrompt,
        similarPrompt,
        filenameFamily,
        filenameParent,
        earlierTimestamp,
        laterTimestamp,
        equalTimestamp,
        unknownChronology,
        largerSameAspect,
        differentAspect,
        visualSimilarity
    };
    Kind kind = Kind::recordedParentIdentifier;
    std::string detail;

    CatalogJSONValue toJSON() const;
    static ImageFamilyEvidence fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path);

    friend bool operator==(const ImageFamilyEvidence &, const ImageFamilyEvidence &) = default;
};

// A decision can stand without a suggestion behind it, so everything but the child, the status and
// the time is optional.
struct ImageFamilyReviewDecision {
    enum class Status { accepted, rejected, deferred, unrelated };

    Uuid childID;
    // Nothing here ties this to the status; acceptedFamilyDecisions fills it for each decision it
    // makes.
    std::optional<Uuid> parentID;
    Status status = Status::deferred;
    std::optional<std::string> operation;
    std::optional<std::string> note;
    CatalogTime reviewedAt = 0;
    // No value and an empty list are different states, both in comparison and in the JSON.
    std::optional<std::vector<ImageFamilyEvidence>> suggestionEvidence;
    // Copied from the chosen candidate along with its evidence, and not recomputed from that
    // evidence on reading.
    std::optional<std::int64_t> suggestionScore;

    CatalogJSONValue toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path = {}) const;
    static ImageFamilyReviewDecision fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                              const CatalogJSONDecoder &decoder);

    // Compares every member, with reviewedAt as an exact double, so two decisions that differ only
    // in time are unequal.
    friend bool operator==(const ImageFamilyReviewDecision &, const ImageFamilyReviewDecision &) = default;
};

// The declared size must match the rows. With 13 declared and 12 listed, the spare entry would be
// recordedParentIdentifier with an empty text, and fromStoredText would then accept an empty text
// as that kind.
template <> struct StoredTexts<ImageFamilyEvidence::Kind> {
    using K = ImageFamilyEvidence::Kind;
    static constexpr std::array<std::pair<K, std::string_view>, 12> table{
        {{K::recordedParentIdentifier, "recordedParentIdentifier"},
         {K::exactPrompt, "exactPrompt"},
         {K::similarPrompt, "similarPrompt"},
         {K::filenameFamily, "filenameFamily"},
         {K::filenameParent, "filenameParent"},
         {K::earlierTimestamp, "earlierTimestamp"},
         {K::laterTimestamp, "laterTimestamp"},
         {K::equalTimestamp, "equalTimestamp"},
         {K::unknownChronology, "unknownChronology"},
         {K::largerSameAspect, "largerSameAspect"},
         {K::differentAspect, "differentAspect"},
         {K::visualSimilarity, "visualSimilarity"}}};
};
// Rows are found by value or text, so their order is free, but a changed text no longer matches
// decisions already stored.
template <> struct StoredTexts<ImageFamilyReviewDecision::Status> {
    using S = ImageFamilyReviewDecision::Status;
    static constexpr std::array<std::pair<S, std::string_view>, 4> table{{{S::accepted, "accepted"},
                                                                          {S::rejected, "rejected"},
                                                                          {S::deferred, "deferred"},
                                                                          {S::unrelated, "unrelated"}}};
};

} // namespace pondlark
