// Delete: the question (catalog entries only, originals to the Trash too, or the current view),
// the removal, the alert naming originals that could not be moved, and the undo that puts
// originals back only while each is still the very file that was trashed.
#pragma once

#include "editing/EditContext.h"
#include "editing/EditFilePass.h"
#include "editing/RemovedCatalogItem.h"
#include "items/BrowserItem.h"
#include "originals/OriginalFilesTrash.h"
#include "platform/Alert.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {

struct CatalogTrashFailure {
    BrowserItem item; // stays in the catalog
    QString message;
};

namespace ItemDeleteCommands {

// Online, with a file location that does not name a folder.
bool hasAvailableOriginal(const BrowserItem &item);

enum class DeleteChoice { removeFromView, moveToTrash, removeFromCatalog, cancel };
struct DeleteQuestion {
    AlertContent content;
    std::vector<DeleteChoice> choices; // one per button, in order
};
// The alert the mode asks for the items; none in the Trash mode when no original is available.
// The view title is the browser's name for removal from a narrowed view.
std::optional<DeleteQuestion> deleteQuestion(int mode, const std::vector<BrowserItem> &items,
                                             const std::optional<QString> &viewTitle);

struct TrashedOriginals {
    std::unordered_set<Uuid> movedItemIDs;
    std::vector<CatalogTrashFailure> failures;
    std::vector<OriginalFilesTrash::Receipt> receipts;
};
// On the pool with the pass's steps, which count the originals and may stop the moves midway.
TrashedOriginals trashOriginalsOfItems(const std::vector<BrowserItem> &items, EditFilePass::Steps *steps = nullptr);

// None for no failures.
std::optional<AlertContent> trashFailuresAlertContent(const std::vector<CatalogTrashFailure> &failures);
void showTrashFailuresAlert(const std::vector<CatalogTrashFailure> &failures);
QString deleteStatusText(std::int64_t removed, bool movesOriginals, std::int64_t moved, std::int64_t failed);

// Asks as the mode (CatalogEditRemoval's) says, then deletes; removal from the view is handed to
// removeFromView.
void deleteSelectedItems(EditContext &edit, const QList<Uuid> &itemIDs, int mode,
                         std::function<void(const QList<Uuid> &)> removeFromView);
// With the originals, their moves run on the pool (EditFilePass) and the items leave the catalog
// in one step once they are done.
void deleteCatalogItems(EditContext &edit, std::vector<std::size_t> indexes, bool movesOriginals);
void registerTrashDeleteUndo(EditContext &edit, std::vector<RemovedCatalogItem> records,
                             std::vector<OriginalFilesTrash::Receipt> receipts, const QString &actionName);
void undoTrashDelete(EditContext &edit, const std::vector<OriginalFilesTrash::Receipt> &receipts,
                     const std::vector<RemovedCatalogItem> &records, const QString &actionName);
void redoTrashDelete(EditContext &edit, const std::vector<OriginalFilesTrash::Receipt> &receipts,
                     const std::unordered_set<Uuid> &entriesOnlyIDs, const QString &actionName);

} // namespace ItemDeleteCommands
} // namespace pondlark
