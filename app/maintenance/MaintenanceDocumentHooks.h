// What the maintenance parts of a window need of its document: the window their alerts belong to,
// whether a save runs, the work that follows a change of the catalog's items, its folder grants
// and its closing decision. The document
// fills them when the window's controllers are made and empties them when it goes; until then
// they do nothing, answer no, save no grants and nothing waits at a close.
#pragma once

#include "originals/OriginalFolderAccessGrant.h"

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace pondlark {

struct BrowserItem;

struct MaintenanceDocumentHooks {
    // Moves the renamed originals back before a close without saving; told whether that succeeded.
    using RestoreBeforeClose = std::function<void(std::function<void(bool restored)>)>;

    std::function<QWidget *()> window = [] { return static_cast<QWidget *>(nullptr); };
    std::function<bool()> isSavingCatalog = [] { return false; };
    // Previews of the items, built in the background without progress in the status.
    std::function<void(const std::vector<BrowserItem> &)> startPreviewBuild = [](const std::vector<BrowserItem> &) {};
    // Records the source folders of imported items; answers how many grants it saved.
    std::function<std::int64_t(const std::vector<BrowserItem> &)> recordImportFolderAccessGrants =
        [](const std::vector<BrowserItem> &) { return std::int64_t(0); };
    std::function<void(const std::vector<BrowserItem> &)> scheduleIndexingAfterImport =
        [](const std::vector<BrowserItem> &) {};
    // Stops the preview and semantic builds before records disappear under them.
    std::function<void()> stopBuilds = [] {};
    // Commits the session's folder grants and takes up access to their folders.
    std::function<void(std::vector<OriginalFolderAccessGrant>)> commitOriginalFolderAccessGrants =
        [](std::vector<OriginalFolderAccessGrant>) {};
    // The closing decision: handed the restore while a rename waits for a save, and none once
    // nothing waits.
    std::function<void(RestoreBeforeClose)> setRestoreBeforeClose = [](RestoreBeforeClose) {};
};

} // namespace pondlark
