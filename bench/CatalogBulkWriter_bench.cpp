// A full save: openQueue plus writeAll into a new catalog and over an existing one, beside a plain
// insert of the same rows into the same tables without the guard triggers.
#include "CatalogBenchSupport.h"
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

// A save over the catalog the same document was read from, as a session saves.
void BM_OpenQueueAndWriteAllOverExisting(benchmark::State &state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const CatalogDocument &document = cachedDocument(count);
    const auto existing = cachedCatalog(count);
    for (auto _ : state) {
        state.PauseTiming();
        const auto database = benchFolder() / "over.sqlite";
        copyCatalogToDisk(existing, database);
        state.ResumeTiming();
        CatalogConnection::openQueue(
            database, [&](const auto &db) { CatalogBulkWriter::writeAll(document, {}, 1700000000, db); },
            selfPreparing());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// A session's save after editing some items of a catalog it opened, as the program saves: with the
// rows as read. After editing 100 items only the changed rows are written, beside the full write
// of the same document (BM_OpenQueueAndWriteAllOverExisting); after editing every item the save
// falls back to the full write, knowing from the read what the rows held.
void saveInPlaceAfterEditing(benchmark::State &state, std::size_t edited)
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
        const CatalogBulkWriter::WriteResult result =
            CatalogConnection::openQueue(
                database,
                [&](const auto &db) {
                    return CatalogBulkWriter::writeChanges(read.document, {}, 1700000000, db, read.rows);
                },
                selfPreparing())
                .value;
        changesOnly = result.changesOnly;
        state.PauseTiming();
        read = {};
        state.ResumeTiming();
    }
    state.counters["changes_only"] = changesOnly;
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_SaveInPlaceAfterEditing100Items(benchmark::State &state)
{
    saveInPlaceAfterEditing(state, 100);
}

void BM_SaveInPlaceAfterEditingEveryItem(benchmark::State &state)
{
    saveInPlaceAfterEditing(state, static_cast<std::size_t>(state.range(0)));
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

BENCHMARK(BM_OpenQueueAndWriteAll)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenQueueAndWriteAllOverExisting)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveInPlaceAfterEditing100Items)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveInPlaceAfterEditingEveryItem)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawInsert)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace pondlark::bench

BENCHMARK_MAIN();
