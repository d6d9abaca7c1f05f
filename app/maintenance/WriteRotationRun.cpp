// The run of written rotation: each file checked against the review, backed up, staged with its
// new tag and verified, then put in the original's place, in batches whose syncs are waited for
// together, with every step on record in the journal before the next begins.
#include "maintenance/WriteRotationService.h"

#include "database/ParallelFor.h"
#include "maintenance/OperationJournal.h"
#include "maintenance/WriteRotationServiceParts.h"
#include "platform/ConcurrentResult.h"
#include "platform/DurableFileWrites.h"
#include "platform/FileMoves.h"
#include "platform/FileValues.h"
#include "platform/OrientationTag.h"
#include "platform/SHA256.h"
#include "platform/WriteCheckpoint.h"

#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cmath>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {

using namespace DurableFiles;
using namespace writerotation;

namespace {

// A failure after the original was recorded done: the file already carries its new orientation.
struct FailedAfterWrite : WriteRotationError {
    explicit FailedAfterWrite(const QString &message) : WriteRotationError(Case::other, message) {}
};

} // namespace


// Each worker keeps a batch of files in flight, so that the syncs of their backups, staged copies
// and folders are waited for together; two workers take every other file of the plan each, so
// that which files a worker holds does not depend on how fast the other goes.
constexpr std::size_t batchFiles = 16;
constexpr int thumbnailPixelSize = 480;
constexpr std::int64_t batchBytes = std::int64_t(256) << 20;

// A file of a batch with its backup, under its partial name, and its staged copy made and
// checked; neither is synced yet and the original is untouched.
struct WriteRotationService::PreparedFile {
    std::size_t index = 0;
    WriteRotationJournalEntry entry;
    QString partialBackup;
    bool backupPlaced = false;
    // Decoded from the staged copy, which holds the bytes the original will, while the batch's
    // syncs are waited for.
    QFuture<std::optional<QByteArray>> thumbnail;
    std::optional<QByteArray> thumbnailJPEG;
};

// Steps 1 to 9 of a file, with nothing synced: the change check, the backup under its partial
// name with the original's hash, and the staged copy with the new tag, verified, and its bytes on
// record in the entry.
WriteRotationService::PreparedFile WriteRotationService::prepareFile(Run &run, std::size_t index,
                                                                     const WriteRotationCandidate &candidate)
{
    PreparedFile file;
    file.index = index;
    {
        const std::lock_guard box(run.journalBoxLock);
        file.entry = run.journal.entries[index];
    }
    WriteRotationJournalEntry &entry = file.entry;
    const QString &original = candidate.filePath;
    const int newValue = candidate.newOrientation.exifValue();

    // 1. The file must be the one the review showed: another file put at its name with the same
    // size and date is not, and neither is a link put there, even one that leads to it.
    struct stat atName {};
    if (::lstat(encoded(original).constData(), &atName) != 0 || !S_ISREG(atName.st_mode))
        throw WriteRotationError::changedSincePreview(original);
    const FileValues observed = readFileValues(original);
    if (!observed.sizeBytes || !observed.modifiedAt || *observed.sizeBytes != candidate.observedSize ||
        std::abs(*observed.modifiedAt - candidate.observedModified) > 0.001)
        throw WriteRotationError::changedSincePreview(original);
    // By the one rule of identity: a new file given the freed number is another file.
    if (candidate.observedIdentity) {
        const std::optional<FileIdentity> now = FileIdentity::of(original);
        if (!now || !now->isSameFileAs(*candidate.observedIdentity))
            throw WriteRotationError::changedSincePreview(original);
    }

    // 2-4. The backup's bytes go to a partial name of this run; they take the backup's name only
    // whole and synced, never over a file already there (an earlier run's backup), so that a
    // backup at its name is always complete.
    try {
        makeFolders(QFileInfo(entry.backupPath).absolutePath());
    } catch (const DurableFileError &error) {
        throw WriteRotationError::backupFailed(original, error.description());
    }
    file.partialBackup = partialBackupPath(entry);
    {
        const int created = ::open(encoded(file.partialBackup).constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (created < 0)
            throw WriteRotationError::backupFailed(original, errorNumberDescription(errno));
        const Descriptor backup(created);
        try {
            const Descriptor from(openOrThrow(original, O_RDONLY));
            // The file whose bytes the backup holds is the one a restore may go back into.
            struct stat opened {};
            if (::fstat(from.get(), &opened) != 0)
                failWithErrno(errno);
            entry.identity = FileIdentity::ofOpenFile(from.get())
                                 .value_or(FileIdentity{std::uint64_t(opened.st_dev), std::uint64_t(opened.st_ino)});
            SHA256Context context;
            copyBytes(from.get(), backup.get(), &context, WriteCheckpoint::rotationBackupCopying, TargetSync::left);
            pondlark::startWritingBack(backup.get());
            entry.originalSHA256 = sha256HexString(context.finish());
        } catch (const DurableFileError &error) {
            removeOwnFile(file.partialBackup);
            throw WriteRotationError::backupFailed(original, error.description());
        }
    }
    const FileValues backupValues = readFileValues(file.partialBackup);
    if (!backupValues.sizeBytes || *backupValues.sizeBytes != candidate.observedSize) {
        removeOwnFile(file.partialBackup);
        throw WriteRotationError::backupMismatch(original);
    }
    entry.originalSize = candidate.observedSize;

    // 6-9. The staged copy, tagged and verified; the original is untouched.
    // A check that decodes the picture (a HEIF file's) makes the thumbnail from it.
    std::optional<QImage> checkedThumbnail;
    try {
        if (run.options->hooks.beforeStage)
            run.options->hooks.beforeStage(original);
        stageCopy(
            entry, original,
            [&](const QString &staged) {
                if (const auto failure = OrientationTag::writeInCopy(staged, newValue)) {
                    switch (failure->failure) {
                    case OrientationTag::WriteFailure::unreadable:
                        throw WriteRotationError::other(orientationUnreadableText(original));
                    case OrientationTag::WriteFailure::unsupportedType:
                        throw WriteRotationError::other(orientationUnsupportedTypeText(original));
                    case OrientationTag::WriteFailure::writeFailed:
                        // The user knows the file by its own name, not by its staged copy's.
                        throw WriteRotationError::other(orientationWriteFailedText(original, failure->message));
                    }
                }
                // Decoded as the program will show it, before it can take the original's place;
                // the failure is told by the original's name, which the user knows.
                const std::optional<QString> message =
                    makesThumbnailsFromTheCheck()
                        ? OrientationTag::verify(staged, newValue, thumbnailPixelSize, checkedThumbnail)
                        : OrientationTag::verify(staged, newValue, OrientationTag::Check::decoding);
                if (message)
                    throw WriteRotationError::other(orientationVerificationFailedText(original, *message));
                // The check reads the first image only; a writer that dropped a page must not pass.
                if (const int pages = OrientationTag::imageCount(staged), expected = OrientationTag::imageCount(original);
                    pages != expected)
                    throw WriteRotationError::other(orientationVerificationFailedText(
                        original, QStringLiteral("the file holds %1 images, expected %2").arg(pages).arg(expected)));
                // What the original must hold once it is written, recorded before its first byte
                // changes: a recovery accepts an original only when it holds exactly these bytes.
                entry.stagedSHA256 = sha256OfFile(staged);
                const FileValues stagedValues = readFileValues(staged);
                if (!stagedValues.sizeBytes)
                    throw WriteRotationError::other(
                        orientationVerificationFailedText(original, QStringLiteral("could not stat the staged copy")));
                entry.stagedSize = *stagedValues.sizeBytes;
                entry.stagedIdentity = FileIdentity::of(staged);
                recordStagedTail(entry);
            },
            false);
    } catch (const SimulatedCrash &) {
        throw;
    } catch (...) {
        // The backup is kept, as every backup is, once it is whole.
        std::vector<PreparedFile> alone{file};
        if (placeBackups(alone) && !alone[0].backupPlaced)
            removeOwnFile(file.partialBackup);
        throw;
    }
    file.thumbnail = QtConcurrent::run([staged = entry.stagedPath, picture = std::move(checkedThumbnail)] {
        return picture ? thumbnailJPEG(*picture) : thumbnailJPEG(staged, thumbnailPixelSize);
    });
    return file;
}

// The backups of the files, synced under their partial names, take their names, and their
// folders are synced once each. Stops at the first file whose backup cannot be placed and
// gives its position, with the error; the files before it have their backups.
std::optional<std::pair<std::size_t, QString>> WriteRotationService::placeBackups(std::vector<PreparedFile> &files)
{
    std::set<QString> folders;
    std::optional<std::pair<std::size_t, QString>> failed;
    for (std::size_t at = 0; at < files.size(); ++at) {
        PreparedFile &file = files[at];
        if (const auto failure = syncToStableStorage(file.partialBackup)) {
            failed.emplace(at, failure->description);
            break;
        }
        if (const auto failure = moveWithoutReplacing(file.partialBackup, file.entry.backupPath)) {
            failed.emplace(at, failure->description);
            break;
        }
        file.backupPlaced = true;
        folders.insert(QFileInfo(file.entry.backupPath).absolutePath());
    }
    for (const QString &folder : folders) {
        if (const auto failure = syncToStableStorage(folder))
            return std::pair{std::size_t(0), failure->description};
    }
    return failed;
}

// Steps 10 to 18 of a batch of prepared files: their backups and staged copies made durable
// together, then the files recorded replacing before their replacements, and once every replaced
// original's folder is synced, all of them recorded done in one update. A file that fails
// ends the batch: the files after it are given up untouched, as files never taken.
void WriteRotationService::writeBatch(Run &run, std::vector<PreparedFile> &batch,
                                      const std::vector<WriteRotationCandidate> &candidates,
                                      const std::function<void(std::size_t, const std::exception &)> &fail)
{
    // How many files of the batch the journal records replacing.
    std::size_t recorded = 0;
    const auto giveUp = [&](std::size_t from) {
        // Recorded replacing with the file before them, they go out of the journal again: their
        // originals were never touched.
        if (from < recorded) {
            const std::lock_guard box(run.journalBoxLock);
            for (std::size_t at = from; at < recorded; ++at)
                run.journal.entries[batch[at].index].state = WriteRotationEntryState::planned;
            ++run.changes;
        }
        for (std::size_t at = from; at < batch.size(); ++at) {
            batch[at].thumbnail.waitForFinished();
            removeOwnFile(batch[at].entry.stagedPath);
            if (!batch[at].backupPlaced)
                removeOwnFile(batch[at].partialBackup);
        }
        batch.resize(from);
    };
    // 10. Every staged copy and backup on the disk before the journal names either.
    for (std::size_t at = 0; at < batch.size(); ++at) {
        if (const auto failure = syncToStableStorage(batch[at].entry.stagedPath)) {
            fail(batch[at].index, WriteRotationError::other(failure->description));
            giveUp(at);
            break;
        }
    }
    if (const auto failed = placeBackups(batch)) {
        const PreparedFile &file = batch[failed->first];
        fail(file.index, WriteRotationError::backupFailed(file.entry.filePath, failed->second));
        giveUp(failed->first);
    }
    for (std::size_t at = 0; at < batch.size(); ++at)
        WriteCheckpoints::reach(WriteCheckpoint::rotationBackedUp);

    // 11-13. Each replacement, verified, or the original put back from its backup. The first file
    // is recorded replacing on its own and the rest of the batch together once it is replaced, so
    // that a batch stopped at its first replacement has recorded no other file, and the others
    // cost one synced update between them. A file recorded replacing whose original is untouched
    // is found by its size and hash at recovery and keeps its bytes.
    std::set<QString> replacedFolders;
    for (std::size_t at = 0; at < batch.size(); ++at) {
        const WriteRotationJournalEntry &entry = batch[at].entry;
        // The staged copy's name goes with the replacement.
        if (batch[at].thumbnail.isValid())
            batch[at].thumbnailJPEG = takeConcurrentResult(batch[at].thumbnail);
        try {
            if (at == recorded) {
                const std::size_t through = at == 0 ? 1 : batch.size();
                std::vector<StateChange> replacing;
                for (std::size_t next = at; next < through; ++next)
                    replacing.push_back({batch[next].index, WriteRotationEntryState::replacing,
                                         [&prepared = batch[next].entry](WriteRotationJournalEntry &changed) {
                                             changed = prepared;
                                         }});
                recorded = through;
                recordStates(run, replacing);
            }
            WriteCheckpoints::reach(WriteCheckpoint::rotationReplacing);
            if (run.options->hooks.beforeReplace)
                run.options->hooks.beforeReplace(entry.filePath);
        } catch (const SimulatedCrash &) {
            throw;
        } catch (const std::exception &error) {
            // The hook's failure leaves its file as it is.
            fail(batch[at].index, error);
            giveUp(at + 1);
            batch.resize(at);
            break;
        }
        try {
            replaceWithStaged(entry);
            if (const auto message = OrientationTag::verify(entry.filePath, entry.newOrientation))
                throw WriteRotationError::other(orientationVerificationFailedText(entry.filePath, *message));
        } catch (const SimulatedCrash &) {
            throw;
        } catch (const std::exception &error) {
            const QString message = messageOf(error);
            try {
                restoreFromBackup(entry);
                if (entry.inPlace)
                    removeOwnFile(entry.stagedPath);
                fail(batch[at].index, WriteRotationError::other(message));
            } catch (const std::exception &restore) {
                fail(batch[at].index, restore);
            }
            giveUp(at + 1);
            batch.resize(at);
            break;
        }
        WriteCheckpoints::reach(WriteCheckpoint::rotationReplaced);
        if (!entry.inPlace)
            replacedFolders.insert(QFileInfo(entry.filePath).absolutePath());
    }
    if (batch.empty())
        return;

    // 14. Done, once the new names are durable.
    try {
        for (const QString &folder : replacedFolders)
            syncOrThrow(folder);
        std::vector<StateChange> done;
        for (const PreparedFile &file : batch)
            done.push_back({file.index, WriteRotationEntryState::done, {}});
        recordStates(run, done);
    } catch (const SimulatedCrash &) {
        throw;
    } catch (const std::exception &error) {
        // Every original of the batch carries its new orientation already: the first file takes
        // the failure, the others are written all the same.
        fail(batch.front().index, FailedAfterWrite(messageOf(error)));
        batch.erase(batch.begin());
    }
    for (std::size_t at = 0; at < batch.size(); ++at)
        WriteCheckpoints::reach(WriteCheckpoint::rotationDone);

    // 15-18. What the catalog needs of each written file.
    for (PreparedFile &file : batch) {
        const WriteRotationCandidate &candidate = candidates[file.index];
        const QString &original = candidate.filePath;
        const FileValues written = readFileValues(original);
        if (!written.sizeBytes || !written.modifiedAt) {
            fail(file.index, FailedAfterWrite(orientationVerificationFailedText(
                                 original, QStringLiteral("could not stat the written file"))));
            continue;
        }
        WriteRotationWrittenFile result;
        result.itemID = candidate.itemID;
        result.filePath = original;
        result.newOrientation = candidate.newOrientation;
        result.catalogRotation = candidate.catalogRotation;
        result.flippedHorizontally = candidate.flippedHorizontally;
        result.flippedVertically = candidate.flippedVertically;
        result.size = *written.sizeBytes;
        result.modified = *written.modifiedAt;
        // Renamed over the original, the staged copy is the original now; written in place, its
        // bytes were read back.
        result.sha256 = *file.entry.stagedSHA256;
        result.backupPath = file.entry.backupPath;
        result.backupSize = file.entry.originalSize.value_or(0);
        result.backupSHA256 = file.entry.originalSHA256.value_or(QString());
        result.thumbnailJPEG = std::move(file.thumbnailJPEG);
        int count = 0;
        {
            const std::lock_guard lock(run.stateLock);
            run.writtenByIndex.emplace(file.index, std::move(result));
            count = int(run.writtenByIndex.size());
        }
        if (run.options->progress)
            run.options->progress(count);
    }
}

WriteRotationOutcome WriteRotationService::write(const std::vector<WriteRotationCandidate> &candidates,
                                                 const RunOptions &options)
{
    const WriteRotationGuard guard;
    const BackupPlan backups = planBackups(candidates, options.backupFolderName);

    Run run;
    run.options = &options;
    run.journal.operationID = Uuid::random();
    run.journal.createdAt = catalogNow();
    if (options.catalogURL) {
        run.journal.catalogURL = QUrl::fromLocalFile(standardizedCatalog(*options.catalogURL));
        run.journal.catalogIdentity = OperationCatalog::at(run.journal.catalogURL).identity;
    }
    run.journal.backupLocation = backups.location;
    run.journal.backupFolders = backups.folders;
    for (const WriteRotationCandidate &candidate : candidates) {
        WriteRotationJournalEntry entry;
        entry.itemID = candidate.itemID;
        entry.title = candidate.title;
        entry.filePath = candidate.filePath;
        entry.backupPath = backups.backupPaths.at(candidate.itemID);
        const QString stagedFolder = candidate.directoryIsWritable ? QFileInfo(candidate.filePath).absolutePath()
                                                                   : backups_ + u'/' + options.backupFolderName;
        entry.stagedPath = stagedFolder + QStringLiteral("/.pondlark-rotation-") +
                           QString::fromStdString(Uuid::random().uuidString()) + QStringLiteral(".tmp");
        entry.currentOrientation = candidate.currentOrientation.exifValue();
        entry.newOrientation = candidate.newOrientation.exifValue();
        entry.catalogRotation = candidate.catalogRotation;
        entry.flippedHorizontally = candidate.flippedHorizontally;
        entry.flippedVertically = candidate.flippedVertically;
        entry.inPlace = !candidate.directoryIsWritable || candidate.hasOtherLinks;
        entry.identity = candidate.observedIdentity;
        run.journal.entries.push_back(entry);
    }
    startJournal(run);
    WriteCheckpoints::reach(WriteCheckpoint::rotationJournalWritten);

    const auto stopRequested = [&] { return options.isStopRequested && options.isStopRequested(); };
    // Among files that fail at once, the one earliest in the plan is reported.
    const auto fail = [&](std::size_t index, const std::exception &error) {
        const WriteRotationCandidate &candidate = candidates[index];
        const std::lock_guard lock(run.stateLock);
        if (!run.failure || *run.failedIndex >= index) {
            run.failureLeftFileWritten = dynamic_cast<const FailedAfterWrite *>(&error) != nullptr;
            run.failedIndex = index;
            run.failure = WriteRotationFailure{candidate.itemID, candidate.title, candidate.filePath, messageOf(error)};
        }
    };
    const unsigned workers = options.maxConcurrentFiles >= 2 && candidates.size() >= 2 ? 2 : 1;
    const auto work = [&](std::size_t worker) {
        std::size_t next = worker;
        for (;;) {
            std::vector<PreparedFile> batch;
            std::int64_t bytes = 0;
            while (batch.size() < batchFiles && bytes < batchBytes) {
                {
                    const std::lock_guard lock(run.stateLock);
                    if (run.failure || run.crashed)
                        break;
                }
                if (stopRequested())
                    break;
                const std::size_t index = next;
                next += workers;
                if (index >= candidates.size())
                    break;
                try {
                    batch.push_back(prepareFile(run, index, candidates[index]));
                    bytes += candidates[index].observedSize;
                } catch (const SimulatedCrash &) {
                    const std::lock_guard lock(run.stateLock);
                    run.crashed = true;
                    return;
                } catch (const std::exception &error) {
                    fail(index, error);
                    break;
                }
            }
            if (batch.empty())
                return;
            try {
                writeBatch(run, batch, candidates, fail);
            } catch (const SimulatedCrash &) {
                const std::lock_guard lock(run.stateLock);
                run.crashed = true;
                return;
            }
        }
    };
    parallelFor(workers, workers, work);
    if (run.crashed)
        throw SimulatedCrash();

    WriteRotationOutcome outcome;
    outcome.journalOperationID = run.journal.operationID;
    outcome.backupLocation = backups.location;
    outcome.backupFolders = backups.folders;
    outcome.failure = run.failure;
    outcome.failureLeftFileWritten = run.failure && run.failureLeftFileWritten;
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        if (const auto found = run.writtenByIndex.find(index); found != run.writtenByIndex.end())
            outcome.written.push_back(found->second);
        else if (index != run.failedIndex)
            outcome.notWritten.push_back(candidates[index].filePath);
    }
    finishJournal(run);
    outcome.wasStopped = !outcome.failure && !outcome.notWritten.empty() && stopRequested();
    return outcome;
}

} // namespace pondlark
