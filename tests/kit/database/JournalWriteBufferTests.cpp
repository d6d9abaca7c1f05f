// The gathered journal: a transaction rolled back, or a writer that dies in the middle of one,
// leaves the rows as they were, with the journal's old pages read back through the gathering.
#include "database/SQLiteDatabase.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace pondlark {
namespace {

constexpr std::int64_t rowCount = 20'000;

SQLiteDatabase openGathered(const std::filesystem::path &file)
{
    SQLiteDatabase database = SQLiteDatabase::open(file, SQLiteDatabase::OpenMode::readWriteCreate,
                                                   SQLiteDatabase::defaultBusyTimeout, false, true);
    // A small cache, so that changed pages reach the file long before the transaction ends, each
    // time after the journal is synced.
    database.executeScript("PRAGMA cache_size = 40");
    return database;
}

// About 10 MB of rows: the journal of a change to all of them passes through the gathering many
// times over.
void fill(SQLiteDatabase &database)
{
    database.executeScript("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT NOT NULL);"
                           "CREATE INDEX t_b ON t(b);"
                           "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000)"
                           " INSERT INTO t SELECT x, printf('%08d', x) || printf('%.480c', 'r') FROM n");
}

void changeEverything(SQLiteDatabase &database)
{
    database.executeScript("UPDATE t SET b = printf('%.500c', 'u') || a WHERE a % 2 = 0;"
                           "DELETE FROM t WHERE a % 3 = 0;"
                           "UPDATE t SET b = printf('%.300c', 'v') || a WHERE a % 2 = 1");
}

std::string fileBytes(const std::filesystem::path &file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Every row as fill made it, the file whole, and no journal left.
void expectOriginalRows(const std::filesystem::path &file)
{
    SQLiteDatabase database = SQLiteDatabase::open(file, SQLiteDatabase::OpenMode::readWrite);
    EXPECT_EQ(database.textValue("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(database.int64Value("SELECT count(*) FROM t WHERE b = printf('%08d', a) || printf('%.480c', "
                                  "'r') AND a BETWEEN 1 AND 20000"),
              rowCount);
    EXPECT_EQ(database.int64Value("SELECT count(*) FROM t"), rowCount);
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
}

TEST(JournalWriteBuffer, RolledBackAndCommittedTransactionsKeepTheRowsTheyShould)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "a.sqlite";
    {
        SQLiteDatabase database = openGathered(file);
        fill(database);
        database.executeScript("BEGIN IMMEDIATE");
        changeEverything(database);
        database.executeScript("ROLLBACK");
    }
    expectOriginalRows(file);

    {
        SQLiteDatabase database = openGathered(file);
        SQLiteTransaction transaction(database, SQLiteTransaction::Kind::immediate);
        changeEverything(database);
        transaction.commit();
    }
    SQLiteDatabase database = SQLiteDatabase::open(file, SQLiteDatabase::OpenMode::readWrite);
    EXPECT_EQ(database.textValue("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(database.int64Value("SELECT count(*) FROM t"), rowCount - rowCount / 3);
    EXPECT_EQ(database.int64Value("SELECT count(*) FROM t WHERE b = printf('%.300c', 'v') || a"),
              rowCount / 2 - rowCount / 6);
}

// The writer ends without a commit or a close, as a crash ends it: whatever it had gathered and
// not yet synced is lost, some of its changed pages are in the file, and the next connection must
// roll the file back from what the journal holds.
TEST(JournalWriteBuffer, AWriterThatDiesInTheMiddleOfATransactionLeavesTheOldRows)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "a.sqlite";
    {
        SQLiteDatabase database = openGathered(file);
        fill(database);
    }
    const std::string before = fileBytes(file);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            SQLiteDatabase database = openGathered(file);
            database.executeScript("BEGIN IMMEDIATE");
            changeEverything(database);
            // Gone with the connection still open, and only once changed pages are in the file.
            ::_exit(fileBytes(file) != before ? 0 : 2);
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the writer's changed pages never reached the file";
    expectOriginalRows(file);
}

} // namespace
} // namespace pondlark
