// Metadata read during an import that waits beside the items until it is merged into them.
#pragma once

#include "items/BrowserItem.h"
#include "items/BrowserItemMetadata.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace pondlark {

using MetadataOverlay = std::unordered_map<Uuid, BrowserItemMetadata>;

// Gives each item without metadata its overlay entry; an item that has metadata keeps it.
// Returns how many items were set.
std::int64_t mergeMetadataOverlay(const MetadataOverlay &overlay, std::vector<BrowserItem> &items);

} // namespace pondlark
