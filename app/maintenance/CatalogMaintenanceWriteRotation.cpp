// Write Rotation to Originals of a window: checking (the files' facts, off the main thread),
// reviewing (the plan in its window), writing (the run, off the main thread, with progress and a
// stop) and finishing (the catalog side and the journal that waits for the save). Between stages
// the window may have changed catalogs: each stage compares the session it began with first.
#include "maintenance/CatalogMaintenanceWriteRotation.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogUndoCoordinator.h"
#include "items/BrowserItem.h"
#include "maintenance/OriginalOperations.h"
#include "maintenance/WriteRotationCatalog.h"
#include "maintenance/WriteRotationReview.h"
#include "maintenance/WriteRotationService.h"
#include "platform/MainThread.h"
#include "platform/UtilityPriority.h"

#include <QDir>
#include <QPointer>

#include <atomic>
#include <map>
#include <set>

namespace pondlark {

// What the stages carry from one to the next.
struct WriteRotationCommand {
    Uuid sessionID;
    // Copies taken when the command starts. The plan is built from these, so an edit made while
    // the files are being checked does not reach it.
    std::vector<BrowserItem> items;
    bool catalogIsSaved = false;
    // Cleaned local paths of the items that have a file. Being a set, it checks and counts a file
    // shared by several items once.
    std::set<QString> paths;
    // Filled by the worker and read on the main thread only in the call posted after the filling
    // loop, which is why it needs no lock. A path whose facts could not be collected has no entry.
    std::map<QString, WriteRotationFileFacts> facts;
    std::shared_ptr<WriteRotationService> service;
    // Chosen once, before the review opens, and handed to both the backup planning and the run, so
    // the folders shown are named like those the run is given.
    QString backupFolderName;
    // Held by its window (which holds this command through its confirm callback): a strong hold
    // here would keep both alive for ever.
    std::weak_ptr<WriteRotationReviewSheetModel> review;
    // Atomic because the review's stop handler sets it while the run polls it from the worker.
    // Nothing sets it back to false, so a command serves one run.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    // The number of files confirmed in the review, not the number planned. It is set before the
    // run starts, because the progress calls read it.
    int total = 0;
};

namespace {

// Worded to follow "Finish ", as the busy messages of both stages put it there.
const QString activityName = QStringLiteral("writing rotation to originals");
// Has no closing punctuation because each use adds its own ending, such as " first; no files were
// changed."
const QString packageFirst = QStringLiteral("Save this legacy JSON catalog as a .plk package with Save Catalog As…");

QString plural(std::size_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// Without an outcome the run threw and error holds its text. An outcome alone does not mean that
// each file succeeded: it can report a failure that left a file written.
struct RunResult {
    std::optional<WriteRotationOutcome> outcome;
    QString error;
};

// Lets a progress report replace only a Writing phase, so a late one cannot pull a finished review
// back to writing.
bool isStillWriting(const WriteRotationReviewSheetModel &review)
{
    return std::holds_alternative<WriteRotationReviewSheetModel::Writing>(review.phase());
}

// Runs on the main thread when the run has ended, whether it threw or returned. The review may be
// closed by then, so the status line gets the result in either case and the review only if it
// still exists.
void finishWriting(WindowStatusModel &status, CatalogBrowserModel &browser,
                   const std::shared_ptr<CatalogDocumentSession> &session, CatalogUndoCoordinator &undo,
                   const WriteRotationCommand &command, const RunResult &result)
{
    // The activity name is left as it is. The busy checks test isWorking() together with the name,
    // so a leftover name alone refuses nothing.
    status.setIsWorking(false);
    status.setWorkProgressText(std::nullopt);
    status.setProgressFraction(std::nullopt);
    if (!result.outcome) {
        status.setStatusText(QStringLiteral("Write Rotation to Originals failed: ") + result.error);
        if (const auto review = command.review.lock())
            review->setPhase(WriteRotationReviewSheetModel::Finished{
                QStringLiteral("Failed: ") + result.error +
                QStringLiteral("\nNo catalog records were changed. If any file was being written, Pondlark restores "
                               "it from its backup the next time this catalog opens.")});
        return;
    }
    const WriteRotationOutcome &outcome = *result.outcome;
    int changed = 0;
    // If the window has changed sessions, the new catalog's records and pending journals stay
    // untouched. The report then gives 0 changed records, even though files may have been written.
    if (session->id() == command.sessionID) {
        changed = applyWrittenRotationToCatalog(outcome.written, outcome.journalOperationID, browser, session, &undo, status);
        // A file that failed after it was written keeps its journal for the next open, which
        // settles the record that still carries the turn.
        if (!outcome.failureLeftFileWritten)
            session->pendingWriteRotationJournalIDs().push_back(outcome.journalOperationID);
    }
    status.setStatusText(WriteRotationReviewSheetModel::statusLine(outcome));
    if (const auto review = command.review.lock())
        review->setPhase(
            WriteRotationReviewSheetModel::Finished{WriteRotationReviewSheetModel::finishedReport(outcome, changed)});
}

} // namespace

// Returns as soon as the check is handed to a worker. The plan and the review follow in a call
// posted back to the main thread, and no original is written until the review's confirm callback
// calls startWritingRotation.
void CatalogMaintenanceWriteRotation::writeRotationToOriginals()
{
    WindowStatusModel &windowStatus = status();
    if (windowStatus.isWorking() && windowStatus.workActivityName()) {
        windowStatus.setStatusText(QStringLiteral("Finish ") + *windowStatus.workActivityName() +
                                   QStringLiteral(" before writing rotation to originals."));
        return;
    }
    auto command = std::make_shared<WriteRotationCommand>();
    // Without a session the list stays empty and the next check returns, which is why the code
    // after it can use session() without testing it again.
    if (session()) {
        const std::vector<BrowserItem> &items = session()->items();
        for (const std::size_t index : browser().selection().selectedItemStorageIndices())
            if (index < items.size())
                command->items.push_back(items[index]);
    }
    if (command->items.empty()) {
        windowStatus.setStatusText(QStringLiteral("Select one or more images before writing rotation to originals."));
        return;
    }
    if (isKeptInLegacyJSON(session()->savedCatalogURL())) {
        windowStatus.setStatusText(packageFirst + QStringLiteral(" before writing rotation to its originals."));
        return;
    }
    command->sessionID = session()->id();
    command->catalogIsSaved = session()->savedCatalogURL().has_value();
    // An item without a file adds no path but stays in the items the plan is built from. Three
    // items, two of them on /a/x.jpg and /a/./x.jpg, give two paths, so the status says "checking
    // 2 originals".
    for (const BrowserItem &item : command->items)
        if (item.fileURL)
            command->paths.insert(QDir::cleanPath((*item.fileURL).toLocalFile()));
    const std::size_t count = command->paths.size();
    windowStatus.setWorkActivityName(activityName);
    windowStatus.setIsWorking(true);
    windowStatus.setWorkProgressText(QStringLiteral("Checking %1 original%2…").arg(count).arg(plural(count)));
    windowStatus.setStatusText(
        QStringLiteral("Write Rotation to Originals: checking %1 original%2…").arg(count).arg(plural(count)));

    QPointer<CatalogMaintenanceWriteRotation> weak(this);
    // The worker uses only the command's own data and never the part, which may be destroyed while
    // the files are being read.
    startAtUtilityPriority([weak, command] {
        for (const QString &path : command->paths)
            if (auto facts = WriteRotationFileFacts::collect(path))
                command->facts.emplace(path, std::move(*facts));
        postToMainThread(weak, [command](CatalogMaintenanceWriteRotation &part) {
            WindowStatusModel &status = part.status();
            // Cleared before the first early return, so every way out of this stage leaves the
            // window idle. It also stays idle while the review is open, so other work can start
            // then.
            status.setIsWorking(false);
            status.setWorkProgressText(std::nullopt);
            if (part.session()->id() != command->sessionID) {
                status.setStatusText(QStringLiteral("Write Rotation to Originals: the catalog changed; nothing was written."));
                return;
            }
            WriteRotationPlan plan = WriteRotationPlan::build(command->items, command->catalogIsSaved, command->facts);
            // A plan with only skipped files still goes to the review: 0 candidates and 3 skipped
            // shows "nothing to write · 3 skipped" rather than ending here.
            if (plan.candidates.empty() && plan.skipped.empty()) {
                status.setStatusText(QStringLiteral("Write Rotation to Originals: nothing to write."));
                return;
            }
            try {
                command->service = std::make_shared<WriteRotationService>();
            } catch (const WriteRotationError &error) {
                status.setStatusText(QStringLiteral("Write Rotation to Originals could not start: ") + error.description());
                return;
            }
            try {
                std::vector<OperationJournal::File> files;
                // Only the candidates are asked about, since skipped files will not be written and
                // an operation waiting on one of them need not hold up the rest.
                for (const WriteRotationCandidate &candidate : plan.candidates)
                    files.push_back({candidate.filePath, candidate.observedIdentity});
                const std::optional<QUrl> catalogURL = part.session()->savedCatalogURL();
                if (const auto refusal = OriginalOperations().refusal(files, OperationCatalog::at(catalogURL))) {
                    const QString catalog = refusal->catalogName().value_or(QStringLiteral("the catalog"));
                    // The order of the cases matters. A rename that waits for missing folders must
                    // match the folder case before the plain rename case, or the user would be
                    // told to save, which does not settle it.
                    status.setStatusText(
                        refusal->isUnreadable
                            ? refusal->unreadableText()
                        // Waiting for its files' folders: no save settles it, an open that finds them does.
                        : !refusal->waitsFor.empty()
                            ? (refusal->isRename ? QStringLiteral("A rename of these originals waits for their folders: ")
                                                 : QStringLiteral("An earlier write to these originals waits for their folders: ")) +
                                  refusal->journalPath + QStringLiteral("; ") + refusal->settledBy() + u'.'
                        : refusal->isRename
                            ? QStringLiteral("A rename of these originals waits for the catalog to be saved; save ") +
                                  catalog + QStringLiteral(", then try again.")
                            : QStringLiteral("An earlier write to originals is still being reconciled; save ") + catalog +
                                  QStringLiteral(", then try again."));
                    return;
                }
            } catch (const std::exception &) {
                // Unknown: the run itself refuses if a journal is there.
            }
            command->backupFolderName = writeRotationBackupTimestamp(catalogNow());
            const auto backups = command->service->planBackups(plan.candidates, command->backupFolderName);
            // Both counts are taken now because the plan is moved into the review below, while the
            // status text still needs them.
            const std::size_t candidates = plan.candidates.size();
            const std::size_t skipped = plan.skipped.size();
            status.setStatusText(candidates > 0
                                     ? QStringLiteral("Write Rotation to Originals: %1 file%2 to write · %3 skipped")
                                           .arg(candidates)
                                           .arg(plural(candidates))
                                           .arg(skipped)
                                     : QStringLiteral("Write Rotation to Originals: nothing to write · %1 skipped").arg(skipped));
            QPointer<CatalogMaintenanceWriteRotation> owner(&part);
            // Both callbacks hold the part weakly, so a button pressed after the part is gone does
            // nothing. Cancelling only sets the status text, as the working state was already
            // cleared after the check.
            auto review = std::make_shared<WriteRotationReviewSheetModel>(
                std::move(plan), backups.location, backups.folders,
                [owner, command](std::vector<WriteRotationCandidate> confirmed) {
                    if (owner)
                        owner->startWritingRotation(command, std::move(confirmed));
                },
                [owner] {
                    if (owner)
                        owner->status().setStatusText(
                            QStringLiteral("Write Rotation to Originals cancelled; no files were changed."));
                });
            // Must be set before the review is presented: confirming locks this pointer and gives
            // up if it is empty. The local strong pointer is then moved away, leaving the command
            // with a weak one.
            command->review = review;
            part.presentWriteRotationReview(std::move(review));
        });
    });
}

// Called from the review's confirm callback. The window was free to change while the review was
// open, so the session, busy and legacy JSON checks are made again. Each refusal is shown in the
// review as its Finished phase and leaves the window's working state alone.
void CatalogMaintenanceWriteRotation::startWritingRotation(const std::shared_ptr<WriteRotationCommand> &command,
                                                  std::vector<WriteRotationCandidate> confirmed)
{
    const std::shared_ptr<WriteRotationReviewSheetModel> shown = command->review.lock();
    if (!shown)
        return;
    WriteRotationReviewSheetModel &review = *shown;
    WindowStatusModel &windowStatus = status();
    if (session()->id() != command->sessionID) {
        review.setPhase(WriteRotationReviewSheetModel::Finished{
            QStringLiteral("The catalog changed before writing started; no files were changed.")});
        return;
    }
    if (windowStatus.isWorking() && windowStatus.workActivityName()) {
        review.setPhase(WriteRotationReviewSheetModel::Finished{
            QStringLiteral("Finish ") + *windowStatus.workActivityName() + QStringLiteral(" first; no files were changed.")});
        return;
    }
    // Saved as a legacy JSON file while the review was open.
    if (isKeptInLegacyJSON(session()->savedCatalogURL())) {
        review.setPhase(
            WriteRotationReviewSheetModel::Finished{packageFirst + QStringLiteral(" first; no files were changed.")});
        return;
    }
    const int total = int(confirmed.size());
    command->total = total;
    windowStatus.setWorkActivityName(activityName);
    windowStatus.setIsWorking(true);
    // With nothing confirmed there is no fraction at all, which also avoids dividing by zero in
    // the progress call.
    windowStatus.setProgressFraction(total > 0 ? std::optional<double>(0) : std::nullopt);
    windowStatus.setWorkProgressText(QStringLiteral("Writing 0 of %1").arg(total));
    windowStatus.setStatusText(
        QStringLiteral("Writing rotation into %1 original file%2…").arg(total).arg(plural(std::size_t(total))));
    // Stopping only raises the flag. The run sees it through isStopRequested, and the window stays
    // busy until the run returns and finishWriting clears the state.
    review.onStop = [stop = command->stop] { *stop = true; };
    // Read here because the session belongs to the main thread. The run keeps this value even if
    // the catalog is saved elsewhere meanwhile.
    const std::optional<QUrl> catalogURL = session()->savedCatalogURL();

    QPointer<CatalogMaintenanceWriteRotation> weak(this);
    startAtUtilityPriority([weak, command, confirmed = std::move(confirmed), catalogURL] {
        WriteRotationService::RunOptions options;
        options.backupFolderName = command->backupFolderName;
        options.catalogURL = catalogURL;
        options.maxConcurrentFiles = 2;
        options.isStopRequested = [stop = command->stop] { return stop->load(); };
        // Called from within the run, off the main thread, so it touches neither window nor review
        // itself but posts the count by value.
        options.progress = [weak, command](int done) {
            postToMainThread(weak, [command, done](CatalogMaintenanceWriteRotation &part) {
                if (const auto review = command->review.lock(); review && isStillWriting(*review))
                    review->setPhase(WriteRotationReviewSheetModel::Writing{done, command->total});
                part.status().setWorkProgressText(QStringLiteral("Writing %1 of %2").arg(done).arg(command->total));
                // With 3 of 4 files done the fraction is 0.75. The status advances even when the
                // review has been closed.
                part.status().setProgressFraction(
                    command->total > 0 ? std::optional<double>(double(done) / double(command->total)) : std::nullopt);
            });
        };
        RunResult result;
        // An exception from the run becomes error text here, so that the call below is still
        // posted and the window does not stay busy.
        try {
            result.outcome = command->service->write(confirmed, options);
        } catch (const std::exception &error) {
            result.error = QString::fromUtf8(error.what());
        }
        postToMainThread(weak, [command, result = std::move(result)](CatalogMaintenanceWriteRotation &part) {
            // Passes the session the part has now, not the one the run began with, so that
            // finishWriting can notice a change of catalog by comparing ids.
            finishWriting(part.status(), part.browser(), part.session(), part.context().undo(), *command, result);
        });
    });
}

} // namespace pondlark
