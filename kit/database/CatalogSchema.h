// The catalog database's schema: its fifteen named migrations, the gate that refuses catalogs
// from newer writers, and two small schema queries.
#pragma once

#include "database/SQLiteDatabase.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pondlark::CatalogSchema {

inline constexpr std::string_view v10FlatColumnsMigrationName = "v10_flat_columns";
inline constexpr std::string_view v11SemanticSearchMigrationName = "v11_semantic_search";
inline constexpr std::string_view v12PortableOriginalsMigrationName = "v12_portable_originals";
inline constexpr std::string_view v12OriginalContentFingerprintMigrationName =
    "v12_original_content_fingerprint";
inline constexpr std::string_view v13SmartCatalogSetsMigrationName = "v13_smart_catalog_sets";
inline constexpr std::string_view v14ItemNotesMigrationName = "v14_item_notes";

// The schema_version this program stamps, and the highest it reads.
inline constexpr std::int64_t currentSchemaVersion = 10;
// The highest minimum-writer requirement this program may write under.
inline constexpr std::int64_t maximumSupportedWriter = 12;

// The migrations a catalog may lack and still be read without being migrated.
const std::set<std::string, std::less<>> &optionalMigrationNames();
// The ten columns v10 adds to browser_items, in table order.
const std::vector<std::string> &flatColumnNames();

const SQLiteMigrator &migrator();
// The gate in a read, then every pending migration.
void migrate(SQLiteDatabase &database);

// The stored schema_version (absent for a new, empty database); throws
// CatalogPackageError::unsupportedSchemaVersion for a catalog from a newer writer.
std::optional<std::int64_t> checkSupportedVersion(SQLiteDatabase &database);

bool tableExists(std::string_view table, SQLiteDatabase &database);
// Letter case of the column name ignored; the table name is bound, never spliced.
bool columnExists(std::string_view column, std::string_view table, SQLiteDatabase &database);

} // namespace pondlark::CatalogSchema
