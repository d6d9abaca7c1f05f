// The run works on copies taken when it starts: the items, their saved fingerprints and hashes,
// the exclusion of the catalog's own package. Its background task only reads the disk and builds
// values; the main thread acts on the result only while the run's generation is still the
// window's, so a stop, a newer run or another catalog makes every late result a CANCEL line.
#include "maintenance/CatalogMaintenanceFolderSync.h"

#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/MainThreadWatchdog.h"
#include "editing/CatalogFolderCommands.h"
#include "import/CollectedMediaURL.h"
#include "items/FolderPaths.h"
#include "metadata/ImageProvenanceRefreshModel.h"
#include "originals/FilesystemDateValues.h"
#include "originals/FolderSyncLogLines.h"
#include "platform/Alert.h"
#include "platform/CancellationError.h"
#include "platform/FileValues.h"
#include "platform/MainThread.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <memory>
#include <stop_token>
#include <unordered_map>

namespace pondlark {

namespace {

QString folderName(const QString &path)
{
    return CatalogFolderCommands::folderDisplayName(path);
}

// The items whose original lies in the folder or below it, compared as paths name files: NFC,
// letter case kept.
std::vector<BrowserItem> itemsInFolder(const std::vector<BrowserItem> &items, const QString &folderPath)
{
    std::vector<BrowserItem> inside;
    for (const BrowserItem &item : items) {
        // An item without a file URL has no place on disk and is left out. The test uses the
        // folder of the file and not the file itself: for the folder /p/trip, the file
        // /p/trip/1.jpg counts through /p/trip and the file /p/trip/day2/1.jpg through
        // /p/trip/day2.
        if (item.fileURL && isSameOrDescendantPath(folderPathOfFile(item.fileURL), folderPath))
            inside.push_back(item);
    }
    return inside;
}

// One text serves a failed scan and a cancelled one; finishScan tells the two apart in the log
// line and in whether an alert may follow.
QString scanStoppedText()
{
    return QStringLiteral(
        "Sync stopped: folder unavailable, scan incomplete, or canceled. Catalog unchanged.");
}

} // namespace

// What the scan task was given, kept for the main thread's hand-off.
struct CatalogMaintenanceFolderSync::RunValues {
    QString folderPath;
    QString folderName;
    // Shared and const: the background task, the review request and the review context read the
    // same snapshot without a lock, and edits made to the session's items meanwhile do not reach
    // it.
    std::shared_ptr<const std::vector<BrowserItem>> items;
    // The value drawn when the run started; finishScan compares it with the member to learn
    // whether the run is still the current one.
    Uuid generation;
    std::chrono::steady_clock::time_point startedAt;
};

// Filled on the background thread and moved to the main thread in one piece. With error set, the
// other members may be half filled, because an exception can come after the scan or the plan is
// done, so error has to be tested before they are used.
struct CatalogMaintenanceFolderSync::ScanOutcome {
    std::exception_ptr error;
    FolderSyncScan scan;
    FolderSyncPlan plan;
    // The items read for plan.additions, in the same order. A stop can cut the list short, but
    // error is set then.
    std::vector<BrowserItem> importedItems;
};

// Keeps a reference to the hooks, so what the document fills in after this constructor is seen as
// well.
CatalogMaintenanceFolderSync::CatalogMaintenanceFolderSync(EditContext &context,
                                                           const MaintenanceDocumentHooks &document)
    : CatalogEditPart(context), document_(document)
{
}

// Requests the stop and nothing more, where endFolderSync would also write to the status and the
// log.
CatalogMaintenanceFolderSync::~CatalogMaintenanceFolderSync()
{
    // A task still scanning ends at its next stop test; its result has no one to go to.
    if (folderSyncTask_)
        folderSyncTask_();
}

// Turns a sync down before it has started. No generation, busy flag or task exists yet, so there
// is nothing to clear, and the log gets an abort line without an end line. The status is set first
// because the alert takes its text from there.
void CatalogMaintenanceFolderSync::refuse(const QString &loggedPath, const QString &text)
{
    status().setStatusText(text);
    appendIndexingLog(folderSyncAbortLine(loggedPath, FolderSyncLogPhase::start, text));
    presentFolderSyncEndingAlert({loggedPath, status().statusText()});
}

void CatalogMaintenanceFolderSync::syncFolder(const QString &path)
{
    // The path stays set from the start of the scan until the run ends, the open review included,
    // so a second command during the review is answered here too.
    if (syncingFolderPath_) {
        status().setStatusText(QStringLiteral("Sync of ") + folderName(*syncingFolderPath_) +
                              QStringLiteral(" is already running"));
        return;
    }
    // A stop function without a folder path leaves no name to show, so the command is dropped
    // without a message.
    if (folderSyncTask_)
        return;
    // The busy flag is shared with the window's other work. This test has to come before
    // setIsWorking below, or the sync would take over a flag that another operation is going to
    // clear.
    if (status().isWorking()) {
        status().setStatusText(
            QStringLiteral("Wait for the current operation to finish before syncing a folder"));
        return;
    }
    const std::optional<QString> standardized = standardizedFolderPath(path);
    if (!standardized) {
        // Logged with the path as it was given, since no standardized form of it exists.
        refuse(path, QStringLiteral("Folder path is invalid"));
        return;
    }
    // Passes through standardizedFileURL, which is also applied to the recorded URLs and the
    // catalog's URL, so that the paths are brought to one form.
    const QString folderPath = standardizedPath(standardizedFileURL(QUrl::fromLocalFile(*standardized)));
    const FileStatus folderStatus = readFileStatus(folderPath);
    // An unreadable folder has to end the run here. Compared with a folder that is not there, the
    // catalog's items would look missing although nothing is known about their files.
    if (folderStatus.error != 0 || !folderStatus.isDirectory) {
        refuse(folderPath,
               QStringLiteral("Folder unavailable; missing files cannot be determined. Catalog unchanged."));
        return;
    }

    RunValues run;
    run.folderPath = folderPath;
    // The one copy of the items this run works from; fingerprints, saved hashes, recorded URLs and
    // the plan all derive from it and therefore agree with each other.
    run.items = std::make_shared<const std::vector<BrowserItem>>(session()->items());
    run.folderName = folderName(folderPath);
    status().setWorkActivityName(QStringLiteral("folder synchronization"));
    // Stays set through scan, review and validation. Each way a current run can end has to clear
    // it, or later commands of the window would go on waiting.
    status().setIsWorking(true);
    status().setStatusText(QStringLiteral("Syncing ") + run.folderName + QStringLiteral("..."));
    appendIndexingLog(folderSyncStartLine(folderPath));
    run.startedAt = std::chrono::steady_clock::now();
    std::unordered_map<Uuid, QString> savedHashes;
    for (const BrowserItem &item : *run.items) {
        // An item without a saved hash gets no entry, so the plan can tell "not hashed yet" from a
        // hash.
        if (item.originalContentSHA256)
            savedHashes.insert_or_assign(item.id, *item.originalContentSHA256);
    }
    // Makes the callbacks of earlier runs stale. It has to be drawn before the reporter and the
    // task are built, as both carry run.generation and are compared with this member.
    folderSyncGeneration_ = Uuid::random();
    run.generation = folderSyncGeneration_;
    QPointer<CatalogMaintenanceFolderSync> weak(this);
    auto reporter = std::make_shared<FolderSyncProgressReporter>(
        run.generation, &FolderSyncProgressReporter::steadySeconds, currentFolderSyncGeneration(),
        [weak](const FolderSyncProgressUpdate &update) {
            if (weak)
                weak->reportWorkProgress(update.text, update.fraction);
        });
    // Written to the status directly: reportWorkProgress drops its input until setFolderSyncTask
    // has marked the run, which happens further down.
    status().setWorkProgressText(
        FolderSyncPhase{FolderSyncPhase::Scanning{run.folderName, 0, 0, {}}}.progressUpdate().text);
    status().setProgressFraction(std::nullopt);

    FolderSyncReconciler::ScanArguments scan;
    scan.folder = QUrl::fromLocalFile(folderPath);
    scan.knownFingerprints = FolderSyncReconciler::knownFingerprints(*run.items);
    for (const BrowserItem &item : *run.items) {
        // Covers the whole catalog and not just the chosen folder, unlike the list handed to the
        // plan later.
        if (item.fileURL)
            scan.recordedURLs.insert(standardizedFileURL(*item.fileURL));
    }
    // Read here because the session belongs to the main thread; the task gets the finished value.
    scan.exclusion = ImportPathExclusion(session()->savedCatalogURL());
    scan.tolerant = true;
    // A bare pointer. The task's lambda captures the shared pointer as well, and that capture
    // keeps the reporter alive while the scan uses it.
    scan.reporter = reporter.get();
    scan.progressKind = FolderSyncReconciler::ProgressKind::scanning(run.folderName);
    scan.beforeChunk = scanChunkHook_;
    // The stop function holds the source and the task holds tokens. A token shares the stop state,
    // so it still sees the request after endFolderSync has dropped the function.
    auto stop = std::make_shared<std::stop_source>();
    scan.stop = stop->get_token();

    // The run is marked before its task starts: the task's answer always comes at a later turn of
    // the main thread, and finds the run it ends.
    setFolderSyncTask(folderPath, [stop] { stop->request_stop(); });
    (void)QtConcurrent::run([scan = std::move(scan), reporter, run, savedHashes = std::move(savedHashes),
                             token = stop->get_token(), weak] {
            ScanOutcome outcome;
            const auto report = [&](FolderSyncPhase phase, bool force) { reporter->report(phase, force); };
            try {
                outcome.scan = FolderSyncReconciler::scan(scan);
                report({FolderSyncPhase::Scanning{run.folderName, std::int64_t(outcome.scan.files.size()),
                                                  outcome.scan.hashedCount, outcome.scan.hashReasons}},
                       true);
                // Items recorded outside the folder are not given to the plan, so a sync of one
                // folder cannot report another folder's items as missing.
                const std::vector<BrowserItem> folderItems = itemsInFolder(*run.items, run.folderPath);
                report({FolderSyncPhase::Comparing{std::int64_t(folderItems.size())}}, true);
                outcome.plan = FolderSyncReconciler::plan(outcome.scan, folderItems, savedHashes);
                const auto total = std::int64_t(outcome.plan.additions.size());
                // Without additions the phase is skipped, which avoids showing progress of 0 out
                // of 0.
                if (total > 0) {
                    report({FolderSyncPhase::Enriching{0, total}}, true);
                    const std::function<bool()> isCancelled = [&token] { return token.stop_requested(); };
                    for (std::int64_t index = 0; index < total; ++index) {
                        // Leaves importedItems shorter than plan.additions. The stop test after
                        // the loop turns that into an error, so a partial list does not reach the
                        // review.
                        if (token.stop_requested())
                            break;
                        const QUrl &url = outcome.plan.additions[std::size_t(index)];
                        BrowserItem item = browserItemForCollectedURL(url, readFilesystemDateValues(url));
                        // Gets the stop test as well, so that a stop need not wait for the next
                        // turn of this loop to be noticed.
                        outcome.importedItems.push_back(
                            ImageProvenanceRefreshModel::readProvenance(item, isCancelled));
                        // Forced for the last item alone. With three additions, 1 of 3 and 2 of 3
                        // go out unforced and 3 of 3 is forced, so that the phase ends on its full
                        // count.
                        report({FolderSyncPhase::Enriching{index + 1, total}}, index + 1 == total);
                    }
                }
                // Also covers a stop that came after the scan returned when there was nothing to
                // import and the loop did not run.
                if (token.stop_requested())
                    throw CancellationError();
                report({FolderSyncPhase::PreparingReview{}}, true);
            } catch (...) {
                // The future of the task is discarded, so an exception leaving the lambda would go
                // unnoticed. Carried as a value, it becomes a status text and a log line in
                // finishScan.
                outcome.error = std::current_exception();
            }
            // A part that went away drops the result.
            postToMainThread(weak, [run, outcome = std::move(outcome)](CatalogMaintenanceFolderSync &sync) mutable {
                sync.finishScan(run, std::move(outcome));
            });
        });
}

// Main-thread end of the scan: a stale result is logged, a failed one ends the run, and a good one
// is handed to the review. In the last case the task and the folder path stay set, which is what
// makes syncFolder turn down a second run meanwhile.
void CatalogMaintenanceFolderSync::finishScan(const RunValues &run, ScanOutcome outcome)
{
    if (folderSyncGeneration_ != run.generation) {
        // The stop or the newer run that changed the generation owns the status.
        appendIndexingLog(folderSyncCancelLine(run.folderPath, FolderSyncLogPhase::scan));
        return;
    }
    if (outcome.error) {
        // Cleared before the alert is shown: its "Sync Again" calls syncFolder, which would refuse
        // if the old run were still marked.
        folderSyncTask_ = {};
        syncingFolderPath_.reset();
        status().setIsWorking(false);
        status().setWorkProgressText(std::nullopt);
        status().setProgressFraction(std::nullopt);
        // Has to precede logRunEnd and the alert, which both read the text back from the status.
        status().setStatusText(scanStoppedText());
        // A cancellation gets its cancel and end lines but no alert.
        if (isCancellation(outcome.error)) {
            appendIndexingLog(folderSyncCancelLine(run.folderPath, FolderSyncLogPhase::scan));
            logRunEnd(run.folderPath);
            return;
        }
        const QString line = folderSyncErrorLine(run.folderPath, FolderSyncLogPhase::scan,
                                                 folderSyncErrorDescription(outcome.error));
        appendIndexingLog(line);
        logRunEnd(run.folderPath);
        if (folderSyncLineNeedsAlert(line))
            presentFolderSyncEndingAlert({run.folderPath, status().statusText()});
        return;
    }

    // Read now and not copied at the start, so folders that joined the library during the scan
    // count as existing.
    const QStringList existingFolderPaths = session()->catalogFolderLibrary();
    const QStringList newFolders = folderSyncNewFolderPaths(outcome.scan, existingFolderPaths);
    // Runs from the start of the sync, so it includes hashing, planning, reading the new images
    // and the wait for the main thread; 1500 ms gives 1.5.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - run.startedAt).count();
    appendIndexingLog(
        folderSyncScanLine(run.folderPath, seconds, outcome.scan, outcome.plan, newFolders.size()));
    for (const QString &line : folderSyncNewFolderLines(run.folderPath, newFolders))
        appendIndexingLog(line);
    for (const QString &line : folderSyncSkippedFolderLines(run.folderPath, outcome.scan))
        appendIndexingLog(line);

    FolderSyncReviewRequest request;
    // Taken while outcome.scan is still whole; it is moved into the request a few lines below, and
    // the log lines above need it too.
    request.reasonsText = outcome.scan.hashReasons.summaryText(outcome.scan.hashedCount);
    request.input.folderPath = run.folderPath;
    request.input.folderName = run.folderName;
    request.input.importedItems = std::move(outcome.importedItems);
    request.input.plan = std::move(outcome.plan);
    request.input.scan = std::move(outcome.scan);
    request.input.items = *run.items;
    request.input.existingFolderPaths = existingFolderPaths;
    request.input.generation = run.generation;
    // Lets the review compare its own generation with the window's and notice that the run was
    // stopped.
    request.currentGeneration = currentFolderSyncGeneration();
    auto context = std::make_shared<ReviewContext>();
    context->folderPath = run.folderPath;
    context->folderName = run.folderName;
    // Copied from the request, because outcome.scan has been moved from by now. The validation
    // later compares its new scan with this one.
    context->proposalScan = request.input.scan;
    context->reasonsText = request.reasonsText;
    context->startItems = run.items;
    context->generation = run.generation;
    QPointer<CatalogMaintenanceFolderSync> weak(this);
    // The context is shared so that copying the callback does not copy the scan, and the part is
    // held weakly because the callback can outlast it.
    request.onApply = [weak, context](FolderSyncReviewResolution resolution) {
        if (weak)
            weak->confirmFolderSyncReview(context, std::move(resolution));
    };
    request.onCancel = [weak, generation = run.generation, folderPath = run.folderPath] {
        if (weak)
            weak->cancelFolderSyncReview(generation, folderPath);
    };
    if (!reviewOpener_) {
        // No review can be shown, so nothing can be applied: the run ends with the catalog as it was.
        endFolderSync();
        return;
    }
    // The window stays busy while the review is open; the run counts as running until it ends there.
    reviewOpener_(std::move(request));
}

// Replaces a stored stop function without calling it. confirmFolderSyncReview relies on that to
// swap the finished scan's stop for that of the validation.
void CatalogMaintenanceFolderSync::setFolderSyncTask(const QString &folderPath, std::function<void()> cancel)
{
    folderSyncTask_ = std::move(cancel);
    syncingFolderPath_ = folderPath;
}

std::function<Uuid()> CatalogMaintenanceFolderSync::currentFolderSyncGeneration() const
{
    return [weak = QPointer<const CatalogMaintenanceFolderSync>(this)] {
        return weak ? weak->folderSyncGeneration_ : Uuid::random();
    };
}

// Logs the status as it stands at the call, so the final text has to be set beforehand.
void CatalogMaintenanceFolderSync::logRunEnd(const QString &folderPath)
{
    appendIndexingLog(folderSyncEndLine(folderPath, status().statusText()));
}

// Also valid with no run, when it just renews the generation. The status text is left as it is;
// cancelFolderSync sets its own before calling this.
void CatalogMaintenanceFolderSync::endFolderSync()
{
    // The member is emptied before the function is called, so a nested or second call finds no
    // task and cannot stop or log the run twice.
    if (auto cancel = std::exchange(folderSyncTask_, {})) {
        status().setIsWorking(false);
        status().setWorkProgressText(std::nullopt);
        status().setProgressFraction(std::nullopt);
        cancel();
        if (syncingFolderPath_)
            logRunEnd(*syncingFolderPath_);
    }
    syncingFolderPath_.reset();
    // Callbacks of the ended sync compare their generation with this one and do nothing.
    folderSyncGeneration_ = Uuid::random();
}

// Writes the cancel line for the stop, then leaves the end line to endFolderSync. If a background
// task is still at work, its late result adds one more cancel line with the phase it was in.
void CatalogMaintenanceFolderSync::cancelFolderSync()
{
    if (!folderSyncTask_)
        return;
    if (syncingFolderPath_)
        appendIndexingLog(folderSyncCancelLine(*syncingFolderPath_, FolderSyncLogPhase::stop));
    // Said before the stop, so that the run's last line carries it.
    status().setStatusText(QStringLiteral("Sync canceled; catalog unchanged"));
    endFolderSync();
}

void CatalogMaintenanceFolderSync::reportWorkProgress(std::optional<QString> text,
                                                   std::optional<double> fraction)
{
    // Progress of a finished or stopped sync never reaches the status bar.
    if (!folderSyncTask_)
        return;
    status().setWorkProgressText(std::move(text));
    status().setProgressFraction(fraction);
}

void CatalogMaintenanceFolderSync::presentFolderSyncEndingAlert(const FolderSyncEndingAlert &alert)
{
    AlertContent content;
    content.style = AlertStyle::warning;
    content.messageText = alert.status;
    content.informativeText = QStringLiteral("Folder: ") + alert.folderPath;
    // The order matters: the handler below takes the first button as the wish to sync again.
    content.buttonTitles = {QStringLiteral("Sync Again"), QStringLiteral("OK")};
    // An alert on screen is a wait for the user, not a stalled main thread.
    MainThreadWatchdog::shared().beginModal();
    QPointer<CatalogMaintenanceFolderSync> weak(this);
    Alert::show(content, document_.window(), [weak, path = alert.folderPath](int response) {
        // Stands before the test of the part, so that the beginModal above gets its counterpart
        // even when the window's part has gone.
        MainThreadWatchdog::shared().endModal();
        if (response == alertFirstButtonReturn && weak)
            weak->syncFolder(path);
    });
}

} // namespace pondlark
