// The rows a command that changed originals on disk writes at once, so that the package agrees
// with the disk without a save: where an item's original and sidecar now are (the folders of
// originals the reader lists by itself), the folder list of a renamed or trashed folder, and the
// rows of items whose originals went to the Trash, taken out as stored so that an undo puts back
// exactly those rows. Every other stored value stays as it is.
#pragma once

#include "database/CatalogHandles.h"
#include "database/SQLiteDatabase.h"
#include "records/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pondlark {

struct CatalogItem;

namespace CatalogPlacementWriter {

// None of these begins or commits a transaction: the caller's transaction makes them atomic.

// The columns naming where the item's original and sidecar are (title, subtitle, volume name,
// file path, path relative to the package, sidecar path and original status), bound from the
// record as a full save binds them. False when the catalog holds no row of the item.
bool setPlacement(const CatalogItem &item, const CatalogWriteHandle &catalog);

// Every stored folder at or below the old one named under the new one instead; a folder already
// listed under its new name is listed once.
void renameFolders(const std::string &oldFolder, const std::string &newFolder, const CatalogWriteHandle &catalog);

// The stored folders that are the folder or lie below it, deleted and returned as stored, so that
// putBackFolders lists exactly those again (a folder listed meanwhile stays listed once).
std::vector<std::string> takeFolders(const std::string &folder, const CatalogWriteHandle &catalog);
void putBackFolders(const std::vector<std::string> &paths, const CatalogWriteHandle &catalog);

// One stored row, each value of the storage class SQLite kept it in.
struct StoredRow {
    using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string, SQLiteBlob>;
    std::string table;
    std::vector<std::string> columns;
    std::vector<Value> values;
    friend bool operator==(const StoredRow &, const StoredRow &) = default;
};

// An item's browser_items row with its membership and term rows.
struct StoredItem {
    Uuid id;
    std::vector<StoredRow> rows;
    friend bool operator==(const StoredItem &, const StoredItem &) = default;
};

// Reads the item's rows and deletes them; none when the catalog holds no row of the item.
std::optional<StoredItem> takeItem(const Uuid &itemID, const CatalogWriteHandle &catalog);
// Inserts the rows unless the item has a row again; the sets its memberships name are listed too.
void putBackItem(const StoredItem &item, const CatalogWriteHandle &catalog);

} // namespace CatalogPlacementWriter
} // namespace pondlark
