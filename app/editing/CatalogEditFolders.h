// A window's catalog folders and the originals in them: New Folder, Rename Folder, Remove Folder
// from Catalog and a folder to the Trash (CatalogFolderCommands), and originals copied, pasted or
// moved into a folder (FolderFileCommands).
#pragma once

#include "editing/CatalogEditPart.h"
#include "records/Uuid.h"

#include <QList>
#include <QString>

namespace pondlark {

class ItemClipboardCommands;

class CatalogEditFolders : public CatalogEditPart {
public:
    // Paste follows the clipboard part's flag.
    CatalogEditFolders(EditContext &context, const ItemClipboardCommands &clipboard)
        : CatalogEditPart(context), clipboard_(clipboard)
    {
    }

    void createFolder(const QString &parentPath);
    void renameFolder(const QString &folderPath);
    void removeFolderFromCatalog(const QString &path);
    void moveFolderToTrash(const QString &path);

    // The items whose identifiers are on the clipboard, copied into the sidebar's folder, or into
    // the given one, and imported.
    void pasteItemsIntoFolder();
    void pasteItemsIntoFolder(const QString &folderPath);
    // The active facet is a folder, the window is idle and the clipboard carries item identifiers.
    bool canPasteItemsIntoFolder() const;
    // The items' originals copied (and imported as new items) or moved into the folder; whether
    // any was.
    bool copyFilesToFolder(const QList<Uuid> &itemIDs, const QString &folderPath);
    bool moveFilesToFolder(const QList<Uuid> &itemIDs, const QString &folderPath);

private:
    const ItemClipboardCommands &clipboard_;
};

} // namespace pondlark
