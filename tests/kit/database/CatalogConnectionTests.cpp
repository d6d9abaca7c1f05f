// The read and write entries: which catalogs are read untouched, which are migrated and cleaned,
// which are refused, and that every access leaves one self-contained file; the writable probe.
#include "CatalogDatabaseFixtures.h"
#include "database/CatalogConnection.h"
#include "database/CatalogPackageError.h"
#include "database/CatalogReading.h"
#include "database/CatalogScopedWriter.h"
#include "database/CatalogSemanticStore.h"
#include "database/CatalogWriteGuard.h"
#include "support/ReturnsWithoutBlocking.h"
#include "support/TemporaryDirectory.h"
#include "support/UnprivilegedChild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace pondlark {
namespace {

using testing::filesIn;
using testing::openRaw;

// SQLite's result code SQLITE_BUSY: another connection holds the lock that was asked for.
constexpr int sqliteBusy = 5;
// What a catalog folder must hold after an access. Any side file left behind makes the comparison
// fail.
const std::set<std::string> onlyTheDatabase{"catalog.sqlite"};

// Appends to the file name itself, giving "catalog.sqlite-wal". The path operator / would start a
// new path component instead.
std::filesystem::path withSuffix(const std::filesystem::path &file, const std::string &suffix)
{
    std::filesystem::path result = file;
    result += suffix;
    return result;
}

// Freezes the state of a database while a connection still has it open. The side files are renamed
// along with the database, because SQLite finds them by its name. The target must not exist yet,
// or copy_file fails.
void copyWithSideFiles(const std::filesystem::path &from, const std::filesystem::path &to)
{
    std::filesystem::copy_file(from, to);
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        if (std::filesystem::exists(withSuffix(from, suffix)))
            std::filesystem::copy_file(withSuffix(from, suffix), withSuffix(to, suffix));
    }
}

// The volume row serves as the marker by which the tests tell whether the content survived. The
// connection is closed again on return.
void writeCatalogWithVolume(const std::filesystem::path &file, const std::string &volume = "Seen")
{
    testing::writeMigratedCatalog(file);
    SQLiteDatabase database = openRaw(file);
    database.execute("INSERT INTO volumes (name) VALUES (?)", volume);
}

// Reads through the entry under test, so the call itself may migrate the catalog and remove side
// files. A check of the state before an access has to come before it.
std::vector<std::string> volumes(const std::filesystem::path &file)
{
    return CatalogConnection::open(file, [](const auto &catalog) {
        SQLiteDatabase &database = testing::raw(catalog);
        return testing::texts(database, "SELECT name FROM volumes ORDER BY name");
    });
}

// Replaces whatever the file held. The temporary stream is closed at the end of the statement, so
// the bytes are in the file when this returns.
void writeFile(const std::filesystem::path &file, const std::string &bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// A catalog in write-ahead-log mode whose newest row lives only in its "-wal", as a writer that
// was still running (or was killed) leaves it.
void writeCatalogWithRowInLog(const std::filesystem::path &scratch, const std::filesystem::path &file)
{
    writeCatalogWithVolume(scratch);
    SQLiteDatabase writer = openRaw(scratch);
    // Switching off the automatic checkpoint keeps SQLite from moving the new row from the log
    // into the database file.
    writer.executeScript("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                         "INSERT INTO volumes (name) VALUES ('InLog')");
    // Has to happen while the writer is still open: closing the last connection would fold the log
    // back into the database and delete it.
    copyWithSideFiles(scratch, file);
}

// Checks from inside the work that the file has already been created, migrated and guarded by the
// time the work runs, and that it runs in a transaction.
TEST(CatalogConnection, WriteToMissingFileCreatesTheGuardedCatalogBeforeTheWork)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "catalog.sqlite";
    const int value = CatalogConnection::openQueue(file, [](const auto &catalog) {
                          SQLiteDatabase &database = testing::raw(catalog);
                          EXPECT_TRUE(database.isInTransaction());
                          EXPECT_EQ(CatalogWriteGuard::currentMinimumWriter(database), 10);
                          EXPECT_EQ(SQLiteMigrator::appliedIdentifiers(database).size(), 15u);
                          EXPECT_EQ(testing::count(database, "sqlite_master WHERE type = 'trigger'"), 48);
                          // The work may prepare itself as a writer again, as the full writer does.
                          CatalogWriteGuard::prepareWriter(database, true, false);
                          // A smart set is content that needs writer 11, which is why the
                          // requirement was raised just before.
                          database.execute("INSERT INTO smart_catalog_sets VALUES ('S', 0, '{}')");
                          return 42;
                      }).value;
    EXPECT_EQ(value, 42);
    EXPECT_EQ(filesIn(folder.path()), onlyTheDatabase);
    EXPECT_TRUE(testing::headerSaysRollbackJournal(file));
    SQLiteDatabase database = openRaw(file);
    // The catalog was created with 10; preparing for smart sets inside the work raised it to 11,
    // and that was committed with the row.
    EXPECT_EQ(CatalogWriteGuard::currentMinimumWriter(database), 11);
    EXPECT_EQ(database.textValue("PRAGMA journal_mode"), "delete");
}

// Eleven of the fifteen migrations are enough for reading, so the read entry must leave such a
// catalog as it is and not migrate it.
TEST(CatalogConnection, CatalogStoppedAtV11IsReadWithoutTouchingTheFile)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "catalog.sqlite";
    writeCatalogWithVolume(file);
    {
        // The inner block closes this connection before the file's bytes are taken as the
        // reference.
        SQLiteDatabase database = openRaw(file);
        testing::stripToV11(database);
    }
    const std::string before = testing::fileBytes(file);
    // The rest of the test assumes the read-only path, so it stops here if the catalog is not
    // ready for it.
    ASSERT_TRUE(CatalogConnection::isReadyForReadOnlyAccess(file));

    const auto seen = CatalogConnection::open(file, [](const auto &catalog) {
        SQLiteDatabase &database = testing::raw(catalog);
        EXPECT_TRUE(database.isReadOnly());
        // The connection refuses the change by itself, whatever the work tries.
        EXPECT_THROW(database.execute("DELETE FROM volumes"), SQLiteError);
        return testing::texts(database, "SELECT name FROM volumes");
    });
    EXPECT_EQ(seen, std::vector<std::string>{"Seen"});
    EXPECT_EQ(testing::fileBytes(file), before);
    EXPECT_EQ(filesIn(folder.path()), onlyTheDatabase);
    EXPECT_EQ(testing::appliedMigrations(file).size(), 11u);

    // A write brings it up to date.
    CatalogConnection::openQueue(file, [](const auto &) {});
    // The work did nothing, so it is the write entry that applied the four missing migrations.
    EXPECT_EQ(testing::appliedMigrations(file).size(), 15u);
}

// Each case must be unready before the read and ready after it, with its rows kept. The read entry
// has to write to the file to get there.
TEST(CatalogConnection, CatalogsNotReadyAreMigratedAndLeftAsOneFileOnRead)
{
    // make builds the catalog at file. scratch is a separate place for a database that has to be
    // copied while its connection is open, which just the first case needs.
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path &scratch, const std::filesystem::path &file)> make;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"write-ahead log holding a row", writeCatalogWithRowInLog, {"InLog", "Seen"}},
        {"write-ahead-log mode without side files",
         [](const std::filesystem::path &, const std::filesystem::path &file) {
             writeCatalogWithVolume(file);
             // The connection closes at the end of the statement, which removes the side files,
             // but the file's header still says write-ahead log.
             openRaw(file).executeScript("PRAGMA journal_mode = WAL");
         },
         {"Seen"}},
        {"stray -shm",
         [](const std::filesystem::path &, const std::filesystem::path &file) {
             writeCatalogWithVolume(file);
             writeFile(withSuffix(file, "-shm"), std::string(32768, '\x7f'));
         },
         {"Seen"}},
        {"lacking v11",
         [](const std::filesystem::path &, const std::filesystem::path &file) {
             writeCatalogWithVolume(file);
             // The tables go together with their migration record, so v11 looks as if it had not
             // run. The other records stay: one missing migration is enough to make the catalog
             // unready.
             openRaw(file).executeScript(
                 "DROP TABLE semantic_embeddings; DROP TABLE semantic_labels;"
                 "DELETE FROM grdb_migrations WHERE identifier = 'v11_semantic_search'");
         },
         {"Seen"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryDirectory scratch;
        testing::TemporaryDirectory folder;
        const auto file = folder / "catalog.sqlite";
        c.make(scratch / "catalog.sqlite", file);
        EXPECT_FALSE(CatalogConnection::isReadyForReadOnlyAccess(file));

        // This read does the repair that the checks below look at, so it has to come first.
        EXPECT_EQ(volumes(file), c.expected);
        EXPECT_EQ(filesIn(folder.path()), onlyTheDatabase);
        EXPECT_TRUE(testing::headerSaysRollbackJournal(file));
        EXPECT_EQ(testing::appliedMigrations(file).size(), 15u);
        // The next read can take the read-only path and leave the file untouched.
        EXPECT_TRUE(CatalogConnection::isReadyForReadOnlyAccess(file));
    }
}

TEST(CatalogConnection, HotJournalOfAnInterruptedSaveIsRolledBackOnRead)
{
    testing::TemporaryDirectory scratch;
    testing::TemporaryDirectory folder;
    const auto source = scratch / "catalog.sqlite";
    const auto file = folder / "catalog.sqlite";
    writeCatalogWithVolume(source);
    {
        // A save in rollback-journal mode large enough to spill changed pages into the file,
        // copied while it runs: the state a save killed at that moment leaves.
        SQLiteDatabase writer = openRaw(source);
        // A cache of ten pages cannot hold the changes below, about 400 × 3000 = 1,200,000 bytes,
        // so SQLite has to write changed pages into the database file before the commit.
        writer.executeScript("PRAGMA journal_mode = DELETE; PRAGMA cache_size = 10");
        SQLiteTransaction save(writer, SQLiteTransaction::Kind::immediate);
        // Deletes "Seen" within the unfinished save, so finding that row again later proves that
        // the journal was rolled back.
        writer.executeScript("DELETE FROM volumes");
        for (int index = 0; index < 400; ++index)
            writer.execute("INSERT INTO volumes (name, last_seen_mount_point) VALUES (?, ?)",
                           "Unsaved " + std::to_string(index), std::string(3000, 'x'));
        ASSERT_TRUE(std::filesystem::exists(withSuffix(source, "-journal")));
        // Copied before the transaction ends. Leaving the block rolls the source back and removes
        // its journal, while the copy keeps both the half-written file and its journal.
        copyWithSideFiles(source, file);
    }
    ASSERT_EQ(filesIn(folder.path()), (std::set<std::string>{"catalog.sqlite", "catalog.sqlite-journal"}));
    // Only a connection that may write can roll the journal back.
    {
        // Opening succeeds; it is the first query that meets the journal and fails.
        SQLiteDatabase reader = SQLiteDatabase::open(file, SQLiteDatabase::OpenMode::readOnly);
        EXPECT_THROW(reader.int64Value("SELECT COUNT(*) FROM volumes"), SQLiteError);
    }
    EXPECT_FALSE(CatalogConnection::isReadyForReadOnlyAccess(file));

    EXPECT_EQ(volumes(file), std::vector<std::string>{"Seen"});
    EXPECT_EQ(filesIn(folder.path()), onlyTheDatabase);
    SQLiteDatabase database = openRaw(file);
    // Part of the save's pages had already reached the file, so the structure is checked as well
    // as the rows.
    EXPECT_EQ(database.textValue("PRAGMA integrity_check"), "ok");
}

TEST(CatalogConnection, JournalSQLiteFindsNotHotIsRemovedByTheFirstEntryThatMayWrite)
{
    // Journals no writer owns that SQLite does not roll back: a zeroed header (as a journal whose
    // transaction was committed by zeroing it is left) and an empty file; a random one it rolls
    // back and removes itself.
    struct Case {
        std::string name;
        std::string journal;
    };
    // A zero first byte is enough: SQLite takes a journal that begins with one as not hot,
    // whatever follows it.
    std::string zeroedHeader(4096, '\x5a');
    zeroedHeader[0] = '\0';
    const std::vector<Case> journals{
        {"zeroed header", zeroedHeader}, {"empty", ""}, {"random", std::string(4096, '\x5a')}};
    // Each entry meets each of the three journals in a new folder, six runs in all, since either
    // entry may be the first to write to such a catalog.
    const std::vector<std::pair<std::string, std::function<void(const std::filesystem::path &)>>> entries{
        {"read entry",
         [](const std::filesystem::path &file) {
             EXPECT_EQ(volumes(file), std::vector<std::string>{"Seen"});
         }},
        {"write entry",
         [](const std::filesystem::path &file) { CatalogConnection::openQueue(file, [](const auto &) {}); }},
    };
    for (const auto &[entryName, access] : entries) {
        for (const Case &c : journals) {
            SCOPED_TRACE(entryName + ", " + c.name);
            testing::TemporaryDirectory folder;
            const auto file = folder / "catalog.sqlite";
            writeCatalogWithVolume(file);
            writeFile(withSuffix(file, "-journal"), c.journal);
            // The mere presence of a journal, even an empty one, rules out the read-only path.
            EXPECT_FALSE(CatalogConnection::isReadyForReadOnlyAccess(file));

            access(file);
            EXPECT_EQ(filesIn(folder.path()), onlyTheDatabase);
            EXPECT_TRUE(CatalogConnection::isReadyForReadOnlyAccess(file));
            // None of the journals held real content, so removing or rolling them back must not
            // change a row.
            EXPECT_EQ(volumes(file), std::vector<std::string>{"Seen"});
        }
    }
}

TEST(CatalogConnection, ReadDuringAnotherWritersSaveLeavesItsJournalAndDoesNotWaitForIt)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "catalog.sqlite";
    writeCatalogWithVolume(file);
    SQLiteDatabase writer = openRaw(file);
    // An immediate transaction takes the write lock at once but still lets others read, so the
    // read below can succeed beside it.
    SQLiteTransaction save(writer, SQLiteTransaction::Kind::immediate);
    writer.execute("INSERT INTO volumes (name) VALUES (?)", "Unsaved");
    ASSERT_TRUE(std::filesystem::exists(withSuffix(file, "-journal")));

    // The writer never lets go here, so a read that waited for its lock would fail as busy.
    EXPECT_EQ(volumes(file), std::vector<std::string>{"Seen"});
    // The journal belongs to a live writer, which needs it to roll back. A read that cleaned it
    // away as a leftover would take that from it.
    EXPECT_TRUE(std::filesystem::exists(withSuffix(file, "-journal")));
    save.commit();
    // The commit ended the save and released the lock, so the same read now sees the new row.
    EXPECT_EQ(volumes(file), (std::vector<std::string>{"Seen", "Unsaved"}));
}

// The three rows come from three places: "Seen" from the database file, "InLog" from the log alone
// and "Written" from the work. Losing the log would lose the middle one.
TEST(CatalogConnection, WriteLeavesOneFileAndKeepsWhatTheLogHeld)
{
    testing::TemporaryDirectory scratch;
    testing::TemporaryDirectory folder;
    const auto file = folder / "catalog.sqlite";
    writeCatalogWithRowInLog(scratch / "catalog.sqlite", file);

    const auto outcome = CatalogConnection::openQueue(file, [](const auto &catalog) {
        SQLiteDatabase &database = testing::raw(catalog);
        database.execute("INSERT INTO volumes (name) VALUES ('Written')");
    });
    // A warning here would mean that the save was committed but its log could not be folded back.
    EXPECT_EQ(outcome.warning, std::nullopt);
    EXPECT_EQ(filesIn(folder.path()), onlyTheDatabase);
    EXPECT_TRUE(testing::headerSaysRollbackJournal(file));
    EXPECT_EQ(volumes(file), (std::vector<std::string>{"InLog", "Seen", "Written"}));
}

TEST(CatalogConnection, FailingWorkLeavesNeitherRowsNorARaisedRequirement)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "catalog.sqlite";
    // Creates the catalog first, so that the failure below is that of a save into an existing file
    // and not of its creation.
    CatalogConnection::openQueue(file, [](const auto &) {});
    struct WorkFailed {};
    EXPECT_THROW(CatalogConnection::openQueue(file,
                                              [](const auto &catalog) {
                                                  SQLiteDatabase &database = testing::raw(catalog);
                                                  // Raises the requirement to 12 as for notes, inside
                                                  // the transaction that the exception then ends.
                                                  CatalogWriteGuard::prepareWriter(database, false, true);
                                                  database.execute(
                                                      "INSERT INTO volumes (name) VALUES ('Lost')");
                                                  throw WorkFailed{};
                                              }),
                 WorkFailed);
    EXPECT_EQ(filesIn(folder.path()), onlyTheDatabase);
    SQLiteDatabase database = openRaw(file);
    EXPECT_EQ(testing::count(database, "volumes"), 0);
    // The raise went the way of the row: both belong to the same transaction. A requirement left
    // at 12 would shut out older writers for content that was not saved.
    EXPECT_EQ(CatalogWriteGuard::currentMinimumWriter(database), 10);
}

// A work that prepares its writer itself commits what it wrote; one that only says so and writes
// unprepared fails, with or without guard triggers to stop it, and leaves nothing behind.
TEST(CatalogConnection, AWorkThatPreparesItsOwnWriterMustHaveDoneSo)
{
    // With this option openQueue leaves the preparing to the work, so an unprepared write has to
    // be noticed in another way.
    CatalogConnectionOptions selfPrepared;
    selfPrepared.workPreparesWriter = true;
    for (const bool withTriggers : {true, false}) {
        SCOPED_TRACE(withTriggers ? "guard triggers" : "no triggers");
        testing::TemporaryDirectory folder;
        const auto file = folder / "catalog.sqlite";
        CatalogConnection::openQueue(file, [](const auto &) {});
        if (!withTriggers) {
            SQLiteDatabase database = openRaw(file);
            SQLiteStatement triggers = database.prepare("SELECT name FROM sqlite_master WHERE type = 'trigger'");
            // The names are collected before any trigger is dropped, because dropping one changes
            // the very table that the query is reading.
            std::vector<std::string> names;
            while (triggers.step())
                names.push_back(triggers.textAt(0));
            for (const std::string &name : names)
                database.executeScript("DROP TRIGGER " + SQLiteDatabase::quotedIdentifier(name));
        }
        // CatalogError is also the base of SQLiteError, so this accepts both a guard trigger's
        // rejection and, in the run without triggers, a refusal by openQueue itself.
        EXPECT_THROW(CatalogConnection::openQueue(
                         file,
                         [](const auto &catalog) {
                             testing::raw(catalog).execute("INSERT INTO volumes (name) VALUES ('Unguarded')");
                         },
                         selfPrepared),
                     CatalogError);
        {
            SQLiteDatabase database = openRaw(file);
            EXPECT_EQ(testing::count(database, "volumes"), 0);
        }
        CatalogConnection::openQueue(
            file,
            [](const auto &catalog) {
                SQLiteDatabase &database = testing::raw(catalog);
                // Prepares for notes before the first write, which is what raises the requirement
                // to 12 below.
                CatalogWriteGuard::prepareWriterKnowingNotes(database, false, true, false);
                database.execute("INSERT INTO volumes (name) VALUES ('Guarded')");
            },
            selfPrepared);
        SQLiteDatabase database = openRaw(file);
        EXPECT_EQ(testing::count(database, "volumes"), 1);
        EXPECT_EQ(CatalogWriteGuard::currentMinimumWriter(database), 12);
        EXPECT_TRUE(CatalogWriteGuard::holdsOnlyGuardTriggers(database));
    }
}

// Two numbers can make a catalog too new, each with its own limit: the schema version, at most 10,
// and the minimum writer, at most 12. Each case goes one past its limit.
TEST(CatalogConnection, NewerCatalogsAreRefusedByBothEntriesBeforeAnyChange)
{
    struct Case {
        std::string newer;
        std::string message;
    };
    const std::vector<Case> cases{
        {"UPDATE catalog_metadata SET schema_version = 11",
         "This catalog uses schema version 11, newer than the supported maximum of 10."},
        {"CREATE TABLE catalog_write_requirements (id INTEGER PRIMARY KEY CHECK(id = 1), minimum_writer "
         "INTEGER NOT "
         "NULL); INSERT INTO catalog_write_requirements VALUES (1, 13)",
         "This catalog uses schema version 13, newer than the supported maximum of 12."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.newer);
        testing::TemporaryDirectory folder;
        const auto file = folder / "catalog.sqlite";
        {
            // The file is closed again before its bytes are read, so they are complete.
            SQLiteDatabase database = openRaw(file);
            testing::writeV1Catalog(database);
            database.executeScript(c.newer);
        }
        const std::string before = testing::fileBytes(file);
        bool workRan = false;
        const auto work = [&](const auto &) { workRan = true; };
        for (const auto &entry : {std::function<void()>([&] { CatalogConnection::open(file, work); }),
                                  std::function<void()>([&] { CatalogConnection::openQueue(file, work); })}) {
            try {
                entry();
                // Records the failure without ending the test, so the other entry is still tried.
                ADD_FAILURE() << "the catalog should be refused";
            } catch (const CatalogPackageError &error) {
                EXPECT_EQ(error.errorDescription(), c.message);
            }
        }
        EXPECT_FALSE(workRan);
        // The catalog started at v1, so unchanged bytes also show that no migration ran before the
        // refusal.
        EXPECT_EQ(testing::fileBytes(file), before);
        EXPECT_EQ(filesIn(folder.path()), onlyTheDatabase);
    }
}

// By the time the log has to be folded back, the save is already committed. The failure must
// therefore arrive as a warning beside the result, not as an exception that would suggest the save
// was lost.
TEST(CatalogConnection, SaveWhoseLogCannotBeFoldedBackIsReportedWithAWarning)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "catalog.sqlite";
    writeCatalogWithVolume(file);
    // Another connection keeps the catalog in write-ahead-log mode, so it cannot leave it.
    SQLiteDatabase other = openRaw(file);
    // Leaving write-ahead-log mode needs the file exclusively, which this second open connection
    // prevents.
    other.executeScript("PRAGMA journal_mode = WAL");
    ASSERT_EQ(testing::count(other, "volumes"), 1);

    const auto outcome = CatalogConnection::openQueue(file, [](const auto &catalog) {
        SQLiteDatabase &database = testing::raw(catalog);
        database.execute("INSERT INTO volumes (name) VALUES ('Saved')");
        return 7;
    });
    EXPECT_EQ(outcome.value, 7);
    EXPECT_EQ(
        outcome.warning,
        "Catalog saved, but its write-ahead log could not be folded back into the file: database is locked");
    // The other connection sees the new row, so the save really took effect in spite of the
    // warning.
    EXPECT_EQ(testing::count(other, "volumes"), 2);
    // The log stays: it may hold the save.
    EXPECT_TRUE(std::filesystem::exists(withSuffix(file, "-wal")));
    // A read that cannot clean up still fails.
    EXPECT_THROW(volumes(file), SQLiteError);

    // With the last other connection gone, the next read can fold the log back and leave a single
    // file.
    other.close();
    EXPECT_EQ(volumes(file), (std::vector<std::string>{"Saved", "Seen"}));
    EXPECT_EQ(filesIn(folder.path()), onlyTheDatabase);
}

// Takes the probe through a missing file, a clean catalog, one with a log and one that is too new,
// and checks that the files stay as they were.
TEST(CatalogConnection, WritableProbeChangesNothing)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "catalog.sqlite";
    try {
        CatalogConnection::probeWritable(file);
        ADD_FAILURE() << "a missing database should fail";
    } catch (const CatalogPackageError &error) {
        EXPECT_EQ(error, CatalogPackageError::missingDatabase(file));
    }
    // Opening a database for writing can create it, and the probe must not do that.
    EXPECT_FALSE(std::filesystem::exists(file));

    writeCatalogWithVolume(file);
    const std::string before = testing::fileBytes(file);
    EXPECT_NO_THROW(CatalogConnection::probeWritable(file));
    EXPECT_EQ(testing::fileBytes(file), before);
    EXPECT_EQ(filesIn(folder.path()), onlyTheDatabase);

    // An empty log is enough to be refused: the probe does not clean up, it asks for a catalog
    // that is clean already.
    writeFile(withSuffix(file, "-wal"), "");
    try {
        CatalogConnection::probeWritable(file);
        ADD_FAILURE() << "a catalog with a log should fail";
    } catch (const CatalogWritableProbeError &error) {
        EXPECT_EQ(error.errorCase(), CatalogWritableProbeError::Case::requiresCleanCatalog);
        EXPECT_EQ(error.errorDescription(),
                  "Open and migrate this legacy catalog before checking write access.");
    }
    EXPECT_EQ(testing::fileBytes(file), before);
    EXPECT_EQ(filesIn(folder.path()), (std::set<std::string>{"catalog.sqlite", "catalog.sqlite-wal"}));
    // Removed so that the last check can fail on the schema version alone.
    std::filesystem::remove(withSuffix(file, "-wal"));

    openRaw(file).executeScript("UPDATE catalog_metadata SET schema_version = 11");
    EXPECT_THROW(CatalogConnection::probeWritable(file), CatalogPackageError);
}

// Access is typed: only the entries make handles, and a writer refuses a read handle.
static_assert(!std::is_constructible_v<CatalogReadHandle, SQLiteDatabase &>);
static_assert(!std::is_constructible_v<CatalogWriteHandle, SQLiteDatabase &>);
// A handle that could be copied might be kept after the work and its transaction have ended.
static_assert(!std::is_copy_constructible_v<CatalogWriteHandle>);
static_assert(!std::is_invocable_v<decltype(&CatalogScopedWriter::setRating), const Uuid &, std::int64_t,
                                   const CatalogReadHandle &>);
// The counterpart of the assertion before it. Without it, that one would also hold if the other
// argument types were simply wrong.
static_assert(std::is_invocable_v<decltype(&CatalogScopedWriter::setRating), const Uuid &, std::int64_t,
                                  const CatalogWriteHandle &>);
static_assert(!std::is_invocable_v<decltype(&CatalogSemanticStore::clearLabels), const CatalogReadHandle &>);
// The reverse direction is allowed: a work that writes can also read, through the same handle and
// in its own transaction.
static_assert(
    std::is_invocable_v<decltype(&CatalogReading::readFolderAccessGrants), const CatalogWriteHandle &>);

TEST(CatalogConnection, WritableProbeFailsOnALockedCatalog)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "catalog.sqlite";
    writeCatalogWithVolume(file);
    SQLiteDatabase holder = openRaw(file);
    // Holds the write lock until the end of the test. It is declared after its connection, so it
    // is released before that closes.
    SQLiteTransaction held(holder, SQLiteTransaction::Kind::immediate);
    try {
        // The lock is never released, so waiting the full busy timeout would prove nothing more.
        CatalogConnection::probeWritable(file, {std::chrono::milliseconds(50)});
        ADD_FAILURE() << "the write lock is taken";
    } catch (const SQLiteError &error) {
        EXPECT_EQ(error.resultCode(), sqliteBusy);
        // Looks at the error through its base class: the description is worded for the user, while
        // SQLite's own text is kept for the log.
        const CatalogError &reported = error;
        EXPECT_EQ(reported.errorDescription(),
                  "The catalog is in use by another window or program. Try again when it has finished.");
        EXPECT_EQ(reported.logDetail(), "database is locked");
    }
}

TEST(CatalogConnection, ReadOnlyCatalogIsReadWhenReadyAndRefusedOtherwise)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "catalog.sqlite";
    writeCatalogWithVolume(file);
    namespace fs = std::filesystem;
    constexpr fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // On a folder the execute bits allow reaching the files inside. Without them even the reads
    // below would fail.
    constexpr fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(file, readOnly);
    // The folder loses its write permission too, so no journal or other side file can be created
    // beside the catalog. The catalog had to be written before this.
    fs::permissions(folder.path(), readOnly | exec);

    // The checks run without privileges because the superuser is not held back by permission bits.
    testing::runUnprivileged([&] {
        // If this user could write after all, the refusals below would prove nothing, so the block
        // stops here.
        ASSERT_NE(::access(file.c_str(), W_OK), 0) << "permissions should bind this user";
        try {
            CatalogConnection::probeWritable(file);
            ADD_FAILURE() << "a read-only catalog should fail the probe";
        } catch (const CatalogWritableProbeError &error) {
            EXPECT_EQ(error.errorCase(), CatalogWritableProbeError::Case::readOnly);
            EXPECT_EQ(error.errorDescription(), "This catalog is read-only.");
        }
        // Works because the catalog is ready: the read needs neither a migration nor a side file.
        EXPECT_EQ(volumes(file), std::vector<std::string>{"Seen"});
        EXPECT_THROW(CatalogConnection::openQueue(file, [](const auto &) {}), SQLiteError);
    });
}

// Opening a FIFO for reading normally waits for a writer, and a device such as /dev/zero never
// ends. Each entry must therefore see what kind of file it has before it reads.
TEST(CatalogConnection, ADatabaseThatIsNoRegularFileIsMissingAndNeverBlocks)
{
    testing::TemporaryDirectory folder;
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Declared after the folder, so the socket is gone before the folder is removed.
    const testing::BoundSocket socket(folder / "socket");
    std::filesystem::create_directory(folder / "folder");
    std::filesystem::create_symlink(fifo, folder / "link-to-fifo");
    std::filesystem::create_symlink("/dev/zero", folder / "link-to-device");

    using Entry = std::function<void(const std::filesystem::path &)>;
    // The readiness entry has to throw as well: if it merely returned false, the loop below would
    // count that as opened.
    const std::vector<std::pair<const char *, Entry>> entries{
        {"read", [](const auto &file) { CatalogConnection::open(file, [](const auto &) {}); }},
        {"write", [](const auto &file) { CatalogConnection::openQueue(file, [](const auto &) {}); }},
        {"readiness", [](const auto &file) { CatalogConnection::isReadyForReadOnlyAccess(file); }},
        {"probe", [](const auto &file) { CatalogConnection::probeWritable(file); }},
    };
    for (const char *name : {"fifo", "socket", "folder", "link-to-fifo", "link-to-device"}) {
        for (const auto &[entryName, entry] : entries) {
            SCOPED_TRACE(std::string(name) + " by " + entryName);
            testing::expectReturnsWithoutBlocking(fifo, [&] {
                try {
                    entry(folder / name);
                    ADD_FAILURE() << "opened";
                } catch (const CatalogPackageError &error) {
                    EXPECT_EQ(error.errorCase(), CatalogPackageError::Case::missingDatabase);
                } catch (const CatalogError &error) {
                    // Only a writing open may refuse the link itself, before it looks further.
                    EXPECT_TRUE(std::string_view(name).starts_with("link")) << error.what();
                    // Reached when the link itself is refused, which is a different error from the
                    // missing database that following the link leads to.
                    EXPECT_EQ(error.errorDescription(), unsafeCatalogPathDescription);
                } catch (const std::exception &error) {
                    ADD_FAILURE() << error.what();
                }
            });
        }
    }
}

TEST(CatalogConnection, ASideFileThatIsNoRegularFileMakesThePackageInvalidAndNeverBlocks)
{
    testing::TemporaryDirectory folder;
    const auto catalog = folder / "catalog.sqlite";
    // One good catalog, copied into a new package for each run. A refusal can then come from the
    // side file alone.
    writeCatalogWithVolume(catalog);
    // A side file sends the readiness test to the read-write path, which refuses the package.
    using Entry = std::function<void(const std::filesystem::path &)>;
    const std::vector<std::pair<const char *, Entry>> entries{
        {"read", [](const auto &file) { CatalogConnection::open(file, [](const auto &) {}); }},
        {"write", [](const auto &file) { CatalogConnection::openQueue(file, [](const auto &) {}); }},
        {"readiness",
         [](const auto &file) {
             // Readiness answers false here and does not throw, so the entry goes on to the
             // read-write open that has to refuse. The zero timeout rules out waiting for a lock.
             EXPECT_FALSE(CatalogConnection::isReadyForReadOnlyAccess(file));
             SQLiteDatabase::open(file, SQLiteDatabase::OpenMode::readWrite, std::chrono::milliseconds(0));
         }},
    };
    // The link points to "elsewhere", which does not exist, so a check that followed it would find
    // no file there and miss the link.
    const std::vector<std::pair<const char *, Entry>> kinds{
        {"fifo", [](const auto &side) { ASSERT_EQ(::mkfifo(side.c_str(), 0600), 0); }},
        {"folder", [](const auto &side) { std::filesystem::create_directory(side); }},
        {"link", [&](const auto &side) { std::filesystem::create_symlink(folder / "elsewhere", side); }},
    };
    // Counts up to 3 suffixes × 3 kinds × 3 entries = 27 packages, so that no run sees what
    // another left.
    int package = 0;
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        for (const auto &[kindName, make] : kinds) {
            for (const auto &[entryName, entry] : entries) {
                SCOPED_TRACE(std::string(suffix) + " as " + kindName + " by " + entryName);
                const auto packageFolder = folder / ("Catalog" + std::to_string(++package) + ".plk");
                std::filesystem::create_directory(packageFolder);
                const auto file = packageFolder / "catalog.sqlite";
                std::filesystem::copy_file(catalog, file);
                auto side = file;
                side += suffix;
                make(side);
                testing::expectReturnsWithoutBlocking(side, [&] {
                    try {
                        entry(file);
                        ADD_FAILURE() << "opened";
                    } catch (const CatalogPackageError &error) {
                        EXPECT_EQ(error.errorCase(), CatalogPackageError::Case::invalidPackage);
                    } catch (const std::exception &error) {
                        ADD_FAILURE() << error.what();
                    }
                });
                // With the side file gone the same catalog must open again, which shows that the
                // refusal did no damage. The folder kind can be removed this way because it is
                // empty.
                std::filesystem::remove(side);
                EXPECT_EQ(volumes(file), std::vector<std::string>{"Seen"}) << "the catalog is untouched";
            }
        }
    }
}

// Reading may follow a link in place of the database, but writing through it would change a file
// outside the package. Both writing entries must refuse.
TEST(CatalogConnection, ALinkedDatabaseIsReadButNeverWrittenThrough)
{
    testing::TemporaryDirectory folder;
    const auto outside = folder / "outside.sqlite";
    writeCatalogWithVolume(outside);
    const auto link = folder / "catalog.sqlite";
    std::filesystem::create_symlink(outside, link);
    // Looks at the target by its real path, so the link plays no part in the comparison.
    const auto outsideVolumes = [&] {
        SQLiteDatabase database = openRaw(outside);
        return testing::texts(database, "SELECT name FROM volumes");
    };
    const auto before = outsideVolumes();

    EXPECT_EQ(volumes(link), std::vector<std::string>{"Seen"});
    // The probe is included because it too opens for writing, though it changes nothing.
    for (const auto &write : std::vector<std::function<void()>>{
             [&] {
                 CatalogConnection::openQueue(link, [](const auto &catalog) {
                     testing::raw(catalog).execute("INSERT INTO volumes (name) VALUES ('Written')");
                 });
             },
             [&] { CatalogConnection::probeWritable(link); }}) {
        try {
            write();
            ADD_FAILURE() << "wrote through the link";
        } catch (const CatalogError &error) {
            EXPECT_EQ(error.errorDescription(), unsafeCatalogPathDescription);
        }
    }
    EXPECT_EQ(outsideVolumes(), before);
    // The link must still be a link: replacing it with a regular file would also have left the
    // target unchanged.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

} // namespace
} // namespace pondlark
