// Auto-Rotate Selected… of a window: one run at a time, its analysis off the main thread, its
// review in a window of its own, its proposals applied only when the user says so, with one undo.
// The run's operation ID is its only tie to the window: every step back on the main thread
// compares it first, so a stopped or replaced run changes nothing.
#include "maintenance/CatalogMaintenanceAutoRotate.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "diagnostics/ApplicationLog.h"
#include "editing/CatalogUndoCoordinator.h"
#include "import/IndexingPerformance.h"
#include "items/BrowserItem.h"
#include "maintenance/AutoRotateApply.h"
#include "maintenance/AutoRotateDetectorChain.h"
#include "maintenance/AutoRotateLog.h"
#include "maintenance/AutoRotateProgressPublisher.h"
#include "maintenance/AutoRotateReview.h"
#include "maintenance/AutoRotateScanner.h"
#include "platform/MainThread.h"
#include "platform/UtilityPriority.h"

#include <QPointer>

#include <unordered_map>

namespace pondlark {

// What a run captures when it starts.
struct AutoRotateRun {
    Uuid operationID;
    // Compared with the open session when the scan ends; results read from one catalog are never
    // put before another.
    Uuid sessionID;
    // Holds one entry for each selected index that was in range, in selection order. Its size is
    // the total used in the log lines and the first progress text.
    std::vector<AutoRotateTarget> targets;
    // Keyed by item ID. Nothing writes to it once the scan has started, so loads can look things
    // up without a lock.
    std::unordered_map<Uuid, AutoRotateImageLoader::Source> sources;
    int workerCount = 2;
    // A steady clock, so a change of the system time during a long scan cannot distort the logged
    // duration.
    std::chrono::steady_clock::time_point startedAt;
};

namespace {

const QString activityName = QStringLiteral("the auto-rotate scan");
const QString stoppedText = QStringLiteral("Auto-Rotate stopped; nothing was changed.");
const QString sessionChangedText =
    QStringLiteral("Auto-Rotate: the catalog changed during analysis; nothing was changed.");

void logAbort(const QString &reason, const QString &status)
{
    appendIndexingLog(AutoRotateLog::abortLine(reason, status));
}

// Builds the status text from both counts. For 3 applied and 1 stale it reads "Auto-rotated 3
// images (Undo restores all); 1 skipped because it was rotated after analysis". For 0 and 2 it
// reads "Auto-Rotate: nothing applied; 2 skipped because they were rotated after analysis".
QString appliedText(std::int64_t applied, std::int64_t stale)
{
    QString text = applied < 1 ? QStringLiteral("Auto-Rotate: nothing applied")
                               : QStringLiteral("Auto-rotated ") + autoRotateCountText(applied) +
                                     (applied == 1 ? QStringLiteral(" image") : QStringLiteral(" images")) +
                                     QStringLiteral(" (Undo restores all)");
    if (stale > 0)
        text += QStringLiteral("; ") + QString::number(stale) + QStringLiteral(" skipped because ") +
                (stale == 1 ? QStringLiteral("it was") : QStringLiteral("they were")) +
                QStringLiteral(" rotated after analysis");
    return text;
}

} // namespace

// Asks the scan to stop but does not wait for it. The worker shares ownership of the run, the stop
// source and the publisher, so these stay valid until it ends, and it reaches this object only
// through a weak pointer.
CatalogMaintenanceAutoRotate::~CatalogMaintenanceAutoRotate()
{
    if (autoRotateTask_)
        autoRotateTask_->request_stop();
}

// Refuses or starts a run. Everything the scan needs is copied into the run here, so the worker
// does not read the selection, the session or this object's members.
void CatalogMaintenanceAutoRotate::runAutoRotate()
{
    WindowStatusModel &windowStatus = status();
    const auto refuse = [&](const QString &reason, const QString &text) {
        windowStatus.setStatusText(text);
        logAbort(reason, text);
    };
    // Tested before the check for other work: a running scan also sets the working flag and an
    // activity name, and would otherwise be reported as other work to finish first.
    if (autoRotateTask_) {
        refuse(QStringLiteral("already-running"),
               QStringLiteral("Auto-Rotate is already running (") +
                   windowStatus.workProgressText().value_or(QStringLiteral("analyzing")) +
                   QStringLiteral("). Use Image ▸ Stop Auto-Rotate to stop it."));
        return;
    }
    // Both parts are needed, since clearAutoRotateState lowers the working flag but leaves the
    // activity name set.
    if (windowStatus.isWorking() && windowStatus.workActivityName()) {
        refuse(QStringLiteral("other-work-busy"), QStringLiteral("Finish ") + *windowStatus.workActivityName() +
                                                      QStringLiteral(" before running Auto-Rotate."));
        return;
    }
    std::vector<std::size_t> indexes;
    // Without a session the list stays empty, so the refusal below covers that case too and
    // session() can be dereferenced after it.
    if (session())
        indexes = browser().selection().selectedItemStorageIndices();
    if (indexes.empty()) {
        refuse(QStringLiteral("no-selection"), QStringLiteral("Select one or more images before running Auto-Rotate."));
        return;
    }
    auto run = std::make_shared<AutoRotateRun>();
    const std::vector<BrowserItem> &items = session()->items();
    for (const std::size_t index : indexes) {
        // An index past the end of the items is dropped, so the run can hold fewer targets than
        // there were selected indexes.
        if (index >= items.size())
            continue;
        AutoRotateImageLoader::Source source = AutoRotateImageLoader::sourceFor(items[index]);
        // The target is copied before the next line moves the source away.
        run->targets.push_back(source.target);
        run->sources.try_emplace(source.target.itemID, std::move(source));
    }
    const IndexingPerformance performance =
        autoRotatePerformance ? autoRotatePerformance() : IndexingPerformances::current();
    run->workerCount = AutoRotateScanner::workerCount(performance, IndexingPerformances::performanceCoreCount(),
                                                      IndexingPerformances::activeProcessorCount());
    run->sessionID = session()->id();
    run->operationID = Uuid::random();
    run->startedAt = std::chrono::steady_clock::now();
    appendIndexingLog(AutoRotateLog::startLine(std::int64_t(run->targets.size()), run->workerCount,
                                               IndexingPerformances::rawValue(performance)));
    // Set before the worker starts, so that even its first progress report finds a matching ID.
    autoRotateOperationID_ = run->operationID;
    windowStatus.setWorkActivityName(activityName);
    windowStatus.setIsWorking(true);
    windowStatus.setProgressFraction(std::nullopt);
    showAutoRotateProgress(AutoRotateProgress::preparing(std::int64_t(run->targets.size())).text(), std::nullopt);

    auto task = std::make_shared<std::stop_source>();
    setAutoRotateTask(task);
    QPointer<CatalogMaintenanceAutoRotate> weak(this);
    const Uuid operationID = run->operationID;
    auto publisher = std::make_shared<AutoRotateProgressPublisher>(
        autoRotateClock, [weak, operationID](const AutoRotateProgress &progress, std::optional<double> fraction) {
            // The text is made before posting, because the progress object is only a reference
            // that may be gone when the main thread gets to it.
            postToMainThread(weak, [operationID, text = progress.text(), fraction](CatalogMaintenanceAutoRotate &part) {
                // A report still queued when the run stops or finishes would otherwise overwrite
                // the final status text.
                if (part.autoRotateOperationID_ == operationID)
                    part.showAutoRotateProgress(text, fraction);
            });
        });
    // Copied here so that the worker calls its own copy and not a member that may change or be
    // destroyed meanwhile.
    auto chain = autoRotateDetectorChainProvider;
    startAtUtilityPriority([weak, run, task, publisher, chain = std::move(chain)] {
        const AutoRotateDetectorChain detectors = chain ? chain() : autoRotateDetectorChain();
        AutoRotateScanResult result;
        // A stop that came before the worker began skips building any scan, yet still goes on to
        // the post below, so the end line is logged for this run as well.
        if (task->stop_requested()) {
            result = AutoRotateScanResult::cancelledEmpty();
        } else {
            const auto load = [run](const AutoRotateTarget &target) -> AutoRotateImageLoader::LoadOutcome {
                const auto found = run->sources.find(target.itemID);
                if (found == run->sources.end())
                    return AutoRotateSkipReason::noPixelSource();
                return AutoRotateImageLoader::loadAnalysisInput(found->second);
            };
            result = AutoRotateScanner::scan(
                run->targets, load, detectors, AutoRotateThresholds{}, run->workerCount, QThread::LowPriority,
                [publisher](std::int64_t processed, std::int64_t total) { publisher->report(processed, total); },
                task->get_token());
        }
        // The result travels by value and the run by shared pointer, so neither depends on the
        // worker still being there.
        postToMainThread(weak, [run, task, result = std::move(result)](CatalogMaintenanceAutoRotate &part) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - run->startedAt).count();
            // Logged before the check, so a stopped or replaced run leaves its end line too.
            appendIndexingLog(AutoRotateLog::endLine(result, std::int64_t(run->targets.size()), seconds));
            if (!task->stop_requested() && part.autoRotateOperationID_ == run->operationID)
                part.finishAutoRotateScan(result, *run);
            else
                logAbort(QStringLiteral("superseded"), part.status().statusText());
        });
    });
}

// Both starting and clearing a run go through here, so willChange comes before every such change.
// A null task means that no run is active.
void CatalogMaintenanceAutoRotate::setAutoRotateTask(std::shared_ptr<std::stop_source> task)
{
    willChange();
    autoRotateTask_ = std::move(task);
}

void CatalogMaintenanceAutoRotate::stopAutoRotate()
{
    if (!autoRotateTask_)
        return;
    // Must come before the clearing, which drops this object's hold on the stop source. The worker
    // may still be winding down afterwards, and a new run can start without waiting for it.
    autoRotateTask_->request_stop();
    clearAutoRotateState();
    status().setStatusText(stoppedText);
    logAbort(QStringLiteral("stopped"), stoppedText);
}

void CatalogMaintenanceAutoRotate::clearAutoRotateState()
{
    // An empty ID equals no run's ID, so anything still queued from the old run is ignored.
    autoRotateOperationID_.reset();
    setAutoRotateTask(nullptr);
    // The status text is left alone; each caller sets its own after clearing.
    status().setIsWorking(false);
    status().setWorkProgressText(std::nullopt);
    status().setProgressFraction(std::nullopt);
}

void CatalogMaintenanceAutoRotate::showAutoRotateProgress(const QString &progressText, std::optional<double> fraction)
{
    status().setWorkProgressText(progressText);
    status().setProgressFraction(fraction);
    status().setStatusText(QStringLiteral("Auto-Rotate: ") + progressText);
}

void CatalogMaintenanceAutoRotate::finishAutoRotateScan(const AutoRotateScanResult &result, const AutoRotateRun &run)
{
    // Done first, so that the early return below also leaves the window idle and ready for another
    // run.
    clearAutoRotateState();
    if (!session() || session()->id() != run.sessionID) {
        status().setStatusText(sessionChangedText);
        logAbort(QStringLiteral("session-changed"), sessionChangedText);
        return;
    }
    AutoRotateReview review = AutoRotateReview::fromScan(result);
    const QString summary = review.summaryText();
    status().setStatusText(QStringLiteral("Auto-Rotate: ") + summary);
    // Only the sources of proposed items go to the review. With 500 targets and 12 proposals it
    // gets at most 12, and the rest can be released with the run.
    std::unordered_map<Uuid, AutoRotateImageLoader::Source> reviewSources;
    for (const AutoRotateProposal &proposal : result.proposals) {
        const auto found = run.sources.find(proposal.itemID);
        if (found != run.sources.end())
            reviewSources.try_emplace(proposal.itemID, found->second);
    }
    // A scan without proposals still opens the review. Closing it then reports that there was
    // nothing to rotate, not a cancellation, and is logged as "close".
    const bool hadProposals = !result.proposals.empty();
    const QString cancelText = hadProposals ? QStringLiteral("Auto-Rotate cancelled; nothing was changed.")
                                            : QStringLiteral("Auto-Rotate: nothing to rotate · ") + summary;
    appendIndexingLog(AutoRotateLog::reviewShownLine(std::int64_t(result.proposals.size()), review.explanationText()));
    // The summary and the explanation are read above, before the review is moved into the model.
    auto model = std::make_shared<AutoRotateReviewSheetModel>(std::move(review), std::move(reviewSources));
    // The detector chain is made afresh for this question; the one the worker used is not handed
    // back with the result.
    model->unavailableJudges = autoRotateUnavailableJudges(
        autoRotateDetectorChainProvider ? autoRotateDetectorChainProvider() : autoRotateDetectorChain());
    QPointer<CatalogMaintenanceAutoRotate> weak(this);
    // The review can outlive this object, so the outcome is logged in any case but applied only if
    // the object still exists.
    model->onApply = [weak](std::vector<AutoRotateProposal> accepted) {
        appendIndexingLog(QStringLiteral("AUTOROTATE REVIEW closed outcome=apply"));
        if (weak)
            weak->applyAutoRotateProposals(accepted);
    };
    model->onCancel = [weak, hadProposals, cancelText] {
        appendIndexingLog(QStringLiteral("AUTOROTATE REVIEW closed outcome=") +
                          (hadProposals ? QStringLiteral("cancel") : QStringLiteral("close")));
        if (weak)
            weak->status().setStatusText(cancelText);
    };
    presentAutoRotateReview(std::move(model));
}

// Works on the browser and session as they are when the user accepts, which may be long after the
// scan. Returns the applied count first, then the stale one.
std::pair<std::int64_t, std::int64_t>
CatalogMaintenanceAutoRotate::applyAutoRotateProposals(const std::vector<AutoRotateProposal> &accepted)
{
    const AutoRotateApply::Outcome outcome =
        AutoRotateApply::apply(accepted, browser(), session(), context().undo());
    appendIndexingLog(AutoRotateLog::applyLine(std::int64_t(accepted.size()), outcome.applied, outcome.stale));
    status().setStatusText(appliedText(outcome.applied, outcome.stale));
    return {outcome.applied, outcome.stale};
}

} // namespace pondlark
