// The items a window's browser shows: their sort, the search and filters applied to the session's
// items, and the cache and snapshot of the result. One part of CatalogBrowserModel, which owns
// it; main thread only.
#pragma once

#include "browser/BrowserModelPart.h"
#include "browser/BrowserDisplayedItemsCache.h"
#include "browser/BrowserSessionInstall.h"
#include "presentations/SavedSlideshow.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

class CatalogDocumentSession;
class UserDefaults;
class WindowStatusModel;
struct BrowserSearchPlan;
struct SearchRequest;

class BrowserDisplayedItems : public BrowserModelPart {
    // The model starts, resets and ends the part it owns.
    friend class CatalogBrowserModel;

public:

private:
    // The collated texts of one text sort key for the session's items, in session order: a sort
    // of the same items by the same key, in either direction or of any subset, collates nothing.
    struct SessionSortTexts {
        Uuid sessionID;
        std::int64_t itemsRevision = 0;
        BrowserSortKey sortKey = BrowserSortKey::manual;
        std::vector<std::optional<BrowserSortText>> texts;
        BrowserSortTextRanks ranks;
    };

public:
    explicit BrowserDisplayedItems(CatalogBrowserModel &model);
    static constexpr std::int64_t displayedBuildLogThreshold = 50'000;
    BrowserDisplayedItemsCache &displayedItemsCache() { return displayedItemsCache_; }
    // Sorting.
    BrowserSortKey sortKey() const { return sortKey_; }
    void setSortKey(BrowserSortKey key);
    bool sortAscending() const { return sortAscending_; }
    void setSortAscending(bool ascending);
    std::uint64_t randomSortSeed() const { return randomSortSeed_; }
    void setRandomSortSeed(std::uint64_t seed);
    void reshuffleRandomSort();
    // The displayed items.
    BrowserDisplayedItemsSourceKey displayedItemsSourceKey() const;
    const BrowserDisplayedItemsSnapshot &displayedSnapshot();
    // The same, for a view to keep without copying the items.
    std::shared_ptr<const BrowserDisplayedItemsSnapshot> sharedDisplayedSnapshot()
    {
        displayedSnapshot();
        return displayedItemsCache_.sharedSnapshot();
    }
    bool installPreparedDisplayedSnapshot(const BrowserDisplayedItemsSnapshot &snapshot,
                                          const BrowserItemSorter &sorter,
                                          std::int64_t expectedFileSizeRevision);
    // The same, taking the snapshot's lists; its items are moved when their storage has the
    // headroom a displayed list keeps, and copied otherwise.
    bool installPreparedDisplayedSnapshot(BrowserDisplayedItemsSnapshot &&snapshot, const BrowserItemSorter &sorter,
                                          std::int64_t expectedFileSizeRevision);
    // What the window shows now, computed anew, not cached. previous: a snapshot whose memory the
    // result takes over, so that a recomputation need not map fresh memory for a large list.
    BrowserDisplayedItemsSnapshot computeDisplayedSnapshot(BrowserDisplayedItemsSnapshot previous);
    // The displayed items as pointers into the session, in their order.
    std::vector<const BrowserItem *> computeDisplayedItems(QString &folderIndexState);
    // The folder-index state of the last computation: "n/a", "hit" or "miss".
    const QString &lastFolderIndexState() const { return lastFolderIndexState_; }
    std::vector<const BrowserItem *> itemsOfSavedSlideshow(const SavedSlideshow &slideshow) const;
    BrowserItemSorter makeItemSorter() const;
    std::vector<BrowserItem> sortItems(std::vector<BrowserItem> items) const;
    std::vector<BrowserItem> sortBySemanticRank(std::vector<BrowserItem> items) const;
    std::vector<BrowserItem> sortInCatalogSetOrder(std::vector<BrowserItem> items,
                                                   const QString &setPath) const;
    // Item tests of the view.
    bool itemMatchesFacet(const SidebarFacet &facet, const BrowserItem &item,
                          const std::unordered_set<Uuid> &aiMediaItemIDs, bool aiCacheReady) const;
    std::vector<std::function<bool(const BrowserItem &)>>
    excludedFacetMatchers(const SidebarFacetSet &facets, const std::unordered_set<Uuid> &aiMediaItemIDs,
                          bool aiCacheReady) const;
    bool passesVisibility(const BrowserItem &item, const std::unordered_set<Uuid> &effectiveSelection) const;
    bool passesQuickFilter(const BrowserItem &item, CatalogQuickFilter filter) const;
    std::vector<BrowserItem> semanticCandidateItems(const SearchRequest &request) const;
    bool itemPassesSemanticCandidateFilter(const BrowserItem &item, const SearchRequest &request,
                                           const std::unordered_set<Uuid> *presentationItemIDs,
                                           const std::unordered_set<Uuid> &effectiveSelection) const;
    bool searchByMeaningByDefault() const;

private:
    void logDisplayedItemsBuild(double startUptime, const QString &folderIndexState) const;
    // Whether a list an open prepared still matches the view it would be installed in.
    bool acceptsPreparedDisplayedSnapshot(const BrowserDisplayedItemsSnapshot &snapshot, const BrowserItemSorter &sorter,
                                          std::int64_t expectedFileSizeRevision) const;
    // The displayed order as positions into items; texts collated for the session's items are
    // reused when the items are the session's own.
    std::vector<std::size_t> sortedPositions(std::span<const BrowserItem *const> items) const;
    std::vector<std::size_t> semanticRankPositions(std::span<const BrowserItem *const> items) const;
    std::vector<std::size_t> catalogSetPositions(std::span<const BrowserItem *const> items,
                                                 const QString &setPath) const;
    BrowserDisplayedItemsCache displayedItemsCache_;
    BrowserSortKey sortKey_ = BrowserSortKey::manual;
    bool sortAscending_ = true;
    std::uint64_t randomSortSeed_ = 0;
    QString lastFolderIndexState_ = QStringLiteral("n/a");
    mutable std::optional<SessionSortTexts> sessionSortTexts_;
};

} // namespace pondlark
