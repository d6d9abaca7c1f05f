// Generated catalogs for the database benchmarks: items with realistic metadata of about 1.5 KB,
// five keywords and two catalog sets each, in a temporary folder that goes away at exit.
#pragma once

#include "database/CatalogBulkWriter.h"
#include "database/CatalogConnection.h"
#include "database/CatalogPaths.h"
#include "records/CatalogDocument.h"

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace pondlark::bench {

inline Uuid itemUuid(std::uint32_t n)
{
    Uuid::Bytes bytes{};
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    bytes[15] = 0x5A;
    return Uuid(bytes);
}

inline CatalogItemMetadata generatedMetadata(std::uint32_t n, std::mt19937 &random)
{
    const std::string number = std::to_string(n);
    CatalogItemMetadata metadata;
    metadata.sourcePath = "/Volumes/Archive/Photos/2023/2023-07 Summer in Lisbon/DSCF" + number + ".RAF";
    metadata.loadedAt = 1700000000 + n;
    metadata.fileSizeBytes = 28'000'000 + static_cast<std::int64_t>(random() % 4'000'000);
    metadata.createdAt = 1690000000 + n;
    metadata.modifiedAt = 1690000100 + n;
    metadata.pixelWidth = 6240;
    metadata.pixelHeight = 4160;
    metadata.colorSpace = "RGB";
    metadata.cameraMake = "FUJIFILM";
    metadata.cameraModel = "X-T5";
    metadata.lens = "XF16-55mmF2.8 R LM WR";
    metadata.focalLengthMillimeters = 23.0 + (random() % 300) / 10.0;
    metadata.aperture = 2.8;
    metadata.shutterSpeed = "1/" + std::to_string(60 + random() % 4000) + " sec";
    metadata.iso = 160 + static_cast<std::int64_t>(random() % 3000);
    metadata.captureDate = 1689990000 + n;
    metadata.gpsLatitude = 38.7223 + (random() % 1000) / 100000.0;
    metadata.gpsLongitude = -9.1393 - (random() % 1000) / 100000.0;
    metadata.title = "Tram 28 on Rua da Conceição " + number;
    metadata.headline = "Evening light over the Alfama rooftops";
    metadata.caption =
        "A yellow tram climbs the narrow street towards the castle while the last light of the "
        "day catches the tiled façades; taken from the miradouro near Santa Luzia, frame " +
        number + " of the evening walk, slightly underexposed to keep the highlights.";
    metadata.creator = "Maria Example";
    metadata.copyright = "© 2023 Maria Example. All rights reserved.";
    metadata.location = "Miradouro de Santa Luzia";
    metadata.city = "Lisbon";
    metadata.state = "Lisboa";
    metadata.country = "Portugal";
    metadata.keywords = {"tram", "lisbon", "evening", "street", "travel"};
    metadata.credit = "Maria Example Photography";
    metadata.software = "Digital Camera X-T5 Ver2.00";
    metadata.userComment = "Processed with the standard film simulation; no crop.";
    metadata.exportTransformation = "Resized to 3000 px long edge, sharpened for screen";
    metadata.unknownFields["laterProgramRating"] =
        CatalogJSONValue::object({{"score", CatalogJSONValue::number(CatalogDecimal::fromInteger(n % 100))},
                                  {"model", CatalogJSONValue::string("aesthetic-v3")}});
    return metadata;
}

inline CatalogDocument generatedDocument(std::uint32_t count)
{
    std::mt19937 random(12345);
    CatalogDocument document;
    document.name = "Benchmark";
    document.items.reserve(count);
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::string number = std::to_string(n);
        CatalogItem item;
        item.id = itemUuid(n);
        item.title = "DSCF" + number + ".RAF";
        item.subtitle = "/Volumes/Archive/Photos/2023/Roll " + std::to_string(n / 500);
        item.volumeName = "Archive";
        item.filePath = item.subtitle + "/" + item.title;
        item.thumbnailFilename = item.id.uuidString() + ".jpg";
        item.previewStatus = CatalogPreviewStatus::catalogThumbnailPresent;
        item.originalStatus = CatalogOriginalStatus::available;
        item.rating = n % 6;
        if (n % 4 == 0)
            item.colorLabel = CatalogColorLabel::blue;
        item.keywords = {"tram", "lisbon", "evening", "street", "k" + std::to_string(n % 1000)};
        item.catalogSets = {"Trips|Lisbon 2023", "Roll " + std::to_string(n / 500)};
        item.catalogSetSortIndexes = {{"Trips|Lisbon 2023", n}};
        item.sidecarPath = *item.filePath + ".xmp";
        item.metadataModifiedAt = 1700000000.0 + n;
        item.filesystemCreatedAt = 1690000000.0 + n;
        item.filesystemModifiedAt = 1690000100.0 + n;
        item.originalContentSHA256 = std::string(64, "0123456789abcdef"[n % 16]);
        item.metadata = generatedMetadata(n, random);
        document.items.push_back(std::move(item));
    }
    return document;
}

// One temporary folder for the whole run.
inline const std::filesystem::path &benchFolder()
{
    struct Folder {
        std::filesystem::path path;
        Folder()
        {
            std::random_device device;
            path = std::filesystem::temp_directory_path() / ("pondlark-bench-" + std::to_string(device()));
            std::filesystem::create_directories(path);
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

inline const CatalogDocument &cachedDocument(std::uint32_t count)
{
    static std::map<std::uint32_t, CatalogDocument> documents;
    auto found = documents.find(count);
    if (found == documents.end())
        found = documents.emplace(count, generatedDocument(count)).first;
    return found->second;
}

// A catalog of count generated items written by the full writer, made once per run.
inline std::filesystem::path cachedCatalog(std::uint32_t count)
{
    const std::filesystem::path database = benchFolder() / ("catalog-" + std::to_string(count) + ".sqlite");
    if (!std::filesystem::exists(database)) {
        const CatalogDocument &document = cachedDocument(count);
        CatalogConnection::openQueue(
            database, [&](const auto &db) { CatalogBulkWriter::writeAll(document, {}, 1700000000, db); });
    }
    return database;
}

// A package of the document: its database written by the full writer and a thumbnail file for
// every item that names one. Without thumbnailImages each file holds three bytes no decoder takes;
// with them, each is a hard link to one of those images in turn, so 100,000 thumbnails cost the
// space of those few (a file takes some tens of thousands of links at most).
inline void writePackage(const std::filesystem::path &path, const CatalogDocument &document,
                         const std::vector<std::filesystem::path> &thumbnailImages = {})
{
    std::size_t next = 0;
    std::filesystem::create_directories(path / "thumbnails");
    CatalogConnection::openQueue(CatalogPaths::databaseURL(path), [&](const CatalogWriteHandle &db) {
        CatalogBulkWriter::writeAll(document, {}, 1700000000, db);
    });
    for (const CatalogItem &item : document.items) {
        if (!item.thumbnailFilename)
            continue;
        const std::filesystem::path thumbnail = path / "thumbnails" / *item.thumbnailFilename;
        if (!thumbnailImages.empty())
            std::filesystem::create_hard_link(thumbnailImages[next++ % thumbnailImages.size()], thumbnail);
        else
            std::ofstream(thumbnail) << "jpg";
    }
}

// The process's resident memory now.
inline std::int64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// The process's highest resident size since the last resetPeakResident().
inline std::int64_t peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}

inline void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// What the allocator hands out and has not been given back, apart from what it keeps in reserve.
inline std::int64_t heapBytesInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

// A copy of a catalog for a save to write over, on disk before the timing resumes: a catalog a
// session saves was written long before, and its copy's pages left for the kernel to write back
// would be flushed by the save's own sync, timing the copy rather than the save.
inline void copyCatalogToDisk(const std::filesystem::path &from, const std::filesystem::path &to)
{
    std::filesystem::remove(to);
    std::filesystem::copy_file(from, to);
    const int file = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        throw std::runtime_error("cannot open the catalog copy");
    const bool synced = ::fsync(file) == 0;
    ::close(file);
    if (!synced)
        throw std::runtime_error("cannot sync the catalog copy");
}

} // namespace pondlark::bench
