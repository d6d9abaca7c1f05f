// The displayed items of a window with their position index.
#include "browser/BrowserDisplayedItemsSnapshot.h"

#include "browser/BrowserItemsAppend.h"
#include "database/ParallelFor.h"

#include <algorithm>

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

BrowserDisplayedItemsSnapshot BrowserDisplayedItemsSnapshot::fromOrderedItems(std::span<const BrowserItem *const> ordered,
                                                                             BrowserDisplayedItemsSnapshot previous)
{
    BrowserDisplayedItemsSnapshot snapshot;
    snapshot.items = std::move(previous.items);
    snapshot.itemIDs = std::move(previous.itemIDs);
    snapshot.itemIDs.clear();
    snapshot.itemIDs.reserve(ordered.size());
    for (const BrowserItem *item : ordered)
        snapshot.itemIDs.push_back(item->id);

    constexpr std::size_t itemsPerSlice = 4096;
    const std::size_t count = ordered.size();
    std::vector<BrowserItem> &items = snapshot.items;
    // Storage too small is replaced at once, with headroom for an import to append into; the
    // previous items would only be moved into it to be overwritten.
    if (items.capacity() < count) {
        items = std::vector<BrowserItem>();
        items.reserve(browserItemCapacityWithHeadroom(count));
        populateBrowserItemStorage(items, count);
    }
    const unsigned workers = count + items.size() >= 2 * itemsPerSlice ? physicalCoreCount() : 1;
    auto buildIndex = [&, previousIndex = std::move(previous.indexByItemID)]() mutable {
        previousIndex = {};
        snapshot.indexByItemID.reserve(browserItemCapacityWithHeadroom(count));
        for (std::size_t i = 0; i < count; ++i)
            snapshot.indexByItemID.try_emplace(snapshot.itemIDs[i], static_cast<std::int64_t>(i));
    };
    // The index is one thread's work however it is done, as is freeing the previous one's nodes:
    // both run beside the copies.
    parallelFor(2, workers > 1 ? 2U : 1U, [&](std::size_t job) {
        if (job == 0) {
            buildIndex();
            return;
        }
        const auto slicesOf = [&](std::size_t n) { return (n + itemsPerSlice - 1) / itemsPerSlice; };
        // Each item is assigned over one of the previous list, letting go of what that held in
        // the same pass; items are independent of one another (shared texts count references
        // atomically), so the slices go to the cores, which also hide reading the sources out of
        // their order.
        if (items.size() > count) {
            const std::size_t surplus = items.size() - count;
            parallelFor(slicesOf(surplus), workers, [&](std::size_t slice) {
                const std::size_t end = std::min(items.size(), count + (slice + 1) * itemsPerSlice);
                for (std::size_t i = count + slice * itemsPerSlice; i < end; ++i)
                    items[i] = BrowserItem();
            });
        }
        items.resize(count);
        parallelFor(slicesOf(count), workers, [&](std::size_t slice) {
            const std::size_t end = std::min(count, (slice + 1) * itemsPerSlice);
            for (std::size_t i = slice * itemsPerSlice; i < end; ++i)
                items[i] = *ordered[i];
        });
    });
    return snapshot;
}

void BrowserDisplayedItemsSnapshot::append(const std::vector<BrowserItem> &moreItems)
{
    const std::size_t before = items.size();
    appendBrowserItems(items, moreItems);
    // Rehashed once if at all, and never to fewer buckets than it has.
    if (float(before + moreItems.size()) > float(indexByItemID.bucket_count()) * indexByItemID.max_load_factor())
        indexByItemID.reserve(browserItemCapacityWithHeadroom(before + moreItems.size()));
    for (std::size_t j = 0; j < moreItems.size(); ++j) {
        itemIDs.push_back(moreItems[j].id);
        indexByItemID.try_emplace(moreItems[j].id, static_cast<std::int64_t>(before + j));
    }
}

} // namespace pondlark
