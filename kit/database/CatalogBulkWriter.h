// The writer of a full save: empties every content table of a catalog database and fills it
// again from one document, inside the caller's write transaction.
#pragma once

#include "database/SQLiteDatabase.h"
#include "records/CatalogDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pondlark::CatalogBulkWriter {

// The statements of one item's rows, prepared once per save and reused for every item.
class ItemStatements {
public:
    explicit ItemStatements(SQLiteDatabase &database);

private:
    friend void insertItem(const CatalogItem &, std::int64_t, const std::optional<std::string> &,
                           ItemStatements &);
    SQLiteStatement insertItem_;
    SQLiteStatement updateItem_;
    SQLiteStatement insertVolume_;
    SQLiteStatement insertCatalogSet_;
    SQLiteStatement insertMembership_;
    SQLiteStatement insertTerm_;
};

// Needs an open write transaction; the first error ends the call and is passed on unchanged.
void writeAll(const CatalogDocument &document,
              const std::vector<CatalogPresentationAsset> &presentationAssets, CatalogTime savedAt,
              SQLiteDatabase &database);

// Empties the content tables, children before parents.
void deleteAllRows(SQLiteDatabase &database);

// Every row of one item: its browser_items row at the given position, its volume, sets and terms.
void insertItem(const CatalogItem &item, std::int64_t position, const CatalogJSONEncoder &encoder,
                SQLiteDatabase &database);
void insertItem(const CatalogItem &item, std::int64_t position, const CatalogJSONEncoder &encoder,
                ItemStatements &statements);
// The same with the metadata_json text already encoded (absent for NULL).
void insertItem(const CatalogItem &item, std::int64_t position,
                const std::optional<std::string> &metadataJSON, ItemStatements &statements);

// The metadata_json texts of the items, in order, encoded on several threads.
std::vector<std::optional<std::string>> encodeMetadata(const std::vector<CatalogItem> &items,
                                                       const CatalogJSONEncoder &encoder);

} // namespace pondlark::CatalogBulkWriter
