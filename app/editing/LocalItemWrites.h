// Writes of a session's items that the window's browser takes as its own edit, so that it patches
// its caches instead of rebuilding them: the one way the editing area writes items.
#pragma once

#include "browser/BrowserLocalWrite.h"
#include "browser/BrowserSelection.h"
#include "browser/BrowserSessionItems.h"
#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pondlark {

// One in-place write: one revision and one commit, whatever the number of items changed.
template <class Change>
void changeItemsLocally(CatalogBrowserModel &browser, CatalogDocumentSession &session, Change &&change)
{
    writeLocally(browser, [&] { session.changeItems(std::forward<Change>(change)); });
}

// A write of the items' catalog sets alone (with their manual order and change marks): the
// originals' observations read none of these, so they are not applied over every item again.
template <class Change>
void changeItemSetsLocally(CatalogBrowserModel &browser, CatalogDocumentSession &session, Change &&change)
{
    changeItemsLocally(browser, session, [&](std::vector<BrowserItem> &items) {
        std::forward<Change>(change)(items);
        browser.noteItemsWriteKeepsOriginals();
    });
}

// After items were written outside the edit snapshots: their search texts are made again, the
// catalog-changed hook runs and the selected item's loaded metadata is read again.
inline void noteItemsEdited(CatalogBrowserModel &browser, const std::unordered_set<Uuid> &ids,
                            bool derivedCacheInputsChanged)
{
    browser.sessionItems().updateSearchTextCaches(ids);
    browser.noteCatalogChanged(derivedCacheInputsChanged);
    browser.selection().loadSelectedItemMetadata();
}

// The session positions of the items with these identifiers, in session order.
inline std::vector<std::size_t> sessionPositionsOf(const CatalogDocumentSession &session,
                                                   const std::unordered_set<Uuid> &ids)
{
    std::vector<std::size_t> positions;
    const std::vector<BrowserItem> &items = session.items();
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (ids.contains(items[index].id))
            positions.push_back(index);
    }
    return positions;
}

// The position of the first session item with the identifier.
inline std::optional<std::size_t> sessionIndexOf(const CatalogDocumentSession &session, const Uuid &id)
{
    const std::vector<BrowserItem> &items = session.items();
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (items[index].id == id)
            return index;
    }
    return std::nullopt;
}

} // namespace pondlark
