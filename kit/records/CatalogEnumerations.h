// The closed vocabularies of the catalog records with their stored texts, the tolerant parsers of
// the two item statuses, where an item came from, and the stamp of a catalog database file.
#pragma once

#include "records/CatalogJSON.h"
#include "records/CatalogTime.h"
#include "records/StoredText.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pondlark {

enum class CatalogFitMode { fit, fill };
enum class CatalogSlideshowLayout { linear, matrix };
enum class CatalogSlideshowKind { manual, smart };
enum class CatalogSlideshowProvenance { saved, local, catalogSet, allMedia };
enum class CatalogPresentationAssetRole { stillImage, video };
enum class CatalogPresentationAssetSourceKind { original, thumbnailDerived };
enum class CatalogPreviewStatus { importedOriginal, catalogThumbnailPresent, catalogThumbnailMissing };
enum class CatalogOriginalStatus { available, offline, unknown };
enum class CatalogMetadataSyncStatus { inSync, mirefoldNewer, sidecarNewer, missingOriginal, writeFailed };
enum class CatalogColorLabel { red, orange, yellow, green, blue, purple, grey };

template <> struct StoredTexts<CatalogFitMode> {
    static constexpr std::array<std::pair<CatalogFitMode, std::string_view>, 2> table{
        {{CatalogFitMode::fit, "fit"}, {CatalogFitMode::fill, "fill"}}};
};
template <> struct StoredTexts<CatalogSlideshowLayout> {
    static constexpr std::array<std::pair<CatalogSlideshowLayout, std::string_view>, 2> table{
        {{CatalogSlideshowLayout::linear, "linear"}, {CatalogSlideshowLayout::matrix, "matrix"}}};
};
template <> struct StoredTexts<CatalogSlideshowKind> {
    static constexpr std::array<std::pair<CatalogSlideshowKind, std::string_view>, 2> table{
        {{CatalogSlideshowKind::manual, "manual"}, {CatalogSlideshowKind::smart, "smart"}}};
};
template <> struct StoredTexts<CatalogSlideshowProvenance> {
    static constexpr std::array<std::pair<CatalogSlideshowProvenance, std::string_view>, 4> table{
        {{CatalogSlideshowProvenance::saved, "saved"},
         {CatalogSlideshowProvenance::local, "local"},
         {CatalogSlideshowProvenance::catalogSet, "catalogSet"},
         {CatalogSlideshowProvenance::allMedia, "allMedia"}}};
};
template <> struct StoredTexts<CatalogPresentationAssetRole> {
    static constexpr std::array<std::pair<CatalogPresentationAssetRole, std::string_view>, 2> table{
        {{CatalogPresentationAssetRole::stillImage, "still_image"},
         {CatalogPresentationAssetRole::video, "video"}}};
};
template <> struct StoredTexts<CatalogPresentationAssetSourceKind> {
    static constexpr std::array<std::pair<CatalogPresentationAssetSourceKind, std::string_view>, 2> table{
        {{CatalogPresentationAssetSourceKind::original, "original"},
         {CatalogPresentationAssetSourceKind::thumbnailDerived, "thumbnail_derived"}}};
};
template <> struct StoredTexts<CatalogPreviewStatus> {
    static constexpr std::array<std::pair<CatalogPreviewStatus, std::string_view>, 3> table{
        {{CatalogPreviewStatus::importedOriginal, "importedOriginal"},
         {CatalogPreviewStatus::catalogThumbnailPresent, "catalogThumbnailPresent"},
         {CatalogPreviewStatus::catalogThumbnailMissing, "catalogThumbnailMissing"}}};
};
template <> struct StoredTexts<CatalogOriginalStatus> {
    static constexpr std::array<std::pair<CatalogOriginalStatus, std::string_view>, 3> table{
        {{CatalogOriginalStatus::available, "available"},
         {CatalogOriginalStatus::offline, "offline"},
         {CatalogOriginalStatus::unknown, "unknown"}}};
};
template <> struct StoredTexts<CatalogMetadataSyncStatus> {
    static constexpr std::array<std::pair<CatalogMetadataSyncStatus, std::string_view>, 5> table{
        {{CatalogMetadataSyncStatus::inSync, "inSync"},
         {CatalogMetadataSyncStatus::mirefoldNewer, "mirefoldNewer"},
         {CatalogMetadataSyncStatus::sidecarNewer, "sidecarNewer"},
         {CatalogMetadataSyncStatus::missingOriginal, "missingOriginal"},
         {CatalogMetadataSyncStatus::writeFailed, "writeFailed"}}};
};
template <> struct StoredTexts<CatalogColorLabel> {
    static constexpr std::array<std::pair<CatalogColorLabel, std::string_view>, 7> table{
        {{CatalogColorLabel::red, "red"},
         {CatalogColorLabel::orange, "orange"},
         {CatalogColorLabel::yellow, "yellow"},
         {CatalogColorLabel::green, "green"},
         {CatalogColorLabel::blue, "blue"},
         {CatalogColorLabel::purple, "purple"},
         {CatalogColorLabel::grey, "grey"}}};
};

// Where an item came from: a folder import, or the iView catalog it was read from (with its name).
struct CatalogItemSource {
    enum class Kind { folderImport, iViewCatalog };
    Kind kind = Kind::folderImport;
    std::string name; // the iView catalog's name; always empty for a folder import

    static CatalogItemSource folderImport() { return {}; }
    static CatalogItemSource iViewCatalog(std::string name) { return {Kind::iViewCatalog, std::move(name)}; }

    // "iViewCatalog" or "folderImport".
    std::string_view storedKind() const;
    // Exactly "iViewCatalog" gives that source (named "Saved iView catalog" when the name is
    // absent); any other kind text gives a folder import and ignores the name.
    static CatalogItemSource fromStoredKind(std::string_view kind, const std::optional<std::string> &name);

    // {"folderImport":{}} or {"iViewCatalog":{"_0":name}}.
    CatalogJSONValue toJSON() const;
    static CatalogItemSource fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path);

    friend bool operator==(const CatalogItemSource &, const CatalogItemSource &) = default;
};

// The texts written to the browser_items columns, and the short labels.
std::string_view displayText(CatalogPreviewStatus status);
std::string_view shortLabel(CatalogPreviewStatus status);
std::string_view displayText(CatalogOriginalStatus status);

// Accept stored, display and short texts; any other text falls back by the source and thumbnail.
CatalogPreviewStatus parseCatalogPreviewStatus(std::string_view storedValue, const CatalogItemSource &source,
                                               bool hasCatalogThumbnail);
CatalogOriginalStatus parseCatalogOriginalStatus(std::string_view storedValue);

// The modification date and size of a catalog's database, to notice changes by other processes.
struct CatalogFileStamp {
    CatalogTime modificationDate = 0;
    std::int64_t byteSize = 0;

    static std::optional<CatalogFileStamp> ofFile(const std::filesystem::path &file);
    // Stamps "catalog.sqlite" directly inside the package folder.
    static std::optional<CatalogFileStamp> ofDatabase(const std::filesystem::path &package);

    friend bool operator==(const CatalogFileStamp &, const CatalogFileStamp &) = default;
};

} // namespace pondlark

template <> struct std::hash<pondlark::CatalogItemSource> {
    std::size_t operator()(const pondlark::CatalogItemSource &source) const noexcept
    {
        return std::hash<std::string>{}(source.name) ^ static_cast<std::size_t>(source.kind);
    }
};
