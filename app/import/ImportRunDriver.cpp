// Progress from the preparing thread comes back as queued calls on the application object, each
// checking that the driver still exists, so a late one after the window closed does nothing.
#include "import/ImportRunDriver.h"

#include "browser/WindowStatusModel.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/Elapsed.h"
#include "import/ImportStageLog.h"
#include "platform/MainThread.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/UtilityPriority.h"

#include <QLocale>
#include <QThreadPool>

#include <chrono>

namespace pondlark {

// Takes a media import from the request to its end, moving between the main thread and a pool
// thread. startMediaImport snapshots what preparation needs into a shared Run and queues
// runMediaImportJob, which prepares the plan on the pool; continueAfterPreparation then hands the
// plan to the host or winds the job down. Both ways lead to finishMediaImportJob, which releases
// file access and the busy status. The Run is held by the queued calls and the task map, so it
// outlives the driver if need be. Driver members are touched on the main thread, while the pool
// works from the Run.
struct ImportRunDriver::Run {
    ImportRunArguments arguments;
    QString catalogName;
    std::vector<BrowserItem> existingItems;
    ImportPathExclusion exclusion{std::nullopt};
    QStringList scopedPaths;
    std::chrono::steady_clock::time_point startedAt;
    std::atomic<bool> taskCancelled = false;

    // Either source stops the run: the caller's own test or taskCancelled. The flag is atomic
    // because the main thread sets it while the preparing thread reads it.
    bool isStopped() const { return taskCancelled.load() || (arguments.isStopped && arguments.isStopped()); }
};

ImportRunDriver::ImportRunDriver(ImportRunHost &host, QObject *parent) : QObject(parent), host_(host) {}

void ImportRunDriver::startMediaImport(ImportRunArguments arguments)
{
    // Done before currentItems() and the other host state are read below.
    if (arguments.targetSetPath)
        host_.addCatalogSetLibraryPath(*arguments.targetSetPath);

    WindowStatusModel &status = host_.status();
    status.setWorkActivityName(QStringLiteral("the import"));
    status.setIsWorking(true);
    // Marks the busy status as this import's, so that finishMediaImportJob knows whether it may
    // clear it.
    importOwnsBusyStatus_ = true;
    status.setWorkProgressText(std::nullopt);
    status.setProgressFraction(std::nullopt);
    if (arguments.labelText)
        status.setStatusText(QStringLiteral("Importing files as ") + *arguments.labelText + QStringLiteral("..."));
    else if (arguments.targetSetPath)
        status.setStatusText(QStringLiteral("Importing files into ") + *arguments.targetSetPath +
                             QStringLiteral("..."));
    else
        status.setStatusText(QStringLiteral("Importing files..."));
    importPreparationPhase_.reset();
    // A later import takes over the owner id, and from then on progress of the earlier one no
    // longer passes the checks in the note methods.
    importPreparationOwnerID_ = arguments.jobID;

    // Items, name and exclusion are captured on the main thread, so the pool thread never has to
    // ask the host.
    auto run = std::make_shared<Run>();
    run->catalogName = host_.catalogDisplayName();
    run->existingItems = host_.currentItems();
    run->exclusion = ImportPathExclusion(host_.savedCatalogURL());
    for (const QUrl &url : arguments.urls) {
        // A file whose access cannot be started is still offered to preparation.
        const QString path = url.toLocalFile();
        // Only paths whose access really started are recorded, so each stopAccessing later answers
        // one successful start.
        if (SecurityScopedBookmark::startAccessing(path))
            run->scopedPaths.append(path);
    }
    // Moved last, after the status texts and the URL loop have read the arguments; from here on
    // they must be reached through run.
    run->arguments = std::move(arguments);
    mediaImportTasks_[run->arguments.jobID] = run;
    // The run task: bound to the main thread, it starts once this call has returned. A task
    // cancelled before it began still runs, sees the stop and winds down through its END line.
    postToMainThread([driver = QPointer(this), run] {
        // Without a driver finishMediaImportJob will not run, so file access is given back here.
        if (driver)
            driver->runMediaImportJob(run);
        else
            for (const QString &path : run->scopedPaths)
                SecurityScopedBookmark::stopAccessing(path);
    });
}

void ImportRunDriver::runMediaImportJob(std::shared_ptr<Run> run)
{
    appendIndexingLog(importStageStartLine(QStringLiteral("enumerate"), run->catalogName,
                                           run->arguments.urls.size(), 1, QStringLiteral("serial")));
    // Set before the pool task is started, and read back on the main thread for the END line.
    run->startedAt = std::chrono::steady_clock::now();
    const Uuid jobID = run->arguments.jobID;
    // The lambda captures a QPointer and the Run, not this, because the driver may be destroyed
    // while the pool is still working.
    startOnPool(*QThreadPool::globalInstance(), [driver = QPointer(this), run, jobID] {
        std::optional<ImportLabel> label;
        if (run->arguments.labelText)
            label = ImportLabel{run->arguments.colorLabel, *run->arguments.labelText};
        // The label is built only when there is a label text; a color without text labels nothing.
        std::optional<ImportPlan> plan = prepareImportPlan(
            run->arguments.urls, run->existingItems, run->arguments.targetSetPath, label, run->exclusion,
            [driver, jobID](std::int64_t count) {
                postToMainThread(driver, [jobID, count](ImportRunDriver &receiver) {
                    receiver.noteImportDiscoveryProgress(count, jobID);
                });
            },
            [driver, jobID](ImportPreparationPhase phase, std::int64_t count) {
                postToMainThread(driver, [jobID, phase, count](ImportRunDriver &receiver) {
                    receiver.noteImportPreparationPhase(phase, count, jobID);
                });
            },
            [run] { return run->isStopped(); });
        // The plan travels inside the queued call. The lambda is mutable because a plan captured
        // as const could not be moved on to continueAfterPreparation.
        postToMainThread([driver, run, plan = std::move(plan)]() mutable {
            if (driver)
                driver->continueAfterPreparation(run, std::move(plan));
            else
                for (const QString &path : run->scopedPaths)
                    SecurityScopedBookmark::stopAccessing(path);
        });
    });
}

// Logs the END line first, even for a stopped run, so that the START line has its partner. A
// missing plan is logged with zero counts.
void ImportRunDriver::continueAfterPreparation(std::shared_ptr<Run> run, std::optional<ImportPlan> plan)
{
    const ImportRunArguments &arguments = run->arguments;
    const double seconds = secondsSince(run->startedAt);
    appendIndexingLog(importStageEndLine(QStringLiteral("enumerate"), run->catalogName, seconds,
                                         plan ? plan->collectedCount : 0, 1,
                                         plan ? std::int64_t(plan->items.size()) : 0,
                                         plan ? plan->matchedExistingCount : 0, 0, run->isStopped()));
    // The plan is dropped when preparation stopped, another session became current, a newer import
    // took over or a stop came after the plan was ready. The job must still be finished, or its
    // file access and queue entry would stay held.
    if (!plan || host_.currentSessionID() != arguments.sessionID || importPreparationOwnerID_ != arguments.jobID ||
        run->isStopped()) {
        finishMediaImportJob(run->scopedPaths, arguments.jobID);
        return;
    }
    ImportRunValues values{std::move(*plan), run->catalogName, arguments};
    // The host's copy of the arguments gets a test that also sees taskCancelled, so cancelling
    // still works during the import itself. run->arguments keeps the caller's test, so isStopped()
    // does not call itself.
    values.arguments.isStopped = [run] { return run->isStopped(); };
    // The host must call this when the import ends, as that is what finishes the job on this path.
    host_.runProgressiveImport(std::move(values), [driver = QPointer(this), run] {
        if (driver)
            driver->finishMediaImportJob(run->scopedPaths, run->arguments.jobID);
    });
}

void ImportRunDriver::noteImportDiscoveryProgress(std::int64_t count, const Uuid &jobID)
{
    WindowStatusModel &status = host_.status();
    // A discovery count that arrives once a phase is showing is ignored, or "Finding files" would
    // overwrite the later text.
    if (!importOwnsBusyStatus_ || !status.isWorking() || importPreparationOwnerID_ != jobID ||
        importPreparationPhase_)
        return;
    status.setWorkProgressText(QStringLiteral("Finding files: ") + QLocale().toString(qlonglong(count)) +
                               QStringLiteral(" found"));
    status.setProgressFraction(std::nullopt);
}

void ImportRunDriver::noteImportPreparationPhase(ImportPreparationPhase phase, std::int64_t count,
                                                 const Uuid &jobID)
{
    WindowStatusModel &status = host_.status();
    if (!importOwnsBusyStatus_ || !status.isWorking() || importPreparationOwnerID_ != jobID)
        return;
    // Phases only move forward: with prioritizing (4) showing, a late deduplicating (3) is
    // dropped. The same phase again passes and refreshes the count.
    if (importPreparationPhase_ && static_cast<int>(phase) < static_cast<int>(*importPreparationPhase_))
        return;
    importPreparationPhase_ = phase;
    status.setWorkProgressText(progressText(phase, count));
    status.setProgressFraction(std::nullopt);
}

// File access and the task entry are released for every job, but the status is touched only when
// this job still owns preparation; otherwise it belongs to a newer import.
void ImportRunDriver::finishMediaImportJob(const QStringList &scopedPaths, const Uuid &jobID)
{
    for (const QString &path : scopedPaths)
        SecurityScopedBookmark::stopAccessing(path);
    mediaImportTasks_.erase(jobID);
    if (importPreparationOwnerID_ == jobID) {
        importPreparationOwnerID_.reset();
        importPreparationPhase_.reset();
        WindowStatusModel &status = host_.status();
        if (importOwnsBusyStatus_) {
            status.setIsWorking(false);
            status.setWorkProgressText(std::nullopt);
            status.setProgressFraction(std::nullopt);
            importOwnsBusyStatus_ = false;
        } else {
            // Another piece of work holds the window; only a leftover bar of a finished build goes.
            if (!status.isWorking() && !host_.hasPreviewBuild())
                status.setProgressFraction(std::nullopt);
            importOwnsBusyStatus_ = false;
        }
    }
    // Comes last, so the host hears of the end only after this job's state has been cleared, and
    // hears of it even when another import owns the status.
    host_.finishQueuedJob(jobID);
}

// Runs the caller's stop even if the driver is gone. A job missing from the map has already
// finished, and nothing happens. The entry is not erased here: the run has to see the flag and
// wind down through finishMediaImportJob, which removes it.
void ImportRunDriver::cancelMediaImportTasks(const std::function<void()> &stop,
                                             const QPointer<ImportRunDriver> &driver, const Uuid &jobID)
{
    if (stop)
        stop();
    if (!driver)
        return;
    if (const auto found = driver->mediaImportTasks_.find(jobID); found != driver->mediaImportTasks_.end())
        found->second->taskCancelled = true;
}

} // namespace pondlark
