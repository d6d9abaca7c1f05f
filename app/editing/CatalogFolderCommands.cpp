// Catalog folders: New Folder, Remove Folder from Catalog, and a folder to the Trash and back.
#include "editing/CatalogFolderCommands.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDiskChangeRows.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/LocalItemWrites.h"
#include "editing/RemovedCatalogItem.h"
#include "items/FolderPaths.h"
#include "originals/TrashPutBack.h"
#include "platform/Alert.h"
#include "platform/FileMoves.h"
#include "platform/Trash.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace pondlark::CatalogFolderCommands {
namespace {

// The ending for a counted noun: 1 gives "item", while 0 and 2 give "items".
QString plural(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// Each path must be the other or lie below it, which holds just for equal paths. /p/Trip/day1 lies
// within /p/Trip but not the other way round, so that pair is refused.
bool isSamePath(const QString &one, const QString &other)
{
    return isSameOrDescendantPath(one, other) && isSameOrDescendantPath(other, one);
}

// lstat looks at the entry itself, so a symbolic link that points to a folder gives false. A path
// that cannot be examined gives false as well.
bool isDirectoryEntry(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Every name in the folder, hidden ones included; none when it cannot be listed.
std::optional<QStringList> folderEntryNames(const QString &path)
{
    DIR *folder = ::opendir(QFile::encodeName(path).constData());
    if (!folder)
        return std::nullopt;
    QStringList names;
    // readdir returns null both at the end of the folder and on an error, and errno alone tells
    // the two apart, so it has to start at zero.
    errno = 0;
    while (const dirent *entry = ::readdir(folder)) {
        const QString name = QFile::decodeName(entry->d_name);
        // The folder's entries for itself and its parent are left out; with them an empty folder
        // would count two names.
        if (name != u"." && name != u"..")
            names.push_back(name);
    }
    // Read before closedir, which may set errno itself. A listing that broke off halfway counts as
    // no listing, so a partly read folder is not mistaken for an empty one.
    const bool failed = errno != 0;
    ::closedir(folder);
    if (failed)
        return std::nullopt;
    return names;
}

// For changes that touch the folder list without removing items. The selection is brought in line
// with the filters before its metadata is loaded, so the metadata belongs to what is still
// selected.
void refreshAfterFolderChange(EditContext &edit)
{
    edit.browser().noteCatalogChanged();
    edit.browser().selection().updateSelectionForFilters();
    edit.browser().selection().loadSelectedItemMetadata();
}

// Replaces the whole list, so callers build the complete new one first. The lambda refers to the
// parameter and moves out of it, so it must run once, before this function returns.
void commitFolderLibrary(EditContext &edit, QStringList library)
{
    writeLocally(edit.browser(), [&] { edit.session()->commitCatalogFolderLibrary(std::move(library)); });
}

// The name stands on the first line of the small text and the reason on the second. The alert has
// just an OK button, so its answer is ignored.
void showFolderAlert(const QString &message, const QString &name, const QString &reason)
{
    AlertContent content;
    content.style = AlertStyle::warning;
    content.messageText = message;
    content.informativeText = name + QLatin1Char('\n') + reason;
    content.buttonTitles = {QStringLiteral("OK")};
    Alert::show(content, nullptr, [](int) {});
}

void showCreateFolderFailureAlert(const QString &name, const QString &reason)
{
    showFolderAlert(QStringLiteral("Could Not Create Folder"), name, reason);
}

void showFolderTrashFailureAlert(const QString &name, const QString &reason)
{
    showFolderAlert(QStringLiteral("Could Not Move Folder to Trash"), name, reason);
}

// Disk work stays inside the folders the catalog lists or the user granted.
bool liesInCatalogOrGrantedFolder(const EditContext &edit, const QString &path)
{
    // The session is used without a check, so callers must have made sure there is one.
    const CatalogDocumentSession &session = *edit.session();
    const auto holds = [&](const QString &folder) { return isSameOrDescendantPath(path, folder); };
    if (std::ranges::any_of(session.catalogFolderLibrary(), holds))
        return true;
    return std::ranges::any_of(session.originalFolderAccessGrants(),
                               [&](const OriginalFolderAccessGrant &grant) { return holds(grant.folderPath); });
}

// The refusal for disk work on the folder, or none.
std::optional<QString> folderRefusal(const EditContext &edit, const QString &path, const QString &name)
{
    // The place is judged before the contents: a folder outside the listed and granted ones gets
    // this refusal even when it also holds the open catalog.
    if (!liesInCatalogOrGrantedFolder(edit, path))
        return QStringLiteral("\"%1\" is not inside a catalog folder; nothing was changed on disk").arg(name);
    if (holdsOpenCatalog(edit, path))
        return QStringLiteral("\"%1\" holds the open catalog; it was not moved to Trash").arg(name);
    return std::nullopt;
}

} // namespace

void showFolder(EditContext &edit, const QString &path)
{
    edit.browser().filters().setActiveSavedSlideshowID(std::nullopt);
    edit.browser().filters().setActiveSidebarFacet(SidebarFacet::withText(SidebarFacet::Kind::folder, path));
    // Slideshow and facet are both set before the smart sets are evaluated and the change is
    // announced, so neither step works from the previous filters.
    edit.browser().evaluateSmartSets();
    edit.browser().noteCatalogChanged();
}

namespace {

// A folder just made (or found made) on disk: listed, shown, undoable, reported.
void adoptMadeFolder(EditContext &edit, const QString &path, const QString &statusText)
{
    edit.addCatalogFolderLibraryURLs({path});
    showFolder(edit, path);
    // Undo and redo alternate here: undoFolderCreation registers recreateFolder, which comes back
    // to this function and registers the undo again. The path is captured by value because the
    // closure outlives the call.
    edit.registerUndoForCatalog(QStringLiteral("New Folder"),
                                [path](EditContext &undoing) { undoFolderCreation(undoing, path); });
    edit.status().setStatusText(statusText);
}

// Returns the error text, so an empty result means success. Just the last folder is made, not
// missing parents, and mkdir fails if the name is already taken, so an existing entry is never
// taken for a new folder. The process's umask narrows the 0777.
std::optional<QString> makeFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0)
        return errorNumberDescription(errno);
    return std::nullopt;
}

// The standardized folder path, or none having said the path is invalid.
std::optional<QString> folderPathOrRefusal(EditContext &edit, const QString &path)
{
    std::optional<QString> folder = standardizedFolderPath(path);
    if (!folder)
        edit.status().setStatusText(QStringLiteral("Folder path is invalid"));
    return folder;
}

std::unordered_set<Uuid> itemIDsInFolder(const EditContext &edit, const QString &folder);

} // namespace

// The package is tested as lying within the path, not the reverse. With a package in /p/Trips,
// both /p/Trips and /p are true and /p/Trips/2024 is false. A catalog without a saved location
// gives false. The session must exist.
bool holdsOpenCatalog(const EditContext &edit, const QString &path)
{
    const std::optional<QUrl> &package = edit.session()->savedCatalogURL();
    return package && isSameOrDescendantPath(standardizedPath(*package), path);
}

// /p/Trip gives "Trip". The root has no last part, so the path is returned as it came, as it is
// for a name made of blanks; messages thus have something to show.
QString folderDisplayName(const QString &path)
{
    const QString last = standardizedPath(path).section(QLatin1Char('/'), -1).trimmed();
    return last.isEmpty() ? path : last;
}

// A folder counts as within itself. Both sides are standardized first, and when either cannot be,
// the answer is false, so an invalid list entry is not swept up with another folder.
bool folderPathIsWithin(const QString &candidate, const QString &folder)
{
    const std::optional<QString> one = standardizedFolderPath(candidate);
    const std::optional<QString> other = standardizedFolderPath(folder);
    return one && other && isSameOrDescendantPath(*one, *other);
}

bool isFolderEmptyOnDisk(const QString &path)
{
    // This looser test serves the wording of the Trash question. undoFolderCreation uses the raw
    // names instead, so there a single hidden file keeps the folder on disk.
    const std::optional<QStringList> names = folderEntryNames(path);
    return names && containsOnlyHiddenEntries(*names);
}

// Items take precedence over list entries: "Trip" with 3 items and 1 entry reads "Moved Trip to
// Trash and removed 3 catalog items". The entry is mentioned when the item count is 0, and with
// both at 0 the first part stands alone.
QString folderTrashStatusText(const QString &name, std::int64_t items, std::int64_t entries)
{
    QString text = QStringLiteral("Moved %1 to Trash").arg(name);
    if (items > 0)
        text += QStringLiteral(" and removed %1 catalog item%2").arg(items).arg(plural(items));
    else if (entries > 0)
        text += QStringLiteral(" and removed the folder from the catalog");
    return text;
}

// "Trip" with 0 items and 1 entry reads "Removed Trip from catalog"; with 1 item it reads "Removed
// Trip from catalog; 1 item removed", whatever the number of entries.
QString folderRemovalSummary(const QString &name, std::int64_t items, std::int64_t entries)
{
    if (items < 1 && entries < 1)
        return QStringLiteral("Folder is not in the catalog");
    if (items < 1)
        return QStringLiteral("Removed %1 from catalog").arg(name);
    return QStringLiteral("Removed %1 from catalog; %2 item%3 removed").arg(name).arg(items).arg(plural(items));
}

// Judges the trimmed name, which is also what createFolderNamed goes on to use. Length counts in
// bytes, not letters: in UTF-8 "é" takes two, so 128 of them make 256 bytes and are refused.
std::optional<QString> folderNameRefusal(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed == u"." || trimmed == u"..")
        return QStringLiteral("Enter a folder name other than . or ..");
    // A null character would end the C string handed to mkdir early, and a folder with a shorter
    // name would be made.
    if (trimmed.contains(QChar(u'\0')) || !validatedFolderName(typed))
        return QStringLiteral("Enter a folder name without / or :");
    // The file system's limit for one name, counted in bytes of the encoded name.
    if (QFile::encodeName(trimmed).size() > 255)
        return QStringLiteral("Enter a folder name of at most 255 bytes");
    return std::nullopt;
}

QString freeFolderName(const QString &parentPath, const QString &name)
{
    // The root already ends in a slash, so a name in it is joined without a second one.
    const auto pathOf = [&](const QString &candidate) {
        return parentPath == u"/" ? QLatin1Char('/') + candidate : parentPath + QLatin1Char('/') + candidate;
    };
    QString candidate = name;
    // Counting starts at 2 because the plain name stands for the first. With "untitled folder" and
    // "untitled folder 2" present, the loop stops at "untitled folder 3". The name is free just at
    // this moment; mkdir still decides.
    for (int number = 2; fileOrLinkExists(pathOf(candidate)); ++number)
        candidate = name + QLatin1Char(' ') + QString::number(number);
    return candidate;
}

// Positions in ascending order, subfolders included: a file in /p/Trip/day1 belongs to /p/Trip.
// Items without a file are passed over. The positions hold until the session's items change, so
// use them at once or keep IDs instead.
std::vector<std::size_t> itemIndicesInFolder(const EditContext &edit, const QString &path)
{
    std::vector<std::size_t> indexes;
    if (!edit.session())
        return indexes;
    const std::vector<BrowserItem> &items = edit.session()->items();
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (items[index].fileURL && isSameOrDescendantPath(folderPathOfFile(items[index].fileURL), path))
            indexes.push_back(index);
    }
    return indexes;
}

namespace {

// IDs stay right while a question is open and the item list changes; positions would not. They are
// turned back into positions just before the removal.
std::unordered_set<Uuid> itemIDsInFolder(const EditContext &edit, const QString &folder)
{
    std::unordered_set<Uuid> ids;
    for (const std::size_t index : itemIndicesInFolder(edit, folder))
        ids.insert(edit.session()->items()[index].id);
    return ids;
}

} // namespace

// Matching uses standardized paths, but the record keeps the stored spelling and its position for
// putting back. With /p/Trip, /q and /p/Trip/day1 listed, asking for /p/Trip gives positions 0 and
// 2.
std::vector<RemovedCatalogFolderPath> folderLibraryEntriesWithin(const EditContext &edit, const QString &path)
{
    std::vector<RemovedCatalogFolderPath> entries;
    if (!edit.session())
        return entries;
    const QStringList &library = edit.session()->catalogFolderLibrary();
    for (qsizetype index = 0; index < library.size(); ++index) {
        if (folderPathIsWithin(library[index], path))
            entries.push_back({library[index], static_cast<std::size_t>(index)});
    }
    return entries;
}

// Positions must come from the list as it is now; after any other change they name different
// folders. Their order and duplicates do not matter, since they are looked up as a set. With none
// given, nothing is committed.
void removeFolderLibraryEntries(EditContext &edit, const std::vector<std::size_t> &positions)
{
    if (positions.empty() || !edit.session())
        return;
    const std::unordered_set<std::size_t> gone(positions.begin(), positions.end());
    QStringList library;
    const QStringList &current = edit.session()->catalogFolderLibrary();
    for (qsizetype index = 0; index < current.size(); ++index) {
        if (!gone.contains(static_cast<std::size_t>(index)))
            library.push_back(current[index]);
    }
    commitFolderLibrary(edit, std::move(library));
}

// The records are read before the removal, so their positions are those of the full list. No undo
// is registered here: the caller keeps the records and does that.
std::vector<RemovedCatalogFolderPath> removeCatalogFolderPaths(EditContext &edit, const QString &path)
{
    std::vector<RemovedCatalogFolderPath> records = folderLibraryEntriesWithin(edit, path);
    std::vector<std::size_t> positions;
    for (const RemovedCatalogFolderPath &record : records)
        positions.push_back(record.index);
    removeFolderLibraryEntries(edit, positions);
    return records;
}

void restoreCatalogFolderPaths(EditContext &edit, const std::vector<RemovedCatalogFolderPath> &records,
                               const QString &actionName, bool registersRedo)
{
    if (!edit.session())
        return;
    QStringList library = edit.session()->catalogFolderLibrary();
    std::vector<RemovedCatalogFolderPath> kept;
    for (const RemovedCatalogFolderPath &record : records) {
        // Exact: a listed "trip" is not the "Trip" being put back.
        if (!library.contains(record.path))
            kept.push_back(record);
    }
    if (kept.empty())
        return;
    QStringList paths;
    for (const RemovedCatalogFolderPath &record : kept)
        paths.push_back(record.path);
    // Redo keeps paths rather than positions, because the list may look different by then. Folders
    // already listed are not among them, so redo leaves those alone.
    if (registersRedo)
        edit.registerUndoForCatalog(actionName, [paths, actionName](EditContext &redoing) {
            removeCatalogFolderPathsAgain(redoing, paths, actionName);
        });
    // Lowest position first, so that each folder finds those before it already in place. With A,
    // B, C listed and A and B removed, C gets A at 0, then B at 1, giving A, B, C. The other way
    // round, B at 1 lands after C and the result is A, C, B.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const RemovedCatalogFolderPath &one, const RemovedCatalogFolderPath &other) {
                         return one.index < other.index;
                     });
    // The list may have become shorter since the removal; a position past its end then means the
    // end.
    for (const RemovedCatalogFolderPath &record : kept)
        library.insert(std::min<qsizetype>(static_cast<qsizetype>(record.index), library.size()), record.path);
    commitFolderLibrary(edit, std::move(library));
    refreshAfterFolderChange(edit);
    edit.status().setStatusText(QStringLiteral("Restored %1 catalog folder%2")
                                    .arg(kept.size())
                                    .arg(plural(static_cast<std::int64_t>(kept.size()))));
}

// Takes out the named folders themselves and not their subfolders, unlike
// removeCatalogFolderPaths. A subfolder listed since the restore therefore stays.
void removeCatalogFolderPathsAgain(EditContext &edit, const QStringList &paths, const QString &actionName)
{
    if (!edit.session())
        return;
    std::vector<RemovedCatalogFolderPath> records;
    const QStringList &library = edit.session()->catalogFolderLibrary();
    for (qsizetype index = 0; index < library.size(); ++index) {
        const std::optional<QString> entry = standardizedFolderPath(library[index]);
        if (!entry)
            continue;
        const bool named = std::ranges::any_of(paths, [&](const QString &path) {
            const std::optional<QString> folder = standardizedFolderPath(path);
            return folder && isSamePath(*entry, *folder);
        });
        // The position is the present one, so the next undo puts the folder back where it stood
        // just before this removal.
        if (named)
            records.push_back({library[index], static_cast<std::size_t>(index)});
    }
    if (records.empty())
        return;
    std::vector<std::size_t> positions;
    for (const RemovedCatalogFolderPath &record : records)
        positions.push_back(record.index);
    removeFolderLibraryEntries(edit, positions);
    // Registered with redo on, so restoring leads back here and the pair can alternate without
    // end.
    edit.registerUndoForCatalog(actionName, [records, actionName](EditContext &undoing) {
        restoreCatalogFolderPaths(undoing, records, actionName, true);
    });
    refreshAfterFolderChange(edit);
}

void resetFolderFacetIfRemoved(EditContext &edit, const QString &path)
{
    const SidebarFacet &facet = edit.browser().filters().activeSidebarFacet();
    if (facet.kind != SidebarFacet::Kind::folder)
        return;
    // The facet's payload can hold other types, and get_if gives null for those. The pointer
    // reaches into the active facet, so it is not used once the facet has been replaced below.
    const QString *shown = std::get_if<QString>(&facet.payload);
    // A facet on a subfolder goes too: showing /p/Trip/day1 is reset when /p/Trip is removed. A
    // facet on a parent folder stays.
    if (!shown || !folderPathIsWithin(*shown, path))
        return;
    // Falls back to the whole catalog; otherwise the browser would go on filtering by a folder
    // that is no longer listed.
    edit.browser().filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::catalog));
    edit.browser().evaluateSmartSets();
}

void createFolder(EditContext &edit, const QString &parentPath)
{
    if (edit.refusesWhileWorking(QStringLiteral("creating a folder")) || !edit.session())
        return;
    const std::optional<QString> parent = folderPathOrRefusal(edit, parentPath);
    if (!parent)
        return;
    if (!isDirectoryEntry(*parent)) {
        edit.status().setStatusText(QStringLiteral("Folder no longer exists"));
        return;
    }
    AlertContent content;
    content.style = AlertStyle::informational;
    content.messageText = QStringLiteral("New Folder");
    content.informativeText = QStringLiteral("Enter a name for the new folder.");
    content.buttonTitles = {QStringLiteral("Create"), QStringLiteral("Cancel")};
    content.textField = AlertTextField{QStringLiteral("untitled folder"), {}, 280};
    // The answer comes later, when the context may be gone or another catalog open. The guarded
    // pointer covers the first and the session ID the second, so a name typed for one catalog
    // makes no folder for another.
    QPointer<EditContext> self(&edit);
    Alert::prompt(
        content, nullptr,
        [self, sessionID = edit.session()->id(), folder = *parent](int response, const QString &typed) {
            if (response == alertFirstButtonReturn && self && self->session() &&
                self->session()->id() == sessionID)
                createFolderNamed(*self, folder, typed);
        });
}

// Needs a session, which the prompt's callback has checked. Refusals of name and place come before
// any disk work; the folder is listed and made undoable after mkdir has succeeded, so a failure
// leaves the catalog as it was.
void createFolderNamed(EditContext &edit, const QString &parentPath, const QString &typed)
{
    if (const std::optional<QString> refusal = folderNameRefusal(typed)) {
        edit.status().setStatusText(*refusal);
        return;
    }
    if (!liesInCatalogOrGrantedFolder(edit, parentPath)) {
        edit.status().setStatusText(
            QStringLiteral("\"%1\" is not inside a catalog folder; nothing was changed on disk")
                .arg(folderDisplayName(parentPath)));
        return;
    }
    const QString name = freeFolderName(parentPath, typed.trimmed());
    const QString path = standardizedPath(parentPath + QLatin1Char('/') + name);
    if (const std::optional<QString> failure = makeFolder(path)) {
        showCreateFolderFailureAlert(name, *failure);
        edit.status().setStatusText(QStringLiteral("Could not create folder %1").arg(name));
        return;
    }
    adoptMadeFolder(edit, path, QStringLiteral("Created folder %1").arg(name));
}

// The catalog part is undone first and in any case; the disk part depends on what the folder holds
// now. The status text starts as plain success and is replaced when the folder had to stay.
void undoFolderCreation(EditContext &edit, const QString &folderPath)
{
    if (!edit.session())
        return;
    const QString path = standardizedPath(folderPath);
    const QString name = folderDisplayName(path);
    std::vector<std::size_t> positions;
    const QStringList &library = edit.session()->catalogFolderLibrary();
    for (qsizetype index = 0; index < library.size(); ++index) {
        const std::optional<QString> entry = standardizedFolderPath(library[index]);
        // Just the folder itself, not its subfolders: those may have been listed separately since.
        if (entry && isSamePath(*entry, path))
            positions.push_back(static_cast<std::size_t>(index));
    }
    removeFolderLibraryEntries(edit, positions);
    resetFolderFacetIfRemoved(edit, path);
    QString text = QStringLiteral("Undid creation of folder %1").arg(name);
    // A folder already gone from the disk needs no more work, and the plain undo text stands.
    if (isDirectoryEntry(path)) {
        // Listed afresh at undo time, since files may have arrived after the folder was made.
        // Anything inside, hidden or not, keeps the folder in place, as does a listing that fails.
        const std::optional<QStringList> names = folderEntryNames(path);
        if (!names) {
            text = QStringLiteral("Removed %1 from catalog; could not check folder contents").arg(name);
        } else if (!names->isEmpty()) {
            text = QStringLiteral("Removed %1 from catalog; folder was not empty").arg(name);
        } else if (const Trash::MoveOutcome moved = Trash::moveToTrash(path); !moved.trashedPath) {
            showFolderTrashFailureAlert(name, moved.errorDescription);
            text = QStringLiteral("Removed %1 from catalog; could not move folder to Trash").arg(name);
        }
    }
    // Redo is registered even when the folder stayed on disk; recreateFolder accepts a folder that
    // is already there.
    edit.registerUndoForCatalog(QStringLiteral("New Folder"),
                                [path](EditContext &redoing) { recreateFolder(redoing, path); });
    if (!positions.empty())
        refreshAfterFolderChange(edit);
    edit.status().setStatusText(text);
}

void recreateFolder(EditContext &edit, const QString &folderPath)
{
    const QString path = standardizedPath(folderPath);
    const QString name = folderDisplayName(path);
    // A folder still present is simply listed again, which is the case after an undo that found it
    // not empty.
    if (!isDirectoryEntry(path)) {
        // Here the name is free or taken by something other than a folder. The latter gets its own
        // message and mkdir is not tried. On failure no undo is registered, as there is nothing to
        // take back.
        const std::optional<QString> failure = fileOrLinkExists(path)
                                                   ? std::optional<QString>(QStringLiteral("An item with that name already exists."))
                                                   : makeFolder(path);
        if (failure) {
            showCreateFolderFailureAlert(name, *failure);
            edit.status().setStatusText(QStringLiteral("Could not recreate folder %1").arg(name));
            return;
        }
    }
    adoptMadeFolder(edit, path, QStringLiteral("Recreated folder %1").arg(name));
}

void removeFolderFromCatalog(EditContext &edit, const QString &path)
{
    if (edit.refusesWhileWorking(QStringLiteral("removing a folder")) || !edit.session())
        return;
    const std::optional<QString> folder = folderPathOrRefusal(edit, path);
    if (!folder)
        return;
    // Collected before the question, so the removal covers the items its text counted and not ones
    // added while it was open.
    const std::unordered_set<Uuid> ids = itemIDsInFolder(edit, *folder);
    const std::size_t entries = folderLibraryEntriesWithin(edit, *folder).size();
    const QString name = folderDisplayName(*folder);
    const auto count = static_cast<std::int64_t>(ids.size());
    // The folder was shown though the catalog knows nothing of it. Resetting the facet and
    // dropping the derived caches lets the list be built anew without asking anything.
    if (ids.empty() && entries == 0) {
        resetFolderFacetIfRemoved(edit, *folder);
        edit.browser().sessionItems().invalidateDerivedCaches();
        edit.status().setStatusText(
            QStringLiteral("\"%1\" is not in the catalog; refreshed the folder list").arg(name));
        return;
    }
    AlertContent content;
    content.style = AlertStyle::warning;
    content.messageText = QStringLiteral("Remove \"%1\" from Catalog?").arg(name);
    content.informativeText =
        count >= 1 ? QStringLiteral("This removes %1 catalog item%2 in this folder and its subfolders. Original files "
                                    "stay where they are.")
                         .arg(count)
                         .arg(plural(count))
                   : QStringLiteral("This removes the empty catalog folder entry. Original files stay where they are.");
    content.buttonTitles = {QStringLiteral("Remove Folder from Catalog"), QStringLiteral("Cancel")};
    QPointer<EditContext> self(&edit);
    Alert::show(content, nullptr,
                [self, sessionID = edit.session()->id(), folderPath = *folder, ids, name](int response) {
                    if (!self || !self->session() || self->session()->id() != sessionID)
                        return;
                    if (response != alertFirstButtonReturn) {
                        self->status().setStatusText(QStringLiteral("Remove folder canceled"));
                        return;
                    }
                    const FolderRemoval removal = performFolderRemoval(
                        *self, folderPath, ids, QStringLiteral("Remove Folder from Catalog"));
                    self->status().setStatusText(folderRemovalSummary(name, removal.items, removal.entries));
                });
}

// Changes the catalog and nothing on disk. List entries go first, then the facet, then the items;
// the result counts both kinds for the caller's status text.
FolderRemoval performFolderRemoval(EditContext &edit, const QString &path,
                                   const std::optional<std::unordered_set<Uuid>> &itemIDs,
                                   const QString &actionName)
{
    if (!edit.session())
        return {};
    const std::vector<RemovedCatalogFolderPath> records = removeCatalogFolderPaths(edit, path);
    resetFolderFacetIfRemoved(edit, path);
    // With IDs given, exactly those items are meant; without, whatever lies in the folder now.
    // Either way the positions are worked out right before they are used.
    const std::vector<std::size_t> indexes =
        itemIDs ? sessionPositionsOf(*edit.session(), *itemIDs) : itemIndicesInFolder(edit, path);
    const std::int64_t removed = edit.removeItemsWithUndo(indexes, actionName, true);
    if (!records.empty()) {
        // Covers the list entries alone; the items are left to removeItemsWithUndo, called with
        // the same action name.
        edit.registerUndoForCatalog(actionName, [records, actionName](EditContext &undoing) {
            restoreCatalogFolderPaths(undoing, records, actionName, true);
        });
        if (removed == 0)
            refreshAfterFolderChange(edit);
    }
    return {removed, static_cast<std::int64_t>(records.size())};
}

void moveFolderToTrash(EditContext &edit, const QString &path)
{
    if (edit.refusesWhileWorking(QStringLiteral("moving a folder to Trash")) || !edit.session())
        return;
    const std::optional<QString> folder = folderPathOrRefusal(edit, path);
    if (!folder)
        return;
    // A link to a folder is trashed as the link, never followed.
    if (!isDirectoryEntry(*folder) && !(fileOrLinkExists(*folder) && QFileInfo(*folder).isSymLink())) {
        // Nothing on disk to move, so what remains is the catalog's side, with that command's own
        // question.
        removeFolderFromCatalog(edit, *folder);
        return;
    }
    const QString name = folderDisplayName(*folder);
    // trashFolder does not check this itself, so a new caller has to ask first.
    if (const std::optional<QString> refusal = folderRefusal(edit, *folder, name)) {
        edit.status().setStatusText(*refusal);
        return;
    }
    const std::unordered_set<Uuid> ids = itemIDsInFolder(edit, *folder);
    const auto found = static_cast<std::int64_t>(folderLibraryEntriesWithin(edit, *folder).size());
    // Both must hold. A folder with nothing on disk but with catalog items whose files are missing
    // is not called empty, because those items would go too.
    const bool empty = ids.empty() && isFolderEmptyOnDisk(*folder);
    const auto count = static_cast<std::int64_t>(ids.size());
    AlertContent content;
    content.style = empty ? AlertStyle::warning : AlertStyle::critical;
    content.messageText = empty ? QStringLiteral("Delete the empty folder \"%1\"?").arg(name)
                                : QStringLiteral("Move \"%1\" to Trash?").arg(name);
    content.informativeText =
        (empty ? QStringLiteral("This moves the empty folder to Trash and removes it from the catalog.")
               : QStringLiteral("This moves the folder and everything inside it to Trash, including files that may "
                                "not be in the catalog. It also removes %1 catalog item%2 in this folder and its "
                                "subfolders.")
                     .arg(count)
                     .arg(plural(count))) +
        QStringLiteral("\n\n") + *folder;
    content.buttonTitles = {empty ? QStringLiteral("Delete Folder") : QStringLiteral("Move Folder to Trash"),
                            QStringLiteral("Cancel")};
    QPointer<EditContext> self(&edit);
    const OriginalFilesTrash::IdentityRead asked = OriginalFilesTrash::fileIdentity(*folder);
    Alert::show(content, nullptr,
                [self, sessionID = edit.session()->id(), folderPath = *folder, ids, empty, found, name,
                 identity = asked.identity](int response) {
                    if (!self || !self->session() || self->session()->id() != sessionID)
                        return;
                    if (response != alertFirstButtonReturn) {
                        self->status().setStatusText(empty ? QStringLiteral("Delete folder canceled")
                                                           : QStringLiteral("Move folder to Trash canceled"));
                        return;
                    }
                    // Only the folder the question was about: not another one renamed into its place meanwhile.
                    const FolderTrashOutcome outcome = trashFolder(*self, folderPath, ids,
                                                                   QStringLiteral("Move Folder to Trash"), identity);
                    // On failure trashFolder has already set the status, which must not be
                    // overwritten. The larger entry count is used because the list may have
                    // changed during the question: 1 found before and 0 removed now still reports
                    // the folder as removed.
                    if (!outcome.failed)
                        self->status().setStatusText(
                            folderTrashStatusText(name, outcome.items, std::max(outcome.entries, found)));
                });
}

// The disk comes first and the catalog after: each early return leaves items and folder list
// untouched. The identity read before the move serves three times, against the expected one,
// against what landed in the Trash, and in the record for undo and redo.
FolderTrashOutcome trashFolder(EditContext &edit, const QString &path,
                               const std::unordered_set<Uuid> &itemIDs, const QString &actionName,
                               const std::optional<OriginalFilesTrash::Identity> &expected)
{
    const QString name = folderDisplayName(path);
    const auto fail = [&](const QString &reason) {
        showFolderTrashFailureAlert(name, reason);
        edit.status().setStatusText(QStringLiteral("Could not move %1 to Trash").arg(name));
        return FolderTrashOutcome{0, 0, true};
    };
    if (!edit.session())
        return {0, 0, true};
    const OriginalFilesTrash::IdentityRead read = OriginalFilesTrash::fileIdentity(path);
    if (!read.identity)
        return fail(read.error);
    if (expected && *expected != *read.identity)
        return fail(QStringLiteral("Another folder now has its place; it was left there."));
    const Trash::MoveOutcome moved = Trash::moveToTrash(path);
    if (!moved.trashedPath)
        return fail(moved.errorDescription);
    // A Trash that took a copy is no Trash here: the folder goes back and nothing is lost.
    const OriginalFilesTrash::IdentityRead landed = OriginalFilesTrash::fileIdentity(*moved.trashedPath);
    // A move within one file system keeps device and inode, while a copy gets new ones, so a
    // differing identity shows that the folder was copied.
    if (landed.identity && *landed.identity != *read.identity) {
        Trash::putBack(*moved.trashedPath, path);
        return fail(QStringLiteral("The Trash of this volume cannot take the folder."));
    }

    FolderTrashRecord record;
    record.folderPath = path;
    record.trashedPath = moved.trashedPath;
    record.identity = *read.identity;
    record.actionName = actionName;
    record.removedFolderPaths = removeCatalogFolderPaths(edit, path);
    resetFolderFacetIfRemoved(edit, path);
    const std::vector<std::size_t> indexes = sessionPositionsOf(*edit.session(), itemIDs);
    // Copied before the removal below, after which these positions name other items.
    for (const std::size_t index : indexes)
        record.removedItems.push_back({edit.session()->items()[index], index});
    // Passes false where performFolderRemoval passes true: the record carries the items here, and
    // undoFolderTrash restores them together with the folder.
    const std::int64_t removed = edit.removeItemsWithUndo(indexes, actionName, false);
    if (removed == 0 && !record.removedFolderPaths.empty())
        refreshAfterFolderChange(edit);
    // The folder is gone from the disk now, so the package forgets it and its items at once.
    CatalogDiskChange diskChange;
    for (const RemovedCatalogItem &item : record.removedItems)
        diskChange.removedItemIDs.push_back(item.item.id);
    diskChange.trashedFolders.push_back(path);
    edit.recordDiskChange(diskChange);
    // Counted before the next line moves the record away.
    const auto entries = static_cast<std::int64_t>(record.removedFolderPaths.size());
    // Shared and constant, so copies of the undo closure refer to one record instead of
    // duplicating the items.
    auto kept = std::make_shared<const FolderTrashRecord>(std::move(record));
    edit.registerUndoForCatalog(actionName,
                                [kept](EditContext &undoing) { undoFolderTrash(undoing, *kept); });
    return {removed, entries, false};
}

void undoFolderTrash(EditContext &edit, const FolderTrashRecord &record)
{
    const QString name = folderDisplayName(record.folderPath);
    // Stays empty just when the folder is back on disk; the rest of the function turns on that.
    std::optional<QString> reason;
    if (!record.trashedPath) {
        reason = trashRestoreFailureText(TrashPutBackFailure{TrashPutBackFailure::Kind::trashedItemMissing, {}});
    } else {
        // The name in the Trash may since belong to something else, so the identity is compared
        // before anything is moved.
        const OriginalFilesTrash::IdentityRead read = OriginalFilesTrash::fileIdentity(*record.trashedPath);
        if (!read.identity)
            reason = trashRestoreFailureText(TrashPutBackFailure{TrashPutBackFailure::Kind::trashedItemMissing, {}});
        else if (*read.identity != record.identity)
            reason = QStringLiteral("The item in the Trash under its name is another one. Its files are still in the "
                                    "Trash.");
        else
            reason = trashRestoreFailureText(putBackFromTrash(*record.trashedPath, record.folderPath));
    }
    // Items and list entries return even if the folder could not be put back. Both calls pass
    // false, since one redo for the whole step is registered at the end.
    edit.restoreCatalogItems(record.removedItems, record.actionName, false);
    restoreCatalogFolderPaths(edit, record.removedFolderPaths, record.actionName, false);
    // The package hears of the return just when the folder really is back, matching the change
    // trashFolder recorded when it left.
    if (!reason) {
        CatalogDiskChange diskChange;
        for (const RemovedCatalogItem &item : record.removedItems)
            diskChange.restoredItemIDs.push_back(item.item.id);
        diskChange.restoredFolders.push_back(record.folderPath);
        edit.recordDiskChange(diskChange);
    }
    // No redo after a failed put-back: it would have to move a folder that is not at its old
    // place.
    if (reason) {
        edit.status().setStatusText(
            QStringLiteral("Restored catalog entries; could not put \u201C%1\u201D back from Trash. ")
                .arg(name) +
            *reason);
        return;
    }
    // Captures a copy of the record, since the reference belongs to the undo closure that is
    // running now.
    edit.registerUndoForCatalog(record.actionName,
                                [record](EditContext &redoing) { redoFolderTrash(redoing, record); });
    edit.status().setStatusText(QStringLiteral("Restored %1 from Trash").arg(name));
}

void redoFolderTrash(EditContext &edit, const FolderTrashRecord &record)
{
    const QString name = folderDisplayName(record.folderPath);
    const OriginalFilesTrash::IdentityRead read = OriginalFilesTrash::fileIdentity(record.folderPath);
    // Checked here as well as in trashFolder, so that a missing or replaced folder gives a status
    // line rather than an alert.
    if (!read.identity || *read.identity != record.identity) {
        edit.status().setStatusText(
            QStringLiteral("Could not move %1 to Trash; it is no longer at its original location").arg(name));
        return;
    }
    // The items of the first removal, by ID: their positions may have changed, and items added to
    // the folder since are not taken out of the catalog.
    std::unordered_set<Uuid> ids;
    for (const RemovedCatalogItem &removed : record.removedItems)
        ids.insert(removed.item.id);
    // Goes through the full move again, which makes a new record with the new place in the Trash
    // and registers the next undo.
    const FolderTrashOutcome outcome = trashFolder(edit, record.folderPath, ids, record.actionName, record.identity);
    if (!outcome.failed)
        edit.status().setStatusText(folderTrashStatusText(name, outcome.items, outcome.entries));
}

} // namespace pondlark::CatalogFolderCommands
