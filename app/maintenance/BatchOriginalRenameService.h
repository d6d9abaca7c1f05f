// Renames originals and their XMP sidecars for a plan: every file checked first, a journal synced
// to the disk before the first move, two phases through temporary names beside the files (so names
// may swap or shift), everything moved back when a move fails, and the journal kept until the
// catalog records the change. A journal left by a crash is enough to find every file again.
//
// The guarded operations run synchronously on the caller's thread (callers use background tasks),
// one at a time in the process: a second one fails at once with operationInProgress.
#pragma once

#include "maintenance/BatchRenameJournal.h"
#include "maintenance/BatchRenameRecords.h"
#include "maintenance/OperationJournalStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

class BatchOriginalRenameService {
public:
    // Moves one file, never replacing what is at the destination; throws FileOperationError.
    using MoveOperation = std::function<void(const QUrl &from, const QUrl &to)>;
    enum class ReconciliationResult { none, restoredOldPaths, acknowledgedNewPaths };
    using ReservedKeys = std::unordered_set<QString>;

    // The journal folder (by default "Rename Operations" in the program's data folder) is made with
    // the folders above it; its failure throws and no service is made.
    // Temporary names take new random identifiers; a test may hand out its own.
    // The written rotation's journals (by default in their own folder of the program's data) are
    // read by the check before a run.
    // The clock (nanoseconds since 1970, by default the system's) tells how long ago a source last
    // changed when it is planned; a test may set it ahead.
    using Clock = std::function<std::int64_t()>;
    explicit BatchOriginalRenameService(std::optional<QString> journalDirectory = std::nullopt,
                                        MoveOperation moveOperation = {},
                                        std::function<Uuid()> temporaryIdentifiers = {},
                                        std::optional<QString> rotationJournalDirectory = std::nullopt,
                                        Clock clock = {});
    // Speed switch, on by default: a run takes a source as unchanged since its plan without reading
    // it again when lstat describes it exactly as when its fingerprint was read, to the nanosecond
    // of its last change, and that change lay well before the plan on a file system that keeps
    // such times (the planner sets readUnder only then). Off, every source is read again.
    // Process-wide; for benchmarks.
    static void setTrustsUnchangedSources(bool on);
    static QString defaultJournalDirectory();
    // moveWithoutReplacing: never a plain rename or a copy; another file system fails the move.
    static void defaultMove(const QUrl &from, const QUrl &to);
    static void defaultMove(const QByteArray &from, const QByteArray &to);

    const QString &journalDirectory() const { return store_.folder(); }

    // Planning (not guarded, any thread).
    BatchRenamePlan makePlan(const BatchRenameRequest &request) const;
    static void validateRenameTemplateTokens(const QString &nameTemplate);
    static void validateGeneratedFilename(const QString &name);
    // A regular file that opens for reading; a missing file throws the system's error.
    static bool isReadableOriginal(const QUrl &url);

    // The guarded operations.
    BatchRenamePlan execute(const BatchRenamePlan &plan, const std::optional<QUrl> &catalogURL) const;
    // Puts a finalized rename back under a journal of kind undo that names the catalog and the
    // reversed references and stays until the catalog is saved; returns the reversed plan.
    BatchRenamePlan undo(const BatchRenamePlan &plan, const std::optional<QUrl> &catalogURL) const;
    void finalize(const BatchRenamePlan &plan) const;
    // Rolls back the journal of the operation given (by default the first journal of the folder);
    // false when there is none.
    bool recoverInterrupted(const std::optional<Uuid> &operationID = std::nullopt) const;
    // Every journal of the catalog (matched by its package's identity or its URL) in path order.
    // A journal it cannot settle whole (a file not found by its identity or whose old name is
    // taken, a catalog recording a mix of names, a journal that does not read) is set aside once it
    // has done what it can: the one unsettled error names every file left alone and why, and the
    // journal holds nothing back from then on.
    ReconciliationResult reconcile(const QUrl &catalogURL, const std::unordered_map<Uuid, QUrl> &recordedPaths) const;

    // The steps, for the planner, the operations and their tests.
    std::optional<BatchRenameMove> prepareMove(const QUrl &source, const QUrl &destination, bool isSidecar,
                                               ReservedKeys &reserved) const;
    QUrl reserveTemporaryURL(const QUrl &url, ReservedKeys &reserved) const;
    static BatchRenameFingerprint makeFingerprint(const QUrl &url);
    static bool fileMatchesFingerprint(const QUrl &url, const BatchRenameFingerprint &fingerprint);
    std::vector<QUrl> journalURLs() const;
    QUrl journalURL(const Uuid &operationID) const;
    void writeJournal(const BatchRenameJournal &journal, const QUrl &url) const;
    BatchRenameJournal readJournal(const QUrl &url) const;
    void runJournal(const BatchRenameJournal &journal, bool keepJournal) const;
    std::optional<QUrl> entryMatchingName(const QUrl &url) const;
    QUrl locateMovedFile(const BatchRenameMove &move) const;
    void verifyMoveLocations(const std::vector<BatchRenameMove> &moves) const;
    void rollBackMoves(const std::vector<BatchRenameMove> &moves) const;

private:
    struct Located {
        QUrl place;
        // A second name of the same file that a move by link and unlink left behind.
        std::optional<QUrl> extraLink;
    };
    Located locate(const BatchRenameMove &move) const;
    void move(const QUrl &from, const QUrl &to) const;
    // The same with the two paths already in the file system's bytes, for the default move.
    void move(const QUrl &from, const QUrl &to, const QByteArray &fromPath, const QByteArray &toPath) const;
    void removeJournal(const QUrl &url, const std::vector<BatchRenameMove> &moves) const;
    // The journal of a rename or undo that the saved catalog records.
    void retireRecordedRename(const QUrl &url, const BatchRenameJournal &journal) const;
    // The moves whose files can go back to their old names; the others, with why, in leftAlone.
    std::vector<BatchRenameMove> restorableMoves(const std::vector<BatchRenameMove> &moves,
                                                 QStringList &leftAlone) const;
    // A move whose file is not found, named where something is.
    QString whereNothingWasFound(const BatchRenameMove &move) const;
    // The files of the journal found under their temporary names, each with its old name.
    QStringList temporaryNamesHeld(const BatchRenameJournal &journal) const;
    // The one way a rename's journal leaves the pending ones: set aside, with what it left.
    BatchRenameError setAside(const QString &what, const QUrl &url) const;
    // Sets aside and throws, before anything moves, a journal with a move the planner never makes.
    void refuseUnplannedMoves(const QUrl &url, const BatchRenameJournal &journal) const;
    // The folders of its files that are away, each said with why.
    QStringList awayFolders(const BatchRenameJournal &journal) const;
    // The one check of the operations on originals, for the journal about to be written.
    void refuseIfPending(const BatchRenameJournal &journal) const;
    // Every file found by its identity goes back to its old name; the journal is removed, or set
    // aside with the unsettled error when a file was left alone.
    ReconciliationResult restoreOldNames(const QUrl &url, const BatchRenameJournal &journal) const;
    ReconciliationResult reconcileJournal(const QUrl &url, const BatchRenameJournal &journal,
                                          const std::unordered_map<Uuid, QUrl> &recordedPaths) const;

    OperationJournalStore store_;
    QString rotationJournals_;
    // Empty for the default move.
    MoveOperation moveOperation_;
    std::function<Uuid()> temporaryIdentifiers_;
    Clock clock_;
};

} // namespace pondlark
