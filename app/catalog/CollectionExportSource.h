// One source the collection export offers: the current view, a presentation, the selection or a
// sidebar context, with the items and presentations it exports.
#pragma once

#include "items/BrowserItem.h"
#include "presentations/SavedSlideshow.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark {

struct CollectionExportSource {
    // "current", "selection", "context", or the presentation's identifier.
    QString id;
    QString name;
    // In export order, each item once.
    std::vector<BrowserItem> items;
    std::vector<SavedSlideshow> presentations;
    // Presentation entries whose item is no longer in the catalog.
    std::int64_t unresolvedEntryCount = 0;
    // A presentation source's entries in export order; none for the other sources.
    std::optional<std::vector<SavedSlideshowItem>> orderedPresentationEntries;
};

} // namespace pondlark
