// The one engine of the operations on originals (batch renames and their undo, written rotation):
// the journals of every kind read as one record, the one check before an operation starts, the
// one reconciliation a catalog's open calls and the one finish after its save.
//
// The check asks one question: is an operation pending on any of these files, or unfinished in
// this catalog? A journal of another catalog on other files never refuses work; a journal that
// cannot be read, or names no catalog, refuses every operation, since nothing tells which files
// it holds. The check and the writing of the new journal happen under one process-wide lock, so
// two operations starting at once on other threads see each other.
#pragma once

#include "maintenance/BatchOriginalRenameService.h"
#include "maintenance/OperationJournal.h"
#include "maintenance/OperationJournalStore.h"

#include <QString>
#include <QUrl>

#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pondlark {

// Where each kind keeps its journals: "Rename Operations" and "Rotation Operations" in the
// program's data folder unless a test gives others.
struct OperationJournalFolders {
    QString renames;
    QString rotations;
    // Where a rotation keeps the backups and staged copies of files it writes in place: the
    // program's own unless a test gives another.
    std::optional<QString> rotationBackups = std::nullopt;
    static OperationJournalFolders defaults();
};

// A catalog kept in a legacy JSON file holds neither the fingerprints a change of its originals
// leaves in its records nor a package open that settles the change's journal: the commands that
// change originals ask for a package first.
bool isKeptInLegacyJSON(const std::optional<QUrl> &savedCatalogURL);

class OriginalOperations {
public:
    explicit OriginalOperations(OperationJournalFolders folders = OperationJournalFolders::defaults());

    const OperationJournalFolders &folders() const { return folders_; }

    struct Listing {
        // Both kinds, renames first, each in path order.
        std::vector<OperationJournal> journals;
        // Journals that cannot be read, with the kind their folder keeps and the reason.
        struct Unreadable {
            QString path;
            bool isRename = false;
            QString reason;
        };
        std::vector<Unreadable> unreadable;
    };
    // A folder that cannot be listed throws FileOperationError.
    Listing pending() const;
    // Whether any journal is there, read or not: nothing to check when none is.
    bool anyPending() const;

    struct Refusal {
        QString journalPath;
        bool isRename = false;
        // It cannot be read: nothing tells what settles it.
        bool isUnreadable = false;
        // The catalog whose save or open settles it, when it names one.
        std::optional<QUrl> catalogURL;
        // A journal that waits for its files (a rotation's entries kept by a recovery for a later
        // open, a rename whose folders are away): the folders, which only an open that can reach
        // and write them settles; no save does.
        std::vector<QString> waitsFor;
        // That catalog's file name, for a sentence that names it briefly.
        std::optional<QString> catalogName() const;
        // What settles it, as the clause of a refusal: the save of its catalog (or, for a rename,
        // its open), the next open of a catalog, which settles or sets aside a journal that no
        // session waits on, or for a journal that waits for its files, an open that can reach and
        // write their folders.
        QString settledBy() const;
        // The sentence of a refusal by a journal that cannot be read, naming its kind.
        QString unreadableText() const;
    };
    // The one check; the caller holds startLock() from it until its own journal is written.
    // The journal of the operation being undone, when one is, does not count.
    std::optional<Refusal> refusal(const std::vector<OperationJournal::File> &files, const OperationCatalog &catalog,
                                   const std::optional<Uuid> &undoing = std::nullopt) const;
    static std::mutex &startLock();

    // A journal set aside, by this open or an earlier one, that no window has shown yet.
    struct UntoldJournal : OperationJournalStore::Untold {
        bool isRename = false;
        // What the journal itself names, read as its kind's recovery reads it, where no note of its
        // own says what its open said: every file it names with where it lies, or why it cannot
        // be read.
        std::optional<QString> journalNames;
        // The journal as listed in store, read for what it names when its note cannot say.
        static UntoldJournal read(OperationJournalStore::Untold listed, bool isRename,
                                  const OperationJournalStore &store);
        // The clause an open adds for it: what its open said, and where it lies.
        QString sentence() const;
    };
    // The most an open tells at once; the others wait for the opens after it.
    static constexpr std::size_t untoldPerOpen = 10;

    // What the open of a catalog settled: renames of this catalog reconciled with the paths it
    // records, then every rotation journal recovered. Each kind's failure is its own text. After
    // them, the journals of both kinds set aside and not yet shown, this open's among them.
    struct OpenReconciliation {
        BatchOriginalRenameService::ReconciliationResult rename =
            BatchOriginalRenameService::ReconciliationResult::none;
        std::optional<QString> renameError;
        std::vector<WriteRotationRecovery> rotations;
        std::optional<QString> rotationError;
        std::vector<UntoldJournal> untold;
        std::size_t moreUntold = 0;
        std::optional<QString> untoldError;
    };
    // Blocks its (background) caller.
    OpenReconciliation reconcileAtOpen(const QUrl &catalogURL,
                                       const std::unordered_map<Uuid, QUrl> &recordedPaths) const;

    // What a save settled: the pending rename finalized, the journals of the rotation runs the
    // save recorded removed. Each kind's failure is its own text; the first rotation failure
    // leaves the later journals for a later open.
    struct SaveFinish {
        bool renameFinalized = false;
        std::optional<QString> renameError;
        std::optional<QString> rotationError;
    };
    SaveFinish finishAfterSave(const std::optional<BatchRenamePlan> &pendingRename,
                               const std::vector<Uuid> &rotationJournals) const;

    // Once a window has shown what an open said of them; FileOperationError when it cannot be
    // recorded, and they are told again.
    void markTold(const std::vector<UntoldJournal> &journals) const;

private:
    OperationJournalFolders folders_;
};

} // namespace pondlark
