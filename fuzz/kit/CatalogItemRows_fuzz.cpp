// Item rows come from catalogs other programs wrote: whatever their columns hold, a read either
// gives a document or fails with one of the kit's errors.
#include "database/CatalogHandleAccess.h"
#include "database/CatalogReading.h"
#include "database/CatalogSchema.h"
#include "records/CatalogError.h"
#include "records/CatalogJSON.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace pondlark;

// The input split at NUL bytes into the texts of one row; missing texts are NULL.
std::vector<std::optional<std::string>> fieldsOf(const std::uint8_t *data, std::size_t size,
                                                 std::size_t count)
{
    std::vector<std::optional<std::string>> fields(count);
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    // An empty text between two NULs stays an empty string, not NULL: "ab", NUL, NUL, "c" gives
    // "ab", "", "c" and then NULL for the other fields. Texts past the count are dropped.
    for (std::size_t index = 0; index < count && !rest.empty(); ++index) {
        const std::size_t end = rest.find('\0');
        fields[index] = std::string(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return fields;
}

SQLiteDatabase &catalog()
{
    // The schema is built once per process and shared by every input. The process id in the folder
    // name keeps fuzzers running side by side out of each other's catalog.
    static SQLiteDatabase database = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("pondlark-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // An earlier process with the same id may have left its file here.
        std::filesystem::remove(folder / "catalog.sqlite");
        SQLiteDatabase opened =
            SQLiteDatabase::open(folder / "catalog.sqlite", SQLiteDatabase::OpenMode::readWriteCreate);
        CatalogSchema::migrate(opened);
        // The journal stays in memory instead of being turned off, because the ROLLBACK that ends
        // each input needs one.
        opened.executeScript("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF");
        return opened;
    }();
    return database;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SQLiteDatabase &database = catalog();
    const auto f = fieldsOf(data, size, 16);
    // An empty first text is still used as the id; only a missing one or one of 40 bytes or more
    // gives way to the fixed id.
    const std::string id = f[0] && f[0]->size() < 40 ? *f[0] : "00000000-0000-4000-8000-000000000001";
    // The deletes run inside the transaction, so the row inserted below is the only item while the
    // read runs, and the rollback undoes both.
    database.executeScript(
        "BEGIN; DELETE FROM browser_item_terms; DELETE FROM browser_item_catalog_sets;"
        "DELETE FROM catalog_sets; DELETE FROM browser_items; DELETE FROM smart_catalog_sets;"
        "DELETE FROM catalog_metadata;");
    // Numeric columns come from lengths, so that they also leave the usual ranges: a 10-byte input
    // gives sort index -30 and rotation -30, and a missing sixth text gives rating -3.
    database.execute("INSERT INTO browser_items (id, sort_index, title, subtitle, source_kind, source_name, "
                     "preview_status, original_status, rating, color_label, rotation_degrees, "
                     "is_flipped_horizontally, is_flipped_vertically, thumbnail_filename, metadata_json, "
                     "item_json, metadata_sync_status, presentation_asset_role, represented_catalog_item_id, "
                     "notes, sidecar_last_read_at) VALUES (?, ?, '', '', ?, ?, ?, ?, ?, ?, ?, 0, 1, ?, ?, "
                     "'{}', ?, ?, ?, ?, ?)",
                     id, static_cast<std::int64_t>(size) - 40, f[1].value_or("folderImport"), f[2],
                     f[3].value_or(""), f[4].value_or(""),
                     static_cast<std::int64_t>(f[5] ? f[5]->size() : 0) - 3, f[6],
                     static_cast<std::int64_t>(size) * 97 - 1000, f[7], f[8], f[9], f[10], f[11], f[12],
                     f[13] ? std::optional<double>(static_cast<double>(f[13]->size()) / 3) : std::nullopt);
    database.execute("INSERT INTO browser_item_terms VALUES (?, ?, ?)", id, f[14].value_or("keyword"), "k");
    // One text feeds both the smart set and the catalog's metadata row, so a single input reaches
    // both readers.
    if (f[15]) {
        database.execute("INSERT INTO smart_catalog_sets VALUES (?, 0, ?)", f[0].value_or(""), *f[15]);
        database.execute("INSERT INTO catalog_metadata VALUES ('main', 'n', 0, 10, ?)", *f[15]);
    }
    try {
        const CatalogReading::ReadResult read =
            CatalogReading::readDocument(detail::CatalogHandleAccess::readHandle(database), "x");
        // The row must be counted even when the document leaves its item out, hence exactly one
        // row but at most one item.
        if (read.statistics.itemRowCount != 1 || read.document.items.size() > 1)
            __builtin_trap();
    } catch (const CatalogError &) {
    } catch (const CatalogDecodingError &) {
        // A smart-set row that does not decode fails the read, as it should.
    }
    // This also runs after a caught error; with the transaction left open, the next input's BEGIN
    // would fail.
    database.executeScript("ROLLBACK");
    return 0;
}
