// The full save: one document becomes every content row of the catalog database.
#include "database/CatalogBulkWriter.h"

#include "database/ParallelFor.h"

#include "database/CatalogPaths.h"
#include "database/CatalogSchema.h"
#include "database/CatalogScopedWriter.h"
#include "database/CatalogWriteGuard.h"
#include "records/UnicodeText.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

namespace pondlark::CatalogBulkWriter {

namespace {

constexpr std::string_view insertItemSQL =
    "INSERT INTO browser_items (\n"
    "    id, sort_index, title, subtitle, volume_name, file_path,\n"
    "    source_kind, source_name, preview_status, original_status,\n"
    "    rating, color_label, label_text, rotation_degrees,\n"
    "    is_flipped_horizontally, is_flipped_vertically,\n"
    "    thumbnail_filename, metadata_json, item_json,\n"
    "    represented_catalog_item_id, sidecar_path, metadata_sync_status,\n"
    "    sidecar_last_read_at, sidecar_last_written_at, sidecar_modified_at,\n"
    "    metadata_modified_at, filesystem_created_at, filesystem_modified_at,\n"
    "    presentation_asset_role, original_content_sha256\n"
    ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

std::optional<std::string> uuidText(const std::optional<Uuid> &id)
{
    if (!id)
        return std::nullopt;
    return id->uuidString();
}

template <class E> std::optional<std::string_view> optionalStoredText(const std::optional<E> &value)
{
    if (!value)
        return std::nullopt;
    return storedText(*value);
}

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
                      SQLiteDatabase &database)
{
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
        CatalogScopedWriter::insertSlideshowItems(slideshow, database);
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

} // namespace

ItemStatements::ItemStatements(SQLiteDatabase &database)
    : insertItem_(database.prepare(insertItemSQL)),
      updateItem_(
          database.prepare("UPDATE browser_items SET original_relative_path = ?, notes = ? WHERE id = ?")),
      insertVolume_(database.prepare(
          "INSERT OR IGNORE INTO volumes (name, last_seen_mount_point, last_seen_at) VALUES (?, ?, ?)")),
      insertCatalogSet_(database.prepare("INSERT OR IGNORE INTO catalog_sets (path) VALUES (?)")),
      insertMembership_(database.prepare(
          "INSERT OR IGNORE INTO browser_item_catalog_sets (item_id, path, sort_index) VALUES (?, ?, ?)")),
      insertTerm_(database.prepare(
          "INSERT OR IGNORE INTO browser_item_terms (item_id, kind, value) VALUES (?, ?, ?)"))
{
}

void writeAll(const CatalogDocument &document,
              const std::vector<CatalogPresentationAsset> &presentationAssets, CatalogTime savedAt,
              SQLiteDatabase &database)
{
    const bool notesInUse = std::any_of(document.items.begin(), document.items.end(), hasNotes);
    CatalogWriteGuard::prepareWriter(database, !document.smartSets.empty(), notesInUse);

    const CatalogJSONEncoder encoder = CatalogScopedWriter::makeJSONEncoder();
    CatalogSmartSet::writeAll(document.smartSets, database);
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
    // Encoding metadata is a quarter of a large save and needs nothing of the database, so it
    // runs on every core before the rows are written in order.
    const std::vector<std::optional<std::string>> metadataTexts = encodeMetadata(document.items, encoder);
    for (std::size_t index = 0; index < document.items.size(); ++index)
        insertItem(document.items[index], position++, metadataTexts[index], statements);

    insertSlideshows(document.savedSlideshows, encoder, database);
    insertPresentationAssets(presentationAssets, database);
    insertFolderAccessGrants(document.folderAccessGrants, database);
}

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

void insertItem(const CatalogItem &item, std::int64_t position, const CatalogJSONEncoder &encoder,
                SQLiteDatabase &database)
{
    ItemStatements statements(database);
    insertItem(item, position, encoder, statements);
}

std::optional<std::string> metadataText(const CatalogItem &item, const CatalogJSONEncoder &encoder)
{
    // Metadata this program could not read goes back exactly as it came, so a save never drops it.
    if (item.metadata)
        return encoder.text(item.metadata->toJSON(encoder));
    return item.undecodedMetadataJSON;
}

std::vector<std::optional<std::string>> encodeMetadata(const std::vector<CatalogItem> &items,
                                                       const CatalogJSONEncoder &encoder)
{
    std::vector<std::optional<std::string>> texts(items.size());
    // Small documents are not worth the threads.
    const unsigned workers = items.size() < 2048 ? 1 : physicalCoreCount();
    parallelFor(items.size(), workers,
                [&](std::size_t index) { texts[index] = metadataText(items[index], encoder); });
    return texts;
}

void insertItem(const CatalogItem &item, std::int64_t position, const CatalogJSONEncoder &encoder,
                ItemStatements &statements)
{
    insertItem(item, position, metadataText(item, encoder), statements);
}

void insertItem(const CatalogItem &item, std::int64_t position,
                const std::optional<std::string> &metadataJSON, ItemStatements &statements)
{
    const std::string id = item.id.uuidString();
    const bool fromIViewCatalog = item.source.kind == CatalogItemSource::Kind::iViewCatalog;

    SQLiteStatement &row = statements.insertItem_;
    row.reset();
    row.bind(1, id);
    row.bind(2, position);
    row.bind(3, item.title);
    row.bind(4, item.subtitle);
    row.bind(5, item.volumeName);
    row.bind(6, item.filePath);
    row.bind(7, item.source.storedKind());
    row.bind(8, fromIViewCatalog ? std::optional<std::string_view>(item.source.name) : std::nullopt);
    row.bind(9, displayText(item.previewStatus));
    row.bind(10, displayText(item.originalStatus));
    row.bind(11, item.rating);
    row.bind(12, optionalStoredText(item.colorLabel));
    row.bind(13, item.labelText);
    row.bind(14, item.rotationDegrees);
    row.bind(15, item.isFlippedHorizontally);
    row.bind(16, item.isFlippedVertically);
    row.bind(17, item.thumbnailFilename);
    row.bind(18, metadataJSON);
    row.bind(19, "{}");
    row.bind(20, uuidText(item.representedCatalogItemID));
    row.bind(21, item.sidecarPath);
    row.bind(22, storedText(item.metadataSyncStatus));
    row.bind(23, item.sidecarLastReadAt);
    row.bind(24, item.sidecarLastWrittenAt);
    row.bind(25, item.sidecarModifiedAt);
    row.bind(26, item.metadataModifiedAt);
    row.bind(27, item.filesystemCreatedAt);
    row.bind(28, item.filesystemModifiedAt);
    row.bind(29, optionalStoredText(item.presentationAssetRole));
    row.bind(30, item.originalContentSHA256);
    row.run();

    SQLiteStatement &update = statements.updateItem_;
    update.reset();
    update.bindAll(item.originalRelativePath, hasNotes(item) ? item.notes : std::nullopt, id);
    update.run();

    if (item.volumeName) {
        SQLiteStatement &volume = statements.insertVolume_;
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
        SQLiteStatement &set = statements.insertCatalogSet_;
        set.reset();
        set.bind(1, *path);
        set.run();
        SQLiteStatement &membership = statements.insertMembership_;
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
    SQLiteStatement &term = statements.insertTerm_;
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

} // namespace pondlark::CatalogBulkWriter
