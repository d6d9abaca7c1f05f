// The run of one import job: status, the enumerate lines, stops, late progress and the hand-over.
#include "import/ImportRunDriver.h"

#include "platform/SecurityScopedBookmark.h"

#include "FakeImportWindow.h"
#include "ImportTestSupport.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <atomic>

namespace {

using namespace pondlark;
using namespace pondlark::testing;
namespace fs = std::filesystem;

TEST(ImportRunDriverTests, AnUntitledCatalogLogsTheEnumerateStageAndHandsThePlanOn)
{
    TemporaryDirectory folder;
    writeBytes(folder / "a.jpg");
    writeBytes(folder / "b.png");
    writeBytes(folder / "sub/c.jpg");
    FakeImportWindow window;
    window.runsFingerprints = false;
    const LogCapture log;
    // The folder "sub" holds one file, so three URLs lead to three collected files. The counts in
    // the log lines and in the plan can thus all be compared with 3.
    ImportRunArguments arguments =
        window.arguments({fileURL(folder / "a.jpg"), fileURL(folder / "b.png"), fileURL(folder / "sub")});
    arguments.targetSetPath = QStringLiteral("Trips|2024");
    const Uuid job = arguments.jobID;
    window.driver.startMediaImport(arguments);
    // No wait comes between the start and these checks: the busy state, its text, the target set
    // and the owner of the preparation have to be in place when startMediaImport returns.
    EXPECT_TRUE(window.statusModel.isWorking());
    EXPECT_EQ(window.statusModel.workActivityName(), QStringLiteral("the import"));
    EXPECT_EQ(window.statusModel.statusText(), QStringLiteral("Importing files into Trips|2024..."));
    EXPECT_EQ(window.addedSetPaths, std::vector<QString>{QStringLiteral("Trips|2024")});
    EXPECT_EQ(window.driver.importPreparationOwnerID(), job);
    // Each URL is opened for access once for the length of the run. The same loop at the end
    // expects 0, so every opening must be matched by exactly one release.
    for (const QUrl &url : arguments.urls)
        EXPECT_EQ(SecurityScopedBookmark::accessCount(url.toLocalFile()), 1);

    // The rest of the run needs the event loop, so the test waits until the job is reported as
    // finished before it looks at the plan and the log.
    ASSERT_TRUE(waitUntil([&] { return !window.finishedJobs.empty(); }));
    EXPECT_EQ(window.finishedJobs, std::vector<Uuid>{job});
    ASSERT_EQ(window.plans.size(), 1U);
    EXPECT_EQ(window.plans[0].collectedCount, 3);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("START enumerate")),
              QStringList{QStringLiteral("START enumerate catalog=\"Untitled Catalog\" items=3 workers=1 performance=serial")});
    // The END lines are padded to the width of START, so the prefix has three spaces. Only the
    // tail with the counts is compared; what stands between the two is left open.
    const QStringList ends = log.linesStartingWith(QStringLiteral("END   enumerate"));
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends[0].endsWith(QStringLiteral(" items=3 workers=1 indexed=3 reused=0 skipped=0 cancelled=false")))
        << ends[0].toStdString();
    EXPECT_FALSE(window.statusModel.isWorking());
    // When the job is over the driver must let go of everything tied to it: the owner id, the
    // run's task and, below, the access to the files.
    EXPECT_EQ(window.driver.importPreparationOwnerID(), std::nullopt);
    EXPECT_FALSE(window.driver.hasRunTask(job));
    for (const QUrl &url : arguments.urls)
        EXPECT_EQ(SecurityScopedBookmark::accessCount(url.toLocalFile()), 0);
}

TEST(ImportRunDriverTests, AStopDuringDiscoveryAddsNothingAndReleasesTheWindow)
{
    TemporaryDirectory folder;
    for (int index = 0; index < 50; ++index)
        writeBytes(folder / ("f" + std::to_string(index) + ".jpg"));
    FakeImportWindow window;
    const LogCapture log;
    // The lambda holds its own share of the flag, so the flag lives as long as any copy of the
    // stop test does. Being atomic, it can be set here while another thread reads it.
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    const ImportRunArguments arguments =
        window.arguments({fileURL(folder.path())}, [stopped] { return stopped->load(); });
    window.driver.startMediaImport(arguments);
    // The stop comes straight after the start, before the test has waited for anything. The driver
    // is passed as a QPointer, which turns null if the driver is destroyed first.
    ImportRunDriver::cancelMediaImportTasks([stopped] { stopped->store(true); }, QPointer(&window.driver),
                                            arguments.jobID);
    ASSERT_TRUE(waitUntil([&] { return !window.finishedJobs.empty(); }));
    // A stopped run still reports its job as finished, since whoever waits for the job needs that
    // signal. No plan is handed over and the session gains no items.
    EXPECT_TRUE(window.plans.empty());
    EXPECT_TRUE(window.session.items().empty());
    EXPECT_FALSE(window.statusModel.isWorking());
    EXPECT_EQ(window.statusModel.workProgressText(), std::nullopt);
    // A stop does not leave the START line without its partner: one END line follows, with all
    // counts at 0 and cancelled=true.
    const QStringList ends = log.linesStartingWith(QStringLiteral("END   enumerate"));
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends[0].endsWith(QStringLiteral("items=0 workers=1 indexed=0 reused=0 skipped=0 cancelled=true")));
    EXPECT_FALSE(window.driver.hasRunTask(arguments.jobID));

    // Stopped while walking: an END line with cancelled=true.
    FakeImportWindow second;
    const LogCapture secondLog;
    // No cancel call is made for this window. The stop test alone turns true, from its 21st call
    // on, and the run has to notice that by itself and wind down in the same way.
    auto calls = std::make_shared<std::atomic<int>>(0);
    second.driver.startMediaImport(second.arguments({fileURL(folder.path())}, [calls] { return ++*calls > 20; }));
    ASSERT_TRUE(waitUntil([&] { return !second.finishedJobs.empty(); }));
    const QStringList secondEnds = secondLog.linesStartingWith(QStringLiteral("END   enumerate"));
    ASSERT_EQ(secondEnds.size(), 1);
    EXPECT_TRUE(secondEnds[0].endsWith(QStringLiteral("items=0 workers=1 indexed=0 reused=0 skipped=0 cancelled=true")));
    EXPECT_TRUE(second.plans.empty());
    EXPECT_FALSE(second.statusModel.isWorking());
}

TEST(ImportRunDriverTests, LateOrEarlierProgressChangesNothing)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    FakeImportWindow window;
    const Uuid job = Uuid::random();
    // There are no URLs, so the texts below come from the counts passed in by hand. The run itself
    // is waited for only at the end.
    ImportRunArguments arguments = window.arguments({});
    arguments.jobID = job;
    window.driver.startMediaImport(arguments);
    window.driver.noteImportDiscoveryProgress(12480, job);
    EXPECT_EQ(window.statusModel.workProgressText(), QStringLiteral("Finding files: 12,480 found"));
    window.driver.noteImportPreparationPhase(ImportPreparationPhase::deduplicating, 7, job);
    EXPECT_EQ(window.statusModel.workProgressText(), QStringLiteral("Checking 7 items for duplicates..."));
    // Three notes follow that must all be ignored: a discovery count after a phase has begun, a
    // phase that comes before the current one, and a later phase that belongs to another job. One
    // check after them is enough, because each would have changed the text.
    window.driver.noteImportDiscoveryProgress(99, job);
    window.driver.noteImportPreparationPhase(ImportPreparationPhase::ordering, 99, job);
    window.driver.noteImportPreparationPhase(ImportPreparationPhase::prioritizing, 3, Uuid::random());
    EXPECT_EQ(window.statusModel.workProgressText(), QStringLiteral("Checking 7 items for duplicates..."));
    // The current phase may report again with a new count, so 7 becomes 8; only a step back is
    // refused.
    window.driver.noteImportPreparationPhase(ImportPreparationPhase::deduplicating, 8, job);
    EXPECT_EQ(window.statusModel.workProgressText(), QStringLiteral("Checking 8 items for duplicates..."));
    ASSERT_TRUE(waitUntil([&] { return !window.finishedJobs.empty(); }));
    QLocale::setDefault(QLocale::system());
}

TEST(ImportRunDriverTests, FinishingARunThatNeverHeldTheWindowLeavesOtherWorkAlone)
{
    FakeImportWindow window;
    window.runsFingerprints = false;
    const ImportRunArguments arguments = window.arguments({});
    // The run starts as the owner of the busy status and loses it in the next step, while its job
    // is still under way.
    window.driver.startMediaImport(arguments);
    // A preview build took the window over.
    window.driver.setImportOwnsBusyStatus(false);
    window.previewBuild = true;
    // These three values now belong to the other work. If the ending import reset the status
    // without asking whether it still owns it, the preview build would seem to be over at 4 of 10.
    window.statusModel.setIsWorking(true);
    window.statusModel.setProgressFraction(0.4);
    window.statusModel.setWorkProgressText(QStringLiteral("Building Previews 4 / 10 (40%)"));
    ASSERT_TRUE(waitUntil([&] { return !window.finishedJobs.empty(); }));
    EXPECT_TRUE(window.statusModel.isWorking());
    EXPECT_EQ(window.statusModel.progressFraction(), 0.4);
    EXPECT_EQ(window.statusModel.workProgressText(), QStringLiteral("Building Previews 4 / 10 (40%)"));
}

TEST(ImportRunDriverTests, AnotherCatalogShownByThenGetsNothing)
{
    TemporaryDirectory folder;
    writeBytes(folder / "a.jpg");
    FakeImportWindow window;
    window.driver.startMediaImport(window.arguments({fileURL(folder.path())}));
    // The window changes to another session after the start and before the plan is ready. The
    // session shown must be compared at the hand-over, or files meant for one catalog would be
    // added to another.
    window.shownSessionID = Uuid::random();
    ASSERT_TRUE(waitUntil([&] { return !window.finishedJobs.empty(); }));
    EXPECT_TRUE(window.plans.empty());
    // Dropping the plan does not excuse the run from its cleanup: the job is finished and the busy
    // state is released.
    EXPECT_FALSE(window.statusModel.isWorking());
}

} // namespace
