// Delete, and Remove from the current view: what leaves depends on what the browser shows, from a
// presentation entry over a facet's value to hiding.
#include "editing/CatalogEditRemoval.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogEditSets.h"
#include "editing/FacetValueRemoval.h"
#include "editing/ItemDeleteCommands.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserItem.h"

namespace pondlark {

namespace {

QString plural(std::size_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

} // namespace

void CatalogEditRemoval::deleteSelectedItems(const QList<Uuid> &itemIDs, int mode)
{
    ItemDeleteCommands::deleteSelectedItems(
        context(), itemIDs, mode, [self = QPointer<CatalogEditRemoval>(this)](const QList<Uuid> &asked) {
            // The callback can come after a prompt is answered, when the part may be gone; the
            // weak pointer then makes it do nothing.
            if (self)
                self->removeSelectedFromCurrentView(asked);
        });
}

void CatalogEditRemoval::removeSelectedFromCurrentView(const QList<Uuid> &itemIDs)
{
    if (itemIDs.isEmpty()) {
        status().setStatusText(QStringLiteral("Select items before removing them from this view"));
        return;
    }
    // An open saved slideshow wins over the sidebar facet, so the facet's value is not touched in
    // that case.
    if (browser().filters().activeSavedSlideshowID()) {
        removeItemIDsFromActiveSlideshowHandler(itemIDs);
        return;
    }
    // A set drops repeated identifiers, so the counts in the hiding texts are of distinct items.
    const std::unordered_set<Uuid> ids(itemIDs.begin(), itemIDs.end());
    const SidebarFacet facet = browser().filters().activeSidebarFacet();
    const QString value = facet.text();
    using Kind = SidebarFacet::Kind;
    switch (facet.kind) {
    case Kind::label:
        removeFacetValue(ids, QStringLiteral("Clear Label"), QStringLiteral("label ") + value,
                         [value](BrowserItem &item) { return clearingLabelValue(item, value); });
        return;
    case Kind::rating: {
        // A rating facet whose payload holds no integer is treated as rating 0.
        const auto *stars = std::get_if<std::int64_t>(&facet.payload);
        const std::int64_t rating = stars ? *stars : 0;
        removeFacetValue(ids, QStringLiteral("Clear Rating"),
                         QString::number(rating) + QStringLiteral(" star rating"),
                         [rating](BrowserItem &item) { return clearingRatingValue(item, rating); });
        return;
    }
    // The sets part writes its own status text and makes no undo step, unlike the values taken off
    // through removeFacetValue.
    case Kind::catalogSet:
        sets_.removeItemsFromView(itemIDs, value);
        return;
    case Kind::hierarchicalKeyword:
        removeFacetValue(
            ids, QStringLiteral("Remove Hierarchy"), QStringLiteral("hierarchy ") + value,
            [value](BrowserItem &item) { return removingHierarchicalKeywordValue(item, value); });
        return;
    case Kind::keyword:
        removeFacetValue(ids, QStringLiteral("Remove Keyword"), QStringLiteral("keyword ") + value,
                         [value](BrowserItem &item) { return removingKeywordValue(item, value); });
        return;
    case Kind::person:
        removeFacetValue(ids, QStringLiteral("Remove Person"), QStringLiteral("person ") + value,
                         [value](BrowserItem &item) { return removingPersonValue(item, value); });
        return;
    case Kind::place:
        removeFacetValue(ids, QStringLiteral("Clear Place"), QStringLiteral("place ") + value,
                         [value](BrowserItem &item) { return clearingPlaceValue(item, value); });
        return;
    // Facets with no case above, such as the whole catalog or a folder, fall back to hiding.
    default:
        hideFromCurrentView(ids);
        return;
    }
}

void CatalogEditRemoval::removeFacetValue(const std::unordered_set<Uuid> &itemIDs, const QString &actionName,
                                          const QString &viewDescription,
                                          const std::function<bool(BrowserItem &)> &mutation)
{
    // With no session the list is empty as well, so both cases end in the same status text.
    const std::vector<std::size_t> selected =
        session() ? sessionPositionsOf(*session(), itemIDs) : std::vector<std::size_t>();
    if (selected.empty()) {
        status().setStatusText(QStringLiteral("Selected items are not in this view"));
        return;
    }
    // Only the items that carry the value change and are marked; the undo step keeps their values.
    std::vector<std::size_t> carrying;
    for (const std::size_t index : selected) {
        // The mutation runs on a copy first, because its result is what tells whether the item
        // carries the value. The catalog's own item stays as it was until editItems, whose undo
        // step needs the old values.
        BrowserItem trial = session()->items()[index];
        if (mutation(trial))
            carrying.push_back(index);
    }
    // Hiding is used when no selected item carries the value. With five selected and two carrying
    // it, those two change, the other three are neither changed nor hidden, and the status counts
    // two.
    if (carrying.empty()) {
        hideFromCurrentView(itemIDs);
        return;
    }
    context().editItems(
        carrying, [&mutation](BrowserItem &item) { mutation(item); }, actionName, true);
    // Once the value is gone the items may no longer match the active facet, so the selection is
    // brought up to date before its metadata is loaded.
    browser().selection().updateSelectionForFilters();
    browser().selection().loadSelectedItemMetadata();
    status().setStatusText(QStringLiteral("Removed %1 item%2 from %3")
                               .arg(carrying.size())
                               .arg(plural(carrying.size()))
                               .arg(viewDescription));
}

void CatalogEditRemoval::hideFromCurrentView(const std::unordered_set<Uuid> &itemIDs)
{
    if (itemIDs.empty())
        return;
    BrowserViewFilters &filters = browser().filters();
    std::unordered_set<Uuid> hidden = filters.hiddenItemIDs();
    // While hidden items are being shown, leaving the view means being unhidden, so the
    // identifiers are taken out of the hidden set. In the other modes they are added to it.
    if (filters.visibilityMode() == CatalogVisibilityMode::hidden) {
        for (const Uuid &id : itemIDs)
            hidden.erase(id);
        filters.setHiddenItemIDs(std::move(hidden));
        // The count is of the items asked for, including ones that were not in the hidden set.
        status().setStatusText(QStringLiteral("Removed %1 item%2 from hidden items")
                                   .arg(itemIDs.size())
                                   .arg(plural(itemIDs.size())));
    } else {
        hidden.insert(itemIDs.begin(), itemIDs.end());
        filters.setHiddenItemIDs(std::move(hidden));
        // Any mode other than hidden ends as visible, set after the new hidden items are in place.
        filters.setVisibilityMode(CatalogVisibilityMode::visible);
        status().setStatusText(QStringLiteral("Removed %1 item%2 from current view")
                                   .arg(itemIDs.size())
                                   .arg(plural(itemIDs.size())));
    }
    browser().selection().updateSelectionForFilters();
}

} // namespace pondlark
