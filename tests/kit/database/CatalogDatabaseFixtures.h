// Catalog databases for the database tests, built with SQL: fresh, older, newer, and in the states
// that an interrupted or foreign writer leaves behind.
#pragma once

#include "database/CatalogHandleAccess.h"
#include "database/CatalogSchema.h"
#include "database/SQLiteDatabase.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace pondlark::testing {

// The connection behind a handle, for checking or damaging rows with SQL of the test's own.
inline SQLiteDatabase &raw(const CatalogReadHandle &catalog)
{
    return detail::databaseOf(catalog);
}

// Handles over a connection the test opened, for driving readers and writers inside the test's own
// transaction, as the entries would inside theirs.
inline CatalogReadHandle readerOf(SQLiteDatabase &database)
{
    return detail::CatalogHandleAccess::readHandle(database);
}
inline CatalogWriteHandle writerOf(SQLiteDatabase &database)
{
    return detail::CatalogHandleAccess::writeHandle(database);
}

inline SQLiteDatabase openRaw(const std::filesystem::path &file)
{
    return SQLiteDatabase::open(file, SQLiteDatabase::OpenMode::readWriteCreate);
}

// The rows of a table, or of a FROM clause such as "sqlite_master WHERE type = 'trigger'".
inline std::int64_t count(SQLiteDatabase &database, const std::string &from)
{
    return database.int64Value("SELECT COUNT(*) FROM " + from).value_or(-1);
}

inline std::vector<std::string> texts(SQLiteDatabase &database, const std::string &sql)
{
    std::vector<std::string> result;
    SQLiteStatement statement = database.prepare(sql);
    while (statement.step())
        result.push_back(statement.textAt(0));
    return result;
}

inline std::vector<std::string> appliedMigrations(const std::filesystem::path &file)
{
    SQLiteDatabase database = SQLiteDatabase::open(file, SQLiteDatabase::OpenMode::readOnly);
    return SQLiteMigrator::appliedIdentifiers(database);
}

inline std::set<std::string> filesIn(const std::filesystem::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

inline std::string fileBytes(const std::filesystem::path &file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The file format's own record of the journal mode, read without opening a connection: bytes 18
// and 19 of the header are 1 in rollback-journal mode and 2 in write-ahead-log mode.
inline bool headerSaysRollbackJournal(const std::filesystem::path &file)
{
    const std::string bytes = fileBytes(file);
    return bytes.size() >= 20 && bytes[18] == 1 && bytes[19] == 1;
}

// Every migration applied, the "main" row written, no requirement row and no guard triggers yet.
inline void writeMigratedCatalog(const std::filesystem::path &file, std::int64_t schemaVersion = 10)
{
    SQLiteDatabase database = openRaw(file);
    CatalogSchema::migrate(database);
    database.execute(
        "INSERT INTO catalog_metadata (id, name, saved_at, schema_version) VALUES ('main', ?, ?, ?)",
        "Fixture", 1.0e9, schemaVersion);
}

inline void insertItem(SQLiteDatabase &database, const std::string &id, const std::string &itemJSON = "{}")
{
    database.execute(
        "INSERT INTO browser_items (id, sort_index, title, subtitle, source_kind, preview_status, "
        "original_status, rating, rotation_degrees, is_flipped_horizontally, is_flipped_vertically, "
        "item_json) VALUES (?, 0, 'Title', 'Subtitle', 'folderImport', 'Imported original', "
        "'Original found', 0, 0, 0, 0, ?)",
        id, itemJSON);
}

// What a writer that stopped after v11 leaves: the four optional migrations neither applied nor
// recorded.
inline void stripToV11(SQLiteDatabase &database)
{
    database.executeScript("DROP TABLE smart_catalog_sets;"
                           "ALTER TABLE browser_items DROP COLUMN notes;"
                           "ALTER TABLE browser_items DROP COLUMN original_content_sha256;"
                           "ALTER TABLE browser_items DROP COLUMN original_relative_path;"
                           "DELETE FROM grdb_migrations WHERE identifier IN ('v12_portable_originals', "
                           "'v12_original_content_fingerprint', 'v13_smart_catalog_sets', 'v14_item_notes')");
}

// What a writer of schema v9 leaves: nothing of v10 and later.
inline void stripToV9(SQLiteDatabase &database)
{
    stripToV11(database);
    database.executeScript("DROP TABLE semantic_embeddings; DROP TABLE semantic_labels;"
                           "DELETE FROM grdb_migrations WHERE identifier IN ('v10_flat_columns', "
                           "'v11_semantic_search')");
    for (const std::string &column : CatalogSchema::flatColumnNames())
        database.executeScript("ALTER TABLE browser_items DROP COLUMN " + column);
}

// The first schema as another implementation of the format would have written it, with only the
// first migration recorded.
inline void writeV1Catalog(SQLiteDatabase &database)
{
    database.executeScript(R"sql(
CREATE TABLE catalog_metadata (id TEXT PRIMARY KEY, name TEXT NOT NULL, saved_at DOUBLE NOT NULL,
    schema_version INTEGER NOT NULL, slideshow_settings_json TEXT);
CREATE TABLE catalog_sets (path TEXT PRIMARY KEY);
CREATE TABLE volumes (name TEXT PRIMARY KEY, last_seen_mount_point TEXT, last_seen_at DOUBLE);
CREATE TABLE browser_items (id TEXT PRIMARY KEY, sort_index INTEGER NOT NULL, title TEXT NOT NULL,
    subtitle TEXT NOT NULL, volume_name TEXT, file_path TEXT, source_kind TEXT NOT NULL, source_name TEXT,
    preview_status TEXT NOT NULL, original_status TEXT NOT NULL, rating INTEGER NOT NULL, color_label TEXT,
    label_text TEXT, rotation_degrees INTEGER NOT NULL, is_flipped_horizontally BOOLEAN NOT NULL,
    is_flipped_vertically BOOLEAN NOT NULL, thumbnail_filename TEXT, metadata_json TEXT, item_json TEXT NOT NULL);
CREATE INDEX idx_browser_items_title ON browser_items(title);
CREATE INDEX idx_browser_items_rating ON browser_items(rating);
CREATE INDEX idx_browser_items_volume_path ON browser_items(volume_name, subtitle);
CREATE TABLE browser_item_catalog_sets (
    item_id TEXT NOT NULL REFERENCES browser_items(id) ON DELETE CASCADE,
    path TEXT NOT NULL REFERENCES catalog_sets(path) ON DELETE CASCADE,
    PRIMARY KEY (item_id, path));
CREATE TABLE browser_item_terms (
    item_id TEXT NOT NULL REFERENCES browser_items(id) ON DELETE CASCADE,
    kind TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (item_id, kind, value));
CREATE TABLE grdb_migrations (identifier TEXT NOT NULL PRIMARY KEY);
INSERT INTO grdb_migrations VALUES ('v1_create_pondlark_catalog');
INSERT INTO catalog_metadata VALUES ('main', 'Old', 1000000000, 1, NULL);
)sql");
}

} // namespace pondlark::testing
