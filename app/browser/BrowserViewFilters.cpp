/*
 * Holds what one browser window currently filters by, and carries out the commands that change it.
 * Plain setters write a single field of state_, while commands such as showAllItems hand a group
 * of setter calls to the history's changeBrowserState together with a status text, so the group
 * counts as one browser step. Changing the active facet also makes the model evaluate its smart
 * sets. When items leave the catalog, forgetRemovedItems takes their ids out of the filter state
 * here and out of the scan and semantic caches kept by the neighbouring parts.
 */
#include "browser/BrowserViewFilters.h"

#include "browser/BrowserItemsAppend.h"
#include "browser/CatalogBrowserModel.h"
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
// Copies the collection minus the given ids, for sets of ids and for maps keyed by id alike: an
// element with a `first` member is a map entry and is judged by its key, anything else is the id
// itself. With ids {B}, the set {A, B} becomes {A} and the map {A: 1, B: 2} becomes {A: 1}.
template <class Collection> Collection without(const Collection &collection, const std::unordered_set<Uuid> &ids)
{
    Collection kept;
    for (const auto &element : collection) {
        if constexpr (requires { element.first; }) {
            if (!ids.contains(element.first))
                kept.insert(element);
        } else {
            if (!ids.contains(element))
                kept.insert(element);
        }
    }
    return kept;
}

// Probes the collection once per id instead of walking it, so for hashed collections the cost
// follows the number of removed ids, not the size of the collection. An empty id set touches
// nothing.
template <class Collection> bool touches(const Collection &collection, const std::unordered_set<Uuid> &ids)
{
    for (const Uuid &id : ids) {
        if (collection.contains(id))
            return true;
    }
    return false;
}

QString quickFilterStartText(CatalogQuickFilter filter)
{
    switch (filter) {
    case CatalogQuickFilter::rated:
        return QStringLiteral("Showing rated items");
    case CatalogQuickFilter::labeled:
        return QStringLiteral("Showing labeled items");
    // Leaves the switch for the return below it, which also answers for a value outside the
    // enumeration. Without a default case, compilers can still warn about an enumerator that has
    // no text.
    case CatalogQuickFilter::missing:
        break;
    case CatalogQuickFilter::duplicates:
        return QStringLiteral("Showing exact duplicate files");
    case CatalogQuickFilter::similar:
        return QStringLiteral("Showing similar images");
    }
    return QStringLiteral("Showing Missing Originals (cached availability)");
}

} // namespace

BrowserViewFilters::BrowserViewFilters(CatalogBrowserModel &model) : BrowserModelPart(model) {}

void BrowserViewFilters::setActiveSavedSlideshowID(std::optional<Uuid> id)
{
    assign(state_.activeSavedSlideshowID, std::move(id));
}

void BrowserViewFilters::setSearchQuery(QString query)
{
    assign(state_.searchQuery, std::move(query));
    ++searchQueryAssignmentRevision_;
}

void BrowserViewFilters::setActiveSidebarFacet(SidebarFacet facet)
{
    assign(state_.activeSidebarFacet, std::move(facet));
    // Runs after the assignment because the smart evaluation key is built from the facet held in
    // state_.
    model_.evaluateSmartSets();
}

void BrowserViewFilters::setIncludesItemsInSubfolders(bool includes)
{
    assign(includesItemsInSubfolders_, includes);
}
void BrowserViewFilters::setDisabledFileTypes(QSet<QString> types)
{
    assign(state_.disabledFileTypes, std::move(types));
}

void BrowserViewFilters::setExcludedSidebarFacets(SidebarFacetSet facets)
{
    assign(state_.excludedSidebarFacets, std::move(facets));
}

// Writes the field only. Clearing the rest of the narrowing and recording a history step is the
// work of applyQuickFilter.
void BrowserViewFilters::setQuickFilter(std::optional<CatalogQuickFilter> filter)
{
    assign(state_.quickFilter, filter);
}
void BrowserViewFilters::setVisibilityMode(CatalogVisibilityMode mode)
{
    assign(state_.visibilityMode, mode);
}
void BrowserViewFilters::setHiddenItemIDs(std::unordered_set<Uuid> ids)
{
    assign(state_.hiddenItemIDs, std::move(ids));
}

void BrowserViewFilters::setDuplicateItemIDs(std::unordered_set<Uuid> ids)
{
    assign(state_.duplicateItemIDs, std::move(ids));
}

void BrowserViewFilters::setDuplicateGroupKeyByItemID(std::unordered_map<Uuid, QString> groups)
{
    assign(state_.duplicateGroupKeyByItemID, std::move(groups));
}

void BrowserViewFilters::setVisualSimilarItemIDs(std::unordered_set<Uuid> ids)
{
    assign(state_.visualSimilarItemIDs, std::move(ids));
}

void BrowserViewFilters::setVisualSimilarityRankByItemID(std::unordered_map<Uuid, std::int64_t> ranks)
{
    assign(state_.visualSimilarityRankByItemID, std::move(ranks));
}

// Item and title describe the same reference, so they are set, and cleared, in one call.
void BrowserViewFilters::setVisualSimilarityReference(std::optional<Uuid> itemID,
                                                       std::optional<QString> title)
{
    assign(state_.visualSimilarityReferenceItemID, std::move(itemID));
    assign(state_.visualSimilarityReferenceTitle, std::move(title));
}

bool BrowserViewFilters::hasSearchQuery() const
{
    // Text of nothing but spaces counts as no search, although state_ keeps it as typed.
    return !state_.searchQuery.trimmed().isEmpty();
}

bool BrowserViewFilters::isUnfilteredCatalogView() const
{
    // Asks for the slideshow itself, not its id: an id whose slideshow has left the session does
    // not count as a filter here, whereas isCurrentViewNarrowed tests the bare id.
    return !activeSavedSlideshow() && !hasSearchQuery() && state_.excludedSidebarFacets.empty() &&
           state_.disabledFileTypes.isEmpty() &&
           state_.activeSidebarFacet.kind == SidebarFacet::Kind::catalog && !state_.quickFilter &&
           state_.visibilityMode == CatalogVisibilityMode::all;
}

bool BrowserViewFilters::isCurrentViewNarrowed() const
{
    return hasSearchQuery() || state_.activeSidebarFacet.kind != SidebarFacet::Kind::catalog ||
           state_.activeSavedSlideshowID || !state_.disabledFileTypes.isEmpty() ||
           !state_.excludedSidebarFacets.empty() || state_.quickFilter ||
           state_.visibilityMode != CatalogVisibilityMode::all;
}

// Null when no slideshow is active and also when the stored id no longer matches one in the
// session; the model uses that second case to drop a stale id. The result points into the
// session's list, so use it before that list changes.
const SavedSlideshow *BrowserViewFilters::activeSavedSlideshow() const
{
    if (!state_.activeSavedSlideshowID)
        return nullptr;
    for (const SavedSlideshow &slideshow : model_.session().savedSlideshows()) {
        if (slideshow.id == *state_.activeSavedSlideshowID)
            return &slideshow;
    }
    return nullptr;
}

void BrowserViewFilters::clearViewNarrowing(const SidebarFacet &facet, bool leavesPresentation)
{
    // Quick filter, visibility mode and similarity results are left alone, so callers that want
    // those gone reset them as well.
    setSearchQuery({});
    setActiveSidebarFacet(facet);
    if (leavesPresentation)
        setActiveSavedSlideshowID(std::nullopt);
    setDisabledFileTypes({});
    setExcludedSidebarFacets({});
}

// Empties ids, ranks and reference together, so no ranking outlives the image it was measured
// against. The quick filter stays: a caller that may be showing similar images has to deal with it
// too.
void BrowserViewFilters::clearVisualSimilarity()
{
    setVisualSimilarItemIDs({});
    setVisualSimilarityRankByItemID({});
    setVisualSimilarityReference(std::nullopt, std::nullopt);
}

void BrowserViewFilters::applyQuickFilter(CatalogQuickFilter filter)
{
    // Missing originals are shown through the offline media facet with no quick filter set, so
    // this case takes its own path and then asks for a new availability check. The argument tells
    // that check whether the list is sorted by file size.
    if (filter == CatalogQuickFilter::missing) {
        showMissingOriginals();
        model_.scans().refreshOriginalAvailability(model_.displayed().sortKey() == BrowserSortKey::fileSize);
        return;
    }
    model_.history().changeBrowserState(quickFilterStartText(filter), [this, filter] {
        clearViewNarrowing(SidebarFacet::of(SidebarFacet::Kind::catalog), true);
        setQuickFilter(filter);
        setVisibilityMode(CatalogVisibilityMode::all);
        // The similar filter shows the stored similarity results, so they must survive its own
        // activation.
        if (filter != CatalogQuickFilter::similar)
            clearVisualSimilarity();
    });
    if (model_.session().items().empty())
        return;
    // Counted after the state change, so the number is that of the newly filtered list; the text
    // replaces the start text given to the history.
    const auto count = std::int64_t(model_.displayed().displayedSnapshot().itemIDs.size());
    model_.status().setStatusText(quickFilterDescription(count, filter));
}

void BrowserViewFilters::showMissingOriginals()
{
    model_.history().changeBrowserState(quickFilterStartText(CatalogQuickFilter::missing), [this] {
        setQuickFilter(std::nullopt);
        setVisibilityMode(CatalogVisibilityMode::all);
        clearVisualSimilarity();
        clearViewNarrowing(SidebarFacet::of(SidebarFacet::Kind::offlineMedia), true);
    });
}

void BrowserViewFilters::showAllItems(const QString &statusText)
{
    model_.history().changeBrowserState(statusText, [this] {
        clearViewNarrowing(SidebarFacet::of(SidebarFacet::Kind::catalog), true);
        setQuickFilter(std::nullopt);
        setVisibilityMode(CatalogVisibilityMode::all);
        // Showing everything also discards the duplicate scan's results, which applyQuickFilter
        // and showMissingOriginals keep.
        setDuplicateItemIDs({});
        setDuplicateGroupKeyByItemID({});
        clearVisualSimilarity();
    });
}

// The recorded form of the setter: it goes through the history with a status text, while the
// overload with one argument only assigns.
void BrowserViewFilters::setVisibilityMode(CatalogVisibilityMode mode, const QString &statusText)
{
    model_.history().changeBrowserState(statusText, [this, mode] { setVisibilityMode(mode); });
}

void BrowserViewFilters::hideSelected()
{
    const std::unordered_set<Uuid> selected = model_.selection().effectiveSelectedItemIDs();
    if (selected.empty()) {
        model_.status().setStatusText(QStringLiteral("Select items before hiding them"));
        return;
    }
    const QString text =
        QStringLiteral("Hid %1 selected item%2").arg(selected.size()).arg(selected.size() == 1 ? "" : "s");
    // The lambda holds `selected` by reference, so the change has to run before this method
    // returns.
    model_.history().changeBrowserState(text, [this, &selected] {
        // Adds to the ids already hidden: with {A} hidden and {B, C} selected, the result is {A,
        // B, C}. The mode changes in the same step, so going back restores both.
        std::unordered_set<Uuid> hidden = state_.hiddenItemIDs;
        hidden.insert(selected.begin(), selected.end());
        setHiddenItemIDs(std::move(hidden));
        setVisibilityMode(CatalogVisibilityMode::visible);
    });
}

void BrowserViewFilters::setSidebarFacetExcluded(const SidebarFacet &facet, bool excluded)
{
    SidebarFacetSet facets = state_.excludedSidebarFacets;
    if (!excluded) {
        facets.erase(facet);
        setExcludedSidebarFacets(std::move(facets));
        return;
    }
    facets.insert(facet);
    setExcludedSidebarFacets(std::move(facets));
    // A facet cannot be shown and excluded at once, so excluding the active one falls back to the
    // whole catalog. Including a facet again does not make it active.
    if (state_.activeSidebarFacet == facet)
        setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::catalog));
}

void BrowserViewFilters::forgetRemovedItems(const std::unordered_set<Uuid> &removedIDs)
{
    if (removedIDs.empty())
        return;
    // Only collections that hold a removed id are rebuilt, so a removal leaves the others shared.
    if (touches(state_.hiddenItemIDs.get(), removedIDs))
        setHiddenItemIDs(without(state_.hiddenItemIDs.get(), removedIDs));
    if (touches(state_.duplicateItemIDs.get(), removedIDs))
        setDuplicateItemIDs(without(state_.duplicateItemIDs.get(), removedIDs));
    if (touches(state_.duplicateGroupKeyByItemID.get(), removedIDs))
        setDuplicateGroupKeyByItemID(without(state_.duplicateGroupKeyByItemID.get(), removedIDs));
    if (touches(state_.visualSimilarItemIDs.get(), removedIDs))
        setVisualSimilarItemIDs(without(state_.visualSimilarItemIDs.get(), removedIDs));
    if (touches(state_.visualSimilarityRankByItemID.get(), removedIDs))
        setVisualSimilarityRankByItemID(without(state_.visualSimilarityRankByItemID.get(), removedIDs));
    // The feature print cache is edited in place, and its writable form is requested only once a
    // removed id is known to be in it.
    if (touches(model_.scans().visualFeaturePrintCacheByItemID(), removedIDs)) {
        BrowserScans::FeaturePrintCache &cache = model_.scans().writableFeaturePrintCache();
        for (const Uuid &id : removedIDs)
            cache.erase(id);
    }
    if (touches(model_.semanticRanks().cachedSemanticLabelsByItemID(), removedIDs))
        model_.semanticRanks().setCachedSemanticLabelsByItemID(without(model_.semanticRanks().cachedSemanticLabelsByItemID(), removedIDs));
    // The ranks are stored along with the query they belong to, so the existing query text is
    // handed back unchanged.
    if (!model_.semanticRanks().semanticRankByItemID().empty() && touches(model_.semanticRanks().semanticRankByItemID(), removedIDs))
        model_.semanticRanks().setSemanticRanks(without(model_.semanticRanks().semanticRankByItemID(), removedIDs), model_.semanticRanks().semanticRankQueryText());
    // Without its reference the remaining matches mean nothing. If A is the reference and the
    // similar items are {A, B}, removing A first leaves {B} above and then clears everything here,
    // along with the quick filter that would have shown it.
    if (state_.visualSimilarityReferenceItemID && removedIDs.contains(*state_.visualSimilarityReferenceItemID)) {
        clearVisualSimilarity();
        if (state_.quickFilter == CatalogQuickFilter::similar)
            setQuickFilter(std::nullopt);
    }
}

} // namespace pondlark
