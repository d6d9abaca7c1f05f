// The window's side of reaching the originals: granting access to a folder of them. The repair
// windows and their relink are the window's maintenance part (CatalogMaintenanceRelink). Main
// thread only.
#pragma once

#include "document/CatalogDocumentPart.h"
#include "items/BrowserItem.h"
#include "originals/OriginalFolderAccessGrant.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace pondlark {

class CatalogDocumentOriginals : public CatalogDocumentPart {
public:
    explicit CatalogDocumentOriginals(CatalogDocumentController &owner);

    // --- Folder access grants.

    // Shows a folder-only panel ("Grant Access") starting in the suggested folder and answers with
    // the chosen folder; cancel answers nothing. Tests put their own in place.
    using FolderPanel = std::function<void(const std::optional<QUrl> &startingFolder, QWidget *window,
                                           std::function<void(const QUrl &folder)> chosen)>;
    void setFolderPanel(FolderPanel panel) { folderPanel_ = std::move(panel); }

    // The Grant Access command: the panel, then a save of the chosen folder's grant that marks the
    // catalog changed only when it holds items.
    void grantOriginalAccess(const std::optional<QUrl> &suggestedFolder);
    // Bookmarks the folder, merges its grant, renews access to every grant, reloads sizes and the
    // selected metadata, builds previews for items without any thumbnail whose file exists, and
    // reports. True when at least one saved folder is active afterwards.
    bool saveOriginalFolderAccess(const QUrl &folder, bool marksChanged, bool buildsPreviews, bool reports);
    // The session's grants with the new ones merged: one grant per folder path (paths equal once
    // standardized and in NFC: letter case tells two folders apart here), an existing grant
    // keeping its identity, spelling and creation date; sorted in the natural order of names.
    std::vector<OriginalFolderAccessGrant> mergeOriginalFolderAccessGrants(
        const std::vector<OriginalFolderAccessGrant> &newGrants) const;
    static QString grantAccessStatusText(const QString &folderName, int active, int stale, int failed);
    // The available items with neither thumbnail data nor a thumbnail file whose original (or its
    // twin spelling) exists: those a grant builds previews for.
    static std::vector<BrowserItem> itemsLackingPreviews(const std::vector<BrowserItem> &items);

private:
    FolderPanel folderPanel_;
};

} // namespace pondlark
