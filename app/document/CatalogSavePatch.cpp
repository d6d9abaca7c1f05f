/*
 * Carries the file locations reported by a package save into items that are already in memory. The
 * capture copies the session's items and the cached display list, the preparation patches those
 * copies, and the installation moves them into the session and the browser's cache. The session
 * identifier and items revision taken at capture decide at installation whether the copies still
 * stand for the live items. If they do not, the live items are patched directly, so the
 * installation needs the same write summary that the preparation was given.
 */
#include "document/CatalogSavePatch.h"

#include "browser/BrowserLocalWrite.h"
#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "catalog/CatalogSaveLifecycle.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/Elapsed.h"

#include <chrono>

namespace pondlark {

namespace {

void applyLocations(std::vector<BrowserItem> &items, const PondlarkCatalogWriteSummary &summary)
{
    applySavedFileLocations(items, summary.thumbnailFilePathByItemID, summary.presentationAssetFilePathByItemID,
                            summary.presentationAssetRoleByItemID);
}

} // namespace

// Everything is copied, so the preparation can work on the result without touching the session or
// browser. The display list stays empty when the cache holds nothing under the current key, and
// the later steps then leave the cache alone.
SavePatchBase captureSavePatchBase(const CatalogDocumentSession &session, CatalogBrowserModel &browser)
{
    SavePatchBase base;
    base.items = session.items();
    base.itemsRevision = session.itemsRevision();
    base.sessionID = session.id();
    const BrowserDisplayedItemsSourceKey key = browser.displayed().displayedItemsSourceKey();
    if (const BrowserDisplayedItemsSnapshot *snapshot = browser.displayed().displayedItemsCache().cachedSnapshot(key))
        base.displayed.emplace(key, *snapshot);
    return base;
}

PreparedSavePatch prepareSavePatch(SavePatchBase base, const PondlarkCatalogWriteSummary &summary)
{
    const auto start = std::chrono::steady_clock::now();
    PreparedSavePatch patch;
    patch.items = base.items;
    applyLocations(patch.items, summary);
    if (base.displayed) {
        std::vector<BrowserItem> shown = base.displayed->second.items;
        applyLocations(shown, summary);
        patch.displayed = BrowserDisplayedItemsSnapshot::fromItems(std::move(shown));
    }
    // Asked only after the locations were applied, so the answer is based on the items as the save
    // left them.
    patch.missingPreviewItems = itemsNeedingCatalogPreview(patch.items);
    patch.base = std::move(base);
    const double milliseconds = millisecondsSince(start);
    // The count is what the save reported, not how many items it changed.
    appendIndexingLog(QStringLiteral("CATALOG-SAVE phase=patch ms=%1 patched=%2")
                          .arg(milliseconds, 0, 'f', 0)
                          .arg(qint64(summary.thumbnailFilePathByItemID.size())));
    return patch;
}

std::optional<std::vector<BrowserItem>> installSavePatch(PreparedSavePatch patch,
                                                         const PondlarkCatalogWriteSummary &summary,
                                                         CatalogDocumentSession &session,
                                                         CatalogBrowserModel &browser)
{
    // Both values are needed: a revision number alone could match by chance in another session.
    if (patch.base.sessionID == session.id() && patch.base.itemsRevision == session.itemsRevision()) {
        // No commit signal and no change revision: nothing may take the new locations for an edit.
        const bool suppressed = session.suppressesItemsCommit();
        session.setSuppressesItemsCommit(true);
        session.changeItems([&](std::vector<BrowserItem> &items) { items = std::move(patch.items); });
        session.setSuppressesItemsCommit(suppressed);
        if (patch.base.displayed && patch.displayed) {
            BrowserDisplayedItemsSourceKey current = browser.displayed().displayedItemsSourceKey();
            // Installing the items may itself have moved the revision, so that one field is set
            // back to its captured value before comparing. If the capture saw 12 and the key now
            // says 13, the comparison uses 12 and fails only when some other part of the key
            // differs.
            current.itemsRevision = patch.base.displayed->first.itemsRevision;
            if (current == patch.base.displayed->first) {
                BrowserDisplayedItemsSnapshot &shown = *patch.displayed;
                // Stored under a freshly read key, not the adjusted copy, because later lookups
                // use the live revision.
                browser.displayed().displayedItemsCache().store(browser.displayed().displayedItemsSourceKey(), std::move(shown.items),
                                                    std::move(shown.itemIDs), std::move(shown.indexByItemID));
            }
        }
        return std::move(patch.missingPreviewItems);
    }
    // Starts from the live items, so whatever was edited since the capture is kept and only the
    // locations are added. The prepared copies are dropped.
    std::vector<BrowserItem> items = session.items();
    applyLocations(items, summary);
    writeLocally(browser, [&] { session.setItems(std::move(items)); });
    return std::nullopt;
}

} // namespace pondlark
