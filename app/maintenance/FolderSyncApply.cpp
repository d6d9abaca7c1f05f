/*
 * Carries a sync plan into the session and brings the browser's own state into agreement, and does
 * the same for an undo record. The apply path replaces existing items first, then settles the
 * missing marks and the folder list, and appends imports last. The undo path swaps the items in
 * one go, then prunes selection, preview, marks and sizes against the ids that remain. Both
 * replace items through the same scoped write and report their steps to an optional checkpoint.
 */
#include "maintenance/FolderSyncApply.h"

#include "browser/BrowserLocalWrite.h"
#include "browser/BrowserScans.h"
#include "browser/BrowserSelection.h"
#include "browser/BrowserSessionItems.h"
#include "browser/BrowserViewFilters.h"
#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "items/FolderPaths.h"

namespace pondlark {

namespace {

void reach(const FolderSyncApplyCheckpoint &checkpoint, FolderSyncApplyStep step)
{
    if (checkpoint)
        checkpoint(step);
}

// The write scope lives until this function returns, so it covers the whole setItems call and has
// ended before callers refresh anything else.
void replaceItems(CatalogBrowserModel &browser, CatalogDocumentSession &session, std::vector<BrowserItem> items)
{
    BrowserLocalWriteScope write(browser);
    session.setItems(std::move(items));
}

} // namespace

FolderSyncApplied applyFolderSyncToSession(CatalogBrowserModel &browser, CatalogDocumentSession &session,
                                           const FolderSyncApplyValues &values, const FolderSyncApplyHooks &hooks)
{
    FolderSyncApplied applied;
    const FolderSyncKnownFingerprints &fingerprints = values.validationScan.fingerprints;
    // Fingerprints are written in before the undo is captured, because the record must hold the
    // imports exactly as they are appended further down. An item without a file URL passes through
    // untouched, and one the validation scan has no entry for is given none.
    applied.importedItems.reserve(values.importedItems.size());
    for (const BrowserItem &item : values.importedItems) {
        if (!item.fileURL) {
            applied.importedItems.push_back(item);
            continue;
        }
        const auto found = fingerprints.constFind(standardizedFileURL(*item.fileURL));
        applied.importedItems.push_back(FolderSyncReconciler::applyingFingerprint(
            item, found == fingerprints.cend() ? std::nullopt : std::optional(found.value())));
    }

    // A copy, not a reference: the undo needs the state from before the session's items are
    // replaced.
    const std::vector<BrowserItem> before = session.items();
    std::vector<BrowserItem> after = FolderSyncReconciler::applyPlan(values.plan, before, fingerprints);
    applied.unchanged = after == before;
    if (hooks.registerUndo)
        hooks.registerUndo(FolderSyncUndo::capture(session.id(), before, after, applied.importedItems));
    reach(hooks.checkpoint, FolderSyncApplyStep::undoRegistered);

    if (after != session.items()) {
        replaceItems(browser, session, std::move(after));
        browser.noteCatalogChanged();
        browser.selection().loadSelectedItemMetadata();
    }
    reach(hooks.checkpoint, FolderSyncApplyStep::itemsReplaced);

    BrowserScans &scans = browser.scans();
    std::unordered_set<Uuid> missing = scans.missingOriginalFileItemIDs();
    // Moved and restored items lose their mark before the plan's missing ones gain it, so an id
    // found in both groups ends up marked missing.
    for (const auto &[id, url] : values.plan.moves)
        missing.erase(id);
    for (const Uuid &id : values.plan.restored)
        missing.erase(id);
    scans.setMissingOriginalFileItemIDs(missing);
    missing.insert(values.plan.missing.begin(), values.plan.missing.end());
    scans.setMissingOriginalFileItemIDs(std::move(missing));
    scans.setOriginalFileSizeRevision(scans.originalFileSizeRevision() + 1);

    // The hook returns nothing, so the count comes from the library's size on either side of it: 4
    // folders before and 6 after report 2. Without a hook the result is 0.
    const qsizetype foldersBefore = session.catalogFolderLibrary().size();
    if (hooks.addCatalogFolders)
        hooks.addCatalogFolders(
            FolderSyncReconciler::foldersToAdd(values.validationScan, values.folderPath, applied.importedItems));
    applied.foldersAdded = session.catalogFolderLibrary().size() - foldersBefore;
    reach(hooks.checkpoint, FolderSyncApplyStep::foldersAdded);

    // Counted after the plan's replacement but before the append, so the test for zero below tells
    // whether the imports are the catalog's first items.
    applied.itemsBefore = std::int64_t(session.items().size());
    if (!applied.importedItems.empty()) {
        // Starts from the session's current items, which already carry the plan's changes;
        // starting from the earlier copy would drop them.
        std::vector<BrowserItem> items = session.items();
        items.insert(items.end(), applied.importedItems.begin(), applied.importedItems.end());
        replaceItems(browser, session, std::move(items));
        if (applied.itemsBefore == 0) {
            // A catalog that was empty shows what the sync brought in, unfiltered.
            BrowserViewFilters &filters = browser.filters();
            filters.setActiveSidebarFacet(SidebarFacet::withText(SidebarFacet::Kind::folder, values.folderPath));
            browser.evaluateSmartSets();
            filters.setDisabledFileTypes({});
            filters.setExcludedSidebarFacets({});
            filters.setSearchQuery(QString());
        }
        reach(hooks.checkpoint, FolderSyncApplyStep::importsAppended);
    }
    return applied;
}

FolderSyncUndo::Result performFolderSyncUndoOnSession(CatalogBrowserModel &browser, CatalogDocumentSession &session,
                                                      const FolderSyncUndo &record, const FolderSyncUndoHooks &hooks)
{
    FolderSyncUndo::Result result =
        FolderSyncUndo::apply(record, session.items(), session.id(), session.savedSlideshows(), hooks.isSavingCatalog);
    // Leaving here keeps running builds alive when the record changes nothing, since they are
    // stopped only after this test.
    if (result.inverse.isEmpty())
        return result;
    if (hooks.stopBuilds)
        hooks.stopBuilds();

    // The candidate is asked for while the removed items are still in the session, because their
    // place in it is gone after the replacement.
    BrowserSelection &selection = browser.selection();
    const std::optional<Uuid> next = selection.selectionCandidateAfterRemoval(result.removedIDs);
    replaceItems(browser, session, result.items);
    reach(hooks.checkpoint, FolderSyncApplyStep::undoApplied);
    browser.filters().forgetRemovedItems(result.removedIDs);

    // The ids that exist after the undo; every later check of selection, preview, anchor and marks
    // is made against this set.
    std::unordered_set<Uuid> valid;
    valid.reserve(session.items().size());
    for (const BrowserItem &item : session.items())
        valid.insert(item.id);
    std::unordered_set<Uuid> selected = selection.selectedItemIDs();
    std::erase_if(selected, [&](const Uuid &id) { return !valid.contains(id); });
    selection.setSelectedItemIDs(selected);
    // A vanished primary item is replaced by one still selected, in no particular order as the set
    // is unordered. With none left, the candidate taken earlier is used if it survived, otherwise
    // the selection is cleared.
    if (selection.selectedItemID() && !valid.contains(*selection.selectedItemID())) {
        if (!selected.empty())
            selection.setSelectedItemID(*selected.begin());
        else
            selection.selectItem(next && valid.contains(*next) ? next : std::nullopt);
    }
    // Must follow the repair of the primary selection, whose result it takes over.
    if (selection.previewItemID() && !valid.contains(*selection.previewItemID()))
        selection.setPreviewItemID(selection.selectedItemID());

    BrowserScans &scans = browser.scans();
    std::unordered_set<Uuid> missing = scans.missingOriginalFileItemIDs();
    std::erase_if(missing, [&](const Uuid &id) { return !valid.contains(id); });
    // Sizes go for removed items and also for changed ones, whose record may now point at another
    // file.
    std::unordered_map<Uuid, std::int64_t> sizes = scans.originalFileSizeByItemID();
    std::erase_if(sizes, [&](const auto &entry) {
        return !valid.contains(entry.first) || result.changedIDs.contains(entry.first);
    });
    scans.setOriginalFileSizeByItemID(std::move(sizes));
    std::unordered_set<Uuid> touched = result.changedIDs;
    touched.insert(result.insertedIDs.begin(), result.insertedIDs.end());
    // Only items the undo changed or put back are examined; those recorded as offline join the
    // missing marks.
    for (const BrowserItem &item : session.items()) {
        if (touched.contains(item.id) && item.originalStatus == BrowserItemOriginalStatus::offline)
            missing.insert(item.id);
    }
    scans.setMissingOriginalFileItemIDs(std::move(missing));
    scans.setOriginalFileSizeRevision(scans.originalFileSizeRevision() + 1);
    browser.sessionItems().noteSidebarChanged();

    // Removed ids join only now, after the marks are settled, so that the search text caches are
    // also updated for items that no longer exist.
    touched.insert(result.removedIDs.begin(), result.removedIDs.end());
    browser.sessionItems().updateSearchTextCaches(touched);
    browser.noteCatalogChanged();
    selection.updateSelectionForFilters();
    // Checked after the filters have had their say, because that step can change the selected item
    // the anchor falls back to.
    if (selection.selectionAnchorItemID() && !valid.contains(*selection.selectionAnchorItemID()))
        selection.setSelectionAnchorItemID(selection.selectedItemID());
    selection.loadSelectedItemMetadata();
    // The undo's own text is what the status line says of it.
    scans.refreshOriginalAvailability(browser.displayed().sortKey() == BrowserSortKey::fileSize,
                                      BrowserScans::AvailabilityReport::quiet);
    return result;
}

} // namespace pondlark
