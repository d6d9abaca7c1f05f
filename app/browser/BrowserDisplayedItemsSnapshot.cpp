// The displayed items of a window with their position index.
#include "browser/BrowserDisplayedItemsSnapshot.h"

namespace pondlark {

const BrowserDisplayedItemsSnapshot &BrowserDisplayedItemsSnapshot::empty()
{
    static const BrowserDisplayedItemsSnapshot snapshot;
    return snapshot;
}

BrowserDisplayedItemsSnapshot BrowserDisplayedItemsSnapshot::fromItems(std::vector<BrowserItem> items)
{
    BrowserDisplayedItemsSnapshot snapshot;
    snapshot.indexByItemID.reserve(items.size());
    snapshot.itemIDs.reserve(items.size());
    snapshot.items = std::move(items);
    for (std::size_t i = 0; i < snapshot.items.size(); ++i) {
        snapshot.itemIDs.push_back(snapshot.items[i].id);
        snapshot.indexByItemID.try_emplace(snapshot.items[i].id, static_cast<std::int64_t>(i));
    }
    return snapshot;
}

void BrowserDisplayedItemsSnapshot::append(const std::vector<BrowserItem> &moreItems)
{
    const std::size_t before = items.size();
    for (std::size_t j = 0; j < moreItems.size(); ++j) {
        items.push_back(moreItems[j]);
        itemIDs.push_back(moreItems[j].id);
        indexByItemID.try_emplace(moreItems[j].id, static_cast<std::int64_t>(before + j));
    }
}

} // namespace pondlark
