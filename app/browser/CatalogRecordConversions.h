// The one place where the catalog library's stored records and the window's own records meet:
// items, their metadata, presentations and playback settings, both ways.
#pragma once

#include "browser/BrowserItemMetadata.h"
#include "records/CatalogItemMetadata.h"

namespace pondlark {

// Field-for-field copies; unknown JSON keys travel along.
CatalogItemMetadata catalogItemMetadata(const BrowserItemMetadata &metadata);
BrowserItemMetadata browserItemMetadata(const CatalogItemMetadata &metadata);

} // namespace pondlark
