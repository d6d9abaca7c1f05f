// Writes of a session's items that the window's browser takes as its own edit, so that it patches
// its caches instead of rebuilding them: the one way the editing area writes items.
#pragma once

#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"

#include <utility>
#include <vector>

namespace pondlark {

// One in-place write: one revision and one commit, whatever the number of items changed.
template <class Change>
void changeItemsLocally(CatalogBrowserModel &browser, CatalogDocumentSession &session, Change &&change)
{
    const bool performing = browser.isPerformingLocalMutation();
    browser.setPerformingLocalMutation(true);
    session.changeItems(std::forward<Change>(change));
    browser.setPerformingLocalMutation(performing);
}

} // namespace pondlark
