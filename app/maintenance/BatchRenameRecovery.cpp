// What a later open or the explicit recovery does with a journal a rename or an undo left: every
// file found by the identity the journal recorded goes back to its old name, or, where the saved
// catalog records the new names, the journal is retired; what cannot be settled is set aside and
// named.
#include "maintenance/BatchOriginalRenameService.h"
#include "maintenance/BatchRenameServiceParts.h"

#include "maintenance/OperationJournal.h"
#include "platform/FileMoves.h"

#include <QStringList>

#include <cerrno>

#include <exception>
#include <unordered_set>
#include <vector>

namespace pondlark {

using namespace batchrename;

void BatchOriginalRenameService::rollBackMoves(const std::vector<BatchRenameMove> &moves) const
{
    for (auto step = moves.rbegin(); step != moves.rend(); ++step) {
        const Located located = locate(*step);
        if (located.extraLink && ::unlink(nativePath(*located.extraLink).constData()) != 0)
            throw FileOperationError(errorNumberDescription(errno));
        const QString place = locationKey(located.place);
        if (place == locationKey(step->source) || place == locationKey(step->temporary))
            continue;
        if (somethingExists(step->temporary))
            throw BatchRenameError::invalidJournal(QStringLiteral("temporary path is occupied: ") +
                                                   filePath(step->temporary));
        move(located.place, step->temporary);
    }
    for (const BatchRenameMove &step : moves) {
        if (!somethingExists(step.temporary))
            continue;
        if (somethingExists(step.source))
            throw BatchRenameError::invalidJournal(QStringLiteral("original path is occupied: ") +
                                                   filePath(step.source));
        if (!hasRecordedIdentity(nativePath(step.temporary), step.fingerprint))
            throw BatchRenameError::changed(step.temporary);
        move(step.temporary, step.source);
    }
}

bool BatchOriginalRenameService::recoverInterrupted(const std::optional<Uuid> &operationID) const
{
    bool recovered = false;
    BatchRenameOperationState::runGuarded([&] {
        QUrl url;
        if (operationID) {
            url = journalURL(*operationID);
            if (!somethingExists(url))
                return;
        } else {
            const std::vector<QUrl> urls = journalURLs();
            if (urls.empty())
                return;
            url = urls.front();
        }
        const BatchRenameJournal journal = readJournal(url);
        try {
            verifyMoveLocations(journal.moves);
            rollBackMoves(journal.moves);
            removeJournal(url, journal.moves);
        } catch (const std::exception &error) {
            throw BatchRenameError::rollbackFailed(QStringLiteral("interrupted operation"),
                                                   renameErrorDescription(error), url);
        }
        recovered = true;
    });
    return recovered;
}

std::vector<BatchRenameMove> BatchOriginalRenameService::restorableMoves(const std::vector<BatchRenameMove> &moves,
                                                                         QStringList &leftAlone) const
{
    struct Found {
        const BatchRenameMove *move;
        QString place;
        bool atDestination;
    };
    std::vector<Found> found;
    for (const BatchRenameMove &step : moves) {
        try {
            const QString place = locationKey(locate(step).place);
            found.push_back({&step, place, place != locationKey(step.source) && place != locationKey(step.temporary)});
        } catch (const BatchRenameError &error) {
            if (error.errorCase() != BatchRenameError::Case::invalidJournal)
                throw;
            leftAlone << filePath(step.source) +
                             QStringLiteral(" (no file with the identity the rename recorded at its old, temporary or "
                                            "new name, or at more than one)");
        }
    }
    // A move leaves its new name in the first pass of the rollback, so that another may take it as
    // its old name in the second; one left alone frees nothing.
    for (bool dropped = true; dropped;) {
        dropped = false;
        std::unordered_set<QString> freed;
        for (const Found &each : found) {
            if (each.atDestination)
                freed.insert(each.place);
        }
        for (auto each = found.begin(); each != found.end(); ++each) {
            const BatchRenameMove &step = *each->move;
            QString why;
            if (each->atDestination && somethingExists(step.temporary))
                why = QStringLiteral(" (its temporary name is taken: ") + filePath(step.temporary) + u')';
            else if (each->place != locationKey(step.source) && somethingExists(step.source) &&
                     !freed.contains(locationKey(step.source)))
                why = QStringLiteral(" (its old name is taken: ") + filePath(step.source) + u')';
            if (why.isEmpty())
                continue;
            leftAlone << (each->atDestination ? filePath(step.destination) : filePath(step.temporary)) + why;
            found.erase(each);
            dropped = true;
            break;
        }
    }
    std::vector<BatchRenameMove> restorable;
    for (const Found &each : found)
        restorable.push_back(*each.move);
    return restorable;
}

BatchOriginalRenameService::ReconciliationResult
BatchOriginalRenameService::reconcileJournal(const QUrl &url, const BatchRenameJournal &journal,
                                             const std::unordered_map<Uuid, QUrl> &recordedPaths) const
{
    if (!journal.references || journal.references->empty())
        return ReconciliationResult::none;
    bool allOld = true;
    bool allNew = true;
    QStringList oldNames;
    QStringList newNames;
    QStringList neither;
    for (const BatchRenameReference &reference : *journal.references) {
        const auto recorded = recordedPaths.find(reference.itemID);
        const QString key = recorded == recordedPaths.end() ? QString() : foldedPathKey(recorded->second);
        const bool isOld = recorded != recordedPaths.end() && key == foldedPathKey(reference.source);
        const bool isNew = recorded != recordedPaths.end() && key == foldedPathKey(reference.destination);
        allOld = allOld && isOld;
        allNew = allNew && isNew;
        (isOld == isNew ? neither : isOld ? oldNames : newNames) << filePath(reference.source);
    }
    if (allOld == allNew) {
        QString detail = QStringLiteral("catalog has mixed or ambiguous paths for a pending rename");
        const auto add = [&](const char *what, const QStringList &paths) {
            if (!paths.isEmpty())
                detail += QLatin1StringView(what) + paths.join(QStringLiteral(", "));
        };
        add("; the catalog records the old names of ", oldNames);
        add("; the new names of the originals once at ", newNames);
        add("; neither name, or no item, for the originals once at ", neither);
        throw BatchRenameError::unsettled(BatchRenameError::invalidJournal(detail).errorDescription(),
                                          QUrl::fromLocalFile(store_.setAside(filePath(url))));
    }
    if (allNew) {
        try {
            retireRecordedRename(url, journal);
        } catch (const BatchRenameError &error) {
            if (error.errorCase() != BatchRenameError::Case::invalidJournal)
                throw;
            throw BatchRenameError::unsettled(error.errorDescription(),
                                              QUrl::fromLocalFile(store_.setAside(filePath(url))));
        }
        return ReconciliationResult::acknowledgedNewPaths;
    }
    return restoreOldNames(url, journal);
}

BatchOriginalRenameService::ReconciliationResult
BatchOriginalRenameService::restoreOldNames(const QUrl &url, const BatchRenameJournal &journal) const
{
    QStringList leftAlone;
    rollBackMoves(restorableMoves(journal.moves, leftAlone));
    if (!leftAlone.isEmpty())
        throw BatchRenameError::unsettled(
            QStringLiteral("Put back the files of an interrupted unsaved rename but left alone ") +
                leftAlone.join(QStringLiteral(", ")),
            QUrl::fromLocalFile(store_.setAside(filePath(url))));
    removeJournal(url, journal.moves);
    return ReconciliationResult::restoredOldPaths;
}

BatchOriginalRenameService::ReconciliationResult
BatchOriginalRenameService::reconcile(const QUrl &catalogURL, const std::unordered_map<Uuid, QUrl> &recordedPaths) const
{
    ReconciliationResult result = ReconciliationResult::none;
    QStringList unsettled;
    BatchRenameOperationState::runGuarded([&] {
        const OperationCatalog opened = OperationCatalog::at(catalogURL);
        for (const QUrl &url : journalURLs()) {
            BatchRenameJournal journal;
            try {
                journal = readJournal(url);
            } catch (const BatchRenameError &error) {
                // Nothing tells whose it is or what it holds: named once, and set aside.
                unsettled << BatchRenameError::unsettled(error.errorDescription(),
                                                         QUrl::fromLocalFile(store_.setAside(filePath(url))))
                                 .errorDescription();
                continue;
            }
            const OperationCatalog owner{journal.catalogURL, journal.catalogIdentity};
            // A journal of another catalog waits for that catalog's open. One that names none (an
            // undo, or a rename, written before journals named their catalog) is no catalog's to
            // open and would hold every rename back: it is put back as the explicit recovery does.
            if (owner.isKnown() && !owner.isSameAs(opened))
                continue;
            try {
                if (const ReconciliationResult settled = owner.isKnown()
                                                             ? reconcileJournal(url, journal, recordedPaths)
                                                             : restoreOldNames(url, journal);
                    settled != ReconciliationResult::none)
                    result = settled;
            } catch (const BatchRenameError &error) {
                if (error.errorCase() != BatchRenameError::Case::unsettled)
                    throw;
                unsettled << error.errorDescription();
            }
        }
    });
    if (!unsettled.isEmpty())
        throw BatchRenameError::unsettled(unsettled.join(QStringLiteral("; ")));
    return result;
}

} // namespace pondlark
