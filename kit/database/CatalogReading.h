// Reads a whole catalog database into a document in one pass: the catalog-level values, the side
// tables, the item rows (decoded in parallel), presentations, folder grants and smart sets.
#pragma once

#include "database/SQLiteDatabase.h"
#include "records/CatalogDocument.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <unordered_map>
#include <vector>

namespace pondlark::CatalogReading {

// Called on the reading thread with "Reading catalog indexes", "Reading item rows",
// "Decoding items" (the rows read) and "Preparing catalog libraries" (the items decoded).
using Progress = std::function<void(const std::string &phase, std::optional<std::int64_t> count)>;

struct ReadOptions {
    // How many chunks may be decoded at once; 0 asks the system for its active processors.
    unsigned processorCount = 0;
};

// What a read noticed without failing, for the caller to report.
struct ReadStatistics {
    std::int64_t itemRowCount = 0;
    // Items whose metadata_json did not decode: they carry it in undecodedMetadataJSON instead.
    std::int64_t undecodedMetadataCount = 0;
};

// The positions of the item columns in a result row.
struct ItemColumnIndexes {
    int id = 0;
    int sourceKind = 0;
    int sourceName = 0;
    int thumbnailFilename = 0;
    int presentationAssetRole = 0;
    int metadataJSON = 0;
    int representedCatalogItemID = 0;
    int sortIndex = 0;
    int title = 0;
    int subtitle = 0;
    int volumeName = 0;
    int filePath = 0;
    int previewStatus = 0;
    int originalStatus = 0;
    int rating = 0;
    int colorLabel = 0;
    int labelText = 0;
    int sidecarPath = 0;
    int metadataSyncStatus = 0;
    int sidecarLastReadAt = 0;
    int sidecarLastWrittenAt = 0;
    int sidecarModifiedAt = 0;
    int metadataModifiedAt = 0;
    int filesystemCreatedAt = 0;
    int filesystemModifiedAt = 0;
    int rotationDegrees = 0;
    int isFlippedHorizontally = 0;
    int isFlippedVertically = 0;
    // Columns of the optional migrations, which a catalog read without migration may lack.
    std::optional<int> originalContentSHA256;
    std::optional<int> originalRelativePath;
    std::optional<int> notes;

    // Column names compared in lower case, the leftmost of equal names winning; none when a
    // required column is missing.
    static std::optional<ItemColumnIndexes> fromRow(const SQLiteStatement &row);
};

// One browser_items row copied out of the statement, so that workers never touch the connection.
struct RawItemRow {
    std::string id;
    std::string sourceKind;
    std::optional<std::string> sourceName;
    std::optional<std::string> thumbnailFilename;
    std::optional<std::string> presentationAssetRole;
    std::optional<std::string> metadataJSON;
    std::optional<std::string> representedCatalogItemID;
    std::int64_t sortIndex = 0;
    std::string title;
    std::string subtitle;
    std::optional<std::string> volumeName;
    std::optional<std::string> filePath;
    std::string previewStatus;
    std::string originalStatus;
    std::int64_t rating = 0;
    std::optional<std::string> colorLabel;
    std::optional<std::string> labelText;
    std::optional<std::string> sidecarPath;
    std::optional<std::string> metadataSyncStatus;
    std::optional<double> sidecarLastReadAt;
    std::optional<double> sidecarLastWrittenAt;
    std::optional<double> sidecarModifiedAt;
    std::optional<double> metadataModifiedAt;
    std::optional<double> filesystemCreatedAt;
    std::optional<double> filesystemModifiedAt;
    std::int64_t rotationDegrees = 0;
    bool isFlippedHorizontally = false;
    bool isFlippedVertically = false;
    std::optional<std::string> originalContentSHA256;
    std::optional<std::string> originalRelativePath;
    std::optional<std::string> notes;

    // By the positions found once from the first row.
    static RawItemRow fromRow(const SQLiteStatement &row, const ItemColumnIndexes &columns);
    // By column name, for a table without the flat columns: a missing column reads as NULL.
    // Fails with a data-corrupted error when one of the columns every table has is missing.
    static RawItemRow fromNamedRow(const SQLiteStatement &row);
};

// The per-item lists of the side tables, keyed by item identifier.
struct ItemOverlays {
    std::unordered_map<Uuid, std::vector<std::string>> catalogSetsByItemID;
    std::unordered_map<Uuid, std::map<std::string, std::int64_t>> catalogSetSortIndexesByItemID;
    std::unordered_map<Uuid, std::vector<std::string>> keywordsByItemID;
    std::unordered_map<Uuid, std::vector<std::string>> peopleByItemID;
    std::unordered_map<Uuid, std::vector<std::string>> categoriesByItemID;
    std::unordered_map<Uuid, std::vector<std::string>> hierarchicalKeywordsByItemID;

    void apply(CatalogItem &item) const;
};

// The items of one parallel decode, by chunk index; shared by the reading thread and the workers.
class ChunkResults {
public:
    void store(std::size_t chunkIndex, std::vector<CatalogItem> items);
    // A worker that failed unexpectedly; the merge rethrows the first such failure.
    void storeFailure(std::exception_ptr failure);
    // The lists of chunks 0 to count - 1 in order, an empty list for a chunk that left none.
    std::vector<std::vector<CatalogItem>> orderedChunks(std::size_t count);

private:
    std::mutex lock_;
    std::map<std::size_t, std::vector<CatalogItem>> chunks_;
    std::exception_ptr failure_;
};

inline constexpr std::size_t chunkSize = 4096;

// None when the id is not a UUID. Metadata that does not decode leaves metadata absent and keeps
// the text in undecodedMetadataJSON.
std::optional<CatalogItem> makeItem(RawItemRow raw, const CatalogJSONDecoder &decoder);
std::optional<CatalogItem> makeItem(const SQLiteStatement &namedRow, const CatalogJSONDecoder &decoder);

// One worker's chunk: decoded with its own decoder, stored under its index, then the semaphore
// is released.
void decodeChunk(std::vector<RawItemRow> rows, const ItemOverlays &overlays, ChunkResults &results,
                 std::size_t chunkIndex, std::counting_semaphore<> &semaphore);

// The items in sort_index order. On a failing row step the chunks already handed to workers are
// waited for before the error is thrown.
std::vector<CatalogItem> readItems(SQLiteDatabase &database, const ItemOverlays &overlays,
                                   const Progress &progress = {}, ReadStatistics *statistics = nullptr,
                                   const ReadOptions &options = {});

CatalogDocument readDocument(SQLiteDatabase &database, const std::string &defaultName,
                             const Progress &progress = {}, ReadStatistics *statistics = nullptr,
                             const ReadOptions &options = {});

std::vector<CatalogSlideshow> readSlideshows(const CatalogJSONDecoder &decoder, SQLiteDatabase &database);
std::vector<CatalogFolderAccessGrant> readFolderAccessGrants(SQLiteDatabase &database);
std::vector<CatalogPresentationAsset> readPresentationAssets(SQLiteDatabase &database);
std::vector<std::string> readCatalogFolderPaths(SQLiteDatabase &database);
// Each list in the case-insensitive order of its values (SQLite's NOCASE), values that differ
// only in letter case in stored order; rows whose item_id is no UUID are skipped.
std::unordered_map<Uuid, std::vector<std::string>> readItemCatalogSets(SQLiteDatabase &database);
std::unordered_map<Uuid, std::map<std::string, std::int64_t>>
readItemCatalogSetSortIndexes(SQLiteDatabase &database);
std::unordered_map<Uuid, std::vector<std::string>> readItemTerms(SQLiteDatabase &database,
                                                                 std::string_view kind);
// All six maps from one pass over each side table, as the three readers above would give them.
ItemOverlays readItemOverlays(SQLiteDatabase &database);

} // namespace pondlark::CatalogReading
