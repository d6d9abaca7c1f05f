// The state that narrows what a window's browser shows: kept on the back and forward stacks and
// as part of the key of the displayed items.
#pragma once

#include "browser/SidebarFacet.h"
#include "items/ImplicitlyShared.h"
#include "records/Uuid.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace pondlark {

enum class CatalogVisibilityMode { all, visible, hidden, selected };
enum class CatalogQuickFilter { rated, labeled, missing, duplicates, similar };

// "Showing 3 rated items", "Showing 1 missing original", "No similar images found".
QString quickFilterDescription(std::int64_t count, CatalogQuickFilter filter);

using SidebarFacetSet = std::unordered_set<SidebarFacet, SidebarFacetHash>;

// The sets and maps are shared between copies, so that an unchanged state compares at once.
struct BrowserStateSnapshot {
    QString searchQuery;
    SidebarFacet activeSidebarFacet;
    std::optional<Uuid> activeSavedSlideshowID;
    QSet<QString> disabledFileTypes;
    ImplicitlyShared<SidebarFacetSet> excludedSidebarFacets;
    std::optional<CatalogQuickFilter> quickFilter;
    CatalogVisibilityMode visibilityMode = CatalogVisibilityMode::all;
    ImplicitlyShared<std::unordered_set<Uuid>> hiddenItemIDs;
    ImplicitlyShared<std::unordered_set<Uuid>> duplicateItemIDs;
    ImplicitlyShared<std::unordered_map<Uuid, QString>> duplicateGroupKeyByItemID;
    ImplicitlyShared<std::unordered_set<Uuid>> visualSimilarItemIDs;
    ImplicitlyShared<std::unordered_map<Uuid, std::int64_t>> visualSimilarityRankByItemID;
    std::optional<Uuid> visualSimilarityReferenceItemID;
    std::optional<QString> visualSimilarityReferenceTitle;

    friend bool operator==(const BrowserStateSnapshot &, const BrowserStateSnapshot &) = default;
};

} // namespace pondlark
