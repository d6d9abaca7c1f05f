// What the family ranking answers for one child image: its ranked parent candidates and how sure
// the ranking is. Made by the ranking and the review; never stored.
#pragma once

#include "records/ImageFamilyReviewDecision.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pondlark {

struct ImageFamilyCandidate {
    Uuid parentID;
    // The sum of the evidence's points.
    std::int64_t score = 0;
    std::vector<ImageFamilyEvidence> evidence;

    // The evidence's details in order, one a line.
    std::string explanation() const;

    // No store writes candidates; the form follows the decision's rules.
    CatalogJSONValue toJSON() const;
    static ImageFamilyCandidate fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path);

    friend bool operator==(const ImageFamilyCandidate &, const ImageFamilyCandidate &) = default;
};

struct ImageFamilySuggestion {
    enum class Outcome { suggested, ambiguous, unknown };

    Uuid childID;
    // Best first.
    std::vector<ImageFamilyCandidate> candidates;
    Outcome outcome = Outcome::unknown;
    std::vector<std::string> diagnostics;
    std::int64_t comparisonCount = 0;
    bool searchWasTruncated = false;

    friend bool operator==(const ImageFamilySuggestion &, const ImageFamilySuggestion &) = default;
};

template <> struct StoredTexts<ImageFamilySuggestion::Outcome> {
    using O = ImageFamilySuggestion::Outcome;
    static constexpr std::array<std::pair<O, std::string_view>, 3> table{
        {{O::suggested, "suggested"}, {O::ambiguous, "ambiguous"}, {O::unknown, "unknown"}}};
};

// One accepted decision for each suggestion whose ranking suggested a parent, in order: its best
// candidate, with that candidate's evidence and score, reviewed at the given time.
std::vector<ImageFamilyReviewDecision> acceptedFamilyDecisions(const std::vector<ImageFamilySuggestion> &suggestions,
                                                               CatalogTime reviewedAt);

} // namespace pondlark
