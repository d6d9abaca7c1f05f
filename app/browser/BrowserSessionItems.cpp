#include "browser/BrowserSessionItems.h"

#include "browser/BrowserItemsAppend.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/FolderItemLookup.h"
#include "browser/SidebarFacetMatching.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "database/ParallelFor.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "items/ItemSlices.h"
#include "metadata/HeuristicAIOriginAssessment.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "platform/UtilityPriority.h"
#include "presentations/PresentationRecordConversions.h"
#include "search/BrowserSearchPlan.h"
#include "search/SearchRequest.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <numeric>

namespace pondlark {

namespace {
template <class Item>
std::unordered_set<Uuid> aiMediaItemIDsOf(const std::vector<Item> &items, std::unordered_set<Uuid> ids = {})
{
    for (const Item &item : items) {
        if (item.metadata && countsAsAIMedia(*item.metadata))
            ids.insert(item.id);
    }
    return ids;
}

// Whether ids are the ids of the first items, in the items' order.
bool listsInStorageOrder(const std::vector<Uuid> &ids, const std::vector<BrowserItem> &items)
{
    if (ids.size() > items.size())
        return false;
    for (std::size_t index = 0; index < ids.size(); ++index) {
        if (ids[index] != items[index].id)
            return false;
    }
    return true;
}

// Of each item, only the fields the derived lists, the folder index and the AI-media set are made
// from: a full build runs after every set, label or membership edit, and whole copies of a large
// catalog's items would cost such an edit more than the build itself.
// Into the inputs given: entries already there are overwritten field by field, so that a buffer
// kept from the last build spares the fresh pages and the constructions of a new one.
void fillDerivedCacheInputs(const std::vector<BrowserItem> &items, std::vector<DerivedItemFields> &inputs)
{
    inputs.resize(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        const BrowserItem &item = items[index];
        DerivedItemFields &input = inputs[index];
        input.id = item.id;
        input.fileURL = item.fileURL;
        input.catalogSets = item.catalogSets;
        input.colorLabel = item.colorLabel;
        input.labelText = item.labelText;
        input.metadata = item.metadata;
    }
}

} // namespace

BrowserSessionItems::BrowserSessionItems(CatalogBrowserModel &model) : BrowserModelPart(model) {}

void BrowserSessionItems::setCachedAIMediaItemIDs(std::unordered_set<Uuid> ids, bool ready)
{
    assign(cachedAIMediaItemIDs_, std::move(ids));
    assign(isAIMediaCacheReady_, ready);
}

// MARK: derived caches

void BrowserSessionItems::updateAIMediaMembership(const BrowserItem &item)
{
    updateAIMediaMembership(item, itemCountsAsAIMedia(item));
}

void BrowserSessionItems::updateAIMediaMembership(const BrowserItem &item, bool countsAsAIMedia)
{
    if (isAIMediaCacheReady_)
        requestedAIMediaCacheBuildID_.reset();
    if (derivedCachesPendingGeneration_)
        aiMediaPatchesSinceBuild_.insert_or_assign(item.id, countsAsAIMedia);
    if (countsAsAIMedia)
        cachedAIMediaItemIDs_.insert(item.id);
    else
        cachedAIMediaItemIDs_.erase(item.id);
}

void BrowserSessionItems::setDerivedItemCaches(std::optional<DerivedItemCaches> caches,
                                               std::optional<BrowserCacheSourceKey> key)
{
    derivedItemCaches_ = std::move(caches);
    derivedMetadataCacheSourceKey_ = std::move(key);
    derivedCachesPendingGeneration_.reset();
    aiMediaPatchesSinceBuild_.clear();
}

void BrowserSessionItems::setDerivedCachesPendingGeneration(std::optional<std::int64_t> generation)
{
    derivedCachesPendingGeneration_ = generation;
}

BrowserCacheSourceKey BrowserSessionItems::currentCacheSourceKey() const
{
    return {model_.session().id(), model_.session().changeRevision(), static_cast<std::int64_t>(model_.session().items().size()),
            static_cast<std::int64_t>(model_.session().catalogSetLibrary().size()),
            static_cast<std::int64_t>(model_.session().catalogFolderLibrary().size())};
}

bool BrowserSessionItems::derivedItemCachesAreCurrent() const
{
    return derivedItemCaches_ && !derivedCachesPendingGeneration_ && derivedMetadataCacheSourceKey_ &&
           *derivedMetadataCacheSourceKey_ == currentCacheSourceKey();
}

// MARK: search texts

const BrowserSessionItems::SessionSearchTexts &BrowserSessionItems::sessionSearchTexts()
{
    const std::vector<BrowserItem> &items = model_.session().items();
    if (sessionSearchTexts_ && sessionSearchTexts_->sessionID == model_.session().id() &&
        sessionSearchTexts_->itemsRevision == model_.session().itemsRevision() &&
        sessionSearchTexts_->generation == searchTextGeneration_ &&
        sessionSearchTexts_->entries.size() == items.size())
        return *sessionSearchTexts_;
    SessionSearchTexts resolved{model_.session().id(), model_.session().itemsRevision(), searchTextGeneration_,
                                &searchTexts_, {}, {}};
    resolved.entries.reserve(items.size());
    resolved.catalogSetTexts.reserve(items.size());
    // Lists no item holds any more are dropped once the table has grown past the items: the
    // texts resolved before are let go with it.
    if (foldedCatalogSetTexts_.size() > items.size() + 1024)
        foldedCatalogSetTexts_.clear();
    // Neighbouring items mostly hold equal lists: the last one met is compared before hashing.
    const std::pair<const QStringList, std::string> *last = nullptr;
    for (const BrowserItem &item : items) {
        resolved.entries.push_back(searchTexts_.find(item.id, resolved.entries.size()));
        if (!last || last->first != item.catalogSets) {
            auto found = foldedCatalogSetTexts_.find(item.catalogSets);
            if (found == foldedCatalogSetTexts_.end())
                found = foldedCatalogSetTexts_.emplace(item.catalogSets, foldedCatalogSetSearchText(item.catalogSets)).first;
            last = &*found;
        }
        resolved.catalogSetTexts.push_back(&last->second);
    }
    sessionSearchTexts_ = std::move(resolved);
    return *sessionSearchTexts_;
}

void BrowserSessionItems::rebuildSearchCachesIfNeeded()
{
    const BrowserCacheSourceKey key = currentCacheSourceKey();
    if (searchCacheSourceKey_ && *searchCacheSourceKey_ == key)
        return;
    assign(searchCacheSourceKey_, std::optional<BrowserCacheSourceKey>(key));
    const Uuid buildID = Uuid::random();
    assign(requestedSearchCacheBuildID_, std::optional<Uuid>(buildID));
    // The build sees the items as they are now, so patches made before it are inside it.
    searchTextPatchesSinceBuild_.clear();
    QPointer<CatalogBrowserModel> weak(&model_);
    startOnPool(
        *QThreadPool::globalInstance(),
        [weak, buildID, items = model_.session().itemsCopy(),
         labels = model_.semanticRanks().cachedSemanticLabelsByItemID()] {
            const double start = PerformanceDiagnostics::currentUptime();
            FoldedSearchTextTable texts;
            texts.reserve(items->size());
            for (const BrowserItem &item : *items) {
                const auto found = labels.find(item.id);
                texts.set(item.id, foldedBrowserSearchText(item, found == labels.end() ? QStringList() : found->second),
                          foldedBrowserPathSearchText(item));
            }
            texts.finishBuild();
            PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
            if (diagnostics.isEnabled())
                diagnostics.record(QStringLiteral("browser.rebuildSearchCaches"),
                                   QString::number(items->size()) + QStringLiteral(" items"), start, 0.02);
            postToMainThread(weak, [buildID, texts = std::move(texts)](CatalogBrowserModel &model) mutable {
                model.sessionItems().applySearchCacheBuild(buildID, std::move(texts));
            });
        },
        -1);
}

void BrowserSessionItems::applySearchCacheBuild(const Uuid &buildID, FoldedSearchTextTable texts)
{
    if (requestedSearchCacheBuildID_ != buildID)
        return;
    // Items patched after the build captured its copies keep their fresh texts; every other item
    // takes the rebuilt ones.
    for (const auto &[id, patch] : searchTextPatchesSinceBuild_)
        texts.set(id, patch.first, patch.second);
    searchTextPatchesSinceBuild_.clear();
    // No build is outstanding now: later patches need not be kept for one.
    requestedSearchCacheBuildID_.reset();
    assign(searchTexts_, std::move(texts));
    ++searchTextGeneration_;
}

void BrowserSessionItems::patchSearchTexts(const BrowserItem &item)
{
    const bool countsAsAIMedia = itemCountsAsAIMedia(item);
    std::string text =
        foldedBrowserSearchText(item, model_.semanticRanks().cachedSemanticLabels(item.id), countsAsAIMedia);
    std::string pathText = foldedBrowserPathSearchText(item);
    willChange();
    installSearchTexts(item, std::move(text), std::move(pathText), countsAsAIMedia);
}

void BrowserSessionItems::installSearchTexts(const BrowserItem &item, std::string text,
                                             std::optional<std::string> pathText, bool countsAsAIMedia)
{
    const bool pathChanged = pathText.has_value();
    searchTexts_.set(item.id, text, pathText);
    ++searchTextGeneration_;
    if (requestedSearchCacheBuildID_) {
        // A patch laid over the outstanding build holds both texts; an unchanged path text is the
        // one cached, or made now when none is.
        if (!pathText) {
            const std::optional<std::string_view> cached = cachedPathSearchText(item.id);
            pathText = cached ? std::string(*cached) : foldedBrowserPathSearchText(item);
        }
        searchTextPatchesSinceBuild_[item.id] = {std::move(text), std::move(*pathText)};
    }
    // Only metadata decides AI media, and it changed where the path text did.
    if (pathChanged)
        updateAIMediaMembership(item, countsAsAIMedia);
}

void BrowserSessionItems::updateSearchTextCache(const BrowserItem &item)
{
    patchSearchTexts(item);
}

void BrowserSessionItems::updateSearchTextCaches(const std::unordered_set<Uuid> &changedItemIDs)
{
    if (changedItemIDs.empty())
        return;
    std::vector<std::size_t> positions;
    const std::vector<BrowserItem> &items = model_.session().items();
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (changedItemIDs.contains(items[index].id))
            positions.push_back(index);
    }
    updateSearchTextCaches(positions, true);
}

void BrowserSessionItems::updateSearchTextCaches(const std::vector<std::size_t> &sessionPositions, bool pathsChanged)
{
    const std::vector<BrowserItem> &items = model_.session().items();
    // Folding is most of the work and needs nothing but the item: an edit of a whole catalog
    // folds side by side, then installs the texts in order.
    struct Made {
        std::string text;
        std::string pathText;
        bool countsAsAIMedia = false;
    };
    std::vector<Made> made(sessionPositions.size());
    const unsigned workers = sessionPositions.size() < parallelSearchTextMinimum_ ? 1U : workerCountOrDefault(0);
    parallelFor(sessionPositions.size(), workers, [&](std::size_t slot) {
        const BrowserItem &item = items[sessionPositions[slot]];
        // Decided once for the word text and the AI-media set alike.
        made[slot].countsAsAIMedia = itemCountsAsAIMedia(item);
        made[slot].text = foldedBrowserSearchText(item, model_.semanticRanks().cachedSemanticLabels(item.id),
                                                  made[slot].countsAsAIMedia);
        if (pathsChanged)
            made[slot].pathText = foldedBrowserPathSearchText(item);
    });
    if (made.empty())
        return;
    willChange();
    for (std::size_t slot = 0; slot < made.size(); ++slot)
        installSearchTexts(items[sessionPositions[slot]], std::move(made[slot].text),
                           pathsChanged ? std::optional<std::string>(std::move(made[slot].pathText)) : std::nullopt,
                           made[slot].countsAsAIMedia);
}

BrowserSessionItems::DerivedCacheBuildRequest BrowserSessionItems::derivedCacheBuildRequest(
    std::int64_t generation, bool withItems)
{
    DerivedCacheBuildRequest request;
    request.generation = generation;
    // The build sees the items and the set as they are now, so patches made before it are inside it.
    aiMediaPatchesSinceBuild_.clear();
    request.catalogSetLibrary = model_.session().catalogSetLibrary();
    request.catalogFolderLibrary = model_.session().catalogFolderLibrary();
    // A copy other work holds already costs nothing more; otherwise filling the few fields read
    // costs an edit less than a whole copy would.
    if (withItems)
        request.items = model_.session().heldItemsCopy();
    if (withItems && !request.items) {
        request.filledInputs = std::make_shared<std::vector<DerivedItemFields>>();
        fillDerivedCacheInputs(model_.session().items(), *request.filledInputs);
    }
    request.itemCount = static_cast<std::int64_t>(model_.session().items().size());
    request.requestedAtUptime = PerformanceDiagnostics::currentUptime();
    return request;
}

void BrowserSessionItems::refreshDerivedCachesIfNeeded()
{
    const BrowserCacheSourceKey key = currentCacheSourceKey();
    if (derivedMetadataCacheSourceKey_ && *derivedMetadataCacheSourceKey_ == key)
        return;
    assign(derivedMetadataCacheSourceKey_, std::optional<BrowserCacheSourceKey>(key));
    const std::int64_t generation = ++derivedCacheGeneration_;
    derivedCachesPendingGeneration_ = generation;
    startDerivedCacheBuild(derivedCacheBuildRequest(generation));
}

void BrowserSessionItems::keepDerivedCachesCurrent()
{
    assign(derivedMetadataCacheSourceKey_, std::optional<BrowserCacheSourceKey>(currentCacheSourceKey()));
}

void BrowserSessionItems::invalidateDerivedCaches()
{
    assign(derivedMetadataCacheSourceKey_, std::optional<BrowserCacheSourceKey>());
    refreshDerivedCachesIfNeeded();
    assign(sidebarRevision_, sidebarRevision_ + 1);
}

void BrowserSessionItems::refreshCatalogSetCaches(bool cachesWereCurrent)
{
    if (!rebuildsCatalogSetListAlone_ || !cachesWereCurrent || !derivedItemCaches_ ||
        derivedCachesPendingGeneration_) {
        refreshDerivedCachesIfNeeded();
        return;
    }
    assign(derivedMetadataCacheSourceKey_, std::optional<BrowserCacheSourceKey>(currentCacheSourceKey()));
    const std::int64_t generation = ++derivedCacheGeneration_;
    derivedCachesPendingGeneration_ = generation;
    const std::vector<BrowserItem> &items = model_.session().items();
    // The sets are all the build reads: shared lists, copied without their texts.
    std::vector<QStringList> itemSets(items.size());
    forEachItemSlice(items.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t index = begin; index < end; ++index)
            itemSets[index] = items[index].catalogSets;
    });
    QPointer<CatalogBrowserModel> weak(&model_);
    startOnPool(
        *QThreadPool::globalInstance(),
        [weak, generation, library = model_.session().catalogSetLibrary(), itemSets = std::move(itemSets),
         requestedAt = PerformanceDiagnostics::currentUptime()] {
            DerivedItemCaches setsOnly;
            setsOnly.replaceCatalogSets(library, itemSets);
            const auto itemCount = static_cast<std::int64_t>(itemSets.size());
            postToMainThread(weak, [generation, setsOnly = std::move(setsOnly), requestedAt,
                                    itemCount](CatalogBrowserModel &model) mutable {
                model.sessionItems().applyCatalogSetCacheBuild(generation, std::move(setsOnly), requestedAt, itemCount);
            });
        },
        -1);
}

void BrowserSessionItems::applyCatalogSetCacheBuild(std::int64_t generation, DerivedItemCaches setsOnly,
                                                    double requestedAtUptime, std::int64_t itemCount)
{
    // A later build of any kind supersedes this one, and lists installed meanwhile (which end the
    // pending build) are not patched; otherwise the lists it patches stayed as they were.
    if (generation != derivedCacheGeneration_ || derivedCachesPendingGeneration_ != generation || !derivedItemCaches_)
        return;
    derivedCachesPendingGeneration_.reset();
    // The set was never replaced: its patches are in it already.
    aiMediaPatchesSinceBuild_.clear();
    willChange();
    derivedItemCaches_->catalogSetByKey = std::move(setsOnly.catalogSetByKey);
    derivedItemCaches_->catalogSetPaths = std::move(setsOnly.catalogSetPaths);
    publishDerivedCacheLists(*derivedItemCaches_);
    const double milliseconds = (PerformanceDiagnostics::currentUptime() - requestedAtUptime) * 1000;
    appendIndexingLog(QString::asprintf("DERIVED-CACHES ms=%.0f items=%lld sets=true offMain=true", milliseconds,
                                        static_cast<long long>(itemCount)));
}

void BrowserSessionItems::startDerivedCacheBuild(DerivedCacheBuildRequest request)
{
    // The request stage runs after the caller's work on the main thread, so that a burst of
    // edits starts one computation: only the newest request is still current by then.
    QPointer<CatalogBrowserModel> weak(&model_);
    postToMainThread(weak, [weak, request = std::move(request)](CatalogBrowserModel &current) mutable {
        if (current.sessionItems().derivedCacheGeneration_ != request.generation)
            return;
        startOnPool(
            *QThreadPool::globalInstance(),
            [weak, request = std::move(request)]() mutable {
                DerivedItemCaches caches;
                std::unordered_set<Uuid> aiMedia;
                if (request.previousCaches) {
                    caches = std::move(*request.previousCaches);
                    if (!request.newFolderPaths.isEmpty())
                        caches.addSavedPaths({}, request.newFolderPaths);
                    caches.addItems(request.appendedItems);
                    aiMedia = aiMediaItemIDsOf(request.appendedItems, std::move(request.previousAIMediaItemIDs));
                } else {
                    caches.addSavedPaths(request.catalogSetLibrary, request.catalogFolderLibrary);
                    const auto build = [&](const auto &items) {
                        caches.addItems(items);
                        aiMedia = aiMediaItemIDsOf(items);
                    };
                    if (request.items)
                        build(*request.items);
                    else
                        build(*request.filledInputs);
                }
                const std::int64_t itemCount = request.itemCount;
                // The inputs are let go here, on this thread, with what they share.
                request.items.reset();
                request.filledInputs.reset();
                postToMainThread(weak, [generation = request.generation, caches = std::move(caches),
                                        aiMedia = std::move(aiMedia), requestedAt = request.requestedAtUptime,
                                        itemCount, incremental = request.incremental](
                                           CatalogBrowserModel &model) mutable {
                    model.sessionItems().applyDerivedCacheBuild(generation, std::move(caches), std::move(aiMedia),
                                                                requestedAt, itemCount, incremental);
                });
            },
            -1);
    });
}

void BrowserSessionItems::applyDerivedCacheBuild(std::int64_t generation, DerivedItemCaches caches,
                                                 std::unordered_set<Uuid> aiMediaItemIDs, double requestedAtUptime,
                                                 std::int64_t itemCount, bool incremental)
{
    if (generation != derivedCacheGeneration_)
        return;
    derivedCachesPendingGeneration_.reset();
    assign(derivedItemCaches_, std::optional<DerivedItemCaches>(std::move(caches)));
    publishDerivedCacheLists(*derivedItemCaches_);
    // Items edited after the build copied them keep the verdicts they were patched with.
    for (const auto &[id, countsAsAIMedia] : aiMediaPatchesSinceBuild_) {
        if (countsAsAIMedia)
            aiMediaItemIDs.insert(id);
        else
            aiMediaItemIDs.erase(id);
    }
    aiMediaPatchesSinceBuild_.clear();
    setCachedAIMediaItemIDs(std::move(aiMediaItemIDs), true);
    const double milliseconds = (PerformanceDiagnostics::currentUptime() - requestedAtUptime) * 1000;
    appendIndexingLog(QString::asprintf("DERIVED-CACHES ms=%.0f items=%lld incremental=%s offMain=true",
                                        milliseconds, static_cast<long long>(itemCount),
                                        incremental ? "true" : "false"));
}

void BrowserSessionItems::publishDerivedCacheLists(const DerivedItemCaches &caches)
{
    assign(cachedCatalogSetPaths_, caches.catalogSetPaths);
    assign(cachedCatalogFolderPaths_, caches.catalogFolderPaths);
    assign(cachedLabelNames_, caches.labelNames);
}

void BrowserSessionItems::noteItemsAppended(const std::vector<BrowserItem> &appendedItems,
                                            const QStringList &newFolderPaths, bool cachesWereCurrent)
{
    if (appendedItems.empty())
        return;
    if (model_.isBulkImporting() && model_.filters().isUnfilteredCatalogView()) {
        const BrowserDisplayedItemsSourceKey newKey = model_.displayed().displayedItemsSourceKey();
        BrowserDisplayedItemsSourceKey previousKey = newKey;
        previousKey.itemCount -= static_cast<std::int64_t>(appendedItems.size());
        if (!model_.displayed().displayedItemsCache().extend(previousKey, newKey, appendedItems)) {
            // The view before the import: computed over exactly the items before this append (one
            // revision ago) and, when it lists them in storage order, what the bulk-import view of
            // them shows too.
            previousKey.bulkImporting = false;
            previousKey.itemsRevision = model_.session().itemsRevision() - 1;
            const BrowserDisplayedItemsSnapshot *before = model_.displayed().displayedItemsCache().cachedSnapshot(previousKey);
            if (before && listsInStorageOrder(before->itemIDs, model_.session().items()))
                model_.displayed().displayedItemsCache().extend(previousKey, newKey, appendedItems);
        }
    }
    if (cachesWereCurrent && !derivedCachesPendingGeneration_ && derivedItemCaches_) {
        assign(derivedMetadataCacheSourceKey_, std::optional<BrowserCacheSourceKey>(currentCacheSourceKey()));
        const std::int64_t generation = ++derivedCacheGeneration_;
        derivedCachesPendingGeneration_ = generation;
        // The appended items are all it reads: a copy of the whole catalog would cost the commit.
        DerivedCacheBuildRequest request = derivedCacheBuildRequest(generation, false);
        request.previousCaches = derivedItemCaches_;
        request.newFolderPaths = newFolderPaths;
        request.appendedItems = appendedItems;
        request.previousAIMediaItemIDs = cachedAIMediaItemIDs_;
        request.incremental = true;
        startDerivedCacheBuild(std::move(request));
    } else {
        refreshDerivedCachesIfNeeded();
    }
    assign(sidebarRevision_, sidebarRevision_ + 1);
    scheduleImportViewSync(10'000'000'000);
}

void BrowserSessionItems::scheduleImportViewSync(std::int64_t delayNanoseconds)
{
    if (importViewSyncPending_)
        return;
    importViewSyncPending_ = true;
    // The timer's context is the model, so a sync never runs for a model that is gone.
    QTimer::singleShot(std::chrono::milliseconds(delayNanoseconds / 1'000'000), &model_,
                       [this] { importViewSyncDidFinish(); });
}

void BrowserSessionItems::importViewSyncDidFinish()
{
    importViewSyncPending_ = false;
    assign(searchCacheSourceKey_, std::optional<BrowserCacheSourceKey>());
    refreshDerivedCachesIfNeeded();
    rebuildSearchCachesIfNeeded();
    model_.selection().updateSelectionForFilters();
    model_.selection().loadSelectedItemMetadata();
    assign(sidebarRevision_, sidebarRevision_ + 1);
    rebuildAIMediaCache();
}

void BrowserSessionItems::rebuildAIMediaCache()
{
    const Uuid buildID = Uuid::random();
    assign(requestedAIMediaCacheBuildID_, std::optional<Uuid>(buildID));
    QPointer<CatalogBrowserModel> weak(&model_);
    startOnPool(
        *QThreadPool::globalInstance(),
        [weak, buildID, items = model_.session().itemsCopy(),
         timed = PerformanceDiagnostics::shared().isEnabled()] {
            const double start = PerformanceDiagnostics::currentUptime();
            std::unordered_set<Uuid> ids = aiMediaItemIDsOf(*items);
            if (timed)
                PerformanceDiagnostics::shared().record(QStringLiteral("browser.rebuildAIMediaCache"),
                                                        QString::number(items->size()) + QStringLiteral(" items"),
                                                        start, 0.02);
            postToMainThread(weak, [buildID, ids = std::move(ids)](CatalogBrowserModel &model) mutable {
                if (model.sessionItems().requestedAIMediaCacheBuildID_ == buildID)
                    model.sessionItems().setCachedAIMediaItemIDs(std::move(ids), true);
            });
        },
        -1);
}

void BrowserSessionItems::invalidateSearchCaches()
{
    model_.semanticRanks().setCachedSemanticLabelsByItemID({});
    model_.semanticRanks().setSemanticRanks({}, std::nullopt);
    clearSearchCacheSourceKey();
    rebuildSearchCachesIfNeeded();
}

} // namespace pondlark
