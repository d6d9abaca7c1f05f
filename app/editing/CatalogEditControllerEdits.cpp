// The road every field edit of the catalog takes: one write of the session's items, the change
// marks, one undo step that puts back only what the edit changed, the catalog-changed hook; and
// the commits of the catalog's set and folder lists.
#include "editing/CatalogEditController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/ItemEditSnapshots.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserItem.h"
#include "items/BrowserText.h"
#include "items/FolderPaths.h"
#include "platform/UndoManager.h"
#include "records/CatalogTime.h"

#include <QPointer>

namespace pondlark {

namespace {

QString plural(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// Whether the derived caches are to be built again after an edit with these changes, whose
// search texts are already patched. A metadata edit moves only items' AI-media membership, which
// that patch keeps; building the lists again would copy every item of the catalog for it.
bool derivedCachesNeedBuild(const ItemEditSnapshots &changes, const CatalogBrowserModel &browser)
{
    return changes.changedDerivedListFields() ||
           (changes.changedMetadata() && !browser.sessionItems().aiMediaSetTakesPatches());
}

} // namespace

std::int64_t CatalogEditController::applySelectionEdit(const std::function<void(BrowserItem &)> &change,
                                                       const QString &actionName, bool marksChanged)
{
    return editItems(browser.selection().selectedItemStorageIndices(), change, actionName, marksChanged);
}

std::int64_t CatalogEditController::editItems(const std::vector<std::size_t> &indexes,
                                              const std::function<void(BrowserItem &)> &change,
                                              const QString &actionName, bool marksChanged)
{
    if (!session)
        return 0;
    std::vector<std::size_t> positions;
    positions.reserve(indexes.size());
    for (const std::size_t index : indexes) {
        if (index < session->items().size())
            positions.push_back(index);
    }
    if (positions.empty())
        return 0;
    const UndoGroupScope group(undo.manager());
    auto snapshots = std::make_shared<ItemEditSnapshots>(positions.size());
    const double now = catalogNow();
    changeItemsLocally(browser, *session, [&](std::vector<BrowserItem> &items) {
        // A change may write any field: the originals stay only where it left them alone.
        bool keepsOriginals = true;
        for (const std::size_t index : positions) {
            snapshots->record(items[index], [&](BrowserItem &item) {
                const Uuid id = item.id;
                const OptionalFileURL fileURL = item.fileURL;
                const BrowserItemOriginalStatus originalStatus = item.originalStatus;
                change(item);
                if (marksChanged)
                    ItemEditSnapshots::markChanged(item, now);
                keepsOriginals = keepsOriginals && item.id == id && item.originalStatus == originalStatus &&
                                 item.fileURL == fileURL;
            });
        }
        if (keepsOriginals)
            browser.noteItemsWriteKeepsOriginals();
    });
    refreshSearchTexts(*snapshots, positions);
    const auto edited = std::int64_t(snapshots->size());
    const bool derivedCachesChanged = derivedCachesNeedBuild(*snapshots, browser);
    registerRestore(std::move(snapshots), actionName);
    browser.noteCatalogChanged(derivedCachesChanged);
    return edited;
}

void CatalogEditController::registerUndoForCatalog(const QString &actionName,
                                                   std::function<void(CatalogEditController &)> handler)
{
    UndoManager *manager = undo.manager();
    if (!manager || !session)
        return;
    QPointer<CatalogEditController> self(this);
    manager->registerUndo(undo.undoProxy.get(), [self, sessionID = session->id(), handler = std::move(handler)] {
        // An undo kept from a catalog this window showed earlier does nothing.
        if (self && self->session && self->session->id() == sessionID)
            handler(*self);
    });
    manager->setActionName(actionName);
}

void CatalogEditController::registerRestore(std::shared_ptr<const ItemEditSnapshots> snapshots,
                                            const QString &actionName)
{
    registerUndoForCatalog(actionName, [snapshots = std::move(snapshots), actionName](CatalogEditController &edit) {
        edit.restoreItemSnapshots(snapshots, actionName);
    });
}

void CatalogEditController::restoreItemSnapshots(const std::shared_ptr<const ItemEditSnapshots> &snapshots,
                                                 const QString &actionName)
{
    if (!session || !snapshots)
        return;
    auto inverse = std::make_shared<ItemEditSnapshots>();
    std::vector<std::size_t> restoredPositions;
    changeItemsLocally(browser, *session, [&](std::vector<BrowserItem> &items) {
        *inverse = snapshots->restore(items, catalogNow(), restoredPositions);
        // The snapshots hold none of the fields the originals are read from.
        browser.noteItemsWriteKeepsOriginals();
    });
    if (inverse->empty())
        return;
    // The inverse goes first: while undoing it becomes the redo, while redoing the next undo.
    registerRestore(inverse, actionName);
    refreshSearchTexts(*inverse, restoredPositions);
    browser.noteCatalogChanged(derivedCachesNeedBuild(*inverse, browser));
    browser.selection().loadSelectedItemMetadata();
    const std::int64_t restored = std::int64_t(inverse->size());
    status.setStatusText(QStringLiteral("Restored %1 item%2").arg(restored).arg(plural(restored)));
}

void CatalogEditController::refreshSearchTexts(const ItemEditSnapshots &changes,
                                               const std::vector<std::size_t> &positions)
{
    // Orientation is not searched; only metadata reaches the path texts.
    if (changes.changedSearchedFields())
        browser.sessionItems().updateSearchTextCaches(positions, changes.changedMetadata());
}

void CatalogEditController::markItemChanged(std::int64_t itemIndex)
{
    markItemsChanged({itemIndex});
}

void CatalogEditController::markItemsChanged(const std::vector<std::int64_t> &itemIndexes)
{
    if (!session)
        return;
    std::vector<std::size_t> positions;
    positions.reserve(itemIndexes.size());
    for (const std::int64_t index : itemIndexes) {
        if (index >= 0 && std::size_t(index) < session->items().size())
            positions.push_back(std::size_t(index));
    }
    if (positions.empty())
        return;
    const double now = catalogNow();
    changeItemsLocally(browser, *session, [&](std::vector<BrowserItem> &items) {
        for (const std::size_t position : positions)
            ItemEditSnapshots::markChanged(items[position], now);
    });
    for (const std::size_t position : positions)
        browser.sessionItems().updateSearchTextCache(session->items()[position]);
}

bool CatalogEditController::refusesWhileWorking(const QString &activity)
{
    if (!status.isWorking())
        return false;
    status.setStatusText(QStringLiteral("Wait for the current operation to finish before ") + activity);
    return true;
}

void CatalogEditController::addCatalogSetLibraryPath(const QString &path)
{
    const std::optional<QString> normalized = normalizedCatalogSetPath(path);
    if (!normalized || !session)
        return;
    const auto commit = [this](QStringList paths) {
        writeLocally(browser, [&] { session->commitCatalogSetLibrary(std::move(paths)); });
    };
    for (const QString &ancestor : catalogSetAncestorPaths(*normalized)) {
        const QStringList &library = session->catalogSetLibrary();
        const bool listed = std::any_of(library.begin(), library.end(),
                                        [&](const QString &entry) { return equalIgnoringCase(entry, ancestor); });
        if (!listed)
            commit(session->catalogSetLibrary() + QStringList{ancestor});
    }
    QStringList sorted = session->catalogSetLibrary();
    sortNaturally(sorted);
    commit(std::move(sorted));
}

void CatalogEditController::addCatalogFolderLibraryURLs(const QStringList &paths)
{
    if (!session)
        return;
    QStringList library = session->catalogFolderLibrary();
    bool appended = false;
    for (const QString &text : paths) {
        const std::optional<QString> folder = standardizedFolderPath(text);
        if (!folder)
            continue;
        // Linux names differ by case: "/Photos/Trip" and "/photos/trip" are two folders.
        const bool listed = std::any_of(library.begin(), library.end(), [&](const QString &entry) {
            return isSameOrDescendantPath(entry, *folder) && isSameOrDescendantPath(*folder, entry);
        });
        if (listed)
            continue;
        library.push_back(*folder);
        appended = true;
    }
    if (!appended)
        return;
    sortNaturally(library);
    writeLocally(browser, [&] { session->commitCatalogFolderLibrary(std::move(library)); });
}

} // namespace pondlark
