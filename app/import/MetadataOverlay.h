// Metadata that an import gathered before its items reached the session, waiting to be merged.
#pragma once

#include "browser/BrowserItem.h"

#include <unordered_map>
#include <vector>

namespace pondlark {

// Sets the metadata of every item that has none and has an overlay entry; an item with metadata
// keeps it. Returns how many items were set.
std::size_t mergeMetadataOverlay(const std::unordered_map<Uuid, BrowserItemMetadata> &overlay,
                                 std::vector<BrowserItem> &items);

} // namespace pondlark
