// The AI-origin verdict of one item with its evidence, stored inside the item metadata.
#pragma once

#include "records/CatalogJSON.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pondlark {

// A plain value with no checks between members: an override can be set beside a different kind,
// and it is up to the reader of the record to combine them.
struct AIOriginAssessment {
    // Each enumerator needs a row in the StoredTexts table below.
    enum class Kind { generated, edited, nonAI, unknown };
    enum class ValidationStatus { verified, unverified, rejected };

    // Text entries grouped by where the evidence came from; the comments give the JSON key where
    // it differs from the member name.
    struct Evidence {
        std::vector<std::string> signedEvidence;   // "signed"
        std::vector<std::string> unsignedEvidence; // "unsigned"
        std::vector<std::string> filename;
        std::vector<std::string> model;
        std::vector<std::string> manual;
        // Compares the lists element by element, so a different order or a repeated entry makes
        // two values unequal.
        friend bool operator==(const Evidence &, const Evidence &) = default;
    };

    std::optional<std::int64_t> version;
    std::optional<std::string> sourceFingerprint;
    std::optional<std::string> detectorVersion;
    std::optional<ValidationStatus> validationStatus;
    Kind kind = Kind::unknown;
    // Held beside the kind and not written over it, so clearing the override leaves the kind as it
    // was.
    std::optional<Kind> manualOverride;
    Evidence evidence;

    CatalogJSONValue toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path = {}) const;
    static AIOriginAssessment fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                       const CatalogJSONDecoder &decoder);

    friend bool operator==(const AIOriginAssessment &, const AIOriginAssessment &) = default;
};

// Links the enumerators to the words used in stored records. Changing a word here would stop
// existing records from matching it.
template <> struct StoredTexts<AIOriginAssessment::Kind> {
    // The array size is spelled out and has to grow together with the enumeration.
    static constexpr std::array<std::pair<AIOriginAssessment::Kind, std::string_view>, 4> table{
        {{AIOriginAssessment::Kind::generated, "generated"},
         {AIOriginAssessment::Kind::edited, "edited"},
         {AIOriginAssessment::Kind::nonAI, "nonAI"},
         {AIOriginAssessment::Kind::unknown, "unknown"}}};
};
template <> struct StoredTexts<AIOriginAssessment::ValidationStatus> {
    static constexpr std::array<std::pair<AIOriginAssessment::ValidationStatus, std::string_view>, 3> table{
        {{AIOriginAssessment::ValidationStatus::verified, "verified"},
         {AIOriginAssessment::ValidationStatus::unverified, "unverified"},
         {AIOriginAssessment::ValidationStatus::rejected, "rejected"}}};
};

} // namespace pondlark
