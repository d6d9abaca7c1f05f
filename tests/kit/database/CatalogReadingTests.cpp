// The reader: phases, the parallel decode of item rows and its failure, the row rules, and the
// leniency towards rows it cannot understand.
#include "database/CatalogReading.h"

#include "CatalogDatabaseFixtures.h"
#include "CatalogTestSupport.h"
#include "database/CatalogBulkWriter.h"
#include "database/CatalogConnection.h"
#include "database/CatalogItemRows.h"
#include "database/CatalogPackageError.h"
#include "database/CatalogRowDigestData.h"
#include "database/CatalogWriteGuard.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>
#include <utility>

namespace pondlark {
namespace {

using testing::openAsWriter;
using testing::uuid;

// An empty catalog with the whole schema.
std::filesystem::path makeCatalog(const testing::TemporaryDirectory &folder)
{
    // The callback writes nothing, since opening through openQueue already creates the file and
    // its tables.
    const auto database = folder / "catalog.sqlite";
    CatalogConnection::openQueue(database, [](const auto &) {});
    return database;
}

// count rows whose sort_index runs backwards, every third with metadata, every fifth with a
// keyword (the last in order among them); the row at
// badRow (when not negative) has an id that is no UUID.
void insertGeneratedItems(SQLiteDatabase &raw, std::int64_t count, std::int64_t badRow = -1)
{
    // Row i gets sort_index count - i, so with count 3 the rows 0, 1 and 2 are stored with 3, 2
    // and 1, and row 0 ends up last in reading order. Ratings run from 0 to 6, one beyond the
    // highest the reader returns. The count must be at least 1, because the recursion emits its
    // first row unconditionally.
    raw.execute(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1)\n"
        "INSERT INTO browser_items (id, sort_index, title, subtitle, source_kind, preview_status,\n"
        "    original_status, rating, rotation_degrees, is_flipped_horizontally, is_flipped_vertically,\n"
        "    item_json, metadata_json)\n"
        "SELECT CASE WHEN i = ?2 THEN 'not-a-uuid' ELSE printf('%08X-0000-4000-8000-%012X', i, i) END,\n"
        "    ?1 - i, 'item ' || i, '', 'folderImport', 'Imported original', 'Original found', i % 7, i, 0,\n"
        "    i % 2, '{}', CASE WHEN i % 3 = 0 THEN '{\"keywords\":[\"k' || i ||\n"
        "    '\"],\"loadedAt\":\"2024-05-01T12:20:00Z\"}' END\n"
        "FROM n",
        count, badRow);
    // As sort_index is count - i, comparing the remainders by 5 picks the rows whose i is a
    // multiple of 5. For count 4097 the remainder is 2 and the sort indexes are 4097, 4092 and so
    // on down. Row 0 is among them for any count.
    raw.execute("INSERT INTO browser_item_terms (item_id, kind, value)\n"
                "SELECT id, 'keyword', 'tag ' || sort_index FROM browser_items WHERE sort_index % 5 = ?1 % 5",
                count);
}

using Phases = std::vector<std::pair<std::string, std::optional<std::int64_t>>>;

// The returned callback holds a reference to the list, so the list must outlive the read that
// reports into it.
CatalogReading::Progress recordInto(Phases &phases)
{
    return [&phases](const std::string &phase, std::optional<std::int64_t> count) {
        phases.emplace_back(phase, count);
    };
}

TEST(CatalogReading, ReportsItsPhasesInOrder)
{
    testing::TemporaryDirectory folder;
    const auto database = makeCatalog(folder);
    Phases phases;
    const CatalogDocument empty = CatalogConnection::open(database, [&](const auto &db) {
        return CatalogReading::readDocument(db, "Fallback", recordInto(phases)).document;
    });
    // The first two phases are announced before any count is known and carry none. The last two
    // carry a number even when it is zero, which is not the same as an absent count.
    EXPECT_EQ(phases, (Phases{{"Reading catalog indexes", std::nullopt},
                              {"Reading item rows", std::nullopt},
                              {"Decoding items", 0},
                              {"Preparing catalog libraries", 0}}));
    EXPECT_TRUE(empty.items.empty());
    // Nothing has stored a name in this catalog, so the caller's name is used. A stored empty name
    // is kept instead, as a later test shows.
    EXPECT_EQ(empty.name, "Fallback");
    EXPECT_TRUE(empty.slideshowSettings == CatalogSlideshowSettings{});

    {
        // The block closes the writing connection before the next read opens the catalog.
        SQLiteDatabase raw = openAsWriter(database);
        insertGeneratedItems(raw, 3, 1);
    }
    phases.clear();
    CatalogConnection::open(
        database, [&](const auto &db) { CatalogReading::readDocument(db, "x", recordInto(phases)); });
    // The decoding phase counts the rows found, three, while the last phase counts the items made
    // from them, two, because the row whose id is no UUID is dropped.
    EXPECT_EQ(phases, (Phases{{"Reading catalog indexes", std::nullopt},
                              {"Reading item rows", std::nullopt},
                              {"Decoding items", 3},
                              {"Preparing catalog libraries", 2}}));
}

TEST(CatalogReading, CatalogForANewerWriterIsRefusedBeforeAnyRowIsRead)
{
    testing::TemporaryDirectory folder;
    const auto database = makeCatalog(folder);
    SQLiteDatabase raw = openAsWriter(database);
    insertGeneratedItems(raw, 3);
    // This raises the stored requirement beyond what the reader accepts. The rows inserted before
    // it are valid, so the refusal can come only from this value.
    raw.execute("UPDATE catalog_write_requirements SET minimum_writer = 13 WHERE id = 1");
    std::vector<std::string> statements;
    // The trace is installed after the inserts and the update, so it records what the reader runs
    // and not the preparation. The reader has to work on this same connection for its statements
    // to be seen.
    raw.traceStatements([&](std::string_view sql) { statements.emplace_back(sql); });
    EXPECT_THROW(CatalogReading::readDocument(testing::readerOf(raw), "x"), CatalogPackageError);
    // With no recorded statement the loop below would pass without checking anything.
    ASSERT_FALSE(statements.empty());
    for (const std::string &sql : statements) {
        // The shorter text "browser_item" also matches the tables for terms and set memberships,
        // not just the item table.
        EXPECT_EQ(sql.find("browser_item"), std::string::npos) << sql;
        EXPECT_EQ(sql.find("catalog_sets"), std::string::npos) << sql;
    }
}

TEST(CatalogReading, ChunkBoundariesAndProcessorCountsGiveTheSameOrderedItems)
{
    // The counts lie around the chunk size of 4096 rows: one exactly full chunk, one row more, and
    // 12293 rows, which make three full chunks and a last one of 5.
    for (const std::int64_t count : {4096, 4097, 3 * 4096 + 5}) {
        SCOPED_TRACE(count);
        testing::TemporaryDirectory folder;
        const auto database = makeCatalog(folder);
        {
            SQLiteDatabase raw = openAsWriter(database);
            // The row in the middle has an unusable id, so the workers must leave a gap without
            // shifting or losing its neighbours.
            insertGeneratedItems(raw, count, count / 2);
        }

        std::vector<std::vector<CatalogItem>> results;
        // The first result comes from a single worker and is the one checked in detail. The other
        // two are then compared with it, so a chunk put back in the wrong place would show.
        for (const unsigned processors : {1U, 2U, 0U}) {
            CatalogReading::ReadStatistics statistics;
            results.push_back(CatalogConnection::open(database, [&](const auto &db) {
                CatalogReading::ReadResult read = CatalogReading::readDocument(db, "x", {}, {processors});
                statistics = read.statistics;
                return std::move(read.document.items);
            }));
            // The statistics count the rows read, the undecodable one included, which is why this
            // is one more than the number of items below.
            EXPECT_EQ(statistics.itemRowCount, count);
            EXPECT_EQ(statistics.undecodedMetadataCount, 0);
        }
        const std::vector<CatalogItem> &items = results.front();
        ASSERT_EQ(items.size(), static_cast<std::size_t>(count - 1));
        EXPECT_TRUE(
            std::is_sorted(items.begin(), items.end(), [](const CatalogItem &a, const CatalogItem &b) {
                return a.sortIndex < b.sortIndex;
            }));
        // The generator numbers backwards, so the first item is its last row and the last item is
        // its row 0. The rejected row is at neither end.
        EXPECT_EQ(items.front().sortIndex, 1);
        EXPECT_EQ(items.back().sortIndex, count);
        // Overlays and metadata reach items in every chunk, the last one included.
        EXPECT_EQ(items.back().keywords, std::vector<std::string>{"tag " + std::to_string(count)});
        // Row 0 is a multiple of 3 and of 5, so the last item has both a keyword from the side
        // table, named after its sort index, and metadata with the keyword "k0".
        ASSERT_TRUE(items.back().metadata.has_value());
        EXPECT_EQ(items.back().metadata->keywords, std::vector<std::string>{"k0"});
        EXPECT_TRUE(results[1] == items);
        EXPECT_TRUE(results[2] == items);
    }
}

// A stop asked for at any phase, on one connection or on several, ends the read there: no later
// phase is reported and the read throws ReadStopped, no other failure.
TEST(CatalogReading, AStopAskedForAtAnyPhaseEndsTheReadAtItsNextCancellationPoint)
{
    testing::TemporaryDirectory folder;
    const auto database = makeCatalog(folder);
    {
        SQLiteDatabase raw = openAsWriter(database);
        insertGeneratedItems(raw, 3 * 4096 + 5);
    }
    // Both ways of reading are stopped, since with several workers the stop has to be noticed
    // while pieces are still being decoded and must surface as the same exception.
    for (const unsigned processors : {1U, 4U}) {
        for (const std::string stopAt : {"Reading catalog indexes", "Reading item rows", "Decoding items",
                                         "Preparing catalog libraries"}) {
            SCOPED_TRACE(stopAt + " on " + std::to_string(processors));
            std::stop_source stop;
            CatalogReading::ReadOptions options{processors};
            options.stop = stop.get_token();
            Phases phases;
            // The progress callback itself asks for the stop, so it falls exactly at the chosen
            // phase and does not depend on the timing of a second thread.
            const auto progress = [&](const std::string &phase, std::optional<std::int64_t> count) {
                phases.emplace_back(phase, count);
                if (phase == stopAt)
                    stop.request_stop();
            };
            EXPECT_THROW(CatalogConnection::open(database,
                                                 [&](const auto &db) {
                                                     CatalogReading::readDocument(db, "x", progress, options);
                                                 }),
                         CatalogReading::ReadStopped);
            ASSERT_FALSE(phases.empty());
            // No phase after the chosen one was announced. "Preparing catalog libraries" is the
            // last phase, so in that case it is the exception above that shows the stop was still
            // noticed.
            EXPECT_EQ(phases.back().first, stopAt);
        }
    }
}

// The terms are read in rowid ranges on several connections: lists split across ranges are joined
// in stored order and sorted as one, as the read on one connection sorts them.
TEST(CatalogReading, TermListsSplitAcrossParallelRangesComeBackAsFromOneConnection)
{
    testing::TemporaryDirectory folder;
    const auto database = makeCatalog(folder);
    // The generator formats the row number into the id, so this is the id of row 0.
    const std::string first = "00000000-0000-4000-8000-000000000000";
    {
        SQLiteDatabase raw = openAsWriter(database);
        insertGeneratedItems(raw, 300);
        // The join gives each of the 300 items three person rows, 900 in all, stored after the 60
        // keyword rows. That is enough for the table to be read in several ranges.
        raw.executeScript(
            "INSERT INTO browser_item_terms (item_id, kind, value)\n"
            "SELECT id, 'person', v.value FROM browser_items,\n"
            "    (SELECT 'zeta' AS value UNION ALL SELECT 'Alpha' UNION ALL SELECT 'beta') AS v");
        // Rows of the first item far from its others, in the last range.
        for (const char *value : {"alpha", "Aardvark", "BETA"})
            raw.execute("INSERT INTO browser_item_terms (item_id, kind, value) VALUES (?, 'person', ?)",
                        first, value);
    }
    const auto itemsRead = [&](unsigned processors) {
        return CatalogConnection::open(database, [&](const auto &db) {
            return CatalogReading::readDocument(db, "x", {}, {processors, 16}).document.items;
        });
    };
    // The four-worker read is compared with a single-worker one, so the expected order does not
    // have to be worked out for 300 items. The one item whose rows lie far apart is then checked
    // by value.
    const std::vector<CatalogItem> parallel = itemsRead(4);
    EXPECT_TRUE(parallel == itemsRead(1));
    const auto found = std::find_if(parallel.begin(), parallel.end(),
                                    [&](const CatalogItem &item) { return item.id.uuidString() == first; });
    ASSERT_NE(found, parallel.end());
    // Sorting ignores the case of ASCII letters and keeps the stored order for ties. "Alpha" was
    // inserted before "alpha" and "beta" before "BETA", so joining the ranges in the wrong order
    // would swap them.
    EXPECT_EQ(found->people,
              (std::vector<std::string>{"Aardvark", "Alpha", "alpha", "beta", "BETA", "zeta"}));
}

// A writer that waits to commit keeps new connections from reading: the side connections hand
// their pieces back and the document is the snapshot of the reading connection, gaps in the
// rowids and all.
TEST(CatalogReading, ParallelReadKeepsTheReadingConnectionsSnapshot)
{
    testing::TemporaryDirectory folder;
    const auto database = makeCatalog(folder);
    const std::int64_t count = 5 * 4096;
    {
        SQLiteDatabase raw = openAsWriter(database);
        insertGeneratedItems(raw, count);
        // The holes are single rowids, such as 3 and 10, and one long stretch of 4001, so dividing
        // the rowids evenly does not divide the rows evenly. Rowid 1, which holds the last item in
        // order, stays and is changed below.
        raw.execute("DELETE FROM browser_items WHERE rowid % 7 = 3 OR rowid BETWEEN 5000 AND 9000");
    }
    const auto read = [&](unsigned workers) {
        return CatalogConnection::open(database, [&](const auto &db) {
            return CatalogReading::readDocument(db, "x", {}, {workers}).document.items;
        });
    };
    // The single-worker read is the reference for everything that follows. The check after it
    // shows that four workers cope with the gaps while no writer is about.
    const std::vector<CatalogItem> before = read(1);
    EXPECT_TRUE(read(4) == before);

    // The three flags fix the order of the two threads: the writer has made its change, the reader
    // lets it commit, the writer's commit is under way. The parallel read starts after the third.
    std::atomic<bool> inserted = false;
    std::atomic<bool> commit = false;
    std::atomic<bool> committing = false;
    std::vector<CatalogItem> during;
    std::exception_ptr writerFailure;
    // Declared after the flags and the exception pointer, so on an early exit its destructor joins
    // the thread while the things it refers to still exist.
    std::jthread writer;
    CatalogConnection::open(database, [&](const auto &db) {
        // The thread starts inside the callback, when the reading connection is already open, so
        // the commit has a reader to wait for.
        writer = std::jthread([&] {
            try {
                // Waits as long as the read takes, however slow the build.
                SQLiteDatabase raw = SQLiteDatabase::open(database, SQLiteDatabase::OpenMode::readWrite,
                                                          std::chrono::minutes(5));
                raw.registerConstantFunction(std::string(CatalogWriteGuard::capabilityFunctionName),
                                             CatalogWriteGuard::writerCapability);
                // This takes the reserved lock at once, which shuts out other writers but lets
                // readers go on. The update therefore goes through while the read is open, and the
                // commit is what has to wait.
                raw.executeScript("BEGIN IMMEDIATE");
                // One row: a larger change would spill to the file and so wait for the reader itself.
                raw.execute("UPDATE browser_items SET title = 'changed' WHERE sort_index = ?", count);
                inserted = true;
                while (!commit)
                    std::this_thread::yield();
                // The first call of the busy handler tells that the commit holds its pending lock
                // and waits for the reader's; it retries until the reader lets go.
                sqlite3_busy_handler(
                    raw.handle(),
                    [](void *waiting, int) {
                        // Returning 1 tells SQLite to try the lock again, while 0 would make the
                        // commit fail as busy. A connection has one busy handler, so this one
                        // replaces the waiting time set at opening.
                        static_cast<std::atomic<bool> *>(waiting)->store(true);
                        std::this_thread::yield();
                        return 1;
                    },
                    &committing);
                raw.executeScript("COMMIT"); // waits for the reader's lock, holding off new readers
                // Set here as well, in case the commit got its lock without calling the handler;
                // otherwise the reader would spin for ever.
                committing = true;
            } catch (...) {
                // An exception leaving the thread would end the program, so it is kept for the
                // main thread. Both flags are set so that neither waiting loop there hangs after a
                // failure.
                writerFailure = std::current_exception();
                inserted = true;
                committing = true;
            }
        });
        while (!inserted)
            std::this_thread::yield();
        commit = true;
        while (!committing)
            std::this_thread::yield();
        // The pending commit now keeps new connections from getting a read lock, so the side
        // connections cannot do their share and the reading connection has to supply their pieces
        // itself.
        during = CatalogReading::readDocument(db, "x", {}, {4}).document.items;
    });

    // The join comes first, as writerFailure may be read only after the thread has finished
    // writing it.
    writer.join();
    if (writerFailure)
        std::rethrow_exception(writerFailure);
    // The title changed by the writer must not appear in this read. The next check shows that the
    // change did arrive once the reader let go, and that it sits on the last item.
    EXPECT_TRUE(during == before);
    EXPECT_EQ(read(4).back().title, "changed");
}

// browser_items as a view over an indexed table, so that rows are produced one step at a time
// and the row at failingSortIndex fails its step with an integer overflow.
SQLiteDatabase makeFailingItemSource(const std::filesystem::path &database, std::int64_t rows,
                                     std::int64_t failingSortIndex)
{
    SQLiteDatabase db = SQLiteDatabase::open(database, SQLiteDatabase::OpenMode::readWriteCreate);
    // The index matters: it lets ORDER BY sort_index deliver rows one by one. Without it SQLite
    // would compute and sort the rows before returning the first, and the failure would come
    // before any chunk was filled.
    db.executeScript(
        "CREATE TABLE item_data (id TEXT, sort_index INTEGER, title TEXT, subtitle TEXT, volume_name TEXT,"
        " file_path TEXT, source_kind TEXT, source_name TEXT, preview_status TEXT, original_status TEXT,"
        " rating INTEGER, color_label TEXT, label_text TEXT, rotation_degrees INTEGER,"
        " is_flipped_horizontally BOOLEAN, is_flipped_vertically BOOLEAN, thumbnail_filename TEXT,"
        " metadata_json TEXT, item_json TEXT, represented_catalog_item_id TEXT, sidecar_path TEXT,"
        " metadata_sync_status TEXT, sidecar_last_read_at DOUBLE, sidecar_last_written_at DOUBLE,"
        " sidecar_modified_at DOUBLE, metadata_modified_at DOUBLE, filesystem_created_at DOUBLE,"
        " filesystem_modified_at DOUBLE, presentation_asset_role TEXT);"
        "CREATE INDEX item_data_order ON item_data (sort_index);");
    // The sort index runs forward from 0 here, so a failure at sort index f comes after exactly f
    // good rows.
    db.execute(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1)\n"
        "INSERT INTO item_data (id, sort_index, title, subtitle, source_kind, preview_status,\n"
        "    original_status, rating, rotation_degrees, is_flipped_horizontally, is_flipped_vertically,\n"
        "    metadata_json)\n"
        "SELECT printf('%08X-0000-4000-8000-%012X', i, i), i, 't', '', 'folderImport', '', '', 0, 0, 0, 0,\n"
        "    '{\"keywords\":[],\"loadedAt\":\"2024-05-01T12:20:00Z\"}' FROM n",
        rows);
    // The expression in the CASE yields the smallest 64-bit integer. It has no positive
    // counterpart, so abs raises an integer overflow when that row is computed.
    db.execute("CREATE VIEW browser_items AS SELECT id, sort_index, title, subtitle, volume_name, file_path,"
               " source_kind, source_name, preview_status, original_status,"
               " CASE WHEN sort_index = " +
               std::to_string(failingSortIndex) +
               " THEN abs(-9223372036854775807 - 1) ELSE rating END AS rating,"
               " color_label, label_text, rotation_degrees, is_flipped_horizontally, is_flipped_vertically,"
               " thumbnail_filename, metadata_json, item_json, represented_catalog_item_id, sidecar_path,"
               " metadata_sync_status, sidecar_last_read_at, sidecar_last_written_at, sidecar_modified_at,"
               " metadata_modified_at, filesystem_created_at, filesystem_modified_at, presentation_asset_role"
               " FROM item_data");
    return db;
}

TEST(CatalogReading, FailingRowStepWaitsForHandedOutChunksAndThrows)
{
    testing::TemporaryDirectory folder;
    for (const unsigned processors : {1U, 2U, 8U}) {
        SCOPED_TRACE(processors);
        SQLiteDatabase db = makeFailingItemSource(folder / ("items" + std::to_string(processors) + ".sqlite"),
                                                  5 * 4096, 3 * 4096 + 10);
        // The source fails in the middle, after several chunks are out.
        std::int64_t stepped = 0;
        // Steps through the source directly first, to show that it fails where intended: 3 * 4096
        // + 10 rows arrive, three full chunks and ten rows of the fourth. Without this a failure
        // on the first row would pass the test below unnoticed.
        SQLiteStatement probe = db.prepare("SELECT * FROM browser_items ORDER BY sort_index");
        const auto stepAll = [&] {
            while (probe.step())
                ++stepped;
        };
        EXPECT_THROW(stepAll(), SQLiteError);
        EXPECT_EQ(stepped, 3 * 4096 + 10);

        Phases phases;
        {
            // The overlays die right after the throw: a worker still using them would be caught by
            // the sanitizers.
            auto overlays = std::make_unique<CatalogReading::ItemOverlays>();
            for (int i = 0; i < 3 * 4096; ++i)
                overlays->keywordsByItemID[uuid(i)] = {"k"};
            EXPECT_THROW(CatalogReading::readItems(db, *overlays, recordInto(phases), {processors}),
                         SQLiteError);
        }
        // The decoding phase is announced with the number of rows, which a failed step leaves
        // unknown, so nothing was reported.
        EXPECT_TRUE(phases.empty());
    }
}

// Holds valid values for what the rules examine first, so a case below changes just the field it
// is about and the result can be put down to that change.
CatalogReading::RawItemRow baseRow()
{
    CatalogReading::RawItemRow raw;
    raw.id = uuid(1).uuidString();
    raw.sourceKind = "folderImport";
    raw.previewStatus = "Imported original";
    raw.originalStatus = "Original found";
    raw.title = "a.jpg";
    return raw;
}

TEST(CatalogReading, RowRulesTakeDefaultsForWhatTheyDoNotKnow)
{
    using Raw = CatalogReading::RawItemRow;
    // The first function alters a copy of the base row and the second looks at the item made from
    // it. The name goes into the trace so that a failure tells its case.
    struct Case {
        const char *name;
        std::function<void(Raw &)> change;
        std::function<void(const CatalogItem &)> check;
    };
    // Stored names are matched with their exact case, so "Red" and "Video" count as unknown.
    // Numbers are brought into range instead of being refused: ratings are limited to 0 through 5,
    // and rotations wrap at 360, so -90 becomes 270 and 720 becomes 0.
    const std::vector<Case> cases = {
        {"iView source without a name", [](Raw &r) { r.sourceKind = "iViewCatalog"; },
         [](const CatalogItem &i) {
             EXPECT_TRUE(i.source == CatalogItemSource::iViewCatalog("Saved iView catalog"));
         }},
        {"iView source with its name",
         [](Raw &r) {
             r.sourceKind = "iViewCatalog";
             r.sourceName = "Old";
         },
         [](const CatalogItem &i) { EXPECT_TRUE(i.source == CatalogItemSource::iViewCatalog("Old")); }},
        {"any other kind is a folder import and ignores the name",
         [](Raw &r) {
             // The kind differs from the known one in case alone, which is enough to make it a
             // folder import.
             r.sourceKind = "iviewcatalog";
             r.sourceName = "Old";
         },
         [](const CatalogItem &i) { EXPECT_TRUE(i.source == CatalogItemSource::folderImport()); }},
        {"unknown preview text, iView, thumbnail",
         [](Raw &r) {
             // For an iView item the unreadable status is replaced by what the row does tell,
             // namely whether it names a thumbnail.
             r.sourceKind = "iViewCatalog";
             r.previewStatus = "Weird";
             r.thumbnailFilename = "t.jpg";
         },
         [](const CatalogItem &i) {
             EXPECT_EQ(i.previewStatus, CatalogPreviewStatus::catalogThumbnailPresent);
         }},
        {"unknown preview text, iView, empty thumbnail",
         [](Raw &r) {
             // An empty file name counts as no thumbnail, both for choosing the status and in the
             // finished item, where it becomes an absent value.
             r.sourceKind = "iViewCatalog";
             r.previewStatus = "Weird";
             r.thumbnailFilename = "";
         },
         [](const CatalogItem &i) {
             EXPECT_EQ(i.previewStatus, CatalogPreviewStatus::catalogThumbnailMissing);
             EXPECT_EQ(i.thumbnailFilename, std::nullopt);
         }},
        {"unknown preview text, folder import", [](Raw &r) { r.previewStatus = "Weird"; },
         [](const CatalogItem &i) { EXPECT_EQ(i.previewStatus, CatalogPreviewStatus::importedOriginal); }},
        {"original unknown", [](Raw &r) { r.originalStatus = "Original unknown"; },
         [](const CatalogItem &i) { EXPECT_EQ(i.originalStatus, CatalogOriginalStatus::unknown); }},
        {"original offline, short text", [](Raw &r) { r.originalStatus = "offline"; },
         [](const CatalogItem &i) { EXPECT_EQ(i.originalStatus, CatalogOriginalStatus::offline); }},
        {"rating below 0", [](Raw &r) { r.rating = -3; },
         [](const CatalogItem &i) { EXPECT_EQ(i.rating, 0); }},
        {"rating above 5", [](Raw &r) { r.rating = 9; },
         [](const CatalogItem &i) { EXPECT_EQ(i.rating, 5); }},
        {"rotation -90", [](Raw &r) { r.rotationDegrees = -90; },
         [](const CatalogItem &i) { EXPECT_EQ(i.rotationDegrees, 270); }},
        {"rotation 720", [](Raw &r) { r.rotationDegrees = 720; },
         [](const CatalogItem &i) { EXPECT_EQ(i.rotationDegrees, 0); }},
        {"rotation 45 is not rounded", [](Raw &r) { r.rotationDegrees = 45; },
         [](const CatalogItem &i) { EXPECT_EQ(i.rotationDegrees, 45); }},
        {"colour label with a capital", [](Raw &r) { r.colorLabel = "Red"; },
         [](const CatalogItem &i) { EXPECT_EQ(i.colorLabel, std::nullopt); }},
        {"colour label grey", [](Raw &r) { r.colorLabel = "grey"; },
         [](const CatalogItem &i) { EXPECT_EQ(i.colorLabel, CatalogColorLabel::grey); }},
        {"sync status absent", [](Raw &) {},
         [](const CatalogItem &i) { EXPECT_EQ(i.metadataSyncStatus, CatalogMetadataSyncStatus::inSync); }},
        {"sync status unknown", [](Raw &r) { r.metadataSyncStatus = "later"; },
         [](const CatalogItem &i) { EXPECT_EQ(i.metadataSyncStatus, CatalogMetadataSyncStatus::inSync); }},
        {"sync status known", [](Raw &r) { r.metadataSyncStatus = "writeFailed"; },
         [](const CatalogItem &i) {
             EXPECT_EQ(i.metadataSyncStatus, CatalogMetadataSyncStatus::writeFailed);
         }},
        {"blank notes", [](Raw &r) { r.notes = " \n "; },
         [](const CatalogItem &i) { EXPECT_EQ(i.notes, std::nullopt); }},
        {"notes keep their spaces", [](Raw &r) { r.notes = " a "; },
         [](const CatalogItem &i) { EXPECT_EQ(i.notes, " a "); }},
        {"damaged metadata is kept as text", [](Raw &r) { r.metadataJSON = "{"; },
         [](const CatalogItem &i) {
             // The item survives metadata that cannot be decoded. The text is handed on in a field
             // of its own, so it is not mistaken for an item that never had metadata.
             EXPECT_FALSE(i.metadata.has_value());
             EXPECT_EQ(i.undecodedMetadataJSON, "{");
         }},
        {"presentation role video", [](Raw &r) { r.presentationAssetRole = "video"; },
         [](const CatalogItem &i) {
             EXPECT_EQ(i.presentationAssetRole, CatalogPresentationAssetRole::video);
         }},
        {"presentation role unknown", [](Raw &r) { r.presentationAssetRole = "Video"; },
         [](const CatalogItem &i) { EXPECT_EQ(i.presentationAssetRole, std::nullopt); }},
        {"represented item that is no UUID", [](Raw &r) { r.representedCatalogItemID = "nope"; },
         [](const CatalogItem &i) { EXPECT_EQ(i.representedCatalogItemID, std::nullopt); }},
        {"lower-case id", [](Raw &r) { r.id = "00010000-0000-4000-8000-00000000000a"; },
         [](const CatalogItem &i) { EXPECT_EQ(i.id.uuidString(), "00010000-0000-4000-8000-00000000000A"); }},
    };
    const CatalogJSONDecoder decoder = CatalogJSONDecoder::catalog();
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        Raw raw = baseRow();
        test.change(raw);
        const std::optional<CatalogItem> item = CatalogReading::makeItem(raw, decoder);
        // None of the odd values above may cost the item. The identifier is the exception, as the
        // last check shows: it has no default to fall back on, so the whole row is refused.
        ASSERT_TRUE(item.has_value());
        test.check(*item);
    }
    Raw noUuid = baseRow();
    noUuid.id = "nope";
    EXPECT_FALSE(CatalogReading::makeItem(noUuid, decoder).has_value());
}

// Hands the statement itself to makeItem, which looks the columns up by name, and skips refused
// rows as readItems does. It reads one table, so the items come without sets or terms.
std::vector<CatalogItem> itemsByName(SQLiteDatabase &db)
{
    std::vector<CatalogItem> items;
    SQLiteStatement rows = db.prepare("SELECT * FROM browser_items ORDER BY sort_index");
    while (rows.step()) {
        if (auto item = CatalogReading::makeItem(rows, CatalogJSONDecoder::catalog()))
            items.push_back(std::move(*item));
    }
    return items;
}

TEST(CatalogReading, ByNamePathGivesTheSameItemsAsThePositionalPath)
{
    testing::TemporaryDirectory folder;
    const auto database = folder / "catalog.sqlite";
    CatalogDocument document = testing::richDocument();
    // These six lists live in side tables, which neither way of reading consults here, so the
    // items are written without them.
    for (CatalogItem &item : document.items) {
        item.keywords.clear();
        item.people.clear();
        item.categories.clear();
        item.catalogSets.clear();
        item.catalogSetSortIndexes.clear();
        item.hierarchicalKeywords.clear();
    }
    CatalogConnection::openQueue(database,
                                 [&](const auto &db) { CatalogBulkWriter::writeAll(document, {}, 0, db); });
    SQLiteDatabase raw = openAsWriter(database);
    // The number 1e400 is valid JSON but too large for a double, so the metadata cannot be decoded
    // and its text must be kept. The other values need a rule each: limiting, wrapping, an empty
    // name and an unknown colour. Both ways must apply them alike.
    raw.execute(
        "UPDATE browser_items SET metadata_json = '{\"x\":1e400}', rating = 9, rotation_degrees = -90,"
        " thumbnail_filename = '', color_label = 'Red' WHERE sort_index = 1");

    const std::vector<CatalogItem> positional = CatalogReading::readItems(raw, {}).items;
    ASSERT_EQ(positional.size(), 3U);
    // Compares the two ways on the current schema first, so that a later difference could be put
    // down to the older table alone.
    EXPECT_TRUE(itemsByName(raw) == positional);
    EXPECT_EQ(positional[1].undecodedMetadataJSON, "{\"x\":1e400}");
    EXPECT_EQ(positional[1].rating, 5);

    // The same rows in a table of the first migration's columns only go the by-name way.
    const auto old = folder / "old.sqlite";
    {
        SQLiteDatabase oldDB = SQLiteDatabase::open(old, SQLiteDatabase::OpenMode::readWriteCreate);
        oldDB.execute("ATTACH DATABASE ? AS new", database.string());
        oldDB.executeScript(
            "CREATE TABLE browser_items AS SELECT id, sort_index, title, subtitle, volume_name,"
            " file_path, source_kind, source_name, preview_status, original_status, rating,"
            " color_label, label_text, rotation_degrees, is_flipped_horizontally,"
            " is_flipped_vertically, thumbnail_filename, metadata_json, item_json"
            " FROM new.browser_items");
    }
    // The older table has no such columns and yields absent values for them. Emptying them in the
    // full table makes the two reads comparable item by item.
    raw.executeScript(
        "UPDATE browser_items SET represented_catalog_item_id = NULL, sidecar_path = NULL,"
        " metadata_sync_status = NULL, sidecar_last_read_at = NULL, sidecar_last_written_at = NULL,"
        " sidecar_modified_at = NULL, metadata_modified_at = NULL, filesystem_created_at = NULL,"
        " filesystem_modified_at = NULL, presentation_asset_role = NULL,"
        " original_relative_path = NULL, original_content_sha256 = NULL, notes = NULL");
    SQLiteDatabase oldDB = SQLiteDatabase::open(old, SQLiteDatabase::OpenMode::readOnly);
    Phases phases;
    const std::vector<CatalogItem> byName = CatalogReading::readItems(oldDB, {}, recordInto(phases)).items;
    // Reading by name announces its decoding phase with the row count too, so a caller sees the
    // same progress either way.
    EXPECT_EQ(phases, (Phases{{"Decoding items", 3}}));
    ASSERT_EQ(byName.size(), 3U);
    EXPECT_EQ(byName[0].sidecarPath, std::nullopt);
    EXPECT_EQ(byName[0].presentationAssetRole, std::nullopt);
    EXPECT_EQ(byName[0].representedCatalogItemID, std::nullopt);
    EXPECT_EQ(byName[0].sidecarLastReadAt, std::nullopt);
    EXPECT_TRUE(byName == CatalogReading::readItems(raw, {}).items);
}

TEST(CatalogReading, UpperCaseColumnNamesDecodeTheSame)
{
    testing::TemporaryDirectory folder;
    const auto database = folder / "catalog.sqlite";
    CatalogConnection::openQueue(
        database, [&](const auto &db) { CatalogBulkWriter::writeAll(testing::richDocument(), {}, 0, db); });
    SQLiteDatabase raw = openAsWriter(database);
    const std::vector<CatalogItem> lower = CatalogReading::readItems(raw, {}).items;

    SQLiteDatabase upper =
        SQLiteDatabase::open(folder / "upper.sqlite", SQLiteDatabase::OpenMode::readWriteCreate);
    upper.execute("ATTACH DATABASE ? AS source", database.string());
    std::string columns;
    // The second argument names the attached database, since the new file has no such table yet.
    SQLiteStatement info = upper.prepare("SELECT name FROM pragma_table_info('browser_items', 'source')");
    while (info.step()) {
        std::string name = info.textAt(0);
        std::string shouted = name;
        // The cast to unsigned char is required, because toupper is undefined for negative values
        // other than EOF.
        for (char &c : shouted)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Gives entries such as "id AS ID, sort_index AS SORT_INDEX". SQLite treats the two
        // spellings as the same column but reports the one it was created with, so code that
        // compares reported names has to ignore case.
        columns += (columns.empty() ? "" : ", ") + name + " AS " + shouted;
    }
    upper.executeScript("CREATE TABLE browser_items AS SELECT " + columns + " FROM source.browser_items");
    const std::vector<CatalogItem> shouted = CatalogReading::readItems(upper, {}).items;
    ASSERT_EQ(shouted.size(), 3U);
    EXPECT_TRUE(shouted == lower);
}

TEST(CatalogReading, SideTablesComeBackSortedAndIgnoreRowsWithoutUuid)
{
    testing::TemporaryDirectory folder;
    const auto database = makeCatalog(folder);
    SQLiteDatabase raw = openAsWriter(database);
    // The second row has the id "not-a-uuid", so the side rows inserted below for that id belong
    // to an existing item row.
    insertGeneratedItems(raw, 2, 1);
    const std::string id = uuid(0).uuidString();
    // The last but two of these begins with a two-byte UTF-8 letter. Its bytes lie above ASCII and
    // are not folded, so it sorts after "zebra" and not next to "Apple".
    for (const char *value : {"zebra", "Apple", "mango", "\xC3\x84rger", "b", "B"})
        raw.execute("INSERT INTO browser_item_terms (item_id, kind, value) VALUES (?, 'person', ?)", id,
                    value);
    raw.execute(
        "INSERT INTO browser_item_terms (item_id, kind, value) VALUES ('not-a-uuid', 'person', 'Lost')");
    raw.executeScript("INSERT INTO catalog_sets (path) VALUES ('b'), ('A');");
    // A membership without a sort index: the item belongs to the set, but the map of sort indexes
    // must have no entry for it, not a zero.
    raw.execute("INSERT INTO browser_item_catalog_sets (item_id, path, sort_index) VALUES (?, 'b', NULL)",
                id);
    raw.execute("INSERT INTO browser_item_catalog_sets (item_id, path, sort_index) VALUES (?, 'A', 2)", id);
    raw.execute(
        "INSERT INTO browser_item_catalog_sets (item_id, path, sort_index) VALUES ('not-a-uuid', 'A', 1)");

    // The map holds one key, because the term stored for the id that is no UUID is left out and
    // not reported as an error.
    const auto people = CatalogReading::readItemTerms(testing::readerOf(raw), "person");
    EXPECT_EQ(people.size(), 1U);
    // Case-insensitive for ASCII letters only, like SQLite's NOCASE; ties in stored order.
    EXPECT_EQ(people.at(uuid(0)),
              (std::vector<std::string>{"Apple", "b", "B", "mango", "zebra", "\xC3\x84rger"}));
    const auto sets = CatalogReading::readItemCatalogSets(testing::readerOf(raw));
    EXPECT_EQ(sets.size(), 1U);
    // The rows were inserted with "b" first, so this order is the reader's sorting and not that of
    // the table.
    EXPECT_EQ(sets.at(uuid(0)), (std::vector<std::string>{"A", "b"}));
    const auto indexes = CatalogReading::readItemCatalogSetSortIndexes(testing::readerOf(raw));
    EXPECT_EQ(indexes.size(), 1U);
    EXPECT_EQ(indexes.at(uuid(0)), (std::map<std::string, std::int64_t>{{"A", 2}}));

    // The one-pass read of all six maps gives what the single readers give.
    const CatalogReading::ItemOverlays overlays = CatalogReading::readItemOverlays(raw);
    EXPECT_EQ(overlays.peopleByItemID, people);
    EXPECT_EQ(overlays.catalogSetsByItemID, sets);
    EXPECT_EQ(overlays.catalogSetSortIndexesByItemID, indexes);
    // With two rows the generator gives one keyword, "tag 2" for row 0. The sort index of the
    // other row, 1, does not match the remainder.
    EXPECT_EQ(overlays.keywordsByItemID, CatalogReading::readItemTerms(testing::readerOf(raw), "keyword"));
    EXPECT_TRUE(overlays.categoriesByItemID.empty());

    const std::vector<CatalogItem> items = CatalogReading::readItems(raw, overlays).items;
    // The overlays are matched to the items by id. The item row with the bad id is dropped here
    // just as its side rows were dropped above.
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].people, people.at(uuid(0)));
    EXPECT_EQ(items[0].catalogSets, (std::vector<std::string>{"A", "b"}));
    EXPECT_TRUE(items[0].hierarchicalKeywords.empty());
}

TEST(CatalogReading, PresentationsGrantsAndAssetsAreReadLeniently)
{
    testing::TemporaryDirectory folder;
    const auto database = makeCatalog(folder);
    {
        SQLiteDatabase raw = openAsWriter(database);
        // The name is present but empty and the settings are no JSON. The two are treated
        // differently: the empty name stands, while the unreadable settings turn into defaults.
        raw.execute(
            "INSERT INTO catalog_metadata (id, name, saved_at, schema_version, slideshow_settings_json)"
            " VALUES ('main', '', 0, 10, 'not json')");
        const char *insert = "INSERT INTO slideshows (id, title, group_path, kind, layout, settings_json,"
                             " created_at, modified_at) VALUES (?, 'Same', ?, ?, ?, ?, 1, 2)";
        // The three usable slideshows share a title, so the group decides their order. The
        // interval of 0.25 seconds is below what the reader returns and comes back as 1.
        raw.execute(insert, uuid(1).uuidString(), "b", "manual", "linear", "{\"intervalSeconds\":0.25}");
        // No group, a kind and layout spelled with capitals, and damaged settings. The slideshow
        // is kept and each of these takes its default, so it comes back as a manual, linear one.
        raw.execute(insert, uuid(2).uuidString(), nullptr, "Smart", "Matrix", "{");
        raw.execute(insert, uuid(3).uuidString(), "A", "smart", "matrix", "{}");
        raw.execute(insert, "not-a-uuid", "A", "manual", "linear", "{}");
        const char *entry =
            "INSERT INTO slideshow_items (slideshow_id, entry_id, item_id, sort_index, caption,"
            " matrix_row, matrix_column) VALUES (?, ?, ?, ?, ?, ?, ?)";
        // An entry with no identifier of its own and with blanks around the caption. It stays in
        // the list with the caption trimmed, but its matrix position is not returned for this
        // linear slideshow.
        raw.execute(entry, uuid(1).uuidString(), nullptr, uuid(50).uuidString(), 0, "  hi ", 3, 3);
        // An entry whose item id is no UUID points at nothing and is dropped, leaving two of the
        // three. The blank caption of the next one becomes an absent caption.
        raw.execute(entry, uuid(1).uuidString(), uuid(61).uuidString(), "nope", 1, nullptr, nullptr, nullptr);
        raw.execute(entry, uuid(1).uuidString(), uuid(62).uuidString(), uuid(51).uuidString(), 2, "  ",
                    nullptr, nullptr);
        raw.execute(entry, "not-a-uuid", uuid(63).uuidString(), uuid(51).uuidString(), 0, nullptr, nullptr,
                    nullptr);
        const char *grant =
            "INSERT INTO original_folder_access_grants (id, folder_path, bookmark_data_base64,"
            " created_at, modified_at) VALUES (?, ?, 'b', 1, 2)";
        // The folder path is normalised while reading and comes back as "/a/c". The grant after it
        // has an id that is no UUID and is left out.
        raw.execute(grant, uuid(70).uuidString(), "/a/./b/../c/");
        raw.execute(grant, "nope", "/z");
        const char *asset =
            "INSERT INTO presentation_assets (item_id, asset_role, filename, media_type,"
            " pixel_width, pixel_height, byte_count, source_fingerprint, generated_at, source_kind)"
            " VALUES (?, ?, 'f', 'm', NULL, 2, 3, 'fp', 4, ?)";
        // An unknown source kind is replaced by "original" and the asset stays. An unknown role,
        // as in the next row, costs the asset, as does an item id that is no UUID, so one of the
        // three remains.
        raw.execute(asset, uuid(80).uuidString(), "video", "weird");
        raw.execute(asset, uuid(81).uuidString(), "poster", "original");
        raw.execute(asset, "nope", "video", "original");
    }

    // Kept as a function because it runs twice: the second read shows which values are stored and
    // which are made up while reading.
    const auto readAll = [&] {
        return CatalogConnection::open(database, [](const auto &db) {
            return std::make_pair(CatalogReading::readDocument(db, "Fallback").document,
                                  CatalogReading::readPresentationAssets(db));
        });
    };
    const auto [document, assets] = readAll();
    EXPECT_EQ(document.name, ""); // stored empty, so not the default
    EXPECT_TRUE(document.slideshowSettings == CatalogSlideshowSettings{});

    // The slideshow without a group comes first, then group "A", then "b". They were inserted as
    // 1, 2, 3 and come back as 2, 3, 1.
    ASSERT_EQ(document.savedSlideshows.size(), 3U);
    const CatalogSlideshow &ungrouped = document.savedSlideshows[0];
    EXPECT_EQ(ungrouped.id, uuid(2));
    EXPECT_EQ(ungrouped.kind, CatalogSlideshowKind::manual);
    EXPECT_EQ(ungrouped.layout, CatalogSlideshowLayout::linear);
    EXPECT_TRUE(ungrouped.settings == CatalogSlideshowSettings{});
    EXPECT_EQ(document.savedSlideshows[1].id, uuid(3));
    EXPECT_EQ(document.savedSlideshows[1].kind, CatalogSlideshowKind::smart);
    EXPECT_EQ(document.savedSlideshows[1].layout, CatalogSlideshowLayout::matrix);
    const CatalogSlideshow &grouped = document.savedSlideshows[2];
    EXPECT_EQ(grouped.id, uuid(1));
    EXPECT_EQ(grouped.settings.intervalSeconds, 1.0);
    ASSERT_EQ(grouped.items.size(), 2U);
    EXPECT_EQ(grouped.items[0].itemID, uuid(50));
    EXPECT_EQ(grouped.items[0].caption, "hi");
    EXPECT_EQ(grouped.items[0].row, std::nullopt);
    EXPECT_EQ(grouped.items[1].id, uuid(62));
    EXPECT_EQ(grouped.items[1].caption, std::nullopt);
    // An entry without a stored identifier gets a new one on every read.
    EXPECT_NE(readAll().first.savedSlideshows[2].items[0].id, grouped.items[0].id);

    ASSERT_EQ(document.folderAccessGrants.size(), 1U);
    EXPECT_EQ(document.folderAccessGrants[0].folderPath, "/a/c");

    ASSERT_EQ(assets.size(), 1U);
    EXPECT_EQ(assets[0].itemID, uuid(80));
    EXPECT_EQ(assets[0].sourceKind, CatalogPresentationAssetSourceKind::original);
    EXPECT_EQ(assets[0].pixelWidth, std::nullopt);
    EXPECT_EQ(assets[0].pixelHeight, 2);
}

TEST(CatalogReading, OlderCatalogsWithoutOptionalTablesAndColumnsRead)
{
    testing::TemporaryDirectory folder;
    const auto database = folder / "catalog.sqlite";
    CatalogDocument document = testing::richDocument();
    // The table for smart sets is dropped below, so the document is written without them.
    document.smartSets.clear();
    CatalogConnection::openQueue(database,
                                 [&](const auto &db) { CatalogBulkWriter::writeAll(document, {}, 0, db); });
    {
        // What a writer that stopped before the optional migrations leaves behind.
        SQLiteDatabase raw = openAsWriter(database);
        // The migration records go together with the tables and columns they stand for, so the
        // file's own account of its schema agrees with what it contains.
        raw.executeScript(
            "DROP TABLE smart_catalog_sets;"
            "ALTER TABLE browser_items DROP COLUMN notes;"
            "ALTER TABLE browser_items DROP COLUMN original_relative_path;"
            "ALTER TABLE browser_items DROP COLUMN original_content_sha256;"
            "DELETE FROM grdb_migrations WHERE identifier IN ('v12_portable_originals',"
            " 'v12_original_content_fingerprint', 'v13_smart_catalog_sets', 'v14_item_notes');");
    }
    // Reading must not depend on the four removed migrations. If the catalog were refused here,
    // the read below would say nothing about leniency towards missing columns.
    ASSERT_TRUE(CatalogConnection::isReadyForReadOnlyAccess(database));
    const CatalogDocument read = CatalogConnection::open(
        database, [](const auto &db) { return CatalogReading::readDocument(db, "x").document; });
    ASSERT_EQ(read.items.size(), 3U);
    EXPECT_EQ(read.items[0].notes, std::nullopt);
    EXPECT_EQ(read.items[0].originalRelativePath, std::nullopt);
    EXPECT_EQ(read.items[0].originalContentSHA256, std::nullopt);
    // The terms still reach their items, so the shorter item table does not disturb the side
    // tables.
    EXPECT_EQ(read.items[0].keywords, (std::vector<std::string>{"Apple", "mango", "zebra"}));
    EXPECT_TRUE(read.smartSets.empty());

    // Neither of the tables from the early migrations is needed either.
    SQLiteDatabase bare =
        SQLiteDatabase::open(folder / "bare.sqlite", SQLiteDatabase::OpenMode::readWriteCreate);
    // The file has no tables at all. Each reader answers with an empty list where a query on the
    // missing table would raise an error.
    EXPECT_TRUE(CatalogReading::readCatalogFolderPaths(testing::readerOf(bare)).empty());
    EXPECT_TRUE(CatalogReading::readPresentationAssets(testing::readerOf(bare)).empty());
}

// A catalog of count items with metadata, written as a save writes it, then read in parallel.
std::filesystem::path savedCatalog(const testing::TemporaryDirectory &folder, int count)
{
    const auto database = makeCatalog(folder);
    CatalogDocument document;
    // The ids start at uuid(1), and each caption contains the item's number, so no two stored
    // metadata texts are alike. The tests below also count on the rows having rowids from 1 to
    // count.
    for (int n = 0; n < count; ++n) {
        CatalogItem item;
        item.id = uuid(n + 1);
        item.title = "IMG_" + std::to_string(n);
        item.keywords = {"sea"};
        item.catalogSets = {"Trips"};
        CatalogItemMetadata metadata = testing::richMetadata();
        metadata.caption = "frame " + std::to_string(n);
        item.metadata = metadata;
        document.items.push_back(std::move(item));
    }
    document.catalogSetPaths = {"Trips"};
    CatalogConnection::openQueue(
        database, [&](const auto &db) { CatalogBulkWriter::writeAll(document, {}, 1714600000, db); });
    return database;
}

CatalogReading::ReadResult readInParallel(const std::filesystem::path &database)
{
    return CatalogConnection::open(database, [&](const auto &db) {
        return CatalogReading::readDocument(db, "x", {}, {4, 16});
    });
}

// The read vouches for a stored metadata text (so that a save may keep it) exactly when it is the
// text the record read from it encodes to.
TEST(CatalogReading, MetadataTextsAreVouchedForExactlyWhenTheyAreTheirRecordsEncoding)
{
    testing::TemporaryDirectory folder;
    const auto database = savedCatalog(folder, 60);
    const std::string loaded = R"("loadedAt":"2024-05-01T12:20:00Z")";
    // Several texts carry the same values in another spelling: other key order, an added space,
    // 2.80 for 2.8, an escaped letter, 1e3 for a whole number. They decode to equal records, but
    // at most one spelling can be what the encoder writes, so the bytes have to match and not just
    // the values.
    const std::vector<std::string> texts{
        R"({"keywords":[],)" + loaded + "}",
        R"({"keywords":[],)" + loaded + R"(,"zz":[1,{"a":"\u0001"}]})",
        "{" + loaded + R"(,"keywords":[]})",
        R"({"keywords": [],)" + loaded + "}",
        R"({"aperture":2.80,"keywords":[],)" + loaded + "}",
        R"({"aperture":2.8,"keywords":[],)" + loaded + "}",
        R"({"keywords":[],"loadedAt":"2024-05-01T12:20:00.5Z"})",
        R"({"keywords":[],)" + loaded + R"(,"title":"a\/b"})",
        R"({"keywords":[],)" + loaded + R"(,"title":"\u0041"})",
        R"({"keywords":[],)" + loaded + R"(,"title":null})",
        R"({"keywords":[],"keywords":[],)" + loaded + "}",
        "{" + loaded + "}",
        R"({"fileSizeBytes":1e3,"keywords":[],)" + loaded + "}",
        R"({"keywords":[],)" + loaded + R"(,"zz":1.0})",
        R"({"keywords":[],)" + loaded +
            R"(,"familyReview":{"childID":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
            R"("reviewedAt":"2024-05-01T12:20:00Z","status":"accepted"}})",
    };
    {
        SQLiteDatabase raw = openAsWriter(database);
        for (std::size_t index = 0; index < texts.size(); ++index) {
            // Text 0 goes to rowid 1, text 1 to rowid 4, and the last of the fifteen to rowid 43.
            // The replaced rows thus lie among untouched ones and stay within the 60.
            raw.execute("UPDATE browser_items SET metadata_json = ? WHERE rowid = ?", texts[index],
                        static_cast<std::int64_t>(3 * index + 1));
        }
    }
    const CatalogReading::ReadResult read = readInParallel(database);
    const detail::CatalogRowDigestData *rows = detail::CatalogRowDigestAccess::data(read.rows);
    // A missing digest would leave nothing to compare, and it would be dereferenced in the loop.
    ASSERT_NE(rows, nullptr);
    SQLiteDatabase raw = SQLiteDatabase::open(database, SQLiteDatabase::OpenMode::readOnly);
    int vouched = 0;
    for (const CatalogItem &item : read.document.items) {
        SCOPED_TRACE(item.title);
        // The text is fetched again on a connection of its own, so the expectation rests on what
        // is stored and not on what the parallel read remembers.
        const std::optional<std::string> stored =
            raw.textValue("SELECT metadata_json FROM browser_items WHERE id = ?", item.id.uuidString());
        ASSERT_TRUE(stored && item.metadata);
        const std::optional<std::uint64_t> record = item.metadata.packedHash();
        // Works out the answer the long way: encode the decoded record again and compare it with
        // the stored text byte for byte.
        const bool canonical = record && *stored == item.metadata.unpackedCopy()->jsonText();
        const detail::StoredItemRows *entry = detail::findStoredItem(rows->items, item.id);
        ASSERT_NE(entry, nullptr);
        // Checks both directions at once: a canonical text must carry the hash of its record, and
        // any other must carry none.
        EXPECT_EQ(entry->metadataRecord, canonical ? record : std::nullopt) << *stored;
        vouched += canonical;
    }
    // The rows a save wrote and the three canonical texts among the replaced ones.
    EXPECT_EQ(vouched, 60 - static_cast<int>(texts.size()) + 3);
}

// Side rows the digest cannot give to exactly one item, and ids not in the form a save writes,
// leave no digest: the next save writes everything.
TEST(CatalogReading, RowDigestIsLeftOutWhenSideRowsOrIDsAreNotAsASaveWritesThem)
{
    // Each statement spoils one row of an otherwise freshly saved catalog. The first picks an id
    // containing a letter from A to F, since lower() would leave an id of digits unchanged. In the
    // last, x'41' holds the byte of "A" but is a blob and not a text.
    const std::vector<std::pair<const char *, const char *>> cases{
        {"a term row of an item id in lower case",
         "INSERT INTO browser_item_terms (item_id, kind, value) "
         "SELECT lower(id), 'keyword', 'lower' FROM browser_items WHERE id GLOB '*[A-F]*' LIMIT 1"},
        {"a term row of no item", "INSERT INTO browser_item_terms (item_id, kind, value) "
                                  "VALUES ('FFFFFFFF-0000-4000-8000-000000000000', 'person', 'Ann')"},
        {"a membership row of no item", "INSERT INTO browser_item_catalog_sets (item_id, path, sort_index) "
                                        "VALUES ('FFFFFFFF-0000-4000-8000-000000000000', 'Trips', 1)"},
        {"a membership row that is no UUID", "INSERT INTO browser_item_catalog_sets (item_id, path) "
                                             "VALUES ('not-a-uuid', 'Trips')"},
        {"an item id in lower case",
         "UPDATE browser_items SET id = lower(id) WHERE rowid = (SELECT max(rowid) FROM browser_items)"},
        {"a term value stored as a blob", "UPDATE browser_item_terms SET value = x'41' WHERE rowid = (SELECT "
                                          "max(rowid) FROM browser_item_terms)"},
    };
    {
        testing::TemporaryDirectory folder;
        // An untouched catalog does give a digest. Without this check the cases below would also
        // pass if the reader never produced one.
        EXPECT_FALSE(readInParallel(savedCatalog(folder, 60)).rows.empty());
    }
    for (const auto &[name, tampering] : cases) {
        SCOPED_TRACE(name);
        testing::TemporaryDirectory folder;
        const auto database = savedCatalog(folder, 60);
        {
            SQLiteDatabase raw = openAsWriter(database);
            raw.executeScript("PRAGMA foreign_keys = OFF");
            raw.executeScript(tampering);
        }
        EXPECT_TRUE(readInParallel(database).rows.empty());
    }
}

} // namespace
} // namespace pondlark
