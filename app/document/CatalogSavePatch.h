// After a package save the window's items learn where their thumbnails and presentation assets
// now lie, without a reload and, when nothing changed meanwhile, without recomputing what the
// browser shows: a copy is patched off the main thread and installed in one step.
#pragma once

#include "browser/BrowserDisplayedItemsCache.h"
#include "browser/BrowserDisplayedItemsSnapshot.h"
#include "catalog/PondlarkCatalogSave.h"
#include "items/BrowserItem.h"
#include "records/Uuid.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentSession;

struct SavePatchBase {
    std::vector<BrowserItem> items;
    std::int64_t itemsRevision = 0;
    Uuid sessionID;
    // The browser's cached snapshot under its current key, when it held one.
    std::optional<std::pair<BrowserDisplayedItemsSourceKey, BrowserDisplayedItemsSnapshot>> displayed;
};

struct PreparedSavePatch {
    SavePatchBase base;
    std::vector<BrowserItem> items;
    std::optional<BrowserDisplayedItemsSnapshot> displayed;
    std::vector<BrowserItem> missingPreviewItems;
};

// Main thread, right after the write.
SavePatchBase captureSavePatchBase(const CatalogDocumentSession &session, CatalogBrowserModel &browser);
// Any thread; logs its duration and the count of thumbnail paths the save reported.
PreparedSavePatch prepareSavePatch(SavePatchBase base, const PondlarkCatalogWriteSummary &summary);
// Main thread. The prepared items replace the session's when neither the session nor its items
// changed since the capture (the items missing previews are returned); otherwise the live items
// are patched instead and none is returned. Neither path counts as an edit.
std::optional<std::vector<BrowserItem>> installSavePatch(PreparedSavePatch patch,
                                                         const PondlarkCatalogWriteSummary &summary,
                                                         CatalogDocumentSession &session,
                                                         CatalogBrowserModel &browser);

} // namespace pondlark
