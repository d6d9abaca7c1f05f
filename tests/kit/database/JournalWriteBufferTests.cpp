// The gathering file layer: a transaction rolled back, or a writer that dies in the middle of one,
// leaves the rows as they were, with the journal's old pages read back through the gathering; the
// zeroed pages it keeps back, the runs it reads ahead and the journal's runs written on their own
// thread leave every file byte for byte as the default layer leaves it.
#include "database/SQLiteDatabase.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <csignal>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pondlark {
namespace {

constexpr std::int64_t rowCount = 6'000;

// A small cache, so that changed pages reach the file long before the transaction ends, each time
// after the journal is synced.
constexpr int smallCache = 150;
// A cache of a few megabytes, a good part of the file, so that the journal gathers several runs
// between two syncs and hands them to its writing thread.
constexpr int largerCache = 700;

SQLiteDatabase openWith(const std::filesystem::path &file, bool gathered, int cachePages = smallCache)
{
    SQLiteDatabase database = SQLiteDatabase::open(file, SQLiteDatabase::OpenMode::readWriteCreate,
                                                   SQLiteDatabase::defaultBusyTimeout, false, gathered);
    // Freed pages are zeroed whatever SQLite was built with.
    database.executeScript("PRAGMA cache_size = " + std::to_string(cachePages) +
                           "; PRAGMA secure_delete = ON");
    return database;
}

SQLiteDatabase openGathered(const std::filesystem::path &file, int cachePages = smallCache)
{
    return openWith(file, true, cachePages);
}

int threadCount()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    }
    return 0;
}

// About 6 MB of rows and index: the journal of a change to all of them passes through the
// gathering several times over.
void fill(SQLiteDatabase &database)
{
    database.executeScript("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT NOT NULL);"
                           "CREATE INDEX t_b ON t(b);"
                           "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 6000)"
                           " INSERT INTO t SELECT x, printf('%08d', x) || printf('%.480c', 'r') FROM n");
}

// Changes as a full save makes them, each read back inside its transaction: every page freed, then
// used again for new rows, some of them pages of zeros only (a zero blob's overflow pages) and some
// blobs longer than a run read ahead.
struct Change {
    const char *name;
    const char *sql;
};

const Change changes[] = {
    {"rows changed, deleted and changed again",
     "UPDATE t SET b = printf('%.500c', 'u') || a WHERE a % 2 = 0;"
     "DELETE FROM t WHERE a % 3 = 0;"
     "UPDATE t SET b = printf('%.300c', 'v') || a WHERE a % 2 = 1;"},
    {"every row deleted and new ones written",
     "DELETE FROM t;"
     "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 4500)"
     " INSERT INTO t SELECT x, printf('%08d', x) || printf('%.700c', 'n') FROM n;"},
    {"every row deleted, zero blobs written and deleted again",
     "DELETE FROM t;"
     "CREATE TABLE z (a INTEGER PRIMARY KEY, b BLOB NOT NULL);"
     "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100)"
     " INSERT INTO z SELECT x, zeroblob(20000 + x) FROM n;"
     "DELETE FROM z WHERE a % 2 = 0;"
     "INSERT INTO t SELECT a, hex(substr(b, 1, 40)) FROM z;"
     "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 15)"
     " INSERT INTO z SELECT 1000 + x, CAST(printf('%.100000c', 'w') AS BLOB) FROM n;"},
    {"the table dropped and short rows of zeros written",
     "DROP TABLE t; CREATE TABLE u (a INTEGER PRIMARY KEY, b BLOB);"
     "INSERT INTO u VALUES (1, zeroblob(9000)), (2, x'00'), (3, zeroblob(4096));"},
};

void changeEverything(SQLiteDatabase &database)
{
    database.executeScript(changes[0].sql);
}

// Every table's rows, in a form two files can be compared by.
std::string contents(SQLiteDatabase &database)
{
    std::string text;
    SQLiteStatement tables =
        database.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (tables.step()) {
        const std::string table = tables.textAt(0);
        text += table + ":" +
                database
                    .textValue("SELECT group_concat(a || '=' || hex(b), ',') FROM (SELECT * FROM " + table +
                               " ORDER BY a)")
                    .value_or("") +
                ";";
    }
    return text;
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
                                  "'r') AND a BETWEEN 1 AND 6000"),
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

// One test for each change, so that they run side by side.
class JournalWriteBufferChange : public ::testing::TestWithParam<std::size_t> {};

TEST_P(JournalWriteBufferChange, LeavesTheFileAsTheDefaultLayerDoes)
{
    struct Run {
        const char *journalMode;
        bool committed;
        int cachePages;
    };
    // A write-ahead log's checkpoints write the file under the shared lock only.
    const Run runs[] = {{"DELETE", true, smallCache},  {"DELETE", false, smallCache},
                        {"DELETE", true, largerCache}, {"DELETE", false, largerCache},
                        {"WAL", true, smallCache},     {"WAL", false, smallCache}};
    const Change &change = changes[GetParam()];
    SCOPED_TRACE(change.name);
    for (const Run &run : runs) {
        SCOPED_TRACE(std::string(run.journalMode) + (run.committed ? ", committed" : ", rolled back") +
                     ", cache of " + std::to_string(run.cachePages) + " pages");
        testing::TemporaryDirectory folder;
        std::string files[2];
        for (const bool gathered : {false, true}) {
            const auto file = folder / (gathered ? "gathered.sqlite" : "default.sqlite");
            {
                SQLiteDatabase database = openWith(file, gathered, run.cachePages);
                database.executeScript(std::string("PRAGMA journal_mode = ") + run.journalMode);
                fill(database);
                const int threadsBefore = threadCount();
                database.executeScript("BEGIN IMMEDIATE");
                const std::string before = contents(database);
                database.executeScript(change.sql);
                // The runs through the journal's own thread are what this cache is for.
                if (gathered && run.cachePages == largerCache) {
                    EXPECT_GT(threadCount(), threadsBefore)
                        << "the journal was written without its thread (" << threadsBefore << " before)";
                }
                // Read inside the transaction: the kept-back zeros and the runs read ahead
                // must show what was written.
                EXPECT_EQ(database.textValue("PRAGMA integrity_check"), "ok");
                const std::string during = contents(database);
                EXPECT_NE(during, before);
                database.executeScript(run.committed ? "COMMIT" : "ROLLBACK");
                EXPECT_EQ(contents(database), run.committed ? during : before);
                database.executeScript("PRAGMA wal_checkpoint(TRUNCATE)");
            }
            files[gathered] = fileBytes(file);
            EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
            EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
        }
        EXPECT_EQ(files[0].size(), files[1].size());
        const auto differ = std::mismatch(files[0].begin(), files[0].end(), files[1].begin(), files[1].end());
        EXPECT_TRUE(differ.first == files[0].end() && differ.second == files[1].end())
            << "the files differ from byte " << (differ.first - files[0].begin());
    }
}

INSTANTIATE_TEST_SUITE_P(JournalWriteBuffer, JournalWriteBufferChange,
                         ::testing::Range<std::size_t>(0, std::size(changes)));

// Descriptors of this process still open on a deleted file whose name ends as given.
std::size_t openDeletedFiles(const std::string &ending)
{
    std::size_t count = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.ends_with(ending + " (deleted)"))
            ++count;
    }
    return count;
}

// The events of the files an inotify descriptor watches.
struct FileEvents {
    int descriptor = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    FileEvents() = default;
    FileEvents(const FileEvents &) = delete;
    FileEvents &operator=(const FileEvents &) = delete;
    ~FileEvents()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }

    // True once an event of the given kind arrives, false when none does within the timeout.
    bool waitForEvent(std::uint32_t kind, std::chrono::milliseconds timeout) const
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t size = ::read(descriptor, buffer, sizeof buffer);
            for (ssize_t offset = 0; offset < size;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                if (event->mask & kind)
                    return true;
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd readable{descriptor, POLLIN, 0};
            ::poll(&readable, 1, static_cast<int>(left.count()));
        }
    }
};

// A journal large enough to have its space given back after the commit: gone at the commit, and
// its space given back soon after, with nothing of this process keeping it.
TEST(JournalWriteBuffer, ALargeJournalIsGoneAtTheCommitAndItsSpaceGivenBackSoonAfter)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "large.sqlite";
    FileEvents released;
    SQLiteDatabase database = openGathered(file, largerCache);
    database.executeScript("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT NOT NULL);"
                           "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 40000)"
                           " INSERT INTO t SELECT x, printf('%.500c', 'r') FROM n");
    {
        SQLiteTransaction transaction(database, SQLiteTransaction::Kind::immediate);
        database.executeScript(
            "DELETE FROM t;"
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 40000)"
            " INSERT INTO t SELECT x, printf('%.500c', 'n') FROM n");
        const std::string journal = file.string() + "-journal";
        ASSERT_GT(std::filesystem::file_size(journal), 16u * 1024 * 1024);
        // The system tells when the journal's last descriptor is closed and its space given back.
        ASSERT_GE(released.descriptor, 0);
        ASSERT_GE(::inotify_add_watch(released.descriptor, journal.c_str(), IN_DELETE_SELF), 0);
        transaction.commit();
    }
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
    EXPECT_TRUE(released.waitForEvent(IN_DELETE_SELF, std::chrono::seconds(20)))
        << "the journal's space was not given back";
    EXPECT_EQ(openDeletedFiles("large.sqlite-journal"), 0u);
    EXPECT_EQ(database.int64Value("SELECT count(*) FROM t WHERE b = printf('%.500c', 'n')"), 40000);
}

// The writer ends without a commit or a close, as a crash ends it: whatever it had gathered and
// not yet synced is lost, some of its changed pages are in the file, and the next connection must
// roll the file back from what the journal holds.
TEST(JournalWriteBuffer, AWriterThatDiesInTheMiddleOfATransactionLeavesTheOldRows)
{
    // The changes that write rows of their own after freeing pages, so that some reach the file;
    // with the larger cache, the journal's thread holds some of its runs when the writer ends.
    for (const auto &[change, cachePages] :
         {std::pair{changes[0], smallCache}, std::pair{changes[1], smallCache},
          std::pair{changes[2], smallCache}, std::pair{changes[1], largerCache}}) {
        SCOPED_TRACE(std::string(change.name) + ", cache of " + std::to_string(cachePages) + " pages");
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
                SQLiteDatabase database = openGathered(file, cachePages);
                database.executeScript("BEGIN IMMEDIATE");
                database.executeScript(change.sql);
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
}

// A file-size limit met while the journal is written: the error names what failed, with either
// layer, never SQLite's "not an error" of a connection that saw no failure of its own.
TEST(JournalWriteBuffer, AJournalThatCannotGrowGivesAnErrorThatSaysWhatFailed)
{
    for (const bool gathered : {true, false}) {
        SCOPED_TRACE(gathered ? "gathering layer" : "default layer");
        testing::TemporaryDirectory folder;
        const auto file = folder / "a.sqlite";
        {
            SQLiteDatabase database = openGathered(file);
            fill(database);
        }
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(channel[0]);
            std::signal(SIGXFSZ, SIG_IGN);
            // Room for the catalog as it is, not for a journal of its pages beside it.
            const rlim_t limit = static_cast<rlim_t>(std::filesystem::file_size(file)) + 512 * 1024;
            const rlimit fileSize{limit, limit};
            std::string report = "no failure";
            if (::setrlimit(RLIMIT_FSIZE, &fileSize) == 0) {
                try {
                    SQLiteDatabase database = openWith(file, gathered, largerCache);
                    database.executeScript("BEGIN IMMEDIATE");
                    database.executeScript(changes[1].sql);
                    database.executeScript("COMMIT");
                } catch (const SQLiteError &error) {
                    report = error.logDetail();
                } catch (...) {
                    report = "another error";
                }
            }
            const ssize_t written = ::write(channel[1], report.data(), report.size());
            ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
        }
        ::close(channel[1]);
        std::string report;
        char buffer[512];
        for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
            report.append(buffer, static_cast<std::size_t>(got));
        ::close(channel[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(report, "no failure");
        EXPECT_NE(report, "another error");
        EXPECT_EQ(report.find("not an error"), std::string::npos) << report;
        EXPECT_FALSE(report.empty());
        expectOriginalRows(file);
    }
}

} // namespace
} // namespace pondlark
