// Rewriting and reading the smart_catalog_sets rows.
#include "database/CatalogHandleAccess.h"
#include "database/CatalogSchema.h"
#include "records/CatalogSmartSet.h"

namespace pondlark {

namespace {

// Stores a list of smart sets as one JSON definition per row, its order kept in sort_index.
// writeAll replaces the whole table, and readAll passes each row through decodeRow, which throws
// on a damaged one, so a single bad row fails the entire read.
[[noreturn]] void throwCorruptRow(std::string description)
{
    throw CatalogDecodingError(CatalogDecodingError::Case::dataCorrupted, {}, std::move(description));
}

// The row's columns are id and definition_json, in that order.
CatalogSmartSet decodeRow(const SQLiteStatement &row)
{
    // This writer never stores NULL here; a row that holds it is damaged like a mismatched one.
    if (row.isNull(1))
        throwCorruptRow("Smart-set row holds no definition");
    CatalogSmartSet set = CatalogSmartSet::fromJSON(parseCatalogJSON(row.textViewAt(1)), {});
    const std::optional<Uuid> id = row.isNull(0) ? std::nullopt : Uuid::parse(row.textViewAt(0));
    // A missing id and one that is no UUID both arrive here as an empty optional.
    if (!id || *id != set.id)
        throwCorruptRow("Smart-set row identity does not match its definition");
    return set;
}

} // namespace

void CatalogSmartSet::writeAll(const std::vector<CatalogSmartSet> &sets, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    // Clearing first drops sets that left the list; an empty list empties the table. The caller's
    // transaction must cover both steps, or a failed insert loses the old rows.
    database.execute("DELETE FROM smart_catalog_sets");
    SQLiteStatement insert =
        database.prepare("INSERT INTO smart_catalog_sets (id, sort_index, definition_json) VALUES (?, ?, ?)");
    std::int64_t position = 0;
    for (const CatalogSmartSet &set : sets) {
        const std::string definition = set.definitionJSON();
        insert.reset();
        insert.bindAll(set.id.uuidString(), position, definition);
        insert.run();
        ++position;
    }
}

std::vector<CatalogSmartSet> CatalogSmartSet::readAll(const CatalogReadHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    // A catalog without this table reads as having no smart sets.
    if (!CatalogSchema::tableExists("smart_catalog_sets", database))
        return {};
    std::vector<CatalogSmartSet> sets;
    // The id settles the order of equal sort indexes.
    SQLiteStatement rows =
        database.prepare("SELECT id, definition_json FROM smart_catalog_sets ORDER BY sort_index, id");
    while (rows.step())
        sets.push_back(decodeRow(rows));
    return sets;
}

} // namespace pondlark
