// The session's items as a window's browser reads them: the derived caches (folders, sets,
// labels, generated media), the search texts of the items and the revisions they are built at.
// One part of CatalogBrowserModel, which owns it; main thread only.
#pragma once

#include "browser/BrowserModelPart.h"
#include "browser/BrowserCacheSourceKey.h"
#include "browser/DerivedItemCaches.h"
#include "browser/FoldedSearchTextTable.h"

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

class BrowserSessionItems : public BrowserModelPart {
    // The model starts, resets and ends the part it owns.
    friend class CatalogBrowserModel;

public:
    // The cached search texts of the session's items, in session order (none: none cached): a
    // search reads them by position instead of a lookup per item and word. Every change of the
    // text caches raises the generation, and texts read before it are not valid after.
    struct SessionSearchTexts {
        Uuid sessionID;
        std::int64_t itemsRevision = 0;
        std::int64_t generation = 0;
        const FoldedSearchTextTable *table = nullptr;
        std::vector<std::uint32_t> entries;
        // The folded catalog sets, never null: made from the items' lists as they are now, so
        // that a change of sets alone leaves every cached text as it is.
        std::vector<const std::string *> catalogSetTexts;
        std::optional<std::string_view> text(std::size_t position) const { return table->text(entries[position]); }
        std::optional<std::string_view> pathText(std::size_t position) const
        {
            return table->pathText(entries[position]);
        }
    };

private:
    // Catalog changes and the derived caches.
    struct DerivedCacheBuildRequest {
        std::int64_t generation = 0;
        std::optional<DerivedItemCaches> previousCaches;
        QStringList newFolderPaths;
        std::vector<BrowserItem> appendedItems;
        std::unordered_set<Uuid> previousAIMediaItemIDs;
        QStringList catalogSetLibrary;
        QStringList catalogFolderLibrary;
        // Only a full build reads the items, from a copy other work holds or else from the
        // fields filled for this build alone; an incremental build has its appended items.
        std::shared_ptr<const std::vector<BrowserItem>> items;
        std::shared_ptr<std::vector<DerivedItemFields>> filledInputs;
        std::int64_t itemCount = 0;
        double requestedAtUptime = 0;
        bool incremental = false;
    };

public:
    explicit BrowserSessionItems(CatalogBrowserModel &model);
    // Derived caches.
    const std::unordered_set<Uuid> &cachedAIMediaItemIDs() const { return cachedAIMediaItemIDs_; }
    void setCachedAIMediaItemIDs(std::unordered_set<Uuid> ids, bool ready);
    bool isAIMediaCacheReady() const { return isAIMediaCacheReady_; }
    // Whether updateAIMediaMembership keeps the set right by itself: the set is made, or a
    // derived-cache build is in flight, over whose set the patches made since its copy are laid.
    // A set still being made by no derived build would replace them.
    bool aiMediaSetTakesPatches() const { return isAIMediaCacheReady_ || derivedCachesPendingGeneration_; }
    const std::optional<Uuid> &requestedAIMediaCacheBuildID() const { return requestedAIMediaCacheBuildID_; }
    void updateAIMediaMembership(const BrowserItem &item);
    // The same with itemCountsAsAIMedia decided by the caller.
    void updateAIMediaMembership(const BrowserItem &item, bool countsAsAIMedia);
    const std::optional<DerivedItemCaches> &derivedItemCaches() const { return derivedItemCaches_; }
    // Installs caches built for the given key, with no build outstanding.
    void setDerivedItemCaches(std::optional<DerivedItemCaches> caches,
                              std::optional<BrowserCacheSourceKey> key);
    void setDerivedCachesPendingGeneration(std::optional<std::int64_t> generation);
    BrowserCacheSourceKey currentCacheSourceKey() const;
    bool derivedItemCachesAreCurrent() const;
    std::int64_t sidebarRevision() const { return sidebarRevision_; }
    // Search texts, folded, as UTF-8.
    std::optional<std::string_view> cachedSearchText(const Uuid &id) const { return searchTexts_.text(id); }
    std::optional<std::string_view> cachedPathSearchText(const Uuid &id) const
    {
        return searchTexts_.pathText(id);
    }
    // How many items have a cached word text.
    std::size_t cachedSearchTextCount() const { return searchTexts_.size(); }
    const std::optional<Uuid> &requestedSearchCacheBuildID() const { return requestedSearchCacheBuildID_; }
    const std::optional<BrowserCacheSourceKey> &searchCacheSourceKey() const { return searchCacheSourceKey_; }
    void clearSearchCacheSourceKey() { searchCacheSourceKey_.reset(); }
    void rebuildSearchCachesIfNeeded();
    void updateSearchTextCache(const BrowserItem &item);
    void updateSearchTextCaches(const std::unordered_set<Uuid> &changedItemIDs);
    // The same for the items at these positions of the session's items; without pathsChanged,
    // only their word texts are made again (an edit of fields neither the path texts nor the AI
    // media hold: no metadata).
    void updateSearchTextCaches(const std::vector<std::size_t> &sessionPositions, bool pathsChanged);
    void refreshDerivedCachesIfNeeded();
    // Takes current derived lists over to the session's new change revision, for an edit that
    // changed none of the fields they are made from.
    void keepDerivedCachesCurrent();
    // Rebuilds even when the catalog's key is unchanged.
    void invalidateDerivedCaches();
    // After an edit of the items' catalog sets or the set library alone, over lists that were
    // current before it (derivedItemCachesAreCurrent): only the set list is built again, from the
    // items' sets; the folder and label parts and the AI-media set stay. Otherwise, or with the
    // switch off, the same as refreshDerivedCachesIfNeeded.
    void refreshCatalogSetCaches(bool cachesWereCurrent);
    bool rebuildsCatalogSetListAlone() const { return rebuildsCatalogSetListAlone_; }
    void setRebuildsCatalogSetListAlone(bool alone) { rebuildsCatalogSetListAlone_ = alone; }
    // After an import batch was appended and its folders added to the folder library;
    // cachesWereCurrent is derivedItemCachesAreCurrent as it was before the batch.
    void noteItemsAppended(const std::vector<BrowserItem> &appendedItems, const QStringList &newFolderPaths,
                           bool cachesWereCurrent);
    // Requests coalesce into the one pending sync.
    void scheduleImportViewSync(std::int64_t delayNanoseconds);
    bool isImportViewSyncPending() const { return importViewSyncPending_; }
    void rebuildAIMediaCache();
    void publishDerivedCacheLists(const DerivedItemCaches &caches);
    std::int64_t derivedCacheGeneration() const { return derivedCacheGeneration_; }
    const std::optional<std::int64_t> &derivedCachesPendingGeneration() const
    {
        return derivedCachesPendingGeneration_;
    }
    const std::optional<BrowserCacheSourceKey> &derivedMetadataCacheSourceKey() const
    {
        return derivedMetadataCacheSourceKey_;
    }
    const QStringList &cachedCatalogSetPaths() const { return cachedCatalogSetPaths_; }
    const QStringList &cachedCatalogFolderPaths() const { return cachedCatalogFolderPaths_; }
    const QStringList &cachedLabelNames() const { return cachedLabelNames_; }
    void noteSidebarChanged() { assign(sidebarRevision_, sidebarRevision_ + 1); }
    void invalidateSearchCaches();
    const SessionSearchTexts &sessionSearchTexts();
    // The fewest changed items whose search texts are made on several threads; below it, on the
    // calling thread alone.
    std::size_t parallelSearchTextMinimum() const { return parallelSearchTextMinimum_; }
    void setParallelSearchTextMinimum(std::size_t minimum) { parallelSearchTextMinimum_ = minimum; }

private:
    void applySearchCacheBuild(const Uuid &buildID, FoldedSearchTextTable texts);
    void patchSearchTexts(const BrowserItem &item);
    void installSearchTexts(const BrowserItem &item, std::string text, std::optional<std::string> pathText,
                            bool countsAsAIMedia);
    std::unordered_set<Uuid> cachedAIMediaItemIDs_;
    bool isAIMediaCacheReady_ = false;
    // AI-media verdicts patched since the pending derived build copied the items; laid over its set.
    std::unordered_map<Uuid, bool> aiMediaPatchesSinceBuild_;
    std::optional<Uuid> requestedAIMediaCacheBuildID_;
    FoldedSearchTextTable searchTexts_;
    std::optional<Uuid> requestedSearchCacheBuildID_;
    // Texts patched since the requested build captured the items; laid over its result.
    std::unordered_map<Uuid, std::pair<std::string, std::string>> searchTextPatchesSinceBuild_;
    std::optional<BrowserCacheSourceKey> derivedMetadataCacheSourceKey_;
    std::optional<DerivedItemCaches> derivedItemCaches_;
    std::optional<std::int64_t> derivedCachesPendingGeneration_;
    std::optional<BrowserCacheSourceKey> searchCacheSourceKey_;
    std::int64_t sidebarRevision_ = 0;
    std::optional<SessionSearchTexts> sessionSearchTexts_;
    struct SetListHash {
        std::size_t operator()(const QStringList &list) const { return qHash(list); }
    };
    // Each distinct set list of the items, folded once; node-based, so the resolved texts keep
    // pointing at their entries while it grows.
    std::unordered_map<QStringList, std::string, SetListHash> foldedCatalogSetTexts_;
    std::int64_t searchTextGeneration_ = 0;
    bool rebuildsCatalogSetListAlone_ = true;
    std::size_t parallelSearchTextMinimum_ = 2'000;
    DerivedCacheBuildRequest derivedCacheBuildRequest(std::int64_t generation, bool withItems = true);
    void startDerivedCacheBuild(DerivedCacheBuildRequest request);
    void applyDerivedCacheBuild(std::int64_t generation, DerivedItemCaches caches,
                                std::unordered_set<Uuid> aiMediaItemIDs, double requestedAtUptime,
                                std::int64_t itemCount, bool incremental);
    void applyCatalogSetCacheBuild(std::int64_t generation, DerivedItemCaches setsOnly, double requestedAtUptime,
                                   std::int64_t itemCount);
    void importViewSyncDidFinish();
    std::int64_t derivedCacheGeneration_ = 0;
    QStringList cachedCatalogSetPaths_;
    QStringList cachedCatalogFolderPaths_;
    QStringList cachedLabelNames_;
    bool importViewSyncPending_ = false;
};

} // namespace pondlark
