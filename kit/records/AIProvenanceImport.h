// The provenance observations imported for one item from embedded metadata, C2PA claims and
// file-name hints, stored inside the item metadata.
#pragma once

#include "records/CatalogJSON.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pondlark {

// A list of separate observations and not one value per field, so the same field can appear
// several times with different sources or values.
struct AIProvenanceImport {
    // What an observation is about. The stored form is the text from the table below, so the order
    // here does not affect saved records.
    enum class Field {
        generator,
        prompt,
        negativePrompt,
        seed,
        model,
        workflow,
        generationID,
        digitalSourceType,
        software,
        action,
        credential
    };
    // How an observation is supported, kept per observation because one import can mix several
    // kinds of support.
    enum class Basis { embedded, validatedClaim, unverifiedClaim, filenameHint };
    // currentImage doubles as the fallback when a stored observation has no scope.
    enum class Scope { currentImage, unresolved };

    // The value is text for every field, including a seed, so nothing is converted or rounded on
    // the way through.
    struct Observation {
        Field field = Field::generator;
        std::string value;
        std::string source;
        Basis basis = Basis::embedded;
        Scope scope = Scope::currentImage;
        // All five members count: the same value from another source is a different observation.
        friend bool operator==(const Observation &, const Observation &) = default;
    };

    // The zero belongs to a newly made object; decoding always replaces it, as the version is
    // required.
    std::int64_t version = 0;
    std::vector<Observation> observations;
    std::vector<std::string> diagnostics;
    // Free text without an enumeration behind it, like the signer trust, so unfamiliar words are
    // kept as they are.
    std::optional<std::string> verificationState;
    std::optional<std::string> signerTrust;

    CatalogJSONValue toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path = {}) const;
    static AIProvenanceImport fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                       const CatalogJSONDecoder &decoder);

    friend bool operator==(const AIProvenanceImport &, const AIProvenanceImport &) = default;
};

// These texts are the saved form, so renaming one would cut off records already written with it.
template <> struct StoredTexts<AIProvenanceImport::Field> {
    using F = AIProvenanceImport::Field;
    // One row per enumerator; a new field needs a row here and a larger array size.
    static constexpr std::array<std::pair<F, std::string_view>, 11> table{
        {{F::generator, "generator"},
         {F::prompt, "prompt"},
         {F::negativePrompt, "negativePrompt"},
         {F::seed, "seed"},
         {F::model, "model"},
         {F::workflow, "workflow"},
         {F::generationID, "generationID"},
         {F::digitalSourceType, "digitalSourceType"},
         {F::software, "software"},
         {F::action, "action"},
         {F::credential, "credential"}}};
};
template <> struct StoredTexts<AIProvenanceImport::Basis> {
    using B = AIProvenanceImport::Basis;
    static constexpr std::array<std::pair<B, std::string_view>, 4> table{
        {{B::embedded, "embedded"},
         {B::validatedClaim, "validatedClaim"},
         {B::unverifiedClaim, "unverifiedClaim"},
         {B::filenameHint, "filenameHint"}}};
};
template <> struct StoredTexts<AIProvenanceImport::Scope> {
    using S = AIProvenanceImport::Scope;
    static constexpr std::array<std::pair<S, std::string_view>, 2> table{
        {{S::currentImage, "currentImage"}, {S::unresolved, "unresolved"}}};
};

} // namespace pondlark
