// The identifiers of a catalog's items when a long command started, to tell afterwards whether
// items were added or removed meanwhile. Taken and compared in storage order, which is the common
// case and costs no hashing; a reordered catalog is compared as a set.
#pragma once

#include "items/BrowserItem.h"

#include <unordered_set>
#include <vector>

namespace pondlark {

struct ItemIDSnapshot {
    std::vector<Uuid> ids;

    static ItemIDSnapshot of(const std::vector<BrowserItem> &items)
    {
        ItemIDSnapshot snapshot;
        snapshot.ids.reserve(items.size());
        for (const BrowserItem &item : items)
            snapshot.ids.push_back(item.id);
        return snapshot;
    }

    // Item ids are unique in a catalog, so equal counts and every id known mean equal sets.
    bool sameSetAs(const std::vector<BrowserItem> &items) const
    {
        if (items.size() != ids.size())
            return false;
        std::size_t index = 0;
        while (index < ids.size() && ids[index] == items[index].id)
            ++index;
        if (index == ids.size())
            return true;
        const std::unordered_set<Uuid> known(ids.begin() + std::ptrdiff_t(index), ids.end());
        for (; index < items.size(); ++index) {
            if (!known.contains(items[index].id))
                return false;
        }
        return true;
    }
};

} // namespace pondlark
