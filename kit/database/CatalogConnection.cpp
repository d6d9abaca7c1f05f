// The read and write entries to a package's catalog.sqlite, its readiness test and the writable probe.
#include "database/CatalogConnection.h"

#include "database/CatalogHandleAccess.h"

#include "database/CatalogPackageError.h"
#include "database/CatalogSchema.h"
#include "database/CatalogWriteGuard.h"

#include <set>
#include <string>
#include <system_error>

namespace pondlark {

namespace {

std::string describe(CatalogWritableProbeError::Case errorCase)
{
    switch (errorCase) {
    case CatalogWritableProbeError::Case::requiresCleanCatalog:
        return "Open and migrate this legacy catalog before checking write access.";
    case CatalogWritableProbeError::Case::readOnly:
        return "This catalog is read-only.";
    }
    return {};
}

std::filesystem::path sideFile(const std::filesystem::path &databaseURL, std::string_view suffix)
{
    std::filesystem::path file = databaseURL;
    file += std::string(suffix);
    return file;
}

bool fileExists(const std::filesystem::path &file)
{
    std::error_code error;
    return std::filesystem::exists(file, error);
}

bool isWriteAheadLogMode(SQLiteDatabase &database)
{
    const std::string mode = database.textValue("PRAGMA journal_mode").value_or("delete");
    return mode.size() == 3 && (mode[0] == 'w' || mode[0] == 'W') && (mode[1] == 'a' || mode[1] == 'A') &&
           (mode[2] == 'l' || mode[2] == 'L');
}

void runGate(SQLiteDatabase &database)
{
    SQLiteTransaction read(database);
    CatalogSchema::checkSupportedVersion(database);
    read.commit();
}

void leaveWriteAheadLogging(SQLiteDatabase &database)
{
    if (!isWriteAheadLogMode(database))
        return;
    database.executeScript("PRAGMA wal_checkpoint(TRUNCATE)");
    database.executeScript("PRAGMA journal_mode = DELETE");
}

void removeLogSideFiles(const std::filesystem::path &databaseURL)
{
    for (const std::string_view suffix : {"-wal", "-shm"}) {
        const std::filesystem::path file = sideFile(databaseURL, suffix);
        std::error_code ignored;
        if (std::filesystem::exists(file, ignored))
            std::filesystem::remove(file, ignored);
    }
}

// A "-journal" that SQLite has not rolled back by the time this connection holds the write lock
// is no writer's (every writer holds that lock while its journal is live) and was not hot: a
// journal whose header was zeroed, or an empty one. Left there, it would send every later read
// through the read-write path. Call before this connection's transaction writes anything.
void removeJournalNoWriterOwns(const std::filesystem::path &databaseURL)
{
    const std::filesystem::path journal = sideFile(databaseURL, "-journal");
    std::error_code ignored;
    if (std::filesystem::exists(std::filesystem::symlink_status(journal, ignored)))
        std::filesystem::remove(journal, ignored);
}

// The read path's turn at the same: only when the write lock is free at once, since a writer that
// holds it owns the journal, and a read must not wait for a save to end.
void removeJournalNoWriterOwnsIfUnlocked(SQLiteDatabase &database, const std::filesystem::path &databaseURL,
                                         std::chrono::milliseconds busyTimeout)
{
    if (!fileExists(sideFile(databaseURL, "-journal")) || database.isReadOnly("main"))
        return;
    database.executeScript("PRAGMA busy_timeout = 0");
    try {
        SQLiteTransaction lock(database, SQLiteTransaction::Kind::immediate);
        removeJournalNoWriterOwns(databaseURL);
        lock.commit();
    } catch (const SQLiteError &) {
        // Busy, or the file cannot be written after all: the journal stays for a later access.
    }
    database.executeScript("PRAGMA busy_timeout = " + std::to_string(busyTimeout.count()));
}

} // namespace

CatalogWritableProbeError::CatalogWritableProbeError(Case errorCase)
    : CatalogError(describe(errorCase)), case_(errorCase)
{
}

namespace CatalogConnection {

void openWith(const std::filesystem::path &databaseURL, const ReadWork &work,
              const CatalogConnectionOptions &options)
{
    if (isReadyForReadOnlyAccess(databaseURL, options)) {
        SQLiteDatabase database =
            SQLiteDatabase::open(databaseURL, SQLiteDatabase::OpenMode::readOnly, options.busyTimeout);
        SQLiteTransaction read(database);
        CatalogSchema::checkSupportedVersion(database);
        work(detail::CatalogHandleAccess::readHandle(database));
        read.commit();
        return;
    }
    SQLiteDatabase database =
        SQLiteDatabase::open(databaseURL, SQLiteDatabase::OpenMode::readWriteCreate, options.busyTimeout);
    runGate(database);
    CatalogSchema::migrator().migrate(database);
    removeJournalNoWriterOwnsIfUnlocked(database, databaseURL, options.busyTimeout);
    {
        SQLiteTransaction read(database);
        work(detail::CatalogHandleAccess::readHandle(database));
        read.commit();
    }
    leaveWriteAheadLogging(database);
    removeLogSideFiles(databaseURL);
}

std::optional<std::string> openQueueWith(const std::filesystem::path &databaseURL, const WriteWork &work,
                                         const CatalogConnectionOptions &options)
{
    // A save journals every page it changes, a full one every page of the catalog.
    SQLiteDatabase database = SQLiteDatabase::open(databaseURL, SQLiteDatabase::OpenMode::readWriteCreate,
                                                   options.busyTimeout, false, options.gatherJournalWrites);
    runGate(database);
    CatalogSchema::migrator().migrate(database);
    {
        SQLiteTransaction write(database, SQLiteTransaction::Kind::immediate);
        removeJournalNoWriterOwns(databaseURL);
        if (!options.workPreparesWriter)
            CatalogWriteGuard::prepareWriter(database, false, false);
        work(detail::CatalogHandleAccess::writeHandle(database));
        // Nothing a work wrote unguarded is ever committed.
        if (options.workPreparesWriter && !CatalogWriteGuard::isWriterPrepared(database))
            throw CatalogError("The catalog write did not prepare its writer; nothing was saved.");
        write.commit();
    }
    try {
        leaveWriteAheadLogging(database);
    } catch (const SQLiteError &error) {
        // The save is committed and must not be reported as lost. The log may still hold it, so
        // the side files stay where SQLite will find them next time.
        return "Catalog saved, but its write-ahead log could not be folded back into the file: " +
               error.message();
    }
    removeLogSideFiles(databaseURL);
    return std::nullopt;
}

bool isReadyForReadOnlyAccess(const std::filesystem::path &databaseURL,
                              const CatalogConnectionOptions &options)
{
    // A "-journal" left by a save that was cut short is hot: only a read-write connection can roll
    // it back, and a read-only one would fail on it for good.
    for (const std::string_view suffix : {"-wal", "-shm", "-journal"}) {
        if (fileExists(sideFile(databaseURL, suffix)))
            return false;
    }
    SQLiteDatabase database =
        SQLiteDatabase::open(databaseURL, SQLiteDatabase::OpenMode::readOnly, options.busyTimeout);
    SQLiteTransaction read(database);
    if (isWriteAheadLogMode(database))
        return false;
    const std::vector<std::string> recorded = SQLiteMigrator::appliedIdentifiers(database);
    const std::set<std::string, std::less<>> applied(recorded.begin(), recorded.end());
    const auto &optional = CatalogSchema::optionalMigrationNames();
    for (const std::string &name : CatalogSchema::migrator().names()) {
        if (!optional.contains(name) && !applied.contains(name))
            return false;
    }
    return true;
}

void probeWritable(const std::filesystem::path &databaseURL, const CatalogConnectionOptions &options)
{
    if (!fileExists(databaseURL))
        throw CatalogPackageError::missingDatabase(databaseURL);
    if (!isReadyForReadOnlyAccess(databaseURL, options))
        throw CatalogWritableProbeError(CatalogWritableProbeError::Case::requiresCleanCatalog);
    SQLiteDatabase reader =
        SQLiteDatabase::open(databaseURL, SQLiteDatabase::OpenMode::readOnly, options.busyTimeout);
    runGate(reader);
    SQLiteDatabase writer =
        SQLiteDatabase::open(databaseURL, SQLiteDatabase::OpenMode::readWrite, options.busyTimeout, true);
    if (writer.isReadOnly("main"))
        throw CatalogWritableProbeError(CatalogWritableProbeError::Case::readOnly);
    writer.executeScript("BEGIN IMMEDIATE");
    writer.executeScript("ROLLBACK");
}

} // namespace CatalogConnection
} // namespace pondlark
