// The smart_catalog_sets rows: one set from one row. Writing and reading all rows are
// CatalogSmartSet::writeAll and CatalogSmartSet::readAll.
#pragma once

#include "database/SQLiteDatabase.h"
#include "records/CatalogSmartSet.h"

namespace pondlark::CatalogSmartSetRows {

// The row's columns are id and definition_json, in that order. A row whose id is no UUID or names
// another set than its definition fails with a data-corrupted error.
CatalogSmartSet decodeRow(const SQLiteStatement &row);

} // namespace pondlark::CatalogSmartSetRows
