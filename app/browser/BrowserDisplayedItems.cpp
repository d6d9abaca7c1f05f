/*
 * Works out which items a window shows and in what order, and keeps the result as a snapshot
 * cached under a key of the state it was built from. A build tests the session's items through
 * pointers, then orders the survivors by lists of positions, so the session's item vector must not
 * move while a build runs. Sorting by a text key keeps the collated texts of the whole session for
 * later sorts. A list prepared beforehand can be stored in place of a build, provided it still
 * fits the current view, sort order and item count. The item tests also serve to pick the
 * candidates of a search by meaning.
 */
#include "browser/BrowserDisplayedItems.h"

#include "browser/BrowserItemsAppend.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/FolderItemLookup.h"
#include "browser/SidebarFacetMatching.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "catalog/PondlarkCatalogStore.h"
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
#include <utility>

namespace pondlark {

namespace {
const QString searchByMeaningKey = QStringLiteral("searchByMeaningByDefault");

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
    // The extension follows the last dot: "a.tar.gz" gives "gz". A name without a dot (-1) or with
    // its only dot in front, such as ".profile" (0), has none.
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

bool fileTypeAllowed(const SearchRequest &request, const BrowserItem &item)
{
    // A request that names no file type lets the item through before its extension is worked out.
    return request.fileTypes.empty() || request.matchesFileType(utf8Text(fileExtensionOfURL(item)));
}

// The pointers refer to the vector's own storage, so they hold only until it is reallocated,
// reordered or destroyed.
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
    // Fewer positions than items means that some were left out, which is a change even if the rest
    // kept their order.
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
    // Positions may be fewer than the kept items, as when a ranking leaves some out; those items
    // are then missing from the result. Each position must be below kept.size(), since it is used
    // as an index unchecked.
    if (isIdentity(positions, kept.size()))
        return {kept.begin(), kept.end()};
    std::vector<const BrowserItem *> ordered;
    ordered.reserve(positions.size());
    for (const std::size_t position : positions)
        ordered.push_back(kept[position]);
    return ordered;
}

} // namespace

BrowserDisplayedItems::BrowserDisplayedItems(CatalogBrowserModel &model) : BrowserModelPart(model) {}

// MARK: setters

void BrowserDisplayedItems::setSortKey(BrowserSortKey key)
{
    assign(sortKey_, key);
}
void BrowserDisplayedItems::setSortAscending(bool ascending)
{
    assign(sortAscending_, ascending);
}
void BrowserDisplayedItems::setRandomSortSeed(std::uint64_t seed)
{
    assign(randomSortSeed_, seed);
}

void BrowserDisplayedItems::reshuffleRandomSort()
{
    // The seed is part of the snapshot's key, so a new one gives a new order even when the random
    // sort is already on.
    setRandomSortSeed(QRandomGenerator::system()->generate64());
    setSortKey(BrowserSortKey::random);
    setSortAscending(true);
}

// MARK: displayed items

bool BrowserDisplayedItems::searchByMeaningByDefault() const
{
    return model_.defaults().boolValue(searchByMeaningKey, false);
}

// Whatever a build reads has to be reflected here. A filter or sort input left out of the key
// would let the cached snapshot stand after that input changed, while one added needlessly would
// rebuild the list for nothing.
BrowserDisplayedItemsSourceKey BrowserDisplayedItems::displayedItemsSourceKey() const
{
    BrowserDisplayedItemsSourceKey key;
    key.sessionID = model_.session().id();
    key.changeRevision = model_.session().changeRevision();
    // During a bulk import the items' revision is held at 0, so a bump of it alone does not change
    // the key; the change revision and the item count still do. The flag beside it keeps such a
    // key apart from one made after the import.
    key.itemsRevision = model_.isBulkImporting() ? 0 : model_.session().itemsRevision();
    key.bulkImporting = model_.isBulkImporting();
    key.itemCount = static_cast<std::int64_t>(model_.session().items().size());
    key.browserState = model_.filters().captureBrowserState();
    key.sortKey = sortKey_;
    key.sortAscending = sortAscending_;
    key.randomSortSeed = randomSortSeed_;
    // What arrives after an open (the AI-media list, file sizes, the originals' availability)
    // enters only the keys of the views that read it: the whole catalog in most orders reads none
    // of it, and its list is not rebuilt, nor its grid reloaded, for each arrival.
    const bool unfiltered = model_.filters().isUnfilteredCatalogView();
    const auto readsAIMediaList = [](const SidebarFacet &facet) {
        return facet.kind == SidebarFacet::Kind::aiMedia || facet.kind == SidebarFacet::Kind::nonAIMedia;
    };
    // An excluded facet reads the list just as the active one does, so both are looked at.
    const BrowserStateSnapshot &state = model_.filters().state();
    if (readsAIMediaList(state.activeSidebarFacet) ||
        std::any_of(state.excludedSidebarFacets.begin(), state.excludedSidebarFacets.end(), readsAIMediaList)) {
        key.aiMediaCacheReady = model_.sessionItems().isAIMediaCacheReady();
        key.aiMediaCacheCount = static_cast<std::int64_t>(model_.sessionItems().cachedAIMediaItemIDs().size());
    }
    if (!unfiltered || sortKey_ == BrowserSortKey::fileSize)
        key.originalFileSizeRevision = model_.scans().originalFileSizeRevision();
    // Smart membership (smart sets, Last Import) narrows only a view that is narrowed: raising it,
    // as each import's Last Import does, leaves the whole catalog's view as it is.
    key.smartMembershipRevision = unfiltered ? 0 : model_.smartMembershipRevision();
    key.smartRulesRevision = model_.session().smartSetsRevision();
    if (!unfiltered || sortKey_ == BrowserSortKey::originalStatus)
        key.availabilityRevision = model_.session().availabilityRevision();
    // The selection enters the key only while the view shows the selected items. In the other
    // modes, clicking through the grid leaves the key, and with it the list, unchanged.
    if (model_.filters().state().visibilityMode == CatalogVisibilityMode::selected)
        key.selectedVisibilityItemIDs = model_.selection().effectiveSelectedItemIDs();
    key.semanticRankQueryText = model_.semanticRanks().semanticRankQueryText();
    key.semanticRankCount = static_cast<std::int64_t>(model_.semanticRanks().semanticRankByItemID().size());
    key.searchByMeaningByDefault = searchByMeaningByDefault();
    key.includesItemsInSubfolders = model_.filters().includesItemsInSubfolders();
    return key;
}

const BrowserDisplayedItemsSnapshot &BrowserDisplayedItems::displayedSnapshot()
{
    // The key is made afresh on each call, so a change of state is noticed at the next call
    // without anyone having to invalidate the cache.
    return displayedItemsCache_.snapshot(displayedItemsSourceKey(), *this);
}

bool BrowserDisplayedItems::acceptsPreparedDisplayedSnapshot(const BrowserDisplayedItemsSnapshot &snapshot,
                                                            const BrowserItemSorter &sorter,
                                                            std::int64_t expectedFileSizeRevision) const
{
    // A prepared list stands for the whole catalog, so a view narrowed in any way has to be built
    // from its filters instead.
    if (model_.isBulkImporting() || !model_.filters().isUnfilteredCatalogView())
        return false;
    // The list was ordered before it got here. If the user has since changed the key, the
    // direction or the seed, its order is no longer the one asked for.
    if (sorter.sortKey != sortKey_ || sorter.sortAscending != sortAscending_ ||
        sorter.randomSeed != randomSortSeed_)
        return false;
    // Compared under every sort key, not just the size order, so a list prepared before newer file
    // sizes came in is refused.
    if (expectedFileSizeRevision != model_.scans().originalFileSizeRevision())
        return false;
    // One item more or fewer in the session than in the prepared list is enough to refuse it.
    return snapshot.items.size() == model_.session().items().size();
}

bool BrowserDisplayedItems::installPreparedDisplayedSnapshot(const BrowserDisplayedItemsSnapshot &snapshot,
                                                           const BrowserItemSorter &sorter,
                                                           std::int64_t expectedFileSizeRevision)
{
    if (!acceptsPreparedDisplayedSnapshot(snapshot, sorter, expectedFileSizeRevision))
        return false;
    // Copied into storage with headroom, so that the next import's append moves nothing.
    std::vector<BrowserItem> items;
    // The room is reserved first because assign keeps a capacity that suffices. Copying the vector
    // as a whole would bring no spare capacity along.
    items.reserve(browserItemCapacityWithHeadroom(snapshot.items.size()));
    items.assign(snapshot.items.begin(), snapshot.items.end());
    // The key is taken at this moment, after the checks, so the next displayedSnapshot call with
    // unchanged state finds this list under it.
    displayedItemsCache_.store(displayedItemsSourceKey(), std::move(items), snapshot.itemIDs,
                               snapshot.indexByItemID);
    return true;
}

bool BrowserDisplayedItems::installPreparedDisplayedSnapshot(BrowserDisplayedItemsSnapshot &&snapshot,
                                                           const BrowserItemSorter &sorter,
                                                           std::int64_t expectedFileSizeRevision)
{
    // Moving the vector would keep its capacity, too small here, so the list goes through the
    // copying overload, which makes the headroom. Only a vector that already has it is worth
    // moving.
    if (snapshot.items.capacity() < browserItemCapacityWithHeadroom(snapshot.items.size()))
        return installPreparedDisplayedSnapshot(std::as_const(snapshot), sorter, expectedFileSizeRevision);
    // The check comes before anything is moved, so a refused snapshot is still intact in the
    // caller's hands.
    if (!acceptsPreparedDisplayedSnapshot(snapshot, sorter, expectedFileSizeRevision))
        return false;
    displayedItemsCache_.store(displayedItemsSourceKey(), std::move(snapshot.items), std::move(snapshot.itemIDs),
                               std::move(snapshot.indexByItemID));
    return true;
}

// Follows the slideshow's own order. An entry whose item is not in the catalog is skipped, and an
// item listed twice is returned twice: entries B, X, A, B with X absent give B, A, B.
std::vector<const BrowserItem *> BrowserDisplayedItems::itemsOfSavedSlideshow(const SavedSlideshow &slideshow) const
{
    // One pass over the session builds the lookup, so each entry costs a hash lookup and not a
    // search through the catalog.
    std::unordered_map<Uuid, const BrowserItem *> byID;
    byID.reserve(model_.session().items().size());
    for (const BrowserItem &item : model_.session().items())
        byID.emplace(item.id, &item);
    std::vector<const BrowserItem *> items;
    for (const SavedSlideshowItem &entry : slideshow.items) {
        if (const auto found = byID.find(entry.itemID); found != byID.end())
            items.push_back(found->second);
    }
    return items;
}

BrowserDisplayedItemsSnapshot BrowserDisplayedItems::computeDisplayedSnapshot(BrowserDisplayedItemsSnapshot previous)
{
    // While items pour in, the whole catalog is shown in session order, with no sort, no timing
    // and no log line. The chosen order returns with the first build after the import, whose key
    // differs in its bulk flag.
    if (model_.isBulkImporting() && model_.filters().isUnfilteredCatalogView())
        return BrowserDisplayedItemsSnapshot::fromOrderedItems(pointersTo(model_.session().items()), std::move(previous));
    const double start = PerformanceDiagnostics::currentUptime();
    QString folderIndexState = QStringLiteral("n/a");
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    BrowserDisplayedItemsSnapshot snapshot;
    if (diagnostics.isEnabled()) {
        // The description is put together only when diagnostics are on, and the query goes in as
        // its length, not its text.
        const QString details =
            QStringLiteral("%1 total, facet %2, slideshow %3, query %4, sort %5")
                .arg(model_.session().items().size())
                .arg(model_.filters().state().activeSidebarFacet.description(),
                     model_.filters().state().activeSavedSlideshowID ? qtText(model_.filters().state().activeSavedSlideshowID->uuidString())
                                                   : QStringLiteral("none"))
                .arg(model_.filters().state().searchQuery.trimmed().size())
                .arg(QLatin1String(storedText(sortKey_).data(),
                                   static_cast<qsizetype>(storedText(sortKey_).size())));
        snapshot = BrowserDisplayedItemsSnapshot::fromOrderedItems(computeDisplayedItems(folderIndexState),
                                                                   std::move(previous));
        diagnostics.record(QStringLiteral("browser.displayedItems"), details, start, 0.02);
    } else {
        snapshot = BrowserDisplayedItemsSnapshot::fromOrderedItems(computeDisplayedItems(folderIndexState),
                                                                   std::move(previous));
    }
    // Filled in by computeDisplayedItems as it runs, so it can be read only after the snapshot is
    // made. A slideshow shown without a query leaves it at "n/a".
    lastFolderIndexState_ = folderIndexState;
    logDisplayedItemsBuild(start, folderIndexState);
    return snapshot;
}

void BrowserDisplayedItems::logDisplayedItemsBuild(double startUptime, const QString &folderIndexState) const
{
    const auto itemCount = static_cast<std::int64_t>(model_.session().items().size());
    // Builds of catalogs below the threshold leave no line, which keeps the log to those large
    // enough for the time to matter.
    if (itemCount < displayedBuildLogThreshold)
        return;
    const double milliseconds = (PerformanceDiagnostics::currentUptime() - startUptime) * 1000;
    appendIndexingLog(
        QStringLiteral("DISPLAYED-BUILD ms=%1 items=%2 importing=%3 folderIndex=%4")
            .arg(QString::number(milliseconds, 'f', 0))
            .arg(itemCount)
            .arg(model_.isBulkImporting() ? QStringLiteral("true") : QStringLiteral("false"), folderIndexState));
}

// Picks the shortest way that gives the right list: a slideshow as saved, the whole catalog
// sorted, or a full pass of item tests followed by the search and an order. The pointers returned
// refer to the session's items and must be used before these change.
std::vector<const BrowserItem *> BrowserDisplayedItems::computeDisplayedItems(QString &folderIndexState)
{
    const std::vector<BrowserItem> &sessionItems = model_.session().items();
    const SavedSlideshow *slideshow = model_.filters().activeSavedSlideshow();
    const QString trimmed = model_.filters().state().searchQuery.trimmed();
    // Without a query the slideshow is shown as saved: visibility, facets, file types and the sort
    // key do not touch it. With a query it becomes one more filter further down, and the matches
    // are ordered like any other list.
    if (slideshow && trimmed.isEmpty())
        return itemsOfSavedSlideshow(*slideshow);

    std::optional<BrowserSearchPlan> plan;
    if (!trimmed.isEmpty()) {
        // Trimming loses the space typed after the last word, so it is read from the raw query:
        // "cat " is searched as "cat" with wholeWord true, "cat" with it false. The emptiness test
        // must come first, as back() needs a character.
        const bool wholeWord = !model_.filters().state().searchQuery.isEmpty() && model_.filters().state().searchQuery.back().isSpace();
        plan.emplace(trimmed, wholeWord, searchByMeaningByDefault());
    }

    // Items are tested and ordered as pointers into the session; only the displayed ones are
    // copied, once, into the snapshot.
    const SidebarFacet &facet = model_.filters().state().activeSidebarFacet;
    // Every condition here corresponds to a test in the loop below. A new filter has to be added
    // to this list too, or the view would ignore it whenever nothing else narrows the catalog.
    if (model_.filters().state().visibilityMode == CatalogVisibilityMode::all && trimmed.isEmpty() &&
        model_.filters().state().excludedSidebarFacets.empty() && model_.filters().state().disabledFileTypes.isEmpty() && !model_.filters().state().quickFilter &&
        facet.kind == SidebarFacet::Kind::catalog) {
        folderIndexState = QStringLiteral("n/a");
        const std::vector<const BrowserItem *> all = pointersTo(sessionItems);
        return inOrder(all, sortedPositions(all));
    }

    // The set is fetched only for the mode that reads it; passesVisibility does not look at it in
    // the others.
    const std::unordered_set<Uuid> selection = model_.filters().state().visibilityMode == CatalogVisibilityMode::selected
                                                   ? model_.selection().effectiveSelectedItemIDs()
                                                   : std::unordered_set<Uuid>{};
    const std::unordered_set<Uuid> &aiMedia = model_.sessionItems().cachedAIMediaItemIDs();
    const bool aiReady = model_.sessionItems().isAIMediaCacheReady();
    std::optional<std::unordered_set<Uuid>> presentationFilter;
    if (slideshow) {
        presentationFilter.emplace();
        for (const SavedSlideshowItem &entry : slideshow->items)
            presentationFilter->insert(entry.itemID);
    }
    const SearchRequest request = SearchRequest::parse(utf8Text(trimmed), false);

    std::optional<std::unordered_set<Uuid>> folderCandidates;
    // The folder index is used only while the derived caches match the session. Otherwise the
    // candidates stay unset and each item is tested against the facet, which gives "miss" as the
    // state.
    if (facet.kind == SidebarFacet::Kind::folder && model_.sessionItems().derivedItemCachesAreCurrent()) {
        folderCandidates = model_.sessionItems().derivedItemCaches()->folderItemIndex.itemIDs(
            facet.text(), model_.filters().includesItemsInSubfolders());
        folderIndexState = QStringLiteral("hit");
    } else {
        folderIndexState =
            facet.kind == SidebarFacet::Kind::catalog ? QStringLiteral("n/a") : QStringLiteral("miss");
    }
    // When the index has already answered for the folder, testing the facet again per item would
    // be wasted work. The catalog facet admits everything.
    const bool facetSatisfied = facet.kind == SidebarFacet::Kind::catalog || folderCandidates.has_value();
    // The matchers may hold a reference to the AI-media set, so they must be used up within this
    // build.
    const auto excluded = excludedFacetMatchers(model_.filters().state().excludedSidebarFacets, aiMedia, aiReady);
    const std::optional<std::string> pathFilter =
        plan && plan->pathFilter ? std::optional<std::string>(foldedUTF8Text(*plan->pathFilter)) : std::nullopt;

    // Fetched only when a path or a word will be compared. The two places that dereference it run
    // under these same conditions, so the pointer is set whenever they do.
    const BrowserSessionItems::SessionSearchTexts *searchTexts =
        plan && (pathFilter || !plan->tokens.isEmpty()) ? &model_.sessionItems().sessionSearchTexts() : nullptr;
    // Subtracting addresses gives the index into the session's search texts. It works only for an
    // element of that very vector, never for a copy of an item.
    const auto positionOf = [&](const BrowserItem &item) {
        return static_cast<std::size_t>(&item - sessionItems.data());
    };

    // Filled in session order without repeats, which lets sortedPositions take its quicker way by
    // ranks.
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
        if (model_.filters().state().quickFilter && !passesQuickFilter(item, *model_.filters().state().quickFilter))
            continue;
        if (!facetSatisfied && !itemMatchesFacet(facet, item, aiMedia, aiReady))
            continue;
        if (std::any_of(excluded.begin(), excluded.end(), [&](const auto &matcher) { return matcher(item); }))
            continue;
        if (!model_.filters().state().disabledFileTypes.isEmpty() && model_.filters().state().disabledFileTypes.contains(item.kindDisplayName()))
            continue;
        if (plan && plan->aiRequirement && !itemMeetsAIRequirement(item, *plan->aiRequirement))
            continue;
        if (pathFilter) {
            // The cached text is used where there is one, otherwise it is computed for this item.
            // The computed string has a name so that it outlives the view searched on the next
            // line.
            const std::optional<std::string_view> cached = searchTexts->pathText(positionOf(item));
            const std::string computed = cached ? std::string() : foldedBrowserPathSearchText(item);
            if ((cached ? *cached : std::string_view(computed)).find(*pathFilter) == std::string_view::npos)
                continue;
        }
        kept.push_back(&item);
    }

    // Drops the kept items that do not match the words of the plan. With no words, as when the
    // query is only a path filter, everything kept so far stays.
    const auto keepMatching = [&] {
        if (!plan->tokens.isEmpty())
            std::erase_if(kept, [&](const BrowserItem *item) {
                const std::size_t position = positionOf(*item);
                return !plan->matches(*item, searchTexts->text(position), *searchTexts->catalogSetTexts[position],
                                      searchTexts->pathText(position),
                                      model_.semanticRanks().cachedSemanticLabelsByItemID());
            });
    };
    // A query without a meaning part is matched by its words. With one, ranks computed for that
    // same text decide both membership and order. Until they are there, an explicit search by
    // meaning shows all kept items in the usual order, while an implicit one falls back to the
    // words.
    if (plan) {
        if (!plan->semanticQuery) {
            keepMatching();
        } else if (!plan->semanticQuery->isEmpty() && model_.semanticRanks().semanticRankQueryText() == plan->semanticQuery) {
            return inOrder(kept, semanticRankPositions(kept));
        } else if (!plan->isImplicitSemantic) {
            return inOrder(kept, sortedPositions(kept));
        } else {
            keepMatching();
        }
    }
    // The manual order of a set applies only while that set is the active facet; elsewhere the
    // manual key goes to the general sorter.
    if (facet.kind == SidebarFacet::Kind::catalogSet && sortKey_ == BrowserSortKey::manual)
        return inOrder(kept, catalogSetPositions(kept, facet.text()));
    return inOrder(kept, sortedPositions(kept));
}

BrowserItemSorter BrowserDisplayedItems::makeItemSorter() const
{
    BrowserItemSorter sorter;
    sorter.sortKey = sortKey_;
    sorter.sortAscending = sortAscending_;
    sorter.randomSeed = randomSortSeed_;
    sorter.missingOriginalFileItemIDs = model_.scans().missingOriginalFileItemIDs();
    sorter.originalFileSizeByItemID = model_.scans().originalFileSizeByItemID();
    // Similarity ranks and duplicate groups are handed over only under their own quick filter, so
    // results left from an earlier search cannot disturb the order of another view.
    if (model_.filters().state().quickFilter == CatalogQuickFilter::similar && !model_.filters().state().visualSimilarityRankByItemID.empty())
        sorter.similarityRankByItemID = model_.filters().state().visualSimilarityRankByItemID;
    if (model_.filters().state().quickFilter == CatalogQuickFilter::duplicates && !model_.filters().state().duplicateGroupKeyByItemID.empty())
        sorter.duplicateGroupKeyByItemID = model_.filters().state().duplicateGroupKeyByItemID;
    return sorter;
}

// Returns indexes into the given list, in sorted order, and leaves the list alone. Although const,
// it may refill or release sessionSortTexts_, so two threads must not run it on one object at the
// same time.
std::vector<std::size_t> BrowserDisplayedItems::sortedPositions(std::span<const BrowserItem *const> items) const
{
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    const bool timed = diagnostics.isEnabled();
    const double start = timed ? PerformanceDiagnostics::currentUptime() : 0;
    const BrowserItemSorter sorter = makeItemSorter();
    std::vector<std::size_t> positions;
    const std::vector<BrowserItem> &sessionItems = model_.session().items();
    // std::less orders any two pointers, whereas the built-in comparison is unspecified for
    // pointers into different arrays, which is just the case this test has to detect.
    const auto isSessionItem = [&](const BrowserItem *item) {
        return std::less_equal<>()(sessionItems.data(), item) &&
               std::less<>()(item, sessionItems.data() + sessionItems.size());
    };
    // Items that are copies, as in sortItems, have no place in the session's texts and are sorted
    // by the other branch.
    if (sorter.sortsByText() && !items.empty() && std::all_of(items.begin(), items.end(), isSessionItem)) {
        // Every revision of the items bumps itemsRevision, so texts of the same revision are
        // the texts of these very items.
        if (!sessionSortTexts_ || sessionSortTexts_->sessionID != model_.session().id() ||
            sessionSortTexts_->itemsRevision != model_.session().itemsRevision() ||
            sessionSortTexts_->sortKey != sorter.sortKey ||
            sessionSortTexts_->texts.size() != sessionItems.size())
        {
            // Texts are made for the whole session, not only for the items asked for, so that a
            // change of filter under the same key can sort again without collating anything.
            std::vector<std::optional<BrowserSortText>> texts = sorter.sortTexts(pointersTo(sessionItems));
            BrowserSortTextRanks ranks = BrowserSortTextRanks::of(texts);
            sessionSortTexts_ = SessionSortTexts{model_.session().id(), model_.session().itemsRevision(), sorter.sortKey,
                                                 std::move(texts), std::move(ranks)};
        }
        std::vector<std::size_t> listPositions;
        listPositions.reserve(items.size());
        for (const BrowserItem *item : items)
            listPositions.push_back(static_cast<std::size_t>(item - sessionItems.data()));
        // Ranks are used only for strictly rising positions: 0, 2, 5 qualifies, while 2, 0 or 1, 1
        // does not. A list out of order or with repeats is sorted by its texts, looked up one by
        // one.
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
        // Texts collated for a text key no longer sorted by are as large as the items' names:
        // a later sort by that key collates them again, as its first one did.
        if (sessionSortTexts_ && !sorter.sortsByText()) {
            // Moving the contents out leaves the optional engaged with an emptied value, so the
            // reset after it is what marks the texts as gone.
            PondlarkCatalogStore::releaseInBackground(std::make_shared<SessionSortTexts>(std::move(*sessionSortTexts_)));
            sessionSortTexts_.reset();
        }
    }
    if (timed) {
        const std::string_view key = storedText(sortKey_);
        diagnostics.record(QStringLiteral("browser.sortItems"),
                           QStringLiteral("%1 items, sort %2, duplicates %3")
                               .arg(items.size())
                               .arg(QLatin1String(key.data(), static_cast<qsizetype>(key.size())),
                                    model_.filters().state().quickFilter == CatalogQuickFilter::duplicates
                                        ? QStringLiteral("true")
                                        : QStringLiteral("false")),
                           start, 0.02);
    }
    return positions;
}

// Keeps only items that have a rank, lowest rank first, so the result can be shorter than the
// input. Ranks 7, none, 3 make the pairs (7, 0) and (3, 2), which sort to the positions 2, 0.
// Equal ranks keep their input order, because the position is the second part of the pair.
std::vector<std::size_t>
BrowserDisplayedItems::semanticRankPositions(std::span<const BrowserItem *const> items) const
{
    std::vector<std::pair<std::int64_t, std::size_t>> ranked;
    for (std::size_t position = 0; position < items.size(); ++position) {
        if (const auto found = model_.semanticRanks().semanticRankByItemID().find(items[position]->id);
            found != model_.semanticRanks().semanticRankByItemID().end())
            ranked.emplace_back(found->second, position);
    }
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::size_t> positions;
    positions.reserve(ranked.size());
    for (const auto &entry : ranked)
        positions.push_back(entry.second);
    return positions;
}

// Orders by the lowest index an item has in any set matching the path. An item without one uses
// its own position as the value, so none is dropped. Values 5, none, 0 become (5, 0), (1, 1), (0,
// 2), giving the positions 2, 1, 0; equal values keep their input order.
std::vector<std::size_t> BrowserDisplayedItems::catalogSetPositions(std::span<const BrowserItem *const> items,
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

std::vector<BrowserItem> BrowserDisplayedItems::sortItems(std::vector<BrowserItem> items) const
{
    // The positions are complete before applyPositions rearranges the vector, since the pointers
    // they are worked out from refer to its elements.
    applyPositions(items, sortedPositions(pointersTo(items)));
    return items;
}

std::vector<BrowserItem> BrowserDisplayedItems::sortBySemanticRank(std::vector<BrowserItem> items) const
{
    std::vector<BrowserItem> sorted;
    // Copies into a new vector rather than rearranging in place, because items without a rank are
    // left out.
    for (const BrowserItem *item : inOrder(pointersTo(items), semanticRankPositions(pointersTo(items))))
        sorted.push_back(*item);
    return sorted;
}

std::vector<BrowserItem> BrowserDisplayedItems::sortInCatalogSetOrder(std::vector<BrowserItem> items,
                                                                    const QString &setPath) const
{
    const std::vector<const BrowserItem *> pointers = pointersTo(items);
    applyPositions(items, catalogSetPositions(pointers, setPath));
    return items;
}

// MARK: item tests

bool BrowserDisplayedItems::itemMatchesFacet(const SidebarFacet &facet, const BrowserItem &item,
                                           const std::unordered_set<Uuid> &aiMediaItemIDs,
                                           bool aiCacheReady) const
{
    using Kind = SidebarFacet::Kind;
    switch (facet.kind) {
    case Kind::folder:
        // With subfolders included, the item may lie anywhere in the folder's tree. Without them
        // its own folder must be the one named, compared after both paths are normalized, and an
        // item with no file URL does not match.
        if (model_.filters().includesItemsInSubfolders())
            return item.isInFolderTree(facet.text());
        return item.fileURL &&
               folderNormalized(folderPathOfFile(item.fileURL)) == folderNormalized(facet.text());
    case Kind::smartCatalogSet:
        // The membership counts only if it was evaluated for the current key and no evaluation is
        // pending. Until then no item matches, so the set appears empty, and as an excluded facet
        // it removes nothing.
        return model_.smartEvaluationKey() == model_.currentSmartEvaluationKey() && !model_.smartEvaluationPending() &&
               model_.smartMembershipIDs().contains(item.id);
    case Kind::offlineMedia: {
        const auto &observations = model_.session().originalObservations();
        const auto found = observations.find(item.id);
        // An observation made in this session overrides the status stored with the item, but only
        // if it applies to the item as it is now.
        const BrowserItemOriginalStatus status = found != observations.end() && found->second.applies(item)
                                                     ? found->second.status
                                                     : item.originalStatus;
        return status == BrowserItemOriginalStatus::offline;
    }
    case Kind::lastImport:
        return model_.lastImportMembership().presentIDs.contains(item.id);
    case Kind::aiMedia:
        // Until the cached list is ready, the item's own data decides. The next case does the same
        // in reverse, so the two facets split the items between them at either stage.
        return aiCacheReady ? aiMediaItemIDs.contains(item.id) : itemCountsAsAIMedia(item);
    case Kind::nonAIMedia:
        return aiCacheReady ? !aiMediaItemIDs.contains(item.id) : !itemCountsAsAIMedia(item);
    case Kind::catalog:
        return true;
    default:
        return matches(facet, item);
    }
}

// Makes one test per excluded facet; an item that any of them accepts is left out of the view.
std::vector<std::function<bool(const BrowserItem &)>> BrowserDisplayedItems::excludedFacetMatchers(
    const SidebarFacetSet &facets, const std::unordered_set<Uuid> &aiMediaItemIDs, bool aiCacheReady) const
{
    std::vector<std::function<bool(const BrowserItem &)>> matchers;
    for (const SidebarFacet &facet : facets) {
        if (facet.kind == SidebarFacet::Kind::folder && model_.sessionItems().derivedItemCachesAreCurrent()) {
            // The folder's item IDs are looked up once and owned by the matcher, so each item
            // costs one set lookup instead of a path comparison.
            matchers.emplace_back([ids = model_.sessionItems().derivedItemCaches()->folderItemIndex.itemIDs(
                                       facet.text(), model_.filters().includesItemsInSubfolders())](
                                      const BrowserItem &item) { return ids.contains(item.id); });
            continue;
        }
        // The facet is copied, but the object and the AI-media set are held by reference. The
        // matcher must not outlive either.
        matchers.emplace_back([this, facet, &aiMediaItemIDs, aiCacheReady](const BrowserItem &item) {
            return itemMatchesFacet(facet, item, aiMediaItemIDs, aiCacheReady);
        });
    }
    return matchers;
}

// The selection is read in the selected mode only; callers may pass an empty set in the others.
bool BrowserDisplayedItems::passesVisibility(const BrowserItem &item,
                                           const std::unordered_set<Uuid> &effectiveSelection) const
{
    switch (model_.filters().state().visibilityMode) {
    case CatalogVisibilityMode::all:
        return true;
    case CatalogVisibilityMode::visible:
        return !model_.filters().state().hiddenItemIDs.contains(item.id);
    case CatalogVisibilityMode::hidden:
        return model_.filters().state().hiddenItemIDs.contains(item.id);
    case CatalogVisibilityMode::selected:
        return effectiveSelection.contains(item.id);
    }
    return true;
}

bool BrowserDisplayedItems::passesQuickFilter(const BrowserItem &item, CatalogQuickFilter filter) const
{
    switch (filter) {
    case CatalogQuickFilter::rated:
        return item.rating > 0;
    case CatalogQuickFilter::labeled:
        // A label of nothing but spaces does not count, so an item needs a colour or some visible
        // label text.
        return item.colorLabel || (item.labelText && !item.labelText->trimmed().isEmpty());
    case CatalogQuickFilter::missing:
        // Either source is enough: the status stored with the item, or the scan that found its
        // original file gone.
        return item.originalStatus == BrowserItemOriginalStatus::offline ||
               model_.scans().missingOriginalFileItemIDs().contains(item.id);
    case CatalogQuickFilter::duplicates:
        // Duplicates, like similar items below, are found beforehand and kept in the filter state,
        // so this is only a lookup. Before such a search has filled the set, nothing passes.
        return model_.filters().state().duplicateItemIDs.contains(item.id);
    case CatalogQuickFilter::similar:
        return model_.filters().state().visualSimilarItemIDs.contains(item.id);
    }
    return true;
}

// Gives the items a search by meaning should rank, as copies in session order, so the result does
// not depend on the session's vector staying in place.
std::vector<BrowserItem> BrowserDisplayedItems::semanticCandidateItems(const SearchRequest &request) const
{
    // Fetched whatever the visibility mode is, unlike in computeDisplayedItems; passesVisibility
    // ignores it where it is not needed.
    const std::unordered_set<Uuid> selection = model_.selection().effectiveSelectedItemIDs();
    std::optional<std::unordered_set<Uuid>> presentation;
    if (const SavedSlideshow *slideshow = model_.filters().activeSavedSlideshow()) {
        presentation.emplace();
        for (const SavedSlideshowItem &entry : slideshow->items)
            presentation->insert(entry.itemID);
    }
    std::vector<BrowserItem> candidates;
    for (const BrowserItem &item : model_.session().items()) {
        if (itemPassesSemanticCandidateFilter(item, request, presentation ? &*presentation : nullptr,
                                              selection))
            candidates.push_back(item);
    }
    return candidates;
}

// Applies the same narrowing as the loop in computeDisplayedItems, except for the words of the
// query. A filter added to one belongs in the other as well, or the ranking would cover items the
// view does not show, or miss some that it does.
bool BrowserDisplayedItems::itemPassesSemanticCandidateFilter(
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
    if (model_.filters().state().disabledFileTypes.contains(item.kindDisplayName()))
        return false;
    // The facet is tested item by item here, without the folder index, so the answer does not
    // depend on whether the derived caches are current.
    if (!itemMatchesFacet(model_.filters().state().activeSidebarFacet, item, model_.sessionItems().cachedAIMediaItemIDs(), model_.sessionItems().isAIMediaCacheReady()))
        return false;
    for (const SidebarFacet &facet : model_.filters().state().excludedSidebarFacets) {
        if (itemMatchesFacet(facet, item, model_.sessionItems().cachedAIMediaItemIDs(), model_.sessionItems().isAIMediaCacheReady()))
            return false;
    }
    if (model_.filters().state().quickFilter && !passesQuickFilter(item, *model_.filters().state().quickFilter))
        return false;
    if (request.aiRequirement && !itemMeetsAIRequirement(item, *request.aiRequirement))
        return false;
    // Both the item's path text and the requested path are folded the same way before the
    // comparison, and the request may match anywhere within the path.
    if (request.path && !foldedText(browserPathSearchText(item)).contains(foldedText(qtText(*request.path))))
        return false;
    return true;
}

} // namespace pondlark
