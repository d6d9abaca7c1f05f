// Auto-Rotate Selected… in a window over generated images, with a chain of detectors the test
// holds at a gate: refusals, progress, stop, a replaced catalog, the review's two endings and the
// apply with its undo, each with its status text and log lines.
#include "app/editing/EditFixture.h"
#include "app/maintenance/AutoRotateFixtures.h"
#include "support/Gate.h"
#include "support/LogTail.h"
#include "support/WaitUntil.h"

#include "maintenance/CatalogMaintenanceAutoRotate.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "editing/CommunityForensicsEstimate.h"
#include "import/IndexingPerformance.h"
#include "maintenance/AutoRotateProgressPublisher.h"
#include "maintenance/AutoRotateReview.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace pondlark;
using namespace pondlark::testing;

namespace {

using Kind = AutoRotateDetectorKind;

// Sets up a window of four items whose detector blocks at a gate. While the gate is shut, a
// started run stays in progress and a test can inspect or disturb it; opening the gate lets the
// analysis answer. Reviews are collected instead of shown, in the order they open, so a test
// drives each one through its model.
class AutoRotateCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each item's original is a marked picture shown turned by 90 times its position.
        window.changeWithoutUndo(0, [](BrowserItem &) {});
        // Items 0 to 3 show turns of 0, 90, 180 and 270, so the turns that make them upright are
        // 0, 270, 180 and 90. The turn is in the file's pixels, while the item's own
        // rotationDegrees stays 0.
        for (std::size_t index = 0; index < window.items().size(); ++index) {
            const QString path = writeFile(folder, "item" + std::to_string(index) + ".png",
                                           encoded(*renderRotatedCandidate(markedPicture(64, 48), int(index) * 90), "PNG"));
            window.changeWithoutUndo(index, [&](BrowserItem &item) {
                item.fileURL = QUrl::fromLocalFile(path);
                item.originalStatus = BrowserItemOriginalStatus::available;
            });
        }
        // Upright means the marked corner at the top left: the proposal turns it back there.
        autoRotate().autoRotateDetectorChainProvider = [this] {
            return AutoRotateDetectorChain{answering(Kind::vision, [this](const AutoRotateAnalysisInput &input) {
                // The wait must happen inside the detector, off the test's thread: runAutoRotate
                // returns while the gate is still shut.
                gate->wait();
                const int shown = shownTurn(*input.image);
                // A picture shown at 90 needs 270; the second modulo turns 360 - 0 into 0 for an
                // upright one.
                return std::optional<AutoRotateStageResult>(
                    AutoRotateStageResult{(360 - shown) % 360, 0.9, Kind::vision, std::nullopt});
            })};
        };
        autoRotate().presentAutoRotateReview = [this](std::shared_ptr<AutoRotateReviewSheetModel> model) {
            reviews.push_back(std::move(model));
        };
        // Fixes the mode that the START log line reports as performance=fast.
        autoRotate().autoRotatePerformance = [] { return IndexingPerformance::fast; };
    }

    CatalogMaintenanceAutoRotate &autoRotate() { return window.controllers.maintenance().autoRotate(); }
    WindowStatusModel &status() { return window.controllers.status(); }
    bool runs() { return autoRotate().autoRotateTask() != nullptr; }
    // The count covers all reviews since the fixture was built, so a test's second run waits for
    // 2.
    void waitForReview(std::size_t count = 1) { ASSERT_TRUE(waitUntil([&] { return reviews.size() >= count; })); }

    // Declared before the window and so destroyed after it: the files outlive the items that point
    // at them.
    TemporaryDirectory folder;
    EditFixture window{4};
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::vector<std::shared_ptr<AutoRotateReviewSheetModel>> reviews;
    LogTail log;
};

} // namespace

TEST_F(AutoRotateCommandTest, RefusesWithoutASelectionWhileRunningAndWhileOtherWorkRuns)
{
    // An empty selection is refused before any task exists, so only the status text and an ABORT
    // line result.
    window.select({});
    autoRotate().runAutoRotate();
    EXPECT_EQ(window.statusText(), "Select one or more images before running Auto-Rotate.");
    EXPECT_FALSE(runs());

    // The refusal needs both the working flag and a name, and the name is quoted in the status
    // text.
    status().setWorkActivityName(QStringLiteral("the original rename"));
    status().setIsWorking(true);
    window.select({0});
    autoRotate().runAutoRotate();
    EXPECT_EQ(window.statusText(), "Finish the original rename before running Auto-Rotate.");
    EXPECT_FALSE(runs());
    // No new name is set after this, so the next step counts on the end of work having dropped the
    // old one.
    status().setIsWorking(false);

    // Working without an activity name does not refuse.
    status().setIsWorking(true);
    // The gate is still shut, which keeps this run at its first progress text for the checks
    // below.
    autoRotate().runAutoRotate();
    EXPECT_TRUE(runs());
    EXPECT_EQ(status().workActivityName(), "the auto-rotate scan");
    EXPECT_EQ(window.statusText(), "Auto-Rotate: Preparing 1 image for analysis");
    // A running scan also blocks the AI origin estimate, which shares the window's work state.
    EXPECT_FALSE(window.edit().aiOriginEstimate().canEstimateAIOrigin());
    // The second start leaves the first run alone and quotes its current progress in the refusal.
    autoRotate().runAutoRotate();
    EXPECT_EQ(window.statusText(), "Auto-Rotate is already running (Preparing 1 image for analysis). Use Image ▸ "
                                   "Stop Auto-Rotate to stop it.");
    gate->open();
    waitForReview();
    // Checked without a further wait, so the task and the working flag have to be cleared by the
    // time the review is handed over.
    EXPECT_FALSE(runs());
    EXPECT_FALSE(status().isWorking());

    const QStringList lines = log.matching(QStringLiteral("AUTOROTATE"));
    // Guards the indexing below. The first four lines have a fixed order: two refusals, the start,
    // then the refused second start.
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[0].endsWith(
        "AUTOROTATE ABORT reason=no-selection status=\"Select one or more images before running Auto-Rotate.\""));
    EXPECT_TRUE(lines[1].endsWith("AUTOROTATE ABORT reason=other-work-busy status=\"Finish the original rename "
                                  "before running Auto-Rotate.\""));
    // The number of workers may differ between machines, so the pattern accepts any digits.
    EXPECT_TRUE(lines[2].contains(QRegularExpression("AUTOROTATE START selected=1 workers=\\d+ performance=fast$")));
    EXPECT_TRUE(lines[3].contains("AUTOROTATE ABORT reason=already-running"));
    EXPECT_TRUE(lines.filter("AUTOROTATE END").size() == 1);
    // Item 0 is already upright. The review opens even with nothing proposed and explains why.
    EXPECT_TRUE(lines.filter("AUTOROTATE REVIEW shown proposed=0 explanation=\"No rotation proposed: the image "
                             "already looks upright.\"")
                    .size() == 1);
}

TEST_F(AutoRotateCommandTest, AppliesTheAcceptedProposalsWithOneUndo)
{
    // Opened before the run, so the detector answers without being held.
    gate->open();
    window.select({0, 1, 2, 3});
    autoRotate().runAutoRotate();
    waitForReview();
    AutoRotateReviewSheetModel &review = *reviews[0];
    EXPECT_EQ(window.statusText(), "Auto-Rotate: 3 rotations proposed · 1 already upright, 0 skipped");
    ASSERT_EQ(review.review().scan.proposals.size(), 3u);
    EXPECT_EQ(review.sources().size(), 3u);
    // Nothing changes before Apply; item 3 is turned by hand meanwhile.
    EXPECT_EQ(window.item(1).rotationDegrees, 0);
    // The proposal for item 3 was made at rotation 0. At 180 it no longer matches, so apply has to
    // leave the item as the user turned it.
    window.changeWithoutUndo(3, [](BrowserItem &item) { item.rotationDegrees = 180; });
    EXPECT_TRUE(review.apply());
    EXPECT_EQ(window.statusText(),
              "Auto-rotated 2 images (Undo restores all); 1 skipped because it was rotated after analysis");
    // Each proposal adds to the item's rotation of 0: item 1 showed 90 and gets 270, item 2 showed
    // 180 and gets 180.
    EXPECT_EQ(window.item(1).rotationDegrees, 270);
    EXPECT_EQ(window.item(2).rotationDegrees, 180);
    EXPECT_EQ(window.item(3).rotationDegrees, 180);
    EXPECT_EQ(window.undo.undoActionName(), "Auto-Rotate");
    // One undo step takes back both applied turns.
    window.undo.undo();
    EXPECT_EQ(window.item(1).rotationDegrees, 0);
    EXPECT_EQ(window.item(2).rotationDegrees, 0);
    // A review ends once: after apply, cancel reports false.
    EXPECT_FALSE(review.cancel());
    const QStringList lines = log.matching(QStringLiteral("AUTOROTATE"));
    EXPECT_EQ(lines.filter("AUTOROTATE REVIEW closed outcome=apply").size(), 1);
    EXPECT_EQ(lines.filter("AUTOROTATE APPLY accepted=3 applied=2 stale=1").size(), 1);
    // The verdict that item 0 is upright counts too, so vision decided 4 items although only 3
    // were proposed.
    EXPECT_EQ(lines.filter("decidedBy=vision:4").size(), 1);

    // Accepting one stale proposal applies nothing.
    autoRotate().runAutoRotate();
    waitForReview(2);
    window.changeWithoutUndo(1, [](BrowserItem &item) { item.rotationDegrees = 90; });
    AutoRotateReviewSheetModel &second = *reviews[1];
    // Clearing the selection first keeps the other proposals out, so the single accepted one is
    // the stale one.
    second.selectNone();
    second.setSelected(window.item(1).id, true);
    // Apply returns true even when it changes no item, because it still closes the review.
    EXPECT_TRUE(second.apply());
    EXPECT_EQ(window.statusText(), "Auto-Rotate: nothing applied; 1 skipped because it was rotated after analysis");
}

TEST_F(AutoRotateCommandTest, ClosingTheReviewChangesNothing)
{
    gate->open();
    // Item 1 shows a quarter turn, so this review holds a proposal and closing it counts as a
    // cancel.
    window.select({1});
    autoRotate().runAutoRotate();
    waitForReview();
    EXPECT_TRUE(reviews[0]->cancel());
    EXPECT_EQ(window.statusText(), "Auto-Rotate cancelled; nothing was changed.");
    EXPECT_EQ(window.item(1).rotationDegrees, 0);

    // Only videos: nothing to rotate, and the review still opens.
    window.changeWithoutUndo(0, [](BrowserItem &item) { item.fileURL = QUrl::fromLocalFile("/Videos/clip.mov"); });
    window.select({0});
    autoRotate().runAutoRotate();
    waitForReview(2);
    EXPECT_EQ(reviews[1]->review().scan.skipped.size(), 1u);
    // With no proposals there is nothing to cancel: the status keeps the scan's summary and the
    // log says close instead of cancel.
    EXPECT_TRUE(reviews[1]->cancel());
    EXPECT_EQ(window.statusText(), "Auto-Rotate: nothing to rotate · 0 rotations proposed · 0 already upright, 1 skipped");
    const QStringList lines = log.matching(QStringLiteral("AUTOROTATE REVIEW closed"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("outcome=cancel"));
    EXPECT_TRUE(lines[1].endsWith("outcome=close"));
}

TEST_F(AutoRotateCommandTest, AStopEndsTheRunAtOnceAndItsResultIsIgnored)
{
    window.select({1, 2});
    autoRotate().runAutoRotate();
    // The gate is shut, so a worker of this run may still be blocked. The checks that follow do
    // not wait, which means stopping must not depend on the workers finishing.
    autoRotate().stopAutoRotate();
    EXPECT_FALSE(runs());
    EXPECT_FALSE(status().isWorking());
    EXPECT_EQ(status().workProgressText(), std::nullopt);
    EXPECT_EQ(window.statusText(), "Auto-Rotate stopped; nothing was changed.");
    // A new run may start while the old one winds down.
    autoRotate().runAutoRotate();
    EXPECT_TRUE(runs());
    // Both runs use the same gate, so this releases the stopped run along with the new one.
    gate->open();
    waitForReview();
    // Gives the stopped run time to deliver its late result; without this, a second review could
    // arrive after the check.
    settleBackgroundWork();
    EXPECT_EQ(reviews.size(), 1u);
    const QStringList lines = log.matching(QStringLiteral("AUTOROTATE"));
    EXPECT_EQ(lines.filter("AUTOROTATE ABORT reason=stopped status=\"Auto-Rotate stopped; nothing was changed.\"").size(), 1);
    // Both runs log their end, but the stopped one finds that it has been replaced and logs
    // superseded instead of opening a review.
    EXPECT_EQ(lines.filter("AUTOROTATE END").size(), 2);
    EXPECT_EQ(lines.filter("AUTOROTATE ABORT reason=superseded").size(), 1);
    autoRotate().stopAutoRotate(); // nothing runs: nothing happens
    EXPECT_EQ(log.matching(QStringLiteral("reason=stopped")).size(), 1);
}

TEST_F(AutoRotateCommandTest, ACatalogReplacedDuringTheAnalysisOpensNoReview)
{
    window.select({1});
    autoRotate().runAutoRotate();
    // The new session holds a copy of the same item, so finding the item again is not enough to
    // accept the result: the session itself must be unchanged.
    auto other = std::make_shared<CatalogDocumentSession>();
    other->setItems({window.item(1)});
    window.edit().context().setSession(other);
    gate->open();
    // No review will come, so the end of the task is what the test waits for.
    ASSERT_TRUE(waitUntil([&] { return !runs(); }));
    EXPECT_EQ(window.controllers.status().statusText(),
              "Auto-Rotate: the catalog changed during analysis; nothing was changed.");
    EXPECT_TRUE(reviews.empty());
    EXPECT_EQ(other->items()[0].rotationDegrees, 0);
    EXPECT_EQ(log.matching(QStringLiteral("AUTOROTATE ABORT reason=session-changed status=\"Auto-Rotate: the catalog "
                                          "changed during analysis; nothing was changed.\""))
                  .size(),
              1);
}

TEST(AutoRotateProgressPublisher, PassesAReportAnEighthOfASecondAfterTheLastAndAlwaysTheFinal)
{
    // The publisher reads the time through a callback, so the test moves the clock by hand and
    // needs no sleeping.
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::vector<std::pair<AutoRotateProgress, std::optional<double>>> published;
    AutoRotateProgressPublisher publisher([&] { return now; },
                                          [&](const AutoRotateProgress &progress, std::optional<double> fraction) {
                                              published.emplace_back(progress, fraction);
                                          });
    publisher.report(1, 8);
    now += std::chrono::milliseconds(124);
    publisher.report(2, 8); // too soon
    // Now 125 ms after the first report. The dropped report at 124 ms did not restart the
    // interval, so the next one passes.
    now += std::chrono::milliseconds(1);
    publisher.report(3, 8);
    publisher.report(8, 8); // the final one, however soon
    // Zero of zero counts as final and is published at once, without a fraction, since there is no
    // total to divide by.
    publisher.report(0, 0);
    ASSERT_EQ(published.size(), 4u);
    EXPECT_EQ(published[0].first, AutoRotateProgress::analyzing(1, 8));
    EXPECT_EQ(published[1].first, AutoRotateProgress::analyzing(3, 8));
    EXPECT_EQ(published[2].second, 1.0);
    EXPECT_EQ(published[3].second, std::nullopt);
}

TEST(AutoRotateClosedWindow, AClosedWindowsScanStopsTakingImagesAndChangesNothing)
{
    const TemporaryDirectory folder;
    const QString path = writeFile(folder, "same.png", encoded(markedPicture(64, 48), "PNG"));
    auto gate = std::make_shared<Gate>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    LogTail log;
    {
        // The window lives in this inner block, so its end closes the window in the middle of the
        // scan.
        EditFixture window(40);
        for (std::size_t index = 0; index < 40; ++index)
            window.changeWithoutUndo(index, [&](BrowserItem &item) {
                item.fileURL = QUrl::fromLocalFile(path);
                item.originalStatus = BrowserItemOriginalStatus::available;
            });
        CatalogMaintenanceAutoRotate &autoRotate = window.controllers.maintenance().autoRotate();
        autoRotate.autoRotatePerformance = [] { return IndexingPerformance::quiet; }; // two workers
        // Gate and counter are captured by value, so a worker still blocked after the window has
        // gone shares their ownership.
        autoRotate.autoRotateDetectorChainProvider = [gate, calls] {
            return AutoRotateDetectorChain{answering(Kind::vision, [gate, calls](const AutoRotateAnalysisInput &) {
                ++*calls;
                gate->wait();
                return std::optional<AutoRotateStageResult>(AutoRotateStageResult{90, 0.9, Kind::vision, std::nullopt});
            })};
        };
        std::unordered_set<Uuid> ids;
        for (const BrowserItem &item : window.items())
            ids.insert(item.id);
        window.browser().selection().setSelectedItemIDs(ids);
        autoRotate.runAutoRotate();
        // Makes sure a worker is inside the detector before the window closes. The gate opens only
        // after the block, so a window that waited for that worker would never finish closing.
        ASSERT_TRUE(waitUntil([&] { return calls->load() >= 1; }));
    }
    gate->open();
    settleBackgroundWork();
    // Each of the two workers can have at most one image in hand when the window closes; the other
    // images must not be started. The second worker may not have reached the detector, hence no
    // exact count.
    EXPECT_LE(calls->load(), 2);
    EXPECT_TRUE(log.matching(QStringLiteral("AUTOROTATE REVIEW shown")).isEmpty());
}
