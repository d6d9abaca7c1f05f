// Writes the catalog's turns into the originals' orientation tags and settles what an interrupted
// run left. Every step is durable before the journal records it, and the journal before the
// first file is touched: a byte-for-byte backup of each original, a staged copy that carries the
// new tag, and a rename of that copy over the original (or, where the original's folder is not
// writable or other names share the file, an overwrite of its bytes). The next open finishes or
// undoes each file the journal names. Backups are never removed.
#pragma once

#include "maintenance/OperationJournalStore.h"
#include "maintenance/WriteRotationRecords.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pondlark {

// The backup folder name of a run, "yyyyMMdd'T'HHmmss" in the local time zone.
QString writeRotationBackupTimestamp(CatalogTime time);

class WriteRotationService {
public:
    // Thrown by a hook (tests only): the run stops at once and leaves journal, backups and staged
    // copies exactly as a crash there would.
    struct SimulatedCrash : std::runtime_error {
        SimulatedCrash() : std::runtime_error("simulated crash") {}
    };
    struct Hooks {
        std::function<void(const QString &originalPath)> beforeStage;
        std::function<void(const QString &originalPath)> beforeReplace;
    };
    struct RunOptions {
        QString backupFolderName;
        std::optional<QUrl> catalogURL;
        int maxConcurrentFiles = 2;
        std::function<bool()> isStopRequested;
        Hooks hooks;
        // On a worker's thread after each written file, with the number written so far.
        std::function<void(int)> progress;
    };
    struct BackupPlan {
        WriteRotationBackupLocation location = WriteRotationBackupLocation::besideOriginals;
        std::vector<QString> folders;
        std::map<Uuid, QString> backupPaths;
    };

    // Whether a run re-encodes only the journal entry that changed (the default) or every entry at
    // each update; the journal's bytes are the same.
    static void setReencodesOnlyChangedEntries(bool onlyChanged);
    // Whether a run makes a HEIF file's thumbnail from the picture its check decoded (the default)
    // or decodes the staged copy again for it; the thumbnail's bytes are the same.
    static void setMakesThumbnailsFromTheCheck(bool fromCheck);

    // The folders of the program's data ("Rotation Operations", "Backups") unless given. Makes the
    // journal folder; throws WriteRotationError when it cannot.
    // The renames' journals (by default in their own folder of the program's data) are read by the
    // check before a run.
    explicit WriteRotationService(std::optional<QString> journalFolder = std::nullopt,
                                  std::optional<QString> backupFolder = std::nullopt,
                                  std::optional<QString> renameJournalFolder = std::nullopt);
    static QString defaultJournalFolder();

    const QString &journalFolder() const { return journals_.folder(); }
    const QString &applicationSupportBackups() const { return backups_; }

    // Asks only whether names exist.
    BackupPlan planBackups(const std::vector<WriteRotationCandidate> &candidates, const QString &folderName) const;
    // In ascending path order; throws WriteRotationError when the folder cannot be listed.
    std::vector<QString> pendingJournalPaths() const;
    QString journalPath(const Uuid &operationID) const { return journals_.journalPath(operationID); }
    void writeJournal(const WriteRotationJournal &journal, const QString &path) const;
    void writeJournalText(const QByteArray &text, const QString &path) const;
    WriteRotationJournal readJournal(const QString &path) const;
    // A missing journal is no failure.
    void deleteJournal(const Uuid &operationID) const;

    static QString sha256OfFile(const QString &path);

    // Blocks its (background) caller until every file is settled. Throws WriteRotationError when
    // the run cannot start or its last journal cannot be written, SimulatedCrash from a hook.
    WriteRotationOutcome write(const std::vector<WriteRotationCandidate> &candidates, const RunOptions &options);

    struct UndoOutcome {
        // The items whose originals are back as they were before the run.
        std::vector<Uuid> restored;
        // Files changed since the run wrote them, or whose backup is gone: left alone, with why.
        std::vector<std::pair<WriteRotationWrittenFile, QString>> leftAlone;
        std::optional<WriteRotationFailure> failure;
        // The undo's journal, which waits for the catalog's save; none when no file was touched.
        std::optional<Uuid> journalOperationID;
    };
    // Puts every written file that still holds exactly the bytes the run wrote back from the
    // run's backup, under a journal of its own written before the first file is touched. Blocks
    // its (background) caller; throws WriteRotationError when it cannot start.
    UndoOutcome undoWrite(const std::vector<WriteRotationWrittenFile> &written, const Uuid &undoneRun,
                          const std::optional<QUrl> &catalogURL, const Hooks &hooks = {});

    // The run's own rollback of one original, in the process that changed it: only from a backup
    // that holds exactly the bytes the run recorded and only into the file the run changed (the
    // original or its staged copy, by device and inode); an original that holds its backup's bytes
    // already is left alone. Throws restoreFailed; the caller holds the process guard. A recovery
    // after a crash goes by bytes instead.
    void restoreFromBackup(const WriteRotationJournalEntry &entry) const;

    // Settles every pending journal, in path order, under the process guard, each on its own: one
    // that cannot be settled is named in its recovery and holds no other back. The completed entries
    // of a journal are for its own catalog: while another existing catalog is named, the journal
    // stays with only those entries, for that catalog's open to take. An entry whose folder is
    // away, or whose file cannot be written back, waits in the journal for the first open that
    // can reach and write it. Throws WriteRotationError.
    std::vector<WriteRotationRecovery> recover(const std::optional<QUrl> &openedCatalog);

private:
    struct Run;
    struct PreparedFile;
    struct StateChange {
        std::size_t index = 0;
        WriteRotationEntryState state = WriteRotationEntryState::planned;
        std::function<void(WriteRotationJournalEntry &)> change;
    };
    PreparedFile prepareFile(Run &run, std::size_t index, const WriteRotationCandidate &candidate);
    static std::optional<std::pair<std::size_t, QString>> placeBackups(std::vector<PreparedFile> &files);
    void writeBatch(Run &run, std::vector<PreparedFile> &batch, const std::vector<WriteRotationCandidate> &candidates,
                    const std::function<void(std::size_t, const std::exception &)> &fail);
    // The changes of the files in flight in one synced update of the journal.
    void recordStates(Run &run, const std::vector<StateChange> &changes);
    void stageCopy(const WriteRotationJournalEntry &entry, const QString &source,
                   const std::function<void(const QString &staged)> &finish, bool synced) const;
    WriteRotationRecovery recoverJournal(const QString &path, const std::optional<QUrl> &openedCatalog);
    WriteRotationCompletedEntry completedEntry(const WriteRotationJournalEntry &entry, bool withFileFacts,
                                               const std::optional<QString> &knownSHA256) const;
    // The one check of the operations on originals, for the run's journal about to be written.
    void refuseIfPending(const WriteRotationJournal &journal, const std::optional<Uuid> &undoing = std::nullopt) const;
    void undoFile(Run &run, std::size_t index);
    // The staged copy's bytes and identity as staged records them.
    void beginReplacing(Run &run, std::size_t index, const WriteRotationJournalEntry &staged);
    void replaceWithStaged(const WriteRotationJournalEntry &entry);
    // The run's first journal, written under the start lock once the one check let it start.
    void startJournal(Run &run, const std::optional<Uuid> &undoing = std::nullopt);
    // The last journal, holding the entries that left planned; removed when none did. Whether a
    // journal stays.
    bool finishJournal(Run &run);
    // The names this program gives an entry's staged copy and partial backup, in the folders it
    // puts them in; recovery touches nothing else a journal names.
    bool namesOwnFiles(const WriteRotationJournal &journal, const WriteRotationJournalEntry &entry) const;

    OperationJournalStore journals_;
    QString backups_;
    QString renameJournals_;
    std::mutex journalLock_;
};

// The one process-wide guard of runs, recoveries and journal deletions: a second caller is
// refused at once (operationInProgress), never kept waiting.
class WriteRotationGuard {
public:
    WriteRotationGuard();
    ~WriteRotationGuard();
    WriteRotationGuard(const WriteRotationGuard &) = delete;
    WriteRotationGuard &operator=(const WriteRotationGuard &) = delete;
};

} // namespace pondlark
