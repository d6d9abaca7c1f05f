// Changes to one presentation, one item field or one catalog-set membership without rewriting
// the whole catalog; also the catalog JSON encoder and the entry insertion the full writer shares.
#pragma once

#include "database/CatalogHandles.h"
#include "records/CatalogSlideshow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pondlark::CatalogScopedWriter {

// Sorted keys, slashes unescaped, ISO 8601 dates in UTC with whole seconds.
CatalogJSONEncoder makeJSONEncoder();

// Inserts the presentation's entries as given, positions counted from 0; callers normalise first.
void insertSlideshowItems(const CatalogSlideshow &slideshow, const CatalogWriteHandle &catalog);

// None of these begins or commits a transaction: the caller's transaction makes them atomic.
void saveSlideshow(const CatalogSlideshow &slideshow, const CatalogWriteHandle &catalog);
std::optional<CatalogSlideshow> readSlideshow(const Uuid &slideshowID, const CatalogReadHandle &catalog);
void deleteSlideshow(const Uuid &slideshowID, const CatalogWriteHandle &catalog);
// Only the layout and the entries change; the stored title, settings and dates stay.
void setSlideshowLayout(const Uuid &slideshowID, CatalogSlideshowLayout layout,
                        const std::vector<CatalogSlideshowItem> &items, const CatalogWriteHandle &catalog);
void setRating(const Uuid &itemID, std::int64_t rating, const CatalogWriteHandle &catalog);
void setLabelText(const Uuid &itemID, const std::optional<std::string> &labelText,
                  const CatalogWriteHandle &catalog);
void setNotes(const Uuid &itemID, const std::optional<std::string> &notes, const CatalogWriteHandle &catalog);
// An existing membership keeps its sort index.
void addToCatalogSet(const Uuid &itemID, const std::string &path, std::optional<std::int64_t> sortIndex,
                     const CatalogWriteHandle &catalog);
// The set itself stays, even without members.
void removeFromCatalogSet(const Uuid &itemID, const std::string &path, const CatalogWriteHandle &catalog);

} // namespace pondlark::CatalogScopedWriter
