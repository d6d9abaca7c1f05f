// The undo of a run: each written file that still holds the bytes the run wrote is put back from
// the run's backup, under a journal of its own, as a run puts its staged copy in place.
#include "maintenance/WriteRotationService.h"

#include "maintenance/OperationJournal.h"
#include "maintenance/WriteRotationServiceParts.h"
#include "platform/DurableFileWrites.h"
#include "platform/OrientationTag.h"
#include "platform/WriteCheckpoint.h"

#include <QFileInfo>

namespace pondlark {

using namespace DurableFiles;
using namespace writerotation;

// The run's backup copied to the staged name, synced and checked, then put in the original's
// place as a run puts its staged copy; the journal records each step before the next.
void WriteRotationService::undoFile(Run &run, std::size_t index)
{
    // The entry is copied out under the lock, so the slow file work below runs on a private copy
    // and does not hold journalBoxLock. What is filled in here reaches the journal only by handing
    // the copy on, as beginReplacing does.
    WriteRotationJournalEntry entry;
    {
        const std::lock_guard box(run.journalBoxLock);
        entry = run.journal.entries[index];
    }
    const QString &original = entry.filePath;
    if (run.options->hooks.beforeStage)
        run.options->hooks.beforeStage(original);
    // The check hashes the staged copy and not the backup, so a copy that went wrong is caught as
    // well as a changed backup. undoWrite fills originalSHA256 for every entry, which is why it
    // can be read here without a test.
    stageCopy(
        entry, entry.backupPath,
        [&](const QString &staged) {
            if (sha256OfFile(staged) != *entry.originalSHA256)
                throw WriteRotationError::restoreFailed(original, QStringLiteral("backup does not match the journal"));
        },
        true);
    // Syncing the folder makes the staged name itself durable before the original is touched.
    syncOrThrow(QFileInfo(entry.stagedPath).absolutePath());
    // The hash has just matched, so size and hash can be taken over from the original's fields.
    // The identity has to be read from disk, because the copy is a new file.
    entry.stagedSize = entry.originalSize;
    entry.stagedSHA256 = entry.originalSHA256;
    entry.stagedIdentity = FileIdentity::of(entry.stagedPath);
    recordStagedTail(entry);
    beginReplacing(run, index, entry);
    try {
        replaceWithStaged(entry);
        WriteCheckpoints::reach(WriteCheckpoint::rotationReplaced);
        // A rename changes the folder, so the folder is synced too; a write in place leaves the
        // name as it was.
        if (!entry.inPlace)
            syncOrThrow(QFileInfo(original).absolutePath());
    } catch (const SimulatedCrash &) {
        // This handler comes before the general one so that a simulated crash leaves the files
        // just as they stood, with no removal and no restore.
        throw;
    } catch (const std::exception &) {
        // Half put back is only ever finished: the backup holds the bytes wanted.
        removeOwnFile(entry.stagedPath);
        restoreFromBackup(entry);
    }
    // Reached after a replacement that went through and after a restore that did. If
    // restoreFromBackup throws, done is not recorded here and the error ends the loop in
    // undoWrite.
    recordStates(run, {{index, WriteRotationEntryState::done, {}}});
    WriteCheckpoints::reach(WriteCheckpoint::rotationDone);
}

// Works in two passes. The first checks each written file and its backup and builds the journal's
// entries without changing any of these files; the second, after startJournal, puts the files back
// one at a time.
WriteRotationService::UndoOutcome WriteRotationService::undoWrite(const std::vector<WriteRotationWrittenFile> &written,
                                                                  const Uuid &undoneRun,
                                                                  const std::optional<QUrl> &catalogURL,
                                                                  const Hooks &hooks)
{
    const WriteRotationGuard guard;
    UndoOutcome outcome;
    // The run keeps only a pointer to these options, so they are declared before it and outlive
    // it.
    RunOptions options;
    options.hooks = hooks;
    Run run;
    run.options = &options;
    run.journal.operationID = Uuid::random();
    run.journal.createdAt = catalogNow();
    run.journal.undoes = undoneRun;
    if (catalogURL) {
        run.journal.catalogURL = QUrl::fromLocalFile(standardizedCatalog(*catalogURL));
        run.journal.catalogIdentity = OperationCatalog::at(run.journal.catalogURL).identity;
    }
    std::vector<Uuid> items;
    for (const WriteRotationWrittenFile &file : written) {
        // Only the file the run wrote goes back; one changed since is the user's now.
        const std::optional<WriteRotationFileFacts> facts = WriteRotationFileFacts::collect(file.filePath);
        QString why;
        try {
            // The order matters: facts must be present before it is read, and the cheap
            // comparisons spare the hash. A file recorded with 5000 bytes and found with 5001 is
            // left alone without being read.
            if (!facts || facts->isSymbolicLink || facts->size != file.size || sha256OfFile(file.filePath) != file.sha256)
                why = QStringLiteral("it changed after the rotation was written");
            else if (!QFileInfo(file.backupPath).isFile() || QFileInfo(file.backupPath).isSymLink())
                why = QStringLiteral("its backup is missing at ") + file.backupPath;
            // Another file put at the backup's name since is not the original's picture.
            else if (file.backupSHA256.isEmpty() || !holdsBytes(file.backupPath, file.backupSize, file.backupSHA256))
                why = QStringLiteral("its backup has changed since the rotation was written");
        } catch (const WriteRotationError &error) {
            // A file that cannot be read is one more reason to leave it alone; the others are
            // still looked at.
            why = error.description();
        } catch (const DurableFileError &error) {
            why = error.description();
        }
        if (!why.isEmpty()) {
            outcome.leftAlone.emplace_back(file, why);
            continue;
        }
        WriteRotationJournalEntry entry;
        entry.itemID = file.itemID;
        entry.title = QFileInfo(file.filePath).fileName();
        // A file without facts was given a reason above, so facts is present from here on.
        entry.filePath = facts->canonicalPath;
        entry.backupPath = file.backupPath;
        const QString backupFolder = QFileInfo(file.backupPath).absolutePath();
        const bool ownFolder = facts->directoryIsWritable;
        // The staged copy stands beside the original where that folder can be written, and beside
        // the backup otherwise. The random id keeps the names of two entries apart.
        entry.stagedPath = (ownFolder ? QFileInfo(entry.filePath).absolutePath() : backupFolder) +
                           QStringLiteral("/.pondlark-rotation-") + QString::fromStdString(Uuid::random().uuidString()) +
                           QStringLiteral(".tmp");
        // The orientations trade places. If the run turned a tag of 6 into 1, this entry goes from
        // 1, the run's new value, to 6, read from the backup. A backup without a tag counts as 1,
        // the upright orientation.
        entry.currentOrientation = file.newOrientation.exifValue();
        entry.newOrientation = OrientationTag::read(file.backupPath).value_or(1);
        entry.catalogRotation = file.catalogRotation;
        entry.flippedHorizontally = file.flippedHorizontally;
        entry.flippedVertically = file.flippedVertically;
        // A rename needs a writable folder, and it would part this name from the file's other hard
        // links. In either case the bytes are written into the existing file.
        entry.inPlace = !ownFolder || facts->hasOtherLinks;
        entry.identity = facts->identity;
        // Original here means the backup's bytes, the state to be reached, and written means the
        // bytes the run left in the file.
        entry.originalSize = file.backupSize;
        entry.originalSHA256 = file.backupSHA256;
        entry.writtenSize = file.size;
        entry.writtenSHA256 = file.sha256;
        // Each backup folder is listed once, however many files share it.
        if (std::find(run.journal.backupFolders.begin(), run.journal.backupFolders.end(), backupFolder) ==
            run.journal.backupFolders.end())
            run.journal.backupFolders.push_back(backupFolder);
        run.journal.entries.push_back(entry);
        // Grows together with the entries, so one index finds both the entry and its item in the
        // second pass.
        items.push_back(file.itemID);
    }
    // With nothing to put back no journal is started, and the outcome carries only the files left
    // alone.
    if (run.journal.entries.empty())
        return outcome;
    startJournal(run, undoneRun);
    outcome.journalOperationID = run.journal.operationID;
    WriteCheckpoints::reach(WriteCheckpoint::rotationJournalWritten);
    for (std::size_t index = 0; index < run.journal.entries.size(); ++index) {
        try {
            undoFile(run, index);
            outcome.restored.push_back(items[index]);
        } catch (const SimulatedCrash &) {
            throw;
        } catch (const std::exception &error) {
            const WriteRotationJournalEntry &entry = run.journal.entries[index];
            // The first failure ends the undo. Files already put back stay in restored; those
            // after the failed one are in neither list.
            outcome.failure = WriteRotationFailure{entry.itemID, entry.title, entry.filePath, messageOf(error)};
            break;
        }
    }
    if (!finishJournal(run))
        outcome.journalOperationID.reset();
    return outcome;
}

} // namespace pondlark
