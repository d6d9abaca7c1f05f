// The scoped writer: one presentation, one item field or one membership at a time.
#include "database/CatalogScopedWriter.h"

#include "CatalogDatabaseFixtures.h"
#include "CatalogTestSupport.h"
#include "database/CatalogBulkWriter.h"
#include "database/CatalogConnection.h"
#include "database/CatalogPackageError.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <functional>

namespace pondlark {
namespace {

using testing::openAsWriter;
using testing::uuid;

// A catalog holding the rich document, for the scoped changes to work on.
std::filesystem::path makeCatalog(const testing::TemporaryDirectory &folder)
{
    // The file lives inside the caller's temporary folder, so the folder object has to outlive
    // every use of the returned path.
    const auto database = folder / "catalog.sqlite";
    CatalogConnection::openQueue(
        database, [](const auto &db) { CatalogBulkWriter::writeAll(testing::richDocument(), {}, 0, db); });
    return database;
}

// Each call opens the catalog again, so successive writes in a test share only what reached the
// file. Changes passed in one callback run on the same handle, in the order written.
void write(const std::filesystem::path &database, const std::function<void(const CatalogWriteHandle &)> &work)
{
    CatalogConnection::openQueue(database, work);
}

// Returns the first column of each row as text, in query order. It reads through its own raw
// connection instead of the scoped writer, so an expectation checks the stored columns and not the
// writer's own reading of them. Queries with several columns join them into one string first.
std::vector<std::string> rowsOf(const std::filesystem::path &database, const std::string &query)
{
    SQLiteDatabase raw = openAsWriter(database);
    SQLiteStatement rows = raw.prepare(query);
    std::vector<std::string> values;
    while (rows.step())
        values.push_back(rows.textAt(0));
    return values;
}

// Folds an entry into one line: entry, item, position, caption, then the cell as "row,column". In
// SQL, joining with NULL gives NULL for the whole string, so the nullable columns are replaced
// with "-". Ordering by sort_index lets the tests compare the rows by position.
std::string entriesQuery(const Uuid &slideshow)
{
    return "SELECT entry_id || ' ' || item_id || ' ' || sort_index || ' ' || IFNULL(caption, '-') || ' ' ||"
           " IFNULL(matrix_row, '-') || ',' || IFNULL(matrix_column, '-') FROM slideshow_items"
           " WHERE slideshow_id = '" +
           slideshow.uuidString() + "' ORDER BY sort_index";
}

// Builds the line that entriesQuery yields. The last argument holds caption and cell together: "-
// 0,1" means no caption, row 0, column 1.
std::string entryText(const Uuid &entry, const Uuid &item, int position, const std::string &rest)
{
    return entry.uuidString() + " " + item.uuidString() + " " + std::to_string(position) + " " + rest;
}

// Saving under an existing id replaces the stored presentation and its whole entry list. The
// second version also carries untidy values, so the same test shows what is normalised on the way
// in.
TEST(CatalogScopedWriter, SavingAPresentationTwiceKeepsTheSecondVersion)
{
    testing::TemporaryDirectory folder;
    const auto database = makeCatalog(folder);
    CatalogSlideshow slideshow;
    slideshow.id = uuid(500);
    slideshow.title = "First";
    slideshow.createdAt = 10;
    slideshow.modifiedAt = 20;
    slideshow.items = {{uuid(501), uuid(1), std::nullopt, std::nullopt, std::nullopt},
                       {uuid(502), uuid(2), std::nullopt, std::nullopt, std::nullopt},
                       {uuid(503), uuid(3), std::nullopt, std::nullopt, std::nullopt}};
    write(database, [&](const auto &db) { CatalogScopedWriter::saveSlideshow(slideshow, db); });

    // A title of nothing but whitespace is stored as "Untitled Presentation", and the interval of
    // 0.25 seconds is stored as 1.
    slideshow.title = " \n ";
    slideshow.settings.intervalSeconds = 0.25;
    // Entry 501 is kept but moves from position 0 to 1, 502 and 503 disappear, and 504 is new.
    // Positions come from the order of this list. The caption " Last " loses its spaces, the blank
    // one becomes NULL, and the cell given to 504 is not stored, as the layout is left at its
    // default.
    slideshow.items = {{uuid(504), uuid(3), " Last ", 2, 2},
                       {uuid(501), uuid(1), " ", std::nullopt, std::nullopt}};
    write(database, [&](const auto &db) { CatalogScopedWriter::saveSlideshow(slideshow, db); });

    const std::string id = slideshow.id.uuidString();
    EXPECT_EQ(rowsOf(database,
                     "SELECT title || ' ' || created_at || ' ' || modified_at FROM slideshows WHERE id = '" +
                         id + "'"),
              std::vector<std::string>{"Untitled Presentation 10.0 20.0"});
    EXPECT_EQ(rowsOf(database, entriesQuery(slideshow.id)),
              (std::vector<std::string>{entryText(uuid(504), uuid(3), 0, "Last -,-"),
                                        entryText(uuid(501), uuid(1), 1, "- -,-")}));
    // The settings are compared as exact text, so the alphabetical key order and the lack of
    // spaces are part of the expectation. A new setting or a changed default breaks this string.
    EXPECT_EQ(rowsOf(database, "SELECT settings_json FROM slideshows WHERE id = '" + id + "'"),
              std::vector<std::string>{R"({"autoPlay":false,"controlsHiddenByDefault":true,"fitMode":"fit",)"
                                       R"("intervalSeconds":1,"loop":false,"random":false,"titleLines":[],)"
                                       R"("titlePageEnabled":false})"});

    // What comes back equals the normalised form, not the object that was saved, because title,
    // captions, interval and cells were adjusted when stored. An id that is not in the catalog
    // gives an empty optional.
    const auto read = CatalogConnection::open(
        database, [&](const auto &db) { return CatalogScopedWriter::readSlideshow(slideshow.id, db); });
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(*read == slideshow.normalized());
    EXPECT_FALSE(CatalogConnection::open(database, [&](const auto &db) {
                     return CatalogScopedWriter::readSlideshow(uuid(999), db);
                 }).has_value());

    // Deleting a presentation takes its entries along. The second call names an id that does not
    // exist and must pass without an error.
    write(database, [&](const auto &db) {
        CatalogScopedWriter::deleteSlideshow(slideshow.id, db);
        CatalogScopedWriter::deleteSlideshow(uuid(999), db);
    });
    EXPECT_TRUE(rowsOf(database, entriesQuery(slideshow.id)).empty());
    EXPECT_TRUE(rowsOf(database, "SELECT id FROM slideshows WHERE id = '" + id + "'").empty());
}

TEST(CatalogScopedWriter, SettingALayoutRewritesOnlyLayoutAndEntries)
{
    testing::TemporaryDirectory folder;
    const auto database = makeCatalog(folder);
    const Uuid linear = uuid(100); // "Best of Rome" of the rich document
    // Gathers the columns that a layout change has to leave alone, modified_at among them: setting
    // a layout does not count as a modification here. The group path may be NULL and needs the
    // replacement to keep the row's text from becoming NULL.
    const std::string before = "SELECT title || ' ' || IFNULL(group_path, '-') || ' ' || kind || ' ' || "
                               "settings_json || created_at || modified_at FROM slideshows WHERE id = '" +
                               linear.uuidString() + "'";
    const std::vector<std::string> unchanged = rowsOf(database, before);
    // Entry 602 has only one of its two cell coordinates. That counts as having no place, so the 7
    // is dropped and the entry is placed like its neighbours.
    const std::vector<CatalogSlideshowItem> entries = {
        {uuid(601), uuid(1), std::nullopt, std::nullopt, std::nullopt},
        {uuid(602), uuid(2), std::nullopt, 7, std::nullopt},
        {uuid(603), uuid(3), std::nullopt, std::nullopt, std::nullopt}};

    write(database, [&](const auto &db) {
        CatalogScopedWriter::setSlideshowLayout(linear, CatalogSlideshowLayout::matrix, entries, db);
    });
    EXPECT_EQ(rowsOf(database, "SELECT layout FROM slideshows WHERE id = '" + linear.uuidString() + "'"),
              std::vector<std::string>{"matrix"});
    // Entries without a cell are laid out along the first row in list order: 0,0 then 0,1 then
    // 0,2.
    EXPECT_EQ(rowsOf(database, entriesQuery(linear)),
              (std::vector<std::string>{entryText(uuid(601), uuid(1), 0, "- 0,0"),
                                        entryText(uuid(602), uuid(2), 1, "- 0,1"),
                                        entryText(uuid(603), uuid(3), 2, "- 0,2")}));
    EXPECT_EQ(rowsOf(database, before), unchanged);

    // Even a complete cell, 4,4, is discarded under the linear layout, and the cells assigned by
    // the previous matrix layout are cleared too.
    std::vector<CatalogSlideshowItem> placed = entries;
    placed[0].row = 4;
    placed[0].column = 4;
    write(database, [&](const auto &db) {
        CatalogScopedWriter::setSlideshowLayout(linear, CatalogSlideshowLayout::linear, placed, db);
    });
    EXPECT_EQ(rowsOf(database, entriesQuery(linear)),
              (std::vector<std::string>{entryText(uuid(601), uuid(1), 0, "- -,-"),
                                        entryText(uuid(602), uuid(2), 1, "- -,-"),
                                        entryText(uuid(603), uuid(3), 2, "- -,-")}));
    EXPECT_EQ(rowsOf(database, before), unchanged);
}

TEST(CatalogScopedWriter, ItemFieldsAreClampedAndTrimmed)
{
    // One change, the column it touches and the text expected there afterwards. The change is
    // always followed by a look at item 2, even when it was aimed at another item.
    struct Case {
        const char *name;
        std::function<void(const CatalogWriteHandle &)> change;
        const char *column;
        std::string expected;
    };
    const Uuid bare = uuid(2);
    const std::vector<Case> cases = {
        {"rating above 5", [&](const auto &db) { CatalogScopedWriter::setRating(bare, 7, db); }, "rating",
         "5"},
        {"rating below 0", [&](const auto &db) { CatalogScopedWriter::setRating(bare, -1, db); }, "rating",
         "0"},
        {"rating in range", [&](const auto &db) { CatalogScopedWriter::setRating(bare, 3, db); }, "rating",
         "3"},
        {"label trimmed", [&](const auto &db) { CatalogScopedWriter::setLabelText(bare, " Keep \n", db); },
         "label_text", "Keep"},
        {"blank label", [&](const auto &db) { CatalogScopedWriter::setLabelText(bare, "  ", db); },
         "label_text", "NULL"},
        {"absent label", [&](const auto &db) { CatalogScopedWriter::setLabelText(bare, std::nullopt, db); },
         "label_text", "NULL"},
        {"notes trimmed", [&](const auto &db) { CatalogScopedWriter::setNotes(bare, "\n note ", db); },
         "notes", "note"},
        {"blank notes", [&](const auto &db) { CatalogScopedWriter::setNotes(bare, " \n ", db); }, "notes",
         "NULL"},
        {"an unknown item changes nothing",
         [&](const auto &db) { CatalogScopedWriter::setRating(uuid(999), 1, db); }, "rating", "0"},
    };
    // Every case starts from a fresh catalog. With a shared one, the last case would find the 3
    // left by "rating in range" instead of the untouched 0.
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        testing::TemporaryDirectory folder;
        const auto database = makeCatalog(folder);
        write(database, test.change);
        // The replacement text 'NULL' tells a column that was cleared from one holding an empty
        // string: blank labels and notes must end up as NULL.
        EXPECT_EQ(rowsOf(database, std::string("SELECT IFNULL(") + test.column +
                                       ", 'NULL') FROM browser_items"
                                       " WHERE id = '" +
                                       bare.uuidString() + "'"),
                  std::vector<std::string>{test.expected});
    }
}

TEST(CatalogScopedWriter, OnlyNotesWithTextRaiseTheRequirement)
{
    testing::TemporaryDirectory folder;
    const auto database = folder / "catalog.sqlite";
    // Without smart sets and these notes, the bulk writer records a requirement of 10, which
    // leaves room to watch it rise.
    CatalogDocument document = testing::richDocument();
    document.smartSets.clear();
    document.items[0].notes.reset();
    CatalogConnection::openQueue(database,
                                 [&](const auto &db) { CatalogBulkWriter::writeAll(document, {}, 0, db); });
    const std::string requirement = "SELECT minimum_writer FROM catalog_write_requirements";
    ASSERT_EQ(rowsOf(database, requirement), std::vector<std::string>{"10"});
    // Blank notes are stored as NULL, so they leave the requirement at 10. Only the real text in
    // the next write lifts it to 12.
    write(database, [&](const auto &db) { CatalogScopedWriter::setNotes(uuid(1), "  ", db); });
    EXPECT_EQ(rowsOf(database, requirement), std::vector<std::string>{"10"});
    write(database, [&](const auto &db) { CatalogScopedWriter::setNotes(uuid(1), "text", db); });
    EXPECT_EQ(rowsOf(database, requirement), std::vector<std::string>{"12"});
}

TEST(CatalogScopedWriter, MembershipsUseNormalisedPathsAndKeepTheirSortIndex)
{
    testing::TemporaryDirectory folder;
    const auto database = makeCatalog(folder);
    const Uuid bare = uuid(2);
    const std::string memberships =
        "SELECT path || '=' || IFNULL(sort_index, 'none') FROM browser_item_catalog_sets"
        " WHERE item_id = '" +
        bare.uuidString() + "' ORDER BY path";
    // Path segments are trimmed and empty ones dropped, so " Trips | | 2025 " becomes "Trips|2025"
    // with index 4. The second call then meets an existing membership, and its 9 is ignored. A
    // path with no segments left adds nothing, and a missing index is stored as NULL.
    write(database, [&](const auto &db) {
        CatalogScopedWriter::addToCatalogSet(bare, " Trips | | 2025 ", 4, db);
        CatalogScopedWriter::addToCatalogSet(bare, "Trips|2025", 9, db);
        CatalogScopedWriter::addToCatalogSet(bare, " | | ", 1, db);
        CatalogScopedWriter::addToCatalogSet(bare, "Best", std::nullopt, db);
    });
    EXPECT_EQ(rowsOf(database, memberships), (std::vector<std::string>{"Best=none", "Trips|2025=4"}));
    EXPECT_EQ(rowsOf(database, "SELECT COUNT(*) FROM catalog_sets WHERE path = 'Trips|2025'"),
              std::vector<std::string>{"1"});

    // Removal normalises its path the same way, so a differently spaced spelling still finds the
    // membership. An empty path removes nothing.
    write(database, [&](const auto &db) {
        CatalogScopedWriter::removeFromCatalogSet(bare, " Trips |2025 ", db);
        CatalogScopedWriter::removeFromCatalogSet(bare, " | ", db);
    });
    EXPECT_EQ(rowsOf(database, memberships), std::vector<std::string>{"Best=none"});
    // Removing the membership leaves the set itself in catalog_sets.
    EXPECT_EQ(rowsOf(database, "SELECT COUNT(*) FROM catalog_sets WHERE path = 'Trips|2025'"),
              std::vector<std::string>{"1"});
}

TEST(CatalogScopedWriter, EveryWriteFailsBeforeWritingOnACatalogForANewerWriter)
{
    testing::TemporaryDirectory folder;
    const auto database = makeCatalog(folder);
    CatalogSlideshow slideshow;
    // An id that exists in the catalog, so a delete or layout change that slipped through would
    // alter the data compared at the end.
    slideshow.id = uuid(100);
    const std::vector<std::function<void(const CatalogWriteHandle &)>> writes = {
        [&](const auto &db) { CatalogScopedWriter::saveSlideshow(slideshow, db); },
        [&](const auto &db) { CatalogScopedWriter::deleteSlideshow(slideshow.id, db); },
        [&](const auto &db) {
            CatalogScopedWriter::setSlideshowLayout(slideshow.id, CatalogSlideshowLayout::matrix, {}, db);
        },
        [&](const auto &db) { CatalogScopedWriter::setRating(uuid(1), 1, db); },
        [&](const auto &db) { CatalogScopedWriter::setLabelText(uuid(1), "x", db); },
        [&](const auto &db) { CatalogScopedWriter::setNotes(uuid(1), "x", db); },
        [&](const auto &db) { CatalogScopedWriter::addToCatalogSet(uuid(1), "New", 0, db); },
        [&](const auto &db) { CatalogScopedWriter::removeFromCatalogSet(uuid(1), "Best", db); },
    };
    // One string that shifts when titles, ratings, labels, notes, membership paths or the number
    // of entries change. group_concat skips NULL, so the replacements keep items without label or
    // notes in it.
    const std::string everything =
        "SELECT (SELECT group_concat(title) FROM slideshows) || (SELECT group_concat("
        "rating || IFNULL(label_text, '') || IFNULL(notes, '')) FROM browser_items) ||"
        " (SELECT group_concat(path) FROM browser_item_catalog_sets) ||"
        " (SELECT COUNT(*) FROM slideshow_items)";
    const std::vector<std::string> before = rowsOf(database, everything);
    for (std::size_t index = 0; index < writes.size(); ++index) {
        SCOPED_TRACE(index);
        // A plain connection stands in for the write entry, whose own gate would refuse first.
        SQLiteDatabase raw = openAsWriter(database);
        // A requirement of 13 is above what this connection declares, so the scoped write itself
        // has to refuse.
        raw.execute("UPDATE catalog_write_requirements SET minimum_writer = 13 WHERE id = 1");
        try {
            // FAIL returns from the test and throws nothing, so the catch below sees only the
            // writer's own error.
            writes[index](testing::writerOf(raw));
            FAIL() << "the write should be refused";
        } catch (const CatalogPackageError &error) {
            EXPECT_EQ(error.errorCase(), CatalogPackageError::Case::unsupportedSchemaVersion);
        }
        // The connection declares 13 before it lowers the requirement, so it is new enough for the
        // catalog while changing it. The registration belongs to this connection alone, and the
        // next round starts again with the ordinary capability.
        raw.registerConstantFunction(std::string(CatalogWriteGuard::capabilityFunctionName), 13);
        raw.execute("UPDATE catalog_write_requirements SET minimum_writer = 12 WHERE id = 1");
    }
    EXPECT_EQ(rowsOf(database, everything), before);
}

} // namespace
} // namespace pondlark
