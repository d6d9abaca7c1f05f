// A reviewed and revalidated folder sync reaching the window's catalog, and its undo and redo:
// the session's items, the browser's marks, selection and caches, the folder list and the new
// items, in memory only. The catalog file changes at the next save and no original is opened for
// writing, so nothing here needs a journal. Main thread only; one call is one main-thread turn.
#pragma once

#include "originals/FolderSyncReconciler.h"
#include "originals/FolderSyncUndo.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentSession;

// The moments a test may stop the process at, to prove the saved catalog is never half-changed.
enum class FolderSyncApplyStep { revalidated, itemsReplaced, foldersAdded, importsAppended, undoRegistered, undoApplied };
using FolderSyncApplyCheckpoint = std::function<void(FolderSyncApplyStep)>;

struct FolderSyncApplyValues {
    QString folderPath;
    // What the revalidation kept.
    std::vector<BrowserItem> importedItems;
    FolderSyncPlan plan;
    FolderSyncScan validationScan;
};

struct FolderSyncApplyHooks {
    // The undo of the change, registered before the items are replaced.
    std::function<void(FolderSyncUndo)> registerUndo;
    // The folder list's addition, which skips folders it already lists.
    std::function<void(const QStringList &)> addCatalogFolders;
    FolderSyncApplyCheckpoint checkpoint;
};

struct FolderSyncApplied {
    // With the validation scan's fingerprints written in, as appended.
    std::vector<BrowserItem> importedItems;
    bool unchanged = true;
    std::int64_t foldersAdded = 0;
    // The number of items before the imports were appended.
    std::int64_t itemsBefore = 0;
};

FolderSyncApplied applyFolderSyncToSession(CatalogBrowserModel &browser, CatalogDocumentSession &session,
                                           const FolderSyncApplyValues &values, const FolderSyncApplyHooks &hooks);

struct FolderSyncUndoHooks {
    bool isSavingCatalog = false;
    // The preview and semantic builds, stopped before records disappear under them.
    std::function<void()> stopBuilds;
    FolderSyncApplyCheckpoint checkpoint;
};

// Applies the record to the session and brings the browser in line; the caller registers the
// result's inverse. A result whose inverse is empty changed nothing.
FolderSyncUndo::Result performFolderSyncUndoOnSession(CatalogBrowserModel &browser, CatalogDocumentSession &session,
                                                      const FolderSyncUndo &record, const FolderSyncUndoHooks &hooks);

} // namespace pondlark
