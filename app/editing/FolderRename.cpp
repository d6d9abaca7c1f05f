// Rename Folder: the folder renamed on disk without replacing anything, then every path the
// catalog keeps at or below it rewritten in one write, with undo and redo moving it back and forth.
#include "editing/FolderFileCommands.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDiskChangeRows.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogFolderCommands.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserItem.h"
#include "items/BrowserText.h"
#include "items/FolderPaths.h"
#include "platform/Alert.h"
#include "platform/FileMoves.h"

#include <QPointer>

#include <algorithm>
#include <cerrno>

namespace pondlark::FolderFileCommands {
namespace {

// Shows one warning with a single OK button. The answer is ignored, so callers return right after
// this call and leave nothing waiting on it.
void showRenameFolderFailureAlert(const QString &reason)
{
    AlertContent content;
    content.style = AlertStyle::warning;
    content.messageText = QStringLiteral("Could Not Rename Folder");
    content.informativeText = reason;
    content.buttonTitles = {QStringLiteral("OK")};
    Alert::show(content, nullptr, [](int) {});
}

// The root already ends in a slash, so it gets special handling: "/" and "Trip" give "/Trip",
// while "/Photos" and "Trip" give "/Photos/Trip".
QString joined(const QString &folder, const QString &name)
{
    return folder == u"/" ? u'/' + name : folder + u'/' + name;
}

// The two paths keep their roles whichever way the rename runs: oldPath is the name before the
// first rename, newPath the one after it. Only the direction differs between undo and redo. Note
// that applyFolderRenameUndo takes newPath first.
void registerFolderRenameUndo(EditContext &edit, const QString &oldPath, const QString &newPath,
                              Direction direction)
{
    edit.registerUndoForCatalog(QStringLiteral("Rename Folder"),
                                [oldPath, newPath, direction](EditContext &undoing) {
                                    applyFolderRenameUndo(undoing, direction, newPath, oldPath);
                                });
}

// Moves a folder facet along with the folder it names. With /Photos/Trip renamed to /Photos/Rome,
// a facet on /Photos/Trip/Day1 becomes /Photos/Rome/Day1; other kinds and folders elsewhere come
// back as they were.
SidebarFacet rebasedFolderFacet(const SidebarFacet &facet, const QString &oldPath, const QString &newPath)
{
    if (facet.kind != SidebarFacet::Kind::folder)
        return facet;
    const QString *path = std::get_if<QString>(&facet.payload);
    if (!path || !isSameOrDescendantPath(*path, oldPath))
        return facet;
    return SidebarFacet::withText(SidebarFacet::Kind::folder, rebasedPath(*path, oldPath, newPath));
}

} // namespace

// Checks what can be checked before asking, then prompts for the name. The renaming itself happens
// in renameFolderTo, once the prompt is answered.
void renameFolder(EditContext &edit, const QString &folderPath)
{
    if (edit.refusesWhileWorking(QStringLiteral("renaming a folder")) || !edit.session())
        return;
    const std::optional<QString> folder = standardizedFolderPath(folderPath);
    if (!folder) {
        edit.status().setStatusText(QStringLiteral("Folder path is invalid"));
        return;
    }
    if (!isFolderEntry(*folder)) {
        edit.status().setStatusText(QStringLiteral("Folder no longer exists"));
        return;
    }
    const QString oldName = CatalogFolderCommands::folderDisplayName(*folder);
    if (CatalogFolderCommands::holdsOpenCatalog(edit, *folder)) {
        edit.status().setStatusText(
            QStringLiteral("\"%1\" holds the open catalog; it was not renamed").arg(oldName));
        return;
    }
    AlertContent content;
    content.style = AlertStyle::informational;
    content.messageText = QStringLiteral("Rename Folder");
    content.informativeText = QStringLiteral("Enter a new name for %1.").arg(oldName);
    content.buttonTitles = {QStringLiteral("Rename"), QStringLiteral("Cancel")};
    content.textField = AlertTextField{oldName, {}, 280};
    // The prompt's answer arrives in a callback, so the context is held weakly and the session is
    // matched by ID. If the window has gone or another catalog is open by then, the answer is
    // dropped rather than applied to the wrong catalog.
    QPointer<EditContext> self(&edit);
    Alert::prompt(
        content, nullptr,
        [self, sessionID = edit.session()->id(), path = *folder](int response, const QString &typed) {
            if (response == alertFirstButtonReturn && self && self->session() &&
                self->session()->id() == sessionID)
                renameFolderTo(*self, path, typed);
        });
}

// Each refusal comes before the disk is touched. After that the order matters: move on disk,
// rewrite the catalog, register undo.
void renameFolderTo(EditContext &edit, const QString &folderPath, const QString &typed)
{
    if (!edit.session())
        return;
    const QString oldPath = standardizedPath(folderPath);
    const QString oldName = CatalogFolderCommands::folderDisplayName(oldPath);
    if (const std::optional<QString> refusal = CatalogFolderCommands::folderNameRefusal(typed)) {
        // Names that fail validatedFolderName or hold a NUL character get the general sentence
        // about separators. Other refusals are shown in their own words, with the full stop added
        // here.
        const bool separators = !validatedFolderName(typed) || typed.contains(QChar(u'\0'));
        showRenameFolderFailureAlert(separators ? QStringLiteral("Enter a non-empty folder name without / or :.")
                                                : *refusal + u'.');
        return;
    }
    // Trimmed before comparing, so "Trip " typed for a folder called "Trip" counts as unchanged
    // and not as a new name.
    const QString newName = typed.trimmed();
    if (newName == oldName) {
        edit.status().setStatusText(QStringLiteral("Folder name unchanged"));
        return;
    }
    const QString newPath = joined(parentFolderPath(oldPath), newName);
    // Gives the plainer message for a name already taken. moveFolderOnDisk looks again, because
    // the disk can change between the two.
    if (fileOrLinkExists(newPath)) {
        showRenameFolderFailureAlert(QStringLiteral("A sibling item with that name already exists."));
        return;
    }
    // Repeats the check made in renameFolder, as things may have changed while the prompt was up.
    if (CatalogFolderCommands::holdsOpenCatalog(edit, oldPath)) {
        edit.status().setStatusText(
            QStringLiteral("\"%1\" holds the open catalog; it was not renamed").arg(oldName));
        return;
    }
    // The alert has already been shown on failure, and the catalog still names the old path, which
    // matches the disk.
    if (!moveFolderOnDisk(oldPath, newPath))
        return;
    applyFolderRename(edit, oldPath, newPath);
    registerFolderRenameUndo(edit, oldPath, newPath, Direction::undo);
    edit.status().setStatusText(QStringLiteral("Renamed folder %1 to %2").arg(oldName, newName));
}

// Shared by rename, undo and redo. Returns true once the folder is at its destination; otherwise
// it has told the user why and the caller must leave the catalog alone.
bool moveFolderOnDisk(const QString &sourcePath, const QString &destinationPath)
{
    if (!fileOrLinkExists(sourcePath) || fileOrLinkExists(destinationPath)) {
        showRenameFolderFailureAlert(QStringLiteral("The source folder is missing or the destination already exists."));
        return false;
    }
    // The check above cannot rule out something appearing at the destination before the move.
    // EEXIST reports that case, and it gets the same wording as the check.
    if (const std::optional<MoveFailure> failure = moveWithoutReplacing(sourcePath, destinationPath)) {
        showRenameFolderFailureAlert(failure->errorNumber == EEXIST
                                         ? QStringLiteral("The source folder is missing or the destination already "
                                                          "exists.")
                                         : failure->description);
        return false;
    }
    return true;
}

// Changes the catalog and the browser, never the disk, so the folder must already be at newFolder.
// "Old" and "new" here mean source and destination: an undo passes the renamed path as oldFolder.
void applyFolderRename(EditContext &edit, const QString &oldFolder, const QString &newFolder)
{
    if (!edit.session())
        return;
    const QString oldPath = standardizedPath(oldFolder);
    const QString newPath = standardizedPath(newFolder);
    // Positions of the rewritten items. They are used again after the write, for the search caches
    // and the IDs, so nothing in between may reorder or remove items.
    std::vector<std::size_t> changed;
    changeItemsLocally(edit.browser(), *edit.session(), [&](std::vector<BrowserItem> &items) {
        for (std::size_t index = 0; index < items.size(); ++index) {
            BrowserItem &item = items[index];
            if (!item.fileURL)
                continue;
            const QString path = standardizedPath(item.fileURL);
            if (!isSameOrDescendantPath(path, oldPath))
                continue;
            pointItemAt(item, rebasedPath(path, oldPath, newPath));
            // The sidecar is tested by its own path, so one kept outside the renamed folder stays
            // where it is.
            if (item.sidecarPath && isSameOrDescendantPath(*item.sidecarPath, oldPath))
                item.sidecarPath = rebasedPath(*item.sidecarPath, oldPath, newPath);
            changed.push_back(index);
        }
    });

    // Entries outside the folder come back standardized; two that now name one folder become one.
    QStringList library;
    for (const QString &entry : edit.session()->catalogFolderLibrary()) {
        const QString rebased = rebasedPath(entry, oldPath, newPath);
        // Containment in both directions means the two paths name the same folder. If the library
        // lists both /A and /B and /A is renamed to /B, one /B is kept.
        const bool listed = std::any_of(library.begin(), library.end(), [&](const QString &kept) {
            return isSameOrDescendantPath(kept, rebased) && isSameOrDescendantPath(rebased, kept);
        });
        if (!listed)
            library.push_back(rebased);
    }
    // Sorted after rebasing, since a new name may belong at another place in the list.
    sortNaturally(library);
    writeLocally(edit.browser(), [&] { edit.session()->commitCatalogFolderLibrary(std::move(library)); });

    BrowserViewFilters &filters = edit.browser().filters();
    const SidebarFacet active = filters.activeSidebarFacet();
    // Set only when the facet really differs, so renaming an unrelated folder leaves the active
    // filter untouched.
    if (const SidebarFacet rebased = rebasedFolderFacet(active, oldPath, newPath); !(rebased == active))
        filters.setActiveSidebarFacet(rebased);
    // Exclusions must follow the rename as well, or they would go on naming the old path.
    SidebarFacetSet excluded;
    for (const SidebarFacet &facet : filters.excludedSidebarFacets())
        excluded.insert(rebasedFolderFacet(facet, oldPath, newPath));
    filters.setExcludedSidebarFacets(std::move(excluded));

    if (!changed.empty())
        edit.browser().sessionItems().updateSearchTextCaches(changed, true);
    // Items are recorded by ID, not by position. The change is recorded even when no item was
    // touched, because the folder pair and the library entries still matter.
    CatalogDiskChange diskChange;
    for (const std::size_t index : changed)
        diskChange.placedItemIDs.push_back(edit.session()->items()[index].id);
    diskChange.renamedFolder.emplace(oldPath, newPath);
    edit.recordDiskChange(diskChange);
    edit.browser().noteCatalogChanged();
    // The selection is settled against the rebased filters first, and metadata is then loaded for
    // whatever remains selected.
    edit.browser().selection().updateSelectionForFilters();
    edit.browser().selection().loadSelectedItemMetadata();
}

// Runs the rename in either direction. After /P/A was renamed to /P/B, undo moves /P/B to /P/A and
// redo moves /P/A to /P/B.
void applyFolderRenameUndo(EditContext &edit, Direction direction, const QString &newPath,
                           const QString &oldPath)
{
    const bool undoing = direction == Direction::undo;
    const QString &source = undoing ? newPath : oldPath;
    const QString &destination = undoing ? oldPath : newPath;
    // A failed move returns before the opposite step is registered, and the catalog keeps its
    // paths.
    if (!moveFolderOnDisk(source, destination)) {
        edit.status().setStatusText(undoing ? QStringLiteral("Could not undo folder rename")
                                            : QStringLiteral("Could not redo folder rename"));
        return;
    }
    applyFolderRename(edit, source, destination);
    // Passes the paths in their original roles, not as source and destination, and flips the
    // direction. Swapping them here as well would reverse the next step twice.
    registerFolderRenameUndo(edit, oldPath, newPath, undoing ? Direction::redo : Direction::undo);
    const QString oldName = CatalogFolderCommands::folderDisplayName(oldPath);
    const QString newName = CatalogFolderCommands::folderDisplayName(newPath);
    edit.status().setStatusText(
        undoing ? QStringLiteral("Undid rename of folder %1 to %2").arg(newName, oldName)
                : QStringLiteral("Redid rename of folder %1 to %2").arg(oldName, newName));
}

} // namespace pondlark::FolderFileCommands
