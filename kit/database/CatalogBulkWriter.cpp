// The full save: one document becomes every content row of the catalog database.
#include "database/CatalogBulkWriter.h"

#include "database/CatalogHandleAccess.h"
#include "database/CatalogItemRows.h"
#include "database/CatalogPaths.h"
#include "database/CatalogSchema.h"
#include "database/CatalogScopedWriter.h"
#include "database/CatalogWriteGuard.h"
#include "database/ParallelFor.h"
#include "database/ReleaseFreedMemory.h"
#include "records/UnicodeText.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace pondlark::CatalogBulkWriter {

namespace {

bool hasNotes(const CatalogItem &item)
{
    return item.notes && !text::isBlank(*item.notes);
}

void insertSlideshows(const std::vector<CatalogSlideshow> &slideshows, const CatalogJSONEncoder &encoder,
                      const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    std::vector<CatalogSlideshow> normalized;
    normalized.reserve(slideshows.size());
    for (const CatalogSlideshow &slideshow : slideshows)
        normalized.push_back(slideshow.normalized());
    SQLiteStatement insert = database.prepare("INSERT INTO slideshows (id, title, group_path, kind, layout, "
                                              "settings_json, created_at, modified_at)\n"
                                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const CatalogSlideshow &slideshow : normalized) {
        const std::string settingsJSON = encoder.text(slideshow.settings.toJSON(encoder));
        insert.reset();
        insert.bindAll(slideshow.id.uuidString(), slideshow.title, slideshow.groupPath,
                       storedText(slideshow.kind), storedText(slideshow.layout), settingsJSON,
                       slideshow.createdAt, slideshow.modifiedAt);
        insert.run();
        CatalogScopedWriter::insertSlideshowItems(slideshow, catalog);
    }
}

void insertPresentationAssets(const std::vector<CatalogPresentationAsset> &assets, SQLiteDatabase &database)
{
    SQLiteStatement insert =
        database.prepare("INSERT INTO presentation_assets (\n"
                         "    item_id, asset_role, filename, media_type, pixel_width,\n"
                         "    pixel_height, byte_count, source_fingerprint, generated_at, source_kind\n"
                         ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const CatalogPresentationAsset &asset : assets) {
        insert.reset();
        insert.bindAll(asset.itemID.uuidString(), storedText(asset.role), asset.filename, asset.mediaType,
                       asset.pixelWidth, asset.pixelHeight, asset.byteCount, asset.sourceFingerprint,
                       asset.generatedAt, storedText(asset.sourceKind));
        insert.run();
    }
}

void insertFolderAccessGrants(const std::vector<CatalogFolderAccessGrant> &grants, SQLiteDatabase &database)
{
    std::vector<CatalogFolderAccessGrant> standardized;
    standardized.reserve(grants.size());
    for (const CatalogFolderAccessGrant &grant : grants)
        standardized.push_back(grant.standardized());
    SQLiteStatement insert =
        database.prepare("INSERT INTO original_folder_access_grants (id, folder_path, bookmark_data_base64, "
                         "created_at, modified_at)\n"
                         "VALUES (?, ?, ?, ?, ?)");
    for (const CatalogFolderAccessGrant &grant : standardized) {
        insert.reset();
        insert.bindAll(grant.id.uuidString(), grant.folderPath, grant.bookmarkDataBase64, grant.createdAt,
                       grant.modifiedAt);
        insert.run();
    }
}

void insertPaths(std::string_view sql, const std::vector<std::string> &paths, SQLiteDatabase &database,
                 std::unordered_set<std::string> *written = nullptr)
{
    SQLiteStatement insert = database.prepare(sql);
    for (const std::string &path : paths) {
        insert.reset();
        insert.bind(1, path);
        insert.run();
        if (written)
            written->insert(path);
    }
}

// Turns the connection's triggers off for a save and on again before its commit, when every
// trigger is a guard trigger: the version gate has already made sure that none of them could
// refuse this writer, and each would run once for every row written.
class GuardTriggerPause {
public:
    explicit GuardTriggerPause(SQLiteDatabase &database)
        : database_(database), paused_(CatalogWriteGuard::holdsOnlyGuardTriggers(database))
    {
        if (paused_)
            database_.setTriggersEnabled(false);
    }
    GuardTriggerPause(const GuardTriggerPause &) = delete;
    GuardTriggerPause &operator=(const GuardTriggerPause &) = delete;
    ~GuardTriggerPause()
    {
        try {
            resume();
        } catch (...) {
        }
    }
    void resume()
    {
        if (std::exchange(paused_, false))
            database_.setTriggersEnabled(true);
    }

private:
    SQLiteDatabase &database_;
    bool paused_;
};

// The statements of one item's rows, prepared once per save and reused for every item.
struct ItemStatements {
    explicit ItemStatements(SQLiteDatabase &database)
        : insertItem(database.prepare(CatalogItemColumns::insertSQL())),
          insertVolume(database.prepare(
              "INSERT OR IGNORE INTO volumes (name, last_seen_mount_point, last_seen_at) VALUES (?, ?, ?)")),
          insertCatalogSet(database.prepare("INSERT OR IGNORE INTO catalog_sets (path) VALUES (?)")),
          insertMembership(database.prepare("INSERT OR IGNORE INTO browser_item_catalog_sets (item_id, path, "
                                            "sort_index) VALUES (?, ?, ?)")),
          insertTerm(database.prepare(
              "INSERT OR IGNORE INTO browser_item_terms (item_id, kind, value) VALUES (?, ?, ?)"))
    {
    }
    SQLiteStatement insertItem;
    SQLiteStatement insertVolume;
    SQLiteStatement insertCatalogSet;
    SQLiteStatement insertMembership;
    SQLiteStatement insertTerm;
    // What this save has written already: the INSERT OR IGNORE of a set or volume named again
    // would change nothing.
    std::unordered_set<std::string> writtenSets;
    std::unordered_set<std::string> writtenVolumes;
};

std::optional<std::string> metadataText(const CatalogItem &item, const CatalogJSONEncoder &encoder)
{
    // Metadata this program could not read goes back exactly as it came, so a save never drops it.
    // A copy, so that the packed record does not keep an unpacked one after the save.
    if (const std::optional<CatalogItemMetadata> metadata = item.metadata.unpackedCopy())
        return encoder.text(metadata->toJSON(encoder));
    return item.undecodedMetadataJSON;
}

// The metadata_json texts of the items, in order; it is a quarter of a large save and needs
// nothing of the database, so it runs on several threads before the rows are written in order.
std::vector<std::optional<std::string>> encodeMetadata(const std::vector<CatalogItem> &items,
                                                       const CatalogJSONEncoder &encoder,
                                                       const WriteOptions &options)
{
    std::vector<std::optional<std::string>> texts(items.size());
    const unsigned workers =
        items.size() < options.parallelEncodingThreshold ? 1 : workerCountOrDefault(options.workerCount);
    parallelFor(items.size(), workers,
                [&](std::size_t index) { texts[index] = metadataText(items[index], encoder); });
    return texts;
}

// Every row of one item: its browser_items row at the given position, its volume, sets and terms.
void insertItem(const CatalogItem &item, std::int64_t position,
                const std::optional<std::string> &metadataJSON, ItemStatements &statements)
{
    const std::string id = item.id.uuidString();
    SQLiteStatement &row = statements.insertItem;
    row.reset();
    CatalogItemColumns::bindInsert(row, {item, position, metadataJSON});
    row.run();

    if (item.volumeName && statements.writtenVolumes.insert(*item.volumeName).second) {
        SQLiteStatement &volume = statements.insertVolume;
        volume.reset();
        volume.bindAll(*item.volumeName, CatalogItemColumns::folderOfFile(item.filePath), catalogNow());
        volume.run();
    }

    for (const CatalogItemColumns::Membership &membership : CatalogItemColumns::memberships(item)) {
        if (statements.writtenSets.insert(membership.path).second) {
            SQLiteStatement &set = statements.insertCatalogSet;
            set.reset();
            set.bind(1, membership.path);
            set.run();
        }
        SQLiteStatement &insert = statements.insertMembership;
        insert.reset();
        insert.bindAll(id, membership.path, membership.sortIndex);
        insert.run();
    }

    SQLiteStatement &insert = statements.insertTerm;
    for (const CatalogItemColumns::Term &term : CatalogItemColumns::terms(item)) {
        insert.reset();
        insert.bindAll(id, term.kind, term.value);
        insert.run();
    }
}

constexpr std::array<std::string_view, 11> contentTables{
    "original_folder_access_grants",
    "presentation_assets",
    "slideshow_items",
    "slideshows",
    "browser_item_terms",
    "browser_item_catalog_sets",
    "browser_items",
    "volumes",
    "catalog_folders",
    "catalog_sets",
    "catalog_metadata",
};

// True when every table holding a foreign key is one of the content tables, which a full save
// empties: then no row can be left pointing nowhere.
bool foreignKeysStayWithinContentTables(SQLiteDatabase &database)
{
    SQLiteStatement children =
        database.prepare("SELECT DISTINCT m.name FROM sqlite_master AS m, "
                         "pragma_foreign_key_list(m.name) AS f WHERE m.type = 'table'");
    while (children.step()) {
        if (std::find(contentTables.begin(), contentTables.end(), children.textViewAt(0)) ==
            contentTables.end())
            return false;
    }
    return true;
}

// Empties the content tables, children before parents. Where no other table's keys point into
// them, the deletions run without foreign-key processing, which lets SQLite drop each table's pages
// at once instead of deleting row by row; every row written afterwards is checked again.
void deleteAllRows(SQLiteDatabase &database)
{
    const bool unchecked = foreignKeysStayWithinContentTables(database);
    if (unchecked)
        database.setForeignKeysEnforced(false);
    try {
        for (const std::string_view table : contentTables)
            database.execute("DELETE FROM " + std::string(table));
    } catch (...) {
        if (unchecked)
            database.setForeignKeysEnforced(true);
        throw;
    }
    if (unchecked)
        database.setForeignKeysEnforced(true);
}

} // namespace

void writeAll(const CatalogDocument &document,
              const std::vector<CatalogPresentationAsset> &presentationAssets, CatalogTime savedAt,
              const CatalogWriteHandle &catalog, const WriteOptions &options)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    const bool notesInUse = std::any_of(document.items.begin(), document.items.end(), hasNotes);
    CatalogWriteGuard::prepareWriter(database, !document.smartSets.empty(), notesInUse);
    GuardTriggerPause triggers(database);

    const CatalogJSONEncoder encoder = CatalogScopedWriter::makeJSONEncoder();
    CatalogSmartSet::writeAll(document.smartSets, catalog);
    deleteAllRows(database);

    const CatalogSlideshowSettings settings = document.slideshowSettings.normalized();
    database.execute(
        "INSERT INTO catalog_metadata (id, name, saved_at, schema_version, slideshow_settings_json)\n"
        "VALUES (?, ?, ?, ?, ?)",
        "main", document.name, savedAt, CatalogSchema::currentSchemaVersion,
        encoder.text(settings.toJSON(encoder)));

    ItemStatements statements(database);
    insertPaths("INSERT INTO catalog_sets (path) VALUES (?)",
                CatalogPaths::normalizedCatalogSetPaths(document.items, document.catalogSetPaths), database,
                &statements.writtenSets);
    insertPaths("INSERT INTO catalog_folders (path) VALUES (?)",
                CatalogPaths::normalizedCatalogFolderPaths(document.items, document.catalogFolderPaths),
                database);

    {
        const std::vector<std::optional<std::string>> metadataTexts =
            encodeMetadata(document.items, encoder, options);
        for (std::size_t index = 0; index < document.items.size(); ++index)
            insertItem(document.items[index], static_cast<std::int64_t>(index), metadataTexts[index],
                       statements);
    }
    releaseFreedMemory();

    insertSlideshows(document.savedSlideshows, encoder, catalog);
    insertPresentationAssets(presentationAssets, database);
    insertFolderAccessGrants(document.folderAccessGrants, database);
    triggers.resume();
}

} // namespace pondlark::CatalogBulkWriter
