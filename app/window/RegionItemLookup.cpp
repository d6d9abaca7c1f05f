// The regions' lookup of one item.
#include "window/RegionItemLookup.h"

#include "browser/BrowserDisplayedItemsSnapshot.h"
#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"

#include <algorithm>

namespace pondlark {

// Looks the identifier up in the displayed snapshot's index first, then falls back to a scan of
// the session's items. The returned pointer refers into whichever container matched, so it must
// not outlive a change to that container; null means that neither search found the identifier.
const BrowserItem *findSessionItem(const CatalogBrowserModel &browser, const BrowserDisplayedItemsSnapshot *shown,
                                   const Uuid &id)
{
    if (shown && !browser.isBulkImporting()) {
        if (const auto found = shown->indexByItemID.find(id); found != shown->indexByItemID.end())
            return &shown->items[std::size_t(found->second)];
    }
    const std::vector<BrowserItem> &items = browser.session().items();
    const auto found = std::find_if(items.begin(), items.end(), [&id](const BrowserItem &item) { return item.id == id; });
    return found == items.end() ? nullptr : &*found;
}

} // namespace pondlark
