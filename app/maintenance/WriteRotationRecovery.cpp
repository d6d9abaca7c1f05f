// What the next open does with a journal an interrupted run or undo left: each file finished or
// put back from its backup by what its bytes are, and only through the names the run gives its
// own files.
#include "maintenance/WriteRotationService.h"

#include "maintenance/FileOperationError.h"
#include "maintenance/OperationJournal.h"
#include "maintenance/OriginalOperations.h"
#include "maintenance/WriteRotationServiceParts.h"
#include "platform/DurableFileWrites.h"
#include "platform/FileValues.h"
#include "platform/OrientationTag.h"
#include "platform/WriteCheckpoint.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>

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
    const std::optional<OperationFileIdentity> now = OperationFileIdentity::of(entry.filePath);
    if (!now)
        return QStringLiteral("the original is no longer there");
    if (!entry.identity && !entry.stagedIdentity)
        return QStringLiteral("the journal does not record which file the write changed");
    if ((entry.identity && *entry.identity == *now) || (entry.stagedIdentity && *entry.stagedIdentity == *now))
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

// The backup's bytes over the original, once both are known to be the run's.
void copyBackupOver(const WriteRotationJournalEntry &entry)
{
    const QString &original = entry.filePath;
    try {
        if (entry.inPlace) {
            copyContentsInPlace(original, entry.backupPath, WriteCheckpoint::rotationInPlaceWriting,
                                WriteCheckpoint::rotationInPlaceCopying);
            return;
        }
        const QString temporary = restoreCopyPath(entry);
        try {
            {
                const Descriptor to(openOrThrow(temporary, O_WRONLY | O_CREAT | O_EXCL));
                const Descriptor from(openOrThrow(entry.backupPath, O_RDONLY));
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
    copyBackupOver(entry);
}

bool WriteRotationService::namesOwnFiles(const WriteRotationJournal &journal, const WriteRotationJournalEntry &entry) const
{
    const auto isOwnName = [](const QString &name, QStringView prefix) {
        if (!name.startsWith(prefix) || !name.endsWith(u".tmp"))
            return false;
        const QString identifier = name.mid(prefix.size(), name.size() - prefix.size() - 4);
        const auto parsed = Uuid::parse(identifier.toStdString());
        return parsed && QString::fromStdString(parsed->uuidString()) == identifier;
    };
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
    return isOwnName(staged.fileName(), u".pondlark-rotation-") &&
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
    // The bytes the operation puts there.
    finished,
    // The bytes it found there when it began.
    untouched,
    // A beginning of the bytes its own overwrite in place, or its own restore, copies: a kill cut
    // that copy, and only the operation can have left it.
    cutByItsCopy,
    // Anything else: another program's bytes, the operation's file edited since, nothing, a link.
    other,
};

FoundFile foundAt(const WriteRotationJournal &journal, const WriteRotationJournalEntry &entry)
{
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
    return FoundFile::other;
}

// Why a file at the name that is not what the operation left is left alone.
QString whyLeftAlone(const QString &path)
{
    const QFileInfo file(path);
    if (file.isSymLink())
        return QStringLiteral("it is a link now");
    if (!file.exists())
        return QStringLiteral("the original is no longer there");
    return QStringLiteral("another program changed it after the write was interrupted");
}

// A file another program left at the name that carries the orientation written is taken as the
// written one, since that is what its catalog record must know; a link is never followed.
bool carriesOrientation(const QString &path, int orientation)
{
    const QFileInfo file(path);
    return file.isFile() && !file.isSymLink() && !OrientationTag::verify(path, orientation);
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
    std::vector<WriteRotationJournalEntry> retriedEntries;
    QStringList failures;
    const auto damage = [&](const WriteRotationJournalEntry &entry, const QString &reason) {
        recovery.damaged.push_back({entry.filePath, reason, entry.backupPath});
        damagedEntries.push_back(entry);
    };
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
    const auto removeOwnFiles = [&](const WriteRotationJournalEntry &entry) {
        // Only the staged copy, partial backup and restore copy this run made can be at their
        // names (O_EXCL).
        for (const QString &ownFile : {entry.stagedPath, partialBackupPath(entry), restoreCopyPath(entry)})
            if (!QFileInfo(ownFile).isSymLink())
                removeOwnFile(ownFile);
    };
    for (const WriteRotationJournalEntry &entry : journal.entries) {
        // A journal is found where anything may have been left: it removes and restores only
        // through the names the run itself gives its files.
        if (!namesOwnFiles(journal, entry)) {
            damage(entry, QStringLiteral("the journal names files Pondlark does not make"));
            continue;
        }
        const bool started = entry.state == WriteRotationEntryState::replacing || entry.state == WriteRotationEntryState::done;
        if (!started) {
            removeOwnFiles(entry);
            continue;
        }
        // A settled journal was found finished before and waits for its catalog's save; it never
        // puts anything back. A file edited elsewhere since is judged by the tag it carries, as it
        // would be before it was settled, and its record takes the file as it is now.
        if (journal.settled) {
            removeOwnFiles(entry);
            if (holdsStagedBytes(entry))
                complete(entry, Bytes{entry.stagedSize, entry.stagedSHA256});
            else if (carriesOrientation(entry.filePath, entry.newOrientation))
                complete(entry, std::nullopt);
            continue;
        }
        // Judged before the staged copy goes: a cut overwrite in place is told from it, and it
        // stays until the copy over the cut file is whole, for a recovery killed meanwhile.
        const FoundFile found = foundAt(journal, entry);
        if (found != FoundFile::cutByItsCopy)
            removeOwnFiles(entry);
        if (found == FoundFile::finished) {
            complete(entry, Bytes{entry.stagedSize, entry.stagedSHA256});
            continue;
        }
        // A run's untouched original keeps its bytes and dates, and its record its turn. An undo
        // is only ever finished, over nothing but the bytes the run wrote or its own cut copy.
        const bool putBack = found == FoundFile::cutByItsCopy || (journal.undoes && found == FoundFile::untouched);
        if (found == FoundFile::untouched && !putBack)
            continue;
        if (!putBack) {
            // Whatever else is at the name is not the operation's to overwrite. A journal written
            // before the staged bytes were recorded, and a file changed by someone else after the
            // run, are judged by the tag; anything else is named and left alone.
            if (carriesOrientation(entry.filePath, entry.newOrientation))
                complete(entry, std::nullopt);
            else
                damage(entry, whyLeftAlone(entry.filePath));
            continue;
        }
        const QFileInfo backup(entry.backupPath);
        if (!backup.exists() || backup.isSymLink()) {
            damage(entry, QStringLiteral("backup is missing at ") + entry.backupPath);
            continue;
        }
        if (const std::optional<QString> why = distrustedBackup(entry)) {
            damage(entry, *why);
            continue;
        }
        try {
            copyBackupOver(entry);
        } catch (const WriteRotationError &error) {
            // A copy that failed (a full disk) is tried again at the next open.
            failures << error.description();
            retriedEntries.push_back(entry);
            continue;
        }
        removeOwnFiles(entry);
        recovery.restored.push_back(entry.filePath);
        if (journal.undoes)
            complete(entry, Bytes{entry.originalSize, entry.originalSHA256});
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
        // saved: corrections that live only in a session are made again at the next open.
        if (keepsCompleted) {
            WriteRotationJournal settled = journal;
            settled.settled = true;
            settled.entries = std::move(completedEntries);
            if (!retriedEntries.empty())
                settled.operationID = Uuid::random();
            settledPath = journals_.journalPath(settled.operationID);
            writeJournal(settled, settledPath);
            recovery.settledJournal = settled.operationID;
            recovery.keptForItsCatalog = forAnotherCatalog;
        }
        if (!retriedEntries.empty()) {
            journal.entries = std::move(retriedEntries);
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
