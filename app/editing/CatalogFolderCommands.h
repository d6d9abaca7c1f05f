// Catalog folders on disk and in the folder list: New Folder with its undo (the folder goes to
// the Trash only while still empty), Remove Folder from Catalog, and a folder to the Trash and
// back. Folders are the same only by equal standardized (NFC) paths or equal device and inode,
// never by letter case: on Linux "Trip" and "trip" are two folders.
#pragma once

#include "editing/EditContext.h"
#include "editing/RemovedCatalogItem.h"
#include "originals/OriginalFilesTrash.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {

struct RemovedCatalogFolderPath {
    QString path; // as stored
    std::size_t index = 0;
};

struct FolderTrashRecord {
    QString folderPath;
    std::optional<QString> trashedPath;
    // Of the folder itself when it went, so that neither put-back nor redo takes another folder
    // that got the same name in the Trash or at the old place.
    OriginalFilesTrash::Identity identity;
    std::vector<RemovedCatalogItem> removedItems;
    std::vector<RemovedCatalogFolderPath> removedFolderPaths;
    QString actionName;
};

namespace CatalogFolderCommands {

QString folderDisplayName(const QString &path);
// The folder is, or lies above, the open catalog's package: moving it would take the catalog along.
bool holdsOpenCatalog(const EditContext &edit, const QString &path);
bool folderPathIsWithin(const QString &candidate, const QString &folder);
// A folder holding only hidden entries (a file manager's own notes) is empty; a listing that fails
// is not.
bool isFolderEmptyOnDisk(const QString &path);
QString folderTrashStatusText(const QString &name, std::int64_t items, std::int64_t entries);
QString folderRemovalSummary(const QString &name, std::int64_t items, std::int64_t entries);
// The status refusing a typed folder name; none for a usable one.
std::optional<QString> folderNameRefusal(const QString &typed);
// The name, or the name with " 2", " 3"... when something is in the way.
QString freeFolderName(const QString &parentPath, const QString &name);

std::vector<std::size_t> itemIndicesInFolder(const EditContext &edit, const QString &path);
std::vector<RemovedCatalogFolderPath> folderLibraryEntriesWithin(const EditContext &edit,
                                                                 const QString &path);
void removeFolderLibraryEntries(EditContext &edit, const std::vector<std::size_t> &positions);
std::vector<RemovedCatalogFolderPath> removeCatalogFolderPaths(EditContext &edit, const QString &path);
void restoreCatalogFolderPaths(EditContext &edit, const std::vector<RemovedCatalogFolderPath> &records,
                               const QString &actionName, bool registersRedo);
void removeCatalogFolderPathsAgain(EditContext &edit, const QStringList &paths, const QString &actionName);
// The folder in the browser, out of any presentation.
void showFolder(EditContext &edit, const QString &path);
void resetFolderFacetIfRemoved(EditContext &edit, const QString &path);

void createFolder(EditContext &edit, const QString &parentPath);
// The prompt's answer: the typed name checked, made free and created.
void createFolderNamed(EditContext &edit, const QString &parentPath, const QString &typed);
void undoFolderCreation(EditContext &edit, const QString &folderPath);
void recreateFolder(EditContext &edit, const QString &folderPath);

void removeFolderFromCatalog(EditContext &edit, const QString &path);
struct FolderRemoval {
    std::int64_t items = 0;
    std::int64_t entries = 0;
};
FolderRemoval performFolderRemoval(EditContext &edit, const QString &path,
                                   const std::optional<std::unordered_set<Uuid>> &itemIDs,
                                   const QString &actionName);

void moveFolderToTrash(EditContext &edit, const QString &path);
struct FolderTrashOutcome {
    std::int64_t items = 0;
    std::int64_t entries = 0;
    bool failed = false;
};
// With an expected identity, only the folder that still has it moves.
FolderTrashOutcome trashFolder(EditContext &edit, const QString &path,
                               const std::unordered_set<Uuid> &itemIDs, const QString &actionName,
                               const std::optional<OriginalFilesTrash::Identity> &expected = std::nullopt);
void undoFolderTrash(EditContext &edit, const FolderTrashRecord &record);
void redoFolderTrash(EditContext &edit, const FolderTrashRecord &record);

} // namespace CatalogFolderCommands
} // namespace pondlark
