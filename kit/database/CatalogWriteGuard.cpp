// The minimum-writer requirement, its triggers, and the preparation every writer runs first.
#include "database/CatalogWriteGuard.h"

#include "database/CatalogSchema.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace pondlark::CatalogWriteGuard {

namespace {

// Records the lowest writer generation that may change a catalog and enforces it with triggers
// before the inserts, updates and deletes of its tables. A preparation checks the schema version,
// registers the connection's capability as an SQL function and then lets updateRequirements raise
// the minimum and add missing triggers. That order matters, because triggers from an earlier run
// already fire on the update's own changes and call the function.
constexpr std::int64_t baseGeneration = 10;
constexpr std::int64_t smartSetsGeneration = 11;
constexpr std::int64_t notesGeneration = 12;

// Each pair holds the SQL keyword and the ending of the trigger name, as in
// pondlark_guard_browser_items_insert.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> statementKinds{
    {{"INSERT", "insert"}, {"UPDATE", "update"}, {"DELETE", "delete"}}};

// The trigger from its name on, as SQLite records it in the schema.
std::string triggerDefinition(const std::string &triggerName, std::string_view kind, const std::string &table)
{
    // With a minimum of 12, a capability of 11 aborts the statement; 12 is not below 12, so the
    // CASE yields NULL and the change proceeds.
    return SQLiteDatabase::quotedIdentifier(triggerName) + " BEFORE " + std::string(kind) + " ON " +
           SQLiteDatabase::quotedIdentifier(table) + "\nBEGIN\n    SELECT CASE WHEN " +
           std::string(capabilityFunctionName) +
           "() < (SELECT minimum_writer FROM catalog_write_requirements WHERE id = 1)\n        THEN "
           "RAISE(ABORT, '" +
           std::string(refusalMessage) + "') END;\nEND";
}

std::string triggerStatement(const std::string &triggerName, std::string_view kind, const std::string &table)
{
    // IF NOT EXISTS stays outside the shared definition because SQLite does not keep it in the
    // schema text that holdsOnlyGuardTriggers compares.
    return "CREATE TRIGGER IF NOT EXISTS " + triggerDefinition(triggerName, kind, table);
}

std::string triggerName(const std::string &table, std::string_view suffix)
{
    return "pondlark_guard_" + table + "_" + std::string(suffix);
}

bool holdsSmartSets(SQLiteDatabase &database)
{
    // A query on a missing table would fail, so its existence is tested first.
    if (!CatalogSchema::tableExists("smart_catalog_sets", database))
        return false;
    return database.int64Value("SELECT EXISTS(SELECT 1 FROM smart_catalog_sets)").value_or(0) != 0;
}

bool holdsNotes(SQLiteDatabase &database)
{
    if (!CatalogSchema::columnExists("notes", "browser_items", database))
        return false;
    // Stops at the first note, but reads every row when there is none; updateRequirements avoids
    // the call where it can.
    return database.int64Value("SELECT EXISTS(SELECT 1 FROM browser_items WHERE notes IS NOT NULL)")
               .value_or(0) != 0;
}

// Collects all names first, so no schema query is still open when the caller creates triggers.
std::vector<std::string> names(SQLiteDatabase &database, std::string_view sql)
{
    std::vector<std::string> names;
    SQLiteStatement statement = database.prepare(sql);
    while (statement.step())
        names.push_back(statement.textAt(0));
    return names;
}

} // namespace

std::optional<std::int64_t> currentMinimumWriter(SQLiteDatabase &database)
{
    if (!CatalogSchema::tableExists("catalog_write_requirements", database))
        return std::nullopt;
    return database.int64Value("SELECT minimum_writer FROM catalog_write_requirements WHERE id = 1");
}

void updateRequirements(SQLiteDatabase &database, bool writesSmartSets, bool writesNotes,
                        std::optional<bool> notesStored)
{
    const bool hasRequirementTable = CatalogSchema::tableExists("catalog_write_requirements", database);
    const std::optional<std::int64_t> current =
        hasRequirementTable
            ? database.int64Value("SELECT minimum_writer FROM catalog_write_requirements WHERE id = 1")
            : std::nullopt;
    const std::int64_t stored = current.value_or(baseGeneration);
    // Each scan only where its answer can still change the requirement: notes written raise it to
    // the top whatever the rows hold, and so do notes found for the smart sets.
    const bool notesFound =
        !writesNotes && stored < notesGeneration && (notesStored ? *notesStored : holdsNotes(database));
    const bool smartSetsFound = !writesNotes && !notesFound && !writesSmartSets && stored <= baseGeneration &&
                                holdsSmartSets(database);

    // This may come out below the stored value: with 11 stored, no notes and no smart sets
    // written, it is 10, and the condition in the UPDATE below keeps 11.
    std::int64_t required = baseGeneration;
    if (writesNotes || notesFound)
        required = notesGeneration;
    else if (writesSmartSets || smartSetsFound)
        required = smartSetsGeneration;

    if (hasRequirementTable) {
        database.execute(
            "UPDATE catalog_write_requirements SET minimum_writer = ? WHERE id = 1 AND minimum_writer < ?",
            required, required);
    } else {
        database
            .prepare("CREATE TABLE catalog_write_requirements (id INTEGER PRIMARY KEY CHECK(id = 1), "
                     "minimum_writer INTEGER NOT NULL)")
            .run();
        database.execute("INSERT INTO catalog_write_requirements VALUES (1, ?)", required);
    }

    // Read after the requirement table exists, so that table is guarded too. SQLite allows no
    // triggers on its own internal tables.
    const std::vector<std::string> tables = names(
        database, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND name "
                  "!= 'grdb_migrations'");
    const std::vector<std::string> triggerList =
        names(database, "SELECT name FROM sqlite_master WHERE type = 'trigger'");
    const std::set<std::string> triggers(triggerList.begin(), triggerList.end());
    for (const std::string &table : tables) {
        for (const auto &[kind, suffix] : statementKinds) {
            const std::string name = triggerName(table, suffix);
            // Existing triggers are recognised by name alone, so a changed trigger body would not
            // reach catalogs that already hold one of that name.
            if (!triggers.contains(name))
                database.prepare(triggerStatement(name, kind, table)).run();
        }
    }

    database.execute("UPDATE catalog_metadata SET schema_version = ? WHERE schema_version < ?",
                     CatalogSchema::currentSchemaVersion, CatalogSchema::currentSchemaVersion);
}

bool holdsOnlyGuardTriggers(SQLiteDatabase &database)
{
    SQLiteStatement triggers =
        database.prepare("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger'");
    while (triggers.step()) {
        const std::string name = triggers.textAt(0);
        const std::string table = triggers.textAt(1);
        const std::optional<std::string> sql = triggers.optionalTextAt(2);
        const bool isGuard =
            sql && std::any_of(statementKinds.begin(), statementKinds.end(), [&](const auto &kind) {
                // The text must match exactly, so any edit to the definition makes triggers stored
                // earlier count as foreign. A schema without triggers passes.
                return name == triggerName(table, kind.second) &&
                       *sql == "CREATE TRIGGER " + triggerDefinition(name, kind.first, table);
            });
        if (!isGuard)
            return false;
    }
    return true;
}

namespace {

void prepare(SQLiteDatabase &database, bool writesSmartSets, bool writesNotes,
             std::optional<bool> notesStored, std::int64_t capability)
{
    CatalogSchema::checkSupportedVersion(database);
    database.registerConstantFunction(std::string(capabilityFunctionName), capability);
    SQLiteSavepoint savepoint(database, "pondlark_writer_preparation");
    updateRequirements(database, writesSmartSets, writesNotes, notesStored);
    // Inside the caller's transaction this only merges the changes into it; they last once that
    // commits.
    savepoint.release();
}

} // namespace

void prepareWriter(SQLiteDatabase &database, bool writesSmartSets, bool writesNotes, std::int64_t capability)
{
    prepare(database, writesSmartSets, writesNotes, std::nullopt, capability);
}

void prepareWriterKnowingNotes(SQLiteDatabase &database, bool writesSmartSets, bool writesNotes,
                               bool notesStored)
{
    // The answer replaces the scan, so a wrong "no" could leave the minimum too low for notes
    // already stored.
    prepare(database, writesSmartSets, writesNotes, notesStored, writerCapability);
}

bool isWriterPrepared(SQLiteDatabase &database)
{
    // The capability function exists on a connection only once a preparation registered it.
    try {
        // Calling an unregistered function fails as an SQL error. The registration belongs to the
        // connection, so the answer stays true even after a rollback has undone the triggers.
        return database.int64Value("SELECT " + std::string(capabilityFunctionName) + "()").has_value();
    } catch (const SQLiteError &) {
        return false;
    }
}

} // namespace pondlark::CatalogWriteGuard
