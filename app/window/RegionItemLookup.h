// Finding a session item by its identifier without walking the whole catalog: the displayed items
// are copies of the session's items made at the session's current items revision, indexed by
// identifier, so an item that is displayed is found there at once. Only an item that is not
// displayed, or any item while a bulk import lets the displayed items lag, is sought item by item.
#pragma once

#include "items/BrowserItem.h"
#include "records/Uuid.h"

#include <optional>

namespace pondlark {

class CatalogBrowserModel;
struct BrowserDisplayedItemsSnapshot;

// shown: the model's displayed snapshot of this moment; none, or a bulk import, searches the items.
const BrowserItem *findSessionItem(const CatalogBrowserModel &browser, const BrowserDisplayedItemsSnapshot *shown,
                                   const Uuid &id);

} // namespace pondlark
