// How a window's browser narrows its view: the active facet, search text, file types, excluded
// facets, quick filter, visibility and the scan results they show, with the commands that change
// them. One part of CatalogBrowserModel, which owns it; main thread only.
#pragma once

#include "browser/BrowserModelPart.h"
#include "browser/BrowserStateSnapshot.h"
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

class BrowserViewFilters : public BrowserModelPart {
    // The model starts, resets and ends the part it owns.
    friend class CatalogBrowserModel;
    // A step through the history restores the filters it captured.
    friend class BrowserHistory;

public:
    explicit BrowserViewFilters(CatalogBrowserModel &model);
    // What the filters are now, as the history and the displayed-items key capture it.
    const BrowserStateSnapshot &state() const { return state_; }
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
    BrowserStateSnapshot captureBrowserState() const { return state_; }
    bool isUnfilteredCatalogView() const;
    bool isCurrentViewNarrowed() const;
    bool hasSearchQuery() const;
    const SavedSlideshow *activeSavedSlideshow() const;
    // MARK: quick filters and hide/show
    void applyQuickFilter(CatalogQuickFilter filter);
    void showMissingOriginals();
    void showAllItems(const QString &statusText);
    void setVisibilityMode(CatalogVisibilityMode mode, const QString &statusText);
    void hideSelected();
    void setSidebarFacetExcluded(const SidebarFacet &facet, bool excluded);
    void clearVisualSimilarity();
    void forgetRemovedItems(const std::unordered_set<Uuid> &removedIDs);
    // Back to the whole catalog or another facet: no search text, file types or excluded facets,
    // and, when asked, no presentation.
    void clearViewNarrowing(const SidebarFacet &facet, bool leavesPresentation);

private:
    BrowserStateSnapshot state_;
    std::int64_t searchQueryAssignmentRevision_ = 0;
    bool includesItemsInSubfolders_ = true;
};

} // namespace pondlark
