// The SQLite wrapper: bound values, savepoints, the innocuous constant function, the migrator.
#include "database/SQLiteDatabase.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace pondlark {
namespace {

TEST(SQLiteDatabase, BindsValuesAndReadsThemBack)
{
    testing::TemporaryDirectory folder;
    SQLiteDatabase database =
        SQLiteDatabase::open(folder / "a.sqlite", SQLiteDatabase::OpenMode::readWriteCreate);
    database.executeScript("CREATE TABLE t (a TEXT, b INTEGER, c DOUBLE, d BLOB)");
    // A value with SQL in it stays a value.
    const std::string hostile = "x'); DROP TABLE t; --";
    // Binding the text through a placeholder keeps its quote and semicolons out of the SQL parser,
    // so the table is still there for the next insert.
    database.execute("INSERT INTO t VALUES (?, ?, ?, ?)", hostile, std::int64_t{42}, 1.5,
                     SQLiteBlob{1, 2, 3});
    // An empty optional and a plain nullptr both have to arrive as NULL; the second row read below
    // checks one of each.
    database.execute("INSERT INTO t VALUES (?, ?, ?, ?)", std::optional<std::string>{}, nullptr, nullptr,
                     nullptr);
    SQLiteStatement statement = database.prepare("SELECT a, b, c, d FROM t ORDER BY rowid");
    // A column has a value only while a row is current, so a failed step ends the test before
    // anything is read.
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.textAt(0), hostile);
    EXPECT_EQ(statement.int64At(1), 42);
    EXPECT_EQ(statement.doubleAt(2), 1.5);
    EXPECT_EQ(statement.blobAt(3), (SQLiteBlob{1, 2, 3}));
    // Column names are matched without regard to case and counted from zero: "C" finds c, the
    // third column, at 2.
    EXPECT_EQ(statement.columnIndex("C"), 2);
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.optionalTextAt(0), std::nullopt);
    EXPECT_EQ(statement.optionalInt64At(1), std::nullopt);
    EXPECT_FALSE(statement.step());
}

// Both guards undo their work when they go out of scope unless told to keep it, so the scopes here
// decide which rows survive.
TEST(SQLiteDatabase, SavepointRollsBackAloneInsideTransaction)
{
    testing::TemporaryDirectory folder;
    SQLiteDatabase database =
        SQLiteDatabase::open(folder / "a.sqlite", SQLiteDatabase::OpenMode::readWriteCreate);
    database.executeScript("CREATE TABLE t (a INTEGER)");
    {
        SQLiteTransaction transaction(database, SQLiteTransaction::Kind::immediate);
        database.execute("INSERT INTO t VALUES (1)");
        {
            // Nothing releases this savepoint, so the end of its block takes back row 2 only. The
            // block has to close before the commit, which then keeps row 1 alone and makes the
            // count 1.
            SQLiteSavepoint savepoint(database, "inner");
            database.execute("INSERT INTO t VALUES (2)");
        }
        transaction.commit();
    }
    EXPECT_EQ(database.int64Value("SELECT COUNT(*) FROM t"), 1);
    {
        // Destroyed without a commit, the transaction takes row 3 with it and the count stays 1.
        SQLiteTransaction abandoned(database);
        database.execute("INSERT INTO t VALUES (3)");
    }
    EXPECT_EQ(database.int64Value("SELECT COUNT(*) FROM t"), 1);
}

TEST(SQLiteDatabase, ConstantFunctionServesTriggersWithoutTrustedSchema)
{
    testing::TemporaryDirectory folder;
    SQLiteDatabase database =
        SQLiteDatabase::open(folder / "a.sqlite", SQLiteDatabase::OpenMode::readWriteCreate);
    // With trusted_schema off, SQLite lets a trigger call an application's function only when it
    // is registered as innocuous; otherwise the insert would fail with a different message than
    // "refused". As 12 < 13 the trigger raises; a value of 13 would let the row in.
    database.registerConstantFunction("answer", 12);
    database.executeScript("CREATE TABLE t (a INTEGER);"
                           "CREATE TRIGGER guard BEFORE INSERT ON t BEGIN "
                           "SELECT CASE WHEN answer() < 13 THEN RAISE(ABORT, 'refused') END; END");
    try {
        database.execute("INSERT INTO t VALUES (1)");
        FAIL() << "the trigger should refuse";
    } catch (const SQLiteError &error) {
        EXPECT_EQ(error.message(), "refused");
        // A trigger's refusal is the catalog's own text and is shown as it is.
        EXPECT_EQ(error.errorDescription(), "refused");
    }
    // Extensions stay off whatever the catalog asks for.
    EXPECT_THROW(database.executeScript("SELECT load_extension('x')"), SQLiteError);
}

// The error a call throws, caught as the one type callers catch.
template <class Call> std::optional<CatalogError> failureOf(Call &&call)
{
    try {
        call();
    } catch (const CatalogError &error) {
        // The copy keeps only the CatalogError part of a derived error. An exception of another
        // type is not caught here and fails the calling test.
        return error;
    }
    return std::nullopt;
}

TEST(SQLiteDatabase, FailuresReachCallersAsCatalogErrorsInAUsersWords)
{
    testing::TemporaryDirectory folder;
    SQLiteDatabase database =
        SQLiteDatabase::open(folder / "a.sqlite", SQLiteDatabase::OpenMode::readWriteCreate);
    database.executeScript("CREATE TABLE t (a BLOB)");

    // A disk that fills up, as a page limit makes it.
    database.executeScript("PRAGMA max_page_count = 3");
    try {
        // At SQLite's usual page size of 4096 bytes, three pages hold 12,288 bytes, while this
        // blob needs about 25 pages.
        database.execute("INSERT INTO t VALUES (zeroblob(100000))");
        FAIL() << "the page limit should stop the insert";
    } catch (const SQLiteError &error) {
        EXPECT_EQ(error.errorCase(), SQLiteError::Case::diskFull);
        EXPECT_EQ(error.errorDescription(),
                  "The disk that holds the catalog is full. Free some space, then try again.");
        EXPECT_EQ(error.logDetail(), "database or disk is full");
    }

    const auto damaged = folder / "damaged.sqlite";
    // The temporary stream is closed at the end of this statement, so all 4096 bytes are in the
    // file before SQLite opens it.
    std::ofstream(damaged, std::ios::binary) << std::string(4096, 'x');
    const std::optional<CatalogError> notADatabase = failureOf([&] {
        // SQLite may not read a file's header until the first statement, so opening alone might
        // not fail; the query forces the read.
        SQLiteDatabase::open(damaged, SQLiteDatabase::OpenMode::readWrite).executeScript("SELECT 1 FROM t");
    });
    // The optional is empty when nothing was thrown, and must not be dereferenced then.
    ASSERT_TRUE(notADatabase);
    EXPECT_EQ(notADatabase->errorDescription(),
              "The catalog database is damaged or is not a catalog database.");
    EXPECT_EQ(notADatabase->logDetail(), "file is not a database");

    const std::optional<CatalogError> missing = failureOf(
        [&] { SQLiteDatabase::open(folder / "absent" / "a.sqlite", SQLiteDatabase::OpenMode::readWrite); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->errorDescription(), "The catalog database could not be opened. Check that the catalog "
                                           "is still there and that you may open it.");
}

// The second migration fails each time, which shows that each one stands or falls on its own: the
// first stays applied and recorded.
TEST(SQLiteMigrator, AppliesEachMigrationOnceAndRecordsIt)
{
    testing::TemporaryDirectory folder;
    SQLiteDatabase database =
        SQLiteDatabase::open(folder / "a.sqlite", SQLiteDatabase::OpenMode::readWriteCreate);
    int runs = 0;
    SQLiteMigrator migrator;
    migrator.registerMigration("one", [&](SQLiteDatabase &db) {
        ++runs;
        db.executeScript("CREATE TABLE a (x INTEGER)");
    });
    migrator.registerMigration("two", [&](SQLiteDatabase &db) {
        ++runs;
        // The table is created before the throw, so that there is something to roll back; the
        // lookup in sqlite_master below must not find it.
        db.executeScript("CREATE TABLE b (x INTEGER)");
        throw SQLiteError(1, 1, "disk full");
    });
    EXPECT_THROW(migrator.migrate(database), SQLiteError);
    EXPECT_EQ(SQLiteMigrator::appliedIdentifiers(database), std::vector<std::string>{"one"});
    EXPECT_EQ(database.int64Value("SELECT COUNT(*) FROM sqlite_master WHERE name = 'b'"), 0);
    EXPECT_THROW(migrator.migrate(database), SQLiteError);
    // The first call runs "one" and "two", the second skips the recorded "one" and tries "two"
    // again: 2 + 1 = 3.
    EXPECT_EQ(runs, 3);
}

} // namespace
} // namespace pondlark
