// The whole-item JSON form that the item_json column held before the flat columns existed; only
// the migration that fills those columns reads it.
#pragma once

#include "records/CatalogEnumerations.h"
#include "records/CatalogItemMetadata.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pondlark {

// Holds one whole item as plain values, with its source, thumbnail byte range and file metadata as
// nested records that have JSON forms of their own. fromJSON builds the record from a parsed value
// under a decoder's settings, and toJSON goes the other way; both take a coding path that places
// the value in its surroundings. Fields that may be missing are optional, while the id, titles,
// source, statuses and rotation always hold a value.
struct CatalogItemJSON {
    // The kind is plain text, not an enumeration, so a saved kind of any spelling fits.
    struct SavedSource {
        std::string kind;
        std::optional<std::string> name;

        CatalogJSONValue toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path = {}) const;
        static SavedSource fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                    const CatalogJSONDecoder &decoder);

        friend bool operator==(const SavedSource &, const SavedSource &) = default;
    };
    struct SavedByteRange {
        std::int64_t lowerBound = 0;
        std::int64_t upperBound = 0;

        CatalogJSONValue toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path = {}) const;
        static SavedByteRange fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                       const CatalogJSONDecoder &decoder);

        friend bool operator==(const SavedByteRange &, const SavedByteRange &) = default;
    };

    Uuid id;
    std::string title;
    std::string subtitle;
    std::optional<std::string> volumeName;
    std::optional<std::string> filePath;
    std::optional<std::string> thumbnailFilePath;
    std::optional<SavedByteRange> thumbnailByteRange;
    std::optional<std::string> presentationAssetFilePath;
    std::optional<CatalogPresentationAssetRole> presentationAssetRole;
    SavedSource source;
    std::string previewStatus;
    std::string originalStatus;
    std::optional<std::int64_t> rating;
    std::optional<std::string> colorLabel;
    std::optional<std::string> labelText;
    // An absent list and an empty list are different states here, and equality tells them apart;
    // the same goes for the other optional lists.
    std::optional<std::vector<std::string>> keywords;
    std::optional<std::vector<std::string>> people;
    std::optional<std::vector<std::string>> categories;
    std::optional<std::vector<std::string>> catalogSets;
    std::optional<std::map<std::string, std::int64_t>> catalogSetSortIndexes;
    std::optional<std::vector<std::string>> hierarchicalKeywords;
    std::optional<std::string> sidecarPath;
    std::optional<std::string> metadataSyncStatus;
    std::optional<CatalogTime> sidecarLastReadAt;
    std::optional<CatalogTime> sidecarLastWrittenAt;
    std::optional<CatalogTime> sidecarModifiedAt;
    std::optional<CatalogTime> metadataModifiedAt;
    std::optional<CatalogTime> filesystemCreatedAt;
    std::optional<std::string> originalContentSHA256;
    std::optional<std::string> notes;
    std::optional<CatalogTime> filesystemModifiedAt;
    std::int64_t rotationDegrees = 0;
    // Three states: flipped, not flipped, and nothing saved.
    std::optional<bool> isFlippedHorizontally;
    std::optional<bool> isFlippedVertically;
    std::optional<CatalogItemMetadata> metadata;

    CatalogJSONValue toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path = {}) const;
    static CatalogItemJSON fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                    const CatalogJSONDecoder &decoder);

    // Compares member by member. A NaN among the metadata's numbers makes an item unequal even to
    // its own copy.
    friend bool operator==(const CatalogItemJSON &, const CatalogItemJSON &) = default;
};

} // namespace pondlark
