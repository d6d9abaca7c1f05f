// The folder commands of a window, forwarded to their files of the editing area.
#include "editing/CatalogEditFolders.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "editing/CatalogFolderCommands.h"
#include "editing/FolderFileCommands.h"
#include "editing/ItemClipboardCommands.h"

namespace pondlark {

// The edit commands here pass the part's edit context to a free function and hand back what it
// returns, so a change in how a folder command behaves belongs in that function.
void CatalogEditFolders::createFolder(const QString &parentPath)
{
    CatalogFolderCommands::createFolder(context(), parentPath);
}

void CatalogEditFolders::renameFolder(const QString &folderPath)
{
    FolderFileCommands::renameFolder(context(), folderPath);
}

void CatalogEditFolders::removeFolderFromCatalog(const QString &path)
{
    CatalogFolderCommands::removeFolderFromCatalog(context(), path);
}

void CatalogEditFolders::moveFolderToTrash(const QString &path)
{
    CatalogFolderCommands::moveFolderToTrash(context(), path);
}

// Clipboard identifiers are read at the time of the call, and no folder goes with them.
void CatalogEditFolders::pasteItemsIntoFolder()
{
    FolderFileCommands::pasteItemsIntoFolder(context(), FolderFileCommands::clipboardItemIDs());
}

void CatalogEditFolders::pasteItemsIntoFolder(const QString &folderPath)
{
    FolderFileCommands::pasteImagesIntoFolder(context(), folderPath, FolderFileCommands::clipboardItemIDs());
}

// A paste without a named folder lands in the sidebar's folder, so with a keyword facet active the
// answer is false even if the clipboard holds items.
bool CatalogEditFolders::canPasteItemsIntoFolder() const
{
    return browser().filters().activeSidebarFacet().kind == SidebarFacet::Kind::folder &&
           !status().isWorking() && clipboard_.clipboardHoldsItemIDs();
}

bool CatalogEditFolders::copyFilesToFolder(const QList<Uuid> &itemIDs, const QString &folderPath)
{
    return FolderFileCommands::copyFilesToFolder(context(), itemIDs, folderPath);
}

bool CatalogEditFolders::moveFilesToFolder(const QList<Uuid> &itemIDs, const QString &folderPath)
{
    return FolderFileCommands::moveFilesToFolder(context(), itemIDs, folderPath);
}

} // namespace pondlark
