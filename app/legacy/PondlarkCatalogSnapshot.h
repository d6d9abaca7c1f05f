// The older single-file JSON catalog: one object with the catalog's lists and its items, each
// item in the whole-item JSON form that catalogs kept before they became packages.
#pragma once

#include "records/CatalogDocument.h"
#include "records/CatalogItemJSON.h"
#include "records/CatalogSlideshow.h"
#include "records/CatalogSmartSet.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pondlark {

using SavedBrowserItem = CatalogItemJSON;

struct PondlarkCatalogSnapshot {
    // What this program writes; a reader takes any number and treats a missing one as 1.
    static constexpr std::int64_t currentSchemaVersion = 3;

    std::int64_t schemaVersion = 1;
    std::vector<CatalogSmartSet> smartSets;
    CatalogTime savedAt = 0;
    CatalogSlideshowSettings slideshowSettings;
    std::vector<CatalogSlideshow> savedSlideshows;
    std::vector<CatalogFolderAccessGrant> originalFolderAccessGrants;
    std::vector<std::string> catalogSets;
    std::vector<std::string> catalogFolders;
    std::vector<SavedBrowserItem> items;

    CatalogJSONValue toJSON() const;
    // Members it does not define are dropped; throws CatalogDecodingError for what it cannot read.
    static PondlarkCatalogSnapshot fromJSON(const CatalogJSONValue &value);

    // Indented UTF-8 JSON, keys sorted at every level, "/" unescaped, dates as ISO 8601 texts.
    std::string encoded() const;
    static PondlarkCatalogSnapshot decoded(std::string_view text);

    friend bool operator==(const PondlarkCatalogSnapshot &, const PondlarkCatalogSnapshot &) = default;
};

// Indented JSON with keys in ascending byte order at every level; escapeSlashes writes "\/" for
// every slash inside a string.
std::string prettyCatalogJSON(const CatalogJSONValue &value, bool escapeSlashes = false);

} // namespace pondlark
