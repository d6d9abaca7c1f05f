// What the catalog keeps of one item's file metadata, including every key of its stored JSON that
// this program does not recognise, so that a newer program's keys survive a rewrite.
#pragma once

#include "records/AIOriginAssessment.h"
#include "records/AIProvenanceImport.h"
#include "records/CatalogJSON.h"
#include "records/ImageFamilyReviewDecision.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pondlark {

struct CatalogItemMetadata {
    std::optional<std::string> sourcePath;
    CatalogTime loadedAt = 0;
    std::optional<std::int64_t> fileSizeBytes;
    std::optional<CatalogTime> createdAt;
    std::optional<CatalogTime> modifiedAt;
    std::optional<std::int64_t> pixelWidth;
    std::optional<std::int64_t> pixelHeight;
    std::optional<std::string> colorSpace;
    std::optional<std::string> cameraMake;
    std::optional<std::string> cameraModel;
    std::optional<std::string> lens;
    std::optional<double> focalLengthMillimeters;
    std::optional<double> aperture;
    std::optional<std::string> shutterSpeed;
    std::optional<std::int64_t> iso;
    std::optional<CatalogTime> captureDate;
    std::optional<double> gpsLatitude;
    std::optional<double> gpsLongitude;
    std::optional<std::string> title;
    std::optional<std::string> headline;
    std::optional<std::string> caption;
    std::optional<std::string> creator;
    std::optional<std::string> copyright;
    std::optional<std::string> location;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> country;
    std::vector<std::string> keywords;
    std::optional<std::string> credit;
    std::optional<std::string> digitalSourceType;
    std::optional<std::string> software;
    std::optional<std::string> userComment;
    std::optional<std::string> makerNote;
    std::optional<std::string> exportTransformation;
    std::optional<AIOriginAssessment> aiOriginAssessment;
    std::optional<std::string> aiGenerator;
    std::optional<std::string> aiGenerationID;
    std::optional<std::string> aiPrompt;
    std::optional<std::string> aiMetadataSource;
    std::optional<AIProvenanceImport> provenanceImport;
    std::optional<ImageFamilyReviewDecision> familyReview;
    CatalogJSONObject unknownFields;

    // The 41 keys of the fields above, built once and shared.
    static const std::set<std::string, std::less<>> &knownKeys();

    // A number that is not finite (damaged GPS data, say) has no JSON form; it is written as
    // absent instead of failing the save.
    CatalogJSONValue toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path = {}) const;
    // Missing loadedAt becomes the time of decoding; missing keywords the empty list.
    static CatalogItemMetadata fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                        const CatalogJSONDecoder &decoder);

    // The metadata_json text: the catalog encoder's compact, sorted form.
    std::string jsonText() const;
    // The same text appended to out, written field by field without building the JSON value
    // first. False, with out left partly written, for a record with nested records or with a date
    // that toJSON refuses: those go through jsonText.
    bool appendFlatJSONText(std::string &out) const;
    static CatalogItemMetadata fromJSONText(std::string_view text);
    // The record of a metadata_json text whose own keys are flat (no nested record, no repeated
    // key, no null), read as the catalog decoder reads it but building a JSON value only for the
    // keys it does not know; none for any other text, which fromJSON then reads.
    static std::optional<CatalogItemMetadata> fromFlatJSONText(std::string_view text);
    // Whether toJSON writes every number this record holds. A text with a number such as 38 nines
    // before e127 reads as the double 1e165, which has no decimal form here and would be left out.
    bool writesEveryNumber() const;

    friend bool operator==(const CatalogItemMetadata &, const CatalogItemMetadata &) = default;
};

} // namespace pondlark
