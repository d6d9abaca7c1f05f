// A whole catalog in memory, with the folder grants and presentation assets it keeps.
#pragma once

#include "records/CatalogItem.h"
#include "records/CatalogSlideshow.h"
#include "records/CatalogSmartSet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pondlark {

// One rendered image or video of an item for presentations (a presentation_assets row).
struct CatalogPresentationAsset {
    Uuid itemID;
    CatalogPresentationAssetRole role = CatalogPresentationAssetRole::stillImage;
    std::string filename;
    std::string mediaType;
    std::optional<std::int64_t> pixelWidth;
    std::optional<std::int64_t> pixelHeight;
    std::int64_t byteCount = 0;
    std::string sourceFingerprint;
    CatalogTime generatedAt = 0;
    CatalogPresentationAssetSourceKind sourceKind = CatalogPresentationAssetSourceKind::original;

    friend bool operator==(const CatalogPresentationAsset &, const CatalogPresentationAsset &) = default;
};

// A saved grant to a folder of originals.
struct CatalogFolderAccessGrant {
    Uuid id;
    std::string folderPath;
    std::string bookmarkDataBase64;
    CatalogTime createdAt = 0;
    CatalogTime modifiedAt = 0;

    // folderPath made absolute, "." and ".." resolved, no trailing separator; links kept.
    CatalogFolderAccessGrant standardized() const;
    // The grant's path in that form.
    static std::string standardizedFolderPath(const std::string &folderPath);

    CatalogJSONValue toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path = {}) const;
    static CatalogFolderAccessGrant fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                             const CatalogJSONDecoder &decoder);

    friend bool operator==(const CatalogFolderAccessGrant &, const CatalogFolderAccessGrant &) = default;
};

struct CatalogDocument {
    std::string name;
    std::vector<CatalogItem> items;
    std::vector<std::string> catalogSetPaths;
    std::vector<std::string> catalogFolderPaths;
    CatalogSlideshowSettings slideshowSettings;
    std::vector<CatalogSlideshow> savedSlideshows;
    std::vector<CatalogFolderAccessGrant> folderAccessGrants;
    std::vector<CatalogSmartSet> smartSets;

    friend bool operator==(const CatalogDocument &, const CatalogDocument &) = default;
};

} // namespace pondlark
