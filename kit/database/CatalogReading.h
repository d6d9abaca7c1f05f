// Reads a whole catalog database into a document in one pass: the catalog-level values, the side
// tables, the item rows (decoded in parallel), presentations, folder grants and smart sets.
#pragma once

#include "database/CatalogHandles.h"
#include "database/CatalogRowDigest.h"
#include "records/CatalogDocument.h"
#include "records/CatalogError.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pondlark::CatalogReading {

// Called on the reading thread with "Reading catalog indexes", "Reading item rows",
// "Decoding items" (the rows read) and "Preparing catalog libraries" (the items decoded).
using Progress = std::function<void(const std::string &phase, std::optional<std::int64_t> count)>;

struct ReadOptions {
    // How many chunks of rows may be decoded at once; 0 for the physical cores.
    unsigned workerCount = 0;
    // Rows per chunk handed to a worker.
    std::size_t chunkSize = 4096;
    // Hand the memory the read freed back to the system before returning; a caller that frees
    // more afterwards and releases it then can leave this to that later release.
    bool releaseFreedMemory = true;
    // Once stop is requested, the read throws ReadStopped at its next cancellation point: between
    // its steps, and every few thousand rows within one.
    std::stop_token stop{};
};

// A read given up because its caller asked it to stop: no failure of the catalog.
class ReadStopped : public CatalogError {
public:
    ReadStopped() : CatalogError("The catalog read was stopped.") {}
};

// What a read noticed without failing, for the caller to report.
struct ReadStatistics {
    std::int64_t itemRowCount = 0;
    // Items whose metadata_json did not decode: they carry it in undecodedMetadataJSON instead.
    std::int64_t undecodedMetadataCount = 0;

    friend bool operator==(const ReadStatistics &, const ReadStatistics &) = default;
};

struct ReadResult {
    CatalogDocument document;
    ReadStatistics statistics;
    // For the next save in place (CatalogBulkWriter::writeChanges).
    CatalogRowDigest rows;
};

ReadResult readDocument(const CatalogReadHandle &catalog, const std::string &defaultName,
                        const Progress &progress = {}, const ReadOptions &options = {});

std::vector<CatalogSlideshow> readSlideshows(const CatalogJSONDecoder &decoder,
                                             const CatalogReadHandle &catalog);
std::vector<CatalogFolderAccessGrant> readFolderAccessGrants(const CatalogReadHandle &catalog);
std::vector<CatalogPresentationAsset> readPresentationAssets(const CatalogReadHandle &catalog);
std::vector<std::string> readCatalogFolderPaths(const CatalogReadHandle &catalog);
// Each list in the case-insensitive order of its values (SQLite's NOCASE), values that differ
// only in letter case in stored order; rows whose item_id is no UUID are skipped.
std::unordered_map<Uuid, std::vector<std::string>> readItemCatalogSets(const CatalogReadHandle &catalog);
std::unordered_map<Uuid, std::map<std::string, std::int64_t>>
readItemCatalogSetSortIndexes(const CatalogReadHandle &catalog);
std::unordered_map<Uuid, std::vector<std::string>> readItemTerms(const CatalogReadHandle &catalog,
                                                                 std::string_view kind);

} // namespace pondlark::CatalogReading
