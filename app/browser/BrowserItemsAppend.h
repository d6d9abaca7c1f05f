// Appending to the large item arrays an import grows (a session's items, a displayed snapshot).
#pragma once

#include "items/BrowserItem.h"

#include <cstddef>
#include <span>
#include <vector>

namespace pondlark {

// The capacity to give an item array built for count items: half as many again, so that an
// import appends without moving the items. The untouched part is address space, not memory.
inline std::size_t browserItemCapacityWithHeadroom(std::size_t count)
{
    return count + count / 2;
}

// Faults in, on every core, the storage of the first count items of items' capacity (count at
// most its capacity), so that filling fresh storage does not take one thread's page faults.
void populateBrowserItemStorage(std::vector<BrowserItem> &items, std::size_t count);

// Appends copies of more to items, in order, exactly as an insert at the end would. When items
// must grow, the new storage is mapped in and the held items moved to it on every core instead
// of one (for a catalog of 100,000 items one thread's page faults and moves cost a commit most
// of its time), and the old storage, holding only moved-from items, is let go on the global pool.
void appendBrowserItems(std::vector<BrowserItem> &items, std::span<const BrowserItem> more);

} // namespace pondlark
