// The finish of a rename or an undo the saved catalog records: its files stay where they are, one
// still under its temporary name takes its new name, and the journal goes.
#include "maintenance/BatchOriginalRenameService.h"
#include "maintenance/BatchRenameServiceParts.h"


namespace pondlark {

using namespace batchrename;

void BatchOriginalRenameService::finalize(const BatchRenamePlan &plan) const
{
    BatchRenameOperationState::runGuarded([&] {
        if (!plan.journalOperationID)
            throw BatchRenameError::invalidJournal(QStringLiteral("completed plan has no journal identifier"));
        const QUrl url = journalURL(*plan.journalOperationID);
        const BatchRenameJournal journal = readJournal(url);
        if (journal.operationID != *plan.journalOperationID)
            throw BatchRenameError::invalidJournal(QStringLiteral("operation identifier mismatch"));
        retireRecordedRename(url, journal);
    });
}

void BatchOriginalRenameService::retireRecordedRename(const QUrl &url, const BatchRenameJournal &journal) const
{
    // The saved catalog records the new names: whatever became of a file since (written into,
    // replaced, moved away) is no longer the rename's to settle. Only a file under its hidden
    // temporary name, which nothing but the journal records, still needs it: it takes the new name
    // the catalog records.
    for (const BatchRenameMove &step : journal.moves) {
        if (!hasRecordedIdentity(nativePath(step.temporary), step.fingerprint))
            continue;
        if (somethingExists(step.destination))
            throw BatchRenameError::invalidJournal(QStringLiteral("new name is taken: ") + filePath(step.destination) +
                                                   QStringLiteral("; the file stays at its temporary name ") +
                                                   filePath(step.temporary));
        move(step.temporary, step.destination);
    }
    removeJournal(url, journal.moves);
}

} // namespace pondlark
