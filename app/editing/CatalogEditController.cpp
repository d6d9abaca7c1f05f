// Removing catalog items and putting them back, through the window's undo manager.
#include "editing/CatalogEditController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogUndoCoordinator.h"
#include "items/BrowserItem.h"
#include "platform/UndoManager.h"

#include <algorithm>
#include <unordered_set>

namespace pondlark {

struct CatalogEditController::RemovedCatalogItem {
    BrowserItem item;
    std::size_t index = 0;
};

namespace {

QString plural(std::size_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

void noteChanged(CatalogBrowserModel &browser, CatalogDocumentSession &session)
{
    session.setHasUnsavedChanges(true);
    browser.selection().updateSelectionForFilters();
    browser.selection().loadSelectedItemMetadata();
}

} // namespace

std::int64_t CatalogEditController::removeItemsWithUndo(const std::vector<std::size_t> &indexes,
                                                        const QString &actionName, bool registersUndo)
{
    const std::vector<BrowserItem> &items = session->items();
    std::vector<std::size_t> kept;
    kept.reserve(indexes.size());
    for (const std::size_t index : indexes) {
        if (index < items.size())
            kept.push_back(index);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    if (kept.empty())
        return 0;

    std::vector<RemovedCatalogItem> records;
    records.reserve(kept.size());
    std::unordered_set<Uuid> removedIDs;
    for (const std::size_t index : kept) {
        records.push_back({items[index], index});
        removedIDs.insert(items[index].id);
    }
    std::vector<BrowserItem> remaining;
    remaining.reserve(items.size() - kept.size());
    std::unordered_set<Uuid> remainingIDs;
    for (const BrowserItem &item : items) {
        if (!removedIDs.contains(item.id)) {
            remaining.push_back(item);
            remainingIDs.insert(item.id);
        }
    }
    browser.commitItems(std::move(remaining));
    browser.filters().forgetRemovedItems(removedIDs);

    std::unordered_set<Uuid> selection;
    for (const Uuid &id : browser.selection().selectedItemIDs()) {
        if (remainingIDs.contains(id))
            selection.insert(id);
    }
    if (!selection.empty()) {
        const std::optional<Uuid> focused = browser.selection().selectedItemID();
        const bool keepsFocus = focused && selection.contains(*focused);
        const Uuid first = keepsFocus ? *focused : *selection.begin();
        browser.selection().setSelectedItemIDs(std::move(selection));
        if (!keepsFocus)
            browser.selection().setSelectedItemID(first);
        browser.selection().setSelectionAnchorItemID(first);
    } else {
        browser.selection().selectItem(std::nullopt);
    }
    if (browser.selection().previewItemID() && removedIDs.contains(*browser.selection().previewItemID()))
        browser.selection().setPreviewItemID(browser.selection().selectedItemID());

    if (registersUndo)
        registerUndoForCatalog(actionName, [records, actionName](CatalogEditController &edit) {
            edit.restoreCatalogItems(records, actionName, true);
        });
    noteChanged(browser, *session);
    return static_cast<std::int64_t>(records.size());
}

void CatalogEditController::restoreCatalogItems(const std::vector<RemovedCatalogItem> &records,
                                                const QString &actionName, bool registersRedo)
{
    std::unordered_set<Uuid> present;
    for (const BrowserItem &item : session->items())
        present.insert(item.id);
    std::vector<RemovedCatalogItem> kept;
    for (const RemovedCatalogItem &record : records) {
        if (!present.contains(record.item.id))
            kept.push_back(record);
    }
    if (kept.empty())
        return;
    std::vector<Uuid> ids;
    for (const RemovedCatalogItem &record : kept)
        ids.push_back(record.item.id);
    if (registersRedo)
        registerUndoForCatalog(actionName, [ids, actionName](CatalogEditController &edit) {
            edit.removeItemIDsAgain(ids, actionName);
        });
    std::vector<RemovedCatalogItem> ordered = kept;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const RemovedCatalogItem &a, const RemovedCatalogItem &b) { return a.index < b.index; });
    std::vector<BrowserItem> items = session->items();
    for (const RemovedCatalogItem &record : ordered)
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(record.index, items.size())), record.item);
    browser.commitItems(std::move(items));

    browser.selection().setSelectedItemIDs(std::unordered_set<Uuid>(ids.begin(), ids.end()));
    browser.selection().setSelectedItemID(ids.front());
    browser.selection().setSelectionAnchorItemID(ids.front());
    if (!browser.selection().previewItemID())
        browser.selection().setPreviewItemID(browser.selection().selectedItemID());
    noteChanged(browser, *session);
    status.setStatusText(QStringLiteral("Restored %1 catalog item%2").arg(kept.size()).arg(plural(kept.size())));
}

void CatalogEditController::removeItemIDsAgain(const std::vector<Uuid> &ids, const QString &actionName)
{
    const std::unordered_set<Uuid> wanted(ids.begin(), ids.end());
    std::vector<std::size_t> indexes;
    const std::vector<BrowserItem> &items = session->items();
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (wanted.contains(items[index].id))
            indexes.push_back(index);
    }
    const std::int64_t removed = removeItemsWithUndo(indexes, actionName, true);
    if (removed == 0)
        return;
    status.setStatusText(QStringLiteral("Removed %1 item%2 from catalog")
                             .arg(removed)
                             .arg(plural(static_cast<std::size_t>(removed))));
}

} // namespace pondlark
