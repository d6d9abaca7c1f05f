// What the maintenance parts of a window need of its document: the window their alerts belong to,
// whether a save runs, and the work that follows a change of the catalog's items. The document
// fills them when the window's controllers are made and empties them when it goes; until then
// they do nothing, answer no and save no grants.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace pondlark {

struct BrowserItem;

struct MaintenanceDocumentHooks {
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
};

} // namespace pondlark
