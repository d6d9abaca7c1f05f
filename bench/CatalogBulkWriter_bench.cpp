// A full save: openQueue plus writeAll into a new catalog and over an existing one, beside a plain
// insert of the same rows into the same tables without the guard triggers.
#include "CatalogBenchSupport.h"
#include "WholeProcessTime.h"
#include "database/CatalogHandleAccess.h"
#include "database/CatalogPaths.h"
#include "database/CatalogReading.h"
#include "database/CatalogSchema.h"
#include "database/CatalogScopedWriter.h"

#include <benchmark/benchmark.h>

#include <set>

namespace pondlark::bench {
namespace {

std::filesystem::path freshFile(const char *name)
{
    const auto database = benchFolder() / name;
    std::filesystem::remove(database);
    return database;
}

// The writers prepare themselves, as the program's saves let them.
CatalogConnectionOptions selfPreparing()
{
    CatalogConnectionOptions options;
    options.workPreparesWriter = true;
    return options;
}

void BM_OpenQueueAndWriteAll(benchmark::State &state)
{
    const CatalogDocument &document = cachedDocument(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const auto database = freshFile("write.sqlite");
        state.ResumeTiming();
        CatalogConnection::openQueue(
            database, [&](const auto &db) { CatalogBulkWriter::writeAll(document, {}, 1700000000, db); },
            selfPreparing());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A save over the catalog the same document was read from, as a session saves; with and without
// the journal layer (second argument) and the encoding beside the inserts (third).
void BM_OpenQueueAndWriteAllOverExisting(benchmark::State &state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const CatalogDocument &document = cachedDocument(count);
    const auto existing = cachedCatalog(count);
    CatalogConnectionOptions connection = selfPreparing();
    connection.gatherJournalWrites = state.range(1) != 0;
    CatalogBulkWriter::WriteOptions write;
    write.encodeBesideWriting = state.range(2) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto database = benchFolder() / "over.sqlite";
        copyCatalogToDisk(existing, database);
        state.ResumeTiming();
        CatalogConnection::openQueue(
            database,
            [&](const auto &db) { CatalogBulkWriter::writeAll(document, {}, 1700000000, db, write); },
            connection);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel(std::string(connection.gatherJournalWrites ? "layer" : "no layer") +
                   (write.encodeBesideWriting ? ", encoding beside" : ", encoding between"));
}

// A session's save after editing some items of a catalog it opened, as the program saves: with the
// rows as read. After editing 100 items only the changed rows are written, beside the full write
// of the same document (BM_OpenQueueAndWriteAllOverExisting); after editing every item the save
// falls back to the full write, knowing from the read what the rows held.
// save(database, read) writes the edited document and tells whether only the changes were written.
template <class Save>
void saveInPlaceAfterEditing(benchmark::State &state, std::size_t edited, const Save &save)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const auto existing = cachedCatalog(count);
    double changesOnly = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto database = benchFolder() / "in-place.sqlite";
        copyCatalogToDisk(existing, database);
        CatalogReading::ReadResult read = CatalogConnection::open(
            database, [&](const auto &db) { return CatalogReading::readDocument(db, "Benchmark"); });
        for (std::size_t index = 0; index < edited; ++index) {
            CatalogItem &item = read.document.items[index * (count / edited)];
            item.title += " (edited)";
            item.rating = (item.rating + 1) % 6;
        }
        state.ResumeTiming();
        changesOnly = save(database, read);
        state.PauseTiming();
        read = {};
        state.ResumeTiming();
    }
    state.counters["changes_only"] = changesOnly;
    state.SetItemsProcessed(state.iterations() * count);
}

// The program's way: the entry, with the writer preparing itself.
void saveInPlaceAfterEditing(benchmark::State &state, std::size_t edited,
                             const CatalogBulkWriter::WriteOptions &write = {},
                             const CatalogConnectionOptions &connection = selfPreparing())
{
    saveInPlaceAfterEditing(
        state, edited, [&](const std::filesystem::path &database, const CatalogReading::ReadResult &read) {
            return CatalogConnection::openQueue(
                       database,
                       [&](const auto &db) {
                           return CatalogBulkWriter::writeChanges(read.document, {}, 1700000000, db,
                                                                  read.rows, write);
                       },
                       connection)
                .value.changesOnly;
        });
}

// Arguments: items, items edited, only the changed rows written or everything, the journal layer
// or not.
void BM_SaveInPlaceAfterEditing(benchmark::State &state)
{
    CatalogBulkWriter::WriteOptions write;
    write.writeChangesOnly = state.range(2) != 0;
    CatalogConnectionOptions connection = selfPreparing();
    connection.gatherJournalWrites = state.range(3) != 0;
    saveInPlaceAfterEditing(state, static_cast<std::size_t>(state.range(1)), write, connection);
    state.SetLabel(std::string(write.writeChangesOnly ? "changes only" : "everything") +
                   (connection.gatherJournalWrites ? ", layer" : ", no layer"));
}

// Arguments: items, items edited, each changed item updated where its rows are or its rows
// deleted and inserted again.
void BM_SaveInPlaceUpdatingChangedItems(benchmark::State &state)
{
    CatalogBulkWriter::WriteOptions write;
    write.updatesChangedItemsInPlace = state.range(2) != 0;
    saveInPlaceAfterEditing(state, static_cast<std::size_t>(state.range(1)), write);
    state.SetLabel(write.updatesChangedItemsInPlace ? "updated in place" : "deleted and inserted");
}

void BM_SaveInPlaceAfterEditingEveryItem(benchmark::State &state)
{
    saveInPlaceAfterEditing(state, static_cast<std::size_t>(state.range(0)));
}

// The write connection's file layer and SQLite's own journal settings, each over a copy of the same
// catalog: the connection opened through the layer or not, the settings given before the write
// transaction, and the file left as the write entry leaves it (one file in rollback-journal mode,
// no side file). MEMORY and OFF keep no journal on disk and are not safe in place; they show what
// journaling costs at all.
struct JournalSetting {
    const char *name;
    bool layer;
    const char *pragmas;
    // The page cache of the write; 0 for the connection's own (about 2 MB).
    std::int64_t cacheKibibytes = CatalogBulkWriter::WriteOptions{}.largeCacheKibibytes;
};
constexpr JournalSetting journalSettings[] = {
    {"layer", true, ""},
    {"delete", false, "PRAGMA journal_mode = DELETE"},
    {"truncate", false, "PRAGMA journal_mode = TRUNCATE"},
    {"persist", false, "PRAGMA journal_mode = PERSIST"},
    {"wal", false, "PRAGMA journal_mode = WAL"},
    {"memory", false, "PRAGMA journal_mode = MEMORY"},
    {"off", false, "PRAGMA journal_mode = OFF"},
    {"delete secure_delete=fast", false, "PRAGMA secure_delete = FAST"},
    {"delete mmap", false, "PRAGMA mmap_size = 4294967296"},
    {"truncate secure_delete=fast mmap", false,
     "PRAGMA journal_mode = TRUNCATE; PRAGMA secure_delete = FAST; PRAGMA mmap_size = 4294967296"},
    {"layer secure_delete=fast", true, "PRAGMA secure_delete = FAST"},
    {"layer cache 2 MB", true, "", 0},
    {"delete cache 2 MB", false, "", 0},
    {"layer cache 256 MiB", true, "", 256 * 1024},
    {"delete cache 256 MiB", false, "", 256 * 1024},
    {"delete cache 1 GiB", false, "", 1024 * 1024},
};

CatalogBulkWriter::WriteOptions writeOptionsOf(const JournalSetting &setting)
{
    CatalogBulkWriter::WriteOptions options;
    options.largeCacheKibibytes = setting.cacheKibibytes;
    return options;
}

template <class Work>
void writeWithJournalSetting(const std::filesystem::path &file, const JournalSetting &setting, Work &&work)
{
    SQLiteDatabase database = SQLiteDatabase::open(file, SQLiteDatabase::OpenMode::readWrite,
                                                   SQLiteDatabase::defaultBusyTimeout, false, setting.layer);
    database.executeScript(setting.pragmas);
    {
        SQLiteTransaction write(database, SQLiteTransaction::Kind::immediate);
        work(detail::CatalogHandleAccess::writeHandle(database));
        write.commit();
    }
    if (database.textValue("PRAGMA journal_mode") == "wal")
        database.executeScript("PRAGMA wal_checkpoint(TRUNCATE)");
    // Leaving TRUNCATE, PERSIST or WAL deletes the side file those modes keep.
    database.executeScript("PRAGMA journal_mode = DELETE");
    database.close();
}

void BM_JournalSettingFullWriteOverExisting(benchmark::State &state)
{
    const JournalSetting &setting = journalSettings[state.range(1)];
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const CatalogDocument &document = cachedDocument(count);
    const auto existing = cachedCatalog(count);
    for (auto _ : state) {
        state.PauseTiming();
        const auto database = benchFolder() / "setting.sqlite";
        copyCatalogToDisk(existing, database);
        state.ResumeTiming();
        writeWithJournalSetting(database, setting, [&](const CatalogWriteHandle &db) {
            CatalogBulkWriter::writeAll(document, {}, 1700000000, db, writeOptionsOf(setting));
        });
    }
    state.SetLabel(setting.name);
}

void BM_JournalSettingSaveInPlaceAfterEditing(benchmark::State &state)
{
    const JournalSetting &setting = journalSettings[state.range(2)];
    saveInPlaceAfterEditing(
        state, static_cast<std::size_t>(state.range(1)),
        [&](const std::filesystem::path &database, const CatalogReading::ReadResult &read) {
            bool changesOnly = false;
            writeWithJournalSetting(database, setting, [&](const CatalogWriteHandle &db) {
                changesOnly = CatalogBulkWriter::writeChanges(read.document, {}, 1700000000, db, read.rows,
                                                              writeOptionsOf(setting))
                                  .changesOnly;
            });
            return changesOnly;
        });
    state.SetLabel(setting.name);
}

// The same rows the full write stores (items, terms, memberships, sets, folders, the volume and the
// catalog's own row) with their texts made beforehand, into a migrated database that has no guard
// triggers: what SQLite itself costs.
void BM_RawInsert(benchmark::State &state)
{
    const CatalogDocument &document = cachedDocument(static_cast<std::uint32_t>(state.range(0)));
    const CatalogJSONEncoder encoder = CatalogScopedWriter::makeJSONEncoder();
    std::vector<std::string> ids;
    std::vector<std::string> metadata;
    std::set<std::string> setPaths;
    for (const CatalogItem &item : document.items) {
        setPaths.insert(item.catalogSets.begin(), item.catalogSets.end());
        ids.push_back(item.id.uuidString());
        metadata.push_back(encoder.text(item.metadata->toJSON(encoder)));
    }
    const std::vector<std::string> folderPaths =
        CatalogPaths::normalizedCatalogFolderPaths(document.items, document.catalogFolderPaths);
    const std::string slideshowSettings =
        encoder.text(document.slideshowSettings.normalized().toJSON(encoder));
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = freshFile("raw.sqlite");
        SQLiteDatabase db = SQLiteDatabase::open(path, SQLiteDatabase::OpenMode::readWriteCreate);
        CatalogSchema::migrate(db);
        state.ResumeTiming();
        SQLiteTransaction transaction(db, SQLiteTransaction::Kind::immediate);
        SQLiteStatement insertItem = db.prepare(
            "INSERT INTO browser_items (id, sort_index, title, subtitle, volume_name, file_path, source_kind,"
            " source_name, preview_status, original_status, rating, color_label, label_text, "
            "rotation_degrees,"
            " is_flipped_horizontally, is_flipped_vertically, thumbnail_filename, metadata_json, item_json,"
            " represented_catalog_item_id, sidecar_path, metadata_sync_status, sidecar_last_read_at,"
            " sidecar_last_written_at, sidecar_modified_at, metadata_modified_at, filesystem_created_at,"
            " filesystem_modified_at, presentation_asset_role, original_relative_path, "
            "original_content_sha256,"
            " notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?,"
            " ?, ?, ?, ?)");
        db.execute("INSERT INTO catalog_metadata (id, name, saved_at, schema_version, "
                   "slideshow_settings_json) VALUES (?, ?, ?, ?, ?)",
                   "main", document.name, 1700000000.0, CatalogSchema::currentSchemaVersion,
                   slideshowSettings);
        SQLiteStatement insertSet = db.prepare("INSERT INTO catalog_sets (path) VALUES (?)");
        SQLiteStatement insertFolder = db.prepare("INSERT INTO catalog_folders (path) VALUES (?)");
        SQLiteStatement insertMembership =
            db.prepare("INSERT INTO browser_item_catalog_sets (item_id, path, sort_index) VALUES (?, ?, ?)");
        SQLiteStatement insertTerm =
            db.prepare("INSERT INTO browser_item_terms (item_id, kind, value) VALUES (?, ?, ?)");
        db.execute("INSERT INTO volumes (name, last_seen_mount_point, last_seen_at) VALUES (?, ?, ?)",
                   "Archive", "/Volumes/Archive/Photos/2023/Roll 0", 1700000000.0);
        for (const std::string &path : setPaths) {
            insertSet.reset();
            insertSet.bind(1, path);
            insertSet.run();
        }
        for (const std::string &path : folderPaths) {
            insertFolder.reset();
            insertFolder.bind(1, path);
            insertFolder.run();
        }
        const std::optional<std::string> none;
        const std::optional<double> noTime;
        for (std::size_t index = 0; index < document.items.size(); ++index) {
            const CatalogItem &item = document.items[index];
            insertItem.reset();
            insertItem.bindAll(ids[index], static_cast<std::int64_t>(index), item.title, item.subtitle,
                               item.volumeName, item.filePath, "folderImport", none,
                               "Catalog thumbnail present", "Original found", item.rating,
                               item.colorLabel ? std::optional<std::string>("blue") : none, none,
                               item.rotationDegrees, false, false, item.thumbnailFilename, metadata[index],
                               "{}", none, item.sidecarPath, "inSync", noTime, noTime, noTime,
                               item.metadataModifiedAt, item.filesystemCreatedAt, item.filesystemModifiedAt,
                               none, none, item.originalContentSHA256, none);
            insertItem.run();
            for (const std::string &path : item.catalogSets) {
                insertMembership.reset();
                const auto sortIndex = item.catalogSetSortIndexes.find(path);
                insertMembership.bindAll(ids[index], path,
                                         sortIndex != item.catalogSetSortIndexes.end()
                                             ? std::optional<std::int64_t>(sortIndex->second)
                                             : std::nullopt);
                insertMembership.run();
            }
            for (const std::string &keyword : item.keywords) {
                insertTerm.reset();
                insertTerm.bindAll(ids[index], "keyword", keyword);
                insertTerm.run();
            }
        }
        transaction.commit();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_OpenQueueAndWriteAll)
    ->Apply(wholeProcess)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenQueueAndWriteAllOverExisting)
    ->Apply(wholeProcess)
    ->Args({100'000, 1, 1})
    ->Args({100'000, 0, 1})
    ->Args({100'000, 1, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveInPlaceAfterEditing)
    ->Apply(wholeProcess)
    ->ArgsProduct({{100'000}, {100, 1000}, {1, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveInPlaceUpdatingChangedItems)
    ->Apply(wholeProcess)
    ->ArgsProduct({{100'000}, {100, 1000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveInPlaceAfterEditingEveryItem)
    ->Apply(wholeProcess)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JournalSettingFullWriteOverExisting)
    ->Apply(wholeProcess)
    ->ArgsProduct({{100'000}, benchmark::CreateDenseRange(0, std::size(journalSettings) - 1, 1)})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JournalSettingSaveInPlaceAfterEditing)
    ->Apply(wholeProcess)
    ->ArgsProduct({{100'000}, {100, 1000}, benchmark::CreateDenseRange(0, std::size(journalSettings) - 1, 1)})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsert)->Apply(wholeProcess)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pondlark::bench

BENCHMARK_MAIN();
