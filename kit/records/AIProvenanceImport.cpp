// JSON form of the imported provenance observations.
#include "records/AIProvenanceImport.h"

namespace pondlark {

namespace {

using Observation = AIProvenanceImport::Observation;

Observation decodeObservation(const CatalogJSONValue &value, const JSONCodingPath &path,
                              const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    Observation observation;
    observation.field = reader.requiredEnumeration<AIProvenanceImport::Field>("field", "Field");
    observation.value = reader.requiredString("value");
    observation.source = reader.requiredString("source");
    observation.basis = reader.requiredEnumeration<AIProvenanceImport::Basis>("basis", "Basis");
    observation.scope = reader.optionalEnumeration<AIProvenanceImport::Scope>("scope", "Scope")
                            .value_or(AIProvenanceImport::Scope::currentImage);
    return observation;
}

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
    CatalogJSONValue::Array encoded;
    encoded.reserve(observations.size());
    const JSONCodingPath observationsPath = writer.pathTo("observations");
    for (std::size_t i = 0; i < observations.size(); ++i) {
        JSONCodingPath elementPath = observationsPath;
        elementPath.push_back("Index " + std::to_string(i));
        encoded.push_back(encodeObservation(observations[i], encoder, std::move(elementPath)));
    }
    writer.set("observations", CatalogJSONValue::array(std::move(encoded)));
    writer.setStringArray("diagnostics", diagnostics);
    writer.setString("verificationState", verificationState);
    writer.setString("signerTrust", signerTrust);
    return writer.finish();
}

AIProvenanceImport AIProvenanceImport::fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                                const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    AIProvenanceImport import;
    import.version = reader.requiredInteger("version");
    const JSONCodingPath observationsPath = reader.pathTo("observations");
    const auto &elements = json::decodeArray(reader.require("observations"), observationsPath);
    import.observations.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        JSONCodingPath elementPath = observationsPath;
        elementPath.push_back("Index " + std::to_string(i));
        import.observations.push_back(decodeObservation(elements[i], elementPath, decoder));
    }
    import.diagnostics = reader.requiredStringArray("diagnostics");
    import.verificationState = reader.optionalString("verificationState");
    import.signerTrust = reader.optionalString("signerTrust");
    return import;
}

} // namespace pondlark
