// The parts of a row digest that read the database and its file.
#include "database/CatalogRowDigestData.h"

#include <array>
#include <fstream>

namespace pondlark::detail {

// Dispatches on the storage class of the value in this row, not on the column's declared type, so
// a stored 1 goes to integer() and a stored '1' to text().
void RowHasher::column(const SQLiteStatement &row, int column)
{
    switch (row.storageClassAt(column)) {
    case SQLiteStatement::StorageClass::null:
        null();
        return;
    case SQLiteStatement::StorageClass::integer:
        integer(row.int64At(column));
        return;
    case SQLiteStatement::StorageClass::real:
        real(row.doubleAt(column));
        return;
    case SQLiteStatement::StorageClass::text:
        text(row.textViewAt(column));
        return;
    case SQLiteStatement::StorageClass::blob: {
        const SQLiteBlob value = row.blobAt(column);
        blob(std::string_view(reinterpret_cast<const char *>(value.data()), value.size()));
        return;
    }
    }
}

// Reads SQLite's file change counter, a big-endian number at bytes 24 to 27 of the database
// header. A file that can't be opened or is shorter than 28 bytes gives nullopt.
std::optional<std::uint32_t> fileChangeCounter(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 28> header{};
    if (!in.read(reinterpret_cast<char *>(header.data()), header.size()))
        return std::nullopt;
    // Bytes 0, 0, 1, 2 give 258. Each is widened first, as shifting a promoted int left by 24
    // could reach its sign bit.
    return (std::uint32_t{header[24]} << 24) | (std::uint32_t{header[25]} << 16) |
           (std::uint32_t{header[26]} << 8) | std::uint32_t{header[27]};
}

// Returns false at the first value of an unexpected type; data then keeps the rows added before
// it.
bool readCatalogTables(SQLiteDatabase &database, CatalogRowDigestData &data)
{
    const auto readPaths = [&](std::string_view sql, std::set<std::string> &into) {
        SQLiteStatement rows = database.prepare(sql);
        while (rows.step()) {
            if (rows.storageClassAt(0) != SQLiteStatement::StorageClass::text)
                return false;
            into.insert(rows.textAt(0));
        }
        return true;
    };
    if (!readPaths("SELECT path FROM catalog_sets", data.catalogSets) ||
        !readPaths("SELECT path FROM catalog_folders", data.catalogFolders))
        return false;
    // Paths go into sorted sets, but volumes are appended as they come, so the query must fix
    // their order.
    SQLiteStatement volumes =
        database.prepare("SELECT name, last_seen_mount_point FROM volumes ORDER BY name");
    while (volumes.step()) {
        // A mount point may be NULL, a name may not.
        const auto mount = volumes.storageClassAt(1);
        if (volumes.storageClassAt(0) != SQLiteStatement::StorageClass::text ||
            (mount != SQLiteStatement::StorageClass::text && mount != SQLiteStatement::StorageClass::null))
            return false;
        data.volumes.emplace_back(volumes.textAt(0), volumes.optionalTextAt(1));
    }
    return true;
}

} // namespace pondlark::detail
