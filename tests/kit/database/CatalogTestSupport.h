// Catalogs for the database tests: a rich document that touches every table, and raw access to
// a written catalog for checking its rows or damaging them the way other programs might.
#pragma once

#include "database/CatalogWriteGuard.h"
#include "database/SQLiteDatabase.h"
#include "records/CatalogDocument.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace pondlark::testing {

// The low 16 bits of n fill the first two bytes, so for 0 to 65535 the ids sort as text in the
// order of n: uuid(300) starts with 012C and uuid(999) with 03E7. Beyond that they repeat, and
// uuid(65537) equals uuid(1).
inline Uuid uuid(int n)
{
    Uuid::Bytes bytes{};
    bytes[0] = static_cast<std::uint8_t>(n >> 8);
    bytes[1] = static_cast<std::uint8_t>(n);
    // These two bytes carry the version 4 and variant bits of a standard UUID.
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    return Uuid(bytes);
}

inline CatalogItemMetadata richMetadata()
{
    CatalogItemMetadata metadata;
    metadata.sourcePath = "/Volumes/Photos/2024/rome.jpg";
    metadata.loadedAt = 1714566896; // whole seconds: the JSON form keeps no fractions
    metadata.fileSizeBytes = 4'123'456;
    metadata.captureDate = 1714500000;
    metadata.pixelWidth = 6000;
    metadata.pixelHeight = 4000;
    metadata.cameraMake = "Fujifilm";
    metadata.aperture = 2.8;
    metadata.gpsLatitude = 41.9028;
    metadata.title = "Forum";
    metadata.keywords = {"rome", "ruins"};
    // The number has 21 significant digits, more than a double can hold, so it survives a round
    // trip only if unknown values are kept as decimals. The nested object checks that the carrying
    // goes below the top level.
    metadata.unknownFields["futureKey"] = CatalogJSONValue::object(
        {{"nested", CatalogJSONValue::number(*CatalogDecimal::fromText("12345678901234567890.5"))}});
    return metadata;
}

// Items, sets with sort indexes, terms, notes, a linear and a matrix presentation, grants, smart
// sets and settings; every list already in the order and form the reader returns, except where
// expectedAfterRoundTrip says otherwise.
inline CatalogDocument richDocument()
{
    CatalogDocument document;
    document.name = "Holidays";

    CatalogItem rome;
    rome.id = uuid(1);
    // No item in this document has this id, so the reference must be stored without being
    // resolved.
    rome.representedCatalogItemID = uuid(50);
    rome.sortIndex = 70; // not written: positions are
    rome.title = "rome.jpg";
    rome.subtitle = "/Volumes/Photos/2024";
    rome.volumeName = "Photos";
    rome.filePath = "/Volumes/Photos/2024/rome.jpg";
    rome.originalRelativePath = "2024/rome.jpg";
    rome.thumbnailFilename = "rome.jpg.thumb";
    rome.presentationAssetRole = CatalogPresentationAssetRole::stillImage;
    rome.source = CatalogItemSource::iViewCatalog("Old catalog");
    rome.previewStatus = CatalogPreviewStatus::catalogThumbnailPresent;
    rome.originalStatus = CatalogOriginalStatus::available;
    rome.rating = 4;
    rome.colorLabel = CatalogColorLabel::grey;
    rome.labelText = "Keep";
    rome.keywords = {"zebra", "Apple", "mango"};
    rome.people = {"Ann"};
    rome.categories = {"Travel"};
    rome.catalogSets = {"Trips|2024", "Best"};
    // "Best" has no index here, while the video below gives it 0, so a missing index and an index
    // of zero have to stay distinct.
    rome.catalogSetSortIndexes = {{"Trips|2024", 3}};
    rome.hierarchicalKeywords = {"Places|Italy|Rome"};
    rome.sidecarPath = "/Volumes/Photos/2024/rome.xmp";
    rome.metadataSyncStatus = CatalogMetadataSyncStatus::sidecarNewer;
    // Halves and quarters are exact in binary, so this time and filesystemModifiedAt below can be
    // compared for equality after a round trip.
    rome.sidecarLastReadAt = 1714000000.5;
    rome.sidecarLastWrittenAt = 1714000001;
    rome.sidecarModifiedAt = 1714000002;
    rome.metadataModifiedAt = 1714000003;
    rome.filesystemCreatedAt = 1714000004;
    rome.filesystemModifiedAt = 1714000005.25;
    rome.originalContentSHA256 = std::string(64, 'a');
    rome.rotationDegrees = 270;
    rome.isFlippedHorizontally = true;
    rome.metadata = richMetadata();
    // The spaces and the newline must come back unchanged; expectedAfterRoundTrip leaves notes
    // alone, so trimming them would fail the comparison.
    rome.notes = "  look again \n";

    // Hardly a field is set here and metadata is absent, which checks that missing values come
    // back missing. The index of -5 is replaced by the position, 1.
    CatalogItem bare;
    bare.id = uuid(2);
    bare.sortIndex = -5;
    bare.title = "scan.tif";
    bare.subtitle = "";

    CatalogItem video;
    video.id = uuid(3);
    video.title = "walk.mov";
    video.subtitle = "/Volumes/Photos/Clips";
    video.volumeName = "Photos";
    video.filePath = "/Volumes/Photos/Clips/walk.mov";
    video.presentationAssetRole = CatalogPresentationAssetRole::video;
    video.originalStatus = CatalogOriginalStatus::offline;
    video.isFlippedVertically = true;
    video.catalogSets = {"Best"};
    video.catalogSetSortIndexes = {{"Best", 0}};
    // This metadata exists but has just its load time set, a case between the full record of the
    // first item and the absent one of the second.
    CatalogItemMetadata videoMetadata;
    videoMetadata.loadedAt = 1714566000;
    video.metadata = videoMetadata;

    document.items = {rome, bare, video};
    // "Trips" is listed here without an item directly in it, while "Trips|2024" and "Best" are
    // known from the items alone; the reader has to return all of them.
    document.catalogSetPaths = {"Empty set", "Trips"};
    document.catalogFolderPaths = {"/Volumes/Photos/Extra"};
    document.slideshowSettings.titleLines = {"Our trip"};
    document.slideshowSettings.intervalSeconds = 3;
    document.slideshowSettings.fitMode = CatalogFitMode::fill;

    CatalogSlideshow linear;
    linear.id = uuid(100);
    linear.title = "Best of Rome";
    linear.groupPath = "Travel/2024";
    linear.createdAt = 1714000100;
    linear.modifiedAt = 1714000200;
    // The third entry points to uuid(999), which is no item of the document. It must be kept, not
    // dropped as a dangling reference. The last two values are empty in a linear presentation.
    linear.items = {{uuid(101), uuid(1), "The forum", std::nullopt, std::nullopt},
                    {uuid(102), uuid(3), std::nullopt, std::nullopt, std::nullopt},
                    {uuid(103), uuid(999), std::nullopt, std::nullopt, std::nullopt}};

    CatalogSlideshow matrix;
    matrix.id = uuid(110);
    matrix.title = "Contact sheet";
    matrix.kind = CatalogSlideshowKind::smart;
    matrix.layout = CatalogSlideshowLayout::matrix;
    matrix.settings.autoPlay = true;
    matrix.createdAt = 1714000300;
    matrix.modifiedAt = 1714000300;
    // Here the last two values are set, and the zeros must not be read back as missing.
    matrix.items = {{uuid(111), uuid(1), std::nullopt, 0, 0}, {uuid(112), uuid(2), "Scan", 1, 0}};
    document.savedSlideshows = {matrix, linear}; // reading order: no group before "Travel/2024"

    // The second path contains dot segments and a trailing slash, so the stored form differs from
    // this one; expectedAfterRoundTrip applies standardized() to match.
    document.folderAccessGrants = {{uuid(200), "/Volumes/Photos", "Ym9va21hcms=", 1714000400, 1714000500},
                                   {uuid(201), "/Volumes/Photos/./x/../y/", "eQ==", 1714000410, 1714000510}};

    CatalogSmartSet favourites;
    favourites.id = uuid(300);
    favourites.name = "Favourites";
    favourites.rules = {{CatalogSmartSetRule::Rating{CatalogSmartSetComparison::atLeast, 4}},
                        {CatalogSmartSetRule::Keyword{"rome"}}};
    // The unknown mode, the version and the extra field must pass through the full document writer
    // and reader unchanged.
    CatalogSmartSet newer;
    newer.id = uuid(301);
    newer.name = "From a newer program";
    newer.matchMode = CatalogSmartSetMatchMode::unknown("none");
    newer.version = 2;
    newer.unknownFields["colour"] = CatalogJSONValue::string("teal/blue");
    document.smartSets = {favourites, newer};
    return document;
}

// The ids 1 and 3 are items of richDocument(), so the two belong together. The second asset leaves
// out the values given as 3000 and 2000 in the first, to cover missing sizes.
inline std::vector<CatalogPresentationAsset> richAssets()
{
    return {{uuid(1), CatalogPresentationAssetRole::stillImage, "rome.heic", "image/heic", 3000, 2000, 812345,
             "fp-1", 1714000600, CatalogPresentationAssetSourceKind::original},
            {uuid(3), CatalogPresentationAssetRole::video, "walk.mp4", "video/mp4", std::nullopt,
             std::nullopt, 9, "fp-3", 1714000700, CatalogPresentationAssetSourceKind::thumbnailDerived}};
}

// SQLite's NOCASE order, the order in which the reader returns every term and set list.
inline bool lessIgnoringAsciiCase(const std::string &left, const std::string &right)
{
    return std::lexicographical_compare(
        left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
            // The casts matter for UTF-8 text: a byte above 127 can be a negative char, and
            // passing that to tolower is undefined. "apple" and "Apple" compare as equivalent, so
            // neither sorts before the other.
            return std::tolower(static_cast<unsigned char>(a)) < std::tolower(static_cast<unsigned char>(b));
        });
}

// What the reader gives back for a document the full writer stored.
inline CatalogDocument expectedAfterRoundTrip(CatalogDocument document)
{
    // Positions replace the indexes set by the caller, so 70, -5 and the default become 0, 1 and
    // 2.
    std::int64_t position = 0;
    for (CatalogItem &item : document.items) {
        item.sortIndex = position++;
        for (auto *list :
             {&item.keywords, &item.people, &item.categories, &item.catalogSets, &item.hierarchicalKeywords})
            std::stable_sort(list->begin(), list->end(), lessIgnoringAsciiCase);
    }
    for (CatalogFolderAccessGrant &grant : document.folderAccessGrants)
        grant = grant.standardized();
    // The explicit lists joined with what the items imply, in natural order.
    document.catalogSetPaths = {"Best", "Empty set", "Trips", "Trips|2024"};
    // The first folder comes from the still image, the second from the video and the third from
    // the explicit list. Both lists are literals that fit the sets and folders of richDocument(),
    // so a test that changes those must set its own expectation.
    document.catalogFolderPaths = {"/Volumes/Photos/2024", "/Volumes/Photos/Clips", "/Volumes/Photos/Extra"};
    return document;
}

// A connection beside the catalog's own entries, able to pass the guard triggers.
inline SQLiteDatabase openAsWriter(const std::filesystem::path &database)
{
    SQLiteDatabase raw = SQLiteDatabase::open(database, SQLiteDatabase::OpenMode::readWrite);
    // SQLite functions belong to one connection and the guard triggers call this one by name.
    // Without it, a change to a guarded table fails whatever the catalog's minimum is.
    raw.registerConstantFunction(std::string(CatalogWriteGuard::capabilityFunctionName),
                                 CatalogWriteGuard::writerCapability);
    return raw;
}

} // namespace pondlark::testing
