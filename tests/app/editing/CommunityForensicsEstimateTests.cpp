// Estimate AI Origin (Experimental) over real images with a fake classifier of fixed logit, under
// the event loop: no model, reuse of the same bytes, failures in the summary, a file rewritten
// while estimated, a catalog replaced meanwhile, cancel, and the undo of all targets.
#include "EditFixture.h"
#include "support/Gate.h"
#include "support/WaitUntil.h"

#include "editing/CommunityForensicsEstimate.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Only the model's presence and its network are replaced here, so files are really read and
// decoded. A test writes files, puts them in the catalog with catalogOf, which selects them all,
// then runs the estimate and reads the status text and the items.
class CommunityForensicsEstimateTest : public ::testing::Test {
protected:
    testing::EditFixture window{0};
    QTemporaryDir folder;
    // Runs inside the fake network, on the estimate's worker, before it answers.
    std::function<void()> duringPrediction = [] {};
    // Atomic because the worker counts while the test's thread reads.
    std::atomic<int> predictions{0};

    void SetUp() override
    {
        window.edit().aiOriginEstimate().isCommunityForensicsModelAvailable = [] { return true; };
        // The detector captures the fixture, so no prediction may still be running when a test
        // ends.
        window.edit().aiOriginEstimate().loadCommunityForensicsDetector = [this] {
            return std::optional<CommunityForensicsDetector>(
                CommunityForensicsDetector([this](const std::vector<float> &) {
                    // Counted before the hook runs, so a prediction held in the hook is already in
                    // the count.
                    ++predictions;
                    duringPrediction();
                    return std::vector<float>{2.0f};
                }));
        };
    }

    // Every picture has the same size and colour, so two files differ in name and not in pixels.
    QString image(const QString &name)
    {
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }
    // The name ends in .png in the tests but the bytes are no image, so the file can be read and
    // fails only when decoded.
    QString text(const QString &name)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        return path;
    }

    // The tests index the items in the order of the paths given. Everything is selected, which
    // makes every path a target of the estimate.
    void catalogOf(const QStringList &paths)
    {
        std::vector<BrowserItem> items;
        for (const QString &path : paths)
            items.push_back(testing::itemAt(path));
        window.session().setItems(std::move(items));
        std::unordered_set<Uuid> ids;
        for (const BrowserItem &item : window.items())
            ids.insert(item.id);
        window.browser().selection().setSelectedItemIDs(ids);
    }

    // The command returns before the worker has answered; the wait keeps the event loop going
    // until the task is gone. The assertion leaves only this helper, so the test itself goes on
    // after a timeout.
    void estimate()
    {
        window.edit().aiOriginEstimate().runCommunityForensicsEstimate();
        ASSERT_TRUE(
            testing::waitUntil([&] { return !window.edit().aiOriginEstimate().communityForensicsTask(); }));
    }

    bool isWorking() { return window.controllers.status().isWorking(); }
};

TEST_F(CommunityForensicsEstimateTest, WithoutTheModelOnlyItsTextIsShown)
{
    catalogOf({image(QStringLiteral("a.png"))});
    // An image is selected already, so the model's absence alone is what refuses the command.
    window.edit().aiOriginEstimate().isCommunityForensicsModelAvailable = [] { return false; };
    EXPECT_FALSE(window.edit().aiOriginEstimate().canEstimateAIOrigin());
    // Called although the command is disabled: it has to refuse by itself and start no task.
    window.edit().aiOriginEstimate().runCommunityForensicsEstimate();
    EXPECT_EQ(window.statusText(),
              QStringLiteral("The optional Community Forensics model is not installed in this build."));
    EXPECT_FALSE(isWorking());
    EXPECT_FALSE(window.edit().aiOriginEstimate().communityForensicsTask());
}

// Three runs in a row: both items estimated, both taken from the cache, then one of each after the
// evidence of the first is cleared.
TEST_F(CommunityForensicsEstimateTest, TheSameBytesAreCachedAndUndoRestoresEveryTarget)
{
    catalogOf({image(QStringLiteral("a.png")), image(QStringLiteral("b.png"))});
    const std::vector<BrowserItem> before = window.items();
    estimate();
    EXPECT_EQ(window.statusText(),
              QStringLiteral("Recorded 2 uncalibrated Community Forensics estimates as evidence only"));
    EXPECT_FALSE(isWorking());
    for (const BrowserItem &item : window.items()) {
        const AIOriginAssessment &assessment = *item.metadata->aiOriginAssessment;
        EXPECT_EQ(assessment.detectorVersion, std::string(CommunityForensicsDetector::detectorVersion));
        EXPECT_EQ(assessment.evidence.model.size(), 1u);
        EXPECT_EQ(item.metadataSyncStatus, MetadataSyncStatus::mirefoldNewer);
    }
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Estimate AI Origin (Experimental)"));

    // Emptied so that canUndo below speaks of the second run alone.
    window.undo.removeAllActions();
    const std::vector<BrowserItem> estimated = window.items();
    estimate();
    EXPECT_EQ(
        window.statusText(),
        QStringLiteral(
            "Recorded 0 uncalibrated Community Forensics estimates as evidence only; 2 unchanged cached"));
    // Two predictions in the first run and none in the second. Two files with the same pixels were
    // still predicted one by one in the first.
    EXPECT_EQ(predictions, 2);
    // Whole items are compared, so a cached run may not touch even a change mark.
    EXPECT_EQ(window.items(), estimated);
    EXPECT_FALSE(window.undo.canUndo());

    // Cleared evidence is estimated again, and its undo puts the item back as it was.
    window.changeWithoutUndo(0, [](BrowserItem &item) {
        // Metadata and assessment are copied, changed and put back. Only the model evidence is
        // emptied; the assessment itself stays.
        BrowserItemMetadata metadata = *item.metadata;
        AIOriginAssessment assessment = *metadata.aiOriginAssessment;
        assessment.evidence.model.clear();
        metadata.aiOriginAssessment = assessment;
        item.metadata = metadata;
    });
    // Taken after the clearing, since the undo must lead back to this state and not to the earlier
    // estimate.
    const BrowserItem cleared = window.item(0);
    estimate();
    EXPECT_EQ(window.statusText(),
              QStringLiteral("Recorded 1 uncalibrated Community Forensics estimate as evidence only; "
                             "1 unchanged cached"));
    window.undo.undo();
    EXPECT_EQ(window.item(0), cleared);
    EXPECT_EQ(window.item(1), estimated[1]);
}

TEST_F(CommunityForensicsEstimateTest, FailuresAreCountedAndTheFirstTwoNamed)
{
    // The order matters, as the summary names the first two failures: a text that cannot be
    // decoded, then a path never written. The second text only adds to the count of 3.
    catalogOf({text(QStringLiteral("one.png")), folder.filePath(QStringLiteral("gone.png")),
               text(QStringLiteral("three.png")), image(QStringLiteral("fine.png"))});
    estimate();
    // Three counted, the first two named.
    EXPECT_EQ(
        window.statusText(),
        QStringLiteral("Recorded 1 uncalibrated Community Forensics estimate as evidence only; 3 failed: "
                       "The selected original could not be decoded as an image.; "
                       "The original could not be read to its end."));
    EXPECT_FALSE(window.item(0).metadata.has_value());
    // The picture comes last and is still estimated, so failures before it do not end the run.
    EXPECT_TRUE(window.item(3).metadata.has_value());
}

TEST_F(CommunityForensicsEstimateTest, AFileRewrittenWhileEstimatedKeepsNoScore)
{
    const QString path = image(QStringLiteral("a.png"));
    catalogOf({path});
    // Runs once the classifier has its input, so the file changes between being read and being
    // scored. The score exists by then and must be dropped.
    duringPrediction = [path] {
        QFile file(path);
        if (file.open(QIODevice::Append))
            file.write("more bytes");
    };
    estimate();
    EXPECT_EQ(window.statusText(),
              QStringLiteral("Recorded 0 uncalibrated Community Forensics estimates as evidence "
                             "only; 1 failed: An original changed while the estimate was running."));
    EXPECT_FALSE(window.item(0).metadata.has_value());
    EXPECT_FALSE(window.undo.canUndo());
}

TEST_F(CommunityForensicsEstimateTest, AReplacedCatalogOrACancelReceivesNothing)
{
    // Shared with the hook, so the gate lives as long as anything on the worker may wait at it.
    auto gate = std::make_shared<testing::Gate>();
    duringPrediction = [gate] { gate->wait(); };
    const QString path = image(QStringLiteral("a.png"));
    catalogOf({path});
    // Called directly, since estimate() would wait for a task that the closed gate holds.
    window.edit().aiOriginEstimate().runCommunityForensicsEstimate();
    EXPECT_TRUE(isWorking());
    EXPECT_EQ(window.controllers.status().workActivityName(), QStringLiteral("the AI origin estimate"));
    EXPECT_FALSE(window.edit().aiOriginEstimate().canEstimateAIOrigin());

    auto other = std::make_shared<CatalogDocumentSession>();
    // The new catalog holds the same file, so a result matched by path alone would wrongly land on
    // this item.
    other->setItems({testing::itemAt(path)});
    window.edit().context().setSession(other);
    // Opened only after the session was replaced; earlier, the result could still reach the first
    // catalog.
    gate->open();
    ASSERT_TRUE(
        testing::waitUntil([&] { return !window.edit().aiOriginEstimate().communityForensicsTask(); }));
    EXPECT_FALSE(isWorking());
    // The last progress line stays, because a run whose catalog is gone writes no summary.
    EXPECT_EQ(window.statusText(), QStringLiteral("Community Forensics: 1 of 1\u2026"));
    EXPECT_FALSE(other->items()[0].metadata.has_value());

    auto second = std::make_shared<testing::Gate>();
    duringPrediction = [second] { second->wait(); };
    window.edit().aiOriginEstimate().runCommunityForensicsEstimate();
    // Cancelled while the gate is still closed: the text and the working state change at once,
    // without waiting for the worker.
    window.edit().aiOriginEstimate().cancelCommunityForensicsEstimate();
    EXPECT_EQ(window.statusText(), QStringLiteral("Community Forensics estimate cancelled."));
    EXPECT_FALSE(isWorking());
    second->open();
    // Without this wait the checks below could pass simply because a late answer had not arrived
    // yet.
    testing::settleBackgroundWork();
    EXPECT_EQ(window.statusText(), QStringLiteral("Community Forensics estimate cancelled."));
    EXPECT_FALSE(other->items()[0].metadata.has_value());
}

} // namespace
} // namespace pondlark
