// The full writer: what a save stores, that the reader gives it back, and that a failed save
// changes nothing.
#include "database/CatalogBulkWriter.h"

#include "CatalogTestSupport.h"
#include "database/CatalogConnection.h"
#include "database/CatalogHandleAccess.h"
#include "database/CatalogPackageError.h"
#include "database/CatalogReading.h"
#include "support/TemporaryDirectory.h"

#include <cmath>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::openAsWriter;
using testing::uuid;

// openQueue runs the work inside a transaction, so an exception out of writeAll leaves the catalog
// as it was. The save time is fixed so that saved_at can be compared exactly: its half second has
// an exact binary form. Leaving out the assets saves an empty list, which clears those of an
// earlier save.
void save(const std::filesystem::path &database, const CatalogDocument &document,
          const std::vector<CatalogPresentationAsset> &assets = {})
{
    CatalogConnection::openQueue(
        database, [&](const auto &db) { CatalogBulkWriter::writeAll(document, assets, 1714600000.5, db); });
}

// Returns the reader's whole result, because the test of undecodable metadata needs the statistics
// beside the document.
CatalogReading::ReadResult loadWithStatistics(const std::filesystem::path &database)
{
    return CatalogConnection::open(
        database, [&](const CatalogReadHandle &db) { return CatalogReading::readDocument(db, "Default"); });
}

CatalogDocument load(const std::filesystem::path &database)
{
    return loadWithStatistics(database).document;
}

// Lists names in sorted order, since a directory iterator promises none. A result of just
// "catalog.sqlite" shows that no "-wal", "-shm" or "-journal" was left beside it.
std::vector<std::string> filesIn(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Asks the table directly by SQL. A missing row gives -1, which matches none of the expected
// requirements 10, 11 and 12, so the comparison fails instead of the lookup.
std::int64_t minimumWriter(const std::filesystem::path &database)
{
    SQLiteDatabase raw = openAsWriter(database);
    return raw.int64Value("SELECT minimum_writer FROM catalog_write_requirements WHERE id = 1").value_or(-1);
}

// Compares with expectedAfterRoundTrip(document) and not with the document itself, because a save
// stores some values in normalised form, such as a set path " B " as "B".
TEST(CatalogBulkWriter, RichDocumentReadsBackAsWrittenAndLeavesOneFile)
{
    testing::TemporaryDirectory folder;
    const auto database = folder / "catalog.sqlite";
    const CatalogDocument document = testing::richDocument();
    save(database, document, testing::richAssets());
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"catalog.sqlite"});

    const CatalogDocument read = load(database);
    const CatalogDocument expected = testing::expectedAfterRoundTrip(document);
    // Must stop the test on a mismatch: the loop below indexes read.items by the expected size and
    // would run past the end of a shorter list.
    ASSERT_EQ(read.items.size(), expected.items.size());
    for (std::size_t index = 0; index < expected.items.size(); ++index)
        EXPECT_TRUE(read.items[index] == expected.items[index]) << "item " << index;
    // The parts are compared one by one so that a failure names the part. The comparison of whole
    // documents after them covers the fields not listed.
    EXPECT_EQ(read.catalogSetPaths, expected.catalogSetPaths);
    EXPECT_EQ(read.catalogFolderPaths, expected.catalogFolderPaths);
    EXPECT_TRUE(read.savedSlideshows == expected.savedSlideshows);
    EXPECT_TRUE(read.folderAccessGrants == expected.folderAccessGrants);
    EXPECT_TRUE(read.smartSets == expected.smartSets);
    EXPECT_TRUE(read == expected);

    const auto assets = CatalogConnection::open(database, CatalogReading::readPresentationAssets);
    EXPECT_TRUE(assets == testing::richAssets());
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"catalog.sqlite"});
    // "delete" is SQLite's rollback-journal mode. A file left in write-ahead-log mode would answer
    // "wal" here and could need side files again.
    SQLiteDatabase raw = SQLiteDatabase::open(database, SQLiteDatabase::OpenMode::readOnly);
    EXPECT_EQ(raw.textValue("PRAGMA journal_mode"), "delete");

    // A second save of what was read stores the same rows again.
    save(database, read, assets);
    // This time the result must equal what was read, with no adjusted expectation: one round trip
    // settles the normalising, and a second may change nothing.
    EXPECT_TRUE(load(database) == read);
}

// The last item repeats the id of the first, so the save clashes with a row of its own and not
// with old content. The old rows must be back afterwards.
TEST(CatalogBulkWriter, FailingSaveKeepsThePreviousContent)
{
    testing::TemporaryDirectory folder;
    const auto database = folder / "catalog.sqlite";
    const CatalogDocument document = testing::richDocument();
    save(database, document, testing::richAssets());

    CatalogDocument clashing = document;
    // The new name makes a partly kept save visible even where its items look like the old ones.
    clashing.name = "Changed";
    clashing.items.push_back(clashing.items.front());
    EXPECT_THROW(save(database, clashing), SQLiteError);
    EXPECT_TRUE(load(database) == testing::expectedAfterRoundTrip(document));
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"catalog.sqlite"});
}

// Items 2500 and 4000 both fail, each in another field, so the coding path tells which failure was
// reported. It must be the earlier item's, whichever thread finishes first.
TEST(CatalogBulkWriter, MetadataEncodedOnSeveralThreadsFailsTheSaveAtItsFirstBadItem)
{
    testing::TemporaryDirectory folder;
    const auto database = folder / "catalog.sqlite";
    const CatalogDocument document = testing::richDocument();
    save(database, document, testing::richAssets());

    // Enough items for the encoding to be spread over threads; two of them cannot be written.
    CatalogDocument large = document;
    // A copy, not a reference: push_back below may move the vector's storage, which would leave a
    // reference to its first item dangling.
    const CatalogItem model = large.items.front();
    for (int n = 0; n < 5000; ++n) {
        CatalogItem item = model;
        // Each copy needs its own id, or the save would fail on duplicate ids instead of on the
        // dates.
        item.id = Uuid::random();
        CatalogItemMetadata metadata = testing::richMetadata();
        // JSON has no number or date for NaN or infinity, so these two values cannot be encoded.
        if (n == 2500)
            metadata.captureDate = std::nan("");
        if (n == 4000)
            metadata.loadedAt = INFINITY;
        item.metadata = metadata;
        large.items.push_back(std::move(item));
    }
    try {
        save(database, large);
        FAIL() << "a date that has no JSON form must fail the save";
    } catch (const CatalogEncodingError &error) {
        // "loadedAt" here would mean that the later item's error had won.
        EXPECT_EQ(error.codingPath(), JSONCodingPath{"captureDate"});
    }
    EXPECT_TRUE(load(database) == testing::expectedAfterRoundTrip(document));

    // The added items follow the document's own. With its three items, the one made at n = 2500
    // stands at index 2503 and the one at n = 4000 at index 4003.
    const std::size_t first = document.items.size();
    large.items[first + 2500].metadata = testing::richMetadata();
    large.items[first + 4000].metadata = testing::richMetadata();
    // With just those two items repaired the same document saves, which shows that nothing else in
    // it caused the failure.
    save(database, large);
    EXPECT_EQ(load(database).items.size(), large.items.size());
}

// Reads the columns with plain SQL instead of the catalog reader, so that a mistake made alike in
// writing and reading cannot cancel itself out.
TEST(CatalogBulkWriter, ItemRowsFollowTheStoredMapping)
{
    testing::TemporaryDirectory folder;
    const auto database = folder / "catalog.sqlite";
    save(database, testing::richDocument());
    SQLiteDatabase raw = openAsWriter(database);

    // The IS NULL column gives 1 for an item without metadata and 0 for one with it. The ORDER BY
    // is needed because the rows are checked by position.
    SQLiteStatement rows =
        raw.prepare("SELECT sort_index, source_kind, source_name, preview_status, original_status, "
                    "metadata_json IS NULL, item_json, notes, metadata_sync_status, color_label "
                    "FROM browser_items ORDER BY sort_index");
    // Column values are defined only while the statement stands on a row, so a missing row has to
    // end the test here.
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.int64At(0), 0);
    EXPECT_EQ(rows.textAt(1), "iViewCatalog");
    EXPECT_EQ(rows.textAt(2), "Old catalog");
    EXPECT_EQ(rows.textAt(3), "Catalog thumbnail present");
    EXPECT_EQ(rows.textAt(4), "Original found");
    EXPECT_EQ(rows.int64At(5), 0);
    EXPECT_EQ(rows.textAt(6), "{}");
    // Notes keep their surrounding white space. Only notes made up entirely of white space are
    // turned into NULL, as a case of the next test shows.
    EXPECT_EQ(rows.textAt(7), "  look again \n");
    EXPECT_EQ(rows.textAt(8), "sidecarNewer");
    EXPECT_EQ(rows.textAt(9), "grey");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.int64At(0), 1);
    EXPECT_EQ(rows.textAt(1), "folderImport");
    // Absent values of the second item, here its source name and below its notes and colour label,
    // are stored as NULL and not as empty text.
    EXPECT_TRUE(rows.isNull(2));
    EXPECT_EQ(rows.textAt(3), "Imported original");
    EXPECT_EQ(rows.textAt(4), "Original unknown");
    EXPECT_EQ(rows.int64At(5), 1);
    EXPECT_EQ(rows.textAt(6), "{}");
    EXPECT_TRUE(rows.isNull(7));
    EXPECT_EQ(rows.textAt(8), "inSync");
    EXPECT_TRUE(rows.isNull(9));

    // Metadata as the catalog encoder writes it: sorted keys, ISO dates, slashes as they are.
    EXPECT_EQ(raw.textValue("SELECT metadata_json FROM browser_items WHERE sort_index = 2"),
              R"({"keywords":[],"loadedAt":"2024-05-01T12:20:00Z"})");
    EXPECT_NE(raw.textValue("SELECT metadata_json FROM browser_items WHERE sort_index = 0")
                  ->find(R"("sourcePath":"/Volumes/Photos/2024/rome.jpg")"),
              std::string::npos);

    // The first item naming a volume decides its row.
    SQLiteStatement volumes = raw.prepare("SELECT name, last_seen_mount_point FROM volumes");
    ASSERT_TRUE(volumes.step());
    EXPECT_EQ(volumes.textAt(0), "Photos");
    EXPECT_EQ(volumes.textAt(1), "/Volumes/Photos/2024");
    // One row in all: further items on the same volume add none.
    EXPECT_FALSE(volumes.step());

    SQLiteStatement metadata = raw.prepare(
        "SELECT id, name, saved_at, schema_version, slideshow_settings_json FROM catalog_metadata");
    ASSERT_TRUE(metadata.step());
    EXPECT_EQ(metadata.textAt(0), "main");
    EXPECT_EQ(metadata.textAt(1), "Holidays");
    EXPECT_EQ(metadata.doubleAt(2), 1714600000.5);
    // The schema version is separate from the minimum writer: it is 10 here although this catalog
    // has notes, which raise the minimum writer to 12.
    EXPECT_EQ(metadata.int64At(3), 10);
    // Compared as exact text, so the sorted order of the keys and the missing spaces are part of
    // the stored form.
    EXPECT_EQ(metadata.textAt(4),
              R"({"autoPlay":false,"controlsHiddenByDefault":true,"fitMode":"fill",)"
              R"("intervalSeconds":3,"loop":false,"random":false,"titleLines":["Our trip"],)"
              R"("titlePageEnabled":false})");
    EXPECT_FALSE(metadata.step());

    EXPECT_EQ(raw.textValue("SELECT folder_path FROM original_folder_access_grants WHERE id = ?",
                            uuid(201).uuidString()),
              "/Volumes/Photos/y");
    EXPECT_EQ(
        raw.int64Value("SELECT COUNT(*) FROM slideshow_items WHERE slideshow_id = ?", uuid(100).uuidString()),
        3);
}

// Each case changes one minimal item, saves it to a new catalog and compares the rows its query
// returns. Reading the tables directly shows the stored form before the reader could alter it.
TEST(CatalogBulkWriter, ItemListsAreTrimmedNormalisedAndDeduplicated)
{
    // The query must return one text column. Where several rows are expected it also needs an
    // ORDER BY, because the values are compared in order. A plain function pointer suffices as the
    // changes capture nothing.
    struct Case {
        const char *name;
        void (*change)(CatalogItem &);
        const char *query;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"a word twice, once padded, and an empty entry give one term",
         [](CatalogItem &item) {
             item.keywords = {" word ", "word", ""};
         },
         "SELECT kind || ':' || value FROM browser_item_terms ORDER BY value",
         {"keyword:word"}},
        {"each list keeps its kind",
         [](CatalogItem &item) {
             item.people = {"Ann"};
             item.categories = {"Cat"};
             item.hierarchicalKeywords = {"A|B"};
         },
         "SELECT kind || ':' || value FROM browser_item_terms ORDER BY kind",
         {"category:Cat", "hierarchicalKeyword:A|B", "person:Ann"}},
        {"a padded path with an empty piece is trimmed and joined; a path of separators is dropped",
         [](CatalogItem &item) {
             // The first path splits into " Trips ", " ", " 2024 " and "". Trimming and dropping
             // the empty pieces leaves "Trips|2024". The second has no piece left, so it gets no
             // row.
             item.catalogSets = {" Trips | | 2024 |", " | |"};
         },
         "SELECT path || '=' || IFNULL(sort_index, 'none') FROM browser_item_catalog_sets",
         {"Trips|2024=none"}},
        {"a sort index is found under the normalised path, else under the path as held",
         [](CatalogItem &item) {
             // "A" is its own normalised form and finds 4. " B " becomes "B", which has no entry,
             // so the path as held is looked up and finds 7. The row is stored under "B".
             item.catalogSets = {"A", " B "};
             item.catalogSetSortIndexes = {{"A", 4}, {" B ", 7}};
         },
         "SELECT path || '=' || IFNULL(sort_index, 'none') FROM browser_item_catalog_sets ORDER BY path",
         {"A=4", "B=7"}},
        {"the catalog's sets hold the items' normalised paths and nothing for a dropped one",
         [](CatalogItem &item) {
             // The document's own list of set paths stays empty here, so the row in catalog_sets
             // can come only from the item.
             item.catalogSets = {" Trips | | 2024 |", " | |"};
         },
         "SELECT path FROM catalog_sets",
         {"Trips|2024"}},
        {"notes of white space are stored as NULL",
         [](CatalogItem &item) { item.notes = " \n\t "; },
         "SELECT IFNULL(notes, 'NULL') FROM browser_items",
         {"NULL"}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // A new folder for each case keeps the rows of one case out of the next one's query.
        testing::TemporaryDirectory folder;
        const auto database = folder / "catalog.sqlite";
        CatalogDocument document;
        CatalogItem item;
        item.id = uuid(1);
        item.title = "a.jpg";
        test.change(item);
        document.items = {item};
        save(database, document);
        SQLiteDatabase raw = openAsWriter(database);
        std::vector<std::string> values;
        SQLiteStatement rows = raw.prepare(test.query);
        // Collects every row, so a surplus row fails the comparison just as a missing one does.
        while (rows.step())
            values.push_back(rows.textAt(0));
        EXPECT_EQ(values, test.expected);
    }
}

// Fills the catalog first, so that the zero counts show rows being removed and not merely never
// written.
TEST(CatalogBulkWriter, EmptyDocumentLeavesOnlyTheMetadataRow)
{
    testing::TemporaryDirectory folder;
    const auto database = folder / "catalog.sqlite";
    save(database, testing::richDocument(), testing::richAssets());
    save(database, CatalogDocument{});
    SQLiteDatabase raw = openAsWriter(database);
    for (const char *table : {"browser_items", "browser_item_terms", "browser_item_catalog_sets",
                              "catalog_sets", "catalog_folders", "volumes", "slideshows", "slideshow_items",
                              "presentation_assets", "original_folder_access_grants", "smart_catalog_sets"}) {
        // A table name cannot be bound as a parameter, so it is joined into the text. The names
        // come from the fixed list above.
        EXPECT_EQ(raw.int64Value(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    }
    EXPECT_EQ(raw.int64Value("SELECT COUNT(*) FROM catalog_metadata"), 1);
}

// Smart sets need writer 11 and notes need 12. The requirement is the higher of the two and not
// their sum, so a catalog with both needs 12.
TEST(CatalogBulkWriter, RequirementRisesWithSmartSetsAndNotesAndNeverFalls)
{
    CatalogSmartSet set;
    set.id = uuid(9);
    CatalogItem blankNotes;
    blankNotes.id = uuid(1);
    blankNotes.notes = "   ";
    // Has the same id as blankNotes, which is harmless because no case puts both into one
    // document.
    CatalogItem notes = blankNotes;
    notes.notes = "x";

    struct Case {
        const char *name;
        std::vector<CatalogSmartSet> smartSets;
        std::vector<CatalogItem> items;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {"neither", {}, {}, 10},       {"blank notes do not count", {}, {blankNotes}, 10},
        {"smart sets", {set}, {}, 11}, {"notes", {}, {notes}, 12},
        {"both", {set}, {notes}, 12},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        testing::TemporaryDirectory folder;
        const auto database = folder / "catalog.sqlite";
        CatalogDocument document;
        document.smartSets = test.smartSets;
        document.items = test.items;
        save(database, document);
        EXPECT_EQ(minimumWriter(database), test.expected);
        // The empty document by itself would need just 10. The catalog keeps its raised number all
        // the same: after notes it stays at 12.
        save(database, CatalogDocument{});
        EXPECT_EQ(minimumWriter(database), test.expected);
    }
}

// Raises the requirement by hand to 13, one above the highest writer number supported, 12. The
// save must refuse before it empties a table, so the items and the name are checked afterwards.
TEST(CatalogBulkWriter, CatalogForANewerWriterFailsBeforeAnyChange)
{
    testing::TemporaryDirectory folder;
    const auto database = folder / "catalog.sqlite";
    save(database, testing::richDocument());
    openAsWriter(database).execute("UPDATE catalog_write_requirements SET minimum_writer = 13 WHERE id = 1");
    try {
        save(database, CatalogDocument{});
        FAIL() << "a catalog that requires writer 13 must not be written";
    } catch (const CatalogPackageError &error) {
        EXPECT_EQ(error.errorCase(), CatalogPackageError::Case::unsupportedSchemaVersion);
        EXPECT_EQ(error.found(), 13);
    }
    SQLiteDatabase raw = openAsWriter(database);
    EXPECT_EQ(raw.int64Value("SELECT COUNT(*) FROM browser_items"), 3);
    EXPECT_EQ(raw.textValue("SELECT name FROM catalog_metadata"), "Holidays");
}

// Guard triggers pause during a save; any other trigger keeps firing, and the connection's
// triggers are on again once writeAll returns.
TEST(CatalogBulkWriter, OnlyGuardTriggersPauseForTheSave)
{
    testing::TemporaryDirectory folder;
    const auto database = folder / "catalog.sqlite";
    save(database, testing::richDocument());
    // Taken before the foreign table and trigger are added; the last check compares the catalog
    // with it after the rollback.
    const CatalogDocument expected = load(database);
    openAsWriter(database).executeScript("CREATE TABLE audit (id TEXT);"
                                         "CREATE TRIGGER audit_items AFTER INSERT ON browser_items BEGIN "
                                         "INSERT INTO audit VALUES (NEW.id); END");
    save(database, testing::richDocument());
    // The save inserts three items, so a trigger that was paused along with the guards would leave
    // fewer than three rows.
    EXPECT_EQ(openAsWriter(database).int64Value("SELECT COUNT(*) FROM audit"), 3);

    // With this trigger gone, guard triggers are the ones left, so the next save covers pausing
    // them and switching them on again.
    openAsWriter(database).executeScript("DROP TRIGGER audit_items");
    // A type of the test's own, so the expected exception cannot be confused with one from the
    // writer. Thrown out of the work, it makes openQueue discard the whole transaction.
    struct RollBack {};
    EXPECT_THROW(CatalogConnection::openQueue(database,
                                              [&](const CatalogWriteHandle &catalog) {
                                                  CatalogBulkWriter::writeAll(CatalogDocument{}, {}, 1,
                                                                              catalog);
                                                  SQLiteDatabase &db = detail::databaseOf(catalog);
                                                  // Raises the requirement above this connection's
                                                  // writer number, inside the same transaction as the
                                                  // save. From here on a working guard trigger must
                                                  // reject changes.
                                                  db.execute("UPDATE catalog_write_requirements SET "
                                                             "minimum_writer = 13 WHERE id = 1");
                                                  // The table still holds its three audit rows, so a
                                                  // row trigger has something to fire on. If triggers
                                                  // had stayed off after writeAll, the delete would
                                                  // succeed.
                                                  EXPECT_THROW(db.execute("DELETE FROM audit"), SQLiteError);
                                                  throw RollBack{};
                                              }),
                 RollBack);
    // The emptied content and the requirement of 13 were both rolled back with the transaction.
    EXPECT_TRUE(load(database) == expected);
}

// A table of another program pointing into the emptied tables keeps the save's deletions under
// foreign-key processing: its rows go with their items instead of being left pointing nowhere.
TEST(CatalogBulkWriter, ForeignKeysIntoTheContentTablesStayEnforcedWhileTheyAreEmptied)
{
    testing::TemporaryDirectory folder;
    const auto database = folder / "catalog.sqlite";
    save(database, testing::richDocument());
    {
        SQLiteDatabase raw = openAsWriter(database);
        raw.executeScript(
            "CREATE TABLE notes_elsewhere (item_id TEXT REFERENCES browser_items(id) ON DELETE CASCADE)");
        // Points at an item that the next save deletes and then inserts again under the same id.
        raw.execute("INSERT INTO notes_elsewhere VALUES (?)", uuid(1).uuidString());
    }
    save(database, testing::richDocument());
    SQLiteDatabase raw = openAsWriter(database);
    // This count is the telling check. Had the cascade been off, the row would still be here and
    // would look valid, because its item is back.
    EXPECT_EQ(raw.int64Value("SELECT COUNT(*) FROM notes_elsewhere"), 0);
    EXPECT_FALSE(raw.prepare("PRAGMA foreign_key_check").step());
}

TEST(CatalogBulkWriter, MetadataThatDoesNotDecodeSurvivesTheNextSave)
{
    // Each text replaces the metadata of one item. In the long numbers, 38 nines followed by e127
    // lie just below 10 to the power 38 + 127 = 165, hence the 1e165.
    const std::vector<std::string> undecodable = {
        R"({"loadedAt":"yesterday","keywords":[]})",        // a date this program cannot read
        R"({"loadedAt":"2024-05-01T12:20:00Z","x":1e400})", // a number beyond the decimal range
        "{",                                                // damaged
        // Numbers that read as a double with no decimal form, 1e165, which a save could not write.
        R"({"aperture":99999999999999999999999999999999999999e127,"loadedAt":"2024-05-01T12:20:00Z"})",
        R"({"gpsLatitude":-9.99999999999999999e164,"loadedAt":"2024-05-01T12:20:00Z"})",
        R"({"exif":{"x":1},"focalLengthMillimeters":99999999999999999999999999999999999999e127})",
    };
    for (const std::string &text : undecodable) {
        SCOPED_TRACE(text);
        testing::TemporaryDirectory folder;
        const auto database = folder / "catalog.sqlite";
        save(database, testing::richDocument());
        openAsWriter(database).execute("UPDATE browser_items SET metadata_json = ? WHERE id = ?", text,
                                       uuid(3).uuidString());

        // Unpacks the document, the statistics and the rows of the read result; the rows are not
        // used here.
        const auto [read, statistics, rows] = loadWithStatistics(database);
        EXPECT_EQ(statistics.undecodedMetadataCount, 1);
        EXPECT_EQ(statistics.itemRowCount, 3);
        ASSERT_EQ(read.items.size(), 3U);
        // The item itself is kept, without metadata but with the original text beside it. That
        // text is what the next save writes.
        EXPECT_FALSE(read.items[2].metadata.has_value());
        EXPECT_EQ(read.items[2].undecodedMetadataJSON, text);
        // One item's damaged metadata must not cost the other items theirs.
        EXPECT_TRUE(read.items[0].metadata.has_value());

        save(database, read);
        // The text has to come back unchanged character for character, even where it is not valid
        // JSON.
        EXPECT_EQ(openAsWriter(database).textValue("SELECT metadata_json FROM browser_items WHERE id = ?",
                                                   uuid(3).uuidString()),
                  text);
    }
}

} // namespace
} // namespace pondlark
