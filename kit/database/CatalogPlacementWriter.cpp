// Placement rows written in place, bound through the one description of the item columns.
#include "database/CatalogPlacementWriter.h"

#include "database/CatalogHandleAccess.h"
#include "database/CatalogItemRows.h"
#include "database/CatalogPaths.h"
#include "database/CatalogWriteGuard.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace pondlark::CatalogPlacementWriter {

namespace {

// What a move or rename of an original changes of its item's row.
constexpr std::array<std::string_view, 7> placementColumns{"title",        "subtitle",
                                                           "volume_name",  "file_path",
                                                           "original_relative_path", "sidecar_path",
                                                           "original_status"};

// The item's own rows first, so that its side rows can be put back after it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> itemTables{
    {{"browser_items", "id"}, {"browser_item_catalog_sets", "item_id"}, {"browser_item_terms", "item_id"}}};

// SQLite gives a storage class to each value, not to each column, so it is asked for value by
// value. Each value is kept in its own type and goes back as that type in putBackItem; NULL is
// held as nullptr.
StoredRow::Value valueAt(const SQLiteStatement &row, int column)
{
    switch (row.storageClassAt(column)) {
    case SQLiteStatement::StorageClass::integer:
        return row.int64At(column);
    case SQLiteStatement::StorageClass::real:
        return row.doubleAt(column);
    case SQLiteStatement::StorageClass::text:
        return row.textAt(column);
    case SQLiteStatement::StorageClass::blob:
        return row.blobAt(column);
    case SQLiteStatement::StorageClass::null:
        break;
    }
    return nullptr;
}

bool holdsNotes(const StoredRow &row)
{
    // Found by column name, so a row of a table without such a column counts as having no notes.
    // Only NULL counts as absent: an empty text is still notes. The position serves for values
    // too, because takeItem fills both lists in step.
    const auto notes = std::find(row.columns.begin(), row.columns.end(), "notes");
    return notes != row.columns.end() &&
           !std::holds_alternative<std::nullptr_t>(row.values[std::size_t(notes - row.columns.begin())]);
}

std::string standardFolder(const std::string &path)
{
    // The same form normalizedFolderPath gives to listed folders, so that storedFoldersWithin can
    // compare plain texts. A blank path has no such form and is used as it is.
    return CatalogPaths::normalizedFolderPath(path).value_or(path);
}

} // namespace

bool setPlacement(const CatalogItem &item, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    CatalogWriteGuard::prepareWriter(database, false, false);
    std::string sql = "UPDATE browser_items SET ";
    std::vector<const CatalogItemColumns::ItemColumn *> bound;
    // Goes through the column description rather than placementColumns, so the SET list and the
    // binds below share the one order held in bound.
    for (const CatalogItemColumns::ItemColumn &column : CatalogItemColumns::all()) {
        if (std::find(placementColumns.begin(), placementColumns.end(), column.name) == placementColumns.end())
            continue;
        if (!bound.empty())
            sql += ", ";
        sql += std::string(column.name) + " = ?";
        bound.push_back(&column);
    }
    sql += " WHERE id = ?";
    SQLiteStatement update = database.prepare(sql);
    // The source holds a reference to this, so it has to be a named object that outlives the
    // binds. Neither it nor the position reaches the row, as metadata_json and sort_index are not
    // placement columns.
    const std::optional<std::string> noMetadata;
    const CatalogItemColumns::ItemRowSource source{item, item.sortIndex, noMetadata};
    int index = 1;
    for (const CatalogItemColumns::ItemColumn *column : bound)
        column->bind(update, index++, source);
    // Parameters count from 1, and the loop leaves index one past the last column: with seven
    // columns bound, the id is parameter 8.
    update.bind(index, item.id.uuidString());
    update.run();
    // SQLite counts a matched row even when its values stay the same, so false means that no row
    // has this id.
    return database.changes() > 0;
}

namespace {

// The stored folders that are the folder or lie below it, as stored.
std::vector<std::string> storedFoldersWithin(SQLiteDatabase &database, const std::string &folder)
{
    // The paths are gathered in full before the function returns, so the callers change the table
    // with no SELECT still running over it.
    std::vector<std::string> within;
    SQLiteStatement rows = database.prepare("SELECT path FROM catalog_folders");
    while (rows.step()) {
        std::string path = rows.textAt(0);
        // The separator has to follow the prefix: "/a/b" takes in "/a/b/c" but not "/a/bc".
        // Comparing here rather than with LIKE keeps "%" and "_" in folder names literal and
        // letter case significant.
        const bool below = path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                           path[folder.size()] == '/';
        if (path == folder || below)
            within.push_back(std::move(path));
    }
    return within;
}

} // namespace

void renameFolders(const std::string &oldFolder, const std::string &newFolder, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    CatalogWriteGuard::prepareWriter(database, false, false);
    const std::string from = standardFolder(oldFolder);
    const std::string to = standardFolder(newFolder);
    for (const std::string &path : storedFoldersWithin(database, from)) {
        // From "/a/b" to "/a/x", the row "/a/b/c" becomes "/a/x" plus "/c"; the folder's own row
        // has nothing left over and becomes "/a/x".
        const std::string rebased = to + path.substr(from.size());
        // The delete comes first: were the new path equal to the old one, an insert before it
        // would be ignored and the delete would then lose the row.
        database.execute("DELETE FROM catalog_folders WHERE path = ?", path);
        database.execute("INSERT OR IGNORE INTO catalog_folders (path) VALUES (?)", rebased);
    }
}

std::vector<std::string> takeFolders(const std::string &folder, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    CatalogWriteGuard::prepareWriter(database, false, false);
    std::vector<std::string> taken = storedFoldersWithin(database, standardFolder(folder));
    for (const std::string &path : taken)
        database.execute("DELETE FROM catalog_folders WHERE path = ?", path);
    // The paths are returned exactly as stored, ready to be handed to putBackFolders.
    return taken;
}

void putBackFolders(const std::vector<std::string> &paths, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    CatalogWriteGuard::prepareWriter(database, false, false);
    for (const std::string &path : paths)
        database.execute("INSERT OR IGNORE INTO catalog_folders (path) VALUES (?)", path);
}

std::optional<StoredItem> takeItem(const Uuid &itemID, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    CatalogWriteGuard::prepareWriter(database, false, false);
    const std::string id = itemID.uuidString();
    StoredItem item{itemID, {}};
    for (const auto &[table, key] : itemTables) {
        // Takes whatever columns the table has and records their names with the values, so that
        // putBackItem can name them one by one in its INSERT.
        SQLiteStatement rows =
            database.prepare("SELECT * FROM " + std::string(table) + " WHERE " + std::string(key) + " = ?");
        rows.bind(1, id);
        while (rows.step()) {
            StoredRow row{std::string(table), {}, {}};
            for (int column = 0; column < rows.columnCount(); ++column) {
                row.columns.push_back(rows.columnName(column));
                row.values.push_back(valueAt(rows, column));
            }
            item.rows.push_back(std::move(row));
        }
        // Can only hold after the first table, browser_items; once it has given a row, an item
        // without sets or terms passes through. Nothing has been deleted yet at this point.
        if (item.rows.empty())
            return std::nullopt; // no browser_items row: nothing of the item is stored
    }
    // Side rows before their item, as the foreign keys want.
    for (auto table = itemTables.rbegin(); table != itemTables.rend(); ++table)
        database.execute("DELETE FROM " + std::string(table->first) + " WHERE " + std::string(table->second) + " = ?",
                         id);
    return item;
}

void putBackItem(const StoredItem &item, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    // Worked out ahead of the writer's preparation, which is told whether the rows to be stored
    // carry notes.
    const bool notes = std::any_of(item.rows.begin(), item.rows.end(), holdsNotes);
    CatalogWriteGuard::prepareWriter(database, false, notes);
    // An item that is stored again by now is left as it is, and its side rows are not mixed with
    // the ones held here.
    if (database.int64Value("SELECT COUNT(*) FROM browser_items WHERE id = ?", item.id.uuidString()).value_or(0) > 0)
        return;
    // In the order takeItem gathered them, the item's own row before the side rows that refer to
    // it.
    for (const StoredRow &row : item.rows) {
        std::string names;
        std::string marks;
        for (const std::string &column : row.columns) {
            names += (names.empty() ? "" : ", ") + SQLiteDatabase::quotedIdentifier(column);
            marks += marks.empty() ? "?" : ", ?";
        }
        // takeItem leaves catalog_sets alone, but a set may have gone since then, so its row is
        // made sure of before the membership that names it.
        if (row.table == "browser_item_catalog_sets") {
            const auto path = std::find(row.columns.begin(), row.columns.end(), "path");
            if (path != row.columns.end())
                if (const auto *text = std::get_if<std::string>(&row.values[std::size_t(path - row.columns.begin())]))
                    database.execute("INSERT OR IGNORE INTO catalog_sets (path) VALUES (?)", *text);
        }
        SQLiteStatement insert = database.prepare("INSERT OR IGNORE INTO " + SQLiteDatabase::quotedIdentifier(row.table) +
                                                  " (" + names + ") VALUES (" + marks + ")");
        // Values are bound in the order the names were listed, index 0 to parameter 1. The visit
        // picks the bind for the type each value holds.
        for (std::size_t index = 0; index < row.values.size(); ++index)
            std::visit([&](const auto &value) { insert.bind(int(index) + 1, value); }, row.values[index]);
        insert.run();
    }
}

} // namespace pondlark::CatalogPlacementWriter
