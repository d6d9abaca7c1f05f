// Close Catalog, and the close of a window or a quit held while background work runs or unsaved
// changes wait for an answer. Every close request ends in exactly one call of its completion.
#include "document/CatalogDocumentController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSessionRegistry.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/MainThreadWatchdog.h"
#include "import/ImportSessionQueue.h"
#include "maintenance/CatalogMaintenanceFolderSync.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "platform/Alert.h"

#include <algorithm>

namespace pondlark {

namespace {

using Origin = BusyCloseIntent::Origin;

// Decides whether a catalog or window may close, asking the user where work is running or changes
// are unsaved. requestWindowClose() takes a snapshot of the work; if something runs, it stores one
// request, shows an alert, and on a choice to wait polls until the snapshot is empty, then asks
// itself again. With nothing running, the unsaved-changes question follows, then a save or the
// restoring of renamed originals. The request's token and the session's identifier tie late
// answers and timer ticks to the close they belong to. Callbacks hold weak pointers, because the
// window can vanish while a question is open.
constexpr double busyCloseTickSeconds = 0.5;
// The buttons in their order: "Save", "Cancel", "Don't Save"; any other answer cancels.
const int saveButton = alertFirstButtonReturn;
// Two past the first button, because "Cancel" lies between them; the order of the titles in
// saveChangesQuestion() has to match.
const int dontSaveButton = alertFirstButtonReturn + 2;

QString closedCatalogText()
{
    return QStringLiteral("Closed catalog");
}

// Can be called from the timer's own callback, as pollBusyClose() does, so the timer is deleted
// later and not on the spot. Clearing the caller's pointer lets a test such as !busyClosePoll_ see
// that no timer is left.
void invalidate(QPointer<QTimer> &timer)
{
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
    timer.clear();
}

AlertContent saveChangesQuestion(const QString &message, const QString &informative)
{
    AlertContent content;
    content.style = AlertStyle::warning;
    content.messageText = message;
    content.informativeText = informative;
    content.buttonTitles = {QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")};
    return content;
}

} // namespace

CatalogDocumentClosing::CatalogDocumentClosing(CatalogDocumentController &owner) : CatalogDocumentPart(owner)
{
}

// Called with a session that takes the place of the current one. A pending close either follows
// the catalog that was being opened into its new session or is refused.
void CatalogDocumentClosing::settleBusyCloseForNewSession(const CatalogDocumentSession &session)
{
    auto &request = busyCloseIntent_.request;
    if (!request)
        return;
    if (owner_.opening().openingCatalog() && request->awaitsCatalogOpen) {
        // Without the new identifier the next poll would find a session other than the request's
        // and refuse the close.
        request->sessionID = session.id();
        return;
    }
    // endBusyClose() has cleared the state before the completion runs, so a completion that asks
    // for another close finds no old request in the way.
    if (auto completion = endBusyClose())
        completion(false);
}

// Empties the window instead of closing it. Saving, running work and an empty catalog each end the
// command before any question; without unsaved changes the reset happens at once.
void CatalogDocumentClosing::closeCatalog()
{
    if (refusesWhileSaving(QStringLiteral("closing")))
        return;
    if (status_.isWorking()) {
        status_.setStatusText(QStringLiteral("Wait for the current operation to finish before closing"));
        return;
    }
    if (!session()->hasContent()) {
        status_.setStatusText(QStringLiteral("No catalog loaded"));
        return;
    }
    if (!session()->hasUnsavedChanges()) {
        owner_.resetToNewCatalog(closedCatalogText());
        return;
    }
    QPointer<CatalogDocumentClosing> weak(this);
    // The window stays: the question is the application's, not a sheet of the window.
    presentAlertSheet(saveChangesQuestion(QStringLiteral("Save changes before closing?"),
                                          QStringLiteral("Your changes will be lost if you close this catalog "
                                                         "without saving.")),
                      nullptr, [weak](int response) {
                          if (!weak)
                              return;
                          if (response == saveButton) {
                              weak->owner_.saving().saveCatalog([weak](bool saved) {
                                  if (weak)
                                      weak->finishCloseRequest(saved);
                              });
                          } else if (response == dontSaveButton) {
                              // "Don't Save" still has to bring back renamed originals. If that
                              // fails, the catalog stays open.
                              weak->restoreRenamedOriginalsBeforeClose([weak](bool restored) {
                                  if (weak && restored)
                                      weak->owner_.resetToNewCatalog(closedCatalogText());
                              });
                          } else {
                              weak->status_.setStatusText(QStringLiteral("Close canceled"));
                          }
                      });
}

// A save that failed or was canceled keeps the catalog; the status text mentions unsaved changes
// only if there still are some.
void CatalogDocumentClosing::finishCloseRequest(bool saved)
{
    if (saved) {
        owner_.resetToNewCatalog(closedCatalogText());
        return;
    }
    status_.setStatusText(session()->hasUnsavedChanges() ? QStringLiteral("Close canceled; unsaved changes remain")
                                                         : QStringLiteral("Close canceled"));
}

void CatalogDocumentClosing::restoreRenamedOriginalsBeforeClose(CloseCompletion completion)
{
    // With nothing to restore, the completion runs before this method returns.
    if (!pendingRenameRestore_) {
        completion(true);
        return;
    }
    status_.setWorkActivityName(QStringLiteral("restoring renamed originals"));
    status_.setIsWorking(true);
    status_.setStatusText(QStringLiteral("Restoring renamed originals before closing…"));
    QPointer<CatalogDocumentClosing> weak(this);
    // A local copy, because the callback empties pendingRenameRestore_ and would otherwise destroy
    // the function while it may still be running.
    const RenameRestore restore = pendingRenameRestore_;
    restore([weak, completion = std::move(completion)](bool restored) {
        if (weak) {
            weak->status_.setIsWorking(false);
            // After a failure the restore is kept, so the next attempt to close can run it again.
            if (restored)
                weak->pendingRenameRestore_ = {};
        }
        // Runs even if this object is gone, but then with false, so the caller still gets its
        // answer.
        completion(restored && weak);
    });
}

// The first decision, the alert's live text and the poll all read this one description. Background
// work that is not entered here would not hold up a close.
BusyCloseWorkSnapshot CatalogDocumentClosing::busyCloseWorkSnapshot() const
{
    BusyCloseWorkSnapshot snapshot;
    // The queue is shared, so the owner identifier limits the question to this window's imports.
    snapshot.hasImportJobs = ImportSessionQueue::shared().hasJobs(owner_.imports().importQueueOwnerID());
    if (owner_.opening().openingCatalog())
        snapshot.openingPhase = owner_.opening().openingCatalog()->phase;
    snapshot.previewBuildRunning = owner_.saving().isPreviewBuildRunning();
    // A preview build that was told to stop still counts as work while its identifier is in the
    // draining set.
    snapshot.previewBuildDraining = !owner_.saving().drainingPreviewBuildIDs().empty();
    snapshot.previewBuildProgressText = owner_.saving().previewBuildProgressText();
    snapshot.semanticEmbeddingBuildRunning = owner_.semantic().semanticEmbeddingBuild().isRunning();
    snapshot.semanticEmbeddingProgressText = owner_.semantic().semanticEmbeddingBuild().progressText;
    snapshot.semanticIndexBuildRunning = owner_.semantic().semanticIndexBuild().isRunning();
    snapshot.semanticIndexProgressText = owner_.semantic().semanticIndexBuild().progressText;
    snapshot.folderSyncRunning = owner_.maintenance() && owner_.maintenance()->folderSync().hasFolderSyncTask();
    snapshot.c2paVerificationRunning = owner_.semantic().c2paVerification().isRunning();
    snapshot.originalFileScanRunning = browser_.scans().hasOriginalFileSizeRefreshTask();
    snapshot.originalFileScanProgressText = browser_.scans().availabilityProgressText();
    snapshot.isWorking = status_.isWorking();
    snapshot.workActivityName = status_.workActivityName();
    snapshot.workProgressText = status_.workProgressText();
    snapshot.workCanStop = status_.canStopWork();
    snapshot.statusText = status_.statusText();
    return snapshot;
}

// Clears a working flag that nothing explains: no activity name and none of the kinds of work
// listed here. A named activity is left alone even if no listed work is running.
void CatalogDocumentClosing::releaseStaleWorkingState()
{
    const BusyCloseWorkSnapshot snapshot = busyCloseWorkSnapshot();
    const bool tracksWork = snapshot.hasImportJobs || snapshot.openingPhase || snapshot.previewBuildRunning ||
                            snapshot.previewBuildDraining || snapshot.semanticEmbeddingBuildRunning ||
                            snapshot.semanticIndexBuildRunning || snapshot.folderSyncRunning ||
                            snapshot.c2paVerificationRunning || snapshot.originalFileScanRunning;
    if (!snapshot.isWorking || snapshot.workActivityName || tracksWork)
        return;
    appendIndexingLog(QStringLiteral("BUSY-CLOSE STALE isWorking released; status=\"") + snapshot.statusText +
                      QStringLiteral("\" progress=\"") + snapshot.workProgressText.value_or(QString()) +
                      QStringLiteral("\""));
    status_.setIsWorking(false);
    status_.setWorkProgressText(std::nullopt);
    status_.setProgressFraction(std::nullopt);
}

// The checks run in a fixed order: a pending request, an open unsaved-changes question, a running
// save, other work, then unsaved changes. Each path either answers the completion or hands it on.
void CatalogDocumentClosing::requestWindowClose(QWidget *window, Origin origin, bool skipsUnsavedPrompt,
                                                   CloseCompletion completion)
{
    if (auto &request = busyCloseIntent_.request) {
        // Quitting while this window already waits to close: the wait becomes the quit's.
        if (origin == Origin::quit && busyCloseWindow_ && busyCloseWindow_.data() == window &&
            request->windowID == window && request->origin == Origin::window) {
            // The token stays the same, so the alert or poll already under way goes on and now
            // answers the quit. The earlier window close gets false, after the new completion is
            // in place.
            request->origin = Origin::quit;
            auto replaced = std::exchange(busyCloseCompletion_, std::move(completion));
            busyCloseSkipsUnsavedPrompt_ = skipsUnsavedPrompt;
            if (replaced)
                replaced(false);
            return;
        }
        // One request at a time: a second close is refused at once, and the first keeps its
        // question or its wait.
        completion(false);
        return;
    }
    if (unsavedCloseDecisionInFlight_) {
        completion(false);
        return;
    }
    if (owner_.saving().isSavingCatalog()) {
        // The completion is passed without std::move because it is still needed for the refusal if
        // the save does not accept it.
        if (!owner_.saving().catalogSaveLifecycle().whenSaveFinishes(completion))
            completion(false);
        return;
    }
    // Has to come before the snapshot below, or the leftover flag would be read as running work.
    releaseStaleWorkingState();
    const auto activity = busyCloseWorkSnapshot().activityDescription();
    if (!activity) {
        confirmUnsavedChangesBeforeClose(window, skipsUnsavedPrompt, std::move(completion));
        return;
    }
    BusyCloseIntent::Request request;
    // A new token for each request lets answers and ticks meant for an earlier one be recognised
    // and ignored.
    request.token = Uuid::random();
    request.sessionID = session()->id();
    request.windowID = window;
    request.origin = origin;
    request.phase = BusyCloseIntent::Phase::choosing;
    // Remembered for settleBusyCloseForNewSession(), which lets the request outlive a change of
    // session only if it began during an opening.
    request.awaitsCatalogOpen = owner_.opening().openingCatalog().has_value();
    busyCloseIntent_.request = request;
    busyCloseWindow_ = window;
    busyCloseCompletion_ = std::move(completion);
    busyCloseSkipsUnsavedPrompt_ = skipsUnsavedPrompt;
    presentBusyCloseAlert(*activity, request.token, window);
}

void CatalogDocumentClosing::presentBusyCloseAlert(const BusyCloseActivity &activity, const Uuid &token,
                                                      QWidget *window)
{
    // Nothing may close the window while the question is up; the poll starts again after an answer
    // that chooses to wait.
    invalidate(busyClosePoll_);
    const Origin origin = busyCloseIntent_.request ? busyCloseIntent_.request->origin : Origin::window;
    AlertContent content;
    content.style = AlertStyle::warning;
    content.messageText = BusyCloseIntent::finishBeforeTitle(activity.name, origin);
    content.informativeText = activity.progress;
    // The set of buttons depends on what this activity allows. The callback captures the same
    // activity, so the answer is read against the buttons that were shown, even if the work has
    // changed since.
    content.buttonTitles = BusyCloseIntent::buttonTitles(activity.canStop, activity.canCloseAnyway, origin);
    QPointer<CatalogDocumentClosing> weak(this);
    QPointer<QWidget> weakWindow(window);
    busyCloseAlertText_ = activity.progress;
    busyCloseAlert_ = presentAlertSheet(content, window, [weak, token, activity, origin, weakWindow](int response) {
        if (weak)
            weak->handleBusyCloseResponse(response, token, activity, origin, weakWindow);
    });
    invalidate(busyCloseSheetTimer_);
    busyCloseSheetTimer_ = scheduleMainRunLoopTimer(
        [weak, token] { return weak && weak->refreshBusyCloseAlertText(token); }, busyCloseTickSeconds);
}

// Returns false once the alert, the request or the token no longer fits, and true while there is
// still a text to keep current.
bool CatalogDocumentClosing::refreshBusyCloseAlertText(const Uuid &token)
{
    const auto &request = busyCloseIntent_.request;
    if (!busyCloseAlert_ || !busyCloseAlert_->isShown() || !request || request->token != token)
        return false;
    const auto activity = busyCloseWorkSnapshot().activityDescription();
    // Work that ends while the alert is open changes the text but does not close the window; that
    // still takes the user's answer.
    const QString text = activity ? activity->progress : QStringLiteral("Finished.");
    if (text != busyCloseAlertText_) {
        busyCloseAlertText_ = text;
        busyCloseAlert_->setInformativeText(text);
    }
    return true;
}

void CatalogDocumentClosing::handleBusyCloseResponse(int response, const Uuid &token,
                                                        const BusyCloseActivity &activity, Origin origin,
                                                        QPointer<QWidget> window)
{
    // An alert dismissed by endBusyClose() may still deliver an answer. The request is gone by
    // then, so it is dropped here.
    if (!busyCloseIntent_.request || busyCloseIntent_.request->token != token)
        return;
    invalidate(busyCloseSheetTimer_);
    // The alert has been answered; letting go of it first keeps endBusyClose() from dismissing it
    // again.
    busyCloseAlert_.reset();
    // The subtraction turns the response into a position counted from zero: the first button is 0,
    // the second 1.
    switch (BusyCloseIntent::choice(response - alertFirstButtonReturn, activity.canStop, activity.canCloseAnyway)) {
    case BusyCloseIntent::Choice::keepWorking:
        if (auto completion = endBusyClose())
            completion(false);
        return;
    case BusyCloseIntent::Choice::stopProcessing:
        // Before the poll, which gives up on a request that is not in the waiting phase.
        busyCloseIntent_.markWaiting(token);
        // This just asks the work to stop. The close goes ahead when a poll finds nothing running.
        stopProcessing();
        pollBusyClose(token);
        return;
    case BusyCloseIntent::Choice::closeWhenFinished:
        busyCloseIntent_.markWaiting(token);
        pollBusyClose(token);
        return;
    case BusyCloseIntent::Choice::closeAnyway: {
        const bool skipsUnsavedPrompt = busyCloseSkipsUnsavedPrompt_;
        CloseCompletion completion = endBusyClose();
        appendIndexingLog(QStringLiteral("BUSY-CLOSE CLOSE-ANYWAY activity=\"") + activity.name +
                          QStringLiteral("\" origin=") +
                          (origin == Origin::quit ? QStringLiteral("quit") : QStringLiteral("window")));
        // Skips the wait, not the unsaved-changes question.
        if (completion)
            confirmUnsavedChangesBeforeClose(window, skipsUnsavedPrompt, std::move(completion));
        return;
    }
    }
}

// Called directly after an answer, so work that has already ended needs no half-second wait, and
// then from its timer until the request is settled.
bool CatalogDocumentClosing::pollBusyClose(const Uuid &token)
{
    const auto &request = busyCloseIntent_.request;
    if (!request || request->token != token || request->phase != BusyCloseIntent::Phase::waiting)
        return false;
    // The window is gone, or another catalog has taken the place of the one the user was asked
    // about, so the agreement to close no longer applies.
    if (!busyCloseWindow_ || session()->id() != request->sessionID || busyCloseWindow_.data() != request->windowID) {
        if (auto completion = endBusyClose())
            completion(false);
        return false;
    }
    if (busyCloseWorkSnapshot().activityDescription()) {
        // The direct call creates the timer; its later ticks find it and add no second one.
        if (!busyClosePoll_) {
            QPointer<CatalogDocumentClosing> weak(this);
            busyClosePoll_ = scheduleMainRunLoopTimer([weak, token] { return weak && weak->pollBusyClose(token); },
                                                      busyCloseTickSeconds);
        }
        return true;
    }
    // The work has ended: the close is asked again, so unsaved changes come up only now.
    const BusyCloseIntent::Request finished = *busyCloseIntent_.take();
    invalidate(busyClosePoll_);
    CloseCompletion completion = std::exchange(busyCloseCompletion_, {});
    QWidget *window = std::exchange(busyCloseWindow_, nullptr);
    // Goes through all the checks again: work begun in the meantime brings up a new question under
    // a new token.
    if (completion)
        requestWindowClose(window, finished.origin, busyCloseSkipsUnsavedPrompt_, std::move(completion));
    return false;
}

// A second close of a waiting window brings the question back, so the user can choose differently.
// While the question is still open, nothing happens.
void CatalogDocumentClosing::repeatWindowCloseRequest(QWidget *window)
{
    const auto &request = busyCloseIntent_.request;
    if (!request || request->windowID != window || request->phase != BusyCloseIntent::Phase::waiting)
        return;
    // Copied, because pollBusyClose() can empty the request that the reference points into.
    const Uuid token = request->token;
    if (const auto activity = busyCloseWorkSnapshot().activityDescription()) {
        if (busyCloseIntent_.resumeChoosing(token, window))
            presentBusyCloseAlert(*activity, token, window);
        return;
    }
    pollBusyClose(token);
}

// Clears the whole request and returns its completion uncalled, possibly empty; the caller must
// answer it or pass it on.
CatalogDocumentClosing::CloseCompletion CatalogDocumentClosing::endBusyClose()
{
    invalidate(busyCloseSheetTimer_);
    invalidate(busyClosePoll_);
    // The request is emptied before the alert is dismissed, so an answer caused by the dismissal
    // finds nothing to act on.
    busyCloseIntent_.take();
    const QPointer<QWidget> window = std::exchange(busyCloseWindow_, nullptr);
    const std::shared_ptr<ShownAlert> alert = std::exchange(busyCloseAlert_, nullptr);
    if (window && alert && alert->isShown())
        alert->dismiss();
    return std::exchange(busyCloseCompletion_, {});
}

// Sends stop requests to the kinds of work listed here and returns without waiting;
// pollBusyClose() does the waiting.
void CatalogDocumentClosing::stopProcessing()
{
    ImportSessionQueue &queue = ImportSessionQueue::shared();
    if (queue.hasJobs(owner_.imports().importQueueOwnerID()))
        queue.cancelJobs(owner_.imports().importQueueOwnerID());
    // The build is told to stop and is waited for until its task has ended.
    if (owner_.saving().isPreviewBuildRunning())
        owner_.saving().stopPreviewBuild(false);
    if (CatalogMaintenanceParts *maintenance = owner_.maintenance())
        maintenance->catalogClosing();
    if (browser_.scans().hasOriginalFileSizeRefreshTask())
        browser_.scans().stopAvailabilityRefresh();
    if (owner_.opening().openingCatalog())
        owner_.opening().stopOpening();
    // A pass of the window's edits over many files ends after the file at hand.
    status_.stopWork();
}

void CatalogDocumentClosing::confirmUnsavedChangesBeforeClose(QWidget *window, bool skipsUnsavedPrompt,
                                                                 CloseCompletion completion)
{
    if (skipsUnsavedPrompt || !session()->hasUnsavedChanges()) {
        completion(true);
        return;
    }
    const Uuid sessionID = session()->id();
    // Makes requestWindowClose() refuse further closes until this question is answered, so two
    // such questions cannot overlap.
    unsavedCloseDecisionInFlight_ = true;
    QPointer<CatalogDocumentClosing> weak(this);
    QPointer<QWidget> weakWindow(window);
    presentAlertSheet(
        saveChangesQuestion(QStringLiteral("Save changes to ") + owner_.catalogDisplayName() + u'?',
                            QStringLiteral("Your changes will be lost if you close this window "
                                           "without saving.")),
        window, [weak, sessionID, weakWindow, completion = std::move(completion)](int response) {
            // The completion is answered even when this object is gone, or a quit waiting for it
            // would never continue.
            if (!weak) {
                completion(false);
                return;
            }
            weak->unsavedCloseDecisionInFlight_ = false;
            weak->handleUnsavedChangesResponse(response, sessionID, completion, weakWindow);
        });
}

void CatalogDocumentClosing::handleUnsavedChangesResponse(int response, const Uuid &sessionID,
                                                             CloseCompletion completion, QPointer<QWidget> window)
{
    // If another catalog was loaded while the question was open, the answer was not about it, and
    // neither a save nor a discard may touch it.
    if (session()->id() != sessionID) {
        completion(false);
        return;
    }
    if (response == saveButton) {
        QPointer<CatalogDocumentClosing> weak(this);
        owner_.saving().saveCatalog([weak, sessionID, completion, window](bool saved) {
            if (weak)
                weak->showCloseSaveFailedAlert(saved, sessionID, completion, window);
            else
                completion(false);
        });
        return;
    }
    // The close goes ahead only if the renamed originals could be restored; the completion
    // receives that result.
    if (response == dontSaveButton) {
        restoreRenamedOriginalsBeforeClose(std::move(completion));
        return;
    }
    status_.setStatusText(QStringLiteral("Close canceled"));
    completion(false);
}

// Receives every save result of this path, not just failures: a successful save answers true
// without an alert. The session is compared again because the save may have taken a while.
void CatalogDocumentClosing::showCloseSaveFailedAlert(bool saved, const Uuid &sessionID,
                                                         CloseCompletion completion, QPointer<QWidget> window)
{
    if (session()->id() != sessionID) {
        completion(false);
        return;
    }
    if (saved) {
        completion(true);
        return;
    }
    AlertContent content;
    content.style = AlertStyle::warning;
    content.messageText = QStringLiteral("The catalog was not saved.");
    // The status text is read now, directly after the save, so that it can give the reason before
    // other work replaces it.
    content.informativeText =
        status_.statusText() + QStringLiteral("\nThe window will stay open so your changes are not lost.");
    // The refusal waits until the user has dismissed the alert.
    presentAlertSheet(content, window, [completion = std::move(completion)](int) { completion(false); });
}

// With a window, the window is restored and brought to the front first, since a question attached
// to a minimized one would go unseen. Without one, the alert belongs to the application.
std::shared_ptr<ShownAlert> CatalogDocumentClosing::presentAlertSheet(const AlertContent &content,
                                                                      QWidget *window,
                                                                      std::function<void(int)> completion)
{
    if (window) {
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    }
    // A question on screen is a wait for the user, not a stalled main thread.
    MainThreadWatchdog::shared().beginModal();
    return Alert::show(content, window, [completion = std::move(completion)](int response) {
        // Ends the pause before the completion runs: the completion may do real work that the
        // watchdog should measure, or open another alert that begins a pause of its own.
        MainThreadWatchdog::shared().endModal();
        completion(response);
    });
}

} // namespace pondlark
