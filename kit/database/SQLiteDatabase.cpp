// The wrapper over SQLite's C API.
#include "database/SQLiteDatabase.h"

#include "database/CatalogPackageError.h"
#include "database/JournalWriteBuffer.h"

#include <algorithm>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>

namespace pondlark {

namespace {

std::string messageOf(sqlite3 *database, int code)
{
    // A failure that a file layer reports on a later call can find the connection holding no error
    // of its own, whose message is then "not an error": the code itself says what failed.
    if (database != nullptr && sqlite3_errcode(database) != SQLITE_OK) {
        const char *message = sqlite3_errmsg(database);
        if (message != nullptr)
            return message;
    }
    return sqlite3_errstr(code);
}

// Builds the error while the connection still holds its details, so it must run before another
// call on the same connection replaces them. The low byte is the primary code: 1811
// (SQLITE_CONSTRAINT_TRIGGER) is 7 * 256 + 19, and 1811 & 0xFF gives 19, SQLITE_CONSTRAINT. The
// extended code comes from the connection where it holds an error, and otherwise is the code as
// passed in.
[[noreturn]] void throwError(sqlite3 *database, int code)
{
    const int extended =
        database != nullptr && sqlite3_errcode(database) != SQLITE_OK ? sqlite3_extended_errcode(database) : code;
    throw SQLiteError(code & 0xFF, extended, messageOf(database, code));
}

void check(sqlite3 *database, int code)
{
    if (code != SQLITE_OK)
        throwError(database, code);
}

bool equalsIgnoringAsciiCase(std::string_view left, std::string_view right)
{
    // The sizes are compared first because std::equal takes its length from the left side alone
    // and would read past a shorter right side. Only ASCII letters fold, so other UTF-8 bytes must
    // match exactly.
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(),
                      [](char a, char b) { return sqlite3_strnicmp(&a, &b, 1) == 0; });
}

void constantFunction(sqlite3_context *context, int, sqlite3_value **)
{
    // The number is the heap copy made in registerConstantFunction; SQLite owns it and frees it
    // through deleteConstant when the function is replaced or the connection goes away.
    const auto *value = static_cast<const std::int64_t *>(sqlite3_user_data(context));
    sqlite3_result_int64(context, *value);
}

int traceStatement(unsigned, void *context, void *, void *text)
{
    // The context is the observer that traceStatements installed, so that object must outlive the
    // trace registration; close() and traceStatements keep to this order.
    const auto *observer = static_cast<const SQLiteDatabase::StatementObserver *>(context);
    if (text != nullptr)
        (*observer)(static_cast<const char *>(text));
    return 0;
}

void deleteConstant(void *value)
{
    delete static_cast<std::int64_t *>(value);
}

} // namespace

namespace {

SQLiteError::Case caseOf(int resultCode)
{
    // Masking lets primary and extended codes share one table: SQLITE_BUSY_SNAPSHOT, 517, is 2 *
    // 256 + 5 and lands on SQLITE_BUSY.
    switch (resultCode & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return SQLiteError::Case::busy;
    case SQLITE_FULL:
        return SQLiteError::Case::diskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return SQLiteError::Case::readOnly;
    case SQLITE_CANTOPEN:
        return SQLiteError::Case::cannotOpen;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return SQLiteError::Case::damaged;
    case SQLITE_CONSTRAINT:
        return SQLiteError::Case::refused;
    case SQLITE_IOERR:
        return SQLiteError::Case::ioFailure;
    case SQLITE_NOMEM:
        return SQLiteError::Case::outOfMemory;
    default:
        return SQLiteError::Case::failed;
    }
}

std::string describeFailure(int resultCode, int extendedCode, const std::string &message)
{
    // There is no default branch; a failure with no sentence of its own leaves the switch and gets
    // the general one at the end.
    switch (caseOf(resultCode)) {
    case SQLiteError::Case::busy:
        return "The catalog is in use by another window or program. Try again when it has finished.";
    case SQLiteError::Case::diskFull:
        return "The disk that holds the catalog is full. Free some space, then try again.";
    case SQLiteError::Case::readOnly:
        return "The catalog cannot be changed: its file or folder is read-only.";
    case SQLiteError::Case::cannotOpen:
        return "The catalog database could not be opened. Check that the catalog is still there and that "
               "you may open it.";
    case SQLiteError::Case::damaged:
        return "The catalog database is damaged or is not a catalog database.";
    case SQLiteError::Case::refused:
        // A guard trigger's refusal is already written for the user.
        if (extendedCode == SQLITE_CONSTRAINT_TRIGGER && !message.empty())
            return message;
        return "The catalog database refused a change that would break its consistency.";
    case SQLiteError::Case::ioFailure:
        return "The catalog could not be read or written because of a disk error.";
    case SQLiteError::Case::outOfMemory:
        return "There is not enough memory to work with the catalog.";
    case SQLiteError::Case::failed:
        break;
    }
    return "The catalog database could not complete the operation.";
}

} // namespace

// The base class gets two texts: the sentence chosen for the user from the codes, and SQLite's own
// message as the detail.
SQLiteError::SQLiteError(int resultCode, int extendedCode, const std::string &message)
    : CatalogError(describeFailure(resultCode, extendedCode, message), message), resultCode_(resultCode),
      extendedCode_(extendedCode)
{
}

SQLiteError::Case SQLiteError::errorCase() const
{
    return caseOf(resultCode_);
}

// MARK: statements

SQLiteStatement::SQLiteStatement(SQLiteStatement &&other) noexcept
    : database_(other.database_), statement_(other.statement_)
{
    // The destructor finalizes whatever pointer it finds, and finalizing null does nothing, so
    // clearing the source leaves one owner for the statement.
    other.statement_ = nullptr;
}

SQLiteStatement &SQLiteStatement::operator=(SQLiteStatement &&other) noexcept
{
    if (this != &other) {
        // The statement held so far is finalized before its pointer is overwritten, or it would
        // leak and keep its connection from closing fully. The self-assignment test above keeps
        // this from destroying the statement being moved.
        sqlite3_finalize(statement_);
        database_ = other.database_;
        statement_ = other.statement_;
        other.statement_ = nullptr;
    }
    return *this;
}

SQLiteStatement::~SQLiteStatement()
{
    sqlite3_finalize(statement_);
}

void SQLiteStatement::fail(int code) const
{
    throwError(database_, code);
}

// Parameter indexes in all the bind methods are SQLite's and start at 1, while the column indexes
// of the reading methods start at 0. An index outside the statement's parameters throws.
void SQLiteStatement::bind(int index, std::nullptr_t)
{
    if (const int code = sqlite3_bind_null(statement_, index); code != SQLITE_OK)
        fail(code);
}

void SQLiteStatement::bind(int index, std::int64_t value)
{
    if (const int code = sqlite3_bind_int64(statement_, index, value); code != SQLITE_OK)
        fail(code);
}

void SQLiteStatement::bind(int index, double value)
{
    if (const int code = sqlite3_bind_double(statement_, index, value); code != SQLITE_OK)
        fail(code);
}

void SQLiteStatement::bind(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may
    // change or go away as soon as bind returns.
    if (const int code =
            sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        code != SQLITE_OK)
        fail(code);
}

// Binds without a copy: SQLITE_STATIC makes SQLite read the caller's bytes when the statement
// runs. They must stay in place and unchanged until the parameter is bound again, reset() clears
// it or the statement is finalized, so a temporary string must not be passed here.
void SQLiteStatement::bindUnchanged(int index, std::string_view value)
{
    if (const int code =
            sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
        code != SQLITE_OK)
        fail(code);
}

void SQLiteStatement::bind(int index, const SQLiteBlob &value)
{
    // SQLite binds a null pointer as NULL, and an empty vector may hand one out: an empty blob
    // would then fail a NOT NULL column or read back as absent.
    static constexpr std::uint8_t noBytes = 0;
    const void *bytes = value.empty() ? &noBytes : value.data();
    if (const int code = sqlite3_bind_blob64(statement_, index, bytes, value.size(), SQLITE_TRANSIENT);
        code != SQLITE_OK)
        fail(code);
}

// Answers true when a row is ready to read and false when the statement has finished; any other
// result throws. Nothing follows the call to fail because it does not return.
bool SQLiteStatement::step()
{
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    fail(code);
}

void SQLiteStatement::run()
{
    // Rows are stepped over and dropped, so a statement that returns some still runs to its end.
    while (step()) {
    }
}

void SQLiteStatement::reset()
{
    // The result of sqlite3_reset repeats the failure of the last step, which step() has already
    // thrown, so it is not checked. Resetting alone would keep the old parameters; clearing them
    // sets them to NULL, so a reused statement needs its values bound again.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

int SQLiteStatement::columnCount() const
{
    return sqlite3_column_count(statement_);
}

std::string SQLiteStatement::columnName(int column) const
{
    const char *name = sqlite3_column_name(statement_, column);
    return name != nullptr ? name : std::string();
}

std::optional<int> SQLiteStatement::columnIndex(std::string_view name) const
{
    const int count = columnCount();
    // When several columns share a name, as in a join, the leftmost one is returned.
    for (int column = 0; column < count; ++column) {
        const char *columnName = sqlite3_column_name(statement_, column);
        if (columnName != nullptr && equalsIgnoringAsciiCase(columnName, name))
            return column;
    }
    return std::nullopt;
}

SQLiteStatement::StorageClass SQLiteStatement::storageClassAt(int column) const
{
    // This is the class of the value in the current row, not the column's declared type, so it can
    // differ from row to row. Ask before reading the value in another form: after a conversion
    // SQLite no longer defines the answer.
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
        return StorageClass::integer;
    case SQLITE_FLOAT:
        return StorageClass::real;
    case SQLITE_TEXT:
        return StorageClass::text;
    case SQLITE_BLOB:
        return StorageClass::blob;
    default:
        return StorageClass::null;
    }
}

bool SQLiteStatement::isNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t SQLiteStatement::int64At(int column) const
{
    // SQLite converts what it finds, and NULL reads as 0; optionalInt64At tells the two apart.
    return sqlite3_column_int64(statement_, column);
}

double SQLiteStatement::doubleAt(int column) const
{
    return sqlite3_column_double(statement_, column);
}

// The view points into SQLite's own memory and ends with the next step, reset or finalize, or when
// the column is read in a form that converts it. Use textAt to keep the text.
std::string_view SQLiteStatement::textViewAt(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement_, column));
    if (text == nullptr)
        return {};
    // The length is asked after the text because sqlite3_column_text may convert the value first:
    // an integer 42 becomes "42", and the byte count is then 2. Taking the count from SQLite also
    // keeps text that contains a zero byte whole.
    return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::string SQLiteStatement::textAt(int column) const
{
    return std::string(textViewAt(column));
}

std::optional<std::string> SQLiteStatement::optionalTextAt(int column) const
{
    // The NULL test comes before the read, since textAt gives an empty string both for NULL and
    // for empty text.
    if (isNull(column))
        return std::nullopt;
    return textAt(column);
}

std::optional<std::int64_t> SQLiteStatement::optionalInt64At(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return int64At(column);
}

std::optional<double> SQLiteStatement::optionalDoubleAt(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return doubleAt(column);
}

SQLiteBlob SQLiteStatement::blobAt(int column) const
{
    const std::span<const std::uint8_t> bytes = blobViewAt(column);
    return SQLiteBlob(bytes.begin(), bytes.end());
}

// Borrowed from SQLite under the same limits as textViewAt. A NULL and a blob of no bytes both
// come back as an empty span, because SQLite returns a null pointer for either; isNull separates
// them.
std::span<const std::uint8_t> SQLiteStatement::blobViewAt(int column) const
{
    const auto *bytes = static_cast<const std::uint8_t *>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    if (bytes == nullptr || size <= 0)
        return {};
    return {bytes, std::size_t(size)};
}

// MARK: connections

namespace {

// SQLite opens its file with a plain blocking open, which waits for ever on a FIFO and reads a
// device as if it were a database; only a regular file (or none yet, for a creating open) is
// handed to it. A write never goes through a symbolic link, which could lead out of the package.
void checkDatabaseFile(const std::filesystem::path &file, SQLiteDatabase::OpenMode mode)
{
    // lstat looks at the link itself, not at what it points to, which is what lets the next test
    // see a link at all.
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0)
        return; // Missing, or not examinable: SQLite's own open reports it.
    if (S_ISLNK(status.st_mode)) {
        if (mode != SQLiteDatabase::OpenMode::readOnly)
            throw CatalogError(std::string(unsafeCatalogPathDescription), file.string());
        // For a read-only open the status is filled again from the link's target, so the
        // regular-file test below judges the file that will really be read. A link that leads
        // nowhere is left to SQLite's open.
        if (::stat(file.c_str(), &status) != 0)
            return;
    }
    if (!S_ISREG(status.st_mode))
        throw CatalogPackageError::missingDatabase(file);
    // SQLite opens its side files the same way, and reads a journal it finds; one that is not a
    // regular file (a FIFO would hold the open for ever, a link would lead a rollback's writes out
    // of the package) makes the package unusable rather than something to open.
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        // The suffix is appended to the file name itself, with no separator, as SQLite names its
        // side files. A side file that does not exist passes.
        std::filesystem::path side = file;
        side += suffix;
        if (::lstat(side.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            throw CatalogPackageError::invalidPackage(file.parent_path());
    }
}

} // namespace

SQLiteDatabase SQLiteDatabase::open(const std::filesystem::path &file, OpenMode mode,
                                    std::chrono::milliseconds busyTimeout, bool serialized,
                                    bool gatherJournalWrites)
{
    // SQLite's memory statistics take a global lock on every allocation, which parallel reads feel;
    // the setting must come before SQLite initialises, and fails harmlessly after.
    static const bool memoryStatisticsOff = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)memoryStatisticsOff;
    // NOMUTEX leaves out the connection's own lock, so such a connection and its statements may be
    // used by one thread at a time only; a connection that threads use at once needs serialized.
    int flags = serialized ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case OpenMode::readOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case OpenMode::readWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case OpenMode::readWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    checkDatabaseFile(file, mode);
    sqlite3 *handle = nullptr;
    // After the configuration above: the layer's registration initialises SQLite.
    const char *fileLayer = gatherJournalWrites ? JournalWriteBuffer::fileLayerName() : nullptr;
    const int code = sqlite3_open_v2(file.c_str(), &handle, flags, fileLayer);
    // SQLite usually hands out a handle even when the open fails, and that handle must be closed
    // too. Wrapping it before the code is checked lets every throw below close it, after
    // throwError has read the message from it.
    SQLiteDatabase database(handle);
    if (code != SQLITE_OK) {
        // Without a handle, which happens when SQLite cannot allocate one, there is no connection
        // to ask for a message.
        if (handle == nullptr)
            throw SQLiteError(code, code, "Could not open the catalog database");
        throwError(handle, code);
    }
    // From here on calls return extended codes, such as 1811 where 19 came before; this is why
    // code that needs the primary code masks it with 0xFF.
    sqlite3_extended_result_codes(handle, 1);
    check(handle, sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr));
    // With the schema untrusted, views and triggers may call only functions marked innocuous,
    // which is why registerConstantFunction sets that flag.
    check(handle, sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr));
    check(handle, sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr));
    check(handle, sqlite3_busy_timeout(handle, static_cast<int>(busyTimeout.count())));
    // SQLite keeps this setting per connection and not in the file, so it has to be turned on at
    // each open.
    database.executeScript("PRAGMA foreign_keys = ON");
    return database;
}

// The observer's object stays at the same heap address when its owner moves, so the pointer SQLite
// holds for tracing remains valid.
SQLiteDatabase::SQLiteDatabase(SQLiteDatabase &&other) noexcept
    : database_(other.database_), observer_(std::move(other.observer_))
{
    other.database_ = nullptr;
}

SQLiteDatabase &SQLiteDatabase::operator=(SQLiteDatabase &&other) noexcept
{
    if (this != &other) {
        close();
        database_ = other.database_;
        observer_ = std::move(other.observer_);
        other.database_ = nullptr;
    }
    return *this;
}

SQLiteDatabase::~SQLiteDatabase()
{
    close();
}

void SQLiteDatabase::close()
{
    if (database_ != nullptr) {
        // sqlite3_close_v2 keeps the connection alive while statements are still open on it.
        // Tracing is therefore switched off first, or such a statement could still call the
        // observer freed below.
        if (observer_)
            sqlite3_trace_v2(database_, 0, nullptr, nullptr);
        sqlite3_close_v2(database_);
        database_ = nullptr;
    }
    observer_.reset();
}

// Writes the changed pages held in the cache to the database file in the middle of a transaction,
// without committing it; a rollback still undoes them.
void SQLiteDatabase::flushCache()
{
    check(database_, sqlite3_db_cacheflush(database_));
}

void SQLiteDatabase::executeScript(std::string_view sql)
{
    // sqlite3_exec needs a terminating zero, which a string_view does not promise, hence the copy.
    // The statements run in order up to the first failure; outside a transaction, those before it
    // stay in effect.
    const std::string text(sql);
    char *message = nullptr;
    const int code = sqlite3_exec(database_, text.c_str(), nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        // The message is copied before it is freed, as SQLite allocated it and the exception
        // outlives it.
        std::string description = message != nullptr ? message : sqlite3_errstr(code);
        sqlite3_free(message);
        throw SQLiteError(code & 0xFF, sqlite3_extended_errcode(database_), std::move(description));
    }
}

// Compiles the first statement in the text only; whatever follows it is ignored, so scripts belong
// in executeScript. The length is passed along, so the text needs no terminating zero.
SQLiteStatement SQLiteDatabase::prepare(std::string_view sql)
{
    sqlite3_stmt *statement = nullptr;
    const int code =
        sqlite3_prepare_v3(database_, sql.data(), static_cast<int>(sql.size()), 0, &statement, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement);
        throwError(database_, code);
    }
    return SQLiteStatement(database_, statement);
}

void SQLiteDatabase::registerConstantFunction(const std::string &name, std::int64_t value)
{
    auto *payload = new std::int64_t(value);
    // SQLite takes over the payload even when the registration fails and then calls deleteConstant
    // itself, so there must be no delete on the error path here. The function takes no arguments
    // and belongs to this connection alone.
    const int code = sqlite3_create_function_v2(database_, name.c_str(), 0, SQLITE_UTF8 | SQLITE_INNOCUOUS,
                                                payload, constantFunction, nullptr, nullptr, deleteConstant);
    check(database_, code);
}

void SQLiteDatabase::traceStatements(StatementObserver observer)
{
    if (!observer) {
        check(database_, sqlite3_trace_v2(database_, 0, nullptr, nullptr));
        observer_.reset();
        return;
    }
    auto installed = std::make_unique<StatementObserver>(std::move(observer));
    // SQLite is pointed at the new observer before the member is replaced, so the old one is
    // destroyed only once nothing refers to it. If the call fails, the member keeps its old value.
    check(database_, sqlite3_trace_v2(database_, SQLITE_TRACE_STMT, traceStatement, installed.get()));
    observer_ = std::move(installed);
}

bool SQLiteDatabase::isReadOnly(const char *schema) const
{
    // SQLite answers -1 for a schema name the connection does not have, which counts here as not
    // read-only.
    return sqlite3_db_readonly(database_, schema) == 1;
}

// The switch belongs to this connection and is not stored in the file. While it is off, guard
// triggers do not run either, so the caller has to keep the rules they enforce and turn them on
// again.
void SQLiteDatabase::setTriggersEnabled(bool enabled)
{
    int now = 0;
    check(database_, sqlite3_db_config(database_, SQLITE_DBCONFIG_ENABLE_TRIGGER, enabled ? 1 : 0, &now));
}

void SQLiteDatabase::setForeignKeysEnforced(bool enforced)
{
    int now = 0;
    check(database_, sqlite3_db_config(database_, SQLITE_DBCONFIG_ENABLE_FKEY, enforced ? 1 : 0, &now));
}

std::string SQLiteDatabase::filename() const
{
    const char *name = sqlite3_db_filename(database_, "main");
    // A temporary or in-memory database has no file and gives an empty string.
    return name ? std::string(name) : std::string();
}

bool SQLiteDatabase::isInTransaction() const
{
    // Autocommit is off between BEGIN and its end. It also comes back on when SQLite rolls a
    // transaction back by itself after a serious error, which the destructor of SQLiteTransaction
    // relies on.
    return sqlite3_get_autocommit(database_) == 0;
}

std::int64_t SQLiteDatabase::changes() const
{
    // Counts the rows of the latest finished INSERT, UPDATE or DELETE; rows changed by triggers or
    // foreign key actions are not included.
    return sqlite3_changes64(database_);
}

// MARK: transactions and savepoints

SQLiteTransaction::SQLiteTransaction(SQLiteDatabase &database, Kind kind) : database_(database)
{
    // IMMEDIATE takes the write lock now, so a busy catalog is reported here and not halfway
    // through the changes; DEFERRED waits until a statement needs a lock. BEGIN fails inside
    // another transaction, so nested work uses SQLiteSavepoint.
    database_.executeScript(kind == Kind::immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

SQLiteTransaction::~SQLiteTransaction()
{
    // The second test skips the ROLLBACK when SQLite has already ended the transaction itself, for
    // example after a full disk, since there would be nothing left to roll back.
    if (open_ && database_.isInTransaction()) {
        try {
            database_.executeScript("ROLLBACK");
        } catch (const SQLiteError &) {
            // Nothing more can be done: SQLite rolls back a failed transaction itself.
        }
    }
}

void SQLiteTransaction::commit()
{
    database_.executeScript("COMMIT");
    // Reached only when COMMIT succeeded. If it throws, for instance because a reader still holds
    // the file, the object stays open and its destructor rolls back.
    open_ = false;
}

// Doubles each quote inside the name and wraps the result in quotes, so it cannot end early: a"b
// becomes "a""b".
std::string SQLiteDatabase::quotedIdentifier(std::string_view name)
{
    std::string quoted = "\"";
    for (const char c : name) {
        quoted.push_back(c);
        if (c == '"')
            quoted.push_back('"');
    }
    quoted.push_back('"');
    return quoted;
}

SQLiteSavepoint::SQLiteSavepoint(SQLiteDatabase &database, std::string name)
    : database_(database), name_(SQLiteDatabase::quotedIdentifier(name))
{
    // Outside a transaction this starts one, and the matching RELEASE then commits it; inside one
    // it only marks a point to return to.
    database_.executeScript("SAVEPOINT " + name_);
}

SQLiteSavepoint::~SQLiteSavepoint()
{
    if (!open_)
        return;
    try {
        // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack, so RELEASE
        // must follow to remove it.
        database_.executeScript("ROLLBACK TO " + name_);
        database_.executeScript("RELEASE " + name_);
    } catch (const SQLiteError &) {
        // The enclosing transaction was already rolled back; its owner reports the failure.
    }
}

void SQLiteSavepoint::release()
{
    database_.executeScript("RELEASE " + name_);
    open_ = false;
}

// MARK: migrator

void SQLiteMigrator::registerMigration(std::string name, Body body)
{
    // The order of registration is the order of running. Names must be unique: two new migrations
    // with one name would both run, and the second would fail on the record table's primary key
    // and be rolled back.
    migrations_.push_back({std::move(name), std::move(body)});
}

std::vector<std::string> SQLiteMigrator::names() const
{
    std::vector<std::string> names;
    names.reserve(migrations_.size());
    for (const Migration &migration : migrations_)
        names.push_back(migration.name);
    return names;
}

std::vector<std::string> SQLiteMigrator::appliedIdentifiers(SQLiteDatabase &database)
{
    // Looking for the table first lets a database that was never migrated answer with an empty
    // list, and nothing is created, so this works on a read-only connection too.
    const auto exists = database.int64Value(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?", std::string(recordTableName));
    if (!exists || *exists == 0)
        return {};
    std::vector<std::string> identifiers;
    SQLiteStatement statement = database.prepare("SELECT identifier FROM grdb_migrations");
    while (statement.step())
        identifiers.push_back(statement.textAt(0));
    return identifiers;
}

void SQLiteMigrator::migrate(SQLiteDatabase &database) const
{
    database.executeScript(
        "CREATE TABLE IF NOT EXISTS grdb_migrations (identifier TEXT NOT NULL PRIMARY KEY)");
    const std::vector<std::string> recorded = appliedIdentifiers(database);
    const std::set<std::string> applied(recorded.begin(), recorded.end());
    for (const Migration &migration : migrations_) {
        if (applied.contains(migration.name))
            continue;
        // Foreign keys are off while a migration reshapes tables and checked in full before it
        // commits, so a migration can never leave dangling references behind.
        database.executeScript("PRAGMA foreign_keys = OFF");
        try {
            SQLiteTransaction transaction(database, SQLiteTransaction::Kind::immediate);
            migration.body(database);
            // The check returns one row per dangling reference, so a first row is enough to fail;
            // the throw rolls the migration back.
            SQLiteStatement violations = database.prepare("PRAGMA foreign_key_check");
            if (violations.step())
                throw SQLiteError(SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_FOREIGNKEY,
                                  "FOREIGN KEY constraint failed in migration " + migration.name);
            // The record is written in the same transaction as the changes, so a migration is
            // never recorded without them, nor applied without its record.
            database.execute("INSERT INTO grdb_migrations (identifier) VALUES (?)", migration.name);
            transaction.commit();
        } catch (...) {
            database.executeScript("PRAGMA foreign_keys = ON");
            throw;
        }
        database.executeScript("PRAGMA foreign_keys = ON");
    }
}

} // namespace pondlark
