// The run of a rename or of the undo of one: every source checked against its fingerprint while the
// journal is staged, the journal put in place under the start lock, then both phases of moves, and
// everything moved back when a move fails.
#include "maintenance/BatchOriginalRenameService.h"
#include "maintenance/BatchRenameServiceParts.h"

#include "maintenance/OriginalOperations.h"
#include "platform/ConcurrentChunks.h"
#include "platform/ConcurrentResult.h"
#include "platform/WriteCheckpoint.h"
#include "records/CatalogTime.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <vector>

namespace pondlark {

using namespace batchrename;

void BatchOriginalRenameService::runJournal(const BatchRenameJournal &journal, bool keepJournal) const
{
    // An empty journal would read back as invalid and block every later rename.
    if (journal.moves.empty())
        throw BatchRenameError::moveFailed(QStringLiteral("There are no files to rename."));
    // Asked before the sources are read and again, under the start lock, right before the journal
    // is written.
    refuseIfPending(journal);
    // The journal is written and synced under its temporary name while the sources are checked; it
    // takes its name only once they all passed.
    const QUrl url = journalURL(journal.operationID);
    const QByteArray encoded = journal.encoded();
    QFuture<OperationJournalStore::Staged> staging =
        QtConcurrent::run([&] { return store_.stage(filePath(url), encoded); });
    // A source unchanged since the plan read it is only looked at, on this thread: a look costs
    // less than handing it to the pool. Every other source is read whole, on the pool. The first
    // failure in list order is the one reported. The moves' paths are made here too, so that the
    // moves only move.
    std::vector<std::exception_ptr> failures(journal.moves.size());
    std::vector<NativeMove> paths(journal.moves.size());
    const bool trusts = trustsUnchangedSources();
    const auto checkTemporary = [&](std::size_t index) {
        if (somethingExists(paths[index].temporary))
            throw BatchRenameError::destinationExists(journal.moves[index].temporary);
    };
    std::vector<std::size_t> toRead;
    for (std::size_t index = 0; index < journal.moves.size(); ++index) {
        const BatchRenameMove &move = journal.moves[index];
        NativeMove &path = paths[index];
        try {
            path = {nativePath(move.source), nativePath(move.temporary), nativePath(move.destination)};
            if (trusts && move.readUnder && unchangedSince(path.source, *move.readUnder))
                checkTemporary(index);
            else
                toRead.push_back(index);
        } catch (...) {
            failures[index] = std::current_exception();
        }
    }
    forEachChunkOnPool(toRead.size(), 8, [&](std::size_t begin, std::size_t end) {
        for (std::size_t at = begin; at < end; ++at) {
            const std::size_t index = toRead[at];
            try {
                // A source that is gone counts as changed, as one with other bytes does.
                if (!matchesFingerprint(paths[index].source, journal.moves[index].fingerprint))
                    throw BatchRenameError::changed(journal.moves[index].source);
                checkTemporary(index);
            } catch (...) {
                failures[index] = std::current_exception();
            }
        }
    });
    std::optional<OperationJournalStore::Staged> staged;
    std::exception_ptr stagingFailure;
    try {
        staged = takeConcurrentResult(staging);
    } catch (...) {
        stagingFailure = std::current_exception();
    }
    for (const std::exception_ptr &failure : failures) {
        if (failure) {
            if (staged)
                store_.discard(*staged);
            std::rethrow_exception(failure);
        }
    }
    if (stagingFailure)
        std::rethrow_exception(stagingFailure);
    {
        const std::lock_guard starting(OriginalOperations::startLock());
        try {
            refuseIfPending(journal);
        } catch (...) {
            store_.discard(*staged);
            throw;
        }
        store_.commit(*staged);
    }
    WriteCheckpoints::reach(WriteCheckpoint::renameJournalWritten);
    try {
        for (std::size_t index = 0; index < journal.moves.size(); ++index)
            move(journal.moves[index].source, journal.moves[index].temporary, paths[index].source,
                 paths[index].temporary);
        for (std::size_t index = 0; index < journal.moves.size(); ++index)
            move(journal.moves[index].temporary, journal.moves[index].destination, paths[index].temporary,
                 paths[index].destination);
        WriteCheckpoints::reach(WriteCheckpoint::renameMovesFinished);
        if (keepJournal) {
            syncFolders(journal.moves);
            return;
        }
        removeJournal(url, journal.moves);
    } catch (const std::exception &error) {
        const QString operation = renameErrorDescription(error);
        try {
            rollBackMoves(journal.moves);
        } catch (const std::exception &rollback) {
            throw BatchRenameError::rollbackFailed(operation, renameErrorDescription(rollback), url);
        }
        try {
            removeJournal(url, journal.moves);
        } catch (const std::exception &removal) {
            throw BatchRenameError::rollbackFailed(operation, renameErrorDescription(removal), url);
        }
        throw BatchRenameError::moveFailed(QStringLiteral("The rename failed and was rolled back: ") + operation);
    }
}

BatchRenamePlan BatchOriginalRenameService::execute(const BatchRenamePlan &plan,
                                                    const std::optional<QUrl> &catalogURL) const
{
    BatchRenamePlan executed = plan;
    BatchRenameOperationState::runGuarded([&] {
        BatchRenameJournal journal;
        journal.version = 2;
        journal.operationID = Uuid::random();
        journal.createdAt = catalogNow();
        journal.kind = BatchRenameJournal::Kind::rename;
        journal.moves = plan.moves;
        journal.purpose = QStringLiteral("rename-originals");
        journal.catalogURL = standardizedCatalogURL(catalogURL);
        journal.catalogIdentity = OperationCatalog::at(catalogURL).identity;
        journal.references = plan.references;
        runJournal(journal, true);
        executed.journalOperationID = journal.operationID;
    });
    return executed;
}

BatchRenamePlan BatchOriginalRenameService::undo(const BatchRenamePlan &plan,
                                                 const std::optional<QUrl> &catalogURL) const
{
    BatchRenamePlan reversed;
    BatchRenameOperationState::runGuarded([&] {
        ReservedKeys reserved;
        for (const BatchRenameMove &step : plan.moves) {
            reserved.insert(foldedPathKey(step.source));
            reserved.insert(foldedPathKey(step.destination));
        }
        std::vector<BatchRenameMove> moves;
        for (auto step = plan.moves.rbegin(); step != plan.moves.rend(); ++step) {
            const BatchRenameFingerprint fingerprint = makeFingerprint(step->destination);
            if (fingerprint != step->fingerprint)
                throw BatchRenameError::changed(step->destination);
            BatchRenameMove back;
            back.id = Uuid::random();
            back.source = step->destination;
            back.temporary = reserveTemporaryURL(step->destination, reserved);
            back.destination = step->source;
            back.fingerprint = fingerprint;
            back.isSidecar = step->isSidecar;
            moves.push_back(std::move(back));
        }
        std::vector<BatchRenameReference> references;
        for (const BatchRenameReference &reference : plan.references)
            references.push_back({reference.itemID, reference.destination, reference.source,
                                  reference.sidecarDestination, reference.sidecarSource});
        BatchRenameJournal journal;
        journal.operationID = Uuid::random();
        journal.createdAt = catalogNow();
        journal.kind = BatchRenameJournal::Kind::undo;
        journal.moves = moves;
        journal.purpose = QStringLiteral("undo-rename-originals");
        journal.catalogURL = standardizedCatalogURL(catalogURL);
        journal.catalogIdentity = OperationCatalog::at(catalogURL).identity;
        journal.references = references;
        // Kept like a rename's: the saved catalog still names the renamed files until it is saved again.
        runJournal(journal, true);
        reversed.request = plan.request;
        reversed.references = std::move(references);
        reversed.moves = std::move(moves);
        reversed.journalOperationID = journal.operationID;
    });
    return reversed;
}

} // namespace pondlark
