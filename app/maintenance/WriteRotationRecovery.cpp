// What the next open does with a journal an interrupted run or undo left: each file finished or
// put back from its backup by what its bytes are, and only through the names the run gives its
// own files.
#include "maintenance/WriteRotationService.h"

#include "maintenance/FileOperationError.h"
#include "maintenance/OperationJournal.h"
#include "maintenance/WriteRotationServiceParts.h"
#include "platform/DurableFileWrites.h"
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

} // namespace writerotation

using namespace writerotation;

void WriteRotationService::restoreFromBackup(const WriteRotationJournalEntry &entry) const
{
    const QString &original = entry.filePath;
    const QFileInfo backup(entry.backupPath);
    if (!backup.exists() || backup.isSymLink())
        throw WriteRotationError::restoreFailed(original, QStringLiteral("backup is missing at ") + entry.backupPath);
    if (entry.originalSHA256 && sha256OfFile(entry.backupPath) != *entry.originalSHA256)
        throw WriteRotationError::restoreFailed(original, QStringLiteral("backup does not match the journal"));
    if (holdsOriginalBytes(entry))
        return;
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
    for (const WriteRotationJournalEntry &entry : journal.entries) {
        // A journal is found where anything may have been left: it removes and restores only
        // through the names the run itself gives its files.
        if (!namesOwnFiles(journal, entry)) {
            recovery.damaged.push_back(entry.filePath);
            damagedEntries.push_back(entry);
            continue;
        }
        const FileOrientation orientation = fileOrientationFromEXIF(entry.newOrientation);
        // Only the staged copy, partial backup and restore copy this run made can be at their
        // names (O_EXCL).
        for (const QString &own : {entry.stagedPath, partialBackupPath(entry), restoreCopyPath(entry)})
            if (!QFileInfo(own).isSymLink())
                removeOwnFile(own);
        if (entry.state != WriteRotationEntryState::replacing && entry.state != WriteRotationEntryState::done)
            continue;
        // An undo is only ever finished: the backup holds the bytes it puts back.
        if (journal.undoes && entry.state == WriteRotationEntryState::replacing && !isWritten(entry))
            restoreFromBackup(entry);
        if (journal.undoes || isWritten(entry)) {
            recovery.completed.push_back({entry.itemID, entry.filePath, orientation, entry.catalogRotation,
                                          entry.flippedHorizontally, entry.flippedVertically});
            WriteRotationJournalEntry completed = entry;
            completed.state = WriteRotationEntryState::done;
            completedEntries.push_back(completed);
        } else {
            restoreFromBackup(entry);
            recovery.restored.push_back(entry.filePath);
        }
    }
    // Another catalog that still exists needs the corrections of its completed entries.
    const bool forAnotherCatalog = !recovery.forOpenedCatalog && journal.catalogURL &&
                                   QFileInfo::exists(journal.catalogURL->toLocalFile());
    std::vector<WriteRotationJournalEntry> kept = damagedEntries;
    if (forAnotherCatalog && !completedEntries.empty()) {
        kept.insert(kept.end(), completedEntries.begin(), completedEntries.end());
        recovery.keptForItsCatalog = true;
    }
    if (!kept.empty()) {
        journal.entries = std::move(kept);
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
