// Copying originals into a catalog folder: free names, the sidecar beside each original named
// after its copy, the copies imported through the window's import, and undo by the Trash.
#include "editing/FolderFileCommands.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/drag/ItemPasteboardFormats.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogFolderCommands.h"
#include "editing/EditFilePass.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserItem.h"
#include "items/FolderPaths.h"
#include "metadata/XMPSidecarManager.h"
#include "platform/FileMoves.h"
#include "platform/StagingNames.h"
#include "platform/Trash.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>

#include <sys/stat.h>

#include <unordered_map>

namespace pondlark::FolderFileCommands {
namespace {

// Only exactly one is singular, so a count of 0 also reads "files".
QString plural(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// Without a slash lastIndexOf gives -1 and the whole text is the name; a path ending in a slash
// gives an empty name.
QString nameOf(const QString &path)
{
    return path.sliced(path.lastIndexOf(u'/') + 1);
}

QString copyActionName(std::size_t count)
{
    return count == 1 ? QStringLiteral("Copy File") : QStringLiteral("Copy Files");
}

// The records and the folder are captured by value, since the step can run long after the caller's
// vectors are gone.
void registerCopyUndo(EditContext &edit, const std::vector<FileCopyRecord> &records,
                      const QString &folderPath)
{
    edit.registerUndoForCatalog(copyActionName(records.size()), [records, folderPath](EditContext &undoing) {
        undoFileCopy(undoing, records, folderPath);
    });
}

// An item whose original is to be copied, as the main thread saw it.
struct CopyCandidate {
    // Already standardized, while the sidecar path below is kept as the item has it and is
    // standardized where it is used.
    QString sourcePath;
    std::optional<QString> sidecarPath;
};

// Hands the copies to the import; its report comes back to finishCopiedFileImport for the catalog
// the copies were made for.
void importCopies(EditContext &edit, std::vector<FileCopyRecord> records, const QString &folderPath,
                  std::int64_t failures, bool redo)
{
    // The URLs are built first because the records are moved into the callback below.
    QList<QUrl> urls;
    for (const FileCopyRecord &record : records)
        urls.push_back(QUrl::fromLocalFile(record.destinationPath));
    // The import reports back later, when the edit context may be gone; the guarded pointer is
    // then null and the report is dropped. The session's identifier is taken now, so that
    // finishCopiedFileImport can tell whether the catalog changed in between.
    QPointer<EditContext> self(&edit);
    edit.importCopiedFileURLs(urls, [self, sessionID = edit.session()->id(), folderPath,
                                     records = std::move(records), failures,
                                     redo](std::vector<BrowserItem> imported) {
        if (self)
            finishCopiedFileImport(*self, imported, sessionID, folderPath, records, failures, redo);
    });
}

} // namespace

QString withReason(const QString &text, const std::optional<QString> &reason)
{
    return reason ? text + QStringLiteral(": ") + *reason : text;
}

QString parentFolderPath(const QString &path)
{
    // For "/a.jpg" the slash is at 0 and for a bare name it is -1; both give "/", where cutting at
    // the slash would give an empty path or an invalid length.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.first(slash);
}

std::optional<QString> existingTargetFolder(EditContext &edit, const QString &folderPath)
{
    // Both a path that cannot be standardized and one that is not a real folder end in the same
    // message. Callers go on with the returned standardized form, not with the text they passed
    // in.
    std::optional<QString> folder = standardizedFolderPath(folderPath);
    if (!folder || !isFolderEntry(*folder)) {
        edit.status().setStatusText(QStringLiteral("Folder no longer exists"));
        return std::nullopt;
    }
    return folder;
}

bool isFolderEntry(const QString &path)
{
    struct stat status {};
    // lstat looks at the entry itself, so a link to a folder fails the directory test; stat would
    // follow the link and accept it.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

void pointItemAt(BrowserItem &item, const QString &path)
{
    item.fileURL = OptionalFileURL::fromLocalFile(path);
    item.title = nameOf(path);
    item.subtitle = parentFolderPath(path);
    // The first component after the root ("Users" of /Users/Shared/a.jpg).
    if (path.startsWith(u'/') && path.size() > 1) {
        const qsizetype next = path.indexOf(u'/', 1);
        item.volumeName = next < 0 ? path.sliced(1) : path.sliced(1, next - 1);
    } else {
        item.volumeName = std::nullopt;
    }
    if (item.metadata) {
        // The metadata is changed as a copy and put back whole, so every field but the source path
        // carries over.
        BrowserItemMetadata metadata = *item.metadata;
        metadata.sourcePath = path;
        item.metadata = std::move(metadata);
    }
}

bool isSamePlace(const QString &one, const QString &other)
{
    // Each path lying at or below the other can only mean that they are equal. This also answers
    // for paths that do not exist, for which the stat calls below fail.
    if (isSameOrDescendantPath(one, other) && isSameOrDescendantPath(other, one))
        return true;
    struct stat first {};
    struct stat second {};
    // stat follows links, so a link and the folder it leads to count as one place, and so do two
    // spellings that the file system resolves to the same entry. When either path cannot be read
    // the answer is false.
    return ::stat(QFile::encodeName(one).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(other).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

QString uniqueDestinationPath(const QString &filePath, const QString &folderPath)
{
    const QString folder = standardizedPath(folderPath);
    // The root already ends in a slash; joining it like other folders would give "//a.jpg".
    const auto inFolder = [&](const QString &name) { return folder == u"/" ? u'/' + name : folder + u'/' + name; };
    const QString name = nameOf(standardizedPath(filePath));
    QString candidate = inFolder(name);
    if (!fileOrLinkExists(candidate))
        return candidate;
    // "photo.jpg" gives "photo 2.jpg"; a name without an extension (or only a leading dot) gets the number at its end.
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0 or none at all leaves the extension empty: ".hidden" becomes ".hidden
    // 2". Only the last dot counts, so "a.tar.gz" becomes "a.tar 2.gz".
    const QString stem = dot > 0 ? name.first(dot) : name;
    const QString extension = dot > 0 ? name.sliced(dot) : QString();
    // Numbers start at 2 because the plain name counts as the first. The lowest free one wins:
    // with "photo.jpg" and "photo 3.jpg" present the result is "photo 2.jpg".
    for (int number = 2;; ++number) {
        candidate = inFolder(stem + u' ' + QString::number(number) + extension);
        if (!fileOrLinkExists(candidate))
            return candidate;
    }
}

std::optional<QString> travellingSidecarTarget(const std::optional<QString> &sidecarPath, const QString &sourcePath,
                                               const QString &destinationPath)
{
    if (!sidecarPath || sidecarPath->isEmpty())
        return std::nullopt;
    const QString sidecar = standardizedPath(*sidecarPath);
    // The folders are compared rather than the names, so a sidecar reached through another
    // spelling of the same folder still counts as lying beside its original.
    if (!fileOrLinkExists(sidecar) || !isSamePlace(parentFolderPath(sidecar), parentFolderPath(standardizedPath(sourcePath))))
        return std::nullopt;
    // Named after the original it now belongs to, keeping the sidecar's own extension.
    QString target = XMPSidecarManager::sidecarPath(destinationPath);
    const qsizetype dot = sidecar.lastIndexOf(u'.');
    // The dot must come after the last slash, or a dot in a folder's name would be taken for the
    // start of an extension. A sidecar ending in ".XMP" thus keeps its capitals at the
    // destination.
    if (dot > sidecar.lastIndexOf(u'/'))
        target = target.first(target.lastIndexOf(u'.')) + sidecar.sliced(dot);
    // No number is added to a taken sidecar name, unlike for originals: a numbered sidecar would
    // no longer match its original's name. The caller then leaves the sidecar behind.
    if (isSamePlace(target, sidecar) || fileOrLinkExists(target))
        return std::nullopt;
    return target;
}

std::vector<Uuid> clipboardItemIDs()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // Without a clipboard the list is empty, which pasteImagesIntoFolder answers with its hint to
    // copy images first.
    return clipboard ? copiedItemIDs(clipboard->mimeData()) : std::vector<Uuid>{};
}

void pasteItemsIntoFolder(EditContext &edit, const std::vector<Uuid> &clipboardItemIDs)
{
    const SidebarFacet &facet = edit.browser().filters().activeSidebarFacet();
    // The folder is null both for a facet of another kind and for a folder facet whose payload
    // holds something other than a text, so the one test below covers both.
    const QString *folder = facet.kind == SidebarFacet::Kind::folder ? std::get_if<QString>(&facet.payload) : nullptr;
    if (!folder) {
        edit.status().setStatusText(QStringLiteral("Select a folder before pasting items"));
        return;
    }
    pasteImagesIntoFolder(edit, *folder, clipboardItemIDs);
}

void pasteImagesIntoFolder(EditContext &edit, const QString &folderPath,
                           const std::vector<Uuid> &clipboardItemIDs)
{
    if (clipboardItemIDs.empty()) {
        edit.status().setStatusText(QStringLiteral("Copy images before pasting into a folder"));
        return;
    }
    copyFilesToFolder(edit, QList<Uuid>(clipboardItemIDs.begin(), clipboardItemIDs.end()), folderPath);
}

bool copyFilesToFolder(EditContext &edit, const QList<Uuid> &itemIDs, const QString &folderPath)
{
    if (edit.refusesWhileWorking(QStringLiteral("copying files")) || !edit.session())
        return false;
    // The set drops repeated identifiers, so an item listed twice is copied once and the counts in
    // the messages are of distinct items.
    const std::unordered_set<Uuid> ids(itemIDs.begin(), itemIDs.end());
    if (ids.empty())
        return false;
    const std::optional<QString> folder = existingTargetFolder(edit, folderPath);
    if (!folder)
        return false;
    // What the worker needs of each item, read here on the main thread.
    std::vector<CopyCandidate> candidates;
    std::int64_t unavailable = 0;
    // The walk follows the catalog's order, not the order of the identifiers passed in; that order
    // decides which of two equally named originals gets the plain name. Identifiers the catalog
    // does not hold are passed over without being counted as unavailable.
    for (const BrowserItem &item : edit.session()->items()) {
        if (!ids.contains(item.id))
            continue;
        // One look at each original here keeps a selection of missing ones from starting a pass.
        if (!item.fileURL || !fileOrLinkExists(standardizedPath(*item.fileURL))) {
            ++unavailable;
            continue;
        }
        candidates.push_back({standardizedPath(*item.fileURL), item.sidecarPath});
    }
    if (candidates.empty()) {
        edit.status().setStatusText(
            QStringLiteral("Could not copy selected file%1").arg(plural(std::int64_t(ids.size()))));
        return false;
    }
    // The bytes are copied on the pool; the copies go to the import once the last is made.
    const EditFilePass::Texts texts{QStringLiteral("copying files"), QStringLiteral("Copying files")};
    // Read before the candidates are moved into the worker's closure, after which their size can
    // no longer be relied on.
    const std::size_t total = candidates.size();
    EditFilePass::start(
        edit, texts, total,
        [candidates = std::move(candidates), folder = *folder, unavailable, wanted = ids.size(),
         total](EditFilePass::Steps &steps) {
            StagingNames::removeAbandoned(folder);
            // Originals found missing on the main thread count as failures from the start: with 2
            // of 5 missing and 1 copy failing, the worker ends at 3.
            std::int64_t failures = unavailable;
            std::optional<QString> firstReason;
            std::vector<FileCopyRecord> records;
            for (const CopyCandidate &candidate : candidates) {
                // A stop ends the loop but keeps what was made: the copies recorded so far still
                // go to the import.
                if (!steps.takeNext())
                    break;
                const QString &source = candidate.sourcePath;
                // The name is chosen inside the loop, once the earlier copies are in place. Two
                // originals named "a.jpg" from different folders therefore become "a.jpg" and "a
                // 2.jpg"; names chosen ahead for all would collide.
                const QString destination = uniqueDestinationPath(source, folder);
                // Looked at again, since the original may have gone between the main thread's
                // check and this turn.
                if (!fileOrLinkExists(source)) {
                    ++failures;
                    continue;
                }
                // A returned value is a failure and none means the copy was made. The sidecar copy
                // below reads the same way, which is why it is negated there.
                if (const std::optional<MoveFailure> failure = copyFileIntoPlace(source, destination)) {
                    ++failures;
                    // Only the first reason is kept, for the single message shown when no copy
                    // could be made.
                    if (!firstReason)
                        firstReason = failure->description;
                    continue;
                }
                FileCopyRecord record{source, destination, std::nullopt, std::nullopt, std::nullopt};
                // A sidecar that cannot travel stays behind; the copy of its original stands.
                if (const std::optional<QString> target =
                        travellingSidecarTarget(candidate.sidecarPath, source, destination);
                    target && !copyFileIntoPlace(standardizedPath(*candidate.sidecarPath), *target)) {
                    // Both sidecar paths are set together and only after the copy succeeded, so
                    // undo never trashes a sidecar that this command did not put there.
                    record.sourceSidecarPath = standardizedPath(*candidate.sidecarPath);
                    record.destinationSidecarPath = *target;
                }
                records.push_back(std::move(record));
            }
            // The completion's captures are constant, but the vector behind the shared pointer can
            // still be moved out of it into the import.
            auto made = std::make_shared<std::vector<FileCopyRecord>>(std::move(records));
            // The count is read here because the completion does not capture the steps, which
            // belong to the worker's run.
            const std::size_t done = steps.doneCount();
            return [made, folder, failures, firstReason, wanted, done, total](EditContext &edit, bool stoppedMidway) {
                if (made->empty()) {
                    const QString text = withReason(
                        QStringLiteral("Could not copy selected file%1").arg(plural(std::int64_t(wanted))), firstReason);
                    edit.status().setStatusText(stoppedMidway ? EditFilePass::stoppedText(done, total, text) : text);
                    return;
                }
                importCopies(edit, std::move(*made), folder, failures, false);
            };
        });
    return true;
}

void finishCopiedFileImport(EditContext &edit, const std::vector<BrowserItem> &imported,
                            const Uuid &sessionID, const QString &folderPath,
                            std::vector<FileCopyRecord> records, std::int64_t failures, bool redo)
{
    // The catalog was replaced while the import ran: the copies stay on disk, this catalog knows
    // nothing of them.
    if (!edit.session() || edit.session()->id() != sessionID)
        return;
    // Keyed by standardized path, the form the records' destinations already have, so the lookup
    // below can compare plain text. If two imported items share a path, the first one stays.
    std::unordered_map<QString, Uuid> importedByPath;
    for (const BrowserItem &item : imported) {
        if (item.fileURL)
            importedByPath.emplace(standardizedPath(*item.fileURL), item.id);
    }
    std::vector<FileCopyRecord> linked;
    std::vector<FileCopyRecord> untaken;
    std::unordered_map<Uuid, QString> sidecars;
    for (FileCopyRecord &record : records) {
        const auto found = importedByPath.find(record.destinationPath);
        // A copy the import returned no item for is set aside, to be trashed below rather than
        // left in the folder without an item.
        if (found == importedByPath.end()) {
            untaken.push_back(std::move(record));
            continue;
        }
        record.importedItemID = found->second;
        if (record.destinationSidecarPath)
            sidecars.emplace(found->second, *record.destinationSidecarPath);
        linked.push_back(std::move(record));
    }
    // The import knows only the originals' URLs, so the new items are pointed at their copied
    // sidecars here, all in one change and only when there are any.
    if (!sidecars.empty()) {
        changeItemsLocally(edit.browser(), *edit.session(), [&](std::vector<BrowserItem> &items) {
            for (BrowserItem &item : items) {
                if (const auto sidecar = sidecars.find(item.id); sidecar != sidecars.end())
                    item.sidecarPath = sidecar->second;
            }
        });
    }
    // Done before the check for linked copies, so that an import that took nothing still has its
    // copies cleared away.
    trashCopiedFiles(untaken);
    if (linked.empty()) {
        edit.status().setStatusText(QStringLiteral("Could not import copied files"));
        return;
    }
    edit.addCatalogFolderLibraryURLs({folderPath});
    CatalogFolderCommands::showFolder(edit, folderPath);
    edit.browser().selection().updateSelectionForFilters();
    edit.browser().selection().loadSelectedItemMetadata();
    // Only linked copies enter the undo step; those just trashed must not come back with a redo.
    registerCopyUndo(edit, linked, folderPath);
    const auto copied = static_cast<std::int64_t>(linked.size());
    const QString name = CatalogFolderCommands::folderDisplayName(folderPath);
    if (redo) {
        edit.status().setStatusText(
            QStringLiteral("Redid copy of %1 file%2 into %3").arg(copied).arg(plural(copied), name));
        return;
    }
    // The last two texts go in with one call, so a percent sign followed by a digit in the
    // folder's name is not taken for a place to fill.
    QString text = QStringLiteral("Copied %1 file%2 into %3").arg(copied).arg(plural(copied), name);
    // Copies that were never made and copies the import did not take are added up: 1 and 1 give ";
    // failed 2".
    if (const std::int64_t failed = failures + static_cast<std::int64_t>(untaken.size()); failed > 0)
        text += QStringLiteral("; failed %1").arg(failed);
    edit.status().setStatusText(text);
}

std::unordered_set<QString> trashCopiedFiles(const std::vector<FileCopyRecord> &records, EditFilePass::Steps *steps)
{
    std::unordered_set<QString> gone;
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        // Without steps every record is handled, with no counting and no stop. With them, records
        // not reached stay out of the result, as their copies are still in place.
        if (steps && !steps->takeNext())
            break;
        // The sidecar goes before its original, but only the original decides whether the
        // destination counts as gone.
        if (record->destinationSidecarPath && fileOrLinkExists(*record->destinationSidecarPath))
            Trash::moveToTrash(*record->destinationSidecarPath);
        // A copy that is already missing counts as gone too, so its item can still be removed and
        // the copy can be redone.
        if (!fileOrLinkExists(record->destinationPath) || Trash::moveToTrash(record->destinationPath).trashedPath)
            gone.insert(record->destinationPath);
    }
    return gone;
}

void undoFileCopy(EditContext &edit, const std::vector<FileCopyRecord> &records, const QString &folderPath)
{
    if (!edit.session())
        return;
    // The redo is registered while the undo manager runs this step and takes the copies that went
    // once the pass has ended.
    auto undone = std::make_shared<std::vector<FileCopyRecord>>();
    const QPointer<QObject> redoStep = edit.registerDroppableUndoForCatalog(
        copyActionName(records.size()),
        [undone, folderPath](EditContext &redoing) { redoFileCopy(redoing, *undone, folderPath); });
    const EditFilePass::Texts texts{QStringLiteral("undoing a copy"), QStringLiteral("Moving copies to Trash")};
    EditFilePass::start(edit, texts, records.size(), [records, undone, redoStep](EditFilePass::Steps &steps) {
        auto gone = std::make_shared<const std::unordered_set<QString>>(trashCopiedFiles(records, &steps));
        return [records, undone, redoStep, gone](EditContext &edit, bool stoppedMidway) {
            // One set holds every item the records name, the other only those whose copies went;
            // comparing their sizes at the end shows whether some copies stayed.
            std::unordered_set<Uuid> noted;
            std::unordered_set<Uuid> removing;
            for (const FileCopyRecord &record : records) {
                if (record.importedItemID)
                    noted.insert(*record.importedItemID);
                // A copy still on disk keeps its item and does not enter the redo.
                if (!gone->contains(record.destinationPath))
                    continue;
                if (record.importedItemID)
                    removing.insert(*record.importedItemID);
                FileCopyRecord cleared = record;
                // The item is about to be removed and a redo imports the copy anew, so the old
                // identifier would point at nothing.
                cleared.importedItemID.reset();
                undone->push_back(std::move(cleared));
            }
            edit.removeItemsWithUndo(sessionPositionsOf(*edit.session(), removing), copyActionName(records.size()),
                                     false);
            if (undone->empty()) {
                // With no copy gone a redo would have nothing to do, so the step registered before
                // the pass is taken back.
                edit.dropUndoStep(redoStep);
                edit.status().setStatusText(QStringLiteral("Could not undo copied files"));
                return;
            }
            edit.browser().noteCatalogChanged();
            edit.browser().selection().updateSelectionForFilters();
            edit.browser().selection().loadSelectedItemMetadata();
            const auto count = static_cast<std::int64_t>(undone->size());
            QString text = QStringLiteral("Undid copy of %1 file%2").arg(count).arg(plural(count));
            // With 3 imported items and 2 copies gone, 2 is less than 3 and the note is added.
            if (removing.size() < noted.size())
                text += QStringLiteral("; some files could not be moved to Trash");
            edit.status().setStatusText(
                stoppedMidway ? EditFilePass::stoppedText(undone->size(), records.size(), text) : text);
        };
    });
}

void redoFileCopy(EditContext &edit, const std::vector<FileCopyRecord> &records, const QString &folderPath)
{
    if (!edit.session())
        return;
    const EditFilePass::Texts texts{QStringLiteral("redoing a copy"), QStringLiteral("Copying files")};
    // Unlike the first copy, a redo uses the recorded destination and never picks a new name, so a
    // place taken in the meantime is a failure.
    EditFilePass::start(edit, texts, records.size(), [records, folderPath](EditFilePass::Steps &steps) {
        StagingNames::removeAbandoned(folderPath);
        std::int64_t failures = 0;
        auto kept = std::make_shared<std::vector<FileCopyRecord>>();
        for (const FileCopyRecord &record : records) {
            if (!steps.takeNext())
                break;
            // Never over something put at the recorded place meanwhile.
            if (!fileOrLinkExists(record.sourcePath) || fileOrLinkExists(record.destinationPath) ||
                copyFileIntoPlace(record.sourcePath, record.destinationPath)) {
                ++failures;
                continue;
            }
            if (record.sourceSidecarPath && record.destinationSidecarPath &&
                fileOrLinkExists(*record.sourceSidecarPath))
                copyFileIntoPlace(*record.sourceSidecarPath, *record.destinationSidecarPath);
            // Kept even when the sidecar is missing, since the original's copy stands by itself.
            kept->push_back(record);
        }
        // A stop is not looked at here: what was copied before it is imported like a full redo.
        // The import's report then goes through finishCopiedFileImport, which links the new items
        // and registers the next undo, so the chain can go on.
        return [kept, folderPath, failures](EditContext &edit, bool) {
            if (kept->empty()) {
                edit.status().setStatusText(QStringLiteral("Could not redo copied files"));
                return;
            }
            importCopies(edit, std::move(*kept), folderPath, failures, true);
        };
    });
}

} // namespace pondlark::FolderFileCommands
