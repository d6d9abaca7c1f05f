// Saves in place: after any sequence of edits, a save that writes only the changes leaves the
// database exactly as a full write of the same document does.
#include "database/CatalogBulkWriter.h"

#include "CatalogDatabaseComparison.h"
#include "CatalogTestSupport.h"
#include "database/CatalogConnection.h"
#include "database/CatalogHandleAccess.h"
#include "database/CatalogReading.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <random>

namespace pondlark {
namespace {

using testing::firstCatalogDifference;
using testing::uuid;

const CatalogReading::ReadOptions parallelRead{4, 16};
const CatalogBulkWriter::WriteOptions parallelWrite{4, 1};

CatalogReading::ReadResult load(const std::filesystem::path &database)
{
    return CatalogConnection::open(
        database, [&](const auto &db) { return CatalogReading::readDocument(db, "x", {}, parallelRead); });
}

void saveAll(const std::filesystem::path &database, const CatalogDocument &document,
             const std::vector<CatalogPresentationAsset> &assets)
{
    CatalogConnection::openQueue(database, [&](const auto &db) {
        CatalogBulkWriter::writeAll(document, assets, 1714600000, db, parallelWrite);
    });
}

CatalogBulkWriter::WriteResult saveChanges(const std::filesystem::path &database,
                                           const CatalogDocument &document,
                                           const std::vector<CatalogPresentationAsset> &assets,
                                           const CatalogRowDigest &asRead)
{
    return CatalogConnection::openQueue(database,
                                        [&](const auto &db) {
                                            return CatalogBulkWriter::writeChanges(
                                                document, assets, 1714700000, db, asRead, parallelWrite);
                                        })
        .value;
}

// Items that share volumes, folders, sets (some only by letter case) and terms.
class Edits {
public:
    explicit Edits(unsigned seed) : random_(seed) {}

    CatalogItem newItem()
    {
        CatalogItem item;
        const int n = next_++;
        item.id = uuid(1000 + n);
        item.title = "IMG_" + std::to_string(n) + ".jpg";
        item.subtitle = pick({"/Volumes/A/2023", "/Volumes/A/2024", "/Volumes/B/Scans", ""});
        if (chance(4)) {
            item.volumeName = pick({"A", "B", "C"});
            item.filePath = item.subtitle + "/" + item.title;
        }
        item.rating = static_cast<std::int64_t>(random_() % 6);
        if (chance(3))
            item.colorLabel = CatalogColorLabel::green;
        item.keywords = {pick({"sea", "sea ", "city", "", "night"}), pick({"sea", "people"})};
        if (chance(3))
            item.people = {pick({"Ann", "Bo"})};
        item.catalogSets = {pick({"Trips|2024", "trips|2024", " Best ", "Roll 1", "||"})};
        if (chance(2))
            item.catalogSetSortIndexes[item.catalogSets.front()] = static_cast<std::int64_t>(random_() % 50);
        if (chance(3)) {
            CatalogItemMetadata metadata = testing::richMetadata();
            metadata.caption = "frame " + std::to_string(random_() % 1000);
            item.metadata = metadata;
        }
        if (chance(5))
            item.notes = pick({"look again", "   "});
        return item;
    }

    void edit(CatalogDocument &document)
    {
        auto &items = document.items;
        const auto any = [&]() -> CatalogItem & { return items[random_() % items.size()]; };
        switch (random_() % 12) {
        case 0:
            any().title += " edited";
            break;
        case 1:
            any().rating = static_cast<std::int64_t>(random_() % 6);
            break;
        case 2:
            any().keywords.push_back(pick({"added", "sea", " night "}));
            break;
        case 3:
            any().catalogSets.push_back(pick({"New set", "TRIPS|2024", "Roll 1"}));
            break;
        case 4: {
            // Moves a file, which may change the volume row its first item decides.
            CatalogItem &item = any();
            item.volumeName = pick({"A", "B", "D"});
            item.filePath = "/Volumes/" + *item.volumeName + "/moved/" + item.title;
            break;
        }
        // Near the end, so that few items move: a save in place rewrites every item that moved.
        case 5:
            items.insert(items.end() - static_cast<std::ptrdiff_t>(random_() % 10), newItem());
            break;
        case 6:
            items.erase(items.end() - 1 - static_cast<std::ptrdiff_t>(random_() % 10));
            break;
        case 7:
            std::swap(any(), any());
            break;
        case 8: {
            CatalogItem &item = any();
            if (item.metadata) {
                CatalogItemMetadata metadata = *item.metadata.unpackedCopy();
                metadata.headline = "changed";
                item.metadata = metadata;
            } else {
                item.metadata = testing::richMetadata();
            }
            break;
        }
        case 9:
            document.catalogSetPaths.push_back(pick({"Empty", "Trips", "zzz|later"}));
            break;
        case 10:
            document.catalogFolderPaths = {pick({"/Volumes/A/2023", "/Volumes/E"})};
            break;
        case 11:
            any().notes = pick({"noted", ""});
            break;
        }
    }

private:
    bool chance(unsigned in) { return random_() % in == 0; }
    std::string pick(std::initializer_list<const char *> choices)
    {
        return *(choices.begin() + random_() % choices.size());
    }
    std::mt19937 random_;
    int next_ = 0;
};

TEST(CatalogDifferentialWrite, AnySequenceOfEditsLeavesWhatAFullWriteLeaves)
{
    for (const unsigned seed : {1U, 2U, 3U}) {
        SCOPED_TRACE(seed);
        testing::TemporaryDirectory folder;
        const auto inPlace = folder / "in-place.sqlite";
        const auto whole = folder / "whole.sqlite";
        Edits edits(seed);
        CatalogDocument document = testing::richDocument();
        for (int n = 0; n < 200; ++n)
            document.items.push_back(edits.newItem());
        std::vector<CatalogPresentationAsset> assets = testing::richAssets();
        saveAll(inPlace, document, assets);
        CatalogReading::ReadResult read = load(inPlace);
        ASSERT_FALSE(read.rows.empty());
        document = read.document;
        CatalogRowDigest digest = read.rows;

        int changesOnly = 0;
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(round);
            // Small rounds, and every fourth one large enough to need a full write.
            const int count = round % 4 == 3 ? 80 : 1 + round % 5;
            for (int n = 0; n < count; ++n)
                edits.edit(document);
            if (round == 5)
                document.savedSlideshows.clear();
            if (round == 6)
                assets.pop_back();
            const CatalogBulkWriter::WriteResult result = saveChanges(inPlace, document, assets, digest);
            saveAll(whole, document, assets);
            ASSERT_EQ(firstCatalogDifference(inPlace, whole), std::nullopt);
            EXPECT_EQ(result.changesOnly, count < 40);
            changesOnly += result.changesOnly;
            // The next save starts from what this one stored, or from a fresh read now and then.
            digest = round % 3 == 2 ? load(inPlace).rows : result.rows;
        }
        EXPECT_GE(changesOnly, 6);
    }
}

TEST(CatalogDifferentialWrite, AFileWrittenSinceTheReadIsWrittenWhole)
{
    testing::TemporaryDirectory folder;
    const auto inPlace = folder / "in-place.sqlite";
    const auto whole = folder / "whole.sqlite";
    Edits edits(7);
    CatalogDocument document = testing::richDocument();
    for (int n = 0; n < 100; ++n)
        document.items.push_back(edits.newItem());
    saveAll(inPlace, document, {});
    const CatalogReading::ReadResult read = load(inPlace);
    testing::openAsWriter(inPlace).execute("UPDATE browser_items SET rating = 5");

    document = read.document;
    edits.edit(document);
    const CatalogBulkWriter::WriteResult result = saveChanges(inPlace, document, {}, read.rows);
    EXPECT_FALSE(result.changesOnly);
    saveAll(whole, document, {});
    EXPECT_EQ(firstCatalogDifference(inPlace, whole), std::nullopt);

    // Without a digest, or with one from before the last save, everything is written.
    EXPECT_FALSE(saveChanges(inPlace, document, {}, {}).changesOnly);
    EXPECT_FALSE(saveChanges(inPlace, document, {}, result.rows).changesOnly);
    EXPECT_EQ(firstCatalogDifference(inPlace, whole), std::nullopt);
}

// A speed switch off changes how a save goes about it, never what it leaves: a small edit and then
// a large one, each compared with a full write, over enough items for the full write to encode a
// slice while it inserts another. Without writing only the changes, every save writes everything
// and gives back no rows for the next.
TEST(CatalogDifferentialWrite, ASaveWithASpeedSwitchOffLeavesWhatAFullWriteLeaves)
{
    struct Switches {
        const char *name;
        bool changesOnly = true;
        bool encodeBeside = true;
        bool journalLayer = true;
        bool updatesInPlace = true;
    };
    const Switches cases[] = {{"all on"},
                              {"every save a full write", false},
                              {"encoding between the inserts", true, false},
                              {"the default file layer", true, true, false},
                              {"changed items deleted and inserted again", true, true, true, false}};
    for (const Switches &switches : cases) {
        SCOPED_TRACE(switches.name);
        testing::TemporaryDirectory folder;
        const auto inPlace = folder / "in-place.sqlite";
        const auto whole = folder / "whole.sqlite";
        Edits edits(11);
        CatalogDocument document = testing::richDocument();
        for (int n = 0; n < 4500; ++n)
            document.items.push_back(edits.newItem());
        saveAll(inPlace, document, {});
        CatalogReading::ReadResult read = load(inPlace);
        document = std::move(read.document);
        CatalogRowDigest digest = read.rows;

        CatalogBulkWriter::WriteOptions write = parallelWrite;
        write.writeChangesOnly = switches.changesOnly;
        write.encodeBesideWriting = switches.encodeBeside;
        write.updatesChangedItemsInPlace = switches.updatesInPlace;
        CatalogConnectionOptions connection;
        connection.gatherJournalWrites = switches.journalLayer;
        for (const int count : {3, 2000}) {
            SCOPED_TRACE(count);
            for (int n = 0; n < count; ++n)
                edits.edit(document);
            const CatalogBulkWriter::WriteResult result =
                CatalogConnection::openQueue(
                    inPlace,
                    [&](const auto &db) {
                        return CatalogBulkWriter::writeChanges(document, {}, 1714700000, db, digest, write);
                    },
                    connection)
                    .value;
            saveAll(whole, document, {});
            ASSERT_EQ(firstCatalogDifference(inPlace, whole), std::nullopt);
            EXPECT_EQ(result.changesOnly, switches.changesOnly && count == 3);
            EXPECT_EQ(result.rows.empty(), !switches.changesOnly);
            digest = result.rows;
        }
    }
}

// An edited item keeps its rows where they are: only the values that changed are written, so the
// rows of its unchanged terms and sets, and its own row, keep their rowids.
TEST(CatalogDifferentialWrite, AnEditedItemIsUpdatedWhereItsRowsAre)
{
    testing::TemporaryDirectory folder;
    const auto inPlace = folder / "in-place.sqlite";
    const auto whole = folder / "whole.sqlite";
    Edits edits(5);
    CatalogDocument document;
    for (int n = 0; n < 50; ++n)
        document.items.push_back(edits.newItem());
    document.items[20].keywords = {"sea", "night"};
    document.items[20].catalogSets = {"Roll 1"};
    saveAll(inPlace, document, {});
    CatalogReading::ReadResult read = load(inPlace);
    document = read.document;
    CatalogItem &edited = document.items[20];
    const std::string id = edited.id.uuidString();
    const auto rowids = [&] {
        return CatalogConnection::open(inPlace, [&](const auto &db) {
            SQLiteDatabase &database = detail::databaseOf(db);
            std::vector<std::int64_t> found;
            for (const char *sql : {"SELECT rowid FROM browser_items WHERE id = ?",
                                    "SELECT rowid FROM browser_item_terms WHERE item_id = ? AND value <> 'added' "
                                    "ORDER BY rowid",
                                    "SELECT rowid FROM browser_item_catalog_sets WHERE item_id = ? AND "
                                    "path <> 'Added' ORDER BY rowid"}) {
                SQLiteStatement rows = database.prepare(sql);
                rows.bind(1, id);
                while (rows.step())
                    found.push_back(rows.int64At(0));
            }
            return found;
        });
    };
    const std::vector<std::int64_t> before = rowids();
    edited.rating = (edited.rating + 1) % 6;
    edited.title += " edited";
    edited.keywords.push_back("added");
    edited.catalogSets.push_back("Added");
    const CatalogBulkWriter::WriteResult result = saveChanges(inPlace, document, {}, read.rows);
    EXPECT_TRUE(result.changesOnly);
    saveAll(whole, document, {});
    ASSERT_EQ(firstCatalogDifference(inPlace, whole), std::nullopt);
    EXPECT_EQ(rowids(), before);
    EXPECT_EQ(before.size(), 4u);
}

// Items that all have metadata and no notes.
CatalogDocument itemsWithMetadata(unsigned seed, int count)
{
    Edits edits(seed);
    CatalogDocument document;
    for (int n = 0; n < count; ++n) {
        CatalogItem item = edits.newItem();
        item.metadata = testing::richMetadata();
        item.notes.reset();
        document.items.push_back(std::move(item));
    }
    return document;
}

// Rows another writer left as this one would not write them: the save in place must find them
// without the item being edited, and the write guard must see what the rows hold.
TEST(CatalogDifferentialWrite, RowsStoredOtherwiseThanASaveWritesThemAreRewrittenAsAFullWriteWould)
{
    const std::vector<std::pair<const char *, std::string>> cases{
        {"metadata text with a leading space",
         "UPDATE browser_items SET metadata_json = ' ' || metadata_json "
         "WHERE metadata_json IS NOT NULL AND rowid % 10 = 0"},
        {"metadata text that does not decode",
         "UPDATE browser_items SET metadata_json = '{\"fileSizeBytes\": \"many\"}' WHERE rowid % 10 = 1"},
        {"metadata stored as a blob", "UPDATE browser_items SET metadata_json = CAST(metadata_json AS BLOB) "
                                      "WHERE metadata_json IS NOT NULL AND rowid % 10 = 2"},
        {"blank notes at an older writer's requirement",
         "UPDATE browser_items SET notes = '   ' WHERE rowid % 10 = 3; "
         "UPDATE catalog_write_requirements SET minimum_writer = 10"},
    };
    for (const auto &[name, tampering] : cases) {
        SCOPED_TRACE(name);
        testing::TemporaryDirectory folder;
        const auto inPlace = folder / "in-place.sqlite";
        const auto whole = folder / "whole.sqlite";
        CatalogDocument document = itemsWithMetadata(11, 60);
        saveAll(inPlace, document, {});
        testing::openAsWriter(inPlace).executeScript(tampering);
        const CatalogReading::ReadResult read = load(inPlace);
        ASSERT_FALSE(read.rows.empty());
        // The full write goes over the same rows: what the guard finds in them decides its rows too.
        std::filesystem::copy_file(inPlace, whole);

        document = read.document;
        document.items.back().rating = (document.items.back().rating + 1) % 6;
        const CatalogBulkWriter::WriteResult result = saveChanges(inPlace, document, {}, read.rows);
        EXPECT_TRUE(result.changesOnly);
        saveAll(whole, document, {});
        EXPECT_EQ(firstCatalogDifference(inPlace, whole), std::nullopt);

        // The rows it stored are those of a full write, so the next save in place finds nothing to do
        // but the edit.
        document.items.front().title += " again";
        EXPECT_TRUE(saveChanges(inPlace, document, {}, result.rows).changesOnly);
        saveAll(whole, document, {});
        EXPECT_EQ(firstCatalogDifference(inPlace, whole), std::nullopt);
    }
}

// An item given a new record with the same fields stores the same text, and one whose record
// changed stores the new one, whatever the packed form saw at the read.
TEST(CatalogDifferentialWrite, ReassignedAndChangedMetadataRecordsAreStoredAsAFullWriteStoresThem)
{
    testing::TemporaryDirectory folder;
    const auto inPlace = folder / "in-place.sqlite";
    const auto whole = folder / "whole.sqlite";
    CatalogDocument document = itemsWithMetadata(5, 40);
    saveAll(inPlace, document, {});
    CatalogReading::ReadResult read = load(inPlace);
    document = read.document;
    document.items[1].metadata = document.items[1].metadata.unpackedCopy();
    CatalogItemMetadata changed = *document.items[2].metadata;
    changed.caption = "another caption";
    document.items[2].metadata = changed;
    document.items[3].metadata = std::nullopt;
    const CatalogBulkWriter::WriteResult result = saveChanges(inPlace, document, {}, read.rows);
    EXPECT_TRUE(result.changesOnly);
    saveAll(whole, document, {});
    EXPECT_EQ(firstCatalogDifference(inPlace, whole), std::nullopt);
}

// A full write encodes the metadata texts and works out the term and set rows a slice at a time
// beside the inserts: with more items than fit in two slices, every row still holds its own item's
// text, keywords and sets, whether all texts are encoded or only those the read could not vouch
// for.
TEST(CatalogDifferentialWrite, FullWritesOfManyItemsStoreEachItemsOwnMetadataText)
{
    testing::TemporaryDirectory folder;
    const auto inPlace = folder / "in-place.sqlite";
    const auto whole = folder / "whole.sqlite";
    CatalogDocument document = itemsWithMetadata(13, 9000);
    for (std::size_t index = 0; index < document.items.size(); ++index) {
        CatalogItemMetadata metadata = *document.items[index].metadata;
        metadata.caption = "frame " + std::to_string(index);
        document.items[index].metadata = metadata;
        document.items[index].keywords = {"keyword " + std::to_string(index)};
        document.items[index].catalogSets = {"Roll " + std::to_string(index)};
    }
    saveAll(inPlace, document, {});
    CatalogReading::ReadResult read = load(inPlace);
    ASSERT_EQ(read.document.items.size(), document.items.size());
    for (std::size_t index = 0; index < document.items.size(); ++index) {
        ASSERT_EQ(read.document.items[index].metadata, document.items[index].metadata) << index;
        ASSERT_EQ(read.document.items[index].keywords, document.items[index].keywords) << index;
        ASSERT_EQ(read.document.items[index].catalogSets, document.items[index].catalogSets) << index;
    }

    // Enough edits for a full write, which reuses the read's proof for the untouched items.
    document = read.document;
    for (std::size_t index = 0; index < document.items.size(); index += 3)
        document.items[index].title += " edited";
    EXPECT_FALSE(saveChanges(inPlace, document, {}, read.rows).changesOnly);
    saveAll(whole, document, {});
    EXPECT_EQ(firstCatalogDifference(inPlace, whole), std::nullopt);
}

} // namespace
} // namespace pondlark
