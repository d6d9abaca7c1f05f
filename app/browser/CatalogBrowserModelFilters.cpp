// Quick filters, hiding, Show All, facet exclusion, the clean-up after removals and the Last
// Import view: each command one recorded change of the browser state.
#include "browser/CatalogBrowserModel.h"

#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"

namespace pondlark {

namespace {

// Works for both sets and maps: when an element has a `first` member the map key is tested,
// otherwise the element itself. The input stays untouched and a filtered copy is returned, so a
// caller can hand the result to a setter while still reading the old collection.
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

// Walks the ids rather than the collection, so the cost follows the number of removed items and
// not the size of the catalog state. It stops at the first hit.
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
    // Missing has no return of its own here; it leaves the switch and takes the final return
    // below, which also gives the function a value on that path.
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

// Resets what narrows the view: query, facet, disabled file types and excluded facets. Quick
// filter, visibility mode and similarity data are left to the caller. It records no history
// itself, so callers here run it inside a changeBrowserState mutation.
void CatalogBrowserModel::clearViewNarrowing(const SidebarFacet &facet, bool leavesPresentation)
{
    setSearchQuery({});
    setActiveSidebarFacet(facet);
    // With false, an active slideshow stays active while the other narrowing is dropped.
    if (leavesPresentation)
        setActiveSavedSlideshowID(std::nullopt);
    setDisabledFileTypes({});
    setExcludedSidebarFacets({});
}

// Matches, ranks and reference describe one similarity result, so they are dropped together;
// clearing just one would leave ranks or a reference pointing at a result that is gone.
void CatalogBrowserModel::clearVisualSimilarity()
{
    setVisualSimilarItemIDs({});
    setVisualSimilarityRankByItemID({});
    setVisualSimilarityReference(std::nullopt, std::nullopt);
}

void CatalogBrowserModel::applyQuickFilter(CatalogQuickFilter filter)
{
    // Missing is shown through the offlineMedia facet, not stored as a quick filter, so it takes
    // its own path and returns before setQuickFilter could run.
    if (filter == CatalogQuickFilter::missing) {
        showMissingOriginals();
        refreshOriginalAvailability(sortKey_ == BrowserSortKey::fileSize);
        return;
    }
    changeBrowserState(quickFilterStartText(filter), [this, filter] {
        clearViewNarrowing(SidebarFacet::of(SidebarFacet::Kind::catalog), true);
        setQuickFilter(filter);
        setVisibilityMode(CatalogVisibilityMode::all);
        // The similar filter displays the stored matches, so they must survive this change. The
        // other filters have no use for them.
        if (filter != CatalogQuickFilter::similar)
            clearVisualSimilarity();
    });
    // On an empty catalog changeBrowserState has refused the change and written its own message;
    // returning here keeps that message on screen.
    if (session_->items().empty())
        return;
    // Counted after the change, so the number reflects the new filter. The text replaces the start
    // text that changeBrowserState has just set.
    const auto count = std::int64_t(displayedSnapshot().itemIDs.size());
    status_->setStatusText(quickFilterDescription(count, filter));
}

void CatalogBrowserModel::showMissingOriginals()
{
    changeBrowserState(quickFilterStartText(CatalogQuickFilter::missing), [this] {
        setQuickFilter(std::nullopt);
        setVisibilityMode(CatalogVisibilityMode::all);
        clearVisualSimilarity();
        clearViewNarrowing(SidebarFacet::of(SidebarFacet::Kind::offlineMedia), true);
    });
}

// Also drops the duplicate ids and group keys, which applyQuickFilter leaves in place. Hidden ids
// are kept: the mode switches to all, but the set itself survives for a later return to visible.
void CatalogBrowserModel::showAllItems(const QString &statusText)
{
    changeBrowserState(statusText, [this] {
        clearViewNarrowing(SidebarFacet::of(SidebarFacet::Kind::catalog), true);
        setQuickFilter(std::nullopt);
        setVisibilityMode(CatalogVisibilityMode::all);
        setDuplicateItemIDs({});
        setDuplicateGroupKeyByItemID({});
        clearVisualSimilarity();
    });
}

void CatalogBrowserModel::setVisibilityMode(CatalogVisibilityMode mode, const QString &statusText)
{
    // The inner call passes just the mode and so picks the other overload, which sets the value;
    // this one wraps it in a recorded change.
    changeBrowserState(statusText, [this, mode] { setVisibilityMode(mode); });
}

void CatalogBrowserModel::hideSelected()
{
    const std::unordered_set<Uuid> selected = effectiveSelectedItemIDs();
    if (selected.empty()) {
        status_->setStatusText(QStringLiteral("Select items before hiding them"));
        return;
    }
    const QString text =
        QStringLiteral("Hid %1 selected item%2").arg(selected.size()).arg(selected.size() == 1 ? "" : "s");
    changeBrowserState(text, [this, &selected] {
        // Starts from the ids already hidden, so hiding adds to the set instead of replacing it,
        // and an id hidden before is simply absorbed.
        std::unordered_set<Uuid> hidden = state_.hiddenItemIDs;
        hidden.insert(selected.begin(), selected.end());
        setHiddenItemIDs(std::move(hidden));
        // Set in the same mutation as the ids, so a single Back restores both the hidden set and
        // the former mode.
        setVisibilityMode(CatalogVisibilityMode::visible);
    });
}

// Edits a copy of the excluded set and hands it back through the setter. Including a facet again
// removes it from the set and leaves the active facet alone.
void CatalogBrowserModel::setSidebarFacetExcluded(const SidebarFacet &facet, bool excluded)
{
    SidebarFacetSet facets = state_.excludedSidebarFacets;
    if (!excluded) {
        facets.erase(facet);
        setExcludedSidebarFacets(std::move(facets));
        return;
    }
    facets.insert(facet);
    setExcludedSidebarFacets(std::move(facets));
    // A facet cannot be both the active one and excluded, so excluding the active facet falls back
    // to the whole catalog.
    if (state_.activeSidebarFacet == facet)
        setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::catalog));
}

// Runs outside changeBrowserState, so the clean-up adds no history entry of its own and does not
// clear the Forward stack.
void CatalogBrowserModel::forgetRemovedItems(const std::unordered_set<Uuid> &removedIDs)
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
    if (touches(*visualFeaturePrintCacheByItemID_, removedIDs)) {
        FeaturePrintCache &cache = writableFeaturePrintCache();
        for (const Uuid &id : removedIDs)
            cache.erase(id);
    }
    if (touches(cachedSemanticLabelsByItemID_, removedIDs))
        setCachedSemanticLabelsByItemID(without(cachedSemanticLabelsByItemID_, removedIDs));
    // The query text is passed along unchanged, so the remaining ranks stay tied to the search
    // that produced them.
    if (!semanticRankByItemID_.empty() && touches(semanticRankByItemID_, removedIDs))
        setSemanticRanks(without(semanticRankByItemID_, removedIDs), semanticRankQueryText_);
    // The ranking was measured against this reference, so without it the remaining matches mean
    // nothing. The similar filter goes too, since it would otherwise be left with no matches to
    // show.
    if (state_.visualSimilarityReferenceItemID && removedIDs.contains(*state_.visualSimilarityReferenceItemID)) {
        clearVisualSimilarity();
        if (state_.quickFilter == CatalogQuickFilter::similar)
            setQuickFilter(std::nullopt);
    }
}

// MARK: Last Import

void CatalogBrowserModel::showLastImport()
{
    const std::size_t present = lastImportMembership_.presentIDs.size();
    const QString text = QStringLiteral("Showing Last Import: %1 item%2").arg(present).arg(present == 1 ? "" : "s");
    changeBrowserState(text, [this] {
        setQuickFilter(std::nullopt);
        setVisibilityMode(CatalogVisibilityMode::all);
        clearVisualSimilarity();
        clearViewNarrowing(SidebarFacet::of(SidebarFacet::Kind::lastImport), true);
    });
}

// Selects those imported items that are currently displayed, in display order. For ids B, A, B, X
// with A at position 2, B at 5 and X not displayed, distinctCount is 3, displayedIDs is A, B, and
// A becomes the selected item and the anchor.
CatalogBrowserModel::ImportedSelection CatalogBrowserModel::selectImportedItems(const std::vector<Uuid> &ids)
{
    ImportedSelection selection;
    const BrowserDisplayedItemsSnapshot &shown = displayedSnapshot();
    std::unordered_set<Uuid> distinct;
    std::vector<std::pair<std::int64_t, Uuid>> displayed;
    for (const Uuid &id : ids) {
        if (!distinct.insert(id).second)
            continue;
        if (const auto found = shown.indexByItemID.find(id); found != shown.indexByItemID.end())
            displayed.emplace_back(found->second, id);
    }
    selection.distinctCount = std::int64_t(distinct.size());
    std::sort(displayed.begin(), displayed.end());
    for (const auto &[position, id] : displayed)
        selection.displayedIDs.push_back(id);
    // With none of the items displayed, the user's current selection is left as it was;
    // distinctCount is still filled in.
    if (selection.displayedIDs.empty())
        return selection;
    const Uuid first = selection.displayedIDs.front();
    setSelectedItemIDs(std::unordered_set<Uuid>(selection.displayedIDs.begin(), selection.displayedIDs.end()));
    setSelectedItemID(first);
    setSelectionAnchorItemID(first);
    assign(browserReturnItemID_, std::optional<Uuid>(first));
    if (viewMode_ == BrowserViewMode::media)
        setPreviewItemID(first);
    else
        requestScrollLater(first);
    return selection;
}

void CatalogBrowserModel::clearLastImportMembership()
{
    // Comparing with a default value first avoids announcing a change when the membership is
    // already empty.
    if (lastImportMembership_ == LastImportMembership{})
        return;
    assign(lastImportMembership_, LastImportMembership{});
    noteLastImportChanged();
}

} // namespace pondlark
