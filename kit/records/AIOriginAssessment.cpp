// JSON form of the AI-origin verdict.
#include "records/AIOriginAssessment.h"

namespace pondlark {

namespace {

using Evidence = AIOriginAssessment::Evidence;

// The evidence lists keep their stored order and duplicates; no normalising on the way in.
Evidence decodeEvidence(const CatalogJSONValue &value, const JSONCodingPath &path,
                        const CatalogJSONDecoder &decoder)
{
    // The reader carries the path of this nested object, so lookups below are made relative to the
    // evidence and not to the whole verdict.
    const JSONObjectReader reader(value, path, decoder);
    Evidence evidence;
    // A list the reader does not find becomes an empty one, here and for the four below, so both
    // forms decode to equal evidence.
    evidence.signedEvidence = reader.optionalStringArray("signed").value_or(std::vector<std::string>{});
    evidence.unsignedEvidence = reader.optionalStringArray("unsigned").value_or(std::vector<std::string>{});
    evidence.filename = reader.optionalStringArray("filename").value_or(std::vector<std::string>{});
    evidence.model = reader.optionalStringArray("model").value_or(std::vector<std::string>{});
    evidence.manual = reader.optionalStringArray("manual").value_or(std::vector<std::string>{});
    return evidence;
}

// Counterpart of decodeEvidence(): the five keys must match there, or a list would silently come
// back empty. The path is taken by value so it can be moved into the writer.
CatalogJSONValue encodeEvidence(const Evidence &evidence, const CatalogJSONEncoder &encoder,
                                JSONCodingPath path)
{
    JSONObjectWriter writer(encoder, std::move(path));
    writer.setStringArray("signed", evidence.signedEvidence);
    writer.setStringArray("unsigned", evidence.unsignedEvidence);
    writer.setStringArray("filename", evidence.filename);
    writer.setStringArray("model", evidence.model);
    writer.setStringArray("manual", evidence.manual);
    return writer.finish();
}

} // namespace

// Passes each member on as held, including empty optionals, and nests the evidence as its own
// object.
CatalogJSONValue AIOriginAssessment::toJSON(const CatalogJSONEncoder &encoder,
                                            const JSONCodingPath &path) const
{
    JSONObjectWriter writer(encoder, path);
    writer.setInteger("version", version);
    writer.setString("sourceFingerprint", sourceFingerprint);
    writer.setString("detectorVersion", detectorVersion);
    writer.setEnumeration("validationStatus", validationStatus);
    writer.setEnumeration("kind", kind);
    writer.setEnumeration("manualOverride", manualOverride);
    // The nested path comes from this writer, so the evidence is encoded under its real place in
    // the document.
    writer.set("evidence", encodeEvidence(evidence, encoder, writer.pathTo("evidence")));
    return writer.finish();
}

// Accepts a sparse object: no member is required, and one without a value keeps an empty optional
// or takes a fallback.
AIOriginAssessment AIOriginAssessment::fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                                const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    AIOriginAssessment assessment;
    assessment.version = reader.optionalInteger("version");
    assessment.sourceFingerprint = reader.optionalString("sourceFingerprint");
    assessment.detectorVersion = reader.optionalString("detectorVersion");
    assessment.validationStatus =
        reader.optionalEnumeration<ValidationStatus>("validationStatus", "ValidationStatus");
    // Falls back to unknown, the same as the member's default, so a verdict without a kind equals
    // a freshly made one in that member.
    assessment.kind = reader.optionalEnumeration<Kind>("kind", "Kind").value_or(Kind::unknown);
    // No fallback here: an empty override stays distinct from an override that says unknown.
    assessment.manualOverride = reader.optionalEnumeration<Kind>("manualOverride", "Kind");
    // Decodes through decodeEvidence() when present; otherwise all five lists are empty.
    assessment.evidence = reader.optionalNested("evidence", decodeEvidence).value_or(Evidence{});
    return assessment;
}

} // namespace pondlark
