// Merging the import's metadata overlay.
#include "import/MetadataOverlay.h"

namespace pondlark {

// Looks up each item once by ID and copies the entry in, so a second pass with the same overlay
// sets nothing and entries without a matching item are ignored.
std::size_t mergeMetadataOverlay(const std::unordered_map<Uuid, BrowserItemMetadata> &overlay,
                                 std::vector<BrowserItem> &items)
{
    std::size_t merged = 0;
    if (overlay.empty())
        return merged;
    for (BrowserItem &item : items) {
        if (item.metadata)
            continue;
        if (const auto found = overlay.find(item.id); found != overlay.end()) {
            item.metadata = found->second;
            ++merged;
        }
    }
    return merged;
}

} // namespace pondlark
