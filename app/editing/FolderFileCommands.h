// Reorganising originals from inside the catalog: a catalog folder renamed on disk with every
// path below it following, originals copied into a folder and imported as new items, and
// originals moved into a folder with their items following. Nothing is ever replaced on disk:
// copies and moves take free names, and undo and redo refuse a taken place. Paths are the same
// only when their standardized NFC forms are equal or they name one device and inode, never by
// letter case.
#pragma once

#include "editing/EditContext.h"
#include "editing/EditFilePass.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pondlark {

struct BrowserItem;

// One original copied into a folder; the paths are standardized.
struct FileCopyRecord {
    QString sourcePath;
    QString destinationPath;
    std::optional<QString> sourceSidecarPath;
    std::optional<QString> destinationSidecarPath;
    // The item the import made from the copy; none until the import reports back, and after undo.
    std::optional<Uuid> importedItemID;
};

// One original moved into a folder; the paths are standardized.
struct FileMoveRecord {
    Uuid itemID;
    QString sourcePath;
    QString destinationPath;
    std::optional<QString> sourceSidecarPath;
    std::optional<QString> destinationSidecarPath;
};

namespace FolderFileCommands {

// Where the item's original now is: its location, title, folder text, volume and the source of
// its loaded metadata. The item is not marked as changed.
void pointItemAt(BrowserItem &item, const QString &path);
// The folder joined with the file's name, else with "<name> 2.<ext>", "<name> 3.<ext>"... the first
// at which nothing (not even a dangling link) is.
QString uniqueDestinationPath(const QString &filePath, const QString &folderPath);
// The folder holding the path ("/" for a name at the root).
QString parentFolderPath(const QString &path);
// A folder itself, not a link to one.
bool isFolderEntry(const QString &path);
// The standardized folder the files go to, or none after saying "Folder no longer exists".
std::optional<QString> existingTargetFolder(EditContext &edit, const QString &folderPath);
// Whether two paths name one place: equal standardized forms, or one device and inode.
bool isSamePlace(const QString &one, const QString &other);
// Where the sidecar that lies beside the source original travels with it: the sidecar name of the
// destination original, so that it never ends up belonging to another original there. None when
// there is no such sidecar, it lies elsewhere, or that name is taken.
std::optional<QString> travellingSidecarTarget(const std::optional<QString> &sidecarPath,
                                               const QString &sourcePath, const QString &destinationPath);

// A command's text followed by the reason the file system gave, when there is one:
// "Could not move selected files: Read-only file system."
QString withReason(const QString &text, const std::optional<QString> &reason);

// Rename Folder: asks for the new name, then renames.
void renameFolder(EditContext &edit, const QString &folderPath);
// The prompt's answer: checked, moved on disk, carried through the catalog, undoable.
void renameFolderTo(EditContext &edit, const QString &folderPath, const QString &typed);
// Renames without replacing; on failure shows the alert and returns false.
bool moveFolderOnDisk(const QString &sourcePath, const QString &destinationPath);
// Rewrites every path the catalog keeps at or below the old folder (items, the folder list, the
// active and the excluded facets) in one write of the items; registers nothing.
void applyFolderRename(EditContext &edit, const QString &oldPath, const QString &newPath);
enum class Direction { undo, redo };
void applyFolderRenameUndo(EditContext &edit, Direction direction, const QString &newPath,
                           const QString &oldPath);

// The item identifiers the clipboard carries (Copy Image put them there); none without a clipboard.
std::vector<Uuid> clipboardItemIDs();
// Paste Items Into Folder: the items on the clipboard into the sidebar's folder.
void pasteItemsIntoFolder(EditContext &edit, const std::vector<Uuid> &clipboardItemIDs);
void pasteImagesIntoFolder(EditContext &edit, const QString &folderPath,
                           const std::vector<Uuid> &clipboardItemIDs);
// Copies the items' originals (with sidecars beside them) into the folder under free names on the
// pool (EditFilePass) and hands the copies to the import. True when the copying started.
bool copyFilesToFolder(EditContext &edit, const QList<Uuid> &itemIDs, const QString &folderPath);
// The import's report: links the new items, trashes copies it did not take, shows the folder and
// registers the undo. A report for a catalog the window no longer shows touches nothing.
void finishCopiedFileImport(EditContext &edit, const std::vector<BrowserItem> &imported,
                            const Uuid &sessionID, const QString &folderPath,
                            std::vector<FileCopyRecord> records, std::int64_t failures, bool redo);
void undoFileCopy(EditContext &edit, const std::vector<FileCopyRecord> &records, const QString &folderPath);
void redoFileCopy(EditContext &edit, const std::vector<FileCopyRecord> &records, const QString &folderPath);
// Last first, to the Trash, never deleted: the destinations whose copies are no longer there.
// With a pass's steps, each copy counts as one and a stop leaves the rest.
std::unordered_set<QString> trashCopiedFiles(const std::vector<FileCopyRecord> &records,
                                             EditFilePass::Steps *steps = nullptr);

// Moves the items' originals (with sidecars beside them) into the folder under free names on the
// pool (EditFilePass); the items follow once the pass ends. True when the moving started.
bool moveFilesToFolder(EditContext &edit, const QList<Uuid> &itemIDs, const QString &folderPath);
// Undo (last first) or redo of moves, as a pass; those that cannot be made drop out of the chain.
void applyFileMoves(EditContext &edit, const std::vector<FileMoveRecord> &records, bool undo);

} // namespace FolderFileCommands
} // namespace pondlark
