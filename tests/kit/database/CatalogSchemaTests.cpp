// The catalog file format: the schema every migration path arrives at, the v10 backfill, the gate
// against newer writers, failing migrations and the schema queries.
#include "CatalogDatabaseFixtures.h"
#include "database/CatalogItemRows.h"
#include "database/CatalogPackageError.h"
#include "database/CatalogSchema.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <map>

namespace pondlark {
namespace {

using testing::openRaw;

// Tables as "column:TYPE:notnull:pk position[:default]", then foreign keys and indexes, read
// through SQLite's own view of the schema.
std::map<std::string, std::vector<std::string>> describeSchema(SQLiteDatabase &database)
{
    std::map<std::string, std::vector<std::string>> schema;
    // Only SQLite's own tables are filtered out, so the migrator's grdb_migrations is described as
    // well and has its own entry in fullSchema. The names are collected before the loop body runs,
    // so the queries inside do not overlap with this one.
    for (const std::string &table : testing::texts(
             database, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")) {
        std::vector<std::string> &lines = schema[table];
        SQLiteStatement columns = database.prepare("SELECT name, type, \"notnull\", pk, dflt_value FROM "
                                                   "pragma_table_xinfo(?) ORDER BY cid");
        columns.bind(1, table);
        while (columns.step()) {
            std::string line = columns.textAt(0) + ":" + columns.textAt(1) + ":" + columns.textAt(2) + ":" +
                               columns.textAt(3);
            // dflt_value is NULL for a column without a default, and the fifth part is then left
            // off. Otherwise it is the SQL text of the default, quotes included, which is why
            // layout ends in :'linear' with the quotes.
            if (!columns.isNull(4))
                line += ":" + columns.textAt(4);
            lines.push_back(line);
        }
        // Keys come in SQLite's id order, not in column order: the expected list for
        // browser_item_catalog_sets has the path key ahead of the item_id key although item_id is
        // the first column.
        SQLiteStatement keys =
            database.prepare("SELECT \"from\", \"table\", \"to\", on_update, on_delete FROM "
                             "pragma_foreign_key_list(?) ORDER BY id, seq");
        keys.bind(1, table);
        while (keys.step())
            lines.push_back("fk " + keys.textAt(0) + "->" + keys.textAt(1) + "." + keys.textAt(2) +
                            " update " + keys.textAt(3) + " delete " + keys.textAt(4));
        // Origin 'c' keeps the indexes made by CREATE INDEX. The automatic ones that SQLite builds
        // behind a TEXT PRIMARY KEY would otherwise add a line to nearly every table.
        SQLiteStatement indexes =
            database.prepare("SELECT name, \"unique\", partial FROM pragma_index_list(?) "
                             "WHERE origin = 'c' ORDER BY name");
        indexes.bind(1, table);
        while (indexes.step()) {
            std::string line = "index " + indexes.textAt(0) + " unique " + indexes.textAt(1) + " partial " +
                               indexes.textAt(2) + " on";
            // seqno is the column's place in the index key, so an index on (title, group_path)
            // would not pass for the expected "on group_path title".
            SQLiteStatement indexColumns =
                database.prepare("SELECT name FROM pragma_index_info(?) ORDER BY seqno");
            indexColumns.bind(1, indexes.textAt(0));
            // Appending in two steps: GCC 12 at -O3 flags " " + a temporary as an overlapping copy.
            while (indexColumns.step()) {
                line += ' ';
                line += indexColumns.textAt(0);
            }
            lines.push_back(line);
        }
    }
    return schema;
}

// Tables are keyed by name, so their creation order does not matter, but the lines of one table
// are compared in sequence. Columns must therefore stand in physical order, and one that a
// migration appends belongs after the existing columns and before the fk and index lines. A TEXT
// primary key without an explicit NOT NULL reads "id:TEXT:0:1", because SQLite does not imply NOT
// NULL there.
const std::map<std::string, std::vector<std::string>> &fullSchema()
{
    // Built on the first call and shared from then on, so the returned reference stays valid for
    // every test.
    static const std::map<std::string, std::vector<std::string>> schema{
        {"catalog_metadata",
         {"id:TEXT:0:1", "name:TEXT:1:0", "saved_at:DOUBLE:1:0", "schema_version:INTEGER:1:0",
          "slideshow_settings_json:TEXT:0:0"}},
        {"catalog_sets", {"path:TEXT:0:1"}},
        {"volumes", {"name:TEXT:0:1", "last_seen_mount_point:TEXT:0:0", "last_seen_at:DOUBLE:0:0"}},
        {"browser_items",
         {"id:TEXT:0:1",
          "sort_index:INTEGER:1:0",
          "title:TEXT:1:0",
          "subtitle:TEXT:1:0",
          "volume_name:TEXT:0:0",
          "file_path:TEXT:0:0",
          "source_kind:TEXT:1:0",
          "source_name:TEXT:0:0",
          "preview_status:TEXT:1:0",
          "original_status:TEXT:1:0",
          "rating:INTEGER:1:0",
          "color_label:TEXT:0:0",
          "label_text:TEXT:0:0",
          "rotation_degrees:INTEGER:1:0",
          "is_flipped_horizontally:BOOLEAN:1:0",
          "is_flipped_vertically:BOOLEAN:1:0",
          "thumbnail_filename:TEXT:0:0",
          "metadata_json:TEXT:0:0",
          "item_json:TEXT:1:0",
          "represented_catalog_item_id:TEXT:0:0",
          "sidecar_path:TEXT:0:0",
          "metadata_sync_status:TEXT:0:0",
          "sidecar_last_read_at:DOUBLE:0:0",
          "sidecar_last_written_at:DOUBLE:0:0",
          "sidecar_modified_at:DOUBLE:0:0",
          "metadata_modified_at:DOUBLE:0:0",
          "filesystem_created_at:DOUBLE:0:0",
          "filesystem_modified_at:DOUBLE:0:0",
          "presentation_asset_role:TEXT:0:0",
          "original_relative_path:TEXT:0:0",
          "original_content_sha256:TEXT:0:0",
          "notes:TEXT:0:0",
          "index idx_browser_items_rating unique 0 partial 0 on rating",
          "index idx_browser_items_title unique 0 partial 0 on title",
          "index idx_browser_items_volume_path unique 0 partial 0 on volume_name subtitle"}},
        {"browser_item_catalog_sets",
         {"item_id:TEXT:1:1", "path:TEXT:1:2", "sort_index:INTEGER:0:0",
          "fk path->catalog_sets.path update NO ACTION delete CASCADE",
          "fk item_id->browser_items.id update NO ACTION delete CASCADE",
          "index idx_browser_item_catalog_sets_path_sort unique 0 partial 0 on path sort_index"}},
        {"browser_item_terms",
         {"item_id:TEXT:1:1", "kind:TEXT:1:2", "value:TEXT:1:3",
          "fk item_id->browser_items.id update NO ACTION delete CASCADE"}},
        {"slideshows",
         {"id:TEXT:0:1", "title:TEXT:1:0", "group_path:TEXT:0:0", "kind:TEXT:1:0", "settings_json:TEXT:1:0",
          "created_at:DOUBLE:1:0", "modified_at:DOUBLE:1:0", "layout:TEXT:1:0:'linear'",
          "index idx_slideshows_group_title unique 0 partial 0 on group_path title"}},
        {"slideshow_items",
         {"slideshow_id:TEXT:1:1", "item_id:TEXT:1:0", "sort_index:INTEGER:1:2", "caption:TEXT:0:0",
          "matrix_row:INTEGER:0:0", "matrix_column:INTEGER:0:0", "entry_id:TEXT:0:0",
          "fk slideshow_id->slideshows.id update NO ACTION delete CASCADE",
          "index idx_slideshow_items_item_id unique 0 partial 0 on item_id"}},
        {"original_folder_access_grants",
         {"id:TEXT:0:1", "folder_path:TEXT:1:0", "bookmark_data_base64:TEXT:1:0", "created_at:DOUBLE:1:0",
          "modified_at:DOUBLE:1:0",
          "index idx_original_folder_access_grants_path unique 0 partial 0 on folder_path"}},
        {"presentation_assets",
         {"item_id:TEXT:1:1", "asset_role:TEXT:1:2", "filename:TEXT:1:0", "media_type:TEXT:1:0",
          "pixel_width:INTEGER:0:0", "pixel_height:INTEGER:0:0", "byte_count:INTEGER:1:0",
          "source_fingerprint:TEXT:1:0", "generated_at:DOUBLE:1:0", "source_kind:TEXT:1:0",
          "index idx_presentation_assets_item unique 0 partial 0 on item_id"}},
        {"catalog_folders", {"path:TEXT:0:1"}},
        {"visual_feature_prints",
         {"item_id:TEXT:0:1", "source_fingerprint:TEXT:1:0", "request_revision:INTEGER:1:0",
          "feature_data:BLOB:1:0", "generated_at:DOUBLE:1:0",
          "index idx_visual_feature_prints_revision unique 0 partial 0 on request_revision"}},
        {"semantic_embeddings",
         {"item_id:TEXT:1:1", "model_id:TEXT:1:2", "dims:INTEGER:1:0", "vector:BLOB:1:0",
          "source_fingerprint:TEXT:1:0", "generated_at:DOUBLE:1:0",
          "index idx_semantic_embeddings_model unique 0 partial 0 on model_id"}},
        {"semantic_labels",
         {"item_id:TEXT:1:1", "label:TEXT:1:2", "confidence:DOUBLE:1:0", "request_revision:INTEGER:1:0",
          "source_fingerprint:TEXT:1:0", "generated_at:DOUBLE:1:0",
          "index idx_semantic_labels_item unique 0 partial 0 on item_id"}},
        {"smart_catalog_sets", {"id:TEXT:0:1", "sort_index:INTEGER:1:0", "definition_json:TEXT:1:0"}},
        {"grdb_migrations", {"identifier:TEXT:1:1"}},
    };
    return schema;
}

// The order is the order of execution, and tests rely on it: one compares it with the rowid order
// of grdb_migrations, another takes a prefix of it. Position and version number part ways after
// v11 because two names start with v12, so v13 is the fourteenth entry. A new migration also
// changes the total of 15 that several tests expect.
const std::vector<std::string> allMigrationNames{"v1_create_pondlark_catalog",
                                                 "v2_create_saved_slideshows",
                                                 "v3_create_original_folder_access_grants",
                                                 "v4_catalog_set_order",
                                                 "v5_presentation_assets",
                                                 "v6_catalog_folders",
                                                 "v7_matrix_presentations",
                                                 "v8_presentation_entry_ids",
                                                 "v9_visual_feature_prints",
                                                 "v10_flat_columns",
                                                 "v11_semantic_search",
                                                 "v12_portable_originals",
                                                 "v12_original_content_fingerprint",
                                                 "v13_smart_catalog_sets",
                                                 "v14_item_notes"};

TEST(CatalogSchema, EmptyDatabaseMigratesToTheFullSchemaOnce)
{
    // Declared ahead of the database, so it is destroyed after it: locals go in reverse order, and
    // the connection is closed before the directory object ends.
    testing::TemporaryDirectory folder;
    SQLiteDatabase database = openRaw(folder / "catalog.sqlite");
    // The check has to cope with a file that has no tables at all, catalog_metadata included, and
    // reports that as "no version" instead of failing.
    EXPECT_EQ(CatalogSchema::checkSupportedVersion(database), std::nullopt);
    CatalogSchema::migrate(database);

    // Two separate facts: the migrator registers these names in this order, and the next check
    // shows that it also ran and recorded them in that order.
    EXPECT_EQ(CatalogSchema::migrator().names(), allMigrationNames);
    EXPECT_EQ(testing::texts(database, "SELECT identifier FROM grdb_migrations ORDER BY rowid"),
              allMigrationNames);
    EXPECT_EQ(describeSchema(database), fullSchema());
    // Still no version: migrating creates catalog_metadata but puts no row into it.
    EXPECT_EQ(CatalogSchema::checkSupportedVersion(database), std::nullopt);
    // No migration runs twice; v13's plain CREATE TABLE would fail if it did.
    EXPECT_NO_THROW(CatalogSchema::migrate(database));
    // Fifteen rows after two runs, so the second run neither recorded a name again nor added one.
    EXPECT_EQ(testing::count(database, "grdb_migrations"), 15);
}

// Starts from hand-written early tables with data in them and expects exactly the schema that an
// empty file gets. This covers what the empty-file test cannot: columns added to tables that
// already hold rows, and what those rows contain afterwards.
TEST(CatalogSchema, FirstSchemaFromAnotherWriterArrivesAtTheSameSchemaWithItsRows)
{
    testing::TemporaryDirectory folder;
    SQLiteDatabase database = openRaw(folder / "catalog.sqlite");
    testing::writeV1Catalog(database);
    testing::insertItem(database, "00000000-0000-0000-0000-000000000001");
    // The link row is inserted without column names and with two values, which fits only while the
    // table has just item_id and path. Once sort_index exists, the same statement fails, so it has
    // to run before migrate.
    database.executeScript("INSERT INTO catalog_sets VALUES ('Trips|2024');"
                           "INSERT INTO browser_item_catalog_sets VALUES "
                           "('00000000-0000-0000-0000-000000000001', 'Trips|2024')");
    // v2's tables as that writer made them, with a presentation saved before layouts existed.
    database.executeScript(
        "CREATE TABLE slideshows (id TEXT PRIMARY KEY, title TEXT NOT NULL, group_path TEXT, kind TEXT NOT "
        "NULL, "
        "settings_json TEXT NOT NULL, created_at DOUBLE NOT NULL, modified_at DOUBLE NOT NULL);"
        "CREATE INDEX idx_slideshows_group_title ON slideshows(group_path, title);"
        "CREATE TABLE slideshow_items (slideshow_id TEXT NOT NULL REFERENCES slideshows(id) ON DELETE "
        "CASCADE, "
        "item_id TEXT NOT NULL, sort_index INTEGER NOT NULL, caption TEXT, PRIMARY KEY (slideshow_id, "
        "sort_index));"
        "CREATE INDEX idx_slideshow_items_item_id ON slideshow_items(item_id);"
        "INSERT INTO grdb_migrations VALUES ('v2_create_saved_slideshows');"
        "INSERT INTO slideshows VALUES ('00000000-0000-0000-0000-0000000000AA', 'Show', NULL, 'slideshow', "
        "'{}', "
        "1, 2)");

    // The v2 name was recorded by hand above, so this run skips v2 and has to build on the tables
    // as they stand, adding layout, matrix_row, matrix_column and entry_id to them.
    CatalogSchema::migrate(database);

    EXPECT_EQ(describeSchema(database), fullSchema());
    // The show was stored before the column existed, so its value comes from the column default.
    EXPECT_EQ(database.textValue("SELECT layout FROM slideshows"), "linear");
    // Links that existed before the ordering column get NULL, not an invented position. The query
    // yields 1 when sort_index is NULL.
    EXPECT_EQ(database.int64Value("SELECT sort_index IS NULL FROM browser_item_catalog_sets"), 1);
    // Migrating does not raise the stored number: all fifteen migrations are in place and the row
    // still says 1.
    EXPECT_EQ(database.int64Value("SELECT schema_version FROM catalog_metadata"), 1);
    // No column that later migrations add is filled from "{}".
    EXPECT_EQ(database.int64Value("SELECT COUNT(*) FROM browser_items WHERE sidecar_path IS NULL AND "
                                  "presentation_asset_role IS NULL AND notes IS NULL"),
              1);
}

// Fills a catalog of schema 9 with five items, migrates it on a new connection and reads the new
// columns back. Items 1 and 2 carry usable JSON; items 3 to 5 each fail in a different way and
// must not stop the migration.
TEST(CatalogSchema, FlatColumnsAreBackfilledFromLegacyItemJSON)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "catalog.sqlite";
    {
        // The inner scope closes this connection before the file is opened again, so the migration
        // works from what was really written to disk.
        SQLiteDatabase database = openRaw(file);
        CatalogSchema::migrate(database);
        // The tables are built by a full migration and then cut back, so the inserts below meet a
        // table without the flat columns and the next migrate has v10 and everything after it to
        // do.
        testing::stripToV9(database);
        testing::insertItem(
            database, "00000000-0000-0000-0000-000000000001",
            R"({"id":"00000000-0000-0000-0000-000000000001","title":"A","subtitle":"a.jpg",)"
            R"("source":{"kind":"folderImport"},"previewStatus":"p","originalStatus":"o",)"
            R"("rotationDegrees":0,"presentationAssetRole":"video",)"
            R"("sidecarLastReadAt":"2024-03-05T14:07:09Z","sidecarPath":"/x/a.xmp",)"
            R"("metadataSyncStatus":"inSync","filesystemModifiedAt":"1970-01-01T00:00:10Z"})");
        // The row is chosen by its own id, not by the one inside the JSON.
        testing::insertItem(database, "00000000-0000-0000-0000-000000000002",
                            R"({"id":"00000000-0000-0000-0000-000000000009","title":"B","subtitle":"b.jpg",)"
                            R"("source":{"kind":"folderImport"},"previewStatus":"p","originalStatus":"o",)"
                            R"("rotationDegrees":90,"presentationAssetRole":"still_image"})");
        testing::insertItem(database, "00000000-0000-0000-0000-000000000003", "{not json");
        // Valid JSON, unlike the row before it, but without any of the fields an item has.
        testing::insertItem(database, "00000000-0000-0000-0000-000000000004", "{}");
        // The role "image" is not a known one, and this discards the whole item, not just the
        // role: the sidecarPath "/lost" is readable, yet its column stays NULL too.
        testing::insertItem(database, "00000000-0000-0000-0000-000000000005",
                            R"({"id":"00000000-0000-0000-0000-000000000005","title":"E","subtitle":"e.jpg",)"
                            R"("source":{"kind":"folderImport"},"previewStatus":"p","originalStatus":"o",)"
                            R"("rotationDegrees":0,"presentationAssetRole":"image","sidecarPath":"/lost"})");
    }

    SQLiteDatabase database = openRaw(file);
    CatalogSchema::migrate(database);
    SQLiteStatement rows = database.prepare(
        "SELECT id, presentation_asset_role, sidecar_last_read_at, sidecar_path, metadata_sync_status, "
        "filesystem_modified_at, sidecar_modified_at, represented_catalog_item_id FROM browser_items ORDER "
        "BY id");
    // ASSERT rather than EXPECT, because without a current row the column reads below would have
    // nothing to read.
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.optionalTextAt(1), "video");
    // ISO dates become seconds since 1970 in UTC. 2024-03-05 begins at 1709596800, and 14:07:09
    // adds 50400 + 420 + 9 = 50829, which gives 1709647629.
    EXPECT_EQ(rows.optionalDoubleAt(2), 1709647629.0);
    EXPECT_EQ(rows.optionalTextAt(3), "/x/a.xmp");
    EXPECT_EQ(rows.optionalTextAt(4), "inSync");
    EXPECT_EQ(rows.optionalDoubleAt(5), 10.0);
    // sidecarModifiedAt is missing from an otherwise usable item, so only that column stays NULL.
    // A missing optional field does not spoil the others.
    EXPECT_EQ(rows.optionalDoubleAt(6), std::nullopt);
    EXPECT_TRUE(rows.isNull(7));
    ASSERT_TRUE(rows.step());
    // The JSON of this row carries the id ending in 9, which no row has. An update keyed on that
    // id would have matched nothing and left NULL here.
    EXPECT_EQ(rows.optionalTextAt(1), "still_image");
    EXPECT_TRUE(rows.isNull(7));
    // Malformed JSON, "{}" and an unknown role keep NULL everywhere.
    for (int row = 3; row <= 5; ++row) {
        ASSERT_TRUE(rows.step());
        for (int column = 1; column <= 7; ++column)
            EXPECT_TRUE(rows.isNull(column)) << "row " << row << " column " << column;
    }
    // The unreadable items kept neither v10 nor any later migration from being recorded.
    EXPECT_EQ(SQLiteMigrator::appliedIdentifiers(database).size(), 15u);
}

// Builds rows whose parents are missing and checks what becomes of each kind. Links and terms of a
// missing item and entries of a missing show are dropped, while a link of an existing item to a
// missing set is kept and the set is created for it.
TEST(CatalogSchema, OrphanSideRowsOfASchema9CatalogAreLeftOutOfTheMigration)
{
    testing::TemporaryDirectory folder;
    const auto file = folder / "catalog.sqlite";
    const std::string kept = "00000000-0000-0000-0000-000000000001";
    const std::string gone = "00000000-0000-0000-0000-000000000002";
    {
        // Turning foreign keys off, as done below, applies to this connection alone and is not
        // stored in the file. The connection opened after this scope does not inherit it.
        SQLiteDatabase database = openRaw(file);
        CatalogSchema::migrate(database);
        testing::stripToV9(database);
        testing::insertItem(database, kept);
        // What a writer that never enforced the references leaves behind.
        database.executeScript("PRAGMA foreign_keys = OFF");
        database.execute("INSERT INTO catalog_sets VALUES ('Kept')");
        database.execute("INSERT INTO browser_item_catalog_sets (item_id, path) VALUES (?, 'Kept')", kept);
        // The item exists but no catalog_sets row has this path. The next link is the reverse
        // case: the set exists and the item does not.
        database.execute("INSERT INTO browser_item_catalog_sets (item_id, path) VALUES (?, 'Lost set')",
                         kept);
        database.execute("INSERT INTO browser_item_catalog_sets (item_id, path) VALUES (?, 'Kept')", gone);
        database.execute("INSERT INTO browser_item_terms VALUES (?, 'keyword', 'stays')", kept);
        database.execute("INSERT INTO browser_item_terms VALUES (?, 'keyword', 'orphan')", gone);
        // No slideshow has the id 'none'. The item does exist, so the missing show alone makes
        // this row an orphan.
        database.execute(
            "INSERT INTO slideshow_items (slideshow_id, item_id, sort_index) VALUES ('none', ?, 0)", kept);
    }

    SQLiteDatabase database = openRaw(file);
    // ASSERT, because the checks below read tables that mean nothing if the migration stopped
    // halfway.
    ASSERT_NO_THROW(CatalogSchema::migrate(database));
    EXPECT_EQ(SQLiteMigrator::appliedIdentifiers(database).size(), 15u);
    EXPECT_EQ(testing::texts(database, "SELECT item_id || ' ' || value FROM browser_item_terms"),
              std::vector<std::string>{kept + " stays"});
    // Both links of the existing item survive, and the link of the missing item is gone although
    // its set exists.
    EXPECT_EQ(testing::texts(database,
                             "SELECT item_id || ' ' || path FROM browser_item_catalog_sets ORDER BY path"),
              (std::vector<std::string>{kept + " Kept", kept + " Lost set"}));
    // "Lost set" was never inserted here; the migration adds it so that the kept link has a
    // parent. The path is the whole of a catalog_sets row, so nothing else has to be known to
    // create it.
    EXPECT_EQ(testing::texts(database, "SELECT path FROM catalog_sets ORDER BY path"),
              (std::vector<std::string>{"Kept", "Lost set"}));
    EXPECT_EQ(testing::count(database, "slideshow_items"), 0);
}

// Ties the column description in code to the table the migrations really produce, so changing one
// without the other fails here.
TEST(CatalogSchema, TheItemColumnDescriptionIsTheMigratedTable)
{
    testing::TemporaryDirectory folder;
    SQLiteDatabase database = openRaw(folder / "catalog.sqlite");
    CatalogSchema::migrate(database);
    std::vector<std::string> migrated;
    // Rows arrive in table order and are compared as a sequence, so the description must list its
    // columns in physical order too, with later additions such as notes at the end.
    SQLiteStatement columns = database.prepare("SELECT name, type, \"notnull\" FROM pragma_table_info(?)");
    columns.bind(1, "browser_items");
    while (columns.step())
        migrated.push_back(columns.textAt(0) + " " + columns.textAt(1) +
                           (columns.boolAt(2) ? " NOT NULL" : ""));
    // Both sides are brought to the same form, for example "id TEXT" and "title TEXT NOT NULL".
    // Defaults and keys are not part of this comparison.
    std::vector<std::string> described;
    for (const CatalogItemColumns::ItemColumn &column : CatalogItemColumns::all())
        described.push_back(std::string(column.name) + " " + std::string(column.sqlType) +
                            (column.notNull ? " NOT NULL" : ""));
    EXPECT_EQ(described, migrated);

    // Each migration adds the columns the description says it adds.
    for (const CatalogItemColumns::ItemColumn &column : CatalogItemColumns::all())
        EXPECT_TRUE(std::find(allMigrationNames.begin(), allMigrationNames.end(), column.migration) !=
                    allMigrationNames.end())
            << column.name;
    // The count fits the run in fullSchema from represented_catalog_item_id to
    // presentation_asset_role, seven of which the backfill test reads back.
    EXPECT_EQ(CatalogSchema::flatColumnNames().size(), 10u);
    EXPECT_EQ(CatalogItemColumns::namesAddedBy(CatalogSchema::v14ItemNotesMigrationName),
              std::vector<std::string>{"notes"});
}

// Two limits apply independently: the schema version in catalog_metadata may be at most 10, and
// the minimum writer in catalog_write_requirements at most 12. These numbers are separate from the
// migration names, which run to v14.
TEST(CatalogSchema, GateRefusesCatalogsFromNewerWriters)
{
    struct Case {
        // Empty means that catalog_metadata gets no row.
        std::optional<std::int64_t> schemaVersion;
        // Empty means that the catalog_write_requirements table is not even created, so its
        // absence has to count as "no requirement".
        std::optional<std::int64_t> minimumWriter;
        // What the check returns when it accepts the catalog. Left empty and not looked at when a
        // refusal is given.
        std::optional<std::int64_t> passes;
        std::string refusal;
    };
    // The accepted cases sit on the limits (10 and 12), the refused ones just above them (11 and
    // 13). With {9, 12} the result is 9, the schema version and not the writer number; with {10,
    // 13} the schema would pass, so the refusal quotes 13 and the maximum of 12.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, std::nullopt, ""},
        {10, std::nullopt, 10, ""},
        {9, 12, 9, ""},
        {11, std::nullopt, std::nullopt,
         "This catalog uses schema version 11, newer than the supported maximum of 10."},
        {10, 13, std::nullopt,
         "This catalog uses schema version 13, newer than the supported maximum of 12."},
    };
    for (const Case &c : cases) {
        testing::TemporaryDirectory folder;
        SQLiteDatabase database = openRaw(folder / "catalog.sqlite");
        // Has to come before the version rows are written: migrate applies the same gate, and the
        // tables they go into must exist first.
        CatalogSchema::migrate(database);
        if (c.schemaVersion)
            database.execute("INSERT INTO catalog_metadata VALUES ('main', 'x', 0, ?, NULL)",
                             *c.schemaVersion);
        // No migration creates this table, as fullSchema shows, so the test makes it itself. The
        // CHECK limits it to a single row with id 1.
        if (c.minimumWriter)
            database.executeScript(
                "CREATE TABLE catalog_write_requirements (id INTEGER PRIMARY KEY CHECK(id = 1), "
                "minimum_writer INTEGER NOT NULL);"
                "INSERT INTO catalog_write_requirements VALUES (1, " +
                std::to_string(*c.minimumWriter) + ")");
        if (c.refusal.empty()) {
            EXPECT_EQ(CatalogSchema::checkSupportedVersion(database), c.passes);
            continue;
        }
        // Caught by hand instead of with EXPECT_THROW, because both the error case and the exact
        // message are examined.
        try {
            CatalogSchema::checkSupportedVersion(database);
            // Reached only when the check returns without throwing; the text tells which case it
            // was.
            ADD_FAILURE() << c.refusal;
        } catch (const CatalogPackageError &error) {
            EXPECT_EQ(error.errorCase(), CatalogPackageError::Case::unsupportedSchemaVersion);
            EXPECT_EQ(error.errorDescription(), c.refusal);
        }
        // No migration is pending at this point, so the error can only come from the gate inside
        // migrate, which therefore runs even when there is nothing to do.
        EXPECT_THROW(CatalogSchema::migrate(database), CatalogPackageError);
    }
}

// Makes v13 fail in the middle of a run and checks three things: the migrations before it stay
// applied, those after it are not attempted, and a later run picks up at v13.
TEST(CatalogSchema, FailedMigrationIsRolledBackAloneAndRetriedNextTime)
{
    testing::TemporaryDirectory folder;
    SQLiteDatabase database = openRaw(folder / "catalog.sqlite");
    CatalogSchema::migrate(database);
    testing::stripToV11(database);
    // A table of v13's name that is not v13's.
    database.executeScript("CREATE TABLE smart_catalog_sets (other TEXT)");

    // Both v12 migrations run first and succeed. Then v13's CREATE TABLE meets the existing table
    // of that name and raises the error.
    EXPECT_THROW(CatalogSchema::migrate(database), SQLiteError);
    const std::vector<std::string> applied = SQLiteMigrator::appliedIdentifiers(database);
    // Thirteen entries, not twelve, because two migrations carry the number 12: indexes 0 to 12
    // end with v12_original_content_fingerprint.
    const std::vector<std::string> upToV12(allMigrationNames.begin(), allMigrationNames.begin() + 13);
    EXPECT_EQ(applied, upToV12);
    // The notes column belongs to v14, so its absence shows that the run ended at the failure
    // instead of skipping over v13.
    EXPECT_FALSE(CatalogSchema::columnExists("notes", "browser_items", database));

    database.executeScript("DROP TABLE smart_catalog_sets");
    // Uses the same connection as the failed run, which must therefore have been left in a usable
    // state.
    CatalogSchema::migrate(database);
    // The comparison includes smart_catalog_sets, so it also proves that v13's own table has
    // replaced the one with the column "other".
    EXPECT_EQ(describeSchema(database), fullSchema());
}

// Gives one item a row in every table that refers to it, then deletes a set, the item and the show
// in turn. After each step the counts show which rows went along.
TEST(CatalogSchema, DeletingRowsCascadesOnlyWhereTheFormatSaysSo)
{
    testing::TemporaryDirectory folder;
    SQLiteDatabase database = openRaw(folder / "catalog.sqlite");
    // SQLite cascades only while foreign keys are enabled on the connection. Nothing below turns
    // them on, so they must be on once the database is opened and migrated.
    CatalogSchema::migrate(database);
    const std::string item = "00000000-0000-0000-0000-000000000001";
    testing::insertItem(database, item);
    // Sets and item have to exist before the links, since the references are enforced as each row
    // is inserted.
    database.execute("INSERT INTO catalog_sets VALUES ('A')");
    database.execute("INSERT INTO catalog_sets VALUES ('B')");
    database.execute("INSERT INTO browser_item_catalog_sets (item_id, path) VALUES (?, 'A')", item);
    database.execute("INSERT INTO browser_item_catalog_sets (item_id, path) VALUES (?, 'B')", item);
    database.execute("INSERT INTO browser_item_terms VALUES (?, 'keyword', 'k')", item);
    database.execute("INSERT INTO slideshows (id, title, kind, settings_json, created_at, modified_at) "
                     "VALUES ('S', 't', 'k', '{}', 0, 0)");
    database.execute("INSERT INTO slideshow_items (slideshow_id, item_id, sort_index) VALUES ('S', ?, 0)",
                     item);
    database.execute(
        "INSERT INTO presentation_assets VALUES (?, 'video', 'f', 'm', NULL, NULL, 1, 'fp', 0, 'original')",
        item);
    database.execute("INSERT INTO visual_feature_prints VALUES (?, 'fp', 1, x'00', 0)", item);
    database.execute("INSERT INTO semantic_labels VALUES (?, 'cat', 0.5, 1, 'fp', 0)", item);
    database.execute("INSERT INTO semantic_embeddings VALUES (?, 'm', 1, x'0000', 'fp', 0)", item);

    database.execute("DELETE FROM catalog_sets WHERE path = 'B'");
    // Two links before, one after: only the link to B goes, and the one to A stays.
    EXPECT_EQ(testing::count(database, "browser_item_catalog_sets"), 1);
    database.execute("DELETE FROM browser_items");
    for (const char *table : {"browser_item_catalog_sets", "browser_item_terms"})
        EXPECT_EQ(testing::count(database, table), 0) << table;
    // In these tables item_id is a plain column without a foreign key, so their rows outlive the
    // item. Removing them takes a DELETE of their own.
    for (const char *table : {"slideshow_items", "presentation_assets", "visual_feature_prints",
                              "semantic_labels", "semantic_embeddings"})
        EXPECT_EQ(testing::count(database, table), 1) << table;
    // The slideshow entry outlived its item but does not outlive its show, because slideshow_id is
    // the one reference that table declares.
    database.execute("DELETE FROM slideshows");
    EXPECT_EQ(testing::count(database, "slideshow_items"), 0);
}

// Covers how names are matched: columns without regard to case, tables exactly as spelled, and
// awkward characters taken literally.
TEST(CatalogSchema, SchemaQueriesBindNamesAndCountOnlyTables)
{
    testing::TemporaryDirectory folder;
    SQLiteDatabase database = openRaw(folder / "catalog.sqlite");
    CatalogSchema::migrate(database);
    // A doubled quote inside a quoted SQL name stands for one quote, so this table is called
    // odd"name. The view is there to be mistaken for a table further down.
    database.executeScript(
        "CREATE TABLE \"odd\"\"name\" (\"Mixed Case\" TEXT); CREATE VIEW a_view AS SELECT 1");

    EXPECT_TRUE(CatalogSchema::columnExists("NOTES", "browser_items", database));
    // The whole name has to match; the beginning of an existing column name is not enough.
    EXPECT_FALSE(CatalogSchema::columnExists("note", "browser_items", database));
    EXPECT_TRUE(CatalogSchema::columnExists("mixed case", "odd\"name", database));
    // A name that would break out of spliced SQL stays a name.
    EXPECT_FALSE(CatalogSchema::columnExists("id", "browser_items); DROP TABLE volumes; --", database));
    // Also shows that the DROP TABLE inside the name tried just above was never executed.
    EXPECT_TRUE(CatalogSchema::tableExists("volumes", database));
    EXPECT_TRUE(CatalogSchema::tableExists("odd\"name", database));
    // Unlike columnExists with "NOTES", the spelling must be the one the table was created with,
    // even though SQLite itself would accept VOLUMES in a query.
    EXPECT_FALSE(CatalogSchema::tableExists("VOLUMES", database));
    // Views and indexes are listed in sqlite_master beside the tables, so a lookup by name alone
    // would find this view and the index below.
    EXPECT_FALSE(CatalogSchema::tableExists("a_view", database));
    EXPECT_FALSE(CatalogSchema::tableExists("idx_browser_items_title", database));
}

} // namespace
} // namespace pondlark
