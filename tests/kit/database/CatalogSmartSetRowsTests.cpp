// The smart_catalog_sets rows: list order, verbatim carry-over, and the identity check.
#include "records/CatalogSmartSet.h"

#include "CatalogDatabaseFixtures.h"
#include "CatalogTestSupport.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pondlark {
namespace {

using testing::uuid;

// This is the one table the row code needs, with no guard table or triggers, so the tests see what
// readAll and writeAll do on their own. The file lies in the caller's folder, which has to outlive
// the returned connection.
SQLiteDatabase makeTable(const testing::TemporaryDirectory &folder)
{
    SQLiteDatabase db =
        SQLiteDatabase::open(folder / "sets.sqlite", SQLiteDatabase::OpenMode::readWriteCreate);
    db.executeScript("CREATE TABLE smart_catalog_sets (id TEXT PRIMARY KEY, sort_index INTEGER NOT NULL,"
                     " definition_json TEXT NOT NULL)");
    return db;
}

// All other fields keep their defaults, so the same number and name give an equal set and the same
// definition text each time.
CatalogSmartSet namedSet(int n, std::string name)
{
    CatalogSmartSet set;
    set.id = uuid(n);
    set.name = std::move(name);
    return set;
}

TEST(CatalogSmartSetRows, CatalogWithoutTheTableHasNoSmartSets)
{
    testing::TemporaryDirectory folder;
    SQLiteDatabase db =
        SQLiteDatabase::open(folder / "old.sqlite", SQLiteDatabase::OpenMode::readWriteCreate);
    // A missing table reads as an empty list, not as an SQL error, so catalogs made before the
    // table existed stay readable.
    EXPECT_TRUE(CatalogSmartSet::readAll(testing::readerOf(db)).empty());
}

TEST(CatalogSmartSetRows, RewriteNumbersRowsInListOrderAndCarriesUnknownsVerbatim)
{
    testing::TemporaryDirectory folder;
    SQLiteDatabase db = makeTable(folder);
    // This row is in no list passed to writeAll. It must be gone afterwards, which shows that the
    // rewrite replaces the table's content and does not merge into it.
    db.execute("INSERT INTO smart_catalog_sets VALUES (?, 0, ?)", uuid(99).uuidString(),
               namedSet(99, "gone").definitionJSON());

    // This set gathers things the code has no meaning for: an unknown match mode, another version,
    // an extra field and a rule that is not a JSON object. Dropping or normalising one of them
    // would break the comparisons below.
    CatalogSmartSet newer = namedSet(3, "newer");
    newer.matchMode = CatalogSmartSetMatchMode::unknown("none");
    newer.version = 2;
    newer.unknownFields["extra"] = CatalogJSONValue::string("a/b");
    newer.rules = {{CatalogSmartSetRule::Unknown{CatalogJSONValue::string("not an object")}}};
    // The ids run 2, 3, 1, so neither ascending nor descending id order could pass for list order.
    const std::vector<CatalogSmartSet> sets = {namedSet(2, "second id, first place"), newer,
                                               namedSet(1, "last")};
    CatalogSmartSet::writeAll(sets, testing::writerOf(db));

    SQLiteStatement rows =
        db.prepare("SELECT id, sort_index, definition_json FROM smart_catalog_sets ORDER BY sort_index");
    for (std::int64_t position = 0; position < 3; ++position) {
        ASSERT_TRUE(rows.step());
        EXPECT_EQ(rows.textAt(0), sets[position].id.uuidString());
        EXPECT_EQ(rows.int64At(1), position);
        // The text is compared as stored, not parsed first, so even a change in key order or
        // escaping would show.
        EXPECT_EQ(rows.textAt(2), sets[position].definitionJSON());
    }
    // A fourth row would be the old set 99.
    EXPECT_FALSE(rows.step());
    EXPECT_TRUE(CatalogSmartSet::readAll(testing::readerOf(db)) == sets);
}

TEST(CatalogSmartSetRows, EqualSortIndexesFallBackToIdOrder)
{
    testing::TemporaryDirectory folder;
    SQLiteDatabase db = makeTable(folder);
    // Sets 5 and 4 share index 1 and set 6 has index 0. Inserting 5 before 4 tells id order apart
    // from insertion order: the read must give 6, 4, 5.
    for (const int n : {5, 4, 6})
        db.execute("INSERT INTO smart_catalog_sets VALUES (?, ?, ?)", uuid(n).uuidString(), n == 6 ? 0 : 1,
                   namedSet(n, "s").definitionJSON());
    const std::vector<CatalogSmartSet> read = CatalogSmartSet::readAll(testing::readerOf(db));
    // Indexing read below is valid just when there are three entries, so a wrong size ends the
    // test here.
    ASSERT_EQ(read.size(), 3U);
    EXPECT_EQ(read[0].id, uuid(6));
    EXPECT_EQ(read[1].id, uuid(4));
    EXPECT_EQ(read[2].id, uuid(5));
}

TEST(CatalogSmartSetRows, RowIdentityMustMatchItsDefinition)
{
    // The definition belongs to set 7 in each case; rowID is what the id column holds, and reads
    // says whether readAll should accept the pair.
    struct Case {
        const char *name;
        std::optional<std::string> rowID;
        bool reads;
    };
    std::string lower = uuid(7).uuidString();
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::vector<Case> cases = {
        {"upper case", uuid(7).uuidString(), true},
        {"lower case", lower, true},
        {"another UUID", uuid(8).uuidString(), false},
        {"no UUID", "seven", false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh folder and table per case keeps a row that should fail the read from spoiling
        // the next case.
        testing::TemporaryDirectory folder;
        SQLiteDatabase db = makeTable(folder);
        db.execute("INSERT INTO smart_catalog_sets VALUES (?, 0, ?)", test.rowID,
                   namedSet(7, "s").definitionJSON());
        if (test.reads) {
            const auto read = CatalogSmartSet::readAll(testing::readerOf(db));
            ASSERT_EQ(read.size(), 1U);
            EXPECT_EQ(read[0].id, uuid(7));
            continue;
        }
        try {
            // One bad row fails the whole read; it is not skipped. An exception of another type is
            // not caught here and fails the test by itself.
            CatalogSmartSet::readAll(testing::readerOf(db));
            FAIL() << "the row should fail the read";
        } catch (const CatalogDecodingError &error) {
            EXPECT_EQ(error.errorCase(), CatalogDecodingError::Case::dataCorrupted);
            EXPECT_EQ(error.debugDescription(), "Smart-set row identity does not match its definition");
            // The fault lies between the row and its definition and not at a key inside the JSON,
            // so there is no path to report.
            EXPECT_TRUE(error.codingPath().empty());
        }
    }
}

TEST(CatalogSmartSetRows, DamagedDefinitionsFailTheRead)
{
    // The first text is not JSON. The second is valid and its id equals uuid(7), the row id, but
    // it holds nothing beyond id and name, so the failure comes from decoding and not from the
    // identity check.
    for (const char *definition : {"{", R"({"id":"00070000-0000-4000-8000-000000000000","name":"s"})"}) {
        SCOPED_TRACE(definition);
        testing::TemporaryDirectory folder;
        SQLiteDatabase db = makeTable(folder);
        db.execute("INSERT INTO smart_catalog_sets VALUES (?, 0, ?)", uuid(7).uuidString(), definition);
        EXPECT_THROW(CatalogSmartSet::readAll(testing::readerOf(db)), CatalogDecodingError);
    }
}

TEST(CatalogSmartSetRows, DateThatCannotBeWrittenStopsTheRewrite)
{
    testing::TemporaryDirectory folder;
    SQLiteDatabase db = makeTable(folder);
    CatalogSmartSet set = namedSet(1, "s");
    // Infinity fits in the double but JSON has no number for it, so the failure appears when the
    // set is encoded.
    set.rules = {{CatalogSmartSetRule::Date{CatalogSmartSetDateField::captureDate,
                                            CatalogSmartSetDateComparison::before, INFINITY, std::nullopt}}};
    try {
        CatalogSmartSet::writeAll({namedSet(2, "first"), set}, testing::writerOf(db));
        FAIL() << "an infinite date has no JSON form";
    } catch (const CatalogEncodingError &error) {
        EXPECT_EQ(error.debugDescription(), "Smart-set dates must be finite");
    }
    // Set 2 was inserted before the encoding of set 1 failed, and no transaction is open here to
    // undo it. A caller that needs all or nothing must wrap writeAll in a transaction and roll
    // back.
    EXPECT_EQ(db.int64Value("SELECT COUNT(*) FROM smart_catalog_sets"), 1);
}

} // namespace
} // namespace pondlark
