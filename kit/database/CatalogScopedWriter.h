// Changes to one presentation, one item field or one catalog-set membership without rewriting
// the whole catalog; also the catalog JSON encoder and the entry insertion the full writer shares.
#pragma once

#include "database/SQLiteDatabase.h"
#include "records/CatalogSlideshow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pondlark::CatalogScopedWriter {

// Sorted keys, slashes unescaped, ISO 8601 dates in UTC with whole seconds.
CatalogJSONEncoder makeJSONEncoder();

// Inserts the presentation's entries as given, positions counted from 0; callers normalise first.
void insertSlideshowItems(const CatalogSlideshow &slideshow, SQLiteDatabase &database);

// None of these begins or commits a transaction: the caller's transaction makes them atomic.
void saveSlideshow(const CatalogSlideshow &slideshow, SQLiteDatabase &database);
std::optional<CatalogSlideshow> readSlideshow(const Uuid &slideshowID, SQLiteDatabase &database);
void deleteSlideshow(const Uuid &slideshowID, SQLiteDatabase &database);
// Only the layout and the entries change; the stored title, settings and dates stay.
void setSlideshowLayout(const Uuid &slideshowID, CatalogSlideshowLayout layout,
                        const std::vector<CatalogSlideshowItem> &items, SQLiteDatabase &database);
void setRating(const Uuid &itemID, std::int64_t rating, SQLiteDatabase &database);
void setLabelText(const Uuid &itemID, const std::optional<std::string> &labelText, SQLiteDatabase &database);
void setNotes(const Uuid &itemID, const std::optional<std::string> &notes, SQLiteDatabase &database);
// An existing membership keeps its sort index.
void addToCatalogSet(const Uuid &itemID, const std::string &path, std::optional<std::int64_t> sortIndex,
                     SQLiteDatabase &database);
// The set itself stays, even without members.
void removeFromCatalogSet(const Uuid &itemID, const std::string &path, SQLiteDatabase &database);

} // namespace pondlark::CatalogScopedWriter
