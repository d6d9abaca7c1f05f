// The second half of a folder sync: the review's answer, the scan again in the background, the
// revalidation and the apply in one main-thread turn with one undo registration, the final
// status, log line and skip alert, and the "Safe Folder Sync" undo and redo. Every return to the
// main thread acts only while the run's generation is still the window's.
#include "maintenance/CatalogMaintenanceFolderSync.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "diagnostics/ApplicationLog.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/EditContext.h"
#include "import/CollectedMediaURL.h"
#include "import/ProgressiveImport.h"
#include "originals/FolderSyncLogLines.h"
#include "platform/CancellationError.h"
#include "platform/MainThread.h"
#include "platform/UndoManager.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

namespace pondlark {

namespace {

// Gives no ending for 1 and "s" for other counts, 0 included: "1 item", "0 items", "2 items".
QString plural(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

} // namespace

// For the folder Trip, 1 import and 0 grants give "Synced Trip; imported 1 item"; 3 imports and 2
// grants give "Synced Trip; imported 3 items; saved access to 2 source folders". finishFolderSync
// appends its counts to this text.
QString folderSyncSummaryMessage(const QString &folderName, std::int64_t imported, std::int64_t grants)
{
    QString text = QStringLiteral("Synced ") + folderName + QStringLiteral("; imported ") + QString::number(imported) +
                   QStringLiteral(" item") + plural(imported);
    if (grants >= 1)
        text += QStringLiteral("; saved access to ") + QString::number(grants) + QStringLiteral(" source folder") +
                plural(grants);
    return text;
}

// The answer to the review's apply. The disk may have changed while the review was open, so the
// folder is scanned a second time and finishValidation compares the two scans. The generation
// stays the same: scan, review and validation are one run, and one stop ends whichever of them is
// current.
void CatalogMaintenanceFolderSync::confirmFolderSyncReview(const std::shared_ptr<const ReviewContext> &context,
                                                        FolderSyncReviewResolution resolution)
{
    status().setWorkProgressText(std::nullopt);
    status().setProgressFraction(std::nullopt);
    // The run was stopped or replaced while its review was open; the answer is logged and starts
    // no scan.
    if (folderSyncGeneration_ != context->generation) {
        appendIndexingLog(folderSyncCancelLine(context->folderPath, FolderSyncLogPhase::review));
        return;
    }
    status().setStatusText(QStringLiteral("Validating reviewed sync..."));
    QPointer<CatalogMaintenanceFolderSync> weak(this);
    // Carries the run's existing generation, so a stop silences this reporter in the same way as
    // that of the first scan.
    auto reporter = std::make_shared<FolderSyncProgressReporter>(
        context->generation, &FolderSyncProgressReporter::steadySeconds, currentFolderSyncGeneration(),
        [weak](const FolderSyncProgressUpdate &update) {
            if (weak)
                weak->reportWorkProgress(update.text, update.fraction);
        });
    status().setWorkProgressText(FolderSyncPhase{FolderSyncPhase::Validating{0, 0}}.progressUpdate().text);

    FolderSyncReconciler::ScanArguments scan;
    scan.folder = QUrl::fromLocalFile(context->folderPath);
    // The catalog's fingerprints go in first and those of the first scan after them. For a file in
    // both, insert replaces the older value with the one read during this run.
    scan.knownFingerprints = FolderSyncReconciler::knownFingerprints(*context->startItems);
    // Files the first scan hashed are known to the second, which then reads no unchanged file.
    for (auto it = context->proposalScan.fingerprints.cbegin(); it != context->proposalScan.fingerprints.cend(); ++it)
        scan.knownFingerprints.insert(it.key(), it.value());
    // Asked of the session again, so the exclusion follows the place where the catalog is saved
    // now and not where it was at the start.
    std::optional<QUrl> catalogURL = session()->savedCatalogURL();
    if (catalogURL)
        catalogURL = standardizedFileURL(*catalogURL);
    scan.exclusion = ImportPathExclusion(catalogURL);
    scan.tolerant = true;
    // Not owned by the arguments; the reporter captured by the task below keeps it alive during
    // the scan.
    scan.reporter = reporter.get();
    scan.progressKind = FolderSyncReconciler::ProgressKind::validation();
    scan.beforeChunk = scanChunkHook_;
    // A source of its own for the second task. The first scan has finished, and its stop function
    // is replaced below.
    auto stop = std::make_shared<std::stop_source>();
    scan.stop = stop->get_token();

    // Marked before the task starts, whose answer comes at a later turn and ends this run: a
    // validation that finished first must not leave the run marked as running after its apply.
    setFolderSyncTask(context->folderPath, [stop] { stop->request_stop(); });
    (void)QtConcurrent::run(
        [scan = std::move(scan), reporter, resolution = std::move(resolution), token = stop->get_token(), weak,
         context]() mutable {
            ValidationOutcome outcome;
            try {
                outcome.scan = FolderSyncReconciler::scan(scan);
                // Covers a stop requested so late that the scan still returned normally; the
                // result is dropped in favour of a cancellation.
                if (token.stop_requested())
                    throw CancellationError();
                // With the folders cleared, the apply gets no scanned folder paths to record. The
                // flag has to be read before the resolution is moved away on the next step.
                if (!resolution.recordScannedFolders)
                    outcome.scan.folderPaths.clear();
                outcome.resolution = std::move(resolution);
            } catch (...) {
                // Handed over as a value for the same reason as in the first scan: no one looks at
                // the task's future.
                outcome.error = std::current_exception();
            }
            postToMainThread(weak, [context, outcome = std::move(outcome)](CatalogMaintenanceFolderSync &sync) mutable {
                sync.finishValidation(context, std::move(outcome));
            });
        });
}

// Ends the validation on the main thread: a stale result is logged, a failed one ends the run with
// the catalog unchanged, and a good one is revalidated and applied at once.
void CatalogMaintenanceFolderSync::finishValidation(const std::shared_ptr<const ReviewContext> &context,
                                                 ValidationOutcome outcome)
{
    // Whoever changed the generation has already set the marks and the status, so they are left
    // alone here.
    if (folderSyncGeneration_ != context->generation) {
        appendIndexingLog(folderSyncCancelLine(context->folderPath, FolderSyncLogPhase::validation));
        return;
    }
    // Cleared ahead of the alerts that can follow, whose "Sync Again" would otherwise be refused.
    // On success the busy flag stays set until finishFolderSync.
    folderSyncTask_ = {};
    syncingFolderPath_.reset();
    status().setWorkProgressText(std::nullopt);
    status().setProgressFraction(std::nullopt);
    if (outcome.error) {
        status().setIsWorking(false);
        // Set before the end line and the alert, which take their text from the status.
        status().setStatusText(QStringLiteral(
            "Sync stopped: files changed or became unavailable during review. Catalog unchanged."));
        if (isCancellation(outcome.error)) {
            appendIndexingLog(folderSyncCancelLine(context->folderPath, FolderSyncLogPhase::validation));
            logRunEnd(context->folderPath);
            return;
        }
        const QString line = folderSyncErrorLine(context->folderPath, FolderSyncLogPhase::validation,
                                                 folderSyncErrorDescription(outcome.error));
        appendIndexingLog(line);
        logRunEnd(context->folderPath);
        // The finished log line decides whether the user is alerted as well.
        if (folderSyncLineNeedsAlert(line))
            presentFolderSyncEndingAlert({context->folderPath, status().statusText()});
        return;
    }
    // From here to the finish nothing returns to the event loop: no other command can change the
    // catalog between the revalidation and the apply.
    FolderSyncRevalidation revalidation = FolderSyncReconciler::revalidate(
        std::move(outcome.resolution.plan), outcome.resolution.importedItems, context->proposalScan, outcome.scan,
        *context->startItems, session()->items());
    // The hook is empty outside tests, and calling an empty std::function would throw.
    if (applyCheckpoint_)
        applyCheckpoint_(FolderSyncApplyStep::revalidated);
    applyFolderSync(*context, std::move(revalidation), outcome.scan);
}

// Applies the revalidated plan to the session, then brings browser, status and log in line with
// what was applied. The status text has to be set before finishFolderSync, which extends it.
void CatalogMaintenanceFolderSync::applyFolderSync(const ReviewContext &context, FolderSyncRevalidation revalidation,
                                                const FolderSyncScan &validationScan)
{
    // Times the apply alone; the scan's duration has its own log line and the time spent in the
    // review is not counted.
    const auto startedAt = std::chrono::steady_clock::now();
    CatalogDocumentSession &current = *session();
    FolderSyncApplyValues values{context.folderPath, std::move(revalidation.importedItems), revalidation.plan,
                                 validationScan};
    FolderSyncApplyHooks hooks;
    // Registered with isRedo false because the first performance of this record is the undo of the
    // sync.
    hooks.registerUndo = [this](FolderSyncUndo record) { registerFolderSyncUndo(std::move(record), false); };
    // Needs this-> because the parameter named context hides the member function that gives the
    // edit context.
    hooks.addCatalogFolders = [this](const QStringList &paths) { this->context().addCatalogFolderLibraryURLs(paths); };
    hooks.checkpoint = applyCheckpoint_;
    const FolderSyncApplied applied = applyFolderSyncToSession(browser(), current, values, hooks);
    const FolderSyncPlan &plan = values.plan;
    const FolderSyncSkipCounts &skipped = revalidation.skipped;

    if (!applied.importedItems.empty()) {
        // Asked for before the summary is built, since the number of saved grants is part of that
        // text.
        const std::int64_t grants = document_.recordImportFolderAccessGrants(applied.importedItems);
        browser().noteCatalogChanged();
        std::vector<Uuid> ids;
        ids.reserve(applied.importedItems.size());
        for (const BrowserItem &item : applied.importedItems)
            ids.push_back(item.id);
        // Makes the new items the last import. The two results feed the visibility note below,
        // which compares how many were recorded with how many are shown.
        const auto [count, shown] =
            recordLastImport(browser(), ids, LastImportMembership::Source::folderSync(context.folderName));
        // Previews and indexing are started for the imported items alone; relinked items are not
        // passed on.
        document_.startPreviewBuild(applied.importedItems);
        document_.scheduleIndexingAfterImport(applied.importedItems);
        QString text = folderSyncSummaryMessage(context.folderName, std::int64_t(applied.importedItems.size()), grants);
        if (const std::optional<QString> note = importVisibilityNote(count, std::int64_t(shown.size())))
            text += QStringLiteral("; ") + *note;
        status().setStatusText(text);
    } else {
        // Nothing was imported, but new folders still change the catalog, so the change is
        // announced and the derived caches are refreshed here.
        if (applied.foldersAdded > 0) {
            browser().noteCatalogChanged();
            browser().sessionItems().refreshDerivedCachesIfNeeded();
        }
        // An empty membership replaces the previous one, so that the last import stands for this
        // sync with no items and not for an earlier import.
        LastImportMembership membership;
        membership.record({}, LastImportMembership::Source::folderSync(context.folderName), catalogNow());
        browser().setLastImportMembership(std::move(membership));
        browser().sessionItems().noteSidebarChanged();
        status().setStatusText(folderSyncSummaryMessage(context.folderName, 0, 0));
        // The short log line needs all five conditions. A run that changed nothing but skipped one
        // file fails the last of them and gets the full apply line, where the skip is counted. The
        // return keeps a run from writing both lines.
        if (plan.moves.empty() && plan.missing.empty() && applied.foldersAdded == 0 && applied.unchanged &&
            skipped.total() == 0) {
            appendIndexingLog(folderSyncNothingLine(context.folderPath));
            finishFolderSync(plan, context.reasonsText, skipped, context.folderPath, 0);
            return;
        }
    }
    FolderSyncApplyCounts counts;
    counts.imported = std::int64_t(applied.importedItems.size());
    // Relinked and offline counts come from the plan that was applied, imported and folder counts
    // from what the apply reports back.
    counts.relinked = std::int64_t(plan.moves.size());
    counts.markedOffline = std::int64_t(plan.missing.size());
    counts.foldersAdded = applied.foldersAdded;
    counts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
    counts.skippedChanged = skipped.changedDuringReview;
    counts.skippedVanished = skipped.vanished;
    counts.appearedAfterReview = skipped.appearedAfterReview;
    counts.skippedRecordChanged = skipped.recordChanged;
    appendIndexingLog(folderSyncApplyLine(context.folderPath, counts));
    finishFolderSync(plan, context.reasonsText, skipped, context.folderPath, counts.imported);
}

// The common end of a validated run: it clears the busy state, completes the status text that
// applyFolderSync began, writes the end line and reports skipped files.
void CatalogMaintenanceFolderSync::finishFolderSync(const FolderSyncPlan &plan, const QString &reasonsText,
                                                 const FolderSyncSkipCounts &skipped, const QString &folderPath,
                                                 std::int64_t importedCount)
{
    status().setIsWorking(false);
    status().setWorkProgressText(std::nullopt);
    status().setProgressFraction(std::nullopt);
    // A cancellation message is kept as it is, since counts appended to it would read like the
    // outcome of an apply.
    if (!status().statusText().startsWith(QStringLiteral("Sync canceled"))) {
        // With one move, no missing file, two changed and none ambiguous, "Synced Trip; imported 3
        // items" becomes "Synced Trip; imported 3 items; relinked 1; retained missing 0; changed
        // 2; needs review 0".
        QString text = status().statusText() + QStringLiteral("; relinked ") + QString::number(plan.moves.size()) +
                       QStringLiteral("; retained missing ") + QString::number(plan.missing.size()) +
                       QStringLiteral("; changed ") + QString::number(plan.changed.size()) +
                       QStringLiteral("; needs review ") + QString::number(plan.ambiguous.size());
        if (!reasonsText.isEmpty())
            text += QStringLiteral("; ") + reasonsText;
        // Follows a full stop and not a semicolon, which sets the skips apart from the counts.
        // With nothing to tell, the text ends before it.
        if (const std::optional<QString> skips = skipped.summaryText())
            text += QStringLiteral(". ") + *skips;
        status().setStatusText(text);
    }
    // Comes after the last change to the status, because the end line repeats that text.
    logRunEnd(folderPath);
    // Files left out since the review are worth an alert even after a successful apply. It shows a
    // text of its own, built from the skips and the import count, in place of the status.
    if (skipped.total() >= 1)
        presentFolderSyncEndingAlert({folderPath, skipped.importResultText(importedCount)});
}

// The answer to the review's cancel. The scan has already finished, so its stop function is
// dropped without a call and the marks are cleared by hand. A stale generation returns without a
// log line, as the stop that changed it has dealt with status and log.
void CatalogMaintenanceFolderSync::cancelFolderSyncReview(const Uuid &generation, const QString &folderPath)
{
    if (folderSyncGeneration_ != generation)
        return;
    appendIndexingLog(folderSyncCancelLine(folderPath, FolderSyncLogPhase::review));
    status().setWorkProgressText(std::nullopt);
    status().setProgressFraction(std::nullopt);
    folderSyncTask_ = {};
    syncingFolderPath_.reset();
    // Set ahead of logRunEnd below, so that the end line says the sync was cancelled.
    status().setStatusText(QStringLiteral("Sync canceled; catalog unchanged"));
    status().setIsWorking(false);
    logRunEnd(folderPath);
}

// Puts one undo step on the window's undo manager. An empty record registers nothing, which spares
// the user a step without effect, and without a manager the sync simply cannot be undone.
void CatalogMaintenanceFolderSync::registerFolderSyncUndo(FolderSyncUndo record, bool isRedo)
{
    if (record.isEmpty())
        return;
    CatalogUndoCoordinator &undo = context().undo();
    UndoManager *manager = undo.manager();
    if (!manager)
        return;
    // A registration made while undoing becomes the redo, and one made while redoing the undo.
    manager->registerUndo(undo.undoProxy.get(),
                          [weak = QPointer<CatalogMaintenanceFolderSync>(this), record = std::move(record), isRedo] {
                              // The undo manager may keep this step longer than the part lives;
                              // the step then does nothing.
                              if (weak)
                                  weak->performFolderSyncUndo(record, isRedo);
                          });
    // The same name serves both directions, since performFolderSyncUndo registers the opposite
    // step through this method too.
    manager->setActionName(QStringLiteral("Safe Folder Sync"));
}

// Performs the undo or the redo and reports it in the status. The record itself stays unchanged;
// what is needed to go back comes as the inverse in the result.
void CatalogMaintenanceFolderSync::performFolderSyncUndo(const FolderSyncUndo &record, bool isRedo)
{
    FolderSyncUndoHooks hooks;
    hooks.isSavingCatalog = document_.isSavingCatalog();
    hooks.stopBuilds = document_.stopBuilds;
    hooks.checkpoint = applyCheckpoint_;
    FolderSyncUndo::Result result = performFolderSyncUndoOnSession(browser(), *session(), record, hooks);
    // Flips the direction with each performance: the apply registers false, the undo runs with
    // false and registers true, the redo runs with true and registers false again. An empty
    // inverse means there is nothing to take back, so no opposite step is offered.
    if (!result.inverse.isEmpty())
        registerFolderSyncUndo(std::move(result.inverse), !isRedo);
    status().setStatusText(result.statusText(isRedo));
}

} // namespace pondlark
