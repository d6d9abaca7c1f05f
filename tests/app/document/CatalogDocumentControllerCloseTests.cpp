// Closing a window's catalog or the window itself: the busy-close question with its exact texts
// and buttons, waiting for work, the unsaved-changes question after it, and one answer per request.
#include "DocumentControllerFixture.h"
#include "support/RecordingAlertPresenter.h"

#include "catalog/CatalogDocumentSessionRegistry.h"
#include "import/ImportSessionQueue.h"

namespace pondlark {
namespace {

using testing::LogTail;
using testing::Window;
using Origin = BusyCloseIntent::Origin;

// Drives close requests on test windows and reads the result from recorded alerts, recorded
// answers, the status and the log. A request first deals with running work, through a question, a
// wait or a stop, and only then with unsaved changes; its completion gets the final yes or no.
// Polling is done by hand with the request's token, so a test decides when the wait is looked at
// again. The button codes are positions, so one code means different things in the two questions.
const int keepWorking = alertFirstButtonReturn;
const int closeWhenFinished = alertFirstButtonReturn + 1;
// In the busy question this is "Stop Processing" for an import and "Close Anyway" or "Quit Anyway"
// for other named work. A draining preview build offers no third button.
const int thirdButton = alertFirstButtonReturn + 2;
// From here the codes are for the unsaved-changes question, counted from the first button again,
// so saveButton has the same value as keepWorking.
const int saveButton = alertFirstButtonReturn;
const int cancelButton = alertFirstButtonReturn + 1;
const int dontSaveButton = alertFirstButtonReturn + 2;

// Every answer a close request got, in order.
struct Answers {
    // A list and not a single value, so that a request answered twice, or not at all, shows up in
    // the comparison.
    std::vector<bool> given;
    CatalogDocumentController::CloseCompletion record()
    {
        // Keeps a pointer to this object, so an Answers must stay in place until its request has
        // been answered.
        return [this](bool mayClose) { given.push_back(mayClose); };
    }
};

// An import job of the window that runs until the test finishes it.
struct RunningImport {
    // Queues the job under the window's owner id, which is what makes the window count as busy
    // with an import. The job's cancel function points back to this object, so it must not be
    // moved or copied.
    explicit RunningImport(Window &window) : id(Uuid::random())
    {
        ImportSessionQueue::Job job;
        job.id = id;
        job.ownerID = window.controller.imports().importQueueOwnerID();
        // Only counts the call. The job goes on until finish(), which lets a test look at the time
        // between stopping an import and its end.
        job.cancel = [this] { ++cancels; };
        ImportSessionQueue::shared().enqueue(std::move(job), window.controller.session()->id());
    }
    // Takes the job out of the shared queue even when a test leaves early. After an explicit
    // finish() this runs a second time for the same id.
    ~RunningImport() { finish(); }
    void finish() { ImportSessionQueue::shared().finish(id); }

    Uuid id;
    int cancels = 0;
};

// Puts one item into the window's session and marks it as changed, so that a close has a reason to
// ask about saving.
void addUnsavedItem(Window &window)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QStringLiteral("photo.jpg");
    window.controller.session()->setItems({item});
    window.controller.session()->setHasUnsavedChanges(true);
}

// Records each alert instead of showing it and lets the test answer by button code.
class CatalogDocumentControllerClose : public testing::DocumentControllerTest {
protected:
    RecordingAlerts alerts;
};

// Sets up each kind of work in a new window, requests a close and compares the whole question,
// then answers "Keep Working", which must end the request with no.
TEST_F(CatalogDocumentControllerClose, TheBusyQuestionNamesTheWorkAndOffersItsButtons)
{
    struct Case {
        const char *work;
        Origin origin;
        QString title;
        QStringList buttons;
    };
    const QString keep = QStringLiteral("Keep Working");
    const QString whenFinished = QStringLiteral("Close When Finished");
    // The origin changes the title for imports and for named work, but the third button only for
    // named work. The draining build has two buttons, as its work has already been told to stop.
    const std::vector<Case> cases{
        {"import", Origin::window, QStringLiteral("Finish the import before closing?"),
         {keep, whenFinished, QStringLiteral("Stop Processing")}},
        {"import", Origin::quit, QStringLiteral("Finish the import before quitting?"),
         {keep, whenFinished, QStringLiteral("Stop Processing")}},
        {"activity", Origin::window, QStringLiteral("Finish renaming originals before closing?"),
         {keep, whenFinished, QStringLiteral("Close Anyway")}},
        {"activity", Origin::quit, QStringLiteral("Finish renaming originals before quitting?"),
         {keep, whenFinished, QStringLiteral("Quit Anyway")}},
        {"draining", Origin::window, QStringLiteral("Finish preview generation before closing?"), {keep, whenFinished}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.work) + (test.origin == Origin::quit ? " quit" : " window"));
        Window window;
        // Optional, so that only the import case queues a job, and filled in place because the job
        // points back to its object. Declared after the window, it is destroyed before it.
        std::optional<RunningImport> import;
        std::optional<testing::HeldPreviewBuild> previews;
        if (std::string(test.work) == "import") {
            import.emplace(window);
        } else if (std::string(test.work) == "activity") {
            window.status.setWorkActivityName(QStringLiteral("renaming originals"));
            window.status.setIsWorking(true);
        } else {
            // Stopped, and its task not yet ended.
            previews.emplace(window.controller, 2);
            window.controller.saving().stopPreviewBuild(true);
        }
        Answers answers;
        // The recorded alerts pile up over the cases, so each case counts from where the one
        // before ended.
        const auto before = alerts->shown.size();
        window.controller.closing().requestWindowClose(&window.widget, test.origin, false, answers.record());
        ASSERT_EQ(alerts->shown.size(), before + 1);
        EXPECT_EQ(alerts->shown.back().content.messageText, test.title);
        EXPECT_EQ(alerts->shown.back().content.buttonTitles, test.buttons);
        EXPECT_EQ(alerts->shown.back().window, &window.widget);
        // The request stays open as long as the question does; the completion is called only once
        // a button is chosen.
        EXPECT_TRUE(answers.given.empty());
        alerts->answer(keepWorking);
        EXPECT_EQ(answers.given, std::vector<bool>{false});
        EXPECT_FALSE(window.controller.closing().busyCloseIntent().request);
        // Lets go of the held build before settling, so that its task can end within its own case.
        previews.reset();
        testing::settleBackgroundWork();
    }
}

// Takes one request through its full course: question, wait, end of the import, second question,
// answer. The completion must stay silent until the last step.
TEST_F(CatalogDocumentControllerClose, UnsavedChangesAreAskedOnlyAfterTheAwaitedWorkEnds)
{
    Window window;
    addUnsavedItem(window);
    RunningImport import(window);
    window.status.setWorkProgressText(QStringLiteral("Building Previews 3 of 10"));
    Answers answers;
    window.controller.closing().requestWindowClose(&window.widget, Origin::window, false, answers.record());
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].content.informativeText, QStringLiteral("Building Previews 3 of 10"));
    // The token names this one request. Polls and text updates carry it, which is how a late one
    // can be told from a current one.
    const Uuid token = window.controller.closing().busyCloseIntent().request->token;

    // The open question follows the work's progress.
    window.status.setWorkProgressText(QStringLiteral("Building Previews 7 of 10"));
    EXPECT_TRUE(window.controller.closing().refreshBusyCloseAlertText(token));
    // The recorded content keeps the text from when the question was shown, 3 of 10; the live
    // alert is where the new text, 7 of 10, appears.
    EXPECT_EQ(alerts->shown[0].alert->informativeText, QStringLiteral("Building Previews 7 of 10"));

    alerts->answer(closeWhenFinished);
    // Choosing to wait does not answer the request. It stays in place with a new phase, and its
    // completion is still owed.
    EXPECT_EQ(window.controller.closing().busyCloseIntent().request->phase, BusyCloseIntent::Phase::waiting);
    // A second click while waiting answers no and asks nothing.
    Answers second;
    window.controller.closing().requestWindowClose(&window.widget, Origin::window, false, second.record());
    EXPECT_EQ(second.given, std::vector<bool>{false});
    // True means that the import is still running and the poll has to come again; no further
    // question may appear yet.
    EXPECT_TRUE(window.controller.closing().pollBusyClose(token));
    EXPECT_EQ(alerts->shown.size(), 1u);

    import.finish();
    // False means that this request needs no more polling, not that it was answered: the question
    // about changes is now open and the completion still waits.
    EXPECT_FALSE(window.controller.closing().pollBusyClose(token));
    ASSERT_EQ(alerts->shown.size(), 2u);
    EXPECT_EQ(alerts->shown[1].content.messageText, QStringLiteral("Save changes to Untitled Catalog?"));
    EXPECT_EQ(alerts->shown[1].content.buttonTitles,
              (QStringList{QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")}));
    EXPECT_TRUE(answers.given.empty());
    // While that question is up every other close answers no.
    window.controller.closing().requestWindowClose(&window.widget, Origin::window, false, second.record());
    EXPECT_EQ(second.given, (std::vector<bool>{false, false}));

    alerts->answer(dontSaveButton);
    EXPECT_EQ(answers.given, std::vector<bool>{true});
    EXPECT_FALSE(window.controller.closing().isUnsavedCloseDecisionInFlight());
    // A late tick of the old request does nothing.
    EXPECT_FALSE(window.controller.closing().pollBusyClose(token));
    EXPECT_FALSE(window.controller.closing().refreshBusyCloseAlertText(token));
    EXPECT_EQ(answers.given.size(), 1u);
}

// Stops the import through the third button, then closes again before it has ended, which must
// bring the question back instead of refusing.
TEST_F(CatalogDocumentControllerClose, StopProcessingStopsTheImportAndClosesOnceItHasEnded)
{
    Window window;
    RunningImport import(window);
    Answers answers;
    window.controller.closing().requestWindowClose(&window.widget, Origin::window, false, answers.record());
    // Still valid for the poll at the end, although the question is shown a second time in
    // between: the repeated close goes on with the same request.
    const Uuid token = window.controller.closing().busyCloseIntent().request->token;
    alerts->answer(thirdButton);
    // The job was asked to stop once but has not finished, so the close may not be answered yet.
    EXPECT_EQ(import.cancels, 1);
    EXPECT_TRUE(answers.given.empty());
    // The repeated close while the stopped import winds down shows the question again.
    window.controller.closing().repeatWindowCloseRequest(&window.widget);
    ASSERT_EQ(alerts->shown.size(), 2u);
    EXPECT_EQ(window.controller.closing().busyCloseIntent().request->phase, BusyCloseIntent::Phase::choosing);
    // Goes back to waiting, now for an import that has already been told to stop.
    alerts->answer(closeWhenFinished);

    import.finish();
    window.controller.closing().pollBusyClose(token);
    EXPECT_EQ(answers.given, std::vector<bool>{true});
    // This window has no unsaved changes, so the end of the import leads straight to yes without a
    // third alert.
    EXPECT_EQ(alerts->shown.size(), 2u);
}

// Closes over named work that goes on running. That skips the wait but not the question about
// changes, which can still cancel the close.
TEST_F(CatalogDocumentControllerClose, CloseAnywayLeavesTheWorkAndAsksAboutChanges)
{
    Window window;
    addUnsavedItem(window);
    window.status.setWorkActivityName(QStringLiteral("renaming originals"));
    window.status.setIsWorking(true);
    // Created before the request, so that the line written when the button is chosen is among
    // those it sees.
    LogTail log;
    Answers answers;
    window.controller.closing().requestWindowClose(&window.widget, Origin::quit, false, answers.record());
    alerts->answer(thirdButton);
    const QStringList closeAnyway = log.matching(QStringLiteral("BUSY-CLOSE CLOSE-ANYWAY"));
    ASSERT_EQ(closeAnyway.size(), 1);
    EXPECT_TRUE(closeAnyway[0].endsWith(QStringLiteral("BUSY-CLOSE CLOSE-ANYWAY activity=\"renaming originals\" origin=quit")));
    ASSERT_EQ(alerts->shown.size(), 2u);
    // Asked at once, without a poll, since nothing is being waited for any more.
    EXPECT_EQ(alerts->shown[1].content.messageText, QStringLiteral("Save changes to Untitled Catalog?"));
    alerts->answer(cancelButton);
    EXPECT_EQ(answers.given, std::vector<bool>{false});
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Close canceled"));
    // Neither closing anyway nor canceling may end the work, so the working flag must still be
    // set.
    EXPECT_TRUE(window.status.isWorking());
}

// Replaces a waiting window close by a quit in the same request. The first completion gets its no
// at once, and only the quit receives the final answer.
TEST_F(CatalogDocumentControllerClose, AQuitTakesOverTheWindowsWaitingClose)
{
    Window window;
    RunningImport import(window);
    Answers windowClose;
    window.controller.closing().requestWindowClose(&window.widget, Origin::window, false,
                                                   windowClose.record());
    const Uuid token = window.controller.closing().busyCloseIntent().request->token;
    alerts->answer(closeWhenFinished);

    Answers quit;
    // The true passed here makes the close go ahead without the question about unsaved changes,
    // unlike the false in the window's own request.
    window.controller.closing().requestWindowClose(&window.widget, Origin::quit, true, quit.record());
    EXPECT_EQ(windowClose.given, std::vector<bool>{false});
    EXPECT_EQ(window.controller.closing().busyCloseIntent().request->origin, Origin::quit);
    // The quit skips the question even though changes are unsaved now.
    window.controller.session()->setHasUnsavedChanges(true);
    import.finish();
    // The token was taken before the quit and still works, so the quit took over the existing
    // request instead of opening a new one.
    window.controller.closing().pollBusyClose(token);
    EXPECT_EQ(quit.given, std::vector<bool>{true});
    EXPECT_EQ(windowClose.given.size(), 1u);
}

// Contrasts two changes of catalog during a close: the open that the close is waiting for must not
// end the request, while any other change must.
TEST_F(CatalogDocumentControllerClose, AWaitingCloseFollowsTheOpenItAwaitsAndNoOtherCatalogChange)
{
    const QUrl url = writeCatalog(QStringLiteral("Opening.plk"), 2);
    Window window;
    // The open is not complete when this returns, so the close requested next finds it running and
    // asks about it.
    window.controller.opening().openCatalog(url);
    Answers answers;
    LogTail log;
    window.controller.closing().requestWindowClose(&window.widget, Origin::window, false, answers.record());
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].content.messageText, QStringLiteral("Finish catalog opening before closing?"));
    // Marks the request as waiting for this open, so that the new catalog's arrival is not taken
    // for a change that drops it.
    EXPECT_TRUE(window.controller.closing().busyCloseIntent().request->awaitsCatalogOpen);
    const Uuid token = window.controller.closing().busyCloseIntent().request->token;
    alerts->answer(closeWhenFinished);
    EXPECT_TRUE(answers.given.empty());
    // The close's own poll may come while the open is settled (a slow machine takes longer than
    // its tick), or at the explicit poll after it: either way it answers once, after the open.
    testing::settleBackgroundWork();
    // The catalog is loaded even though the window is about to close: waiting lets the open finish
    // and does not cancel it.
    EXPECT_EQ(window.controller.session()->items().size(), 2u);
    EXPECT_EQ(log.matching(QStringLiteral("CATALOG-OPEN BACKGROUND-HELD reason=close-pending")).size(), 1);
    window.controller.closing().pollBusyClose(token);
    EXPECT_EQ(answers.given, std::vector<bool>{true});

    // Any other change of catalog ends the waiting close with no, and takes its question down.
    Window other;
    RunningImport import(other);
    Answers dropped;
    other.controller.closing().requestWindowClose(&other.widget, Origin::window, false, dropped.record());
    // The question is still unanswered here, so the reset has to do both: call the completion with
    // no and dismiss the alert.
    other.controller.resetToNewCatalog(QStringLiteral("New catalog"));
    EXPECT_EQ(dropped.given, std::vector<bool>{false});
    EXPECT_TRUE(alerts->shown.back().alert->dismissed);
    EXPECT_FALSE(other.controller.closing().busyCloseIntent().request);
}

// Sets the working flag with no activity name, import, build or open behind it. Waiting for that
// would never end, so the close releases the flag, logs it and goes on.
TEST_F(CatalogDocumentControllerClose, AStaleWorkingFlagIsReleasedAndTheCloseGoesAhead)
{
    Window window;
    window.status.setIsWorking(true);
    window.status.setWorkProgressText(QStringLiteral("left over"));
    window.status.setStatusText(QStringLiteral("Imported 3 items"));
    LogTail log;
    Answers answers;
    window.controller.closing().requestWindowClose(&window.widget, Origin::window, false, answers.record());
    // The answer is there as soon as the request returns, with no alert and no poll in between.
    EXPECT_EQ(answers.given, std::vector<bool>{true});
    EXPECT_TRUE(alerts->shown.empty());
    EXPECT_FALSE(window.status.isWorking());
    const QStringList stale = log.matching(QStringLiteral("BUSY-CLOSE STALE"));
    ASSERT_EQ(stale.size(), 1);
    // The line keeps the status and progress texts from the moment of release, which show what had
    // left the flag behind.
    EXPECT_TRUE(stale[0].endsWith(
        QStringLiteral(" BUSY-CLOSE STALE isWorking released; status=\"Imported 3 items\" progress=\"left over\"")));
}

TEST_F(CatalogDocumentControllerClose, ACloseDuringASaveTakesTheSavesResult)
{
    Window window;
    addUnsavedItem(window);
    // The flag and the ticket below are separate. A close can wait only if there is a ticket; the
    // second half of this test has the flag alone.
    window.controller.saving().setSavingCatalog(true);
    CatalogSaveLifecycle &lifecycle = window.controller.saving().catalogSaveLifecycle();
    const auto ticket = lifecycle.begin(window.controller.session()->id());
    ASSERT_TRUE(ticket);
    Answers answers;
    window.controller.closing().requestWindowClose(&window.widget, Origin::window, false, answers.record());
    EXPECT_TRUE(answers.given.empty());
    // The callback gives true, and the waiting close gets true as well. No question appears,
    // although nothing here has cleared the unsaved mark.
    lifecycle.end(*ticket, window.controller.session()->id(), [] { return true; });
    EXPECT_EQ(answers.given, std::vector<bool>{true});
    EXPECT_TRUE(alerts->shown.empty());

    // A saving flag without a save to wait for answers no at once.
    Answers orphan;
    // The ticket has ended but the flag is still set. With nothing left that could call back,
    // waiting would leave the request open for ever, so it is refused.
    window.controller.closing().requestWindowClose(&window.widget, Origin::window, false, orphan.record());
    EXPECT_EQ(orphan.given, std::vector<bool>{false});
}

TEST_F(CatalogDocumentControllerClose, AFailedSaveKeepsTheWindowOpenWithItsReason)
{
    Window window;
    addUnsavedItem(window);
    // Answers the save panel at once with no URL. The new catalog has never been saved, so
    // choosing Save leads here and cannot succeed.
    window.controller.saving().setSavePanelPresenter(
        [](QWidget *, const QString &, std::function<void(std::optional<QUrl>)> done) { done(std::nullopt); });
    Answers answers;
    window.controller.closing().requestWindowClose(&window.widget, Origin::window, false, answers.record());
    alerts->answer(saveButton);
    ASSERT_EQ(alerts->shown.size(), 2u);
    EXPECT_EQ(alerts->shown[1].content.messageText, QStringLiteral("The catalog was not saved."));
    EXPECT_TRUE(alerts->shown[1].content.informativeText.endsWith(
        QStringLiteral("\nThe window will stay open so your changes are not lost.")));
    // The answer is held back until the notice is dismissed; the first button then delivers the
    // no.
    EXPECT_TRUE(answers.given.empty());
    alerts->answer(alertFirstButtonReturn);
    EXPECT_EQ(answers.given, std::vector<bool>{false});
}

// Goes through closing the catalog in four windows: empty, saved, edited and busy. Here the
// outcome is read from the status text, because no completion is passed.
TEST_F(CatalogDocumentControllerClose, CloseCatalogKeepsTheWindowAndSaysWhatHappened)
{
    Window fresh;
    fresh.controller.closing().closeCatalog();
    EXPECT_EQ(fresh.status.statusText(), QStringLiteral("No catalog loaded"));

    Window saved;
    openAndWait(saved, writeCatalog(QStringLiteral("Saved.plk"), 2));
    // Changed from thumbnails beforehand, so that the check below shows that closing resets the
    // view mode.
    saved.browser.setViewMode(BrowserViewMode::list);
    // Kept for comparison: closing gives the window a new, empty session and does not clear the
    // old one in place.
    const auto before = saved.controller.session();
    saved.controller.closing().closeCatalog();
    EXPECT_EQ(saved.status.statusText(), QStringLiteral("Closed catalog"));
    EXPECT_NE(saved.controller.session(), before);
    EXPECT_FALSE(saved.controller.session()->hasContent());
    EXPECT_EQ(saved.browser.viewMode(), BrowserViewMode::thumbnails);
    EXPECT_TRUE(alerts->shown.empty());

    Window edited;
    addUnsavedItem(edited);
    edited.controller.saving().setSavePanelPresenter(
        [](QWidget *, const QString &, std::function<void(std::optional<QUrl>)> done) { done(std::nullopt); });
    edited.controller.closing().closeCatalog();
    // Still the first alert of this test, so neither the empty nor the saved window asked
    // anything. The texts differ from those of a window close, and the alert has no parent window.
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].content.messageText, QStringLiteral("Save changes before closing?"));
    EXPECT_EQ(alerts->shown[0].content.informativeText,
              QStringLiteral("Your changes will be lost if you close this catalog without saving."));
    EXPECT_EQ(alerts->shown[0].window, nullptr);
    alerts->answer(saveButton);
    // Saving ends without a URL, so the close is dropped and the item must still be there.
    EXPECT_EQ(edited.status.statusText(), QStringLiteral("Close canceled; unsaved changes remain"));
    EXPECT_EQ(edited.controller.session()->items().size(), 1u);

    edited.controller.closing().closeCatalog();
    alerts->answer(dontSaveButton);
    EXPECT_EQ(edited.status.statusText(), QStringLiteral("Closed catalog"));
    EXPECT_TRUE(edited.controller.session()->items().empty());

    Window busy;
    addUnsavedItem(busy);
    // The same flag without work behind it is released when the window is closed, but closing only
    // the catalog refuses and asks the user to wait.
    busy.status.setIsWorking(true);
    busy.controller.closing().closeCatalog();
    EXPECT_EQ(busy.status.statusText(), QStringLiteral("Wait for the current operation to finish before closing"));
}

// Lets three windows share one session and closes them in turn. The registry must find it by path
// and by id until the last of them has left it.
TEST_F(CatalogDocumentControllerClose, ACatalogStaysFindableWhileAnotherWindowShowsIt)
{
    const QUrl url = writeCatalog(QStringLiteral("Shared.plk"), 1);
    auto &registry = CatalogDocumentSessionRegistry::shared();
    Window first;
    openAndWait(first, url);
    const auto shared = first.controller.session();
    Window second;
    // Joins the session by its id, so both windows hold the very same object and not two loads of
    // one file.
    second.controller.openCatalogSession(shared->id());
    ASSERT_EQ(second.controller.session(), shared);

    // The first window leaves while the second still shows the catalog, so both lookups must go on
    // finding the session.
    first.controller.closing().closeCatalog();
    EXPECT_EQ(registry.sessionForPath(url), shared);
    EXPECT_EQ(registry.sessionForID(shared->id()), shared);
    // A third window opening the file joins the window that still shows it.
    Window third;
    openAndWait(third, url);
    EXPECT_EQ(third.controller.session(), shared);

    third.controller.closing().closeCatalog();
    second.controller.closing().closeCatalog();
    EXPECT_EQ(registry.sessionForPath(url), nullptr);
    // The session is still used here for its id, so it is the registry entry that is gone, not the
    // object.
    EXPECT_EQ(registry.sessionForID(shared->id()), nullptr);
}

} // namespace
} // namespace pondlark
