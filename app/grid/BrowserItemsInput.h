// The displayed items as every browser view receives them: the items in display order, shared
// with the window rather than copied per update, with the revision that tells views when to
// redraw and, optionally, a ready identifier-to-position index.
#pragma once

#include "browser/BrowserDisplayedItemsSnapshot.h"
#include "items/BrowserItem.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pondlark {

struct BrowserItemsInput {
    using Items = std::vector<BrowserItem>;
    using Index = ItemPositionIndex;

    BrowserItemsInput() = default;
    BrowserItemsInput(std::shared_ptr<const Items> items, std::int64_t revision,
                      std::shared_ptr<const Index> indexByItemID = {});
    // Shares the snapshot's items and its index without copying either.
    static BrowserItemsInput fromSnapshot(std::shared_ptr<const BrowserDisplayedItemsSnapshot> snapshot);

    const Items &items() const;
    std::int64_t count() const { return items_ ? std::int64_t(items_->size()) : 0; }
    std::int64_t revision() const { return revision_; }
    // Absent when the host supplies no index.
    const Index *indexByItemID() const { return index_.get(); }
    const std::shared_ptr<const Items> &sharedItems() const { return items_; }

    // Views compare inputs by revision and count only: a host changes the revision whenever
    // anything in the items changes that a view should redraw.
    friend bool operator==(const BrowserItemsInput &a, const BrowserItemsInput &b)
    {
        return a.revision_ == b.revision_ && a.count() == b.count();
    }

private:
    std::shared_ptr<const Items> items_;
    std::int64_t revision_ = 0;
    std::shared_ptr<const Index> index_;
};

// An item to bring into view; a new serial asks again for the same item.
struct MediaGridScrollRequest {
    std::int64_t serial = 0;
    Uuid itemID;

    friend bool operator==(const MediaGridScrollRequest &, const MediaGridScrollRequest &) = default;
};

} // namespace pondlark
