// The one description of the browser_items columns, and what is derived from it: the full
// writer's statements and binds, the reader's column positions and the columns a migration adds.
#include "database/CatalogItemRows.h"

#include "database/CatalogPaths.h"
#include "database/CatalogRowDigestData.h"
#include "database/CatalogSchema.h"
#include "records/UnicodeText.h"

#include <algorithm>
#include <filesystem>

namespace pondlark::CatalogItemColumns {

namespace {

using CatalogReading::RawItemRow;

// Each column entry carries the name of the migration that brought it; isOptional and namesAddedBy
// work by comparing these names.
constexpr std::string_view v1 = "v1_create_pondlark_catalog";
constexpr std::string_view v10 = CatalogSchema::v10FlatColumnsMigrationName;

// A missing identifier stays missing instead of turning into an empty text, which a reader would
// take for a stored value.
std::optional<std::string> uuidText(const std::optional<Uuid> &id)
{
    if (!id)
        return std::nullopt;
    return id->uuidString();
}

// The result is a view, so the text behind storedText has to outlive the bind that uses it.
template <class E> std::optional<std::string_view> optionalStoredText(const std::optional<E> &value)
{
    if (!value)
        return std::nullopt;
    return storedText(*value);
}

// Missing notes and notes of nothing but white space both count as none, so the notes column gets
// no value for either.
bool hasNotes(const CatalogItem &item)
{
    return item.notes && !text::isBlank(*item.notes);
}

// How a row's value lands in the raw row, by the column's kind.
template <auto Field> void readText(const SQLiteStatement &row, int column, RawItemRow &raw)
{
    // The field is a template argument, not a captured value, so each instantiation is an ordinary
    // function whose address fits the Read pointer, as readText<&RawItemRow::title> does.
    raw.*Field = row.textAt(column);
}
template <auto Field> void readOptionalText(const SQLiteStatement &row, int column, RawItemRow &raw)
{
    // The optional readers keep a NULL apart from an empty text or a zero.
    raw.*Field = row.optionalTextAt(column);
}
template <auto Field> void readInteger(const SQLiteStatement &row, int column, RawItemRow &raw)
{
    raw.*Field = row.int64At(column);
}
template <auto Field> void readBool(const SQLiteStatement &row, int column, RawItemRow &raw)
{
    raw.*Field = row.boolAt(column);
}
template <auto Field> void readOptionalDouble(const SQLiteStatement &row, int column, RawItemRow &raw)
{
    raw.*Field = row.optionalDoubleAt(column);
}

// How an item's field is bound, for the fields stored as they are.
using Source = const ItemRowSource &;

// The statement parameter is generic, so the one lambda compiles for both SQLiteStatement and the
// hasher's binder.
template <auto Field>
constexpr auto bindField =
    [](auto &statement, int index, Source source) { statement.bind(index, source.item.*Field); };
using Read = void (*)(const SQLiteStatement &, int, RawItemRow &);

// One column whose binds, written once for any binder, serve the statement and the hasher.
constexpr ItemColumn column(std::string_view name, std::string_view sqlType, bool notNull,
                            std::string_view migration, bool inEveryTable, auto bind, Read read)
{
    // The same captureless lambda is passed twice and converts to two function pointers, one
    // taking the statement and one taking the hasher. What is hashed therefore cannot drift from
    // what is saved.
    return {name, sqlType, notNull, migration, inEveryTable, bind, bind, read};
}

// The order of the entries is shared by all users of the table: entry n, counted from 0, is bound
// to placeholder n + 1, hashed under index n + 1 and found in slot n of the reader's positions. A
// new entry reaches the insert, the hash and the reader together, and the array size must grow
// with it. Names are written in lower case because the lookup folds only the names found in the
// row.
constexpr std::array<ItemColumn, 32> columns{
    column(
        "id", "TEXT", false, v1, true, [](auto &s, int i, Source r) { s.bind(i, r.item.id.uuidString()); },
        readText<&RawItemRow::id>),
    column(
        "sort_index", "INTEGER", true, v1, true, [](auto &s, int i, Source r) { s.bind(i, r.position); },
        readInteger<&RawItemRow::sortIndex>),
    column("title", "TEXT", true, v1, true, bindField<&CatalogItem::title>, readText<&RawItemRow::title>),
    column("subtitle", "TEXT", true, v1, true, bindField<&CatalogItem::subtitle>,
           readText<&RawItemRow::subtitle>),
    column("volume_name", "TEXT", false, v1, false, bindField<&CatalogItem::volumeName>,
           readOptionalText<&RawItemRow::volumeName>),
    column("file_path", "TEXT", false, v1, false, bindField<&CatalogItem::filePath>,
           readOptionalText<&RawItemRow::filePath>),
    column(
        "source_kind", "TEXT", true, v1, true,
        [](auto &s, int i, Source r) { s.bind(i, r.item.source.storedKind()); },
        readText<&RawItemRow::sourceKind>),
    // Only an item from an older catalog names its source.
    column(
        "source_name", "TEXT", false, v1, false,
        [](auto &s, int i, Source r) {
            // A name left on any other kind of source is not stored. Both branches spell out the
            // optional view so that the conditional has one type, and the view points into the
            // item, which lives through the bind.
            s.bind(i, r.item.source.kind == CatalogItemSource::Kind::iViewCatalog
                          ? std::optional<std::string_view>(r.item.source.name)
                          : std::nullopt);
        },
        readOptionalText<&RawItemRow::sourceName>),
    column(
        "preview_status", "TEXT", true, v1, true,
        [](auto &s, int i, Source r) { s.bind(i, displayText(r.item.previewStatus)); },
        readText<&RawItemRow::previewStatus>),
    column(
        "original_status", "TEXT", true, v1, true,
        [](auto &s, int i, Source r) { s.bind(i, displayText(r.item.originalStatus)); },
        readText<&RawItemRow::originalStatus>),
    column("rating", "INTEGER", true, v1, true, bindField<&CatalogItem::rating>,
           readInteger<&RawItemRow::rating>),
    column(
        "color_label", "TEXT", false, v1, false,
        [](auto &s, int i, Source r) { s.bind(i, optionalStoredText(r.item.colorLabel)); },
        readOptionalText<&RawItemRow::colorLabel>),
    column("label_text", "TEXT", false, v1, false, bindField<&CatalogItem::labelText>,
           readOptionalText<&RawItemRow::labelText>),
    column("rotation_degrees", "INTEGER", true, v1, true, bindField<&CatalogItem::rotationDegrees>,
           readInteger<&RawItemRow::rotationDegrees>),
    column("is_flipped_horizontally", "BOOLEAN", true, v1, true,
           bindField<&CatalogItem::isFlippedHorizontally>, readBool<&RawItemRow::isFlippedHorizontally>),
    column("is_flipped_vertically", "BOOLEAN", true, v1, true, bindField<&CatalogItem::isFlippedVertically>,
           readBool<&RawItemRow::isFlippedVertically>),
    column("thumbnail_filename", "TEXT", false, v1, false, bindField<&CatalogItem::thumbnailFilename>,
           readOptionalText<&RawItemRow::thumbnailFilename>),
    column(
        "metadata_json", "TEXT", false, v1, false,
        // The largest text of a row, bound as it is: the caller's text outlives the insert.
        [](auto &s, int i, Source r) {
            // The null is bound explicitly because SQLite keeps earlier bindings across a reset;
            // without it, a reused statement would store the previous row's metadata again.
            if (r.metadataJSON)
                s.bindUnchanged(i, *r.metadataJSON);
            else
                s.bind(i, nullptr);
        },
        readOptionalText<&RawItemRow::metadataJSON>),
    // The legacy item record, which only the v10 migration reads; saves leave an empty object.
    column(
        "item_json", "TEXT", true, v1, false, [](auto &s, int i, Source) { s.bind(i, "{}"); }, nullptr),
    column(
        "represented_catalog_item_id", "TEXT", false, v10, false,
        [](auto &s, int i, Source r) { s.bind(i, uuidText(r.item.representedCatalogItemID)); },
        readOptionalText<&RawItemRow::representedCatalogItemID>),
    column("sidecar_path", "TEXT", false, v10, false, bindField<&CatalogItem::sidecarPath>,
           readOptionalText<&RawItemRow::sidecarPath>),
    column(
        "metadata_sync_status", "TEXT", false, v10, false,
        [](auto &s, int i, Source r) { s.bind(i, storedText(r.item.metadataSyncStatus)); },
        readOptionalText<&RawItemRow::metadataSyncStatus>),
    column("sidecar_last_read_at", "DOUBLE", false, v10, false, bindField<&CatalogItem::sidecarLastReadAt>,
           readOptionalDouble<&RawItemRow::sidecarLastReadAt>),
    column("sidecar_last_written_at", "DOUBLE", false, v10, false,
           bindField<&CatalogItem::sidecarLastWrittenAt>,
           readOptionalDouble<&RawItemRow::sidecarLastWrittenAt>),
    column("sidecar_modified_at", "DOUBLE", false, v10, false, bindField<&CatalogItem::sidecarModifiedAt>,
           readOptionalDouble<&RawItemRow::sidecarModifiedAt>),
    column("metadata_modified_at", "DOUBLE", false, v10, false, bindField<&CatalogItem::metadataModifiedAt>,
           readOptionalDouble<&RawItemRow::metadataModifiedAt>),
    column("filesystem_created_at", "DOUBLE", false, v10, false, bindField<&CatalogItem::filesystemCreatedAt>,
           readOptionalDouble<&RawItemRow::filesystemCreatedAt>),
    column("filesystem_modified_at", "DOUBLE", false, v10, false,
           bindField<&CatalogItem::filesystemModifiedAt>,
           readOptionalDouble<&RawItemRow::filesystemModifiedAt>),
    column(
        "presentation_asset_role", "TEXT", false, v10, false,
        [](auto &s, int i, Source r) { s.bind(i, optionalStoredText(r.item.presentationAssetRole)); },
        readOptionalText<&RawItemRow::presentationAssetRole>),
    column("original_relative_path", "TEXT", false, CatalogSchema::v12PortableOriginalsMigrationName, false,
           bindField<&CatalogItem::originalRelativePath>,
           readOptionalText<&RawItemRow::originalRelativePath>),
    column("original_content_sha256", "TEXT", false,
           CatalogSchema::v12OriginalContentFingerprintMigrationName, false,
           bindField<&CatalogItem::originalContentSHA256>,
           readOptionalText<&RawItemRow::originalContentSHA256>),
    // Notes are stored as held, untrimmed, unless they are blank.
    column(
        "notes", "TEXT", false, CatalogSchema::v14ItemNotesMigrationName, false,
        [](auto &s, int i, Source r) { s.bind(i, hasNotes(r.item) ? r.item.notes : std::nullopt); },
        readOptionalText<&RawItemRow::notes>),
};

// Names and question marks grow in step, giving "INSERT INTO browser_items (id, sort_index, ...)
// VALUES (?, ?, ...)" with one mark per entry, which is what bindInsert counts on.
std::string makeInsertSQL()
{
    std::string names;
    std::string values;
    for (const ItemColumn &column : columns) {
        if (!names.empty()) {
            names += ", ";
            values += ", ";
        }
        names += column.name;
        values += "?";
    }
    return "INSERT INTO browser_items (" + names + ") VALUES (" + values + ")";
}

// Only A to Z change, whatever the locale, so the bytes of a UTF-8 name outside ASCII pass through
// intact. SQLite matches column names without regard to ASCII case as well.
std::string asciiLowercased(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// If two columns differ only in case, the leftmost keeps its place: "ID" at 0 and "id" at 5 give
// 0.
std::unordered_map<std::string, int> lowercasedPositions(const SQLiteStatement &row)
{
    std::unordered_map<std::string, int> positions;
    const int count = row.columnCount();
    for (int column = 0; column < count; ++column)
        positions.try_emplace(asciiLowercased(row.columnName(column)), column);
    return positions;
}

// A position of -1 marks a column the row lacks.
constexpr int absentColumn = -1;

// The result runs parallel to the column table, not to the row. For a row of title, id the slot of
// id holds 1, the slot of title holds 0 and the others hold -1.
std::vector<int> positionsIn(const std::unordered_map<std::string, int> &found)
{
    std::vector<int> positions;
    positions.reserve(columns.size());
    for (const ItemColumn &column : columns) {
        const auto position = found.find(std::string(column.name));
        positions.push_back(position != found.end() ? position->second : absentColumn);
    }
    return positions;
}

} // namespace

// The span points at a constant with static storage, so callers may keep it.
std::span<const ItemColumn> all()
{
    return columns;
}

// Optional refers to the migration that added the column, not to whether its value may be NULL.
bool isOptional(const ItemColumn &column)
{
    return CatalogSchema::optionalMigrationNames().contains(column.migration);
}

// The text is built on the first call and lives until the program ends, so the reference may be
// held.
const std::string &insertSQL()
{
    static const std::string sql = makeInsertSQL();
    return sql;
}

// SQLite numbers its parameters from 1, hence the increment before use: id goes to 1 and notes to
// 32. The statement has to be prepared from insertSQL, and resetting and running it is left to the
// caller.
void bindInsert(SQLiteStatement &statement, const ItemRowSource &source)
{
    int index = 0;
    for (const ItemColumn &column : columns)
        column.bind(statement, ++index, source);
}

namespace {

// Both callers evaluate this at compile time, where reaching the throw is an error. Renaming one
// of the columns they ask for stops the build instead of yielding a wrong position.
constexpr std::size_t positionOf(std::string_view name)
{
    for (std::size_t index = 0; index < columns.size(); ++index) {
        if (columns[index].name == name)
            return index;
    }
    throw "no such column";
}

} // namespace

// The position counts from 0, so this is 17 while the placeholder of the same column is 18.
std::size_t metadataColumn()
{
    constexpr std::size_t position = positionOf("metadata_json");
    return position;
}

std::size_t notesColumn()
{
    constexpr std::size_t position = positionOf("notes");
    return position;
}

// Feeds every column but metadata_json through the same binds as the insert. That column's bind is
// the one that reads source.metadataJSON, so the hash does not depend on it; hashedMetadataValue
// covers that text separately. The item's position is part of the hash, since sort_index is hashed
// too.
std::uint64_t hashedColumnsOtherThanMetadata(const ItemRowSource &source)
{
    detail::RowHasher hasher;
    detail::BoundValueHasher binds(hasher);
    const std::size_t skipped = metadataColumn();
    for (std::size_t index = 0; index < columns.size(); ++index) {
        // Skipping does not renumber the rest: after 17 the next index hashed is 19, the
        // placeholder item_json has in the insert.
        if (index != skipped)
            columns[index].hash(binds, static_cast<int>(index) + 1, source);
    }
    return hasher.value();
}

// The value is hashed alone under index 0, which no column uses. Compare the result only with
// other results of this function.
std::uint64_t hashedMetadataValue(const std::optional<std::string> &metadataJSON)
{
    detail::RowHasher hasher;
    detail::BoundValueHasher(hasher).bind(0, metadataJSON);
    return hasher.value();
}

// Yields one row per distinct normalised path, in the order the item holds its sets. Paths that do
// not normalise are dropped, and of several spellings that normalise alike the first one held
// supplies the row.
std::vector<Membership> memberships(const CatalogItem &item)
{
    std::vector<Membership> rows;
    rows.reserve(item.catalogSets.size());
    for (const std::string &held : item.catalogSets) {
        std::optional<std::string> path = CatalogPaths::normalizedCatalogSetPath(held);
        if (!path ||
            std::any_of(rows.begin(), rows.end(), [&](const Membership &row) { return row.path == *path; }))
            continue;
        // The sort index is looked up by the normalised path first, then by the path as held.
        std::optional<std::int64_t> sortIndex;
        // When neither spelling has an index, the row is still written, with an empty sort index.
        if (const auto found = item.catalogSetSortIndexes.find(*path);
            found != item.catalogSetSortIndexes.end())
            sortIndex = found->second;
        else if (const auto asHeld = item.catalogSetSortIndexes.find(held);
                 asHeld != item.catalogSetSortIndexes.end())
            sortIndex = asHeld->second;
        // The path is moved out here, so the lookups that use it have to come first.
        rows.push_back({std::move(*path), sortIndex});
    }
    return rows;
}

// Flattens the four lists into rows tagged with their kind, keeping the order within each list.
// Values are compared exactly after trimming, so "Paris" and "paris" both stay.
std::vector<Term> terms(const CatalogItem &item)
{
    const std::array<std::pair<std::string_view, const std::vector<std::string> *>, 4> lists{{
        {"keyword", &item.keywords},
        {"person", &item.people},
        {"category", &item.categories},
        {"hierarchicalKeyword", &item.hierarchicalKeywords},
    }};
    std::vector<Term> rows;
    for (const auto &[kind, values] : lists) {
        // Marks where this kind's rows begin, so that duplicates are dropped within a kind but not
        // across kinds: keywords " Paris" and "Paris" with a person "Paris" give one keyword row
        // and one person row. It is an index because push_back may move the rows and invalidate an
        // iterator.
        const std::size_t first = rows.size();
        for (const std::string &value : *values) {
            std::string trimmed = text::trimmed(value);
            if (trimmed.empty() || std::any_of(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.end(),
                                               [&](const Term &row) { return row.value == trimmed; }))
                continue;
            rows.push_back({kind, std::move(trimmed)});
        }
    }
    return rows;
}

// Works on the text alone, without looking at the disk. "/a/b/c.jpg" gives "/a/b", while a bare
// "c.jpg" gives an empty text, which differs from the absent result for an item without a path.
std::optional<std::string> folderOfFile(const std::optional<std::string> &filePath)
{
    if (!filePath)
        return std::nullopt;
    return std::filesystem::path(*filePath).parent_path().string();
}

// Names come back in table order, and a migration that no entry carries gives an empty list.
std::vector<std::string> namesAddedBy(std::string_view migration)
{
    std::vector<std::string> names;
    for (const ItemColumn &column : columns) {
        if (column.migration == migration)
            names.emplace_back(column.name);
    }
    return names;
}

} // namespace pondlark::CatalogItemColumns

namespace pondlark::CatalogReading {

using CatalogItemColumns::ItemColumn;

// Gives no result when a column the reader needs is missing, leaving the next step to the caller.
// Two gaps are tolerated: columns of optional migrations, and item_json, which has no read
// function.
std::optional<ItemColumnIndexes> ItemColumnIndexes::fromRow(const SQLiteStatement &row)
{
    ItemColumnIndexes indexes{CatalogItemColumns::positionsIn(CatalogItemColumns::lowercasedPositions(row))};
    const auto all = CatalogItemColumns::all();
    for (std::size_t index = 0; index < all.size(); ++index) {
        if (all[index].read != nullptr && !CatalogItemColumns::isOptional(all[index]) &&
            indexes.positions[index] == CatalogItemColumns::absentColumn)
            return std::nullopt;
    }
    return indexes;
}

// Asks for less than fromRow: only the columns marked inEveryTable must be there, and the first
// one missing is named in the error. Any other gap stays at -1, even for a column whose migration
// is not optional.
ItemColumnIndexes ItemColumnIndexes::fromNamedRow(const SQLiteStatement &row)
{
    ItemColumnIndexes indexes{CatalogItemColumns::positionsIn(CatalogItemColumns::lowercasedPositions(row))};
    const auto all = CatalogItemColumns::all();
    for (std::size_t index = 0; index < all.size(); ++index) {
        if (all[index].inEveryTable && indexes.positions[index] == CatalogItemColumns::absentColumn)
            throw CatalogDecodingError(CatalogDecodingError::Case::dataCorrupted, {},
                                       "The browser_items table has no " + std::string(all[index].name) +
                                           " column");
    }
    return indexes;
}

// The indexes must come from a row with the same column layout, since positions are used without
// checking names again. Resolving them once and passing them in for each row of a query spares the
// name lookup per row.
RawItemRow RawItemRow::fromRow(const SQLiteStatement &row, const ItemColumnIndexes &columns)
{
    RawItemRow raw;
    const auto all = CatalogItemColumns::all();
    for (std::size_t index = 0; index < all.size(); ++index) {
        const int position = columns.positions[index];
        // A column that is absent or has no read function leaves its field as RawItemRow
        // initialises it.
        if (all[index].read != nullptr && position != CatalogItemColumns::absentColumn)
            all[index].read(row, position, raw);
    }
    return raw;
}

// Resolves the column names anew on each call, which suits a single row better than a long result.
RawItemRow RawItemRow::fromNamedRow(const SQLiteStatement &row)
{
    return fromRow(row, ItemColumnIndexes::fromNamedRow(row));
}

} // namespace pondlark::CatalogReading
