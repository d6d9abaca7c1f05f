// Reads, stores and extensions of the displayed items; every installed snapshot takes the next
// revision, so views see a change by comparing revisions.
#include "browser/BrowserDisplayedItemsCache.h"

#include "browser/BrowserDisplayedItems.h"
#include "diagnostics/Elapsed.h"

#include <chrono>

namespace pondlark {

const BrowserDisplayedItemsSnapshot &
BrowserDisplayedItemsCache::snapshot(const BrowserDisplayedItemsSourceKey &key, BrowserDisplayedItems &displayed)
{
    if (sourceKey_ && *sourceKey_ == key)
        return *snapshot_;
    // The old lists' memory is already mapped in; refilling it spares a large catalog tens of
    // megabytes of fresh pages on every recomputation. A view that keeps them keeps them whole.
    BrowserDisplayedItemsSnapshot previous;
    if (snapshot_.use_count() == 1)
        previous = std::move(*snapshot_);
    snapshot_ = std::make_shared<BrowserDisplayedItemsSnapshot>();
    BrowserDisplayedItemsSnapshot computed = displayed.computeDisplayedSnapshot(std::move(previous));
    ++rebuildCount_;
    computed.revision = rebuildCount_;
    sourceKey_ = key;
    *snapshot_ = std::move(computed);
    return *snapshot_;
}

BrowserDisplayedItemsSnapshot &BrowserDisplayedItemsCache::ownSnapshot()
{
    if (snapshot_.use_count() != 1) {
        // A copy as the snapshot's own computation makes one: over every core, into storage with
        // headroom, its index built beside the copies.
        std::vector<const BrowserItem *> kept;
        kept.reserve(snapshot_->items.size());
        for (const BrowserItem &item : snapshot_->items)
            kept.push_back(&item);
        auto copy = std::make_shared<BrowserDisplayedItemsSnapshot>(
            BrowserDisplayedItemsSnapshot::fromOrderedItems(kept, BrowserDisplayedItemsSnapshot()));
        copy->revision = snapshot_->revision;
        snapshot_ = std::move(copy);
    }
    return *snapshot_;
}

const BrowserDisplayedItemsSnapshot *
BrowserDisplayedItemsCache::cachedSnapshot(const BrowserDisplayedItemsSourceKey &key) const
{
    if (sourceKey_ && *sourceKey_ == key)
        return snapshot_.get();
    return nullptr;
}

void BrowserDisplayedItemsCache::store(const BrowserDisplayedItemsSourceKey &key,
                                       std::vector<BrowserItem> items, std::vector<Uuid> itemIDs,
                                       ItemPositionIndex indexByItemID)
{
    ++rebuildCount_;
    sourceKey_ = key;
    auto stored = std::make_shared<BrowserDisplayedItemsSnapshot>();
    stored->items = std::move(items);
    stored->itemIDs = std::move(itemIDs);
    stored->indexByItemID = std::move(indexByItemID);
    stored->revision = rebuildCount_;
    snapshot_ = std::move(stored);
}

bool BrowserDisplayedItemsCache::extend(const BrowserDisplayedItemsSourceKey &previousKey,
                                        const BrowserDisplayedItemsSourceKey &newKey,
                                        const std::vector<BrowserItem> &appendedItems)
{
    if (!sourceKey_ || !(*sourceKey_ == previousKey))
        return false;
    if (static_cast<std::int64_t>(snapshot_->items.size() + appendedItems.size()) != newKey.itemCount)
        return false;
    const auto start = std::chrono::steady_clock::now();
    BrowserDisplayedItemsSnapshot &extended = ownSnapshot();
    extended.append(appendedItems);
    ++rebuildCount_;
    extended.revision = rebuildCount_;
    sourceKey_ = newKey;
    ++extensionCount_;
    extensionSeconds_ += secondsSince(start);
    return true;
}

void BrowserDisplayedItemsCache::reset()
{
    sourceKey_.reset();
    // Emptied in place, its lists keep their memory for the next computation; one a view keeps
    // is left to the view.
    if (snapshot_.use_count() == 1) {
        snapshot_->items.clear();
        snapshot_->itemIDs.clear();
        snapshot_->indexByItemID.clear();
        snapshot_->revision = 0;
    } else {
        snapshot_ = std::make_shared<BrowserDisplayedItemsSnapshot>();
    }
}

} // namespace pondlark
