// The browser of one window: which session it shows, its smart sets, Last Import and view modes,
// and the parts it composes (the session's items and caches, the filters, the displayed items,
// the selection, the presentation selection, the history, the scans and the ranks of a search by
// meaning). Every part announces its changes through objectWillChange. Main thread only.
#pragma once

// moc cannot parse the standard library's concepts, which some of these reach; it needs none of them.
#ifndef Q_MOC_RUN
#include "browser/BrowserSessionItems.h"
#include "browser/BrowserDisplayedItems.h"
#include "browser/BrowserViewFilters.h"
#include "browser/BrowserSelection.h"
#include "browser/BrowserPresentationSelection.h"
#include "browser/BrowserHistory.h"
#include "browser/BrowserScans.h"
#include "browser/BrowserSemanticRanks.h"
#include "browser/BrowserCacheSourceKey.h"
#include "browser/BrowserDisplayedItemsCache.h"
#include "browser/BrowserItemSorter.h"
#include "browser/BrowserSessionInstall.h"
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

class CatalogBrowserModel : public QObject {
    Q_OBJECT

public:
    // Settings come from the given defaults; the window's controllers pass the shared ones.
    CatalogBrowserModel(WindowStatusModel &status, CatalogDocumentSession &session, UserDefaults &defaults);
    CatalogBrowserModel(WindowStatusModel &status, CatalogDocumentSession &session);
    ~CatalogBrowserModel() override;
    WindowStatusModel &status() const { return *status_; }
    CatalogDocumentSession &session() const { return *session_; }
    UserDefaults &defaults() const { return defaults_; }
    void setSession(CatalogDocumentSession &session);
    // Replaces the session's items as this window's own edit; the caller refreshes afterwards.
    void commitItems(std::vector<BrowserItem> items);
    // Starts the view of the session just set from the whole catalog, with nothing narrowed,
    // selected but the first item, remembered or cached from the catalog shown before.
    void installSession(BrowserSessionInstall install);
    bool isPerformingLocalMutation() const { return isPerformingLocalMutation_; }
    void setPerformingLocalMutation(bool performing) { isPerformingLocalMutation_ = performing; }
    bool isBulkImporting() const { return isBulkImporting_; }
    void setBulkImporting(bool importing) { isBulkImporting_ = importing; }
    // Said during a write of the session's items, before it commits: the write leaves the number
    // of items and every item's identifier, file and stored original status as they were, which
    // is all the originals' missing set and sizes are made from. Its commit then keeps the ones
    // made before it instead of passing over every item again.
    void noteItemsWriteKeepsOriginals();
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
    // Import.
    const LastImportMembership &lastImportMembership() const { return lastImportMembership_; }
    void setLastImportMembership(LastImportMembership membership);
    BrowserViewMode viewMode() const { return viewMode_; }
    void setViewMode(BrowserViewMode mode);
    // Catalog changes and the derived caches.
    // The hook every edit ends in: revisions, smart sets, unsaved mark, cache rebuild, sidebar.
    // After an edit of the session's items. derivedCacheInputsChanged false says the edit left
    // every field the derived lists read, so lists that were current stay current unbuilt.
    void noteCatalogChanged(bool derivedCacheInputsChanged = true);
    // The same after an edit that changed the items' catalog sets or the set library and no other
    // field the derived lists read; cachesWereCurrent is sessionItems().derivedItemCachesAreCurrent()
    // as it was before the edit. Current lists then build their set list alone again.
    void noteCatalogSetsChanged(bool cachesWereCurrent);
    // Smart-set evaluation.
    // Queues at most one deferred evaluation, and only when the key moved.
    void scheduleSmartEvaluationIfNeeded();
    bool isSmartEvaluationCurrent() const;
    void showSmartSet(const Uuid &setID);
    void showOfflineMedia();
    bool hasSmartEvaluationTask() const { return smartEvaluationTaskRunning_; }
    const SmartBrowserEvaluationWorker &smartEvaluationWorker() const { return *smartEvaluationWorker_; }
    BrowserViewMode browserViewMode() const;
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

    // The parts of the browser, each with one job; the views reach them through these.
    BrowserSessionItems &sessionItems() { return sessionItems_; }
    const BrowserSessionItems &sessionItems() const { return sessionItems_; }
    BrowserDisplayedItems &displayed() { return displayed_; }
    const BrowserDisplayedItems &displayed() const { return displayed_; }
    BrowserViewFilters &filters() { return filters_; }
    const BrowserViewFilters &filters() const { return filters_; }
    BrowserSelection &selection() { return selection_; }
    const BrowserSelection &selection() const { return selection_; }
    BrowserPresentationSelection &presentationSelection() { return presentationSelection_; }
    const BrowserPresentationSelection &presentationSelection() const { return presentationSelection_; }
    BrowserHistory &history() { return history_; }
    const BrowserHistory &history() const { return history_; }
    BrowserScans &scans() { return scans_; }
    const BrowserScans &scans() const { return scans_; }
    BrowserSemanticRanks &semanticRanks() { return semanticRanks_; }
    const BrowserSemanticRanks &semanticRanks() const { return semanticRanks_; }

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
    // The steps of every catalog-changed hook, with the derived caches refreshed as given.
    void noteCatalogChangedRefreshing(const std::function<void()> &refreshDerivedCaches);
    void applyOriginalObservations();
    // Whether the commit under way is a write noted as keeping the originals, right after the
    // observations were applied to the items as they were before it; it then takes them over.
    bool keepsAppliedOriginalObservations();
    void noteLastImportChanged();
    void refreshLastImportPresence();
    WindowStatusModel *status_;
    CatalogDocumentSession *session_;
    UserDefaults &defaults_;
    bool isPerformingLocalMutation_ = false;
    // What the originals' missing set and sizes were last made from.
    struct OriginalObservationsSource {
        Uuid sessionID;
        std::int64_t itemsRevision = 0;
        std::int64_t availabilityRevision = 0;
        std::int64_t missingOriginalRevision = 0;
        std::int64_t originalFileSizeRevision = 0;
        friend bool operator==(const OriginalObservationsSource &, const OriginalObservationsSource &) = default;
    };
    std::optional<OriginalObservationsSource> originalObservationsSource_;
    // The items revision whose commit comes from a write that keeps the originals.
    std::optional<std::int64_t> itemsRevisionKeepingOriginals_;
    std::vector<QMetaObject::Connection> sessionSyncConnections_;
    std::int64_t smartMembershipRevision_ = 0;
    bool smartEvaluationPending_ = false;
    std::unordered_set<Uuid> smartMembershipIDs_;
    std::optional<SmartBrowserEvaluationKey> smartEvaluationKey_;
    std::int64_t smartEvaluationRequestCount_ = 0;
    LastImportMembership lastImportMembership_;
    bool isBulkImporting_ = false;
    BrowserViewMode viewMode_ = BrowserViewMode::thumbnails;
    // Smart-set evaluation.
    void smartEvaluationDidFinish(const SmartBrowserEvaluationKey &key, std::unordered_set<Uuid> members);
    void showFacetWithFiltersCleared(SidebarFacet facet);
    bool smartEvaluationTaskRunning_ = false;
    bool smartEvaluationEnqueued_ = false;
    std::unique_ptr<SmartBrowserEvaluationWorker> smartEvaluationWorker_ =
        std::make_unique<SmartBrowserEvaluationWorker>();
    BrowserViewMode previousBrowserViewMode_ = BrowserViewMode::thumbnails;
    std::optional<Uuid> mediaEntryItemID_;
    std::optional<CatalogTime> presenterSessionStartedAt_;

    // Declared after the state above, so that they go first; each part holds the model.
    BrowserSessionItems sessionItems_{*this};
    BrowserDisplayedItems displayed_{*this};
    BrowserViewFilters filters_{*this};
    BrowserSelection selection_{*this};
    BrowserPresentationSelection presentationSelection_{*this};
    BrowserHistory history_{*this};
    BrowserScans scans_{*this};
    BrowserSemanticRanks semanticRanks_{*this};
};

// Speed switch, on by default: a commit of a write that kept the originals (an edit of metadata,
// ratings, labels and the like) keeps the originals' missing set and sizes made before it instead
// of making them again from every item. Process-wide; benchmarks turn it off to measure what it
// gains.
void setKeepsOriginalObservationsOverEdits(bool on);

} // namespace pondlark
