/*
 * Keeps catalog records in step with originals whose rotation was written into the file, put back
 * by an undo, or settled by recovery after an interruption. A finished run goes through
 * changeRecords, which edits the matching records in one commit and hands their former state to
 * the undo step. That undo restores files on a worker first and touches records only afterwards,
 * on the main thread, for the files that really came back. Recovery corrects a copy of the items,
 * matched by both id and file path, and stores it in the session. Journals behind corrections that
 * are not yet saved are queued in the session's pending list.
 */
#include "maintenance/WriteRotationCatalog.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserItem.h"
#include "maintenance/OriginalFileWork.h"
#include "maintenance/WriteRotationService.h"
#include "originals/OriginalLocations.h"
#include "platform/MainThread.h"
#include "platform/UtilityPriority.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace pondlark {
namespace {

// True when the record still has the turn and flips that the run was planned from. The remainder
// is taken before the cast to int, so a large stored value is reduced first: 450 becomes 90. A
// negative value keeps its sign here, -90 staying -90, and is left to normalizedCatalogRotation.
bool holdsPlannedState(const BrowserItem &item, int catalogRotation, bool horizontal, bool vertical)
{
    return normalizedCatalogRotation(int(item.rotationDegrees % 360)) == catalogRotation &&
           item.isFlippedHorizontally == horizontal && item.isFlippedVertically == vertical;
}

// The map points into entries, so the vector must outlive it and must not be resized meanwhile.
// When an item has several entries, emplace keeps the first and ignores the rest.
template <class Entry> std::unordered_map<Uuid, const Entry *> firstByItemID(const std::vector<Entry> &entries)
{
    std::unordered_map<Uuid, const Entry *> byID;
    for (const Entry &entry : entries)
        byID.emplace(entry.itemID, &entry);
    return byID;
}

// Each record with an entry (the first for its item) whose file is the entry's.
template <class Visit>
void forRecordsOfTheirFiles(const std::vector<WriteRotationCompletedEntry> &entries, std::vector<BrowserItem> &items,
                            Visit visit)
{
    const auto byID = firstByItemID(entries);
    for (BrowserItem &item : items) {
        const auto found = byID.find(item.id);
        if (found == byID.end() || !item.fileURL)
            continue;
        // Both sides go through the same path resolution, so the comparison is not between a
        // stored URL and a raw path string. A record relinked to another file since the write has
        // the same id but a different path, and is passed over.
        if (OriginalLocations::resolvedOriginalPath(*item.fileURL) ==
            OriginalLocations::resolvedOriginalPath(QUrl::fromLocalFile(found->second->filePath)))
            visit(item, *found->second);
    }
}

// What changeRecords reports back: only records whose change callback answered true are in it, so
// an empty before means that nothing was edited.
struct ChangedRecords {
    // The records as they were before the change, for its undo.
    std::vector<BrowserItem> before;
    // The same records by identifier, used to note the edit and to pick the written files that
    // belong to the undo.
    std::unordered_set<Uuid> ids;
};

// One commit over the session's items that have an entry; change says whether it changed one.
template <class Entry, class Change>
ChangedRecords changeRecords(CatalogBrowserModel &browser, CatalogDocumentSession &session,
                             const std::unordered_map<Uuid, const Entry *> &byID, Change change)
{
    ChangedRecords changed;
    changeItemsLocally(browser, session, [&](std::vector<BrowserItem> &items) {
        for (BrowserItem &item : items) {
            const auto found = byID.find(item.id);
            if (found == byID.end())
                continue;
            // The callback edits the item in place, so the old state has to be copied first. The
            // copy is dropped if the callback answers false, which it must do only when it left
            // the item as it was.
            BrowserItem old = item;
            if (change(item, *found->second)) {
                changed.before.push_back(std::move(old));
                changed.ids.insert(item.id);
            }
        }
    });
    return changed;
}

// What changed about a file whose bytes the record now shows: its hash, dates and size, and a
// thumbnail made from it, so that the grid card and the media view show the same picture.
void storeFileFacts(BrowserItem &item, const QString &filePath, const QString &sha256, CatalogTime modified,
                    std::int64_t size, const std::optional<QByteArray> &thumbnail, CatalogTime now)
{
    // This hash is what later lets recovery see that the record already knows the file, and so
    // leave it alone.
    item.originalContentSHA256 = sha256;
    item.filesystemModifiedAt = modified;
    BrowserItemMetadata metadata;
    // Existing metadata is kept apart from the size and the modification date set below. Only a
    // record without any gets a source path and a load time here.
    if (item.metadata) {
        metadata = *item.metadata;
    } else {
        metadata.sourcePath = filePath;
        metadata.loadedAt = now;
    }
    metadata.fileSizeBytes = size;
    metadata.modifiedAt = modified;
    item.metadata = std::move(metadata);
    // The new picture is stored as data in the record, so the URL and byte range that located the
    // earlier thumbnail are cleared with it. Without a new thumbnail, all four fields stay as they
    // were.
    if (thumbnail) {
        item.thumbnailData = *thumbnail;
        item.thumbnailFileURL = std::nullopt;
        item.thumbnailByteRange = std::nullopt;
        item.previewStatus = BrowserItemPreviewStatus::catalogThumbnailPresent;
    }
}

// Adds a plain s unless the count is exactly one: 0 gives "0 originals", 1 gives "1 original".
// Words with another plural do not fit.
QString plural(std::size_t count, const QString &word)
{
    return QString::number(count) + u' ' + word + (count == 1 ? QString() : QStringLiteral("s"));
}

// What an undo did, for the status line.
QString undoReport(const WriteRotationService::UndoOutcome &outcome)
{
    // Builds one sentence from up to three parts. With two files restored and one left alone it
    // reads "put back 2 originals from backup; left alone, keeping no catalog turn: " and then the
    // file name with its reason in brackets. The full stop is added last, after whichever parts
    // are present.
    QString text = QStringLiteral("Undid Write Rotation to Originals: put back ") +
                   plural(outcome.restored.size(), QStringLiteral("original")) + QStringLiteral(" from backup");
    if (!outcome.leftAlone.empty()) {
        QStringList names;
        for (const auto &[file, why] : outcome.leftAlone)
            names << QFileInfo(file.filePath).fileName() + QStringLiteral(" (") + why + u')';
        text += QStringLiteral("; left alone, keeping no catalog turn: ") + names.join(QStringLiteral(", "));
    }
    if (outcome.failure)
        text += QStringLiteral("; could not put back ") + QFileInfo(outcome.failure->filePath).fileName() +
                QStringLiteral(": ") + outcome.failure->message;
    return text + u'.';
}

// The undo of a run: the files first, off the main thread, then the records of the files put
// back, which take their turn again. No redo: writing the turn again is the command's own work.
void undoWrittenRotation(CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
                         std::vector<BrowserItem> records, std::vector<WriteRotationWrittenFile> written,
                         const Uuid &runJournal, WindowStatusModel *status)
{
    // The records belong to this session, so nothing starts, not even the file work, if the window
    // shows another one.
    if (&browser.session() != session.get())
        return;
    if (status)
        status->setStatusText(QStringLiteral("Undoing Write Rotation to Originals: putting back ") +
                              plural(written.size(), QStringLiteral("original")) + QStringLiteral("…"));
    // The file work may outlast the window, so the browser and the status are held by QPointer and
    // the session weakly; none of them is kept alive by the undo.
    QPointer<CatalogBrowserModel> weakBrowser(&browser);
    QPointer<WindowStatusModel> weakStatus(status);
    // The catalog's URL is read here, while the capture is built on the calling thread, so the
    // worker never has to ask the session for it.
    startAtUtilityPriority([weakBrowser, weakStatus, session = std::weak_ptr<CatalogDocumentSession>(session),
                            records = std::move(records), written = std::move(written), runJournal,
                            catalogURL = session->savedCatalogURL()] {
        std::optional<WriteRotationService::UndoOutcome> outcome;
        QString error;
        // A failure is turned into text on the worker and carried to the main thread with an empty
        // outcome, where it becomes the status message.
        try {
            outcome = WriteRotationService().undoWrite(written, runJournal, catalogURL);
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }
        postToMainThread(weakBrowser, [weakStatus, session, records, outcome, error](CatalogBrowserModel &target) {
            // Checked a second time because the session may have been closed or replaced while the
            // files were being copied.
            const std::shared_ptr<CatalogDocumentSession> edited = session.lock();
            // Another catalog came into the window: the undo's journal puts the turns back at its
            // next open.
            if (!edited || &target.session() != edited.get())
                return;
            // Without an outcome it is not known which files came back, so no record is given its
            // turn.
            if (!outcome) {
                if (weakStatus)
                    weakStatus->setStatusText(QStringLiteral("Could not undo Write Rotation to Originals: ") + error);
                return;
            }
            // Queued as pending because the turns given back below exist only in the session until
            // it is saved.
            if (outcome->journalOperationID)
                edited->pendingWriteRotationJournalIDs().push_back(*outcome->journalOperationID);
            // Only records whose file was restored are replaced. If three files were written and
            // one was left alone, two records change and the third keeps no turn, matching what
            // its file still carries.
            const std::unordered_set<Uuid> restored(outcome->restored.begin(), outcome->restored.end());
            std::unordered_map<Uuid, const BrowserItem *> byID;
            for (const BrowserItem &record : records)
                if (restored.contains(record.id))
                    byID.emplace(record.id, &record);
            // The whole earlier record returns, not just its turn, so the hash, dates, size and
            // thumbnail again describe the restored file.
            ChangedRecords replaced = changeRecords(target, *edited, byID, [](BrowserItem &item, const BrowserItem &record) {
                item = record;
                return true;
            });
            noteItemsEdited(target, replaced.ids, true);
            if (weakStatus)
                weakStatus->setStatusText(undoReport(*outcome));
        });
    });
}

} // namespace

int applyWrittenRotationToCatalog(const std::vector<WriteRotationWrittenFile> &written, const Uuid &runJournal,
                                  CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
                                  CatalogUndoCoordinator *undo, WindowStatusModel &status)
{
    if (written.empty())
        return 0;
    const auto byID = firstByItemID(written);
    // Read once, so all records of the run that need a load time get the same one.
    const CatalogTime now = catalogNow();
    ChangedRecords changed =
        changeRecords(browser, *session, byID, [&](BrowserItem &item, const WriteRotationWrittenFile &file) {
            // A turn changed after the review stays, and so does the record.
            if (!holdsPlannedState(item, file.catalogRotation, file.flippedHorizontally, file.flippedVertically))
                return false;
            // Turn and file facts change in the same commit, so no state of the session shows the
            // turned file with the old turn still on top.
            item.rotationDegrees = 0;
            item.isFlippedHorizontally = false;
            item.isFlippedVertically = false;
            storeFileFacts(item, file.filePath, file.sha256, file.modified, file.size, file.thumbnailJPEG, now);
            return true;
        });
    // When each record was turned again after the review, there is no undo step and no edit is
    // noted.
    if (changed.before.empty())
        return 0;
    // Must be read before changed.before is moved into the undo step below. The ids are not moved
    // and are still good for the last call.
    const int count = int(changed.before.size());
    if (undo) {
        // The undo gets only the files whose records were reset. A file whose record kept a newer
        // turn is left out, so the undo does not put that file back.
        std::vector<WriteRotationWrittenFile> changedFiles;
        for (const WriteRotationWrittenFile &file : written)
            if (changed.ids.contains(file.itemID))
                changedFiles.push_back(file);
        // The undo step can stay registered after the status model is gone; the handle then yields
        // null, and undoWrittenRotation skips its messages.
        QPointer<WindowStatusModel> statusHandle(&status);
        registerSessionUndo(browser, session, *undo, writeRotationCatalogActionName,
                            [records = std::move(changed.before), files = std::move(changedFiles), runJournal,
                             statusHandle](CatalogBrowserModel &target,
                                           const std::shared_ptr<CatalogDocumentSession> &edited,
                                           CatalogUndoCoordinator &) {
                                undoWrittenRotation(target, edited, records, files, runJournal, statusHandle.data());
                            });
    }
    noteItemsEdited(browser, changed.ids, true);
    return count;
}

int applyCompletedRotationToCatalog(const std::vector<WriteRotationCompletedEntry> &completed,
                                    std::vector<BrowserItem> &items)
{
    int count = 0;
    const CatalogTime now = catalogNow();
    // Entries without a hash rely on the planned turn, the others on the hash. Either way a repeat
    // finds nothing to do: a record reset from 90 to 0 no longer matches a planned 90, and one
    // that took the file's hash returns early.
    forRecordsOfTheirFiles(completed, items, [&](BrowserItem &item, const WriteRotationCompletedEntry &entry) {
        if (entry.sha256.isEmpty()) {
            // Nothing tells whether the record knows the file: only a record that still holds the
            // planned turn drops it.
            if (!holdsPlannedState(item, entry.catalogRotation, entry.flippedHorizontally, entry.flippedVertically))
                return;
            // The entry brings no hash for the written file, so the record's earlier one is
            // cleared rather than kept for bytes that have changed.
            item.originalContentSHA256 = std::nullopt;
        } else {
            // A record saved after the write knows the file by its hash and keeps what it holds; any
            // other shows the picture exactly as the file now carries it, turned once.
            if (item.originalContentSHA256 == entry.sha256)
                return;
            // The planned turn is not asked for here: a record at 180 with another hash also ends
            // at 0, since its facts and thumbnail now come from the file.
            storeFileFacts(item, entry.filePath, entry.sha256, entry.modified, entry.size, entry.thumbnailJPEG, now);
        }
        item.rotationDegrees = 0;
        item.isFlippedHorizontally = false;
        item.isFlippedVertically = false;
        ++count;
    });
    return count;
}

int applyUndoneRotationToCatalog(const std::vector<WriteRotationCompletedEntry> &undone, std::vector<BrowserItem> &items)
{
    int count = 0;
    const CatalogTime now = catalogNow();
    // The reverse of the correction above: it expects a record with no turn or flips and gives it
    // the entry's. With an entry of 90, a record at 0 goes to 90, while one the user has since set
    // to 180 is skipped and not counted.
    forRecordsOfTheirFiles(undone, items, [&](BrowserItem &item, const WriteRotationCompletedEntry &entry) {
        // A record that knows the file put back, or was turned since, keeps what it holds.
        if ((!entry.sha256.isEmpty() && item.originalContentSHA256 == entry.sha256) ||
            !holdsPlannedState(item, 0, false, false))
            return;
        item.rotationDegrees = entry.catalogRotation;
        item.isFlippedHorizontally = entry.flippedHorizontally;
        item.isFlippedVertically = entry.flippedVertically;
        // As above, an entry without a hash clears the record's, because the file put back is not
        // the one that hash was taken from.
        if (entry.sha256.isEmpty())
            item.originalContentSHA256 = std::nullopt;
        else
            storeFileFacts(item, entry.filePath, entry.sha256, entry.modified, entry.size, entry.thumbnailJPEG, now);
        ++count;
    });
    return count;
}

void applyWriteRotationRecoveries(const std::vector<WriteRotationRecovery> &recoveries, CatalogBrowserModel &browser,
                                  CatalogDocumentSession &session, WindowStatusModel &status,
                                  const OperationJournalFolders &folders)
{
    // These tallies run over all recoveries and become clauses of the status after the loop, so
    // several interrupted runs are told together instead of one message each.
    std::size_t restored = 0;
    std::size_t putBackByUndo = 0;
    // Of undos cut short before they came to every original.
    std::size_t putBackByCutUndo = 0;
    std::size_t keptWritten = 0;
    QStringList keptBackupFolders;
    int zeroed = 0;
    int givenBack = 0;
    QStringList damaged;
    std::vector<AwayFolder> waitingFor;
    QStringList setAside;
    QStringList failures;
    // Settled journals whose corrections this session holds wait for its save; those that
    // corrected nothing here are done with.
    std::vector<Uuid> settledDone;
    // Each pass has two halves. The first gathers what to tell the user, whichever catalog the
    // recovery belongs to; the second corrects records and settles journals, and only for the
    // opened catalog.
    for (const WriteRotationRecovery &recovery : recoveries) {
        (recovery.undoesWrite ? putBackByUndo : restored) += recovery.restored.size();
        // Said whatever catalog was opened: the files are what the user asked to have back.
        if (!recovery.keptWritten.empty()) {
            // For an undo cut short, completed lists the originals it did put back, and
            // keptWritten those it had not reached.
            putBackByCutUndo += recovery.completed.size();
            keptWritten += recovery.keptWritten.size();
            // Folders are named once each, so ten backups in one folder give one path in the
            // message.
            for (const WriteRotationRecovery::KeptWritten &kept : recovery.keptWritten)
                if (const QString folder = QFileInfo(kept.backupPath).absolutePath(); !keptBackupFolders.contains(folder))
                    keptBackupFolders << folder;
        }
        // Told in full: the journal is set aside after this, and told again only until a window
        // has shown this.
        if (!recovery.damaged.empty())
            damaged << recovery.leftAloneText();
        // Several recoveries can wait for the same folder; it is listed once, in the order first
        // met.
        for (const AwayFolder &folder : recovery.waitingFor)
            if (std::find(waitingFor.begin(), waitingFor.end(), folder) == waitingFor.end())
                waitingFor.push_back(folder);
        // The place of the set-aside journal is added here only if nothing was damaged. Otherwise
        // the clause about damaged files names it, and it would be told twice.
        if (recovery.failure)
            failures << *recovery.failure +
                            (recovery.setAsidePath && recovery.damaged.empty()
                                 ? QStringLiteral("; the journal was set aside at ") + *recovery.setAsidePath +
                                       QStringLiteral(" and holds no work back")
                                 : QString());
        if (!recovery.damaged.empty() && recovery.setAsidePath)
            setAside << *recovery.setAsidePath;
        // From here on records change, so a recovery kept for another catalog stops after being
        // reported. Its journal is neither queued nor removed.
        if (recovery.keptForItsCatalog || !recovery.forOpenedCatalog)
            continue;
        // Declared outside the block below because the choice about the journal needs it, also
        // when there was nothing completed.
        int changed = 0;
        if (!recovery.completed.empty()) {
            std::unordered_set<Uuid> ids;
            for (const WriteRotationCompletedEntry &entry : recovery.completed)
                ids.insert(entry.itemID);
            // Copied anew for each recovery, so a later one works on the corrections that an
            // earlier one has already stored.
            std::vector<BrowserItem> items = session.items();
            changed = recovery.undoesWrite ? applyUndoneRotationToCatalog(recovery.completed, items)
                                           : applyCompletedRotationToCatalog(recovery.completed, items);
            // With no record changed, the copy is thrown away and the catalog is not marked as
            // edited.
            if (changed > 0) {
                writeLocally(browser, [&] { session.setItems(std::move(items)); });
                noteItemsEdited(browser, ids, true);
            }
            (recovery.undoesWrite ? givenBack : zeroed) += changed;
        }
        // The journal has to last as long as its corrections are unsaved: if the session is closed
        // without saving, they are lost and the journal is still needed.
        if (recovery.settledJournal) {
            if (changed > 0)
                session.pendingWriteRotationJournalIDs().push_back(*recovery.settledJournal);
            else
                settledDone.push_back(*recovery.settledJournal);
        }
    }
    QStringList messages;
    if (restored > 0)
        messages << QStringLiteral("restored ") + plural(restored, QStringLiteral("original")) +
                        QStringLiteral(" from backup after an interrupted write");
    if (putBackByUndo > 0)
        messages << QStringLiteral("finished putting back ") + plural(putBackByUndo, QStringLiteral("original")) +
                        QStringLiteral(" from backup after an interrupted undo");
    // Written out instead of using plural because the verb and pronoun change too: one file "keeps
    // the written turn, its backup is at", two "keep the written turn, their backups are at".
    if (keptWritten > 0)
        messages << QStringLiteral("the undo of the write to originals was interrupted: it put back ") +
                        plural(putBackByCutUndo, QStringLiteral("original")) + QStringLiteral("; ") +
                        QString::number(keptWritten) +
                        (keptWritten == 1 ? QStringLiteral(" keeps the written turn, its backup is at ")
                                          : QStringLiteral(" keep the written turn, their backups are at ")) +
                        keptBackupFolders.join(QStringLiteral(", "));
    if (zeroed > 0)
        messages << QStringLiteral("zeroed the catalog rotation of ") + plural(std::size_t(zeroed), QStringLiteral("record")) +
                        QStringLiteral(" whose file already carries it (save to keep this)");
    if (givenBack > 0)
        messages << QStringLiteral("gave back the catalog rotation of ") +
                        plural(std::size_t(givenBack), QStringLiteral("record")) +
                        QStringLiteral(" whose file was put back from its backup (save to keep this)");
    if (!damaged.isEmpty())
        messages << QStringLiteral("write-rotation recovery left alone ") + damaged.join(QStringLiteral(", ")) +
                        QStringLiteral("; nothing was copied over them, and their journal was set aside at ") +
                        setAside.join(QStringLiteral(", ")) + QStringLiteral(" and holds no work back");
    if (!waitingFor.empty()) {
        QStringList folders;
        for (const AwayFolder &folder : waitingFor)
            folders << folder.text();
        messages << QStringLiteral("write-rotation recovery waits for ") + folders.join(QStringLiteral(", ")) +
                        QStringLiteral("; the first open that can reach and write ") +
                        (waitingFor.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")) +
                        QStringLiteral(" settles the originals there");
    }
    for (const QString &failure : failures)
        messages << QStringLiteral("write-rotation recovery needs attention: ") + failure;
    // Appended to the text already shown, which is why a separator comes first. When there is
    // nothing to tell, the status is left as it is.
    if (!messages.isEmpty())
        status.setStatusText(status.statusText() + QStringLiteral("; ") + messages.join(QStringLiteral("; ")));
    if (settledDone.empty())
        return;
    // The work gets its own copies of the identifiers and folders, and the status through a
    // QPointer, so none of it depends on this call's locals.
    runOriginalFileWork(
        QPointer<WindowStatusModel>(&status),
        [settledDone, folders] { return OriginalOperations(folders).finishAfterSave(std::nullopt, settledDone); },
        [](WindowStatusModel &target, OriginalFileWorkOutcome<OriginalOperations::SaveFinish> outcome) {
            // An error can come from two places: within the finished result, or from the work
            // itself when it gave no result. If neither is set, the journals are settled and the
            // status stays silent.
            const std::optional<QString> error = outcome.value ? outcome.value->rotationError : outcome.error;
            if (error)
                target.setStatusText(target.statusText() + QStringLiteral("; write-rotation recovery journal retained: ") +
                                     *error);
        });
}

} // namespace pondlark
