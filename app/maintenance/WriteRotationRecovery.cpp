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

namespace writerotation {

bool isWritten(const WriteRotationJournalEntry &entry)
{
    const bool tagIsWritten = !OrientationTag::verify(entry.filePath, entry.newOrientation);
    if (!entry.stagedSize || !entry.stagedSHA256)
        return tagIsWritten;
    try {
        if (holdsBytes(entry.filePath, *entry.stagedSize, *entry.stagedSHA256))
            return true;
    } catch (const DurableFileError &) {
        return false;
    }
    return entry.state == WriteRotationEntryState::done && tagIsWritten;
}

bool holdsOriginalBytes(const WriteRotationJournalEntry &entry)
{
    try {
        return entry.originalSize && entry.originalSHA256 &&
               holdsBytes(entry.filePath, *entry.originalSize, *entry.originalSHA256);
    } catch (const DurableFileError &) {
        return false;
    }
}

bool holdsStagedBytes(const WriteRotationJournalEntry &entry)
{
    try {
        return entry.stagedSize && entry.stagedSHA256 && holdsBytes(entry.filePath, *entry.stagedSize, *entry.stagedSHA256);
    } catch (const DurableFileError &) {
        return false;
    }
}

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
    // A missing backup is the restore's own failure, which keeps the whole journal for the next open.
    const QFileInfo backup(entry.backupPath);
    if (!backup.exists() || backup.isSymLink())
        return std::nullopt;
    if (const std::optional<QString> why = distrustedBackup(entry))
        return why;
    return distrustedOriginal(entry);
}

} // namespace writerotation

using namespace writerotation;

bool WriteRotationService::restoreFromBackup(const WriteRotationJournalEntry &entry) const
{
    const QString &original = entry.filePath;
    const QFileInfo backup(entry.backupPath);
    if (!backup.exists() || backup.isSymLink())
        throw WriteRotationError::restoreFailed(original, QStringLiteral("backup is missing at ") + entry.backupPath);
    if (const std::optional<QString> why = distrustedBackup(entry))
        throw WriteRotationError::restoreFailed(original, *why);
    if (holdsOriginalBytes(entry))
        return false;
    if (const std::optional<QString> why = distrustedOriginal(entry))
        throw WriteRotationError::restoreFailed(original, *why);
    try {
        if (entry.inPlace) {
            copyContentsInPlace(original, entry.backupPath, WriteCheckpoint::rotationInPlaceWriting,
                                WriteCheckpoint::rotationInPlaceCopying);
            return true;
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
    return true;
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

// The file of a finished entry as it stands now, for its catalog record; for another catalog's
// journal, which corrects nothing here, the entry alone.
WriteRotationCompletedEntry WriteRotationService::completedEntry(const WriteRotationJournalEntry &entry,
                                                                 bool withFileFacts) const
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
        completed.sha256 = entry.stagedSHA256 && holdsStagedBytes(entry) ? *entry.stagedSHA256
                                                                         : DurableFiles::sha256OfFile(entry.filePath);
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
        bool finished = false;
        if (journal.settled) {
            // Found finished before, and waiting for its catalog's save: a file that no longer
            // holds what was found is the user's now, and nothing is put back.
            finished = holdsStagedBytes(entry);
        } else {
            finished = isWritten(entry);
            // A run's file not written is put back; an undo is only ever finished, since the backup
            // holds the bytes it puts back. An original that still holds its backup's bytes was
            // never touched and is left with its dates.
            const bool putBack = !finished && (!journal.undoes || entry.state == WriteRotationEntryState::replacing);
            if (putBack && !holdsOriginalBytes(entry)) {
                if (const std::optional<QString> why = distrustedRestore(entry)) {
                    damage(entry, *why);
                    continue;
                }
                if (restoreFromBackup(entry))
                    recovery.restored.push_back(entry.filePath);
            }
            if (journal.undoes && putBack)
                finished = true;
        }
        if (!finished)
            continue;
        recovery.completed.push_back(completedEntry(entry, recovery.forOpenedCatalog));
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
