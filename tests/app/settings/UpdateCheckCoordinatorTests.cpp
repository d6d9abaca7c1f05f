// The coordinator's launch check runs once per process and only when due; its window is one at a
// time, attached to a free catalog window or standing alone.
#include "settings/views/UpdateCheckCoordinator.h"

#include "UpdateTestSupport.h"
#include "platform/UserDefaults.h"
#include "settings/views/UpdateSheet.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Case = UpdateSheetPhase::Case;

// The order of the members matters. `folder` must exist before `defaults` opens a file in it, and
// `coordinator` comes last so that it is destroyed first, while the server, settings and clock
// used by its dependencies are still there.
struct CoordinatorFixture : ::testing::Test {
    testing::LocalHttpServer server;
    testing::ManifestSigner signer;
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.ini")};
    QDateTime clock = QDateTime::fromString("2026-12-28T12:00:00.000Z", Qt::ISODateWithMs);
    // Counts the calls of `makeClient`, which shows whether a check was begun even before a
    // request has reached the server.
    int clientsMade = 0;
    std::unique_ptr<UpdateCheckCoordinator> coordinator;

    // A coordinator's dependencies over the fixture's server, settings and clock.
    UpdateCheckCoordinator::Dependencies dependenciesFor(UpdateSheetModel::Running running)
    {
        UpdateCheckCoordinator::Dependencies dependencies;
        dependencies.defaults = &defaults;
        // The lambda holds `this` and reads the address and key when it is called, so a
        // coordinator built from these dependencies must not outlive the fixture.
        dependencies.makeClient = [this] {
            ++clientsMade;
            return std::make_unique<UpdateCheckClient>(server.url("/pondlark/updates.json"), signer.publicKey(),
                                                       UpdateCheckClient::makeSession());
        };
        dependencies.makeDownloader = [] { return std::make_unique<UpdateDownloader>(UpdateDownloader::makeSession()); };
        dependencies.now = [this] { return clock; };
        dependencies.running = [running] { return running; };
        dependencies.systemVersion = [] { return SystemVersion{15, 0, 0}; };
        return dependencies;
    }

    // GoogleTest calls this before each test, and some tests call it again to imitate a new
    // launch. The new coordinator has its launch check still to run and the client count returns
    // to zero, but `defaults` and the server's request log keep what earlier rounds left there.
    void SetUp() override
    {
        clientsMade = 0;
        server.answer("/pondlark/updates.json", {200, testing::manifestJSON(signer)});
        UpdateCheckCoordinator::Dependencies dependencies =
            dependenciesFor(UpdateSheetModel::Running{"Pondlark 1.0 Beta 2", "1204", "Beta 2"});
        dependencies.downloadsFolder = folder.path();
        dependencies.updateHost = "updates.example.com";
        coordinator = std::make_unique<UpdateCheckCoordinator>(std::move(dependencies));
    }
    int manifestRequests() const { return server.requestsFor("/pondlark/updates.json"); }
    // First waits for the coordinator to report that the launch check is over, then lets remaining
    // background work finish, so that the checks after it see the final state.
    void waitForLaunchAnswer()
    {
        ASSERT_TRUE(testing::waitUntil([&] { return !coordinator->isLaunchCheckRunning(); }));
        testing::settleBackgroundWork();
    }
};

TEST_F(CoordinatorFixture, TheLaunchCheckRunsOnceAndOnlyWhenDue)
{
    // With the weekly setting off, the call still uses up the launch check of this process, but it
    // makes no client and stores no date.
    coordinator->recordCheckDate();
    EXPECT_TRUE(coordinator->didRunLaunchCheck());
    EXPECT_EQ(clientsMade, 0);
    EXPECT_FALSE(defaults.contains("updates.lastCheck"));

    // One second short of a week makes no client, and a full week makes one. Each round starts
    // with `SetUp`, because a coordinator that has already had its launch check would do nothing.
    for (const auto &[age, requests] : std::vector<std::pair<qint64, int>>{{604'799, 0}, {604'800, 1}}) {
        SetUp();
        defaults.setBool("updates.weeklyCheck", true);
        UpdateWeeklyCheckPolicy(defaults).storeLastCheck(clock.addSecs(-age));
        coordinator->recordCheckDate();
        // The repeated call must change nothing: the count stays at one in the due round.
        coordinator->recordCheckDate();
        EXPECT_EQ(clientsMade, requests) << age;
        if (requests) {
            // The date is compared before the answer is waited for, so it is written when the
            // check starts and does not depend on how the check ends.
            EXPECT_EQ(UpdateWeeklyCheckPolicy(defaults).lastCheck(), clock);
            waitForLaunchAnswer();
            ASSERT_TRUE(coordinator->availableUpdate());
            EXPECT_EQ(coordinator->availableUpdate()->build, "1205");
            // The request log spans both rounds, and the total is one because the first round sent
            // nothing.
            EXPECT_EQ(manifestRequests(), 1);
        }
    }
}

TEST_F(CoordinatorFixture, ALaunchAnswerThatFindsTheWindowOpenOrNoNewerBuildIsDropped)
{
    defaults.setBool("updates.weeklyCheck", true);
    coordinator->recordCheckDate();
    // The window opens while the launch answer is still outstanding. Two requests are expected,
    // one from the launch check and one from the window's own check. The launch answer then
    // arrives to an open window and must not leave an available update behind.
    coordinator->checkNow();
    ASSERT_TRUE(testing::waitUntil([&] { return manifestRequests() == 2; }));
    waitForLaunchAnswer();
    EXPECT_FALSE(coordinator->availableUpdate());

    SetUp();
    // This has to follow `SetUp`, which puts the good manifest back on the same path.
    server.answer("/pondlark/updates.json", {500, "down"});
    // The first launch check stored the current clock as its date, so without this removal the
    // check would have an age of zero and not be due.
    defaults.remove("updates.lastCheck");
    coordinator->recordCheckDate();
    waitForLaunchAnswer();
    EXPECT_FALSE(coordinator->availableUpdate());
    EXPECT_FALSE(coordinator->sheetWindow());
}

TEST_F(CoordinatorFixture, OneWindowStandsAloneWithoutAFreeParentAndItsCloseButtonKeepsIt)
{
    UpdateRelease found;
    found.version = "2.1";
    found.build = "1205";
    // A release found earlier is forgotten as soon as the user asks for a check, since the window
    // now shows the state itself.
    coordinator->setAvailableUpdate(found);
    coordinator->checkNow();
    EXPECT_FALSE(coordinator->availableUpdate());
    ASSERT_TRUE(coordinator->sheetWindow());
    EXPECT_FALSE(coordinator->sheetParent());
    EXPECT_EQ(coordinator->sheetWindow()->windowTitle(), "Check for Updates");
    EXPECT_TRUE(coordinator->sheetWindow()->isVisible());
    ASSERT_TRUE(testing::waitUntil([&] { return coordinator->model()->phase().kind == Case::available; }));

    // The pointer is kept to prove that closing only hides the dialog: afterwards the coordinator
    // returns the same object, and the next `checkNow` shows it again in its old phase without
    // making a second client.
    QDialog *window = coordinator->sheetWindow();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(coordinator->sheetWindow(), window);
    coordinator->checkNow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(coordinator->model()->phase().kind, Case::available);
    EXPECT_EQ(clientsMade, 1);

    // Later closes it and forgets window and model.
    window->findChild<UpdateSheet *>()->pressEscape();
    EXPECT_FALSE(coordinator->sheetWindow());
    EXPECT_FALSE(coordinator->model());

    // A catalog window under a running modal window is not free either.
    QMainWindow catalog;
    catalog.show();
    QApplication::setActiveWindow(&catalog);
    // `modal` is declared after its parent, so it is destroyed first and has left the parent's
    // list of children before `catalog` goes.
    QDialog modal(&catalog);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    // Makes sure that Qt really regards the dialog as modal; otherwise the missing sheet parent
    // below could have another cause.
    ASSERT_TRUE(QApplication::activeModalWidget());
    coordinator->checkNow();
    EXPECT_FALSE(coordinator->sheetParent());
    ASSERT_TRUE(coordinator->sheetWindow());
    EXPECT_TRUE(coordinator->sheetWindow()->isVisible());
    coordinator->dismissSheet();
    EXPECT_FALSE(coordinator->sheetWindow());
}

TEST_F(CoordinatorFixture, TheFoundReleaseOpensWithoutAskingAgainAsASheetOnTheActiveWindow)
{
    QMainWindow catalog;
    catalog.show();
    catalog.activateWindow();
    QApplication::setActiveWindow(&catalog);
    // Activation can depend on the event loop, so the test waits until Qt names this window as
    // active before the coordinator looks for a parent.
    ASSERT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == &catalog; }));

    UpdateRelease found;
    found.version = "2.1";
    found.build = "1205";
    coordinator->setAvailableUpdate(found);
    // The window starts directly in the available phase with the release it was given. Background
    // work is settled before requests are counted, so that a check started by mistake has time to
    // show.
    coordinator->showAvailableUpdate();
    EXPECT_FALSE(coordinator->availableUpdate());
    EXPECT_EQ(coordinator->model()->phase(), UpdateSheetPhase::available(found));
    testing::settleBackgroundWork();
    EXPECT_EQ(manifestRequests(), 0);
    ASSERT_EQ(coordinator->sheetParent(), &catalog);
    // Window modality blocks the sheet's own parent and leaves unrelated windows usable.
    EXPECT_EQ(coordinator->sheetWindow()->windowModality(), Qt::WindowModal);

    // A second coordinator finds that window busy with a sheet and stands alone.
    UpdateCheckCoordinator other(dependenciesFor(UpdateSheetModel::Running{"Pondlark 1.0", "1204", ""}));
    other.checkNow();
    EXPECT_FALSE(other.sheetParent());
    ASSERT_TRUE(other.sheetWindow());

    // Dismissing the sheet forgets it only once the sheet has ended.
    QDialog *sheet = coordinator->sheetWindow();
    // The dialog is then examined through the saved pointer, because `sheetWindow` is already null
    // after the dismissal.
    coordinator->dismissSheet();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(coordinator->sheetWindow());
    EXPECT_FALSE(coordinator->sheetParent());
    EXPECT_FALSE(coordinator->model());
}

// A catalog window that closes takes its update sheet along: the coordinator forgets the sheet,
// its parent and its model, and the next check opens a new window.
TEST_F(CoordinatorFixture, ASheetWhoseWindowGoesIsForgottenAndTheNextCheckShowsANewOne)
{
    // Held by a smart pointer so that the test can destroy the window in the middle, while its
    // sheet is open.
    auto catalog = std::make_unique<QMainWindow>();
    catalog->show();
    catalog->activateWindow();
    QApplication::setActiveWindow(catalog.get());
    ASSERT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == catalog.get(); }));
    UpdateRelease found;
    found.version = "2.1";
    found.build = "1205";
    coordinator->setAvailableUpdate(found);
    coordinator->showAvailableUpdate();
    ASSERT_EQ(coordinator->sheetParent(), catalog.get());
    ASSERT_TRUE(coordinator->sheetWindow());

    // Qt deletes child widgets together with their parent, so the sheet disappears without
    // `dismissSheet` being called. The coordinator has to notice this by itself, or its pointers
    // would refer to deleted objects.
    catalog.reset();
    EXPECT_FALSE(coordinator->sheetWindow());
    EXPECT_FALSE(coordinator->sheetParent());
    EXPECT_FALSE(coordinator->model());

    coordinator->checkNow();
    ASSERT_TRUE(coordinator->sheetWindow());
    EXPECT_TRUE(coordinator->sheetWindow()->isVisible());
    coordinator->dismissSheet();
}

} // namespace
} // namespace pondlark
