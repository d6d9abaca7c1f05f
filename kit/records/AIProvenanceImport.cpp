// JSON form of the imported provenance observations.
#include "records/AIProvenanceImport.h"

namespace pondlark {

namespace {

using Observation = AIProvenanceImport::Observation;

// Four of the five members are required. Only the scope has a fallback, so an observation without
// it still decodes.
Observation decodeObservation(const CatalogJSONValue &value, const JSONCodingPath &path,
                              const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    Observation observation;
    observation.field = reader.requiredEnumeration<AIProvenanceImport::Field>("field", "Field");
    observation.value = reader.requiredString("value");
    observation.source = reader.requiredString("source");
    observation.basis = reader.requiredEnumeration<AIProvenanceImport::Basis>("basis", "Basis");
    // An observation without a scope is taken to describe the current image, which agrees with the
    // default in the struct.
    observation.scope = reader.optionalEnumeration<AIProvenanceImport::Scope>("scope", "Scope")
                            .value_or(AIProvenanceImport::Scope::currentImage);
    return observation;
}

// Writes the scope even when it is the default, so encoded observations state it outright. The
// keys must stay the same as in decodeObservation().
CatalogJSONValue encodeObservation(const Observation &observation, const CatalogJSONEncoder &encoder,
                                   JSONCodingPath path)
{
    JSONObjectWriter writer(encoder, std::move(path));
    writer.setEnumeration("field", observation.field);
    writer.setString("value", observation.value);
    writer.setString("source", observation.source);
    writer.setEnumeration("basis", observation.basis);
    writer.setEnumeration("scope", observation.scope);
    return writer.finish();
}

} // namespace

CatalogJSONValue AIProvenanceImport::toJSON(const CatalogJSONEncoder &encoder,
                                            const JSONCodingPath &path) const
{
    JSONObjectWriter writer(encoder, path);
    writer.setInteger("version", version);
    // Observations are encoded one by one in vector order, each with its own element path below
    // "observations".
    writer.set("observations",
               json::encodeEach(observations, writer.pathTo("observations"),
                                [&](const Observation &observation, JSONCodingPath elementPath) {
                                    // The lambda brings in the encoder, which encodeEach() does
                                    // not hand over, and moves the element path on as it is not
                                    // needed afterwards.
                                    return encodeObservation(observation, encoder, std::move(elementPath));
                                }));
    writer.setStringArray("diagnostics", diagnostics);
    writer.setString("verificationState", verificationState);
    writer.setString("signerTrust", signerTrust);
    return writer.finish();
}

// Stricter than the origin verdict: version, observations and diagnostics are required, so an
// import with nothing to report still needs its two arrays. The verification state and signer
// trust may be missing and then stay empty.
AIProvenanceImport AIProvenanceImport::fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                                const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    AIProvenanceImport import;
    import.version = reader.requiredInteger("version");
    import.observations = json::decodeEach(
        reader.require("observations"), reader.pathTo("observations"),
        [&](const CatalogJSONValue &element, const JSONCodingPath &elementPath) {
            // Each element is decoded with its own path, so a problem can be traced to one
            // observation instead of the whole array.
            return decodeObservation(element, elementPath, decoder);
        });
    import.diagnostics = reader.requiredStringArray("diagnostics");
    import.verificationState = reader.optionalString("verificationState");
    import.signerTrust = reader.optionalString("signerTrust");
    // Nothing is sorted, merged or checked for duplicates; the import holds the observations in
    // the order decodeEach() gives them.
    return import;
}

} // namespace pondlark
