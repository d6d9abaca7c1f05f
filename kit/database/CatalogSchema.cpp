// The catalog database's fifteen migrations, the gate against catalogs from newer writers, and the
// schema queries the guard and readers use.
#include "database/CatalogSchema.h"

#include "database/CatalogItemRows.h"
#include "database/CatalogPackageError.h"
#include "database/CatalogWriteGuard.h"
#include "records/CatalogItemJSON.h"
#include "records/CatalogJSON.h"

#include <algorithm>

namespace pondlark::CatalogSchema {

namespace {

// Builds the catalog database's tables and columns as a run of named migrations, and answers
// whether a catalog may be opened and what it contains. makeMigrator ties each name to the
// function that does its step, and later steps alter tables that earlier ones created, so the
// registration order matters. migrate first runs checkSupportedVersion in a read transaction, so a
// refused catalog is left before the migrator starts on it. Most steps are plain SQL scripts;
// addFlatColumns also clears orphan rows and fills its new columns from each item's stored JSON.
bool equalsIgnoringAsciiCase(std::string_view left, std::string_view right)
{
    // Only A to Z are folded, so the result does not depend on the locale and bytes outside ASCII
    // must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes are compared first because this form of std::equal takes no end for the right side
    // and would read past a shorter one.
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(),
                                                     [&](char a, char b) { return lower(a) == lower(b); });
}

// Item rows carry plain columns next to two JSON columns; item_json is required, and it is what
// v10 later decodes to fill its own columns. Memberships and terms cascade when their item is
// deleted, and memberships also cascade with their set.
void createCatalog(SQLiteDatabase &database)
{
    // IF NOT EXISTS leaves a table that is already there as it is, whatever its columns. Columns
    // that later steps add must not be written into this script, since their ALTER statements
    // would then fail on a duplicate column.
    database.executeScript(R"sql(
CREATE TABLE IF NOT EXISTS catalog_metadata (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    saved_at DOUBLE NOT NULL,
    schema_version INTEGER NOT NULL,
    slideshow_settings_json TEXT
);
CREATE TABLE IF NOT EXISTS catalog_sets (
    path TEXT PRIMARY KEY
);
CREATE TABLE IF NOT EXISTS volumes (
    name TEXT PRIMARY KEY,
    last_seen_mount_point TEXT,
    last_seen_at DOUBLE
);
CREATE TABLE IF NOT EXISTS browser_items (
    id TEXT PRIMARY KEY,
    sort_index INTEGER NOT NULL,
    title TEXT NOT NULL,
    subtitle TEXT NOT NULL,
    volume_name TEXT,
    file_path TEXT,
    source_kind TEXT NOT NULL,
    source_name TEXT,
    preview_status TEXT NOT NULL,
    original_status TEXT NOT NULL,
    rating INTEGER NOT NULL,
    color_label TEXT,
    label_text TEXT,
    rotation_degrees INTEGER NOT NULL,
    is_flipped_horizontally BOOLEAN NOT NULL,
    is_flipped_vertically BOOLEAN NOT NULL,
    thumbnail_filename TEXT,
    metadata_json TEXT,
    item_json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_browser_items_title ON browser_items(title);
CREATE INDEX IF NOT EXISTS idx_browser_items_rating ON browser_items(rating);
CREATE INDEX IF NOT EXISTS idx_browser_items_volume_path ON browser_items(volume_name, subtitle);
CREATE TABLE IF NOT EXISTS browser_item_catalog_sets (
    item_id TEXT NOT NULL REFERENCES browser_items(id) ON DELETE CASCADE,
    path TEXT NOT NULL REFERENCES catalog_sets(path) ON DELETE CASCADE,
    PRIMARY KEY (item_id, path)
);
CREATE TABLE IF NOT EXISTS browser_item_terms (
    item_id TEXT NOT NULL REFERENCES browser_items(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (item_id, kind, value)
);
)sql");
}

// Entries are keyed by slideshow and position, so one item may appear several times in a slideshow
// but no two entries may share a sort_index. item_id has no foreign key, so deleting an item
// leaves its entries in place, while deleting a slideshow cascades to them.
void createSavedSlideshows(SQLiteDatabase &database)
{
    database.executeScript(R"sql(
CREATE TABLE IF NOT EXISTS slideshows (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    group_path TEXT,
    kind TEXT NOT NULL,
    settings_json TEXT NOT NULL,
    created_at DOUBLE NOT NULL,
    modified_at DOUBLE NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_slideshows_group_title ON slideshows(group_path, title);
CREATE TABLE IF NOT EXISTS slideshow_items (
    slideshow_id TEXT NOT NULL REFERENCES slideshows(id) ON DELETE CASCADE,
    item_id TEXT NOT NULL,
    sort_index INTEGER NOT NULL,
    caption TEXT,
    PRIMARY KEY (slideshow_id, sort_index)
);
CREATE INDEX IF NOT EXISTS idx_slideshow_items_item_id ON slideshow_items(item_id);
)sql");
}

// The key is id, and the index on folder_path is not unique, so several rows may name the same
// folder.
void createFolderAccessGrants(SQLiteDatabase &database)
{
    database.executeScript(R"sql(
CREATE TABLE IF NOT EXISTS original_folder_access_grants (
    id TEXT PRIMARY KEY,
    folder_path TEXT NOT NULL,
    bookmark_data_base64 TEXT NOT NULL,
    created_at DOUBLE NOT NULL,
    modified_at DOUBLE NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_original_folder_access_grants_path ON original_folder_access_grants(folder_path);
)sql");
}

// Memberships that exist when this runs get NULL as sort_index, and SQLite sorts NULL before every
// number in ascending order.
void addCatalogSetOrder(SQLiteDatabase &database)
{
    // SQLite has no IF NOT EXISTS for ADD COLUMN, so a second run would fail; this step depends on
    // the migrator applying it once.
    database.executeScript(R"sql(
ALTER TABLE browser_item_catalog_sets ADD COLUMN sort_index INTEGER;
CREATE INDEX IF NOT EXISTS idx_browser_item_catalog_sets_path_sort ON browser_item_catalog_sets(path, sort_index);
)sql");
}

// The key allows one asset per item and role, so a new file for the same role must replace the old
// row. item_id has no foreign key, and deleting an item does not remove its assets by cascade.
void createPresentationAssets(SQLiteDatabase &database)
{
    database.executeScript(R"sql(
CREATE TABLE IF NOT EXISTS presentation_assets (
    item_id TEXT NOT NULL,
    asset_role TEXT NOT NULL,
    filename TEXT NOT NULL,
    media_type TEXT NOT NULL,
    pixel_width INTEGER,
    pixel_height INTEGER,
    byte_count INTEGER NOT NULL,
    source_fingerprint TEXT NOT NULL,
    generated_at DOUBLE NOT NULL,
    source_kind TEXT NOT NULL,
    PRIMARY KEY (item_id, asset_role)
);
CREATE INDEX IF NOT EXISTS idx_presentation_assets_item ON presentation_assets(item_id);
)sql");
}

// A folder is nothing but its path, which is also the key, just as in catalog_sets.
void createCatalogFolders(SQLiteDatabase &database)
{
    database.executeScript(R"sql(
CREATE TABLE IF NOT EXISTS catalog_folders (
    path TEXT PRIMARY KEY
);
)sql");
}

// Slideshows that exist when this runs become 'linear', and their entries have neither a row nor a
// column.
void addMatrixPresentations(SQLiteDatabase &database)
{
    // SQLite accepts a NOT NULL column in ALTER TABLE only with a non-NULL default, so the DEFAULT
    // on layout cannot be dropped.
    database.executeScript(R"sql(
ALTER TABLE slideshows ADD COLUMN layout TEXT NOT NULL DEFAULT 'linear';
ALTER TABLE slideshow_items ADD COLUMN matrix_row INTEGER;
ALTER TABLE slideshow_items ADD COLUMN matrix_column INTEGER;
)sql");
}

// The column is nullable and is not part of the key: entries stored earlier have NULL here, and
// position still identifies a row within its slideshow.
void addPresentationEntryIDs(SQLiteDatabase &database)
{
    database.executeScript("ALTER TABLE slideshow_items ADD COLUMN entry_id TEXT");
}

// One print per item whatever its request_revision, since item_id alone is the key; the index
// finds the prints of a given revision.
void createVisualFeaturePrints(SQLiteDatabase &database)
{
    database.executeScript(R"sql(
CREATE TABLE IF NOT EXISTS visual_feature_prints (
    item_id TEXT PRIMARY KEY,
    source_fingerprint TEXT NOT NULL,
    request_revision INTEGER NOT NULL,
    feature_data BLOB NOT NULL,
    generated_at DOUBLE NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_visual_feature_prints_revision ON visual_feature_prints(request_revision);
)sql");
}

// The values v10 copies out of one legacy item record.
struct FlatColumns {
    // Kept as the text read from the row rather than a parsed identifier, so that the WHERE clause
    // of the later update matches that row exactly.
    std::string id;
    // An absent value here and in the fields below is bound as NULL.
    std::optional<std::string> sidecarPath;
    std::optional<std::string> metadataSyncStatus;
    std::optional<CatalogTime> sidecarLastReadAt;
    std::optional<CatalogTime> sidecarLastWrittenAt;
    std::optional<CatalogTime> sidecarModifiedAt;
    std::optional<CatalogTime> metadataModifiedAt;
    std::optional<CatalogTime> filesystemCreatedAt;
    std::optional<CatalogTime> filesystemModifiedAt;
    // The role in its stored text form, converted from the decoded value by storedText.
    std::optional<std::string> presentationAssetRole;
};

// Returns nothing when the record cannot be decoded, and the caller then skips that row instead of
// stopping the migration.
std::optional<FlatColumns> decodeFlatColumns(std::string id, std::string_view itemJSON)
{
    CatalogItemJSON item;
    try {
        // Only a CatalogDecodingError is taken as an unreadable record; any other exception leaves
        // this function and ends the migration.
        item = CatalogItemJSON::fromJSON(parseCatalogJSON(itemJSON), {}, CatalogJSONDecoder::catalog());
    } catch (const CatalogDecodingError &) {
        // Rows that older writers could not describe keep NULL in the new columns.
        return std::nullopt;
    }
    // The values are matched to the fields by position, and six neighbours share the type
    // CatalogTime, so a swapped pair would still compile. Keep this order the same as the
    // declaration.
    FlatColumns columns{std::move(id),
                        std::move(item.sidecarPath),
                        std::move(item.metadataSyncStatus),
                        item.sidecarLastReadAt,
                        item.sidecarLastWrittenAt,
                        item.sidecarModifiedAt,
                        item.metadataModifiedAt,
                        item.filesystemCreatedAt,
                        item.filesystemModifiedAt,
                        std::nullopt};
    // The role needs converting to text, so it starts out absent above and is filled in only when
    // the record has one.
    if (item.presentationAssetRole)
        columns.presentationAssetRole = std::string(storedText(*item.presentationAssetRole));
    return columns;
}

// Side rows of items that no longer exist belong to nothing; older writers did not enforce the
// references, and the check that ends every migration would otherwise refuse the whole catalog.
// A membership whose set row is missing names a set the item is still in, so the set comes back.
void dropOrphanSideRows(SQLiteDatabase &database)
{
    // The order matters: memberships of vanished items go before the missing sets are put back, so
    // a set named only by such memberships is not created. If a deleted item was the only one in
    // "Trips" and that set has no row, none is added; if a living item is in it, the row returns.
    // OR IGNORE skips the sets already present.
    database.executeScript(R"sql(
DELETE FROM browser_item_terms WHERE item_id NOT IN (SELECT id FROM browser_items);
DELETE FROM browser_item_catalog_sets WHERE item_id NOT IN (SELECT id FROM browser_items);
INSERT OR IGNORE INTO catalog_sets (path) SELECT DISTINCT path FROM browser_item_catalog_sets;
DELETE FROM slideshow_items WHERE slideshow_id NOT IN (SELECT id FROM slideshows);
)sql");
}

// Works in three stages: orphan rows are cleared, the ten columns are added, then each item's JSON
// is decoded and its values are copied into them.
void addFlatColumns(SQLiteDatabase &database)
{
    dropOrphanSideRows(database);
    // These columns are all nullable, so rows whose JSON cannot be decoded stay valid. The update
    // below and CatalogItemColumns name the same columns, so a change here concerns them too.
    database.executeScript(R"sql(
ALTER TABLE browser_items ADD COLUMN represented_catalog_item_id TEXT;
ALTER TABLE browser_items ADD COLUMN sidecar_path TEXT;
ALTER TABLE browser_items ADD COLUMN metadata_sync_status TEXT;
ALTER TABLE browser_items ADD COLUMN sidecar_last_read_at DOUBLE;
ALTER TABLE browser_items ADD COLUMN sidecar_last_written_at DOUBLE;
ALTER TABLE browser_items ADD COLUMN sidecar_modified_at DOUBLE;
ALTER TABLE browser_items ADD COLUMN metadata_modified_at DOUBLE;
ALTER TABLE browser_items ADD COLUMN filesystem_created_at DOUBLE;
ALTER TABLE browser_items ADD COLUMN filesystem_modified_at DOUBLE;
ALTER TABLE browser_items ADD COLUMN presentation_asset_role TEXT;
)sql");

    // Decoded while reading and written afterwards: updating a table under an open scan of it is
    // not something to rely on, and the decoded values are far smaller than the JSON.
    std::vector<FlatColumns> decoded;
    {
        // The inner block ends the life of this statement, so the scan is closed before the first
        // UPDATE runs.
        SQLiteStatement rows = database.prepare("SELECT id, item_json FROM browser_items");
        // The id is copied out because it outlives the row; the JSON is only viewed, as it is
        // decoded before the next step replaces the row.
        while (rows.step()) {
            if (auto columns = decodeFlatColumns(rows.textAt(0), rows.textViewAt(1)))
                decoded.push_back(std::move(*columns));
        }
    }
    // Prepared once and run again for each decoded item, which saves parsing the SQL each time.
    SQLiteStatement update = database.prepare("UPDATE browser_items SET\n"
                                              "    represented_catalog_item_id = ?,\n"
                                              "    sidecar_path = ?,\n"
                                              "    metadata_sync_status = ?,\n"
                                              "    sidecar_last_read_at = ?,\n"
                                              "    sidecar_last_written_at = ?,\n"
                                              "    sidecar_modified_at = ?,\n"
                                              "    metadata_modified_at = ?,\n"
                                              "    filesystem_created_at = ?,\n"
                                              "    filesystem_modified_at = ?,\n"
                                              "    presentation_asset_role = ?\n"
                                              "WHERE id = ?");
    for (const FlatColumns &columns : decoded) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
        // must come before bindAll.
        update.reset();
        // Eleven values for eleven placeholders, in the order of the SET list with the id last.
        // The leading nullptr leaves represented_catalog_item_id NULL, since FlatColumns holds no
        // value for it.
        update.bindAll(nullptr, columns.sidecarPath, columns.metadataSyncStatus, columns.sidecarLastReadAt,
                       columns.sidecarLastWrittenAt, columns.sidecarModifiedAt, columns.metadataModifiedAt,
                       columns.filesystemCreatedAt, columns.filesystemModifiedAt,
                       columns.presentationAssetRole, columns.id);
        update.run();
    }
}

// An item has one embedding per model and one row per label, so results from two models can stand
// side by side, while a repeated label must replace its row. Neither table refers to
// browser_items, so deleting an item does not cascade here.
void createSemanticSearch(SQLiteDatabase &database)
{
    database.executeScript(R"sql(
CREATE TABLE IF NOT EXISTS semantic_embeddings (
    item_id TEXT NOT NULL,
    model_id TEXT NOT NULL,
    dims INTEGER NOT NULL,
    vector BLOB NOT NULL,
    source_fingerprint TEXT NOT NULL,
    generated_at DOUBLE NOT NULL,
    PRIMARY KEY (item_id, model_id)
);
CREATE INDEX IF NOT EXISTS idx_semantic_embeddings_model ON semantic_embeddings(model_id);
CREATE TABLE IF NOT EXISTS semantic_labels (
    item_id TEXT NOT NULL,
    label TEXT NOT NULL,
    confidence DOUBLE NOT NULL,
    request_revision INTEGER NOT NULL,
    source_fingerprint TEXT NOT NULL,
    generated_at DOUBLE NOT NULL,
    PRIMARY KEY (item_id, label)
);
CREATE INDEX IF NOT EXISTS idx_semantic_labels_item ON semantic_labels(item_id);
)sql");
}

// Existing items get NULL. A catalog may lack this column and still be read, because the step is
// listed in optionalMigrationNames.
void addPortableOriginals(SQLiteDatabase &database)
{
    database.executeScript("ALTER TABLE browser_items ADD COLUMN original_relative_path TEXT");
}

// A step of its own beside the other v12 one, so a catalog may have either column without the
// other; ask for each separately.
void addOriginalContentFingerprint(SQLiteDatabase &database)
{
    database.executeScript("ALTER TABLE browser_items ADD COLUMN original_content_sha256 TEXT");
}

// The key is id alone, so sort_index may repeat and nothing here keeps positions distinct.
void createSmartCatalogSets(SQLiteDatabase &database)
{
    // A plain CREATE: a table of this name from elsewhere is not ours to adopt.
    database.executeScript(R"sql(
CREATE TABLE smart_catalog_sets (
    id TEXT PRIMARY KEY,
    sort_index INTEGER NOT NULL,
    definition_json TEXT NOT NULL
);
)sql");
}

// NULL stands for an item without notes, which is also what setNotes stores when the text is
// cleared.
void addItemNotes(SQLiteDatabase &database)
{
    database.executeScript("ALTER TABLE browser_items ADD COLUMN notes TEXT");
}

SQLiteMigrator makeMigrator()
{
    SQLiteMigrator migrator;
    // Keep the order: v4 alters a table from v1, v7 and v8 alter those from v2, and the cleanup in
    // v10 reads slideshow_items and catalog_sets. New steps go at the end.
    migrator.registerMigration("v1_create_pondlark_catalog", createCatalog);
    migrator.registerMigration("v2_create_saved_slideshows", createSavedSlideshows);
    migrator.registerMigration("v3_create_original_folder_access_grants", createFolderAccessGrants);
    migrator.registerMigration("v4_catalog_set_order", addCatalogSetOrder);
    migrator.registerMigration("v5_presentation_assets", createPresentationAssets);
    migrator.registerMigration("v6_catalog_folders", createCatalogFolders);
    migrator.registerMigration("v7_matrix_presentations", addMatrixPresentations);
    migrator.registerMigration("v8_presentation_entry_ids", addPresentationEntryIDs);
    migrator.registerMigration("v9_visual_feature_prints", createVisualFeaturePrints);
    // From here on the names come from the constants in the header, which optionalMigrationNames
    // and flatColumnNames also use, so the spellings cannot drift apart.
    migrator.registerMigration(std::string(v10FlatColumnsMigrationName), addFlatColumns);
    migrator.registerMigration(std::string(v11SemanticSearchMigrationName), createSemanticSearch);
    migrator.registerMigration(std::string(v12PortableOriginalsMigrationName), addPortableOriginals);
    // The second step numbered v12; the full name, not the number, tells the two apart.
    migrator.registerMigration(std::string(v12OriginalContentFingerprintMigrationName),
                               addOriginalContentFingerprint);
    migrator.registerMigration(std::string(v13SmartCatalogSetsMigrationName), createSmartCatalogSets);
    migrator.registerMigration(std::string(v14ItemNotesMigrationName), addItemNotes);
    return migrator;
}

} // namespace

// The set covers every step registered after v11. std::less<> lets callers look up a string_view
// without building a string.
const std::set<std::string, std::less<>> &optionalMigrationNames()
{
    static const std::set<std::string, std::less<>> names{
        std::string(v12PortableOriginalsMigrationName),
        std::string(v12OriginalContentFingerprintMigrationName),
        std::string(v13SmartCatalogSetsMigrationName), std::string(v14ItemNotesMigrationName)};
    return names;
}

const std::vector<std::string> &flatColumnNames()
{
    // The list comes from CatalogItemColumns by migration name and is built on the first call; it
    // is separate from the ALTER statements in addFlatColumns.
    static const std::vector<std::string> names =
        CatalogItemColumns::namesAddedBy(v10FlatColumnsMigrationName);
    return names;
}

const SQLiteMigrator &migrator()
{
    // Built on the first call and shared afterwards; C++ makes this initialisation safe when
    // several threads arrive together.
    static const SQLiteMigrator migrator = makeMigrator();
    return migrator;
}

// Throws for a catalog from a newer writer before any migration has run.
void migrate(SQLiteDatabase &database)
{
    {
        // One transaction around the check lets its queries see the same state of the file, even
        // if another connection writes meanwhile.
        SQLiteTransaction read(database);
        checkSupportedVersion(database);
        // The read ends here so that the migrator does not start inside an open transaction.
        read.commit();
    }
    migrator().migrate(database);
}

// Two limits are tested: the minimum writer the catalog demands, then its schema version. Either
// can refuse the catalog alone.
std::optional<std::int64_t> checkSupportedVersion(SQLiteDatabase &database)
{
    // Tested first, so it applies even where catalog_metadata is missing. With a limit of 12, a
    // demand for 12 passes and one for 13 throws.
    if (const auto minimumWriter = CatalogWriteGuard::currentMinimumWriter(database);
        minimumWriter && *minimumWriter > maximumSupportedWriter)
        throw CatalogPackageError::unsupportedSchemaVersion(*minimumWriter, maximumSupportedWriter);
    // A new database has no such table, and the query below would fail on it.
    if (!tableExists("catalog_metadata", database))
        return std::nullopt;
    // The version is read from the row whose id is "main"; other rows are ignored.
    const auto version =
        database.int64Value("SELECT schema_version FROM catalog_metadata WHERE id = ?", "main");
    // With a current version of 10, a stored 11 throws, while 10 or anything lower is returned to
    // the caller.
    if (version && *version > currentSchemaVersion)
        throw CatalogPackageError::unsupportedSchemaVersion(*version, currentSchemaVersion);
    return version;
}

bool tableExists(std::string_view table, SQLiteDatabase &database)
{
    // The type test keeps out indexes and views of the same name. The name is compared exactly
    // here, letter case included, unlike the column name in columnExists.
    const auto count =
        database.int64Value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?", table);
    return count && *count > 0;
}

bool columnExists(std::string_view column, std::string_view table, SQLiteDatabase &database)
{
    SQLiteStatement statement = database.prepare("SELECT name FROM pragma_table_info(?)");
    statement.bind(1, table);
    while (statement.step()) {
        if (equalsIgnoringAsciiCase(statement.textViewAt(0), column))
            return true;
    }
    return false;
}

} // namespace pondlark::CatalogSchema
