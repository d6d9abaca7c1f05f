// The minimum-writer requirement and its triggers: what raises it, who is refused, and the trigger
// text other writers of the format must find.
#include "CatalogDatabaseFixtures.h"
#include "database/CatalogPackageError.h"
#include "database/CatalogWriteGuard.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace pondlark {
namespace {

using testing::openRaw;

// expectRefused compares the whole message, and the same words stand in the trigger text below, so
// the two have to change together.
const std::string refusal = "Catalog requires a newer Pondlark writer";

// The names arrive already quoted, with inner quotes doubled by the caller. The result is compared
// character for character with the stored statement, so its line breaks and indentation count too.
std::string guardTrigger(const std::string &quotedName, const std::string &kind,
                         const std::string &quotedTable)
{
    return "CREATE TRIGGER " + quotedName + " BEFORE " + kind + " ON " + quotedTable +
           "\nBEGIN\n    SELECT CASE WHEN pondlark_writer_capability() < (SELECT minimum_writer FROM "
           "catalog_write_requirements WHERE id = 1)\n        THEN RAISE(ABORT, 'Catalog requires a newer "
           "Pondlark "
           "writer') END;\nEND";
}

// The list comes from the schema itself, so a new table is expected to have triggers without a
// change here. It includes catalog_write_requirements, and leaves out SQLite's own tables and the
// migration table.
std::vector<std::string> guardedTables(SQLiteDatabase &database)
{
    return testing::texts(database,
                          "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                          "AND name != 'grdb_migrations' ORDER BY name");
}

// One write as a writer of the given generation, committed unless it fails.
void write(const std::filesystem::path &file, std::int64_t capability, bool smartSets, bool notes,
           const std::string &sql = {})
{
    // Each call opens its own connection, so the capability of an earlier call cannot carry over.
    // prepareWriter makes the capability function available, which lets the SQL after it pass the
    // triggers.
    SQLiteDatabase database = openRaw(file);
    SQLiteTransaction transaction(database, SQLiteTransaction::Kind::immediate);
    CatalogWriteGuard::prepareWriter(database, smartSets, notes, capability);
    // Without SQL the call still leaves the effects of the preparation, which is how the tests
    // raise the requirement.
    if (!sql.empty())
        database.executeScript(sql);
    transaction.commit();
}

// The call must throw an SQLiteError with exactly the trigger's message, so an unrelated SQL
// failure does not count as a refusal.
void expectRefused(const std::function<void()> &write)
{
    try {
        write();
        ADD_FAILURE() << "the write should have been refused";
    } catch (const SQLiteError &error) {
        EXPECT_EQ(error.message(), refusal);
    }
}

TEST(CatalogWriteGuard, NewCatalogHasBaseRequirementAndThreeTriggersPerTable)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "catalog.sqlite";
    testing::writeMigratedCatalog(file);
    write(file, 12, false, false);

    SQLiteDatabase database = openRaw(file);
    // A writer of generation 12 that stores neither smart sets nor notes leaves the minimum at 10:
    // the content sets the requirement, not the program that wrote it.
    EXPECT_EQ(CatalogWriteGuard::currentMinimumWriter(database), 10);
    const std::vector<std::string> tables = guardedTables(database);
    EXPECT_EQ(tables.size(), 16u);
    // The requirement table guards itself too; otherwise a writer below the minimum could lower it
    // and then pass the other triggers.
    EXPECT_NE(std::find(tables.begin(), tables.end(), "catalog_write_requirements"), tables.end());
    for (const std::string &table : tables) {
        for (const auto &[kind, suffix] : {std::pair<std::string, std::string>{"INSERT", "insert"},
                                           {"UPDATE", "update"},
                                           {"DELETE", "delete"}}) {
            const std::string name = "pondlark_guard_" + table + "_" + suffix;
            // SQLite stores the statement without its IF NOT EXISTS.
            EXPECT_EQ(
                database.textValue("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?", name),
                guardTrigger("\"" + name + "\"", kind, "\"" + table + "\""));
        }
    }
    // 16 tables with three triggers each make 48, so there is none beyond those compared above.
    EXPECT_EQ(testing::count(database, "sqlite_master WHERE type = 'trigger'"), 48);
    EXPECT_EQ(
        testing::count(database, "sqlite_master WHERE type = 'trigger' AND tbl_name = 'grdb_migrations'"), 0);
}

TEST(CatalogWriteGuard, RequirementRisesWithSmartSetsAndNotesAndNeverFalls)
{
    struct Step {
        bool smartSets;
        bool notes;
        std::int64_t expected;
    };
    // The steps run in this order on one catalog. Smart sets lift 10 to 11, a plain write keeps
    // 11, notes lift it to 12, and the last two steps need less but leave 12 in place.
    const std::vector<Step> steps{{false, false, 10}, {true, false, 11}, {false, false, 11},
                                  {false, true, 12},  {true, false, 12}, {false, false, 12}};
    testing::TemporaryDirectory folder;
    testing::writeMigratedCatalog(folder / "catalog.sqlite", 8);
    SQLiteDatabase database = openRaw(folder / "catalog.sqlite");
    // updateRequirements is called directly here, without prepareWriter, so the function is
    // registered by hand. The value 12 equals the highest minimum the steps reach, so no step is
    // below the requirement.
    database.registerConstantFunction("pondlark_writer_capability", 12);
    for (const Step &step : steps) {
        SQLiteTransaction transaction(database, SQLiteTransaction::Kind::immediate);
        CatalogWriteGuard::updateRequirements(database, step.smartSets, step.notes);
        transaction.commit();
        EXPECT_EQ(CatalogWriteGuard::currentMinimumWriter(database), step.expected)
            << step.smartSets << step.notes;
    }
    // The format generation is stamped up, never down.
    EXPECT_EQ(database.int64Value("SELECT schema_version FROM catalog_metadata"), 10);
}

TEST(CatalogWriteGuard, RowsAlreadyPresentRaiseTheRequirement)
{
    // before is the minimum already stored, or empty when the requirement table does not exist
    // yet. The result must be the highest of that value, what the rows found need and what the
    // writer is about to store.
    struct Case {
        std::string rows;
        std::optional<std::int64_t> before;
        std::int64_t expected;
        // What the writer itself writes: the rows found and the rows written together decide.
        bool writesSmartSets = false;
        bool writesNotes = false;
    };
    // The statement stops just before the value for notes, and each case finishes it with a text
    // or with NULL.
    const std::string item =
        "INSERT INTO browser_items (id, sort_index, title, subtitle, source_kind, "
        "preview_status, original_status, rating, rotation_degrees, is_flipped_horizontally, "
        "is_flipped_vertically, item_json, notes) VALUES ('I', 0, 't', 's', 'k', 'p', 'o', 0, "
        "0, 0, 0, '{}', ";
    // A NULL note raises nothing, so such an item stays at 10. A smart set found together with
    // notes being written gives 12, and a note found together with smart sets being written gives
    // 12 as well, not 11.
    const std::vector<Case> cases{
        {"INSERT INTO smart_catalog_sets VALUES ('S', 0, '{}')", std::nullopt, 11},
        {"INSERT INTO smart_catalog_sets VALUES ('S', 0, '{}')", 10, 11},
        {item + "'a note')", std::nullopt, 12},
        {item + "'a note')", 11, 12},
        {item + "NULL)", 10, 10},
        {"INSERT INTO smart_catalog_sets VALUES ('S', 0, '{}')", 10, 12, false, true},
        {"INSERT INTO smart_catalog_sets VALUES ('S', 0, '{}')", 10, 11, true, false},
        {item + "'a note')", 10, 12, true, false},
        {item + "'a note')", 10, 12, false, true},
        {item + "'a note'); INSERT INTO smart_catalog_sets VALUES ('S', 0, '{}')", 10, 12, true, false},
        {item + "NULL)", 10, 11, true, false},
    };
    for (const Case &c : cases) {
        testing::TemporaryDirectory folder;
        testing::writeMigratedCatalog(folder / "catalog.sqlite");
        SQLiteDatabase database = openRaw(folder / "catalog.sqlite");
        database.executeScript(c.rows);
        // The table is created by hand after the rows, which stands for a catalog whose stored
        // minimum is lower than its rows need.
        if (c.before)
            database.executeScript(
                "CREATE TABLE catalog_write_requirements (id INTEGER PRIMARY KEY CHECK(id = 1), "
                "minimum_writer INTEGER NOT NULL); INSERT INTO catalog_write_requirements VALUES "
                "(1, " +
                std::to_string(*c.before) + ")");
        CatalogWriteGuard::prepareWriter(database, c.writesSmartSets, c.writesNotes);
        EXPECT_EQ(CatalogWriteGuard::currentMinimumWriter(database), c.expected)
            << c.rows << c.writesSmartSets << c.writesNotes;
    }
}

TEST(CatalogWriteGuard, OlderWriterIsRefusedOnlyByNewerRequirements)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "catalog.sqlite";
    testing::writeMigratedCatalog(file);
    // Smart sets need generation 11, which this older writer is.
    write(file, 12, true, false);
    // The trigger refuses when the capability is less than the minimum, so 11 against 11 passes.
    write(file, 11, false, false, "INSERT INTO volumes (name) VALUES ('A')");

    write(file, 12, false, true);
    // Now 11 is less than 12 and the insert aborts. The exception leaves write() before its
    // commit, so "B" is not stored.
    expectRefused([&] { write(file, 11, false, false, "INSERT INTO volumes (name) VALUES ('B')"); });
    SQLiteDatabase database = openRaw(file);
    EXPECT_EQ(testing::texts(database, "SELECT name FROM volumes"), std::vector<std::string>{"A"});
    EXPECT_EQ(CatalogWriteGuard::currentMinimumWriter(database), 12);

    // A connection that never registered the function cannot change a guarded table either.
    try {
        // This connection comes from openRaw without prepareWriter, so SQLite cannot resolve the
        // function the trigger calls. The error names that function and is not the refusal
        // message.
        database.execute("DELETE FROM volumes");
        ADD_FAILURE() << "a writer without the capability function should fail";
    } catch (const SQLiteError &error) {
        EXPECT_NE(error.message().find("pondlark_writer_capability"), std::string::npos) << error.message();
    }
    // Reading needs nothing of the guard.
    EXPECT_EQ(testing::count(database, "volumes"), 1);
}

TEST(CatalogWriteGuard, TablesGetTriggersLaterAndExistingTriggersStay)
{
    testing::TemporaryDirectory folder;
    testing::writeMigratedCatalog(folder / "catalog.sqlite");
    SQLiteDatabase database = openRaw(folder / "catalog.sqlite");
    CatalogWriteGuard::prepareWriter(database, false, false);

    // It takes the name of a guard trigger but has another body, which shows that an existing
    // trigger is recognised by name and its text is left alone.
    const std::string custom =
        "CREATE TRIGGER pondlark_guard_volumes_insert BEFORE INSERT ON volumes BEGIN SELECT 1; END";
    database.executeScript("DROP TRIGGER pondlark_guard_volumes_insert;" + custom);
    // The table is named say "hi". The quotes in it must be doubled wherever the name is used as
    // an identifier, in the trigger name as well as after ON.
    database.executeScript("CREATE TABLE \"say \"\"hi\"\"\" (x INTEGER)");
    std::vector<std::string> created;
    // Just the statements that create triggers are kept, to show which ones the second preparation
    // runs and not merely what the schema holds afterwards.
    database.traceStatements([&](std::string_view sql) {
        if (sql.starts_with("CREATE TRIGGER"))
            created.emplace_back(sql);
    });
    CatalogWriteGuard::prepareWriter(database, false, false);
    database.traceStatements({});

    // Only the new table's three, in statement order, with the text other writers expect.
    ASSERT_EQ(created.size(), 3u);
    // The traced statement still has IF NOT EXISTS, which the stored text compared further down
    // does not.
    EXPECT_EQ(created[0],
              "CREATE TRIGGER IF NOT EXISTS \"pondlark_guard_say \"\"hi\"\"_insert\" BEFORE INSERT ON "
              "\"say \"\"hi\"\"\"\nBEGIN\n    SELECT CASE WHEN pondlark_writer_capability() < (SELECT "
              "minimum_writer FROM catalog_write_requirements WHERE id = 1)\n        THEN RAISE(ABORT, "
              "'Catalog requires a newer Pondlark writer') END;\nEND");
    EXPECT_NE(created[1].find("_update\" BEFORE UPDATE ON"), std::string::npos);
    EXPECT_NE(created[2].find("_delete\" BEFORE DELETE ON"), std::string::npos);

    EXPECT_EQ(
        database.textValue("SELECT sql FROM sqlite_master WHERE name = 'pondlark_guard_volumes_insert'"),
        custom);
    // The bound value is the plain name with single quotes around nothing and its inner quotes
    // undoubled, since it is data here and not an identifier.
    EXPECT_EQ(database.textValue("SELECT sql FROM sqlite_master WHERE name = ?",
                                 "pondlark_guard_say \"hi\"_delete"),
              guardTrigger("\"pondlark_guard_say \"\"hi\"\"_delete\"", "DELETE", "\"say \"\"hi\"\"\""));
    EXPECT_EQ(testing::count(database, "sqlite_master WHERE type = 'trigger' AND tbl_name = 'say \"hi\"'"),
              3);

    // The row is needed for the delete below: SQLite triggers run per row, so deleting from an
    // empty table would never reach the guard.
    database.execute("INSERT INTO \"say \"\"hi\"\"\" VALUES (1)");
    database.executeScript("UPDATE catalog_write_requirements SET minimum_writer = 12");
    // This lowers the capability of the same connection to 11. The call itself succeeds although
    // the minimum is 12; it is the delete after it that the trigger refuses.
    CatalogWriteGuard::prepareWriter(database, false, false, 11);
    expectRefused([&] { database.execute("DELETE FROM \"say \"\"hi\"\"\""); });
}

// Generation 11 is above the 10 that preparation stamps, so the catalog is refused outright. No
// transaction is open to roll back, so the missing table and triggers show that the check comes
// before the first change.
TEST(CatalogWriteGuard, PreparationOfANewerCatalogFailsBeforeAnyChange)
{
    testing::TemporaryDirectory folder;
    testing::writeMigratedCatalog(folder / "catalog.sqlite", 11);
    SQLiteDatabase database = openRaw(folder / "catalog.sqlite");
    EXPECT_THROW(CatalogWriteGuard::prepareWriter(database, true, true), CatalogPackageError);
    EXPECT_FALSE(CatalogSchema::tableExists("catalog_write_requirements", database));
    EXPECT_EQ(testing::count(database, "sqlite_master WHERE type = 'trigger'"), 0);
}

} // namespace
} // namespace pondlark
