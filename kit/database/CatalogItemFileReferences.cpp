// One statement over browser_items, with the relative path only where the schema has it.
#include "database/CatalogItemFileReferences.h"

#include "database/CatalogHandleAccess.h"
#include "database/CatalogSchema.h"

namespace pondlark::CatalogItemFileReferences {

std::vector<Row> read(const CatalogReadHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    // Naming a missing column would make the prepare fail. Selecting NULL under the same name
    // keeps four result columns in either schema, so index 3 below stays valid.
    const bool hasRelativePath = CatalogSchema::columnExists("original_relative_path", "browser_items", database);
    SQLiteStatement statement = database.prepare(
        std::string("SELECT id, thumbnail_filename, file_path, ") +
        (hasRelativePath ? "original_relative_path" : "NULL AS original_relative_path") + " FROM browser_items");
    std::vector<Row> rows;
    while (statement.step()) {
        // Row::id is not optional, so a NULL id becomes an empty text and its row is kept; its
        // file names still reach the caller.
        rows.push_back(Row{statement.isNull(0) ? std::string() : statement.textAt(0), statement.optionalTextAt(1),
                           statement.optionalTextAt(2), statement.optionalTextAt(3)});
    }
    return rows;
}

} // namespace pondlark::CatalogItemFileReferences
