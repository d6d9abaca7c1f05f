// The comparison of two catalog databases: two saves of one document agree, and any other change
// of a row, a column or the schema is named.
#include "CatalogDatabaseComparison.h"

#include "CatalogTestSupport.h"
#include "database/CatalogBulkWriter.h"
#include "database/CatalogConnection.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::firstCatalogDifference;

// Writes the document to a database file with the given save time, so that two calls can differ in
// that time alone.
void save(const std::filesystem::path &database, const CatalogDocument &document, double savedAt)
{
    CatalogConnection::openQueue(database, [&](const auto &db) {
        CatalogBulkWriter::writeAll(document, testing::richAssets(), savedAt, db);
    });
}

class CatalogDatabaseComparison : public ::testing::Test {
protected:
    // Two saves of the rich document, at different times.
    void SetUp() override
    {
        // A new number gives new file names in the same folder, so SetUp can run again within one
        // test without touching the earlier pair.
        ++pair;
        first = folder / ("first-" + std::to_string(pair) + ".sqlite");
        second = folder / ("second-" + std::to_string(pair) + ".sqlite");
        save(first, testing::richDocument(), 1714600000);
        save(second, testing::richDocument(), 1714700000);
    }
    // Runs sql on the second catalog as a writer.
    void change(const std::string &sql)
    {
        // The writer is local, so its lifetime ends before the test opens the files for
        // comparison.
        SQLiteDatabase database = testing::openAsWriter(second);
        database.executeScript(sql);
    }

    testing::TemporaryDirectory folder;
    int pair = 0;
    std::filesystem::path first;
    std::filesystem::path second;
};

// The two save times lie 100000 seconds apart, so the first check depends on saved_at being
// ignored. The second depends on sorting by key, as the terms were inserted again in descending
// order of value.
TEST_F(CatalogDatabaseComparison, SavesOfOneDocumentAgreeWhateverTheirTimeAndRowOrder)
{
    EXPECT_EQ(firstCatalogDifference(first, second), std::nullopt);
    // Rewritten in another order: new rowids, same rows.
    change("CREATE TEMP TABLE copy AS SELECT * FROM browser_item_terms ORDER BY value DESC;"
           "DELETE FROM browser_item_terms; INSERT INTO browser_item_terms SELECT * FROM copy");
    EXPECT_EQ(firstCatalogDifference(first, second), std::nullopt);
}

TEST_F(CatalogDatabaseComparison, NamesTheFirstDifference)
{
    // Each expected string is a fragment of the message. The cases cover a changed value, a new
    // NULL, a fraction of a second, a missing row, an extra row, an index, a changed storage class
    // and an emptied table. Deleting 'mango' reports 'zebra' because the next row moves up into
    // its place; 'Zzz' is row 4 because four paths sort before it.
    const struct {
        const char *sql;
        const char *expected;
    } cases[] = {
        {"UPDATE browser_items SET rating = 5 WHERE rating = 4",
         "browser_items row 0 (id text '00010000-0000-4000-8000-000000000000'), column rating: integer 4 "
         "against "
         "integer 5"},
        {"UPDATE browser_items SET metadata_json = NULL WHERE metadata_json IS NOT NULL AND rating = 4",
         "column metadata_json"},
        {"UPDATE browser_items SET filesystem_modified_at = 1714000005.5 WHERE rating = 4",
         "real 1714000005.25 against real 1714000005.5"},
        {"DELETE FROM browser_item_terms WHERE value = 'mango'",
         "column value: text 'mango' against text 'zebra'"},
        {"INSERT INTO catalog_sets (path) VALUES ('Zzz')",
         "catalog_sets row 4 (path text 'Zzz') is only in the second"},
        {"CREATE INDEX extra ON browser_items(title)", "schema: "},
        {"UPDATE browser_items SET label_text = CAST('Keep' AS BLOB) WHERE rating = 4",
         "text 'Keep' against blob"},
        {"DELETE FROM presentation_assets",
         "presentation_assets row 0 (item_id text '00010000-0000-4000-8000-000000000000') is only in the "
         "first catalog"},
    };
    for (const auto &test : cases) {
        // The comparison stops at the first difference, so a change left over from an earlier case
        // could hide the one under test.
        SetUp(); // a fresh pair
        change(test.sql);
        const auto difference = firstCatalogDifference(first, second);
        // Must be an ASSERT: the next line dereferences the optional, which is empty if no
        // difference was found.
        ASSERT_TRUE(difference) << test.sql;
        EXPECT_NE(difference->find(test.expected), std::string::npos) << test.sql << "\n" << *difference;
    }
}

} // namespace
} // namespace pondlark
