// The one wrapper over SQLite's C API: connections, statements with bound arguments, rows by index
// or name, transactions, savepoints, our SQL function and the migrator. Nothing outside the kit
// touches SQLite.
#pragma once

#include "records/CatalogError.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <span>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pondlark {

// A failure SQLite reported. Its description says in a user's words what went wrong (the catalog
// is in use, the disk is full); SQLite's own message stays for the log.
class SQLiteError : public CatalogError {
public:
    enum class Case {
        busy,
        diskFull,
        readOnly,
        cannotOpen,
        damaged,
        refused,
        ioFailure,
        outOfMemory,
        failed
    };

    SQLiteError(int resultCode, int extendedCode, const std::string &message);
    Case errorCase() const;
    int resultCode() const { return resultCode_; }
    int extendedResultCode() const { return extendedCode_; }
    // SQLite's own message, such as a trigger's RAISE text.
    const std::string &message() const { return logDetail(); }

private:
    int resultCode_;
    int extendedCode_;
};

using SQLiteBlob = std::vector<std::uint8_t>;

class SQLiteStatement {
public:
    SQLiteStatement(SQLiteStatement &&other) noexcept;
    SQLiteStatement &operator=(SQLiteStatement &&other) noexcept;
    SQLiteStatement(const SQLiteStatement &) = delete;
    SQLiteStatement &operator=(const SQLiteStatement &) = delete;
    ~SQLiteStatement();

    // Positions count from 1, as in SQL.
    void bind(int index, std::nullptr_t);
    void bind(int index, std::int64_t value);
    void bind(int index, int value) { bind(index, static_cast<std::int64_t>(value)); }
    void bind(int index, bool value) { bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    void bind(int index, double value);
    void bind(int index, std::string_view value);
    void bind(int index, const std::string &value) { bind(index, std::string_view(value)); }
    void bind(int index, const char *value) { bind(index, std::string_view(value)); }
    void bind(int index, const SQLiteBlob &value);
    // Binds a text without a copy of it, for the many rows of a save: the text must stay alive and
    // unchanged until every step with this binding is done and the index is bound anew.
    void bindUnchanged(int index, std::string_view value);
    template <class T> void bind(int index, const std::optional<T> &value)
    {
        if (value)
            bind(index, *value);
        else
            bind(index, nullptr);
    }
    template <class... Args> void bindAll(const Args &...args)
    {
        int index = 0;
        (bind(++index, args), ...);
    }

    // Advances to the next row: true while a row is there, false when done; throws on failure.
    bool step();
    // Steps to the end, for statements that return no rows.
    void run();
    void reset();

    int columnCount() const;
    std::string columnName(int column) const;
    // The leftmost column whose name equals the given one, ignoring ASCII letter case.
    std::optional<int> columnIndex(std::string_view name) const;
    enum class StorageClass { integer, real, text, blob, null };
    StorageClass storageClassAt(int column) const;
    bool isNull(int column) const;
    std::int64_t int64At(int column) const;
    double doubleAt(int column) const;
    bool boolAt(int column) const { return int64At(column) != 0; }
    std::string textAt(int column) const;
    // Valid until the next step or reset.
    std::string_view textViewAt(int column) const;
    std::optional<std::string> optionalTextAt(int column) const;
    std::optional<std::int64_t> optionalInt64At(int column) const;
    std::optional<double> optionalDoubleAt(int column) const;
    SQLiteBlob blobAt(int column) const;
    // The bytes in place, valid until the next step, reset or column read of this statement.
    std::span<const std::uint8_t> blobViewAt(int column) const;

private:
    friend class SQLiteDatabase;
    SQLiteStatement(sqlite3 *database, sqlite3_stmt *statement) : database_(database), statement_(statement)
    {
    }
    [[noreturn]] void fail(int code) const;

    sqlite3 *database_ = nullptr;
    sqlite3_stmt *statement_ = nullptr;
};

class SQLiteDatabase {
public:
    enum class OpenMode { readOnly, readWrite, readWriteCreate };
    static constexpr std::chrono::milliseconds defaultBusyTimeout{5000};

    // Every connection runs defensive, with trusted_schema off, extension loading off and foreign
    // keys on: catalogs come from outside.
    // gatherJournalWrites opens it through JournalWriteBuffer's file layer.
    // A file that is there must be a regular one (CatalogPackageError::missingDatabase otherwise),
    // and a writing open refuses a symbolic link (CatalogError).
    static SQLiteDatabase open(const std::filesystem::path &file, OpenMode mode,
                               std::chrono::milliseconds busyTimeout = defaultBusyTimeout,
                               bool serialized = false, bool gatherJournalWrites = false);

    SQLiteDatabase(SQLiteDatabase &&other) noexcept;
    SQLiteDatabase &operator=(SQLiteDatabase &&other) noexcept;
    SQLiteDatabase(const SQLiteDatabase &) = delete;
    SQLiteDatabase &operator=(const SQLiteDatabase &) = delete;
    // Closes; a failure of the close is ignored.
    ~SQLiteDatabase();
    void close();

    // Runs SQL text that may hold several statements and takes no arguments.
    void executeScript(std::string_view sql);
    SQLiteStatement prepare(std::string_view sql);
    // One statement with bound arguments, stepped to its end.
    template <class... Args> void execute(std::string_view sql, const Args &...args)
    {
        SQLiteStatement statement = prepare(sql);
        statement.bindAll(args...);
        statement.run();
    }
    // The first column of the first row; absent when there is no row or it holds NULL.
    template <class... Args> std::optional<std::int64_t> int64Value(std::string_view sql, const Args &...args)
    {
        SQLiteStatement statement = prepare(sql);
        statement.bindAll(args...);
        if (!statement.step())
            return std::nullopt;
        return statement.optionalInt64At(0);
    }
    template <class... Args> std::optional<std::string> textValue(std::string_view sql, const Args &...args)
    {
        SQLiteStatement statement = prepare(sql);
        statement.bindAll(args...);
        if (!statement.step())
            return std::nullopt;
        return statement.optionalTextAt(0);
    }

    // A SQL function of no arguments that answers a constant integer; registered innocuous (the
    // guard triggers call it) and not deterministic.
    void registerConstantFunction(const std::string &name, std::int64_t value);

    // Tells the observer the text of every statement as it starts (tests count queries with it);
    // an empty observer stops the tracing.
    using StatementObserver = std::function<void(std::string_view sql)>;
    void traceStatements(StatementObserver observer);

    // An identifier between double quotes with every double quote inside it doubled, for the
    // few names (triggers, savepoints) that SQL cannot take as bound values.
    static std::string quotedIdentifier(std::string_view name);

    // Whether statements prepared from now on fire triggers (on by default).
    void setTriggersEnabled(bool enabled);
    // Whether statements prepared from now on enforce foreign keys (on by default); unlike the
    // pragma, this also takes effect inside a transaction.
    void setForeignKeysEnforced(bool enforced);

    // Writes the open transaction's changed pages to the file, as SQLite does when its cache is
    // full: the rollback journal still holds the pages they replace. The cache may then drop them.
    void flushCache();

    bool isReadOnly(const char *schema = "main") const;
    bool isInTransaction() const;
    std::int64_t changes() const;
    // The file of the main database; empty for a temporary or in-memory one.
    std::string filename() const;
    sqlite3 *handle() const { return database_; }

private:
    explicit SQLiteDatabase(sqlite3 *database) : database_(database) {}
    sqlite3 *database_ = nullptr;
    // Held apart so that its address survives moves of the connection.
    std::unique_ptr<StatementObserver> observer_;
};

// BEGIN on construction; ROLLBACK on destruction unless committed.
class SQLiteTransaction {
public:
    enum class Kind { deferred, immediate };
    SQLiteTransaction(SQLiteDatabase &database, Kind kind = Kind::deferred);
    SQLiteTransaction(const SQLiteTransaction &) = delete;
    SQLiteTransaction &operator=(const SQLiteTransaction &) = delete;
    ~SQLiteTransaction();
    void commit();

private:
    SQLiteDatabase &database_;
    bool open_ = true;
};

// SAVEPOINT on construction; rolled back to and released on destruction unless released.
class SQLiteSavepoint {
public:
    SQLiteSavepoint(SQLiteDatabase &database, std::string name);
    SQLiteSavepoint(const SQLiteSavepoint &) = delete;
    SQLiteSavepoint &operator=(const SQLiteSavepoint &) = delete;
    ~SQLiteSavepoint();
    void release();

private:
    SQLiteDatabase &database_;
    std::string name_;
    bool open_ = true;
};

// Applies named migrations in order, once each, recording the applied names in grdb_migrations
// (identifier TEXT NOT NULL PRIMARY KEY), the layout other implementations of the catalog format
// use, so that catalogs they migrated are recognised. Each migration runs in its own transaction
// with foreign keys checked just before it commits.
class SQLiteMigrator {
public:
    static constexpr std::string_view recordTableName = "grdb_migrations";
    using Body = std::function<void(SQLiteDatabase &)>;

    void registerMigration(std::string name, Body body);
    std::vector<std::string> names() const;
    // The recorded names; empty when the record table does not exist.
    static std::vector<std::string> appliedIdentifiers(SQLiteDatabase &database);
    void migrate(SQLiteDatabase &database) const;

private:
    struct Migration {
        std::string name;
        Body body;
    };
    std::vector<Migration> migrations_;
};

} // namespace pondlark
