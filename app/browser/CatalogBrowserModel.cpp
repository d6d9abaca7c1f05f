// The browser model: state and its setters, the session subscriptions, the displayed-items
// computation, the item tests of the view and the search-text caches.
#include "browser/CatalogBrowserModel.h"

#include "browser/BrowserItemsAppend.h"
#include "browser/FolderItemLookup.h"
#include "browser/SidebarFacetMatching.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "database/ParallelFor.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "items/BrowserText.h"
#include "platform/UserDefaults.h"
#include "search/BrowserSearchPlan.h"
#include "search/SearchRequest.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <numeric>

namespace pondlark {

namespace {

const QString searchByMeaningKey = QStringLiteral("searchByMeaningByDefault");
const QString searchModeKey = QStringLiteral("searchMode");
const QString subfoldersKey = QStringLiteral("includesItemsInSubfolders");

QString folderNormalized(const QString &path)
{
    return folderKey(path);
}

QString fileExtensionOfURL(const BrowserItem &item)
{
    if (!item.fileURL)
        return {};
    const QString name = item.fileURL->fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

bool fileTypeAllowed(const SearchRequest &request, const BrowserItem &item)
{
    return request.fileTypes.empty() || request.matchesFileType(utf8Text(fileExtensionOfURL(item)));
}

std::vector<const BrowserItem *> pointersTo(const std::vector<BrowserItem> &items)
{
    std::vector<const BrowserItem *> pointers;
    pointers.reserve(items.size());
    for (const BrowserItem &item : items)
        pointers.push_back(&item);
    return pointers;
}

bool isIdentity(const std::vector<std::size_t> &positions, std::size_t count)
{
    if (positions.size() != count)
        return false;
    for (std::size_t index = 0; index < count; ++index) {
        if (positions[index] != index)
            return false;
    }
    return true;
}

// Copies the chosen items, given by positions into kept, in displayed order. The copies are
// made in kept's order, which reads memory front to back, and then moved into place.
std::vector<const BrowserItem *> inOrder(std::span<const BrowserItem *const> kept,
                                         const std::vector<std::size_t> &positions)
{
    if (isIdentity(positions, kept.size()))
        return {kept.begin(), kept.end()};
    std::vector<const BrowserItem *> ordered;
    ordered.reserve(positions.size());
    for (const std::size_t position : positions)
        ordered.push_back(kept[position]);
    return ordered;
}

} // namespace

CatalogBrowserModel::CatalogBrowserModel(WindowStatusModel &status, CatalogDocumentSession &session)
    : CatalogBrowserModel(status, session, UserDefaults::shared())
{
}

CatalogBrowserModel::CatalogBrowserModel(WindowStatusModel &status, CatalogDocumentSession &session,
                                         UserDefaults &defaults)
    : status_(&status), session_(&session), defaults_(defaults)
{
    randomSortSeed_ = QRandomGenerator::system()->generate64();
    // Only a stored truth value counts; anything else means the default, true.
    const std::optional<QString> subfolders = defaults_.stringValue(subfoldersKey);
    includesItemsInSubfolders_ =
        !subfolders || (subfolders->compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 &&
                        subfolders->compare(QLatin1String("0")) != 0);
    lastSearchByMeaningByDefault_ = defaults_.boolValue(searchByMeaningKey, false);
    // A setting may change on any thread; the model is the main thread's, so the change is handed
    // over there (a direct call when it already is the model's thread).
    QPointer<CatalogBrowserModel> weak(this);
    searchByMeaningObserver_ = defaults_.observeChanges([weak] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                if (weak)
                    weak->handleDefaultsChanged();
            },
            Qt::AutoConnection);
    });
}

CatalogBrowserModel::~CatalogBrowserModel()
{
    // Background work holds the model weakly; stopping it here spares its remaining work.
    if (originalFileSizeRefreshTask_)
        originalFileSizeRefreshTask_->request_stop();
    if (semanticSearchTask_)
        semanticSearchTask_->request_stop();
}

void CatalogBrowserModel::handleDefaultsChanged()
{
    const bool meaning = defaults_.boolValue(searchByMeaningKey, false);
    const QString mode = defaults_.stringValue(searchModeKey).value_or(QString());
    if (meaning == lastSearchByMeaningByDefault_ && mode == lastObservedSearchMode_)
        return;
    lastObservedSearchMode_ = mode;
    lastSemanticRequestKey_.clear();
    lastSearchByMeaningByDefault_ = meaning;
    runSemanticSearch();
    Q_EMIT objectWillChange();
}

// MARK: session

void CatalogBrowserModel::setSession(CatalogDocumentSession &session)
{
    if (&session != session_) {
        ++selectionGeneration_;
        stopAvailabilityRefresh();
        session_ = &session;
        smartEvaluationKey_.reset();
        smartMembershipIDs_.clear();
        ++smartMembershipRevision_;
        clearLastImportMembership();
    }
    subscribeToSession();
    applyOriginalObservations();
}

void CatalogBrowserModel::subscribeToSession()
{
    for (const QMetaObject::Connection &connection : sessionSyncConnections_)
        QObject::disconnect(connection);
    sessionSyncConnections_.clear();
    CatalogDocumentSession *session = session_;
    auto add = [&](auto signal, auto handler) {
        sessionSyncConnections_.push_back(
            QObject::connect(session, signal, this, handler, Qt::DirectConnection));
    };
    add(&CatalogDocumentSession::availabilityDidCommit, [this] {
        applyOriginalObservations();
        evaluateSmartSets();
    });
    add(&CatalogDocumentSession::smartSetsDidCommit, [this] { evaluateSmartSets(); });
    add(&CatalogDocumentSession::itemsDidCommit, [this] {
        applyOriginalObservations();
        evaluateSmartSets();
        refreshLastImportPresence();
    });
    add(&CatalogDocumentSession::itemsDidCommit, [this] {
        if (isPerformingLocalMutation_)
            return;
        rebuildSearchCachesIfNeeded();
        updateSelectionForFilters();
        loadSelectedItemMetadata();
        ++sidebarRevision_;
    });
    add(&CatalogDocumentSession::savedSlideshowsDidCommit, [this] {
        if (isPerformingLocalMutation_)
            return;
        if (state_.activeSavedSlideshowID && !activeSavedSlideshow())
            setActiveSavedSlideshowID(std::nullopt);
        updateSelectionForFilters();
        ++sidebarRevision_;
    });
    auto libraryCommitted = [this] {
        if (isPerformingLocalMutation_)
            return;
        updateSelectionForFilters();
        ++sidebarRevision_;
    };
    add(&CatalogDocumentSession::catalogSetLibraryDidCommit, libraryCommitted);
    add(&CatalogDocumentSession::catalogFolderLibraryDidCommit, libraryCommitted);
}

void CatalogBrowserModel::commitItems(std::vector<BrowserItem> items)
{
    const bool wasPerforming = isPerformingLocalMutation_;
    isPerformingLocalMutation_ = true;
    session_->setItems(std::move(items));
    isPerformingLocalMutation_ = wasPerforming;
}

void CatalogBrowserModel::noteLastImportChanged()
{
    ++smartMembershipRevision_;
    ++sidebarRevision_;
    if (state_.activeSidebarFacet.kind == SidebarFacet::Kind::lastImport)
        updateSelectionForFilters();
}

void CatalogBrowserModel::refreshLastImportPresence()
{
    if (lastImportMembership_.recordedIDs.empty())
        return;
    std::unordered_set<Uuid> present;
    for (const BrowserItem &item : session_->items()) {
        if (lastImportMembership_.recordedSet.contains(item.id))
            present.insert(item.id);
    }
    if (present == lastImportMembership_.presentIDs)
        return;
    lastImportMembership_.presentIDs = std::move(present);
    noteLastImportChanged();
}

void CatalogBrowserModel::setLastImportMembership(LastImportMembership membership)
{
    assign(lastImportMembership_, std::move(membership));
    noteLastImportChanged();
}

// MARK: setters

void CatalogBrowserModel::setSortKey(BrowserSortKey key)
{
    assign(sortKey_, key);
}
void CatalogBrowserModel::setSortAscending(bool ascending)
{
    assign(sortAscending_, ascending);
}
void CatalogBrowserModel::setRandomSortSeed(std::uint64_t seed)
{
    assign(randomSortSeed_, seed);
}

void CatalogBrowserModel::reshuffleRandomSort()
{
    setRandomSortSeed(QRandomGenerator::system()->generate64());
    setSortKey(BrowserSortKey::random);
    setSortAscending(true);
}

void CatalogBrowserModel::setOriginalFileSizeByItemID(std::unordered_map<Uuid, std::int64_t> sizes)
{
    assign(originalFileSizeByItemID_, std::move(sizes));
}

void CatalogBrowserModel::setOriginalFileSizeRevision(std::int64_t revision)
{
    assign(originalFileSizeRevision_, revision);
}

void CatalogBrowserModel::setMissingOriginalFileItemIDs(std::unordered_set<Uuid> ids)
{
    assign(missingOriginalFileItemIDs_, std::move(ids));
    ++missingOriginalRevision_;
}

void CatalogBrowserModel::setActiveSavedSlideshowID(std::optional<Uuid> id)
{
    assign(state_.activeSavedSlideshowID, std::move(id));
}

void CatalogBrowserModel::setSearchQuery(QString query)
{
    assign(state_.searchQuery, std::move(query));
    ++searchQueryAssignmentRevision_;
}

void CatalogBrowserModel::setActiveSidebarFacet(SidebarFacet facet)
{
    assign(state_.activeSidebarFacet, std::move(facet));
    evaluateSmartSets();
}

void CatalogBrowserModel::setIncludesItemsInSubfolders(bool includes)
{
    assign(includesItemsInSubfolders_, includes);
}
void CatalogBrowserModel::setDisabledFileTypes(QSet<QString> types)
{
    assign(state_.disabledFileTypes, std::move(types));
}

void CatalogBrowserModel::setExcludedSidebarFacets(SidebarFacetSet facets)
{
    assign(state_.excludedSidebarFacets, std::move(facets));
}

void CatalogBrowserModel::setQuickFilter(std::optional<CatalogQuickFilter> filter)
{
    assign(state_.quickFilter, filter);
}
void CatalogBrowserModel::setVisibilityMode(CatalogVisibilityMode mode)
{
    assign(state_.visibilityMode, mode);
}
void CatalogBrowserModel::setHiddenItemIDs(std::unordered_set<Uuid> ids)
{
    assign(state_.hiddenItemIDs, std::move(ids));
}

void CatalogBrowserModel::setDuplicateItemIDs(std::unordered_set<Uuid> ids)
{
    assign(state_.duplicateItemIDs, std::move(ids));
}

void CatalogBrowserModel::setDuplicateGroupKeyByItemID(std::unordered_map<Uuid, QString> groups)
{
    assign(state_.duplicateGroupKeyByItemID, std::move(groups));
}

void CatalogBrowserModel::setVisualSimilarItemIDs(std::unordered_set<Uuid> ids)
{
    assign(state_.visualSimilarItemIDs, std::move(ids));
}

void CatalogBrowserModel::setVisualSimilarityRankByItemID(std::unordered_map<Uuid, std::int64_t> ranks)
{
    assign(state_.visualSimilarityRankByItemID, std::move(ranks));
}

void CatalogBrowserModel::setVisualSimilarityReference(std::optional<Uuid> itemID,
                                                       std::optional<QString> title)
{
    assign(state_.visualSimilarityReferenceItemID, std::move(itemID));
    assign(state_.visualSimilarityReferenceTitle, std::move(title));
}

void CatalogBrowserModel::setCachedSemanticLabelsByItemID(std::unordered_map<Uuid, QStringList> labels)
{
    assign(cachedSemanticLabelsByItemID_, std::move(labels));
}

void CatalogBrowserModel::setSemanticRanks(std::unordered_map<Uuid, std::int64_t> ranks,
                                           std::optional<QString> queryText)
{
    assign(semanticRankByItemID_, std::move(ranks));
    assign(semanticRankQueryText_, std::move(queryText));
}

void CatalogBrowserModel::setCachedAIMediaItemIDs(std::unordered_set<Uuid> ids, bool ready)
{
    assign(cachedAIMediaItemIDs_, std::move(ids));
    assign(isAIMediaCacheReady_, ready);
}

void CatalogBrowserModel::setSelectedItemID(std::optional<Uuid> id)
{
    const bool changed = id != selectedItemID_;
    assign(selectedItemID_, std::move(id));
    if (changed)
        ++selectionGeneration_;
}

void CatalogBrowserModel::setSelectedItemIDs(std::unordered_set<Uuid> ids)
{
    const bool changed = ids != selectedItemIDs_;
    assign(selectedItemIDs_, std::move(ids));
    if (changed)
        ++selectionGeneration_;
}

void CatalogBrowserModel::setSelectionAnchorItemID(std::optional<Uuid> id)
{
    assign(selectionAnchorItemID_, std::move(id));
}

void CatalogBrowserModel::setScrollTargetItemID(std::optional<Uuid> id)
{
    const bool present = id.has_value();
    assign(scrollTargetItemID_, std::move(id));
    if (present)
        ++scrollTargetSerial_;
}

void CatalogBrowserModel::setViewMode(BrowserViewMode mode)
{
    assign(viewMode_, mode);
}

void CatalogBrowserModel::setTransientMetadata(std::optional<Uuid> itemID,
                                               std::optional<BrowserItemMetadata> metadata,
                                               std::optional<QString> loadError)
{
    assign(transientMetadataItemID_, std::move(itemID));
    assign(transientSelectedMetadata_, std::move(metadata));
    assign(transientMetadataLoadError_, std::move(loadError));
}

void CatalogBrowserModel::clearTransientMetadata()
{
    setTransientMetadata(std::nullopt, std::nullopt, std::nullopt);
}

// MARK: smart sets

std::optional<SmartBrowserEvaluationKey> CatalogBrowserModel::currentSmartEvaluationKey() const
{
    const SidebarFacet &facet = state_.activeSidebarFacet;
    if (facet.kind != SidebarFacet::Kind::smartCatalogSet)
        return std::nullopt;
    return SmartBrowserEvaluationKey{session_->id(), session_->itemsRevision(), session_->smartSetsRevision(),
                                     session_->availabilityRevision(), std::get<Uuid>(facet.payload)};
}

// MARK: derived caches

void CatalogBrowserModel::updateAIMediaMembership(const BrowserItem &item)
{
    if (isAIMediaCacheReady_)
        requestedAIMediaCacheBuildID_.reset();
    if (itemCountsAsAIMedia(item))
        cachedAIMediaItemIDs_.insert(item.id);
    else
        cachedAIMediaItemIDs_.erase(item.id);
}

void CatalogBrowserModel::setDerivedItemCaches(std::optional<DerivedItemCaches> caches,
                                               std::optional<BrowserCacheSourceKey> key)
{
    derivedItemCaches_ = std::move(caches);
    derivedMetadataCacheSourceKey_ = std::move(key);
    derivedCachesPendingGeneration_.reset();
}

void CatalogBrowserModel::setDerivedCachesPendingGeneration(std::optional<std::int64_t> generation)
{
    derivedCachesPendingGeneration_ = generation;
}

BrowserCacheSourceKey CatalogBrowserModel::currentCacheSourceKey() const
{
    return {session_->id(), session_->changeRevision(), static_cast<std::int64_t>(session_->items().size()),
            static_cast<std::int64_t>(session_->catalogSetLibrary().size()),
            static_cast<std::int64_t>(session_->catalogFolderLibrary().size())};
}

bool CatalogBrowserModel::derivedItemCachesAreCurrent() const
{
    return derivedItemCaches_ && !derivedCachesPendingGeneration_ && derivedMetadataCacheSourceKey_ &&
           *derivedMetadataCacheSourceKey_ == currentCacheSourceKey();
}

// MARK: search texts

const QString *CatalogBrowserModel::cachedSearchText(const Uuid &id) const
{
    const auto found = cachedSearchTextByItemID_.find(id);
    return found == cachedSearchTextByItemID_.end() ? nullptr : &found->second;
}

const QString *CatalogBrowserModel::cachedPathSearchText(const Uuid &id) const
{
    const auto found = cachedPathSearchTextByItemID_.find(id);
    return found == cachedPathSearchTextByItemID_.end() ? nullptr : &found->second;
}

QStringList CatalogBrowserModel::cachedSemanticLabels(const Uuid &id) const
{
    const auto found = cachedSemanticLabelsByItemID_.find(id);
    return found == cachedSemanticLabelsByItemID_.end() ? QStringList() : found->second;
}

const CatalogBrowserModel::SessionSearchTexts &CatalogBrowserModel::sessionSearchTexts()
{
    const std::vector<BrowserItem> &items = session_->items();
    if (sessionSearchTexts_ && sessionSearchTexts_->sessionID == session_->id() &&
        sessionSearchTexts_->itemsRevision == session_->itemsRevision() &&
        sessionSearchTexts_->generation == searchTextGeneration_ &&
        sessionSearchTexts_->texts.size() == items.size())
        return *sessionSearchTexts_;
    SessionSearchTexts resolved{session_->id(), session_->itemsRevision(), searchTextGeneration_, {}, {}};
    resolved.texts.reserve(items.size());
    resolved.pathTexts.reserve(items.size());
    for (const BrowserItem &item : items) {
        resolved.texts.push_back(cachedSearchText(item.id));
        resolved.pathTexts.push_back(cachedPathSearchText(item.id));
    }
    sessionSearchTexts_ = std::move(resolved);
    return *sessionSearchTexts_;
}

void CatalogBrowserModel::rebuildSearchCachesIfNeeded()
{
    const BrowserCacheSourceKey key = currentCacheSourceKey();
    if (searchCacheSourceKey_ && *searchCacheSourceKey_ == key)
        return;
    assign(searchCacheSourceKey_, std::optional<BrowserCacheSourceKey>(key));
    const Uuid buildID = Uuid::random();
    assign(requestedSearchCacheBuildID_, std::optional<Uuid>(buildID));
    // The build sees the items as they are now, so patches made before it are inside it.
    searchTextPatchesSinceBuild_.clear();
    QPointer<CatalogBrowserModel> weak(this);
    QThreadPool::globalInstance()->start(
        [weak, buildID, items = session_->items(), labels = cachedSemanticLabelsByItemID_] {
            const double start = PerformanceDiagnostics::currentUptime();
            std::unordered_map<Uuid, QString> texts;
            std::unordered_map<Uuid, QString> pathTexts;
            texts.reserve(items.size());
            pathTexts.reserve(items.size());
            for (const BrowserItem &item : items) {
                const auto found = labels.find(item.id);
                texts.emplace(item.id, foldedText(browserSearchText(
                                           item, found == labels.end() ? QStringList() : found->second)));
                pathTexts.emplace(item.id, foldedText(browserPathSearchText(item)));
            }
            PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
            if (diagnostics.isEnabled())
                diagnostics.record(QStringLiteral("browser.rebuildSearchCaches"),
                                   QString::number(items.size()) + QStringLiteral(" items"), start, 0.02);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak, buildID, texts = std::move(texts), pathTexts = std::move(pathTexts)]() mutable {
                    if (weak)
                        weak->applySearchCacheBuild(buildID, std::move(texts), std::move(pathTexts));
                },
                Qt::QueuedConnection);
        },
        -1);
}

void CatalogBrowserModel::applySearchCacheBuild(const Uuid &buildID, std::unordered_map<Uuid, QString> texts,
                                                std::unordered_map<Uuid, QString> pathTexts)
{
    if (requestedSearchCacheBuildID_ != buildID)
        return;
    // Items patched after the build captured its copies keep their fresh texts; every other item
    // takes the rebuilt ones.
    for (auto &[id, patch] : searchTextPatchesSinceBuild_) {
        texts[id] = patch.first;
        pathTexts[id] = patch.second;
    }
    searchTextPatchesSinceBuild_.clear();
    assign(cachedSearchTextByItemID_, std::move(texts));
    assign(cachedPathSearchTextByItemID_, std::move(pathTexts));
    ++searchTextGeneration_;
}

void CatalogBrowserModel::patchSearchTexts(const BrowserItem &item)
{
    QString text = foldedText(browserSearchText(item, cachedSemanticLabels(item.id)));
    QString pathText = foldedText(browserPathSearchText(item));
    Q_EMIT objectWillChange();
    cachedSearchTextByItemID_[item.id] = text;
    cachedPathSearchTextByItemID_[item.id] = pathText;
    ++searchTextGeneration_;
    if (requestedSearchCacheBuildID_)
        searchTextPatchesSinceBuild_[item.id] = {std::move(text), std::move(pathText)};
    updateAIMediaMembership(item);
}

void CatalogBrowserModel::updateSearchTextCache(const BrowserItem &item)
{
    patchSearchTexts(item);
}

void CatalogBrowserModel::updateSearchTextCaches(const std::unordered_set<Uuid> &changedItemIDs)
{
    if (changedItemIDs.empty())
        return;
    for (const BrowserItem &item : session_->items()) {
        if (changedItemIDs.contains(item.id))
            patchSearchTexts(item);
    }
}

// MARK: selection

void CatalogBrowserModel::updateSelectionForFilters()
{
    if (currentSmartEvaluationKey() != smartEvaluationKey_)
        return;
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    if (!diagnostics.isEnabled()) {
        pruneSelectionToDisplayedItems();
        return;
    }
    const double start = PerformanceDiagnostics::currentUptime();
    pruneSelectionToDisplayedItems();
    diagnostics.record(QStringLiteral("browser.updateSelectionForFilters"),
                       QString::number(session_->items().size()) + QStringLiteral(" total"), start, 0.02);
}

void CatalogBrowserModel::loadSelectedItemMetadata()
{
    metadataLoadingItemID_.reset();
    if (transientMetadataItemID_ && transientMetadataItemID_ != selectedItemID_)
        clearTransientMetadata();
}

// MARK: displayed items

bool CatalogBrowserModel::searchByMeaningByDefault() const
{
    return defaults_.boolValue(searchByMeaningKey, false);
}

BrowserDisplayedItemsSourceKey CatalogBrowserModel::displayedItemsSourceKey() const
{
    BrowserDisplayedItemsSourceKey key;
    key.sessionID = session_->id();
    key.changeRevision = session_->changeRevision();
    key.itemsRevision = isBulkImporting_ ? 0 : session_->itemsRevision();
    key.bulkImporting = isBulkImporting_;
    key.itemCount = static_cast<std::int64_t>(session_->items().size());
    key.browserState = captureBrowserState();
    key.sortKey = sortKey_;
    key.sortAscending = sortAscending_;
    key.randomSortSeed = randomSortSeed_;
    key.aiMediaCacheReady = isAIMediaCacheReady_;
    key.aiMediaCacheCount = static_cast<std::int64_t>(cachedAIMediaItemIDs_.size());
    key.originalFileSizeRevision = originalFileSizeRevision_;
    // Smart membership (smart sets, Last Import) narrows only a view that is narrowed: raising it,
    // as each import's Last Import does, leaves the whole catalog's view as it is.
    key.smartMembershipRevision = isUnfilteredCatalogView() ? 0 : smartMembershipRevision_;
    key.smartRulesRevision = session_->smartSetsRevision();
    key.availabilityRevision = session_->availabilityRevision();
    if (state_.visibilityMode == CatalogVisibilityMode::selected)
        key.selectedVisibilityItemIDs = effectiveSelectedItemIDs();
    key.semanticRankQueryText = semanticRankQueryText_;
    key.semanticRankCount = static_cast<std::int64_t>(semanticRankByItemID_.size());
    key.searchByMeaningByDefault = searchByMeaningByDefault();
    key.includesItemsInSubfolders = includesItemsInSubfolders_;
    return key;
}

const BrowserDisplayedItemsSnapshot &CatalogBrowserModel::displayedSnapshot()
{
    return displayedItemsCache_.snapshot(displayedItemsSourceKey(), *this);
}

bool CatalogBrowserModel::installPreparedDisplayedSnapshot(const BrowserDisplayedItemsSnapshot &snapshot,
                                                           const BrowserItemSorter &sorter,
                                                           std::int64_t expectedFileSizeRevision)
{
    if (isBulkImporting_ || !isUnfilteredCatalogView())
        return false;
    if (sorter.sortKey != sortKey_ || sorter.sortAscending != sortAscending_ ||
        sorter.randomSeed != randomSortSeed_)
        return false;
    if (expectedFileSizeRevision != originalFileSizeRevision_)
        return false;
    if (snapshot.items.size() != session_->items().size())
        return false;
    // Copied into storage with headroom, so that the next import's append moves nothing.
    std::vector<BrowserItem> items;
    items.reserve(browserItemCapacityWithHeadroom(snapshot.items.size()));
    items.assign(snapshot.items.begin(), snapshot.items.end());
    displayedItemsCache_.store(displayedItemsSourceKey(), std::move(items), snapshot.itemIDs,
                               snapshot.indexByItemID);
    return true;
}

bool CatalogBrowserModel::hasSearchQuery() const
{
    return !state_.searchQuery.trimmed().isEmpty();
}

bool CatalogBrowserModel::isUnfilteredCatalogView() const
{
    return !activeSavedSlideshow() && !hasSearchQuery() && state_.excludedSidebarFacets.empty() &&
           state_.disabledFileTypes.isEmpty() &&
           state_.activeSidebarFacet.kind == SidebarFacet::Kind::catalog && !state_.quickFilter &&
           state_.visibilityMode == CatalogVisibilityMode::all;
}

bool CatalogBrowserModel::isCurrentViewNarrowed() const
{
    return hasSearchQuery() || state_.activeSidebarFacet.kind != SidebarFacet::Kind::catalog ||
           state_.activeSavedSlideshowID || !state_.disabledFileTypes.isEmpty() ||
           !state_.excludedSidebarFacets.empty() || state_.quickFilter ||
           state_.visibilityMode != CatalogVisibilityMode::all;
}

const SavedSlideshow *CatalogBrowserModel::activeSavedSlideshow() const
{
    if (!state_.activeSavedSlideshowID)
        return nullptr;
    for (const SavedSlideshow &slideshow : session_->savedSlideshows()) {
        if (slideshow.id == *state_.activeSavedSlideshowID)
            return &slideshow;
    }
    return nullptr;
}

std::vector<const BrowserItem *> CatalogBrowserModel::itemsOfSavedSlideshow(const SavedSlideshow &slideshow) const
{
    std::unordered_map<Uuid, const BrowserItem *> byID;
    byID.reserve(session_->items().size());
    for (const BrowserItem &item : session_->items())
        byID.emplace(item.id, &item);
    std::vector<const BrowserItem *> items;
    for (const SavedSlideshowItem &entry : slideshow.items) {
        if (const auto found = byID.find(entry.itemID); found != byID.end())
            items.push_back(found->second);
    }
    return items;
}

BrowserDisplayedItemsSnapshot CatalogBrowserModel::computeDisplayedSnapshot(BrowserDisplayedItemsSnapshot previous)
{
    if (isBulkImporting_ && isUnfilteredCatalogView())
        return BrowserDisplayedItemsSnapshot::fromOrderedItems(pointersTo(session_->items()), std::move(previous));
    const double start = PerformanceDiagnostics::currentUptime();
    QString folderIndexState = QStringLiteral("n/a");
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    BrowserDisplayedItemsSnapshot snapshot;
    if (diagnostics.isEnabled()) {
        const QString details =
            QStringLiteral("%1 total, facet %2, slideshow %3, query %4, sort %5")
                .arg(session_->items().size())
                .arg(state_.activeSidebarFacet.description(),
                     state_.activeSavedSlideshowID ? qtText(state_.activeSavedSlideshowID->uuidString())
                                                   : QStringLiteral("none"))
                .arg(state_.searchQuery.trimmed().size())
                .arg(QLatin1String(storedText(sortKey_).data(),
                                   static_cast<qsizetype>(storedText(sortKey_).size())));
        snapshot = BrowserDisplayedItemsSnapshot::fromOrderedItems(computeDisplayedItems(folderIndexState),
                                                                   std::move(previous));
        diagnostics.record(QStringLiteral("browser.displayedItems"), details, start, 0.02);
    } else {
        snapshot = BrowserDisplayedItemsSnapshot::fromOrderedItems(computeDisplayedItems(folderIndexState),
                                                                   std::move(previous));
    }
    lastFolderIndexState_ = folderIndexState;
    logDisplayedItemsBuild(start, folderIndexState);
    return snapshot;
}

void CatalogBrowserModel::logDisplayedItemsBuild(double startUptime, const QString &folderIndexState) const
{
    const auto itemCount = static_cast<std::int64_t>(session_->items().size());
    if (itemCount < displayedBuildLogThreshold)
        return;
    const double milliseconds = (PerformanceDiagnostics::currentUptime() - startUptime) * 1000;
    appendIndexingLog(
        QStringLiteral("DISPLAYED-BUILD ms=%1 items=%2 importing=%3 folderIndex=%4")
            .arg(QString::number(milliseconds, 'f', 0))
            .arg(itemCount)
            .arg(isBulkImporting_ ? QStringLiteral("true") : QStringLiteral("false"), folderIndexState));
}

std::vector<const BrowserItem *> CatalogBrowserModel::computeDisplayedItems(QString &folderIndexState)
{
    const std::vector<BrowserItem> &sessionItems = session_->items();
    const SavedSlideshow *slideshow = activeSavedSlideshow();
    const QString trimmed = state_.searchQuery.trimmed();
    if (slideshow && trimmed.isEmpty())
        return itemsOfSavedSlideshow(*slideshow);

    std::optional<BrowserSearchPlan> plan;
    if (!trimmed.isEmpty()) {
        const bool wholeWord = !state_.searchQuery.isEmpty() && state_.searchQuery.back().isSpace();
        plan.emplace(trimmed, wholeWord, searchByMeaningByDefault());
    }

    // Items are tested and ordered as pointers into the session; only the displayed ones are
    // copied, once, into the snapshot.
    const SidebarFacet &facet = state_.activeSidebarFacet;
    if (state_.visibilityMode == CatalogVisibilityMode::all && trimmed.isEmpty() &&
        state_.excludedSidebarFacets.empty() && state_.disabledFileTypes.isEmpty() && !state_.quickFilter &&
        facet.kind == SidebarFacet::Kind::catalog) {
        folderIndexState = QStringLiteral("n/a");
        const std::vector<const BrowserItem *> all = pointersTo(sessionItems);
        return inOrder(all, sortedPositions(all));
    }

    const std::unordered_set<Uuid> selection = state_.visibilityMode == CatalogVisibilityMode::selected
                                                   ? effectiveSelectedItemIDs()
                                                   : std::unordered_set<Uuid>{};
    const std::unordered_set<Uuid> &aiMedia = cachedAIMediaItemIDs_;
    const bool aiReady = isAIMediaCacheReady_;
    std::optional<std::unordered_set<Uuid>> presentationFilter;
    if (slideshow) {
        presentationFilter.emplace();
        for (const SavedSlideshowItem &entry : slideshow->items)
            presentationFilter->insert(entry.itemID);
    }
    const SearchRequest request = SearchRequest::parse(utf8Text(trimmed), false);

    std::optional<std::unordered_set<Uuid>> folderCandidates;
    if (facet.kind == SidebarFacet::Kind::folder && derivedItemCachesAreCurrent()) {
        folderCandidates =
            folderItemIDs(derivedItemCaches_->folderItemIndex, facet.text(), includesItemsInSubfolders_);
        folderIndexState = QStringLiteral("hit");
    } else {
        folderIndexState =
            facet.kind == SidebarFacet::Kind::catalog ? QStringLiteral("n/a") : QStringLiteral("miss");
    }
    const bool facetSatisfied = facet.kind == SidebarFacet::Kind::catalog || folderCandidates.has_value();
    const auto excluded = excludedFacetMatchers(state_.excludedSidebarFacets, aiMedia, aiReady);
    const std::optional<QString> pathFilter =
        plan && plan->pathFilter ? std::optional<QString>(foldedText(*plan->pathFilter)) : std::nullopt;

    const SessionSearchTexts *searchTexts =
        plan && (pathFilter || !plan->tokens.isEmpty()) ? &sessionSearchTexts() : nullptr;
    const auto positionOf = [&](const BrowserItem &item) {
        return static_cast<std::size_t>(&item - sessionItems.data());
    };

    std::vector<const BrowserItem *> kept;
    for (const BrowserItem &item : sessionItems) {
        if (folderCandidates && !folderCandidates->contains(item.id))
            continue;
        if (!fileTypeAllowed(request, item))
            continue;
        if (presentationFilter && !presentationFilter->contains(item.id))
            continue;
        if (!passesVisibility(item, selection))
            continue;
        if (state_.quickFilter && !passesQuickFilter(item, *state_.quickFilter))
            continue;
        if (!facetSatisfied && !itemMatchesFacet(facet, item, aiMedia, aiReady))
            continue;
        if (std::any_of(excluded.begin(), excluded.end(), [&](const auto &matcher) { return matcher(item); }))
            continue;
        if (!state_.disabledFileTypes.isEmpty() && state_.disabledFileTypes.contains(item.kindDisplayName()))
            continue;
        if (plan && plan->aiRequirement && !itemMeetsAIRequirement(item, *plan->aiRequirement))
            continue;
        if (pathFilter) {
            const QString *cached = searchTexts->pathTexts[positionOf(item)];
            const QString computed = cached ? QString() : foldedText(browserPathSearchText(item));
            if (!(cached ? *cached : computed).contains(*pathFilter))
                continue;
        }
        kept.push_back(&item);
    }

    const auto keepMatching = [&] {
        if (!plan->tokens.isEmpty())
            std::erase_if(kept, [&](const BrowserItem *item) {
                const std::size_t position = positionOf(*item);
                return !plan->matches(*item, searchTexts->texts[position], searchTexts->pathTexts[position],
                                      cachedSemanticLabelsByItemID_);
            });
    };
    if (plan) {
        if (!plan->semanticQuery) {
            keepMatching();
        } else if (!plan->semanticQuery->isEmpty() && semanticRankQueryText_ == plan->semanticQuery) {
            return inOrder(kept, semanticRankPositions(kept));
        } else if (!plan->isImplicitSemantic) {
            return inOrder(kept, sortedPositions(kept));
        } else {
            keepMatching();
        }
    }
    if (facet.kind == SidebarFacet::Kind::catalogSet && sortKey_ == BrowserSortKey::manual)
        return inOrder(kept, catalogSetPositions(kept, facet.text()));
    return inOrder(kept, sortedPositions(kept));
}

BrowserItemSorter CatalogBrowserModel::makeItemSorter() const
{
    BrowserItemSorter sorter;
    sorter.sortKey = sortKey_;
    sorter.sortAscending = sortAscending_;
    sorter.randomSeed = randomSortSeed_;
    sorter.missingOriginalFileItemIDs = missingOriginalFileItemIDs_;
    sorter.originalFileSizeByItemID = originalFileSizeByItemID_;
    if (state_.quickFilter == CatalogQuickFilter::similar && !state_.visualSimilarityRankByItemID.empty())
        sorter.similarityRankByItemID = state_.visualSimilarityRankByItemID;
    if (state_.quickFilter == CatalogQuickFilter::duplicates && !state_.duplicateGroupKeyByItemID.empty())
        sorter.duplicateGroupKeyByItemID = state_.duplicateGroupKeyByItemID;
    return sorter;
}

std::vector<std::size_t> CatalogBrowserModel::sortedPositions(std::span<const BrowserItem *const> items) const
{
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    const bool timed = diagnostics.isEnabled();
    const double start = timed ? PerformanceDiagnostics::currentUptime() : 0;
    const BrowserItemSorter sorter = makeItemSorter();
    std::vector<std::size_t> positions;
    const std::vector<BrowserItem> &sessionItems = session_->items();
    const auto isSessionItem = [&](const BrowserItem *item) {
        return std::less_equal<>()(sessionItems.data(), item) &&
               std::less<>()(item, sessionItems.data() + sessionItems.size());
    };
    if (sorter.sortsByText() && !items.empty() && std::all_of(items.begin(), items.end(), isSessionItem)) {
        // Every revision of the items bumps itemsRevision, so texts of the same revision are
        // the texts of these very items.
        if (!sessionSortTexts_ || sessionSortTexts_->sessionID != session_->id() ||
            sessionSortTexts_->itemsRevision != session_->itemsRevision() ||
            sessionSortTexts_->sortKey != sorter.sortKey ||
            sessionSortTexts_->texts.size() != sessionItems.size())
        {
            std::vector<std::optional<BrowserSortText>> texts = sorter.sortTexts(pointersTo(sessionItems));
            BrowserSortTextRanks ranks = BrowserSortTextRanks::of(texts);
            sessionSortTexts_ = SessionSortTexts{session_->id(), session_->itemsRevision(), sorter.sortKey,
                                                 std::move(texts), std::move(ranks)};
        }
        std::vector<std::size_t> listPositions;
        listPositions.reserve(items.size());
        for (const BrowserItem *item : items)
            listPositions.push_back(static_cast<std::size_t>(item - sessionItems.data()));
        if (std::is_sorted(listPositions.begin(), listPositions.end()) &&
            std::adjacent_find(listPositions.begin(), listPositions.end()) == listPositions.end()) {
            positions = sorter.sortedPositions(listPositions, sessionSortTexts_->ranks);
        } else {
            std::vector<const std::optional<BrowserSortText> *> texts;
            texts.reserve(items.size());
            for (const std::size_t position : listPositions)
                texts.push_back(&sessionSortTexts_->texts[position]);
            positions = sorter.sortedPositions(items, texts);
        }
    } else {
        positions = sorter.sortedPositions(items);
    }
    if (timed) {
        const std::string_view key = storedText(sortKey_);
        diagnostics.record(QStringLiteral("browser.sortItems"),
                           QStringLiteral("%1 items, sort %2, duplicates %3")
                               .arg(items.size())
                               .arg(QLatin1String(key.data(), static_cast<qsizetype>(key.size())),
                                    state_.quickFilter == CatalogQuickFilter::duplicates
                                        ? QStringLiteral("true")
                                        : QStringLiteral("false")),
                           start, 0.02);
    }
    return positions;
}

std::vector<std::size_t>
CatalogBrowserModel::semanticRankPositions(std::span<const BrowserItem *const> items) const
{
    std::vector<std::pair<std::int64_t, std::size_t>> ranked;
    for (std::size_t position = 0; position < items.size(); ++position) {
        if (const auto found = semanticRankByItemID_.find(items[position]->id);
            found != semanticRankByItemID_.end())
            ranked.emplace_back(found->second, position);
    }
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::size_t> positions;
    positions.reserve(ranked.size());
    for (const auto &entry : ranked)
        positions.push_back(entry.second);
    return positions;
}

std::vector<std::size_t> CatalogBrowserModel::catalogSetPositions(std::span<const BrowserItem *const> items,
                                                                  const QString &setPath) const
{
    const QString path = lowercasedText(setPath);
    std::vector<std::pair<std::int64_t, std::size_t>> values;
    values.reserve(items.size());
    for (std::size_t position = 0; position < items.size(); ++position) {
        std::optional<std::int64_t> smallest;
        for (const auto &[set, index] : items[position]->catalogSetSortIndexes) {
            if (hierarchicalPathMatches(set, path) && (!smallest || index < *smallest))
                smallest = index;
        }
        values.emplace_back(smallest.value_or(static_cast<std::int64_t>(position)), position);
    }
    std::sort(values.begin(), values.end());
    std::vector<std::size_t> positions;
    positions.reserve(values.size());
    for (const auto &entry : values)
        positions.push_back(entry.second);
    return positions;
}

std::vector<BrowserItem> CatalogBrowserModel::sortItems(std::vector<BrowserItem> items) const
{
    applyPositions(items, sortedPositions(pointersTo(items)));
    return items;
}

std::vector<BrowserItem> CatalogBrowserModel::sortBySemanticRank(std::vector<BrowserItem> items) const
{
    std::vector<BrowserItem> sorted;
    for (const BrowserItem *item : inOrder(pointersTo(items), semanticRankPositions(pointersTo(items))))
        sorted.push_back(*item);
    return sorted;
}

std::vector<BrowserItem> CatalogBrowserModel::sortInCatalogSetOrder(std::vector<BrowserItem> items,
                                                                    const QString &setPath) const
{
    const std::vector<const BrowserItem *> pointers = pointersTo(items);
    applyPositions(items, catalogSetPositions(pointers, setPath));
    return items;
}

// MARK: item tests

bool CatalogBrowserModel::itemMatchesFacet(const SidebarFacet &facet, const BrowserItem &item,
                                           const std::unordered_set<Uuid> &aiMediaItemIDs,
                                           bool aiCacheReady) const
{
    using Kind = SidebarFacet::Kind;
    switch (facet.kind) {
    case Kind::folder:
        if (includesItemsInSubfolders_)
            return item.isInFolderTree(facet.text());
        return item.fileURL &&
               folderNormalized(folderPathOfFile(*item.fileURL)) == folderNormalized(facet.text());
    case Kind::smartCatalogSet:
        return smartEvaluationKey_ == currentSmartEvaluationKey() && !smartEvaluationPending_ &&
               smartMembershipIDs_.contains(item.id);
    case Kind::offlineMedia: {
        const auto &observations = session_->originalObservations();
        const auto found = observations.find(item.id);
        const BrowserItemOriginalStatus status = found != observations.end() && found->second.applies(item)
                                                     ? found->second.status
                                                     : item.originalStatus;
        return status == BrowserItemOriginalStatus::offline;
    }
    case Kind::lastImport:
        return lastImportMembership_.presentIDs.contains(item.id);
    case Kind::aiMedia:
        return aiCacheReady ? aiMediaItemIDs.contains(item.id) : itemCountsAsAIMedia(item);
    case Kind::nonAIMedia:
        return aiCacheReady ? !aiMediaItemIDs.contains(item.id) : !itemCountsAsAIMedia(item);
    case Kind::catalog:
        return true;
    default:
        return matches(facet, item);
    }
}

std::vector<std::function<bool(const BrowserItem &)>> CatalogBrowserModel::excludedFacetMatchers(
    const SidebarFacetSet &facets, const std::unordered_set<Uuid> &aiMediaItemIDs, bool aiCacheReady) const
{
    std::vector<std::function<bool(const BrowserItem &)>> matchers;
    for (const SidebarFacet &facet : facets) {
        if (facet.kind == SidebarFacet::Kind::folder && derivedItemCachesAreCurrent()) {
            matchers.emplace_back([ids = folderItemIDs(derivedItemCaches_->folderItemIndex, facet.text(),
                                                       includesItemsInSubfolders_)](const BrowserItem &item) {
                return ids.contains(item.id);
            });
            continue;
        }
        matchers.emplace_back([this, facet, &aiMediaItemIDs, aiCacheReady](const BrowserItem &item) {
            return itemMatchesFacet(facet, item, aiMediaItemIDs, aiCacheReady);
        });
    }
    return matchers;
}

bool CatalogBrowserModel::passesVisibility(const BrowserItem &item,
                                           const std::unordered_set<Uuid> &effectiveSelection) const
{
    switch (state_.visibilityMode) {
    case CatalogVisibilityMode::all:
        return true;
    case CatalogVisibilityMode::visible:
        return !state_.hiddenItemIDs.contains(item.id);
    case CatalogVisibilityMode::hidden:
        return state_.hiddenItemIDs.contains(item.id);
    case CatalogVisibilityMode::selected:
        return effectiveSelection.contains(item.id);
    }
    return true;
}

bool CatalogBrowserModel::passesQuickFilter(const BrowserItem &item, CatalogQuickFilter filter) const
{
    switch (filter) {
    case CatalogQuickFilter::rated:
        return item.rating > 0;
    case CatalogQuickFilter::labeled:
        return item.colorLabel || (item.labelText && !item.labelText->trimmed().isEmpty());
    case CatalogQuickFilter::missing:
        return item.originalStatus == BrowserItemOriginalStatus::offline ||
               missingOriginalFileItemIDs_.contains(item.id);
    case CatalogQuickFilter::duplicates:
        return state_.duplicateItemIDs.contains(item.id);
    case CatalogQuickFilter::similar:
        return state_.visualSimilarItemIDs.contains(item.id);
    }
    return true;
}

std::vector<BrowserItem> CatalogBrowserModel::semanticCandidateItems(const SearchRequest &request) const
{
    const std::unordered_set<Uuid> selection = effectiveSelectedItemIDs();
    std::optional<std::unordered_set<Uuid>> presentation;
    if (const SavedSlideshow *slideshow = activeSavedSlideshow()) {
        presentation.emplace();
        for (const SavedSlideshowItem &entry : slideshow->items)
            presentation->insert(entry.itemID);
    }
    std::vector<BrowserItem> candidates;
    for (const BrowserItem &item : session_->items()) {
        if (itemPassesSemanticCandidateFilter(item, request, presentation ? &*presentation : nullptr,
                                              selection))
            candidates.push_back(item);
    }
    return candidates;
}

bool CatalogBrowserModel::itemPassesSemanticCandidateFilter(
    const BrowserItem &item, const SearchRequest &request,
    const std::unordered_set<Uuid> *presentationItemIDs,
    const std::unordered_set<Uuid> &effectiveSelection) const
{
    if (!fileTypeAllowed(request, item))
        return false;
    if (presentationItemIDs && !presentationItemIDs->contains(item.id))
        return false;
    if (!passesVisibility(item, effectiveSelection))
        return false;
    if (state_.disabledFileTypes.contains(item.kindDisplayName()))
        return false;
    if (!itemMatchesFacet(state_.activeSidebarFacet, item, cachedAIMediaItemIDs_, isAIMediaCacheReady_))
        return false;
    for (const SidebarFacet &facet : state_.excludedSidebarFacets) {
        if (itemMatchesFacet(facet, item, cachedAIMediaItemIDs_, isAIMediaCacheReady_))
            return false;
    }
    if (state_.quickFilter && !passesQuickFilter(item, *state_.quickFilter))
        return false;
    if (request.aiRequirement && !itemMeetsAIRequirement(item, *request.aiRequirement))
        return false;
    if (request.path && !foldedText(browserPathSearchText(item)).contains(foldedText(qtText(*request.path))))
        return false;
    return true;
}

} // namespace pondlark
