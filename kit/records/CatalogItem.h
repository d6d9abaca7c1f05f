// One stored catalog item, as the database writers spread it over its rows and the reader
// gathers it back.
#pragma once

#include "records/CatalogEnumerations.h"
#include "records/CatalogItemMetadataHolder.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pondlark {

struct CatalogItem {
    Uuid id;
    std::optional<Uuid> representedCatalogItemID;
    std::int64_t sortIndex = 0;
    std::string title;
    std::string subtitle;
    std::optional<std::string> volumeName;
    std::optional<std::string> filePath;
    std::optional<std::string> originalRelativePath;
    std::optional<std::string> thumbnailFilename;
    std::optional<CatalogPresentationAssetRole> presentationAssetRole;
    CatalogItemSource source;
    CatalogPreviewStatus previewStatus = CatalogPreviewStatus::importedOriginal;
    CatalogOriginalStatus originalStatus = CatalogOriginalStatus::unknown;
    std::int64_t rating = 0;
    std::optional<CatalogColorLabel> colorLabel;
    std::optional<std::string> labelText;
    std::vector<std::string> keywords;
    std::vector<std::string> people;
    std::vector<std::string> categories;
    std::vector<std::string> catalogSets;
    std::map<std::string, std::int64_t> catalogSetSortIndexes;
    std::vector<std::string> hierarchicalKeywords;
    std::optional<std::string> sidecarPath;
    CatalogMetadataSyncStatus metadataSyncStatus = CatalogMetadataSyncStatus::inSync;
    std::optional<CatalogTime> sidecarLastReadAt;
    std::optional<CatalogTime> sidecarLastWrittenAt;
    std::optional<CatalogTime> sidecarModifiedAt;
    std::optional<CatalogTime> metadataModifiedAt;
    std::optional<CatalogTime> filesystemCreatedAt;
    std::optional<std::string> originalContentSHA256;
    std::optional<CatalogTime> filesystemModifiedAt;
    std::int64_t rotationDegrees = 0;
    bool isFlippedHorizontally = false;
    bool isFlippedVertically = false;
    // Packed and shared between copies; assigned whole, read like an optional.
    CatalogItemMetadataHolder metadata;
    std::optional<std::string> notes;
    // metadata_json text that this program could not decode (a newer writer's, or damaged); it is
    // written back unchanged while metadata stays absent, so a save never loses it.
    std::optional<std::string> undecodedMetadataJSON;

    // representedCatalogItemID when present, else id.
    Uuid effectiveCatalogItemID() const { return representedCatalogItemID.value_or(id); }
    // Lower-cased extension of filePath, else of subtitle, else of title; absent when none has one.
    std::optional<std::string> fileExtension() const;
    // The extension is mov, mp4, m4v or avi.
    bool isVideo() const;

    friend bool operator==(const CatalogItem &, const CatalogItem &) = default;
};

} // namespace pondlark
