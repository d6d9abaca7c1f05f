// A new empty catalog, Close Catalog, and the close of a window or a quit held while background
// work runs or unsaved changes wait for an answer. Every close request ends in exactly one call
// of its completion.
#include "document/CatalogDocumentController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSessionRegistry.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/MainThreadWatchdog.h"
#include "import/ImportSessionQueue.h"
#include "platform/Alert.h"

#include <algorithm>

namespace pondlark {

namespace {

using Origin = BusyCloseIntent::Origin;

// Both the progress text on the sheet and the wait for work run on this tick, so a held close can
// go ahead up to about half a second after its work has ended.
constexpr double busyCloseTickSeconds = 0.5;
// The buttons in their order: "Save", "Cancel", "Don't Save"; any other answer cancels.
const int saveButton = alertFirstButtonReturn;
const int dontSaveButton = alertFirstButtonReturn + 2;

QString closedCatalogText()
{
    return QStringLiteral("Closed catalog");
}

// Timers are cancelled through here because pollBusyClose can do so from inside its own timer's
// callback: deleteLater leaves the object alive until that call has returned. Clearing the pointer
// at once matters too, since pollBusyClose makes a new timer when busyClosePoll_ is null and would
// otherwise still find the old one.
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
    // The order here fixes the answers: saveButton is the first title and dontSaveButton the
    // third, at offset 2. Moving a title means changing those constants as well.
    content.buttonTitles = {QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")};
    return content;
}

} // namespace

// Pairs each noteShown in the registry with one noteLeft, the last of them on destruction, so a
// controller that goes away does not stay listed as a viewer. The window pointer only identifies
// the viewer to the registry; nothing is called on it here.
struct CatalogDocumentController::SessionViewing {
    explicit SessionViewing(CatalogDocumentController *window) : window(window) {}
    ~SessionViewing()
    {
        if (shown)
            CatalogDocumentSessionRegistry::shared().noteLeft(*shown, window);
    }
    void show(const Uuid &sessionID)
    {
        // Showing the same session twice must not note it twice, as only one noteLeft would
        // follow.
        if (shown == sessionID)
            return;
        auto &registry = CatalogDocumentSessionRegistry::shared();
        if (shown)
            registry.noteLeft(*shown, window);
        registry.noteShown(sessionID, window);
        shown = sessionID;
    }

    CatalogDocumentController *window;
    std::optional<Uuid> shown;
};

// The viewing record is made at the first session shown and reused after that, so moving from one
// session to the next goes through a single place that leaves the old one first.
void CatalogDocumentController::noteWindowShows(const Uuid &sessionID)
{
    if (!sessionViewing_)
        sessionViewing_ = std::make_shared<SessionViewing>(this);
    sessionViewing_->show(sessionID);
}

// Takes the current session out of the registry unless another window shows it. With this window
// and one other listed, any_of finds the other and the session stays registered; with this window
// alone, or an empty list, it is unregistered. It reads session(), so it has to run before a new
// session is installed.
void CatalogDocumentController::leaveSessionForNewCatalog()
{
    auto &registry = CatalogDocumentSessionRegistry::shared();
    const auto windows = registry.windowsShowing(session()->id());
    // Another window still shows and edits this catalog: it must stay findable by path and id.
    const bool shownElsewhere =
        std::any_of(windows.begin(), windows.end(), [this](CatalogDocumentController *window) { return window != this; });
    if (!shownElsewhere)
        registry.unregisterSession(session().get());
}

// Replaces the window's catalog with an empty one without asking about unsaved changes, so callers
// settle those first, as closeCatalog does. Opening, folder sync, builds, verification and the
// file size refresh are stopped while the old session is still installed, and leaving the old
// session also has to come before installSession.
void CatalogDocumentController::resetToNewCatalog(const QString &statusText)
{
    catalogOpenGate_.invalidate();
    clearOpeningState();
    endFolderSync();
    leaveSessionForNewCatalog();
    saving_->stopPreviewBuild(true);
    semantic_->stopSemanticIndexBuild();
    semantic_->stopSemanticEmbeddingBuild();
    semantic_->cancelC2PAVerification();
    if (browser_.scans().hasOriginalFileSizeRefreshTask())
        browser_.scans().stopAvailabilityRefresh();

    installSession(std::make_shared<CatalogDocumentSession>());
    resetBrowserForNewCatalog({});
    browser_.presentationSelection().clearPresentationSelection();
    browser_.selection().setPreviewItemID(std::nullopt);
    originalFolderAccess_.stopAccessingAll();

    // The working state is cleared for whatever was shown before, and the caller's text goes last
    // so that it is what remains. After a rename restore, for example, "Closed catalog" replaces
    // "Restoring renamed originals before closing…".
    status_.setIsWorking(false);
    status_.setWorkProgressText(std::nullopt);
    status_.setProgressFraction(std::nullopt);
    status_.setStatusText(statusText);
}

// Empties the window but keeps it open. Unlike requestWindowClose it does not wait for running
// work: a save or a set working flag refuses the command with a status text, and the user has to
// give it again. The save is tested first so that its more specific message wins.
void CatalogDocumentController::closeCatalog()
{
    if (saving_->isSavingCatalog()) {
        status_.setStatusText(QStringLiteral("Finish saving before closing"));
        return;
    }
    if (status_.isWorking()) {
        status_.setStatusText(QStringLiteral("Wait for the current operation to finish before closing"));
        return;
    }
    if (!session()->hasContent()) {
        status_.setStatusText(QStringLiteral("No catalog loaded"));
        return;
    }
    if (!session()->hasUnsavedChanges()) {
        resetToNewCatalog(closedCatalogText());
        return;
    }
    // The answer arrives later, when the controller may be gone, so each callback tests this
    // pointer before touching anything.
    QPointer<CatalogDocumentController> weak(this);
    // The window stays: the question is the application's, not a sheet of the window.
    presentAlertSheet(saveChangesQuestion(QStringLiteral("Save changes before closing?"),
                                          QStringLiteral("Your changes will be lost if you close this catalog "
                                                         "without saving.")),
                      nullptr, [weak](int response) {
                          if (!weak)
                              return;
                          if (response == saveButton) {
                              // The catalog is emptied only when the save reports success;
                              // otherwise finishCloseRequest leaves it in place.
                              weak->saving().saveCatalog([weak](bool saved) {
                                  if (weak)
                                      weak->finishCloseRequest(saved);
                              });
                          } else if (response == dontSaveButton) {
                              // Discarding changes also means putting renamed originals back. If
                              // that does not succeed, the catalog stays open.
                              weak->restoreRenamedOriginalsBeforeClose([weak](bool restored) {
                                  if (weak && restored)
                                      weak->resetToNewCatalog(closedCatalogText());
                              });
                          } else {
                              weak->status_.setStatusText(QStringLiteral("Close canceled"));
                          }
                      });
}

// Ends a Close Catalog whose user chose to save. On failure the session is asked again whether it
// has unsaved changes, so the text matches its state after the attempt, not before it.
void CatalogDocumentController::finishCloseRequest(bool saved)
{
    if (saved) {
        resetToNewCatalog(closedCatalogText());
        return;
    }
    status_.setStatusText(session()->hasUnsavedChanges() ? QStringLiteral("Close canceled; unsaved changes remain")
                                                         : QStringLiteral("Close canceled"));
}

// Runs the pending rename restore, if there is one, and reports whether the close may go on. With
// nothing pending it answers true before returning, so callers must be ready for a completion that
// runs inside the call.
void CatalogDocumentController::restoreRenamedOriginalsBeforeClose(CloseCompletion completion)
{
    if (!pendingRenameRestore_) {
        completion(true);
        return;
    }
    // The name marks this as real work: releaseStaleWorkingState leaves a named activity alone, so
    // a close request made during the restore does not clear the flag.
    status_.setWorkActivityName(QStringLiteral("restoring renamed originals"));
    status_.setIsWorking(true);
    status_.setStatusText(QStringLiteral("Restoring renamed originals before closing…"));
    QPointer<CatalogDocumentController> weak(this);
    // A copy is called because success clears the member. If the restore answers before it
    // returns, clearing would otherwise destroy the function while it is still running.
    const RenameRestore restore = pendingRenameRestore_;
    restore([weak, completion = std::move(completion)](bool restored) {
        if (weak) {
            weak->status_.setIsWorking(false);
            // Cleared on success only: a failed restore stays pending, and the next close tries it
            // again.
            if (restored)
                weak->pendingRenameRestore_ = {};
        }
        // A controller that went away during the restore counts as a refusal, even if the
        // originals were restored.
        completion(restored && weak);
    });
}

// Gathers the state of the window's background work as it is at this moment. Closing decisions and
// the sheet's text both derive from its activityDescription, so work missing here cannot hold a
// close. Take a new snapshot for each decision; an old one does not follow the work.
BusyCloseWorkSnapshot CatalogDocumentController::busyCloseWorkSnapshot() const
{
    BusyCloseWorkSnapshot snapshot;
    snapshot.hasImportJobs = ImportSessionQueue::shared().hasJobs(importQueueOwnerID_);
    if (openingCatalog_)
        snapshot.openingPhase = openingCatalog_->phase;
    snapshot.previewBuildRunning = saving_->isPreviewBuildRunning();
    // A preview build that was told to stop but has not ended yet still counts as work.
    snapshot.previewBuildDraining = !saving_->drainingPreviewBuildIDs().empty();
    snapshot.previewBuildProgressText = saving_->previewBuildProgressText();
    snapshot.semanticEmbeddingBuildRunning = semantic_->semanticEmbeddingBuild().isRunning();
    snapshot.semanticEmbeddingProgressText = semantic_->semanticEmbeddingBuild().progressText;
    snapshot.semanticIndexBuildRunning = semantic_->semanticIndexBuild().isRunning();
    snapshot.semanticIndexProgressText = semantic_->semanticIndexBuild().progressText;
    snapshot.folderSyncRunning = static_cast<bool>(folderSyncTask_);
    snapshot.c2paVerificationRunning = semantic_->c2paVerification().isRunning();
    snapshot.originalFileScanRunning = browser_.scans().hasOriginalFileSizeRefreshTask();
    snapshot.originalFileScanProgressText = browser_.scans().availabilityProgressText();
    snapshot.isWorking = status_.isWorking();
    snapshot.workActivityName = status_.workActivityName();
    snapshot.workProgressText = status_.workProgressText();
    snapshot.statusText = status_.statusText();
    return snapshot;
}

// Clears a working flag that nothing stands behind, which would otherwise look like work that has
// no end. A set flag with no activity name and no tracked work is released; the same flag with a
// name, or with an import queued, is kept.
void CatalogDocumentController::releaseStaleWorkingState()
{
    const BusyCloseWorkSnapshot snapshot = busyCloseWorkSnapshot();
    // Work added to the snapshot belongs in this list too. Without it, an unnamed working flag
    // would be cleared while that work is still running.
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

// Decides whether a window may close and reports it through the completion, at once or later. The
// checks run in order: a request already held, an unsaved changes question on screen, a running
// save, then background work. Only when none applies does it go on to unsaved changes. One request
// is held at a time, and others are refused with false, except for a quit that takes over this
// window's own wait.
void CatalogDocumentController::requestWindowClose(QWidget *window, Origin origin, bool skipsUnsavedPrompt,
                                                   CloseCompletion completion)
{
    if (auto &request = busyCloseIntent_.request) {
        // Quitting while this window already waits to close: the wait becomes the quit's.
        if (origin == Origin::quit && busyCloseWindow_ && busyCloseWindow_.data() == window &&
            request->windowID == window && request->origin == Origin::window) {
            // Token, phase and any sheet or poll carry on unchanged; only the origin, the prompt
            // setting and the completion change hands. The new completion is stored before the old
            // one is told false, so whatever that call triggers already finds the quit in place.
            request->origin = Origin::quit;
            auto replaced = std::exchange(busyCloseCompletion_, std::move(completion));
            busyCloseSkipsUnsavedPrompt_ = skipsUnsavedPrompt;
            if (replaced)
                replaced(false);
            return;
        }
        completion(false);
        return;
    }
    if (unsavedCloseDecisionInFlight_) {
        completion(false);
        return;
    }
    if (saving_->isSavingCatalog()) {
        // Handed over as a copy, because it is still needed here when the save does not take it.
        if (!saving_->catalogSaveLifecycle().whenSaveFinishes(completion))
            completion(false);
        return;
    }
    // Has to come before the snapshot, or a leftover flag could be reported as an activity and
    // hold the close.
    releaseStaleWorkingState();
    const auto activity = busyCloseWorkSnapshot().activityDescription();
    if (!activity) {
        confirmUnsavedChangesBeforeClose(window, skipsUnsavedPrompt, std::move(completion));
        return;
    }
    BusyCloseIntent::Request request;
    // Sheet answers and timer ticks carry this token, and those belonging to an earlier request
    // are recognized by it and ignored.
    request.token = Uuid::random();
    request.sessionID = session()->id();
    request.windowID = window;
    request.origin = origin;
    request.phase = BusyCloseIntent::Phase::choosing;
    request.awaitsCatalogOpen = openingCatalog_.has_value();
    // All of the request's state is in place before the alert is shown, since
    // presentBusyCloseAlert reads the origin from it and the answer is matched against its token.
    busyCloseIntent_.request = request;
    busyCloseWindow_ = window;
    busyCloseCompletion_ = std::move(completion);
    busyCloseSkipsUnsavedPrompt_ = skipsUnsavedPrompt;
    presentBusyCloseAlert(*activity, request.token, window);
}

// Shows the question for a new request, or again for one that was already waiting. The poll is
// stopped first: while the user is choosing, the end of the work must not decide the close.
void CatalogDocumentController::presentBusyCloseAlert(const BusyCloseActivity &activity, const Uuid &token,
                                                      QWidget *window)
{
    invalidate(busyClosePoll_);
    const Origin origin = busyCloseIntent_.request ? busyCloseIntent_.request->origin : Origin::window;
    AlertContent content;
    content.style = AlertStyle::warning;
    content.messageText = BusyCloseIntent::finishBeforeTitle(activity.name, origin);
    content.informativeText = activity.progress;
    content.buttonTitles = BusyCloseIntent::buttonTitles(activity.canStop, activity.canCloseAnyway, origin);
    QPointer<CatalogDocumentController> weak(this);
    QPointer<QWidget> weakWindow(window);
    busyCloseAlertText_ = activity.progress;
    // The activity is captured as it was when the buttons were made. Which button an answer means
    // depends on canStop and canCloseAnyway, so decoding it with a later snapshot could pick a
    // different choice.
    busyCloseAlert_ = presentAlertSheet(content, window, [weak, token, activity, origin, weakWindow](int response) {
        if (weak)
            weak->handleBusyCloseResponse(response, token, activity, origin, weakWindow);
    });
    invalidate(busyCloseSheetTimer_);
    busyCloseSheetTimer_ = scheduleMainRunLoopTimer(
        [weak, token] { return weak && weak->refreshBusyCloseAlertText(token); }, busyCloseTickSeconds);
}

// Keeps the sheet's text in step with the work and returns false once the sheet or its request is
// gone. When the work ends first, the sheet says "Finished." and stays until it is answered; the
// text is set only when it differs.
bool CatalogDocumentController::refreshBusyCloseAlertText(const Uuid &token)
{
    const auto &request = busyCloseIntent_.request;
    if (!busyCloseAlert_ || !busyCloseAlert_->isShown() || !request || request->token != token)
        return false;
    const auto activity = busyCloseWorkSnapshot().activityDescription();
    const QString text = activity ? activity->progress : QStringLiteral("Finished.");
    if (text != busyCloseAlertText_) {
        busyCloseAlertText_ = text;
        busyCloseAlert_->setInformativeText(text);
    }
    return true;
}

void CatalogDocumentController::handleBusyCloseResponse(int response, const Uuid &token,
                                                        const BusyCloseActivity &activity, Origin origin,
                                                        QPointer<QWidget> window)
{
    // An answer whose request was ended or replaced in the meantime is dropped.
    if (!busyCloseIntent_.request || busyCloseIntent_.request->token != token)
        return;
    invalidate(busyCloseSheetTimer_);
    busyCloseAlert_.reset();
    // Answers count up from alertFirstButtonReturn, so the first button becomes 0 and the third 2;
    // the two flags then say which choice sits at that position.
    switch (BusyCloseIntent::choice(response - alertFirstButtonReturn, activity.canStop, activity.canCloseAnyway)) {
    case BusyCloseIntent::Choice::keepWorking:
        if (auto completion = endBusyClose())
            completion(false);
        return;
    case BusyCloseIntent::Choice::stopProcessing:
        // Marked as waiting before polling, because pollBusyClose gives up on a request in any
        // other phase. Polling directly also lets the close go on at once if the work has already
        // ended.
        busyCloseIntent_.markWaiting(token);
        stopProcessing();
        pollBusyClose(token);
        return;
    case BusyCloseIntent::Choice::closeWhenFinished:
        busyCloseIntent_.markWaiting(token);
        pollBusyClose(token);
        return;
    case BusyCloseIntent::Choice::closeAnyway: {
        const bool skipsUnsavedPrompt = busyCloseSkipsUnsavedPrompt_;
        // The held request is ended first, so the window is no longer waiting when the next
        // question comes up. Closing anyway skips the wait for work, not the question about
        // unsaved changes.
        CloseCompletion completion = endBusyClose();
        appendIndexingLog(QStringLiteral("BUSY-CLOSE CLOSE-ANYWAY activity=\"") + activity.name +
                          QStringLiteral("\" origin=") +
                          (origin == Origin::quit ? QStringLiteral("quit") : QStringLiteral("window")));
        if (completion)
            confirmUnsavedChangesBeforeClose(window, skipsUnsavedPrompt, std::move(completion));
        return;
    }
    }
}

// Checks once whether a waiting close can go on; the result tells the timer whether there is more
// to wait for. It is called both directly and from its own timer, which is made at the first check
// that finds work running.
bool CatalogDocumentController::pollBusyClose(const Uuid &token)
{
    const auto &request = busyCloseIntent_.request;
    if (!request || request->token != token || request->phase != BusyCloseIntent::Phase::waiting)
        return false;
    // The wait was for this window and this catalog. If the window is gone or another session has
    // been installed, the close is refused, not applied to something the user was not asked about.
    if (!busyCloseWindow_ || session()->id() != request->sessionID || busyCloseWindow_.data() != request->windowID) {
        if (auto completion = endBusyClose())
            completion(false);
        return false;
    }
    if (busyCloseWorkSnapshot().activityDescription()) {
        if (!busyClosePoll_) {
            QPointer<CatalogDocumentController> weak(this);
            busyClosePoll_ = scheduleMainRunLoopTimer([weak, token] { return weak && weak->pollBusyClose(token); },
                                                      busyCloseTickSeconds);
        }
        return true;
    }
    // The work has ended: the close is asked again, so unsaved changes come up only now.
    const BusyCloseIntent::Request finished = *busyCloseIntent_.take();
    invalidate(busyClosePoll_);
    // Request, window and completion are all taken out before asking again. A request still held
    // would make requestWindowClose refuse the very close it is meant to continue. The new pass
    // runs every check, so work started meanwhile brings up the sheet again.
    CloseCompletion completion = std::exchange(busyCloseCompletion_, {});
    QWidget *window = std::exchange(busyCloseWindow_, nullptr);
    if (completion)
        requestWindowClose(window, finished.origin, busyCloseSkipsUnsavedPrompt_, std::move(completion));
    return false;
}

// Handles a further attempt to close a window that is already waiting: the sheet comes back with
// the current activity, or the close goes on if the work has ended. While the sheet is still up
// for an answer, nothing happens.
void CatalogDocumentController::repeatWindowCloseRequest(QWidget *window)
{
    const auto &request = busyCloseIntent_.request;
    if (!request || request->windowID != window || request->phase != BusyCloseIntent::Phase::waiting)
        return;
    // Copied because pollBusyClose takes the token by reference and empties the request, which
    // would leave a reference into it dangling.
    const Uuid token = request->token;
    if (const auto activity = busyCloseWorkSnapshot().activityDescription()) {
        if (busyCloseIntent_.resumeChoosing(token, window))
            presentBusyCloseAlert(*activity, token, window);
        return;
    }
    pollBusyClose(token);
}

// Takes down everything the held close uses and hands back its completion without calling it. The
// caller has to answer it, and it may be empty.
CatalogDocumentController::CloseCompletion CatalogDocumentController::endBusyClose()
{
    invalidate(busyCloseSheetTimer_);
    invalidate(busyClosePoll_);
    // The request is gone before the sheet is dismissed, so if dismissing delivers an answer,
    // handleBusyCloseResponse finds nothing to act on.
    busyCloseIntent_.take();
    const QPointer<QWidget> window = std::exchange(busyCloseWindow_, nullptr);
    const std::shared_ptr<ShownAlert> alert = std::exchange(busyCloseAlert_, nullptr);
    if (window && alert && alert->isShown())
        alert->dismiss();
    return std::exchange(busyCloseCompletion_, {});
}

// Asks work to stop and does not wait for it; pollBusyClose does the waiting afterwards. The
// import queue is shared, so only the jobs under this window's owner ID are cancelled.
void CatalogDocumentController::stopProcessing()
{
    ImportSessionQueue &queue = ImportSessionQueue::shared();
    if (queue.hasJobs(importQueueOwnerID_))
        queue.cancelJobs(importQueueOwnerID_);
    // The build is told to stop and is waited for until its task has ended.
    if (saving_->isPreviewBuildRunning())
        saving_->stopPreviewBuild(false);
    cancelFolderSync();
    if (browser_.scans().hasOriginalFileSizeRefreshTask())
        browser_.scans().stopAvailabilityRefresh();
    if (openingCatalog_)
        stopOpening();
}

// The last step before a close is allowed. With nothing unsaved, or when the caller asked to skip
// the question, it answers true before returning.
void CatalogDocumentController::confirmUnsavedChangesBeforeClose(QWidget *window, bool skipsUnsavedPrompt,
                                                                 CloseCompletion completion)
{
    if (skipsUnsavedPrompt || !session()->hasUnsavedChanges()) {
        completion(true);
        return;
    }
    const Uuid sessionID = session()->id();
    // Set while the question is open, so a second close request is refused instead of stacking
    // another question on the first.
    unsavedCloseDecisionInFlight_ = true;
    QPointer<CatalogDocumentController> weak(this);
    QPointer<QWidget> weakWindow(window);
    presentAlertSheet(saveChangesQuestion(QStringLiteral("Save changes to ") + catalogDisplayName() + u'?',
                                          QStringLiteral("Your changes will be lost if you close this window "
                                                         "without saving.")),
                      window, [weak, sessionID, weakWindow, completion = std::move(completion)](int response) {
                          if (!weak) {
                              completion(false);
                              return;
                          }
                          // Lowered before the answer is handled: what follows may take a while,
                          // and a running save is covered by its own check in requestWindowClose.
                          weak->unsavedCloseDecisionInFlight_ = false;
                          weak->handleUnsavedChangesResponse(response, sessionID, completion, weakWindow);
                      });
}

void CatalogDocumentController::handleUnsavedChangesResponse(int response, const Uuid &sessionID,
                                                             CloseCompletion completion, QPointer<QWidget> window)
{
    // The answer was about one catalog; if the window shows another by now, neither saving nor
    // discarding may touch it.
    if (session()->id() != sessionID) {
        completion(false);
        return;
    }
    if (response == saveButton) {
        QPointer<CatalogDocumentController> weak(this);
        saving_->saveCatalog([weak, sessionID, completion, window](bool saved) {
            if (weak)
                weak->showCloseSaveFailedAlert(saved, sessionID, completion, window);
            else
                completion(false);
        });
        return;
    }
    if (response == dontSaveButton) {
        // The result of the restore becomes the answer to the close, so the window stays open if
        // the originals could not be put back.
        restoreRenamedOriginalsBeforeClose(std::move(completion));
        return;
    }
    status_.setStatusText(QStringLiteral("Close canceled"));
    completion(false);
}

// Receives the outcome of the save whether it worked or not. The session is compared again because
// the window's catalog may have changed while the save ran; on success the close is allowed
// without an alert.
void CatalogDocumentController::showCloseSaveFailedAlert(bool saved, const Uuid &sessionID,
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
    // The status line is read now, so whatever the save left there appears in the alert.
    content.informativeText =
        status_.statusText() + QStringLiteral("\nThe window will stay open so your changes are not lost.");
    // The refusal waits until the alert is answered, and every answer means the same.
    presentAlertSheet(content, window, [completion = std::move(completion)](int) { completion(false); });
}

// Shows an alert for the window, bringing it forward first so that the question is not hidden on a
// minimized or covered window. A null window skips this and leaves the alert unattached.
std::shared_ptr<ShownAlert> CatalogDocumentController::presentAlertSheet(const AlertContent &content, QWidget *window,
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
        // The modal wait ends before the answer is handled, so work done in the completion is
        // watched again, and a further alert shown from there starts its own wait.
        MainThreadWatchdog::shared().endModal();
        completion(response);
    });
}

} // namespace pondlark
