// The browser of one window: which session it shows, how the view is narrowed and sorted, what is
// selected, and the caches and revisions behind the items it shows. Main thread only.
#pragma once

// moc cannot parse the standard library's concepts, which some of these reach; it needs none of them.
#ifndef Q_MOC_RUN
#include "browser/BrowserCacheSourceKey.h"
#include "browser/BrowserDisplayedItemsCache.h"
#include "browser/BrowserItemSorter.h"
#include "browser/BrowserStateSnapshot.h"
#include "browser/BrowserViewMode.h"
#include "browser/DerivedItemCaches.h"
#include "browser/ItemIDSnapshot.h"
#include "browser/LastImportMembership.h"
#include "browser/MatrixNavigationCell.h"
#include "browser/SelectedItemResolver.h"
#include "browser/SmartBrowserEvaluationWorker.h"
#include "comparison/VisualSimilarityScanner.h"
#include "originals/FileVersions.h"
#include "presentations/PresentationBrowserItem.h"
#include "presentations/SavedSlideshow.h"
#include "search/SemanticQueryRanker.h"
#include "search/SemanticSearchEmbeddingCache.h"
#include "search/SemanticTextEncoderBox.h"
#endif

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

// "Showing 2 exact duplicate files in 1 group; skipped 1 unavailable item".
QString duplicateScanStatusText(std::int64_t duplicateCount, std::int64_t groupCount, std::int64_t skippedCount);
// "Showing 240 nearest visual matches to Beach from 299 checked; 0 indexed, 300 reused".
QString similarImageStatusText(const VisualSimilarityScanResult &result);

class CatalogBrowserModel : public QObject {
    Q_OBJECT

public:
    static constexpr std::int64_t displayedBuildLogThreshold = 50'000;

    // Settings come from the given defaults; the window's controllers pass the shared ones.
    CatalogBrowserModel(WindowStatusModel &status, CatalogDocumentSession &session, UserDefaults &defaults);
    CatalogBrowserModel(WindowStatusModel &status, CatalogDocumentSession &session);
    ~CatalogBrowserModel() override;

    WindowStatusModel &status() const { return *status_; }
    CatalogDocumentSession &session() const { return *session_; }
    void setSession(CatalogDocumentSession &session);
    // Replaces the session's items as this window's own edit; the caller refreshes afterwards.
    void commitItems(std::vector<BrowserItem> items);

    bool isPerformingLocalMutation() const { return isPerformingLocalMutation_; }
    void setPerformingLocalMutation(bool performing) { isPerformingLocalMutation_ = performing; }
    bool isBulkImporting() const { return isBulkImporting_; }
    void setBulkImporting(bool importing) { isBulkImporting_ = importing; }
    BrowserDisplayedItemsCache &displayedItemsCache() { return displayedItemsCache_; }

    // Sorting.
    BrowserSortKey sortKey() const { return sortKey_; }
    void setSortKey(BrowserSortKey key);
    bool sortAscending() const { return sortAscending_; }
    void setSortAscending(bool ascending);
    std::uint64_t randomSortSeed() const { return randomSortSeed_; }
    void setRandomSortSeed(std::uint64_t seed);
    void reshuffleRandomSort();

    // Originals.
    const std::unordered_map<Uuid, std::int64_t> &originalFileSizeByItemID() const
    {
        return originalFileSizeByItemID_;
    }
    void setOriginalFileSizeByItemID(std::unordered_map<Uuid, std::int64_t> sizes);
    std::int64_t originalFileSizeRevision() const { return originalFileSizeRevision_; }
    void setOriginalFileSizeRevision(std::int64_t revision);
    const std::unordered_set<Uuid> &missingOriginalFileItemIDs() const { return missingOriginalFileItemIDs_; }
    // Always raises missingOriginalRevision.
    void setMissingOriginalFileItemIDs(std::unordered_set<Uuid> ids);
    std::int64_t missingOriginalRevision() const { return missingOriginalRevision_; }
    std::int64_t availabilityGeneration() const { return availabilityGeneration_; }

    // View narrowing.
    const std::optional<Uuid> &activeSavedSlideshowID() const { return state_.activeSavedSlideshowID; }
    void setActiveSavedSlideshowID(std::optional<Uuid> id);
    const QString &searchQuery() const { return state_.searchQuery; }
    // Always raises searchQueryAssignmentRevision.
    void setSearchQuery(QString query);
    std::int64_t searchQueryAssignmentRevision() const { return searchQueryAssignmentRevision_; }
    const SidebarFacet &activeSidebarFacet() const { return state_.activeSidebarFacet; }
    // Always evaluates smart sets, also for the facet already active.
    void setActiveSidebarFacet(SidebarFacet facet);
    bool includesItemsInSubfolders() const { return includesItemsInSubfolders_; }
    void setIncludesItemsInSubfolders(bool includes);
    const QSet<QString> &disabledFileTypes() const { return state_.disabledFileTypes; }
    void setDisabledFileTypes(QSet<QString> types);
    const SidebarFacetSet &excludedSidebarFacets() const { return state_.excludedSidebarFacets; }
    void setExcludedSidebarFacets(SidebarFacetSet facets);
    const std::optional<CatalogQuickFilter> &quickFilter() const { return state_.quickFilter; }
    void setQuickFilter(std::optional<CatalogQuickFilter> filter);
    CatalogVisibilityMode visibilityMode() const { return state_.visibilityMode; }
    void setVisibilityMode(CatalogVisibilityMode mode);
    const std::unordered_set<Uuid> &hiddenItemIDs() const { return state_.hiddenItemIDs; }
    void setHiddenItemIDs(std::unordered_set<Uuid> ids);
    const std::unordered_set<Uuid> &duplicateItemIDs() const { return state_.duplicateItemIDs; }
    void setDuplicateItemIDs(std::unordered_set<Uuid> ids);
    const std::unordered_map<Uuid, QString> &duplicateGroupKeyByItemID() const
    {
        return state_.duplicateGroupKeyByItemID;
    }
    void setDuplicateGroupKeyByItemID(std::unordered_map<Uuid, QString> groups);
    const std::unordered_set<Uuid> &visualSimilarItemIDs() const { return state_.visualSimilarItemIDs; }
    void setVisualSimilarItemIDs(std::unordered_set<Uuid> ids);
    const std::unordered_map<Uuid, std::int64_t> &visualSimilarityRankByItemID() const
    {
        return state_.visualSimilarityRankByItemID;
    }
    void setVisualSimilarityRankByItemID(std::unordered_map<Uuid, std::int64_t> ranks);
    void setVisualSimilarityReference(std::optional<Uuid> itemID, std::optional<QString> title);

    // Smart sets.
    std::int64_t smartMembershipRevision() const { return smartMembershipRevision_; }
    bool smartEvaluationPending() const { return smartEvaluationPending_; }
    const std::unordered_set<Uuid> &smartMembershipIDs() const { return smartMembershipIDs_; }
    const std::optional<SmartBrowserEvaluationKey> &smartEvaluationKey() const { return smartEvaluationKey_; }
    // Absent unless the active facet is a smart set.
    std::optional<SmartBrowserEvaluationKey> currentSmartEvaluationKey() const;
    void evaluateSmartSets();
    // How many times smart sets were asked to evaluate; the evaluation itself follows the key.
    std::int64_t smartEvaluationRequestCount() const { return smartEvaluationRequestCount_; }

    // Search by meaning and the search defaults.
    const std::unordered_map<Uuid, QStringList> &cachedSemanticLabelsByItemID() const
    {
        return cachedSemanticLabelsByItemID_;
    }
    void setCachedSemanticLabelsByItemID(std::unordered_map<Uuid, QStringList> labels);
    const std::unordered_map<Uuid, std::int64_t> &semanticRankByItemID() const
    {
        return semanticRankByItemID_;
    }
    const std::optional<QString> &semanticRankQueryText() const { return semanticRankQueryText_; }
    void setSemanticRanks(std::unordered_map<Uuid, std::int64_t> ranks, std::optional<QString> queryText);
    const QString &lastSemanticRequestKey() const { return lastSemanticRequestKey_; }
    void setLastSemanticRequestKey(QString key) { lastSemanticRequestKey_ = std::move(key); }
    bool lastSearchByMeaningByDefault() const { return lastSearchByMeaningByDefault_; }
    const QString &lastObservedSearchMode() const { return lastObservedSearchMode_; }
    // Asks for the search by meaning of the current query to run again.
    void runSemanticSearch();

    // History.
    std::vector<BrowserStateSnapshot> browserStateBackStack;
    std::vector<BrowserStateSnapshot> browserStateForwardStack;

    // Derived caches.
    const std::unordered_set<Uuid> &cachedAIMediaItemIDs() const { return cachedAIMediaItemIDs_; }
    void setCachedAIMediaItemIDs(std::unordered_set<Uuid> ids, bool ready);
    bool isAIMediaCacheReady() const { return isAIMediaCacheReady_; }
    const std::optional<Uuid> &requestedAIMediaCacheBuildID() const { return requestedAIMediaCacheBuildID_; }
    void updateAIMediaMembership(const BrowserItem &item);
    const std::optional<DerivedItemCaches> &derivedItemCaches() const { return derivedItemCaches_; }
    // Installs caches built for the given key, with no build outstanding.
    void setDerivedItemCaches(std::optional<DerivedItemCaches> caches,
                              std::optional<BrowserCacheSourceKey> key);
    void setDerivedCachesPendingGeneration(std::optional<std::int64_t> generation);
    BrowserCacheSourceKey currentCacheSourceKey() const;
    bool derivedItemCachesAreCurrent() const;
    std::int64_t sidebarRevision() const { return sidebarRevision_; }

    // Search texts.
    const QString *cachedSearchText(const Uuid &id) const;
    const QString *cachedPathSearchText(const Uuid &id) const;
    QStringList cachedSemanticLabels(const Uuid &id) const;
    const std::unordered_map<Uuid, QString> &cachedSearchTextByItemID() const
    {
        return cachedSearchTextByItemID_;
    }
    const std::unordered_map<Uuid, QString> &cachedPathSearchTextByItemID() const
    {
        return cachedPathSearchTextByItemID_;
    }
    const std::optional<Uuid> &requestedSearchCacheBuildID() const { return requestedSearchCacheBuildID_; }
    const std::optional<BrowserCacheSourceKey> &searchCacheSourceKey() const { return searchCacheSourceKey_; }
    void clearSearchCacheSourceKey() { searchCacheSourceKey_.reset(); }
    void rebuildSearchCachesIfNeeded();
    void updateSearchTextCache(const BrowserItem &item);
    void updateSearchTextCaches(const std::unordered_set<Uuid> &changedItemIDs);

    // Import.
    const LastImportMembership &lastImportMembership() const { return lastImportMembership_; }
    void setLastImportMembership(LastImportMembership membership);

    // Selection and navigation.
    std::int64_t selectionGeneration() const { return selectionGeneration_; }
    const std::optional<Uuid> &selectedItemID() const { return selectedItemID_; }
    void setSelectedItemID(std::optional<Uuid> id);
    const std::unordered_set<Uuid> &selectedItemIDs() const { return selectedItemIDs_; }
    void setSelectedItemIDs(std::unordered_set<Uuid> ids);
    const std::optional<Uuid> &selectionAnchorItemID() const { return selectionAnchorItemID_; }
    void setSelectionAnchorItemID(std::optional<Uuid> id);
    const std::optional<Uuid> &scrollTargetItemID() const { return scrollTargetItemID_; }
    // A present value always raises scrollTargetSerial.
    void setScrollTargetItemID(std::optional<Uuid> id);
    std::int64_t scrollTargetSerial() const { return scrollTargetSerial_; }
    std::unordered_set<Uuid> effectiveSelectedItemIDs() const;
    void updateSelectionForFilters();
    void loadSelectedItemMetadata();

    BrowserViewMode viewMode() const { return viewMode_; }
    void setViewMode(BrowserViewMode mode);
    const std::optional<Uuid> &transientMetadataItemID() const { return transientMetadataItemID_; }
    const std::optional<BrowserItemMetadata> &transientSelectedMetadata() const
    {
        return transientSelectedMetadata_;
    }
    // The item whose embedded metadata is being loaded, while a load runs.
    const std::optional<Uuid> &metadataLoadingItemID() const { return metadataLoadingItemID_; }
    void setTransientMetadata(std::optional<Uuid> itemID, std::optional<BrowserItemMetadata> metadata,
                              std::optional<QString> loadError);
    void clearTransientMetadata();

    // The displayed items.
    BrowserDisplayedItemsSourceKey displayedItemsSourceKey() const;
    BrowserStateSnapshot captureBrowserState() const { return state_; }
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
    // What the window shows now, computed anew, not cached. previous: a snapshot whose memory the
    // result takes over, so that a recomputation need not map fresh memory for a large list.
    BrowserDisplayedItemsSnapshot computeDisplayedSnapshot(BrowserDisplayedItemsSnapshot previous);
    // The displayed items as pointers into the session, in their order.
    std::vector<const BrowserItem *> computeDisplayedItems(QString &folderIndexState);
    // The folder-index state of the last computation: "n/a", "hit" or "miss".
    const QString &lastFolderIndexState() const { return lastFolderIndexState_; }
    bool isUnfilteredCatalogView() const;
    bool isCurrentViewNarrowed() const;
    bool hasSearchQuery() const;
    const SavedSlideshow *activeSavedSlideshow() const;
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

    // Catalog changes and the derived caches.
    // The hook every edit ends in: revisions, smart sets, unsaved mark, cache rebuild, sidebar.
    void noteCatalogChanged();
    void refreshDerivedCachesIfNeeded();
    // Rebuilds even when the catalog's key is unchanged.
    void invalidateDerivedCaches();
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

    // Originals availability and file sizes.
    void refreshOriginalAvailability(bool includingFileSizes);
    // Also when no refresh runs: the status says the observations stay.
    void stopAvailabilityRefresh();
    void sortKeyDidChange();
    void setAvailabilityProgressText(std::optional<QString> text);
    // Present exactly while a refresh runs.
    const std::optional<QString> &availabilityProgressText() const { return availabilityProgressText_; }
    bool isAvailabilityRefreshing() const { return isAvailabilityRefreshing_; }
    bool hasOriginalFileSizeRefreshTask() const { return originalFileSizeRefreshTask_ != nullptr; }
    // The displayed items whose original can be opened; memoised per displayed key and missing set.
    std::unordered_set<Uuid> cachedOriginalAccessibility();
    std::unordered_set<Uuid> accessibleOriginalItemIDs(const std::vector<BrowserItem> &items) const;
    bool originalFileIsReachable(const BrowserItem &item) const;
    void recordMissingOriginals(const std::unordered_set<Uuid> &itemIDs);
    // A copy pointing at the spelling of the file that exists, when it differs; the catalog is
    // not changed.
    BrowserItem itemWithReachableOriginal(const BrowserItem &item) const;

    // Smart-set evaluation.
    // Queues at most one deferred evaluation, and only when the key moved.
    void scheduleSmartEvaluationIfNeeded();
    bool isSmartEvaluationCurrent() const;
    void showSmartSet(const Uuid &setID);
    void showOfflineMedia();
    bool hasSmartEvaluationTask() const { return smartEvaluationTaskRunning_; }
    const SmartBrowserEvaluationWorker &smartEvaluationWorker() const { return *smartEvaluationWorker_; }

    // Semantic ranks.
    struct SemanticSearchOutcome {
        std::unordered_map<Uuid, std::int64_t> rankByItemID;
        // Items the embedding cache holds; 0: the catalog has no usable semantic index.
        std::int64_t consideredCount = 0;
        std::optional<SemanticSearchEmbeddingCache> cache;
        std::unordered_map<Uuid, SemanticQueryRanker::ResultProvenance> provenanceByItemID;
    };
    enum class SearchMode { keyword, semantic, hybrid };
    // What one search task works on, all copies.
    struct SemanticSearchInputs {
        QString text;
        QUrl packageURL;
        QString modelID;
        std::unordered_set<Uuid> candidateIDs;
        std::vector<BrowserItem> candidates;
        std::shared_ptr<SemanticTextEncoderBox> encoderBox;
        std::optional<SemanticSearchEmbeddingCache> cache;
        SearchMode mode = SearchMode::semantic;
    };
    static constexpr std::int64_t semanticImageRankLimit = 240;
    static constexpr std::int64_t semanticHybridRankLimit = 240;
    static constexpr float semanticMinimumImageScore = 0.05F;
    // None: the encoder did not load or could not encode the text.
    static std::optional<SemanticSearchOutcome> computeSemanticOutcome(const SemanticSearchInputs &inputs,
                                                                       std::stop_token stop = {});
    static SemanticQueryRanker::RankMap semanticMetadataRanks(const QStringList &terms,
                                                              const std::vector<BrowserItem> &candidates,
                                                              const std::unordered_set<Uuid> &candidateIDs,
                                                              std::stop_token stop = {});
    void applySemanticOutcome(std::optional<SemanticSearchOutcome> outcome, const QString &text,
                              bool isImplicitSemantic, std::int64_t generation);
    void clearSemanticRanks();
    const std::unordered_map<Uuid, SemanticQueryRanker::ResultProvenance> &semanticRankProvenanceByItemID() const
    {
        return semanticRankProvenanceByItemID_;
    }
    const std::optional<QString> &semanticSearchStatus() const { return semanticSearchStatus_; }
    std::int64_t semanticSearchGeneration() const { return semanticSearchGeneration_; }
    bool hasSemanticSearchTask() const { return semanticSearchTask_ != nullptr; }
    const std::optional<SemanticSearchEmbeddingCache> &semanticEmbeddingCache() const
    {
        return semanticEmbeddingCache_;
    }
    // The search caches' invalidation drops the held cache with this.
    void setSemanticEmbeddingCache(std::optional<SemanticSearchEmbeddingCache> cache);
    // A new box, so that the next search loads from this source.
    void setSemanticTextEncoderSource(std::shared_ptr<const SemanticTextEncoderSource> source);

    // MARK: item selection
    void selectItem(std::optional<Uuid> id);
    void addItemToSelection(const Uuid &id);
    bool hasSelection() const;
    // The set when it is not empty, else the single id; a non-empty set wins even without the id.
    template <class ID>
    static std::unordered_set<ID> selectedItemIDSet(const std::unordered_set<ID> &set, const std::optional<ID> &id)
    {
        if (!set.empty())
            return set;
        if (id)
            return {*id};
        return {};
    }
    std::int64_t selectionCount() const;
    std::vector<std::size_t> selectedItemStorageIndices() const;
    std::optional<BrowserItem> resolveSelectedItem();
    std::optional<BrowserItem> previewedItem() const;
    std::optional<BrowserItem> mediaViewItem(const std::vector<BrowserItem> &displayedItems);
    std::optional<BrowserItem> applyTransientMetadata(std::optional<BrowserItem> item) const;
    BrowserViewMode browserViewMode() const;
    void selectAllVisible();
    std::optional<Uuid> selectionCandidateAfterRemoval(const std::unordered_set<Uuid> &removedIDs);
    void requestScroll(const Uuid &id);
    // Asks for the scroll on the next turn of the event loop, once the current update is done.
    void requestScrollLater(const Uuid &id);
    void setVisibleNavigationItems(std::vector<Uuid> ids, std::unordered_map<Uuid, std::int64_t> indexByID);
    const std::vector<Uuid> &visibleNavigationItemIDs() const { return visibleNavigationItemIDs_; }
    const std::unordered_map<Uuid, std::int64_t> &visibleNavigationIndexByItemID() const
    {
        return visibleNavigationIndexByItemID_;
    }
    std::optional<QString> currentViewRemovalLabel() const;
    const std::optional<Uuid> &browserReturnItemID() const { return browserReturnItemID_; }
    const std::optional<Uuid> &previewItemID() const { return previewItemID_; }
    void setPreviewItemID(std::optional<Uuid> id);
    // A newly installed catalog starts from these; nothing else sets them directly.
    void setBrowserReturnItemID(std::optional<Uuid> id) { assign(browserReturnItemID_, std::move(id)); }
    void setSavedSlideshowReturnItemID(std::optional<Uuid> id) { assign(savedSlideshowReturnItemID_, std::move(id)); }
    void clearVisualFeaturePrintCache() { assign(visualFeaturePrintCacheByItemID_, std::make_shared<FeaturePrintCache>()); }
    void noteSidebarChanged() { assign(sidebarRevision_, sidebarRevision_ + 1); }
    const std::optional<QString> &transientMetadataLoadError() const { return transientMetadataLoadError_; }

    // MARK: presentation entry selection and rows
    struct PresentationRows {
        std::vector<PresentationBrowserItem> rows;
        std::int64_t missingCount = 0;
    };
    PresentationRows presentationBrowserItems(const SavedSlideshow &slideshow) const;
    std::unordered_set<Uuid> activeSlideshowItemIDs() const;
    std::optional<SavedSlideshowItem> presentationEntryForItem(const Uuid &itemID) const;
    std::unordered_set<Uuid> effectiveSelectedPresentationEntryIDs() const;
    void selectPresentationEntry(const PresentationBrowserItem *row);
    void clearPresentationSelection();
    bool selectionIsInActivePresentation() const;
    void rememberSavedSlideshowReturnItem();
    void returnFromSavedSlideshow();
    const std::optional<Uuid> &selectedPresentationEntryID() const { return selectedPresentationEntryID_; }
    const std::unordered_set<Uuid> &selectedPresentationEntryIDs() const { return selectedPresentationEntryIDs_; }
    const std::optional<Uuid> &presentationSelectionAnchorEntryID() const
    {
        return presentationSelectionAnchorEntryID_;
    }
    const std::optional<Uuid> &presentationScrollTargetEntryID() const { return presentationScrollTargetEntryID_; }
    const std::optional<Uuid> &presentationScrollAnchorEntryID() const { return presentationScrollAnchorEntryID_; }
    void setPresentationScrollAnchorEntryID(std::optional<Uuid> id);
    // The presentation views' bindings.
    void setSelectedPresentationEntryID(std::optional<Uuid> id) { assign(selectedPresentationEntryID_, std::move(id)); }
    void setSelectedPresentationEntryIDs(std::unordered_set<Uuid> ids)
    {
        assign(selectedPresentationEntryIDs_, std::move(ids));
    }
    void setPresentationSelectionAnchorEntryID(std::optional<Uuid> id)
    {
        assign(presentationSelectionAnchorEntryID_, std::move(id));
    }
    void setPresentationScrollTargetEntryID(std::optional<Uuid> id)
    {
        assign(presentationScrollTargetEntryID_, std::move(id));
    }
    const std::optional<Uuid> &savedSlideshowReturnItemID() const { return savedSlideshowReturnItemID_; }

    // MARK: keyboard navigation
    static constexpr std::int64_t pageStep = 36;
    void moveSelection(std::int64_t step, bool extend);
    bool moveMatrixSelection(MatrixDirection direction, bool extend);
    void moveSelectionToEdge(bool toStart);
    void navigateToItem(const Uuid &id, bool extend);
    void navigateToPresentationEntry(const PresentationBrowserItem &row,
                                     const std::vector<PresentationBrowserItem> &rows, bool extend);
    std::optional<Uuid> visibleNavigationNeighbor(std::int64_t step) const;
    void extendPresentationSelection(const PresentationBrowserItem &target,
                                     const std::vector<PresentationBrowserItem> &rows);
    std::vector<MatrixNavigationCell> matrixNavigationCells() const;
    static std::optional<MatrixNavigationCell> matrixNeighbor(MatrixDirection direction,
                                                              const MatrixNavigationCell &current,
                                                              const std::vector<MatrixNavigationCell> &cells);
    void extendMatrixSelection(const MatrixNavigationCell &target, const std::vector<MatrixNavigationCell> &cells);

    // MARK: quick filters and hide/show
    void applyQuickFilter(CatalogQuickFilter filter);
    void showMissingOriginals();
    void showAllItems(const QString &statusText);
    void setVisibilityMode(CatalogVisibilityMode mode, const QString &statusText);
    void hideSelected();
    void setSidebarFacetExcluded(const SidebarFacet &facet, bool excluded);
    void clearVisualSimilarity();
    void forgetRemovedItems(const std::unordered_set<Uuid> &removedIDs);
    using FeaturePrintCache = std::unordered_map<Uuid, VisualFeaturePrintCacheRecord>;
    const FeaturePrintCache &visualFeaturePrintCacheByItemID() const { return *visualFeaturePrintCacheByItemID_; }

    // MARK: browser state history
    void changeBrowserState(const QString &statusText, const std::function<void()> &mutation);
    void goBack();
    void goForward();
    void restoreBrowserState(const BrowserStateSnapshot &snapshot);

    // MARK: exact duplicate scan
    void findExactDuplicates();
    void applyDuplicateScanResult(const ItemIDSnapshot &scannedItemIDs,
                                  const ExactDuplicateScanResult &result);

    // MARK: similar-image search
    // The maker of feature prints the search uses; without one every print is reported as
    // impossible to make.
    void setFeaturePrintGenerator(std::shared_ptr<const FeaturePrintGenerator> generator);
    void findSimilarToSelection();
    void findSimilarImages(const Uuid &referenceID);
    void applySimilarImageResult(const ItemIDSnapshot &scannedItemIDs,
                                 const VisualSimilarityOutcome &outcome);

    // MARK: file-date backfill
    void backfillFileDates();
    void reportFileDateBackfillProgress(std::int64_t processed, std::int64_t total);
    void applyFileDateBackfill(const ItemIDSnapshot &scannedItemIDs,
                               const std::vector<FileDateBackfillUpdate> &updates, std::int64_t skippedCount);

    // MARK: Last Import view
    void showLastImport();
    struct ImportedSelection {
        std::int64_t distinctCount = 0;
        std::vector<Uuid> displayedIDs;
    };
    ImportedSelection selectImportedItems(const std::vector<Uuid> &ids);
    void clearLastImportMembership();

    // MARK: view modes and media view
    void switchViewMode(BrowserViewMode mode);
    std::optional<BrowserViewMode> nextViewMode(const std::vector<BrowserViewMode> &modes) const;
    void enterMediaView(const Uuid &id);
    void closeMediaView();
    std::optional<BrowserItem> mediaViewTargetItem();
    void setViewModeWithoutAnimation(BrowserViewMode mode);
    bool usesMatrixNavigation() const;
    BrowserViewMode previousBrowserViewMode() const { return previousBrowserViewMode_; }
    void setPreviousBrowserViewMode(BrowserViewMode mode) { assign(previousBrowserViewMode_, mode); }
    const std::optional<Uuid> &mediaEntryItemID() const { return mediaEntryItemID_; }
    void setMediaEntryItemID(std::optional<Uuid> id) { assign(mediaEntryItemID_, std::move(id)); }
    const std::optional<CatalogTime> &presenterSessionStartedAt() const { return presenterSessionStartedAt_; }
    void setPresenterSessionStartedAt(std::optional<CatalogTime> at);

    // MARK: label caches and matrix cells
    void mergeSemanticLabels(const std::unordered_map<Uuid, QStringList> &labels);
    void invalidateSearchCaches();
    static std::vector<MatrixNavigationCell> presentationMatrixCells(const SavedSlideshow &slideshow,
                                                                     const std::vector<PresentationBrowserItem> &rows);

Q_SIGNALS:
    void objectWillChange();
    // The search by meaning should run again for the current query.
    void semanticSearchRequested();

private:
    template <class T> void assign(T &field, std::type_identity_t<T> value)
    {
        Q_EMIT objectWillChange();
        field = std::move(value);
    }
    void subscribeToSession();
    void handleDefaultsChanged();
    void applyOriginalObservations();
    void noteLastImportChanged();
    void refreshLastImportPresence();
    void pruneSelectionToDisplayedItems();
    void logDisplayedItemsBuild(double startUptime, const QString &folderIndexState) const;
    bool searchByMeaningByDefault() const;
    // The displayed order as positions into items; texts collated for the session's items are
    // reused when the items are the session's own.
    std::vector<std::size_t> sortedPositions(std::span<const BrowserItem *const> items) const;
    std::vector<std::size_t> semanticRankPositions(std::span<const BrowserItem *const> items) const;
    std::vector<std::size_t> catalogSetPositions(std::span<const BrowserItem *const> items,
                                                 const QString &setPath) const;

    void applySearchCacheBuild(const Uuid &buildID, std::unordered_map<Uuid, QString> texts,
                               std::unordered_map<Uuid, QString> pathTexts);
    void patchSearchTexts(const BrowserItem &item);

    WindowStatusModel *status_;
    CatalogDocumentSession *session_;
    UserDefaults &defaults_;
    bool isPerformingLocalMutation_ = false;
    std::vector<QMetaObject::Connection> sessionSyncConnections_;
    BrowserDisplayedItemsCache displayedItemsCache_;

    BrowserSortKey sortKey_ = BrowserSortKey::manual;
    bool sortAscending_ = true;
    std::uint64_t randomSortSeed_ = 0;

    std::unordered_map<Uuid, std::int64_t> originalFileSizeByItemID_;
    std::unordered_set<Uuid> missingOriginalFileItemIDs_;
    std::int64_t missingOriginalRevision_ = 0;
    std::int64_t originalFileSizeRevision_ = 0;
    std::int64_t availabilityGeneration_ = 0;

    BrowserStateSnapshot state_;
    std::int64_t searchQueryAssignmentRevision_ = 0;
    bool includesItemsInSubfolders_ = true;

    std::int64_t smartMembershipRevision_ = 0;
    bool smartEvaluationPending_ = false;
    std::unordered_set<Uuid> smartMembershipIDs_;
    std::optional<SmartBrowserEvaluationKey> smartEvaluationKey_;
    std::int64_t smartEvaluationRequestCount_ = 0;

    std::unordered_map<Uuid, QStringList> cachedSemanticLabelsByItemID_;
    std::unordered_map<Uuid, std::int64_t> semanticRankByItemID_;
    QString lastSemanticRequestKey_;
    std::optional<QString> semanticRankQueryText_;
    bool lastSearchByMeaningByDefault_ = false;
    std::shared_ptr<void> searchByMeaningObserver_;
    QString lastObservedSearchMode_;

    std::unordered_set<Uuid> cachedAIMediaItemIDs_;
    bool isAIMediaCacheReady_ = false;
    std::optional<Uuid> requestedAIMediaCacheBuildID_;
    std::unordered_map<Uuid, QString> cachedSearchTextByItemID_;
    std::unordered_map<Uuid, QString> cachedPathSearchTextByItemID_;
    std::optional<Uuid> requestedSearchCacheBuildID_;
    // Texts patched since the requested build captured the items; laid over its result.
    std::unordered_map<Uuid, std::pair<QString, QString>> searchTextPatchesSinceBuild_;
    std::optional<BrowserCacheSourceKey> derivedMetadataCacheSourceKey_;
    std::optional<DerivedItemCaches> derivedItemCaches_;
    std::optional<std::int64_t> derivedCachesPendingGeneration_;
    std::optional<BrowserCacheSourceKey> searchCacheSourceKey_;
    std::int64_t sidebarRevision_ = 0;

    LastImportMembership lastImportMembership_;
    bool isBulkImporting_ = false;

    std::int64_t selectionGeneration_ = 0;
    std::optional<Uuid> selectedItemID_;
    std::unordered_set<Uuid> selectedItemIDs_;
    std::optional<Uuid> selectionAnchorItemID_;
    std::optional<Uuid> scrollTargetItemID_;
    std::int64_t scrollTargetSerial_ = 0;
    SelectedItemResolver selectedItemResolver_;

    BrowserViewMode viewMode_ = BrowserViewMode::thumbnails;
    std::optional<Uuid> metadataLoadingItemID_;
    std::optional<Uuid> transientMetadataItemID_;
    std::optional<BrowserItemMetadata> transientSelectedMetadata_;
    std::optional<QString> transientMetadataLoadError_;

    QString lastFolderIndexState_ = QStringLiteral("n/a");

    // The collated texts of one text sort key for the session's items, in session order: a sort
    // of the same items by the same key, in either direction or of any subset, collates nothing.
    struct SessionSortTexts {
        Uuid sessionID;
        std::int64_t itemsRevision = 0;
        BrowserSortKey sortKey = BrowserSortKey::manual;
        std::vector<std::optional<BrowserSortText>> texts;
        BrowserSortTextRanks ranks;
    };
    mutable std::optional<SessionSortTexts> sessionSortTexts_;
    // The cached search texts of the session's items, in session order (null: none cached): a
    // search reads them by position instead of a hash lookup per item and word. Every change of
    // the text caches raises the generation.
    struct SessionSearchTexts {
        Uuid sessionID;
        std::int64_t itemsRevision = 0;
        std::int64_t generation = 0;
        std::vector<const QString *> texts;
        std::vector<const QString *> pathTexts;
    };
    std::optional<SessionSearchTexts> sessionSearchTexts_;
    std::int64_t searchTextGeneration_ = 0;
    const SessionSearchTexts &sessionSearchTexts();

    // Catalog changes and the derived caches.
    struct DerivedCacheBuildRequest {
        std::int64_t generation = 0;
        std::optional<DerivedItemCaches> previousCaches;
        QStringList newFolderPaths;
        std::vector<BrowserItem> appendedItems;
        std::unordered_set<Uuid> previousAIMediaItemIDs;
        QStringList catalogSetLibrary;
        QStringList catalogFolderLibrary;
        // Only a full build reads the items; an incremental one has its appended items.
        std::shared_ptr<const std::vector<BrowserItem>> items;
        std::int64_t itemCount = 0;
        double requestedAtUptime = 0;
        bool incremental = false;
    };
    DerivedCacheBuildRequest derivedCacheBuildRequest(std::int64_t generation, bool withItems = true) const;
    void startDerivedCacheBuild(DerivedCacheBuildRequest request);
    void applyDerivedCacheBuild(std::int64_t generation, DerivedItemCaches caches,
                                std::unordered_set<Uuid> aiMediaItemIDs, double requestedAtUptime,
                                std::int64_t itemCount, bool incremental);
    void importViewSyncDidFinish();
    std::int64_t derivedCacheGeneration_ = 0;
    QStringList cachedCatalogSetPaths_;
    QStringList cachedCatalogFolderPaths_;
    QStringList cachedLabelNames_;
    bool importViewSyncPending_ = false;

    // Originals availability and file sizes.
    struct AvailabilityRefreshResult {
        std::unordered_map<Uuid, SmartOriginalObservation> observations;
        std::unordered_map<Uuid, std::int64_t> fileSizes;
        std::unordered_set<Uuid> missingIDs;
        std::int64_t unknownCount = 0;
        std::int64_t resultCount = 0;
        bool cancelled = false;
    };
    struct AvailabilityRefreshRequest {
        std::int64_t generation = 0;
        Uuid sessionID;
        std::int64_t itemsRevision = 0;
        std::int64_t availabilityRevision = 0;
        std::int64_t itemCount = 0;
        bool includingFileSizes = false;
    };
    void availabilityProgressTick(const AvailabilityRefreshRequest &request, std::int64_t done);
    void applyAvailabilityRefresh(const AvailabilityRefreshRequest &request, AvailabilityRefreshResult result);
    std::optional<QString> availabilityProgressText_;
    bool isAvailabilityRefreshing_ = false;
    std::shared_ptr<std::stop_source> originalFileSizeRefreshTask_;
    struct OriginalAccessibleCache {
        BrowserDisplayedItemsSourceKey key;
        std::int64_t missingRevision = 0;
        std::unordered_set<Uuid> ids;
    };
    std::optional<OriginalAccessibleCache> originalAccessibleCache_;

    // Smart-set evaluation.
    void smartEvaluationDidFinish(const SmartBrowserEvaluationKey &key, std::unordered_set<Uuid> members);
    void showFacetWithFiltersCleared(SidebarFacet facet);
    bool smartEvaluationTaskRunning_ = false;
    bool smartEvaluationEnqueued_ = false;
    std::unique_ptr<SmartBrowserEvaluationWorker> smartEvaluationWorker_ =
        std::make_unique<SmartBrowserEvaluationWorker>();

    // Semantic ranks.
    void refuseSemanticSearch(const QString &message, bool isImplicitSemantic);
    SearchMode currentSearchMode() const;
    std::unordered_map<Uuid, SemanticQueryRanker::ResultProvenance> semanticRankProvenanceByItemID_;
    std::optional<QString> semanticSearchStatus_;
    std::shared_ptr<std::stop_source> semanticSearchTask_;
    std::int64_t semanticSearchGeneration_ = 0;
    std::optional<SemanticSearchEmbeddingCache> semanticEmbeddingCache_;
    std::shared_ptr<SemanticTextEncoderBox> semanticTextEncoderBox_ =
        std::make_shared<SemanticTextEncoderBox>(SemanticTextEncoderSource::installed());
    // Selection, presentation entries and view modes of the browser commands.
    std::optional<Uuid> browserReturnItemID_;
    std::optional<Uuid> previewItemID_;
    std::vector<Uuid> visibleNavigationItemIDs_;
    std::unordered_map<Uuid, std::int64_t> visibleNavigationIndexByItemID_;
    std::optional<Uuid> selectedPresentationEntryID_;
    std::unordered_set<Uuid> selectedPresentationEntryIDs_;
    std::optional<Uuid> presentationSelectionAnchorEntryID_;
    std::optional<Uuid> presentationScrollTargetEntryID_;
    std::optional<Uuid> presentationScrollAnchorEntryID_;
    std::optional<Uuid> savedSlideshowReturnItemID_;
    BrowserViewMode previousBrowserViewMode_ = BrowserViewMode::thumbnails;
    std::optional<Uuid> mediaEntryItemID_;
    std::optional<CatalogTime> presenterSessionStartedAt_;
    // Shared with the searches that run over it; written in place only while no search holds it.
    std::shared_ptr<FeaturePrintCache> visualFeaturePrintCacheByItemID_ = std::make_shared<FeaturePrintCache>();
    FeaturePrintCache &writableFeaturePrintCache();
    std::shared_ptr<const FeaturePrintGenerator> featurePrintGenerator_;
    void selectEntriesOfRows(const std::vector<PresentationBrowserItem> &rows,
                             const std::unordered_set<Uuid> &entryIDs);
    const PresentationBrowserItem *rowOfEntry(const std::vector<PresentationBrowserItem> &rows,
                                              const Uuid &entryID) const;
    void noteDatesBackfilled();
    void stepThroughHistory(std::vector<BrowserStateSnapshot> &from, std::vector<BrowserStateSnapshot> &to,
                            const QString &emptyText, const QString &doneText);
    // Back to the whole catalog or another facet: no search text, file types or excluded facets,
    // and, when asked, no presentation.
    void clearViewNarrowing(const SidebarFacet &facet, bool leavesPresentation);
    std::shared_ptr<const PresentationRows> sharedPresentationRows(const SavedSlideshow &slideshow) const;
    struct PresentationRowsCache {
        Uuid sessionID;
        std::int64_t itemsRevision = 0;
        SavedSlideshow slideshow;
        std::shared_ptr<const PresentationRows> rows;
    };
    mutable std::optional<PresentationRowsCache> presentationRowsCache_;
    // The displayed revision and selection generation at which every selected item was displayed.
    std::optional<std::pair<std::int64_t, std::int64_t>> selectionKnownDisplayed_;
    // Ends the window's work; false, with the cancellation sentence, when the catalog changed.
    bool finishLongCommand(const ItemIDSnapshot &scannedItemIDs, const QString &name);
};

} // namespace pondlark
