/*
 * Joins a candidate's evidence into readable text, converts candidates to and from JSON, and turns
 * ranked suggestions into accepted decisions. Both JSON directions leave each evidence entry to
 * ImageFamilyEvidence, so it has the same form as inside a decision. The step to decisions relies
 * on the candidates already being ranked: it takes the first and compares no scores.
 */
#include "records/ImageFamilySuggestion.h"

namespace pondlark {

std::string ImageFamilyCandidate::explanation() const
{
    std::string text;
    for (std::size_t index = 0; index < evidence.size(); ++index) {
        // The break goes only between entries: details "a" and "b" give "a", a line break and "b"
        // with none at the end, and no evidence gives an empty text.
        if (index > 0)
            text += '\n';
        text += evidence[index].detail;
    }
    return text;
}

CatalogJSONValue ImageFamilyCandidate::toJSON() const
{
    JSONObjectWriter writer(CatalogJSONEncoder::catalog());
    writer.setUuid("parentID", parentID);
    writer.setInteger("score", score);
    writer.set("evidence", json::encodeEach(evidence, writer.pathTo("evidence"),
                                            [](const ImageFamilyEvidence &item, const JSONCodingPath &) {
                                                return item.toJSON();
                                            }));
    return writer.finish();
}

ImageFamilyCandidate ImageFamilyCandidate::fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    const JSONObjectReader reader(value, path, CatalogJSONDecoder::catalog());
    ImageFamilyCandidate candidate;
    candidate.parentID = reader.requiredUuid("parentID");
    // Taken as written, without a check against the evidence.
    candidate.score = reader.requiredInteger("score");
    candidate.evidence =
        json::decodeEach(reader.require("evidence"), reader.pathTo("evidence"), ImageFamilyEvidence::fromJSON);
    return candidate;
}

std::vector<ImageFamilyReviewDecision> acceptedFamilyDecisions(const std::vector<ImageFamilySuggestion> &suggestions,
                                                               CatalogTime reviewedAt)
{
    std::vector<ImageFamilyReviewDecision> decisions;
    for (const ImageFamilySuggestion &suggestion : suggestions) {
        // An ambiguous suggestion may still hold candidates, and front() needs at least one, so
        // both tests count. Skipped suggestions make the result shorter than the input; match by
        // childID, not by index.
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
