// The rows of browser_items, inside the kit: one description of its columns from which the full
// writer's statements and binds, the reader's column lookup and the schema's column lists are
// derived, and the reader's steps from a row to an item.
#pragma once

#include "database/CatalogReading.h"
#include "database/CatalogRowDigest.h"
#include "database/SQLiteDatabase.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pondlark {

namespace CatalogReading {
struct RawItemRow;
}
namespace detail {
class BoundValueHasher;
}

namespace CatalogItemColumns {

// What the full writer fills one item's row from.
struct ItemRowSource {
    const CatalogItem &item;
    std::int64_t position = 0;
    // The metadata_json text, already encoded; absent for NULL.
    const std::optional<std::string> &metadataJSON;
};

struct ItemColumn {
    std::string_view name;
    // The declared type and constraint, as the migration that adds the column declares them.
    std::string_view sqlType;
    bool notNull = false;
    // The migration that adds the column.
    std::string_view migration;
    // Present in every browser_items table, the first migration's included; the reader fails
    // without it.
    bool inEveryTable = false;
    void (*bind)(SQLiteStatement &statement, int index, const ItemRowSource &source) = nullptr;
    // The same binds, hashed instead.
    void (*hash)(detail::BoundValueHasher &hasher, int index, const ItemRowSource &source) = nullptr;
    // Null for a column the reader leaves alone (item_json, which only the v10 migration reads).
    void (*read)(const SQLiteStatement &row, int column, CatalogReading::RawItemRow &raw) = nullptr;
};

// Every column of browser_items, in table order.
std::span<const ItemColumn> all();

// Columns of the migrations a catalog read without migration may lack.
bool isOptional(const ItemColumn &column);

// The full writer's INSERT of one row, every column in table order, with its binds.
const std::string &insertSQL();
void bindInsert(SQLiteStatement &statement, const ItemRowSource &source);

// The positions of metadata_json and of notes in all().
std::size_t metadataColumn();
std::size_t notesColumn();
// What the row digest holds of the row the INSERT would store: the hash of every column but
// metadata_json, in table order (the metadata text of the source is not read), and the hash of a
// metadata_json value.
std::uint64_t hashedColumnsOtherThanMetadata(const ItemRowSource &source);
std::uint64_t hashedMetadataValue(const std::optional<std::string> &metadataJSON);

// The side rows a save stores for an item, normalised and without repeats: of equal rows the
// first is kept, as INSERT OR IGNORE keeps it.
struct Membership {
    std::string path;
    std::optional<std::int64_t> sortIndex;
};
struct Term {
    std::string_view kind;
    std::string value;
};
std::vector<Membership> memberships(const CatalogItem &item);
std::vector<Term> terms(const CatalogItem &item);

// The folder that holds the file, which a volume row records: the path less its last component.
std::optional<std::string> folderOfFile(const std::optional<std::string> &filePath);

// The names of the columns one migration adds, in table order.
std::vector<std::string> namesAddedBy(std::string_view migration);

} // namespace CatalogItemColumns

namespace CatalogReading {

// The positions of the item columns in a result row, in the order of CatalogItemColumns::all();
// -1 for a column the row lacks.
struct ItemColumnIndexes {
    std::vector<int> positions;

    // Column names compared in lower case, the leftmost of equal names winning; none when a
    // column that is not optional is missing.
    static std::optional<ItemColumnIndexes> fromRow(const SQLiteStatement &row);
    // The same for a table without the flat columns: a missing column is -1; fails with a
    // data-corrupted error when one of the columns every table has is missing.
    static ItemColumnIndexes fromNamedRow(const SQLiteStatement &row);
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

    // By the positions found once from the first row; a column at -1 reads as NULL.
    static RawItemRow fromRow(const SQLiteStatement &row, const ItemColumnIndexes &columns);
    // By column name, for a table without the flat columns.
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

// None when the id is not a UUID. Metadata that does not decode leaves metadata absent and keeps
// the text in undecodedMetadataJSON.
std::optional<CatalogItem> makeItem(RawItemRow raw, const CatalogJSONDecoder &decoder);
std::optional<CatalogItem> makeItem(const SQLiteStatement &namedRow, const CatalogJSONDecoder &decoder);

struct ItemsRead {
    std::vector<CatalogItem> items;
    ReadStatistics statistics;
    CatalogRowDigest rows;
};

// The items in sort_index order. On a failing row step the chunks already handed to workers are
// waited for before the error is thrown.
ItemsRead readItems(SQLiteDatabase &database, const ItemOverlays &overlays, const Progress &progress = {},
                    const ReadOptions &options = {});

// All six maps from one pass over each side table, as the three side-table readers would give them.
ItemOverlays readItemOverlays(SQLiteDatabase &database);

} // namespace CatalogReading
} // namespace pondlark
