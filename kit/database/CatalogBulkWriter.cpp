// The full save: one document becomes every content row of the catalog database.
#include "database/CatalogBulkWriter.h"

#include "database/CatalogHandleAccess.h"
#include "database/CatalogItemRows.h"
#include "database/CatalogPaths.h"
#include "database/CatalogSchema.h"
#include "database/CatalogScopedWriter.h"
#include "database/CatalogWriteGuard.h"
#include "database/ParallelFor.h"
#include "records/UnicodeText.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

namespace pondlark::CatalogBulkWriter {

namespace {

// The folder that holds the file: the path less its last component.
std::optional<std::string> folderOfFile(const std::optional<std::string> &filePath)
{
    if (!filePath)
        return std::nullopt;
    return std::filesystem::path(*filePath).parent_path().string();
}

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

void insertPaths(std::string_view sql, const std::vector<std::string> &paths, SQLiteDatabase &database)
{
    SQLiteStatement insert = database.prepare(sql);
    for (const std::string &path : paths) {
        insert.reset();
        insert.bind(1, path);
        insert.run();
    }
}

// The statements of one item's rows, prepared once per save and reused for every item.
struct ItemStatements {
    explicit ItemStatements(SQLiteDatabase &database)
        : insertItem(database.prepare(CatalogItemColumns::insertSQL())),
          updateItem(database.prepare(CatalogItemColumns::followingUpdateSQL())),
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
    SQLiteStatement updateItem;
    SQLiteStatement insertVolume;
    SQLiteStatement insertCatalogSet;
    SQLiteStatement insertMembership;
    SQLiteStatement insertTerm;
};

std::optional<std::string> metadataText(const CatalogItem &item, const CatalogJSONEncoder &encoder)
{
    // Metadata this program could not read goes back exactly as it came, so a save never drops it.
    if (item.metadata)
        return encoder.text(item.metadata->toJSON(encoder));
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
    const CatalogItemColumns::ItemRowSource source{item, position, metadataJSON};

    SQLiteStatement &row = statements.insertItem;
    row.reset();
    CatalogItemColumns::bindInsert(row, source);
    row.run();

    SQLiteStatement &update = statements.updateItem;
    update.reset();
    CatalogItemColumns::bindFollowingUpdate(update, source);
    update.run();

    if (item.volumeName) {
        SQLiteStatement &volume = statements.insertVolume;
        volume.reset();
        volume.bindAll(*item.volumeName, folderOfFile(item.filePath), catalogNow());
        volume.run();
    }

    for (const std::string &held : item.catalogSets) {
        const std::optional<std::string> path = CatalogPaths::normalizedCatalogSetPath(held);
        if (!path)
            continue;
        std::optional<std::int64_t> sortIndex;
        if (const auto found = item.catalogSetSortIndexes.find(*path);
            found != item.catalogSetSortIndexes.end())
            sortIndex = found->second;
        else if (const auto asHeld = item.catalogSetSortIndexes.find(held);
                 asHeld != item.catalogSetSortIndexes.end())
            sortIndex = asHeld->second;
        SQLiteStatement &set = statements.insertCatalogSet;
        set.reset();
        set.bind(1, *path);
        set.run();
        SQLiteStatement &membership = statements.insertMembership;
        membership.reset();
        membership.bindAll(id, *path, sortIndex);
        membership.run();
    }

    const std::array<std::pair<std::string_view, const std::vector<std::string> *>, 4> terms{{
        {"keyword", &item.keywords},
        {"person", &item.people},
        {"category", &item.categories},
        {"hierarchicalKeyword", &item.hierarchicalKeywords},
    }};
    SQLiteStatement &term = statements.insertTerm;
    for (const auto &[kind, values] : terms) {
        for (const std::string &value : *values) {
            const std::string trimmed = text::trimmed(value);
            if (trimmed.empty())
                continue;
            term.reset();
            term.bindAll(id, kind, trimmed);
            term.run();
        }
    }
}

// Empties the content tables, children before parents.
void deleteAllRows(SQLiteDatabase &database)
{
    static constexpr std::array<std::string_view, 11> deletions{
        "DELETE FROM original_folder_access_grants",
        "DELETE FROM presentation_assets",
        "DELETE FROM slideshow_items",
        "DELETE FROM slideshows",
        "DELETE FROM browser_item_terms",
        "DELETE FROM browser_item_catalog_sets",
        "DELETE FROM browser_items",
        "DELETE FROM volumes",
        "DELETE FROM catalog_folders",
        "DELETE FROM catalog_sets",
        "DELETE FROM catalog_metadata",
    };
    for (const std::string_view sql : deletions)
        database.execute(sql);
}

} // namespace

void writeAll(const CatalogDocument &document,
              const std::vector<CatalogPresentationAsset> &presentationAssets, CatalogTime savedAt,
              const CatalogWriteHandle &catalog, const WriteOptions &options)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    const bool notesInUse = std::any_of(document.items.begin(), document.items.end(), hasNotes);
    CatalogWriteGuard::prepareWriter(database, !document.smartSets.empty(), notesInUse);

    const CatalogJSONEncoder encoder = CatalogScopedWriter::makeJSONEncoder();
    CatalogSmartSet::writeAll(document.smartSets, catalog);
    deleteAllRows(database);

    const CatalogSlideshowSettings settings = document.slideshowSettings.normalized();
    database.execute(
        "INSERT INTO catalog_metadata (id, name, saved_at, schema_version, slideshow_settings_json)\n"
        "VALUES (?, ?, ?, ?, ?)",
        "main", document.name, savedAt, CatalogSchema::currentSchemaVersion,
        encoder.text(settings.toJSON(encoder)));

    insertPaths("INSERT INTO catalog_sets (path) VALUES (?)",
                CatalogPaths::normalizedCatalogSetPaths(document.items, document.catalogSetPaths), database);
    insertPaths("INSERT INTO catalog_folders (path) VALUES (?)",
                CatalogPaths::normalizedCatalogFolderPaths(document.items, document.catalogFolderPaths),
                database);

    ItemStatements statements(database);
    std::int64_t position = 0;
    const std::vector<std::optional<std::string>> metadataTexts =
        encodeMetadata(document.items, encoder, options);
    for (std::size_t index = 0; index < document.items.size(); ++index)
        insertItem(document.items[index], position++, metadataTexts[index], statements);

    insertSlideshows(document.savedSlideshows, encoder, catalog);
    insertPresentationAssets(presentationAssets, database);
    insertFolderAccessGrants(document.folderAccessGrants, database);
}

} // namespace pondlark::CatalogBulkWriter
