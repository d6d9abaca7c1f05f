#include "records/ImageFamilySuggestion.h"

namespace pondlark {

std::string ImageFamilyCandidate::explanation() const
{
    std::string text;
    for (std::size_t index = 0; index < evidence.size(); ++index) {
        if (index > 0)
            text += '\n';
        text += evidence[index].detail;
    }
    return text;
}

std::vector<ImageFamilyReviewDecision> acceptedFamilyDecisions(const std::vector<ImageFamilySuggestion> &suggestions,
                                                               CatalogTime reviewedAt)
{
    std::vector<ImageFamilyReviewDecision> decisions;
    for (const ImageFamilySuggestion &suggestion : suggestions) {
        if (suggestion.outcome != ImageFamilySuggestion::Outcome::suggested || suggestion.candidates.empty())
            continue;
        const ImageFamilyCandidate &best = suggestion.candidates.front();
        ImageFamilyReviewDecision decision;
        decision.childID = suggestion.childID;
        decision.parentID = best.parentID;
        decision.status = ImageFamilyReviewDecision::Status::accepted;
        decision.reviewedAt = reviewedAt;
        decision.suggestionEvidence = best.evidence;
        decision.suggestionScore = best.score;
        decisions.push_back(std::move(decision));
    }
    return decisions;
}

} // namespace pondlark
