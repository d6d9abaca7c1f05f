// The one cache through which everything in a window reads the items the browser shows, with
// the key that captures every input of their computation. Main thread only.
#pragma once

#include "browser/BrowserDisplayedItemsSnapshot.h"
#include "browser/BrowserSortKey.h"
#include "browser/BrowserStateSnapshot.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>

namespace pondlark {

class BrowserDisplayedItems;

struct BrowserDisplayedItemsSourceKey {
    Uuid sessionID;
    std::int64_t changeRevision = 0;
    // Held at 0 during a bulk import, so that its per-batch commits leave the key alone.
    std::int64_t itemsRevision = 0;
    bool bulkImporting = false;
    std::int64_t itemCount = 0;
    BrowserStateSnapshot browserState;
    BrowserSortKey sortKey = BrowserSortKey::manual;
    bool sortAscending = true;
    std::uint64_t randomSortSeed = 0;
    bool aiMediaCacheReady = false;
    std::int64_t aiMediaCacheCount = 0;
    std::int64_t originalFileSizeRevision = 0;
    std::int64_t smartMembershipRevision = 0;
    std::uint64_t smartRulesRevision = 0;
    std::int64_t availabilityRevision = 0;
    // The selection, only while the view shows just the selection.
    std::unordered_set<Uuid> selectedVisibilityItemIDs;
    std::optional<QString> semanticRankQueryText;
    std::int64_t semanticRankCount = 0;
    bool searchByMeaningByDefault = false;
    bool includesItemsInSubfolders = true;

    friend bool operator==(const BrowserDisplayedItemsSourceKey &,
                           const BrowserDisplayedItemsSourceKey &) = default;
};

class BrowserDisplayedItemsCache {
public:
    // Recomputes through the displayed items only when the key differs from the stored one.
    const BrowserDisplayedItemsSnapshot &snapshot(const BrowserDisplayedItemsSourceKey &key,
                                                  BrowserDisplayedItems &displayed);
    // Never computes.
    const BrowserDisplayedItemsSnapshot *cachedSnapshot(const BrowserDisplayedItemsSourceKey &key) const;
    // Installs lists computed elsewhere, unchanged, under the key.
    void store(const BrowserDisplayedItemsSourceKey &key, std::vector<BrowserItem> items,
               std::vector<Uuid> itemIDs, ItemPositionIndex indexByItemID);
    // Appends items without a recomputation; false, and nothing changed, unless the stored key is
    // the previous one and the counts add up to the new key's item count.
    bool extend(const BrowserDisplayedItemsSourceKey &previousKey,
                const BrowserDisplayedItemsSourceKey &newKey, const std::vector<BrowserItem> &appendedItems);
    // Forgets the stored snapshot; the counters keep running.
    void reset();

    const std::optional<BrowserDisplayedItemsSourceKey> &sourceKey() const { return sourceKey_; }
    const BrowserDisplayedItemsSnapshot &currentSnapshot() const { return *snapshot_; }
    // The stored snapshot for a view to keep without copying; a later recomputation or extension
    // leaves a kept one as it was.
    std::shared_ptr<const BrowserDisplayedItemsSnapshot> sharedSnapshot() const { return snapshot_; }
    std::int64_t rebuildCount() const { return rebuildCount_; }
    std::int64_t extensionCount() const { return extensionCount_; }
    double extensionSeconds() const { return extensionSeconds_; }

private:
    std::optional<BrowserDisplayedItemsSourceKey> sourceKey_;
    // Only the cache changes it, and only while no view keeps it.
    std::shared_ptr<BrowserDisplayedItemsSnapshot> snapshot_ = std::make_shared<BrowserDisplayedItemsSnapshot>();
    // The snapshot to change in place: the stored one, or a copy of it while a view keeps it.
    BrowserDisplayedItemsSnapshot &ownSnapshot();
    std::int64_t rebuildCount_ = 0;
    std::int64_t extensionCount_ = 0;
    double extensionSeconds_ = 0;
};

} // namespace pondlark
