// JSON form of the user's image-family decision.
#include "records/ImageFamilyReviewDecision.h"

namespace pondlark {

// Takes no encoder, unlike the decision's toJSON: both members are texts, so the result is the
// same whichever encoder the enclosing decision is written with.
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

// The caller picks the encoder because reviewedAt is a date and its written form depends on the
// date coding. Read the result back with a decoder that follows the same coding.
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
    // An absent list leaves the key out, while a present but empty one is still written, so the
    // two states stay distinct.
    if (suggestionEvidence)
        writer.set("suggestionEvidence",
                   json::encodeEach(*suggestionEvidence, writer.pathTo("suggestionEvidence"),
                                    [](const ImageFamilyEvidence &evidence, const JSONCodingPath &) {
                                        return evidence.toJSON();
                                    }));
    writer.setInteger("suggestionScore", suggestionScore);
    return writer.finish();
}

// childID, status and reviewedAt are required. The other keys may be missing, and their members
// then stay without a value.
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
    // The list is decoded only when the key is found; otherwise suggestionEvidence keeps no value
    // instead of becoming an empty vector. Each element is read by ImageFamilyEvidence::fromJSON
    // under this key's path.
    if (const CatalogJSONValue *found = reader.find("suggestionEvidence"))
        decision.suggestionEvidence =
            json::decodeEach(*found, reader.pathTo("suggestionEvidence"), ImageFamilyEvidence::fromJSON);
    decision.suggestionScore = reader.optionalInteger("suggestionScore");
    return decision;
}

} // namespace pondlark
