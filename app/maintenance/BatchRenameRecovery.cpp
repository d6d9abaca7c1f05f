// What a later open or the explicit recovery does with a journal a rename or an undo left: every
// file found by the identity the journal recorded goes back to its old name, or, where the saved
// catalog records the new names, the journal is retired; what cannot be settled is set aside and
// named.
#include "maintenance/BatchOriginalRenameService.h"
#include "maintenance/BatchRenameServiceParts.h"

#include "maintenance/OperationJournal.h"
#include "platform/FileMoves.h"

#include <QFileInfo>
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
        refuseUnplannedMoves(url, journal);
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

namespace {

// Where a move's file stands as the recovery finds it.
enum class Place { source, temporary, destination, nowhere };

} // namespace

QString BatchOriginalRenameService::whereNothingWasFound(const BatchRenameMove &move) const
{
    // Named where something is, which is another program's file when it is not the rename's.
    QStringList found;
    QStringList others;
    for (const QUrl *candidate : {&move.destination, &move.temporary, &move.source}) {
        if (const std::optional<QUrl> entry = entryMatchingName(*candidate))
            (hasRecordedIdentity(nativePath(*entry), move.fingerprint) ? found : others) << filePath(*entry);
    }
    if (found.size() > 1)
        return found.join(QStringLiteral(" and ")) + QStringLiteral(" (one file under two names, once at ") +
               filePath(move.source) + u')';
    if (!others.isEmpty())
        return others.front() + QStringLiteral(" (not the file the rename moved from ") + filePath(move.source) +
               QStringLiteral("; another program's, left as it is)");
    return filePath(move.source) +
           QStringLiteral(" (no file at its old, temporary or new name; it was moved or deleted since)");
}

std::vector<BatchRenameMove> BatchOriginalRenameService::restorableMoves(const std::vector<BatchRenameMove> &moves,
                                                                         QStringList &leftAlone) const
{
    struct Found {
        const BatchRenameMove *move;
        QString place;
        Place at;
    };
    std::vector<Found> found;
    for (const BatchRenameMove &step : moves) {
        try {
            const QString place = locationKey(locate(step).place);
            found.push_back({&step, place,
                             place == locationKey(step.source)      ? Place::source
                             : place == locationKey(step.temporary) ? Place::temporary
                                                                    : Place::destination});
        } catch (const BatchRenameError &error) {
            if (error.errorCase() != BatchRenameError::Case::invalidJournal)
                throw;
            leftAlone << whereNothingWasFound(step);
        }
    }
    // What is done with each file by where it is found and what stands in its way:
    //
    //   found at      its temporary name   its old name                 done
    //   old name      -                    -                            nothing
    //   temporary     -                    free, or freed by another    back to its old name
    //   temporary     -                    taken                        left alone, named there
    //   new name      free                 free, or freed by another    back through its temporary
    //   new name      taken                -                            left alone, named there
    //   new name      free                 taken                        left alone, named there
    //   nowhere       -                    -                            left alone, named above
    //
    // A file leaves its new name in the first pass of the rollback, so that another may take it as
    // its old name in the second; one left alone frees nothing, so the table is read again until
    // no file is dropped.
    for (bool dropped = true; dropped;) {
        dropped = false;
        std::unordered_set<QString> freed;
        for (const Found &each : found) {
            if (each.at == Place::destination)
                freed.insert(each.place);
        }
        for (auto each = found.begin(); each != found.end(); ++each) {
            const BatchRenameMove &step = *each->move;
            const bool temporaryTaken = each->at == Place::destination && somethingExists(step.temporary);
            const bool oldNameTaken = each->at != Place::source && somethingExists(step.source) &&
                                      !freed.contains(locationKey(step.source));
            if (!temporaryTaken && !oldNameTaken)
                continue;
            const QString where = each->at == Place::destination ? filePath(step.destination) : filePath(step.temporary);
            leftAlone << where + (temporaryTaken ? QStringLiteral(" (its temporary name is taken: ") + filePath(step.temporary)
                                                 : QStringLiteral(" (its old name is taken: ") + filePath(step.source)) +
                             u')';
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

QStringList BatchOriginalRenameService::temporaryNamesHeld(const BatchRenameJournal &journal) const
{
    QStringList held;
    for (const BatchRenameMove &step : journal.moves) {
        if (hasRecordedIdentity(nativePath(step.temporary), step.fingerprint))
            held << filePath(step.temporary) + QStringLiteral(" (once ") + filePath(step.source) + u')';
    }
    return held;
}

// Set aside with what the open says of it, so that an open killed before its window shows that
// says it again.
BatchRenameError BatchOriginalRenameService::setAside(const QString &what, const QUrl &url) const
{
    return BatchRenameError::unsettled(what, QUrl::fromLocalFile(store_.setAside(filePath(url), what)));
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
        // Nothing is moved while the catalog agrees with neither side; what the journal alone
        // records, the hidden names its files are under, is said with it.
        add("; files under temporary names: ", temporaryNamesHeld(journal));
        throw setAside(BatchRenameError::invalidJournal(detail).errorDescription(), url);
    }
    if (allNew) {
        try {
            retireRecordedRename(url, journal);
        } catch (const BatchRenameError &error) {
            if (error.errorCase() != BatchRenameError::Case::invalidJournal)
                throw;
            throw setAside(error.errorDescription(), url);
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
        throw setAside(QStringLiteral("Put back the files of an interrupted unsaved rename but left alone ") +
                           leftAlone.join(QStringLiteral(", ")),
                       url);
    removeJournal(url, journal.moves);
    return ReconciliationResult::restoredOldPaths;
}

void BatchOriginalRenameService::refuseUnplannedMoves(const QUrl &url, const BatchRenameJournal &journal) const
{
    // A journal is found where anything may have been left: it moves a file only the way the
    // planner does, within one folder through a temporary name of the program's own beside it.
    std::unordered_set<QString> names;
    for (const BatchRenameMove &step : journal.moves) {
        const QString folder = folderOf(step.source);
        const bool planned = folderOf(step.temporary) == folder && folderOf(step.destination) == folder &&
                             isOwnTemporaryName(QFileInfo(filePath(step.temporary)).fileName(),
                                                QStringLiteral(".pondlark-rename-")) &&
                             filePath(step.source) != filePath(step.destination) &&
                             names.insert(u's' + filePath(step.source)).second &&
                             names.insert(u't' + filePath(step.temporary)).second &&
                             names.insert(u'd' + filePath(step.destination)).second;
        if (!planned)
            throw setAside(QStringLiteral("The rename journal holds a move no rename makes, of ") + filePath(step.source) +
                               QStringLiteral(" to ") + filePath(step.destination) + QStringLiteral(" through ") +
                               filePath(step.temporary) + QStringLiteral("; nothing was moved"),
                           url);
    }
}

QStringList BatchOriginalRenameService::awayFolders(const BatchRenameJournal &journal) const
{
    QStringList away;
    for (const AwayFolder &folder : OperationJournal::of({}, journal).awayFolders())
        away << QStringLiteral("the folder ") + folder.text();
    return away;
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
                // Nothing tells whose it is or what it holds: named, and set aside.
                unsettled << setAside(error.errorDescription(), url).errorDescription();
                continue;
            }
            const OperationCatalog owner{journal.catalogURL, journal.catalogIdentity};
            // A journal of another catalog waits for that catalog's open. One that names none (an
            // undo, or a rename, written before journals named their catalog) is no catalog's to
            // open and would hold every rename back: it is put back as the explicit recovery does.
            if (owner.isKnown() && !owner.isSameAs(opened))
                continue;
            try {
                refuseUnplannedMoves(url, journal);
                // A folder that is away (a disk not mounted, a folder renamed away, one that
                // cannot be written) leaves its files waiting, not damaged: the journal stays for
                // the first open that finds the folder back, and holds back only its own files.
                if (const QStringList away = awayFolders(journal); !away.isEmpty()) {
                    unsettled << QStringLiteral("An interrupted rename waits for ") + away.join(QStringLiteral(", ")) +
                                     QStringLiteral("; the first open that can reach and write it settles the "
                                                    "rename, whose journal waits at ") +
                                     filePath(url);
                    continue;
                }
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
