// What the next open does with a journal an interrupted run or undo left: each file finished or
// put back from its backup by what its bytes are, and only through the names the run gives its
// own files.
#include "maintenance/WriteRotationService.h"

#include "maintenance/FileOperationError.h"
#include "maintenance/OperationJournal.h"
#include "maintenance/OriginalOperations.h"
#include "maintenance/WriteRotationServiceParts.h"
#include "platform/DurableFileWrites.h"
#include "platform/FileIdentity.h"
#include "platform/FileMoves.h"
#include "platform/FileValues.h"
#include "platform/OrientationTag.h"
#include "platform/WholeImageDecode.h"
#include "platform/WriteCheckpoint.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {

using namespace DurableFiles;

using namespace writerotation;

namespace {

// Whether the file holds exactly the bytes on record; a file that cannot be read does not.
bool holdsRecordedBytes(const QString &path, const std::optional<std::int64_t> &size,
                        const std::optional<QString> &sha256)
{
    try {
        return size && sha256 && holdsBytes(path, *size, *sha256);
    } catch (const DurableFileError &) {
        return false;
    }
}

// Whether an entry's original still holds exactly the bytes its backup was made of: such a file
// was never touched and is left as it is, with its dates.
bool holdsOriginalBytes(const WriteRotationJournalEntry &entry)
{
    return holdsRecordedBytes(entry.filePath, entry.originalSize, entry.originalSHA256);
}

// Whether the original holds exactly the staged copy's bytes on record.
bool holdsStagedBytes(const WriteRotationJournalEntry &entry)
{
    return holdsRecordedBytes(entry.filePath, entry.stagedSize, entry.stagedSHA256);
}

// Why an entry's backup, or its original, may not take part in a restore: a backup whose bytes are
// not the ones the run recorded as it made it, an original that is neither the file the run
// changed nor its staged copy. None when both may.
std::optional<QString> distrustedBackup(const WriteRotationJournalEntry &entry)
{
    if (!entry.originalSize || !entry.originalSHA256)
        return QStringLiteral("the journal does not record the bytes of its backup");
    try {
        if (holdsBytes(entry.backupPath, *entry.originalSize, *entry.originalSHA256))
            return std::nullopt;
    } catch (const DurableFileError &) {
    }
    return QStringLiteral("backup does not match the journal");
}

std::optional<QString> distrustedOriginal(const WriteRotationJournalEntry &entry)
{
    const std::optional<FileIdentity> now = FileIdentity::of(entry.filePath);
    if (!now)
        return QStringLiteral("the original is no longer there");
    if (!entry.identity && !entry.stagedIdentity)
        return QStringLiteral("the journal does not record which file the write changed");
    if ((entry.identity && entry.identity->isSameFileAs(*now)) ||
        (entry.stagedIdentity && entry.stagedIdentity->isSameFileAs(*now)))
        return std::nullopt;
    return QStringLiteral("it is not the file the write changed");
}

// A missing backup fails the restore, which keeps the whole journal for the next open.
void requireBackup(const WriteRotationJournalEntry &entry)
{
    const QFileInfo backup(entry.backupPath);
    if (!backup.exists() || backup.isSymLink())
        throw WriteRotationError::restoreFailed(entry.filePath,
                                                QStringLiteral("backup is missing at ") + entry.backupPath);
}

// A whole copy's bytes over the original, once both are known to be the run's: the backup's, or
// the staged copy's, which stays until its bytes are whole at the name.
void copyOver(const WriteRotationJournalEntry &entry, const QString &source)
{
    const QString &original = entry.filePath;
    try {
        if (entry.inPlace) {
            copyContentsInPlace(original, source, WriteCheckpoint::rotationInPlaceWriting,
                                WriteCheckpoint::rotationInPlaceCopying);
            return;
        }
        const QString temporary = restoreCopyPath(entry);
        try {
            {
                const Descriptor to(openOrThrow(temporary, O_WRONLY | O_CREAT | O_EXCL));
                const Descriptor from(openOrThrow(source, O_RDONLY));
                copyBytes(from.get(), to.get(), nullptr, WriteCheckpoint::rotationBackupCopying);
            }
            syncWithAttributesOf(temporary, original);
            renameOver(original, temporary);
        } catch (...) {
            removeOwnFile(temporary);
            throw;
        }
    } catch (const DurableFileError &error) {
        throw WriteRotationError::restoreFailed(original, error.description());
    } catch (const WriteRotationError &error) {
        if (error.kind() != WriteRotationError::Case::other)
            throw;
        throw WriteRotationError::restoreFailed(original, error.description());
    }
}

} // namespace

void WriteRotationService::restoreFromBackup(const WriteRotationJournalEntry &entry) const
{
    requireBackup(entry);
    if (const std::optional<QString> why = distrustedBackup(entry))
        throw WriteRotationError::restoreFailed(entry.filePath, *why);
    if (holdsOriginalBytes(entry))
        return;
    if (const std::optional<QString> why = distrustedOriginal(entry))
        throw WriteRotationError::restoreFailed(entry.filePath, *why);
    copyOver(entry, entry.backupPath);
}

bool WriteRotationService::namesOwnFiles(const WriteRotationJournal &journal, const WriteRotationJournalEntry &entry) const
{
    const QString originalFolder = QFileInfo(entry.filePath).absolutePath();
    const auto isBackupFolder = [&](const QString &folder) {
        if (std::find(journal.backupFolders.begin(), journal.backupFolders.end(), folder) == journal.backupFolders.end())
            return false;
        const QFileInfo info(folder);
        const QString parent = info.absolutePath();
        return !info.fileName().isEmpty() &&
               (parent == originalFolder + QStringLiteral("/Pondlark Backups") || parent == QDir::cleanPath(backups_));
    };
    const QFileInfo staged(entry.stagedPath);
    const QString stagedFolder = staged.absolutePath();
    return isOwnTemporaryName(staged.fileName(), u".pondlark-rotation-") &&
           (stagedFolder == originalFolder || isBackupFolder(stagedFolder)) &&
           isBackupFolder(QFileInfo(entry.backupPath).absolutePath());
}

// The file of a finished entry as it stands now, for its catalog record, its hash read only where
// its bytes are not known already; for another catalog's journal, which corrects nothing here, the
// entry alone.
WriteRotationCompletedEntry WriteRotationService::completedEntry(const WriteRotationJournalEntry &entry,
                                                                 bool withFileFacts,
                                                                 const std::optional<QString> &knownSHA256) const
{
    WriteRotationCompletedEntry completed;
    completed.itemID = entry.itemID;
    completed.filePath = entry.filePath;
    completed.newOrientation = fileOrientationFromEXIF(entry.newOrientation);
    completed.catalogRotation = entry.catalogRotation;
    completed.flippedHorizontally = entry.flippedHorizontally;
    completed.flippedVertically = entry.flippedVertically;
    if (!withFileFacts)
        return completed;
    const FileValues values = readFileValues(entry.filePath);
    completed.size = values.sizeBytes.value_or(0);
    completed.modified = values.modifiedAt.value_or(0);
    try {
        completed.sha256 = knownSHA256 ? *knownSHA256 : DurableFiles::sha256OfFile(entry.filePath);
    } catch (const DurableFileError &) {
        // No hash: the record is corrected by its turn alone.
    }
    completed.thumbnailJPEG = thumbnailJPEG(entry.filePath, 480);
    return completed;
}

namespace {

// What an entry's name holds at recovery, judged by bytes before any tag.
enum class FoundFile {
    // The journal names, for the entry, files the run does not make: nothing of it is touched.
    othersFiles,
    // Its folder is away or cannot be written: nothing is judged or touched until it is back.
    away,
    // The operation never began on the file: only its own copies may be there.
    notStarted,
    // The bytes the operation puts there.
    finished,
    // The bytes it found there when it began.
    untouched,
    // A beginning of the bytes its own overwrite in place, or its own restore, copies: a kill cut
    // that copy, and only the operation can have left it.
    cutByItsCopy,
    // A whole picture that carries the orientation the entry writes: another program's file, the
    // operation's edited since, or one whose bytes were never recorded. Where the operation wrote
    // in place, whole means every byte the write put there: a cut overwrite keeps the new tag in
    // its header, and a phone's JPEG more pictures after its first.
    wholeWithItsTag,
    // Where the operation wrote in place, a file that is not whole so: it may be a cut copy
    // another program edited since, and its tag proves nothing.
    possiblyCut,
    // Anything else: another picture, nothing, a link.
    other,
};

// What the entry's write in place put after the file's first picture, where the journal says.
std::optional<PictureTail> writtenTail(const WriteRotationJournalEntry &entry)
{
    if (!entry.stagedTailSize || !entry.stagedTailSHA256)
        return std::nullopt;
    return PictureTail{*entry.stagedTailSize, *entry.stagedTailSHA256};
}

FoundFile foundAt(const WriteRotationJournal &journal, const WriteRotationJournalEntry &entry, bool namesOwnFiles,
                  const std::vector<AwayFolder> &away)
{
    if (!namesOwnFiles)
        return FoundFile::othersFiles;
    // A file written in place with its staged copy in the backup folder needs no write of its own
    // folder, only of itself.
    const QString folder = QFileInfo(entry.filePath).absolutePath();
    const auto awayFolder =
        std::find_if(away.begin(), away.end(), [&](const AwayFolder &each) { return each.path == folder; });
    if (awayFolder != away.end() &&
        !(awayFolder->reachable && entry.inPlace && QFileInfo(entry.stagedPath).absolutePath() != folder &&
          ::access(encoded(entry.filePath).constData(), W_OK) == 0))
        return FoundFile::away;
    if (entry.state != WriteRotationEntryState::replacing && entry.state != WriteRotationEntryState::done)
        return FoundFile::notStarted;
    if (holdsStagedBytes(entry))
        return FoundFile::finished;
    // An undo begins from the bytes the run wrote; a run, from those its backup holds.
    if (journal.undoes ? holdsRecordedBytes(entry.filePath, entry.writtenSize, entry.writtenSHA256)
                       : holdsOriginalBytes(entry))
        return FoundFile::untouched;
    // A rename over the original cannot be cut: only bytes overwritten in place can be. They come
    // from the staged copy, which goes only once they are whole, or from the backup.
    if (entry.inPlace &&
        ((entry.stagedSize && entry.stagedSHA256 &&
          holdsCutCopyOf(entry.filePath, entry.stagedPath, *entry.stagedSize, *entry.stagedSHA256)) ||
         (entry.originalSize && entry.originalSHA256 &&
          holdsCutCopyOf(entry.filePath, entry.backupPath, *entry.originalSize, *entry.originalSHA256))))
        return FoundFile::cutByItsCopy;
    if (!isRegularFileAtName(entry.filePath))
        return FoundFile::other;
    // A settled journal's file was found whole before, and no kill of the run can cut it since:
    // what follows its picture is the user's, as the rest of it is.
    if (entry.inPlace &&
        wholeImageDecodeFailure(entry.filePath, journal.settled ? std::nullopt : writtenTail(entry)))
        return FoundFile::possiblyCut;
    return OrientationTag::verify(entry.filePath, entry.newOrientation) ? FoundFile::other : FoundFile::wholeWithItsTag;
}

// Why a file at the name that is not what the operation left is left alone.
QString whyLeftAlone(FoundFile found, const QString &path)
{
    if (found == FoundFile::possiblyCut)
        return QStringLiteral("it may be incomplete: a copy over it was cut off, and not every byte it wrote is there");
    const QFileInfo file(path);
    if (file.isSymLink())
        return QStringLiteral("it is a link now");
    if (!file.exists())
        return QStringLiteral("the original is no longer there");
    return QStringLiteral("another program changed it after the write was interrupted");
}

// Whether the backup holds the bytes the run recorded as it made it.
bool backupIsWhole(const WriteRotationJournalEntry &entry)
{
    return isRegularFileAtName(entry.backupPath) && !distrustedBackup(entry);
}

// The whole copy a cut or unfinished file is made whole from: the backup, when it is whole, else
// the staged copy, when it holds its recorded bytes. A run's staged copy is the written picture;
// an undo's was checked against the backup's hash as it was made, so it is the original.
std::optional<QString> wholeCopyOf(const WriteRotationJournalEntry &entry)
{
    if (backupIsWhole(entry))
        return entry.backupPath;
    if (isRegularFileAtName(entry.stagedPath) && holdsRecordedBytes(entry.stagedPath, entry.stagedSize, entry.stagedSHA256))
        return entry.stagedPath;
    return std::nullopt;
}

} // namespace

WriteRotationRecovery WriteRotationService::recoverJournal(const QString &path, const std::optional<QUrl> &openedCatalog)
{
    WriteRotationJournal journal;
    try {
        journal = readJournal(path);
    } catch (const WriteRotationError &error) {
        // Nothing tells what such a journal holds, so nothing settles it: it is named once and
        // moved aside as it is, whatever is at its name, where it holds no work back.
        WriteRotationRecovery unreadable;
        unreadable.failure = error.description();
        try {
            unreadable.setAsidePath = journals_.setAside(path, error.description());
        } catch (const FileOperationError &setAside) {
            unreadable.failure =
                *unreadable.failure + QStringLiteral("; it could not be set aside: ") + setAside.description();
        }
        return unreadable;
    }
    WriteRotationRecovery recovery;
    recovery.catalogURL = journal.catalogURL;
    const OperationCatalog own{journal.catalogURL, journal.catalogIdentity};
    const OperationCatalog opened = OperationCatalog::at(openedCatalog);
    recovery.forOpenedCatalog = !own.isKnown() || own.isSameAs(opened);
    recovery.undoesWrite = journal.undoes.has_value();
    std::vector<WriteRotationJournalEntry> completedEntries;
    std::vector<WriteRotationJournalEntry> damagedEntries;
    // Entries kept at the journal's name for a later open: their folder away, or a copy that failed.
    std::vector<WriteRotationJournalEntry> waitingEntries;
    QStringList failures;
    // The bytes the name holds, when they are known already.
    struct Bytes {
        std::optional<std::int64_t> size;
        std::optional<QString> sha256;
    };
    const auto complete = [&](const WriteRotationJournalEntry &entry, const std::optional<Bytes> &known) {
        recovery.completed.push_back(
            completedEntry(entry, recovery.forOpenedCatalog, known ? known->sha256 : std::nullopt));
        const WriteRotationCompletedEntry &found = recovery.completed.back();
        WriteRotationJournalEntry completed = entry;
        completed.state = WriteRotationEntryState::done;
        // What the name holds now, so that a later recovery of the settled journal finds it by
        // its bytes; a file judged by its tag for another catalog was not read, and is judged so
        // again.
        if (known) {
            completed.stagedSize = known->size;
            completed.stagedSHA256 = known->sha256;
        } else if (!found.sha256.isEmpty()) {
            completed.stagedSize = found.size;
            completed.stagedSHA256 = found.sha256;
        } else {
            completed.stagedSize.reset();
            completed.stagedSHA256.reset();
        }
        completedEntries.push_back(completed);
    };
    const auto removeOwnFiles = [&](const WriteRotationJournalEntry &entry, bool keepingStagedCopy = false) {
        // Only the staged copy, partial backup and restore copy this run made can be at their
        // names (O_EXCL).
        for (const QString &ownFile : {entry.stagedPath, partialBackupPath(entry), restoreCopyPath(entry)}) {
            if (QFileInfo(ownFile).isSymLink() || (keepingStagedCopy && ownFile == entry.stagedPath))
                continue;
            // One that stays (its folder read-only since the check, a backup folder elsewhere) is
            // named, never left unsaid.
            if (::unlink(encoded(ownFile).constData()) == 0)
                continue;
            if (const int error = errno; error != ENOENT)
                failures << QStringLiteral("a copy the interrupted write left could not be removed: ") + ownFile +
                                QStringLiteral(" (") + errorNumberDescription(error) + u')';
        }
    };
    // A file left alone is named with every copy of it that lies anywhere: its backup, when it
    // holds the bytes it was made of, and, where it may be the only whole picture left, the
    // staged copy, which stays.
    const auto leaveAlone = [&](const WriteRotationJournalEntry &entry, const QString &reason, bool keepStagedCopy) {
        keepStagedCopy = keepStagedCopy && isRegularFileAtName(entry.stagedPath);
        removeOwnFiles(entry, keepStagedCopy);
        recovery.damaged.push_back({entry.filePath, reason, backupIsWhole(entry) ? entry.backupPath : QString(),
                                    keepStagedCopy ? entry.stagedPath : QString()});
        damagedEntries.push_back(entry);
    };
    // The whole copy over the file at the name, after which the entry is settled as what it copied.
    const auto copyWhole = [&](const WriteRotationJournalEntry &entry, const QString &source) {
        try {
            copyOver(entry, source);
        } catch (const WriteRotationError &error) {
            // A copy that failed (a full disk, a folder that cannot be written) is tried again at
            // the next open that can write there.
            failures << error.description() + QStringLiteral("; the next open that can write ") +
                            QFileInfo(entry.filePath).absolutePath() + QStringLiteral(" settles it");
            waitingEntries.push_back(entry);
            return;
        }
        removeOwnFiles(entry);
        const bool fromBackup = source == entry.backupPath;
        if (fromBackup || journal.undoes)
            recovery.restored.push_back(entry.filePath);
        // An undo's copies both hold the original; a run's staged copy, the written picture.
        if (journal.undoes)
            complete(entry, Bytes{entry.originalSize, entry.originalSHA256});
        else if (!fromBackup)
            complete(entry, Bytes{entry.stagedSize, entry.stagedSHA256});
    };
    // Each folder is judged once, by the one rule of every journal, before anything is touched.
    std::vector<OperationJournal::File> files;
    for (const WriteRotationJournalEntry &entry : journal.entries)
        files.push_back({QDir::cleanPath(entry.filePath), entry.identity});
    const std::vector<AwayFolder> away = OperationJournal::awayFoldersOf(files);
    for (const WriteRotationJournalEntry &entry : journal.entries) {
        // What was found, and what is done (a run | an undo | a settled journal, found finished
        // before and waiting for its catalog's save, which never puts anything back):
        //   files it does not make  left alone and named: a journal is found where anything may
        //                           have been left, and removes and restores only through the
        //                           names the run gives its own files
        //   its folder away         waits at the journal's name for the first open that can reach
        //                           and write the folder: nothing is judged, removed or copied
        //   not started             its own copies removed
        //   its finished bytes      completed, by them
        //   its untouched bytes     left as they are, with their dates | finished from a whole copy
        //                           | left as they are
        //   a cut of its own copy   put back from the backup, else finished from the staged copy |
        //                           finished from either | left as it is
        //   whole, with its tag     completed, by the file's own bytes (a settled journal's file
        //                           edited elsewhere since takes its record as it is now)
        //   possibly cut            left alone and named, with its backup and staged copy | the
        //                           same | left as it is
        //   anything else           left alone and named, with its backup | the same | left as it is
        // Judged before the staged copy goes: a cut overwrite in place is told from it, and it
        // stays until the copy over the cut file is whole, for a recovery killed meanwhile.
        const FoundFile found = foundAt(journal, entry, namesOwnFiles(journal, entry), away);
        if (journal.settled && found != FoundFile::othersFiles && found != FoundFile::away) {
            removeOwnFiles(entry);
            if (found == FoundFile::finished)
                complete(entry, Bytes{entry.stagedSize, entry.stagedSHA256});
            else if (found == FoundFile::wholeWithItsTag)
                complete(entry, std::nullopt);
            continue;
        }
        switch (found) {
        case FoundFile::othersFiles:
            recovery.damaged.push_back({entry.filePath, QStringLiteral("the journal names files Pondlark does not make"),
                                        QString(), QString()});
            damagedEntries.push_back(entry);
            break;
        case FoundFile::away: {
            const QString folder = QFileInfo(entry.filePath).absolutePath();
            const auto awayFolder = std::find_if(away.begin(), away.end(),
                                                 [&](const AwayFolder &each) { return each.path == folder; });
            if (std::find(recovery.waitingFor.begin(), recovery.waitingFor.end(), *awayFolder) ==
                recovery.waitingFor.end())
                recovery.waitingFor.push_back(*awayFolder);
            waitingEntries.push_back(entry);
            break;
        }
        case FoundFile::notStarted:
            removeOwnFiles(entry);
            // An undo cut short leaves these with the turn the run wrote: told, with their backups.
            if (journal.undoes)
                recovery.keptWritten.push_back({entry.filePath, entry.backupPath});
            break;
        case FoundFile::finished:
            removeOwnFiles(entry);
            complete(entry, Bytes{entry.stagedSize, entry.stagedSHA256});
            break;
        case FoundFile::untouched:
            if (!journal.undoes) {
                removeOwnFiles(entry);
                break;
            }
            [[fallthrough]];
        case FoundFile::cutByItsCopy:
            if (const std::optional<QString> source = wholeCopyOf(entry))
                copyWhole(entry, *source);
            else
                leaveAlone(entry,
                           isRegularFileAtName(entry.backupPath) ? *distrustedBackup(entry)
                                                         : QStringLiteral("backup is missing at ") + entry.backupPath,
                           true);
            break;
        case FoundFile::wholeWithItsTag:
            removeOwnFiles(entry);
            complete(entry, std::nullopt);
            break;
        case FoundFile::possiblyCut:
            leaveAlone(entry, whyLeftAlone(found, entry.filePath), true);
            break;
        case FoundFile::other:
            // The staged copy stays only where no backup holds the picture whole.
            leaveAlone(entry, whyLeftAlone(found, entry.filePath), !backupIsWhole(entry));
            break;
        }
    }
    if (!failures.isEmpty())
        recovery.failure = failures.join(QStringLiteral("; "));
    // Another catalog that still exists needs the corrections of its completed entries. A legacy
    // JSON file is no such catalog: its open settles no journal, which would then wait for good.
    const bool forAnotherCatalog = !recovery.forOpenedCatalog && journal.catalogURL &&
                                   QFileInfo::exists(journal.catalogURL->toLocalFile()) &&
                                   !isKeptInLegacyJSON(journal.catalogURL);
    const bool keepsCompleted = !completedEntries.empty() && (recovery.forOpenedCatalog || forAnotherCatalog);
    QString settledPath;
    try {
        // The damaged entries go first, each step leaving the journal at its name whole until the
        // last: a crash between two steps only has the next open do the same again.
        if (!damagedEntries.empty()) {
            WriteRotationJournal aside = journal;
            aside.entries = std::move(damagedEntries);
            recovery.setAsidePath =
                journals_.keepAside(path, aside.encoded(),
                                    QStringLiteral("left alone ") + recovery.leftAloneText() +
                                        QStringLiteral("; nothing was copied over them"));
        }
        // The completed entries stay, settled, until the catalog that takes their corrections is
        // saved: corrections that live only in a session are made again at the next open. Under
        // another name than the entries that wait, which that save does not settle.
        if (keepsCompleted) {
            WriteRotationJournal settled = journal;
            settled.settled = true;
            settled.waitsForFiles = false;
            settled.entries = std::move(completedEntries);
            if (!waitingEntries.empty())
                settled.operationID = Uuid::random();
            settledPath = journals_.journalPath(settled.operationID);
            writeJournal(settled, settledPath);
            recovery.settledJournal = settled.operationID;
            recovery.keptForItsCatalog = forAnotherCatalog;
        }
        // The waiting entries stay at the journal's name, for the first open that can reach and
        // write their folders; a settled journal's stay settled and never put anything back.
        if (!waitingEntries.empty()) {
            journal.entries = std::move(waitingEntries);
            journal.waitsForFiles = true;
            writeJournal(journal, path);
        } else if (path != settledPath && QFileInfo::exists(path)) {
            // Also a journal found under another name than its operation's.
            journals_.remove(path);
        }
    } catch (const FileOperationError &error) {
        throw WriteRotationError::other(error.description());
    }
    return recovery;
}

std::vector<WriteRotationRecovery> WriteRotationService::recover(const std::optional<QUrl> &openedCatalog)
{
    const WriteRotationGuard guard;
    std::vector<WriteRotationRecovery> recoveries;
    // One journal that cannot be settled holds back no other: each one's failure is its own.
    for (const QString &path : pendingJournalPaths()) {
        try {
            recoveries.push_back(recoverJournal(path, openedCatalog));
        } catch (const WriteRotationError &error) {
            WriteRotationRecovery failed;
            failed.failure = error.description();
            recoveries.push_back(std::move(failed));
        }
    }
    return recoveries;
}

} // namespace pondlark
