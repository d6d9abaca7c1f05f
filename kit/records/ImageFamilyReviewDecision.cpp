// JSON form of the user's image-family decision.
#include "records/ImageFamilyReviewDecision.h"

namespace pondlark {

CatalogJSONValue ImageFamilyEvidence::toJSON() const
{
    JSONObjectWriter writer(CatalogJSONEncoder::catalog());
    writer.setEnumeration("kind", kind);
    writer.setString("detail", detail);
    return writer.finish();
}

ImageFamilyEvidence ImageFamilyEvidence::fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    // Neither key is a time, so the decoder's date rule never applies.
    const JSONObjectReader reader(value, path, CatalogJSONDecoder::catalog());
    ImageFamilyEvidence evidence;
    evidence.kind = reader.requiredEnumeration<Kind>("kind", "Kind");
    evidence.detail = reader.requiredString("detail");
    return evidence;
}

CatalogJSONValue ImageFamilyReviewDecision::toJSON(const CatalogJSONEncoder &encoder,
                                                   const JSONCodingPath &path) const
{
    JSONObjectWriter writer(encoder, path);
    writer.setUuid("childID", childID);
    writer.setUuid("parentID", parentID);
    writer.setEnumeration("status", status);
    writer.setString("operation", operation);
    writer.setString("note", note);
    writer.setDate("reviewedAt", reviewedAt);
    if (suggestionEvidence) {
        CatalogJSONValue::Array encoded;
        encoded.reserve(suggestionEvidence->size());
        for (const ImageFamilyEvidence &evidence : *suggestionEvidence)
            encoded.push_back(evidence.toJSON());
        writer.set("suggestionEvidence", CatalogJSONValue::array(std::move(encoded)));
    }
    writer.setInteger("suggestionScore", suggestionScore);
    return writer.finish();
}

ImageFamilyReviewDecision ImageFamilyReviewDecision::fromJSON(const CatalogJSONValue &value,
                                                              const JSONCodingPath &path,
                                                              const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    ImageFamilyReviewDecision decision;
    decision.childID = reader.requiredUuid("childID");
    decision.parentID = reader.optionalUuid("parentID");
    decision.status = reader.requiredEnumeration<Status>("status", "Status");
    decision.operation = reader.optionalString("operation");
    decision.note = reader.optionalString("note");
    decision.reviewedAt = reader.requiredDate("reviewedAt");
    if (const CatalogJSONValue *found = reader.find("suggestionEvidence")) {
        const JSONCodingPath evidencePath = reader.pathTo("suggestionEvidence");
        const auto &elements = json::decodeArray(*found, evidencePath);
        std::vector<ImageFamilyEvidence> evidence;
        evidence.reserve(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            JSONCodingPath elementPath = evidencePath;
            elementPath.push_back("Index " + std::to_string(i));
            evidence.push_back(ImageFamilyEvidence::fromJSON(elements[i], elementPath));
        }
        decision.suggestionEvidence = std::move(evidence);
    }
    decision.suggestionScore = reader.optionalInteger("suggestionScore");
    return decision;
}

} // namespace pondlark
