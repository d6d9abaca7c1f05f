// The items one window shows at one moment, in order, with the position of every item ID; it
// grows at its end while an import appends items, without being rebuilt.
#pragma once

#include "items/BrowserItem.h"
#include "items/ItemPositionIndex.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pondlark {

struct BrowserDisplayedItemsSnapshot {
    std::vector<BrowserItem> items;
    std::vector<Uuid> itemIDs;
    // The first position of each ID; later repeats stay in the lists but are not indexed.
    ItemPositionIndex indexByItemID;
    // Set by the owner on every rebuild or extension.
    std::int64_t revision = 0;

    static const BrowserDisplayedItemsSnapshot &empty();
    static BrowserDisplayedItemsSnapshot fromItems(std::vector<BrowserItem> items);
    // Copies of the given items in their order. The lists of previous are refilled in place (its
    // memory is mapped in already), the index and then the copies spread over the cores.
    static BrowserDisplayedItemsSnapshot fromOrderedItems(std::span<const BrowserItem *const> ordered,
                                                          BrowserDisplayedItemsSnapshot previous);
    // Leaves revision as it was.
    void append(const std::vector<BrowserItem> &moreItems);
};

} // namespace pondlark
