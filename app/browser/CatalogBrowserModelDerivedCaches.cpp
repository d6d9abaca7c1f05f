// The catalog-changed hook and the derived caches: built off the main thread, in full or for an
// import batch, and applied only when no newer request has been made since.
#include "browser/CatalogBrowserModel.h"

#include "catalog/CatalogDocumentSession.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "search/BrowserSearchPlan.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace pondlark {

namespace {

// Adds to the set it is given, so an import batch extends the previous set while a full build
// starts from an empty one. It never removes an identifier.
std::unordered_set<Uuid> aiMediaItemIDsOf(const std::vector<BrowserItem> &items,
                                          std::unordered_set<Uuid> ids = {})
{
    for (const BrowserItem &item : items) {
        if (itemCountsAsAIMedia(item))
            ids.insert(item.id);
    }
    return ids;
}

} // namespace

// Call it after the edit is in the session, since the requested build copies the session's items
// and libraries as they are now.
void CatalogBrowserModel::noteCatalogChanged()
{
    session_->setChangeRevision(session_->changeRevision() + 1);
    evaluateSmartSets();
    session_->setHasUnsavedChanges(true);
    // The raised change revision makes the key differ, so every edit supersedes any build.
    refreshDerivedCachesIfNeeded();
    // Raised at once, without waiting for the build, whose lists are published later by
    // applyDerivedCacheBuild.
    assign(sidebarRevision_, sidebarRevision_ + 1);
}

namespace {

// Whether ids are the ids of the first items, in the items' order.
bool listsInStorageOrder(const std::vector<Uuid> &ids, const std::vector<BrowserItem> &items)
{
    // Also keeps the loop within the items. Two identifiers match three items if they are the
    // first two in the same order; an empty list always matches.
    if (ids.size() > items.size())
        return false;
    for (std::size_t index = 0; index < ids.size(); ++index) {
        if (ids[index] != items[index].id)
            return false;
    }
    return true;
}

} // namespace

// Copies everything the build reads while still on the main thread, so that the pool thread never
// touches the session. Without items, the request is usable only if previousCaches is filled in
// afterwards.
CatalogBrowserModel::DerivedCacheBuildRequest CatalogBrowserModel::derivedCacheBuildRequest(
    std::int64_t generation, bool withItems) const
{
    DerivedCacheBuildRequest request;
    request.generation = generation;
    request.catalogSetLibrary = session_->catalogSetLibrary();
    request.catalogFolderLibrary = session_->catalogFolderLibrary();
    if (withItems)
        request.items = std::make_shared<const std::vector<BrowserItem>>(session_->items());
    // The size of the whole catalog even for an incremental request; it serves only the log line.
    request.itemCount = static_cast<std::int64_t>(session_->items().size());
    // The logged time starts here, so it includes the waits in the event queue and the thread
    // pool.
    request.requestedAtUptime = PerformanceDiagnostics::currentUptime();
    return request;
}

void CatalogBrowserModel::refreshDerivedCachesIfNeeded()
{
    const BrowserCacheSourceKey key = currentCacheSourceKey();
    if (derivedMetadataCacheSourceKey_ && *derivedMetadataCacheSourceKey_ == key)
        return;
    // The key is recorded when the build is requested, not when it finishes, so further calls for
    // the same state start nothing while it runs.
    assign(derivedMetadataCacheSourceKey_, std::optional<BrowserCacheSourceKey>(key));
    const std::int64_t generation = ++derivedCacheGeneration_;
    derivedCachesPendingGeneration_ = generation;
    startDerivedCacheBuild(derivedCacheBuildRequest(generation));
}

// Emptying the key makes the comparison in refreshDerivedCachesIfNeeded fail, which forces a build
// even if nothing the key covers has changed.
void CatalogBrowserModel::invalidateDerivedCaches()
{
    assign(derivedMetadataCacheSourceKey_, std::optional<BrowserCacheSourceKey>());
    refreshDerivedCachesIfNeeded();
    assign(sidebarRevision_, sidebarRevision_ + 1);
}

void CatalogBrowserModel::startDerivedCacheBuild(DerivedCacheBuildRequest request)
{
    // The request stage runs after the caller's work on the main thread, so that a burst of
    // edits starts one computation: only the newest request is still current by then.
    QPointer<CatalogBrowserModel> weak(this);
    // If three edits raise the generation to 5, 6 and 7 before the event loop runs, the requests
    // for 5 and 6 return at the check and only 7 reaches the pool.
    QMetaObject::invokeMethod(
        this,
        [weak, request = std::move(request)]() mutable {
            if (!weak || weak->derivedCacheGeneration_ != request.generation)
                return;
            QThreadPool::globalInstance()->start(
                [weak, request = std::move(request)]() mutable {
                    DerivedItemCaches caches;
                    std::unordered_set<Uuid> aiMedia;
                    // An incremental request carries no items: it continues from the previous
                    // caches and reads only the appended items and new folder paths. The other
                    // branch dereferences items, so a request without previous caches must have
                    // been made with them.
                    if (request.previousCaches) {
                        caches = std::move(*request.previousCaches);
                        if (!request.newFolderPaths.isEmpty())
                            caches.addSavedPaths({}, request.newFolderPaths);
                        caches.addItems(request.appendedItems);
                        aiMedia = aiMediaItemIDsOf(request.appendedItems, std::move(request.previousAIMediaItemIDs));
                    } else {
                        caches.addSavedPaths(request.catalogSetLibrary, request.catalogFolderLibrary);
                        caches.addItems(*request.items);
                        aiMedia = aiMediaItemIDsOf(*request.items);
                    }
                    const std::int64_t itemCount = request.itemCount;
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [weak, generation = request.generation, caches = std::move(caches),
                         aiMedia = std::move(aiMedia), requestedAt = request.requestedAtUptime, itemCount,
                         incremental = request.incremental]() mutable {
                            if (weak)
                                weak->applyDerivedCacheBuild(generation, std::move(caches), std::move(aiMedia),
                                                             requestedAt, itemCount, incremental);
                        },
                        Qt::QueuedConnection);
                },
                -1);
        },
        Qt::QueuedConnection);
}

void CatalogBrowserModel::applyDerivedCacheBuild(std::int64_t generation, DerivedItemCaches caches,
                                                 std::unordered_set<Uuid> aiMediaItemIDs, double requestedAtUptime,
                                                 std::int64_t itemCount, bool incremental)
{
    // A build already on the pool is not interrupted when a newer request comes; its result is
    // dropped here instead, and the pending mark stays for the newer one.
    if (generation != derivedCacheGeneration_)
        return;
    derivedCachesPendingGeneration_.reset();
    assign(derivedItemCaches_, std::optional<DerivedItemCaches>(std::move(caches)));
    // Reads the stored member, because the parameter was moved from on the line before.
    publishDerivedCacheLists(*derivedItemCaches_);
    setCachedAIMediaItemIDs(std::move(aiMediaItemIDs), true);
    // The uptime is in seconds, so a difference of 0.25 is logged as 250 ms.
    const double milliseconds = (PerformanceDiagnostics::currentUptime() - requestedAtUptime) * 1000;
    appendIndexingLog(QString::asprintf("DERIVED-CACHES ms=%.0f items=%lld incremental=%s offMain=true",
                                        milliseconds, static_cast<long long>(itemCount),
                                        incremental ? "true" : "false"));
}

void CatalogBrowserModel::publishDerivedCacheLists(const DerivedItemCaches &caches)
{
    assign(cachedCatalogSetPaths_, caches.catalogSetPaths);
    assign(cachedCatalogFolderPaths_, caches.catalogFolderPaths);
    assign(cachedLabelNames_, caches.labelNames);
}

// Call it once the items are in the session; cachesWereCurrent tells how the caches stood before
// the append. It first tries to extend the displayed list, then the derived caches, so that a
// batch need not cost a pass over the whole catalog.
void CatalogBrowserModel::noteItemsAppended(const std::vector<BrowserItem> &appendedItems,
                                            const QStringList &newFolderPaths, bool cachesWereCurrent)
{
    if (appendedItems.empty())
        return;
    // Only a view without filters can take the batch as it is, with no test of which items belong
    // in it.
    if (isBulkImporting_ && isUnfilteredCatalogView()) {
        const BrowserDisplayedItemsSourceKey newKey = displayedItemsSourceKey();
        BrowserDisplayedItemsSourceKey previousKey = newKey;
        // With 1,200 items after a batch of 200, this looks for the list made for 1,000. The first
        // attempt differs from the new key in nothing else.
        previousKey.itemCount -= static_cast<std::int64_t>(appendedItems.size());
        if (!displayedItemsCache_.extend(previousKey, newKey, appendedItems)) {
            // The view before the import: computed over exactly the items before this append (one
            // revision ago) and, when it lists them in storage order, what the bulk-import view of
            // them shows too.
            previousKey.bulkImporting = false;
            previousKey.itemsRevision = session_->itemsRevision() - 1;
            const BrowserDisplayedItemsSnapshot *before = displayedItemsCache_.cachedSnapshot(previousKey);
            // The session already holds the batch, so the 1,000 earlier identifiers are compared
            // with the first 1,000 of 1,200 items. In a view sorted otherwise, adding the batch at
            // the end would misplace it.
            if (before && listsInStorageOrder(before->itemIDs, session_->items()))
                displayedItemsCache_.extend(previousKey, newKey, appendedItems);
        }
    }
    // While a build is pending, the stored caches lack what it was to add, and the new generation
    // would discard its result. Extending them would lose those entries, so that case goes through
    // refreshDerivedCachesIfNeeded.
    if (cachesWereCurrent && !derivedCachesPendingGeneration_ && derivedItemCaches_) {
        // Records the state after the append as requested, so that a later
        // refreshDerivedCachesIfNeeded does not start a full build for it.
        assign(derivedMetadataCacheSourceKey_, std::optional<BrowserCacheSourceKey>(currentCacheSourceKey()));
        const std::int64_t generation = ++derivedCacheGeneration_;
        derivedCachesPendingGeneration_ = generation;
        // The appended items are all it reads: a copy of the whole catalog would cost the commit.
        DerivedCacheBuildRequest request = derivedCacheBuildRequest(generation, false);
        // A copy, so the model's own caches stay in use until the extended ones are applied.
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
    // Ten seconds in nanoseconds; the division in scheduleImportViewSync turns it into 10,000 ms.
    scheduleImportViewSync(10'000'000'000);
}

void CatalogBrowserModel::scheduleImportViewSync(std::int64_t delayNanoseconds)
{
    // The delay runs from the first call and is not extended: batches at 0, 4 and 9 seconds share
    // the sync at 10 seconds.
    if (importViewSyncPending_)
        return;
    importViewSyncPending_ = true;
    // The timer's context is the model, so a sync never runs for a model that is gone.
    QTimer::singleShot(std::chrono::milliseconds(delayNanoseconds / 1'000'000), this,
                       [this] { importViewSyncDidFinish(); });
}

void CatalogBrowserModel::importViewSyncDidFinish()
{
    // Cleared first, so that items appended from here on can schedule the next sync.
    importViewSyncPending_ = false;
    // Only the search key is emptied. The derived caches keep theirs and are rebuilt just when the
    // catalog differs from what was last requested.
    assign(searchCacheSourceKey_, std::optional<BrowserCacheSourceKey>());
    refreshDerivedCachesIfNeeded();
    rebuildSearchCachesIfNeeded();
    updateSelectionForFilters();
    loadSelectedItemMetadata();
    assign(sidebarRevision_, sidebarRevision_ + 1);
    rebuildAIMediaCache();
}

// Makes the set again from every item. Each call starts its own pass on the pool, and the random
// build identifier decides which result counts.
void CatalogBrowserModel::rebuildAIMediaCache()
{
    const Uuid buildID = Uuid::random();
    assign(requestedAIMediaCacheBuildID_, std::optional<Uuid>(buildID));
    QPointer<CatalogBrowserModel> weak(this);
    // The items are copied as the task is created, still on the main thread, so later edits do not
    // reach the pass.
    QThreadPool::globalInstance()->start(
        [weak, buildID, items = std::make_shared<const std::vector<BrowserItem>>(session_->items()),
         timed = PerformanceDiagnostics::shared().isEnabled()] {
            const double start = PerformanceDiagnostics::currentUptime();
            std::unordered_set<Uuid> ids = aiMediaItemIDsOf(*items);
            if (timed)
                PerformanceDiagnostics::shared().record(QStringLiteral("browser.rebuildAIMediaCache"),
                                                        QString::number(items->size()) + QStringLiteral(" items"),
                                                        start, 0.02);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak, buildID, ids = std::move(ids)]() mutable {
                    // A newer call has replaced the identifier by the time an older pass ends, so
                    // the older set is dropped in whatever order the passes finish.
                    if (weak && weak->requestedAIMediaCacheBuildID_ == buildID)
                        weak->setCachedAIMediaItemIDs(std::move(ids), true);
                },
                Qt::QueuedConnection);
        },
        -1);
}

} // namespace pondlark
