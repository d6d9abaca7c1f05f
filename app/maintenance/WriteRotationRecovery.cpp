// What the next open does with a journal an interrupted run or undo left: each file finished or
// put back from its backup by what its bytes are, and only through the names the run gives its
// own files.
#include "maintenance/WriteRotationService.h"

#include "maintenance/FileOperationError.h"
#include "maintenance/OperationJournal.h"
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

std::optional<QString> distrustedRestore(const WriteRotationJournalEntry &entry)
{
    if (const std::optional<QString> why = distrustedBackup(entry))
        return why;
    return distrustedOriginal(entry);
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

WriteRotationRecovery WriteRotationService::recoverJournal(const QString &path, const std::optional<QUrl> &openedCatalog)
{
    WriteRotationJournal journal = readJournal(path);
    WriteRotationRecovery recovery;
    recovery.catalogURL = journal.catalogURL;
    const OperationCatalog own{journal.catalogURL, journal.catalogIdentity};
    const OperationCatalog opened = OperationCatalog::at(openedCatalog);
    recovery.forOpenedCatalog = !own.isKnown() || own.isSameAs(opened);
    recovery.undoesWrite = journal.undoes.has_value();
    std::vector<WriteRotationJournalEntry> completedEntries;
    std::vector<WriteRotationJournalEntry> damagedEntries;
    const auto damage = [&](const WriteRotationJournalEntry &entry, const QString &reason) {
        recovery.damaged.push_back({entry.filePath, reason});
        damagedEntries.push_back(entry);
    };
    for (const WriteRotationJournalEntry &entry : journal.entries) {
        // A journal is found where anything may have been left: it removes and restores only
        // through the names the run itself gives its files.
        if (!namesOwnFiles(journal, entry)) {
            damage(entry, QStringLiteral("the journal names files Pondlark does not make"));
            continue;
        }
        // Only the staged copy, partial backup and restore copy this run made can be at their
        // names (O_EXCL).
        for (const QString &ownFile : {entry.stagedPath, partialBackupPath(entry), restoreCopyPath(entry)})
            if (!QFileInfo(ownFile).isSymLink())
                removeOwnFile(ownFile);
        if (entry.state != WriteRotationEntryState::replacing && entry.state != WriteRotationEntryState::done)
            continue;
        // With the staged copy's bytes on record only exactly those bytes are written (a kill while
        // bytes were overwritten in place leaves a file cut short whose tag still reads right). A
        // settled journal was found finished before and waits for its catalog's save: a file that
        // no longer holds what was found is the user's now, and nothing is put back.
        const bool holdsStaged = holdsStagedBytes(entry);
        bool finished = holdsStaged;
        std::optional<QString> knownSHA256 = holdsStaged ? entry.stagedSHA256 : std::nullopt;
        if (!holdsStaged && !journal.settled) {
            // A journal written before the staged bytes were recorded, and a file changed by
            // someone else after the run recorded it done, are judged by the tag.
            const bool judgedByTag = !entry.stagedSize || !entry.stagedSHA256 || entry.state == WriteRotationEntryState::done;
            finished = judgedByTag && !OrientationTag::verify(entry.filePath, entry.newOrientation);
            // A run's file not written is put back; an undo is only ever finished, since the backup
            // holds the bytes it puts back. An original that still holds its backup's bytes was
            // never touched and is left with its dates.
            const bool putBack = !finished && (!journal.undoes || entry.state == WriteRotationEntryState::replacing);
            if (putBack && !holdsOriginalBytes(entry)) {
                requireBackup(entry);
                if (const std::optional<QString> why = distrustedRestore(entry)) {
                    damage(entry, *why);
                    continue;
                }
                copyBackupOver(entry);
                recovery.restored.push_back(entry.filePath);
            }
            if (journal.undoes && putBack) {
                finished = true;
                knownSHA256 = entry.originalSHA256;
            }
        }
        if (!finished)
            continue;
        recovery.completed.push_back(completedEntry(entry, recovery.forOpenedCatalog, knownSHA256));
        WriteRotationJournalEntry completed = entry;
        completed.state = WriteRotationEntryState::done;
        if (journal.undoes) {
            // The backup's bytes are what the original holds now.
            completed.stagedSize = entry.originalSize;
            completed.stagedSHA256 = entry.originalSHA256;
        }
        completedEntries.push_back(completed);
    }
    // Another catalog that still exists needs the corrections of its completed entries.
    const bool forAnotherCatalog = !recovery.forOpenedCatalog && journal.catalogURL &&
                                   QFileInfo::exists(journal.catalogURL->toLocalFile());
    // The completed entries stay, settled, until the catalog that takes their corrections is
    // saved: corrections that live only in a session are made again at the next open. The
    // damaged entries stay in the journal they came in, for the user.
    if (!completedEntries.empty() && (recovery.forOpenedCatalog || forAnotherCatalog)) {
        WriteRotationJournal settled = journal;
        settled.settled = true;
        settled.entries = std::move(completedEntries);
        if (!damagedEntries.empty())
            settled.operationID = Uuid::random();
        writeJournal(settled, journals_.journalPath(settled.operationID));
        recovery.settledJournal = settled.operationID;
        recovery.keptForItsCatalog = forAnotherCatalog;
        if (damagedEntries.empty())
            return recovery;
    }
    if (!damagedEntries.empty()) {
        journal.entries = std::move(damagedEntries);
        writeJournal(journal, path);
        return recovery;
    }
    try {
        journals_.remove(path);
    } catch (const FileOperationError &error) {
        throw WriteRotationError::other(error.description());
    }
    return recovery;
}

std::vector<WriteRotationRecovery> WriteRotationService::recover(const std::optional<QUrl> &openedCatalog)
{
    const WriteRotationGuard guard;
    std::vector<WriteRotationRecovery> recoveries;
    for (const QString &path : pendingJournalPaths())
        recoveries.push_back(recoverJournal(path, openedCatalog));
    return recoveries;
}

} // namespace pondlark
