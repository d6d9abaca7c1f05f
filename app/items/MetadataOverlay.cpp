// Merging the import's metadata overlay into the items.
#include "items/MetadataOverlay.h"

namespace pondlark {

// Walks the items once, filling those without metadata by looking up their ID in the overlay,
// which stays unchanged; overlay entries that match no item are passed over silently.
std::int64_t mergeMetadataOverlay(const MetadataOverlay &overlay, std::vector<BrowserItem> &items)
{
    std::int64_t count = 0;
    if (overlay.empty())
        return count;
    for (BrowserItem &item : items) {
        if (item.metadata)
            continue;
        const auto entry = overlay.find(item.id);
        if (entry == overlay.end())
            continue;
        item.metadata = entry->second;
        ++count;
    }
    return count;
}

} // namespace pondlark
