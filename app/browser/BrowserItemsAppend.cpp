// Growth of a large item array spread over the cores.
#include "browser/BrowserItemsAppend.h"

#include "catalog/PondlarkCatalogStore.h"
#include "database/ParallelFor.h"
#include "platform/LargeAllocation.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace pondlark {

namespace {

// Also the unit of the threshold: an array below two slices, 8192 items, is grown on the calling
// thread.
constexpr std::size_t itemsPerSlice = 4096;

} // namespace

void populateBrowserItemStorage(std::vector<BrowserItem> &items, std::size_t count)
{
    // Starts behind the held items, so only unused capacity is touched; the clamp keeps the end
    // inside the allocation when count exceeds it.
    if (count >= 2 * itemsPerSlice)
        populateInParallel(items.data() + items.size(), items.data() + std::min(count, items.capacity()));
}

void appendBrowserItems(std::vector<BrowserItem> &items, std::span<const BrowserItem> more)
{
    const std::size_t before = items.size();
    const std::size_t after = before + more.size();
    if (after <= items.capacity()) {
        items.insert(items.end(), more.begin(), more.end());
        return;
    }
    // Few items to move: the threads would cost more than they spare.
    if (before < 2 * itemsPerSlice) {
        // Doubling keeps repeated small appends from reallocating each time: with 1000 of 1000
        // places used and 10 more to add, the headroom gives 1515 and doubling wins with 2000.
        items.reserve(std::max(browserItemCapacityWithHeadroom(after), 2 * items.capacity()));
        items.insert(items.end(), more.begin(), more.end());
        return;
    }
    auto grown = std::make_shared<std::vector<BrowserItem>>();
    grown->reserve(std::max(browserItemCapacityWithHeadroom(after), 2 * items.capacity()));
    populateBrowserItemStorage(*grown, after);
    // The slices assign to elements, so these must exist first; the reserve above keeps this from
    // allocating again.
    grown->resize(after);
    std::vector<BrowserItem> &target = *grown;
    // Rounds up, so 10000 items make 3 slices, the last from 8192 to 9999. No index lies in two
    // slices, so the threads write without a lock.
    parallelFor((after + itemsPerSlice - 1) / itemsPerSlice, physicalCoreCount(), [&](std::size_t slice) {
        const std::size_t end = std::min(after, (slice + 1) * itemsPerSlice);
        for (std::size_t i = slice * itemsPerSlice; i < end; ++i)
            target[i] = i < before ? std::move(items[i]) : more[i - before];
    });
    // From here grown holds the old storage, which is what the next line hands over.
    items.swap(target);
    PondlarkCatalogStore::releaseInBackground(std::move(grown));
}

} // namespace pondlark
