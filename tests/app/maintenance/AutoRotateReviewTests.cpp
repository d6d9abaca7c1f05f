/*
 * Checks how the result of an auto-rotate scan becomes review texts, a selection and, in the end,
 * rotated items. The first tests need no items: scanWith() makes up a scan,
 * AutoRotateReview::fromScan() wraps it, and the texts, or the sheet model built on the review,
 * are compared with fixed values. The AutoRotateApplyTest cases work on four items of an edit
 * fixture instead. A proposal carries the rotation it was made for, and once the item's own
 * rotation differs the proposal is stale and skipped.
 */
#include "app/editing/EditFixture.h"
#include "app/maintenance/AutoRotateFixtures.h"
#include "maintenance/AutoRotateApply.h"
#include "maintenance/AutoRotateReview.h"

#include <gtest/gtest.h>

using namespace pondlark;
using namespace pondlark::testing;

namespace {

using Kind = AutoRotateDetectorKind;

// Proposals are titled 0.jpg, 1.jpg and so on, each turning an item from 0 by 90 degrees at
// confidence 0.9. The IDs are random, so a test that needs one reads it back from the scan. Skips
// keep the order given.
AutoRotateScanResult scanWith(int proposals, std::int64_t upright, std::int64_t undecided,
                              std::vector<AutoRotateSkipReason> skips, bool cancelled = false)
{
    AutoRotateScanResult scan;
    for (int index = 0; index < proposals; ++index)
        scan.proposals.push_back({Uuid::random(), QStringLiteral("%1.jpg").arg(index), 0, 90, 0.9, Kind::vision});
    scan.alreadyUprightCount = upright;
    scan.undecidedCount = undecided;
    for (const AutoRotateSkipReason &reason : skips)
        scan.skipped.push_back({Uuid::random(), QStringLiteral("skipped"), reason});
    scan.wasCancelled = cancelled;
    return scan;
}

} // namespace

TEST(AutoRotateReview, SummaryAndExplanationReadAsGiven)
{
    using R = AutoRotateSkipReason;
    struct Case {
        AutoRotateScanResult scan;
        QString summary;
        std::optional<QString> explanation;
    };
    // An explanation is expected only where nothing is proposed; the first two rows, with 3 and 1
    // proposals, have none. The summary leaves out an undecided count of zero but prints upright
    // and skipped even then. "All" is said only when several upright images are the whole scan: 12
    // alone give "all 12 images", 2 beside 3 undecided give "2 images".
    const std::vector<Case> cases{
        {scanWith(3, 5, 0, {R::decodeFailed()}), "3 rotations proposed · 5 already upright, 1 skipped", std::nullopt},
        {scanWith(1, 0, 2, {}), "1 rotation proposed · 0 already upright, 2 undecided, 0 skipped", std::nullopt},
        {scanWith(0, 1, 0, {}), "0 rotations proposed · 1 already upright, 0 skipped",
         "No rotation proposed: the image already looks upright."},
        {scanWith(0, 12, 0, {}), "0 rotations proposed · 12 already upright, 0 skipped",
         "No rotation proposed: all 12 images already look upright."},
        {scanWith(0, 0, 1, {}), "0 rotations proposed · 0 already upright, 1 undecided, 0 skipped",
         "No rotation proposed: 1 image had no text or faces to judge by."},
        {scanWith(0, 0, 0, {}), "0 rotations proposed · 0 already upright, 0 skipped",
         "No rotation proposed: no images were analyzed."},
        {scanWith(0, 2, 3, {R::notAStillImage()}), "0 rotations proposed · 2 already upright, 3 undecided, 1 skipped",
         "No rotation proposed: 2 images already look upright; 3 had no text or faces to judge by; 1 skipped (not a "
         "still image: 1)."},
        {scanWith(0, 1, 1, {}, true), "0 rotations proposed · 1 already upright, 1 undecided, 0 skipped (analysis stopped early)",
         "No rotation proposed: 1 image already looks upright; 1 had no text or faces to judge by. Analysis was "
         "stopped early."},
        {scanWith(0, 1000, 0, {}), "0 rotations proposed · 1,000 already upright, 0 skipped",
         "No rotation proposed: all 1,000 images already look upright."},
    };
    for (const Case &c : cases) {
        const AutoRotateReview review = AutoRotateReview::fromScan(c.scan);
        EXPECT_EQ(review.summaryText(), c.summary);
        EXPECT_EQ(review.explanationText(), c.explanation);
    }
}

TEST(AutoRotateReview, SkipReasonsCountTogetherMostFirst)
{
    using R = AutoRotateSkipReason;
    // The rarer reason is given first, so the order of appearance cannot produce the expected
    // text, 3 before 2.
    const AutoRotateScanResult scan = scanWith(
        0, 0, 0, {R::notAStillImage(), R::decodeFailed(), R::notAStillImage(), R::decodeFailed(), R::decodeFailed()});
    EXPECT_EQ(AutoRotateReview::skipReasonsText(scan.skipped), "image could not be decoded: 3, not a still image: 2");
    // Both reasons count once and the one given second is printed first, so a tie does not fall
    // back on the order of the scan.
    EXPECT_EQ(AutoRotateReview::skipReasonsText(scanWith(0, 0, 0, {R::previewTooSmall(200, 150), R::noPixelSource()}).skipped),
              "no preview or original to analyze: 1, original missing and preview too small (200×150): 1");
    // This text prints counts without a thousands separator, 1200, unlike the 1,000 of the
    // summary.
    std::vector<R> many(1200, R::decodeFailed());
    EXPECT_EQ(AutoRotateReview::skipReasonsText(scanWith(0, 0, 0, many).skipped), "image could not be decoded: 1200");
    EXPECT_EQ(AutoRotateReview::skipReasonsText({}), "");
}

TEST(AutoRotateReview, LabelsButtonsAndSelection)
{
    // A new review starts with its proposals selected, hence the 3 in the title before any
    // selection is made.
    AutoRotateReview review = AutoRotateReview::fromScan(scanWith(3, 0, 0, {}));
    EXPECT_EQ(review.applyButtonTitle(), "Apply 3 Rotations");
    // Named last first, yet proposal 0 comes out first: selectedProposals() follows the order of
    // the scan.
    review.selectedIDs = {review.scan.proposals[2].itemID, review.scan.proposals[0].itemID};
    ASSERT_EQ(review.selectedProposals().size(), 2u);
    EXPECT_EQ(review.selectedProposals()[0], review.scan.proposals[0]);
    review.selectedIDs = {review.scan.proposals[1].itemID};
    EXPECT_EQ(review.applyButtonTitle(), "Apply 1 Rotation");
    review.selectAll();
    EXPECT_EQ(review.selectedIDs.size(), 3u);
    EXPECT_EQ(AutoRotateReview::fromScan(scanWith(1234, 0, 0, {})).applyButtonTitle(), "Apply 1,234 Rotations");

    AutoRotateProposal proposal;
    // The text depends on the delta modulo 360: -90 becomes 270 and reads as left, 450 becomes 90
    // and reads as right, 360 becomes 0 and changes nothing.
    for (const auto &[delta, text] : std::vector<std::pair<int, QString>>{{90, "Rotate right 90°"},
                                                                          {180, "Rotate 180°"},
                                                                          {270, "Rotate left 90°"},
                                                                          {-90, "Rotate left 90°"},
                                                                          {450, "Rotate right 90°"},
                                                                          {360, "No change"}}) {
        proposal.rotationDelta = delta;
        EXPECT_EQ(proposal.actionText(), text) << delta;
    }
    // Halves round up: 0.875 is 87.5 percent and reads 88%, 0.005 is 0.5 percent and reads 1%,
    // while 0.874 stays at 87%.
    for (const auto &[confidence, text] : std::vector<std::pair<double, QString>>{
             {0.874, "87%"}, {0.875, "88%"}, {1.0, "100%"}, {0.0, "0%"}, {0.005, "1%"}}) {
        proposal.confidence = confidence;
        EXPECT_EQ(proposal.confidenceText(), text) << confidence;
    }
}

TEST(AutoRotateReview, TheModelEndsOnceWhicheverWayComesFirst)
{
    int closed = 0;
    int cancelled = 0;
    std::vector<std::vector<AutoRotateProposal>> applied;
    // The models made here share the counters above, so the totals at the end cover both of them.
    const auto make = [&](int proposals) {
        auto model = std::make_shared<AutoRotateReviewSheetModel>(AutoRotateReview::fromScan(scanWith(proposals, 0, 0, {})),
                                                                  std::unordered_map<Uuid, AutoRotateImageLoader::Source>{});
        model->close = [&] { ++closed; };
        model->onCancel = [&] { ++cancelled; };
        model->onApply = [&](std::vector<AutoRotateProposal> accepted) { applied.push_back(std::move(accepted)); };
        return model;
    };
    auto model = make(2);
    model->selectNone();
    EXPECT_FALSE(model->apply()); // nothing selected: nothing happens
    model->setSelected(model->review().scan.proposals[1].itemID, true);
    // The refused apply() did not end the model, so it still goes through once a proposal is
    // selected. After this the model has ended, and apply() and cancel() answer false without
    // calling back again.
    EXPECT_TRUE(model->apply());
    EXPECT_FALSE(model->apply());
    EXPECT_FALSE(model->cancel());
    // ASSERT, as applied[0] would be out of range if onApply had not run.
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::vector<AutoRotateProposal>{model->review().scan.proposals[1]});
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(cancelled, 0);

    // Without proposals the sheet can still be cancelled. That closes it as well, so closed goes
    // from 1 to 2.
    auto other = make(0);
    EXPECT_TRUE(other->cancel());
    EXPECT_FALSE(other->cancel());
    EXPECT_FALSE(other->apply());
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(closed, 2);
}

class AutoRotateApplyTest : public ::testing::Test {
protected:
    // Records the rotation the item has at the time of the call, so a change to the item
    // afterwards makes the proposal stale.
    AutoRotateProposal proposalFor(std::size_t index, int delta)
    {
        const BrowserItem &item = fixture.item(index);
        return {item.id, item.title, item.rotationDegrees, delta, 0.9, Kind::vision};
    }
    AutoRotateApply::Outcome apply(const std::vector<AutoRotateProposal> &proposals)
    {
        return AutoRotateApply::apply(proposals, fixture.browser(), fixture.controllers.document().session(),
                                      fixture.controllers.undo());
    }
    // Gives the values as stored, not normalised, so that -90 and 360 can be told from 270 and 0.
    std::vector<std::int64_t> rotations()
    {
        std::vector<std::int64_t> all;
        for (const BrowserItem &item : fixture.items())
            all.push_back(item.rotationDegrees);
        return all;
    }
    // GoogleTest makes a new fixture object for each test, so each starts with its own four items,
    // standing at 0, and nothing to undo.
    EditFixture fixture{4};
};

TEST_F(AutoRotateApplyTest, AppliesWithOneUndoAndSkipsItemsRotatedSinceTheAnalysis)
{
    // Starting at 270 takes the turn past a full circle: 270 + 180 = 450, stored as 90.
    fixture.changeWithoutUndo(0, [](BrowserItem &item) { item.rotationDegrees = 270; });
    const std::vector<AutoRotateProposal> proposals{proposalFor(0, 180), proposalFor(1, 90), proposalFor(2, 270)};
    // Item 2 is turned by hand after the analysis.
    fixture.changeWithoutUndo(2, [](BrowserItem &item) { item.rotationDegrees = 90; });
    const auto [items, changes] = fixture.revisions();
    // Two applied, one skipped: item 2 stood at 0 when its proposal was made and stands at 90 now.
    EXPECT_EQ(apply(proposals), (AutoRotateApply::Outcome{2, 1}));
    EXPECT_EQ(rotations(), (std::vector<std::int64_t>{90, 90, 90, 0}));
    // Both counters go up by one although two items changed, so the run counts as one edit.
    EXPECT_EQ(fixture.revisions(), std::make_pair(items + 1, changes + 1));
    EXPECT_FALSE(fixture.item(0).isFlippedHorizontally);

    fixture.undo.undo();
    EXPECT_EQ(fixture.undo.redoActionName(), "Auto-Rotate");
    // One undo takes back both turns. Item 2 keeps its 90, which was set outside the undo history
    // and left alone by the run.
    EXPECT_EQ(rotations(), (std::vector<std::int64_t>{270, 0, 90, 0}));
    fixture.undo.redo();
    EXPECT_EQ(rotations(), (std::vector<std::int64_t>{90, 90, 90, 0}));
    EXPECT_EQ(fixture.undo.undoActionName(), "Auto-Rotate");
    fixture.undo.undo();
    EXPECT_EQ(rotations(), (std::vector<std::int64_t>{270, 0, 90, 0}));
}

TEST_F(AutoRotateApplyTest, ComparesRotationsNormalised)
{
    // Stored as -90 and 360: the same turns as 270 and 0, so not stale.
    fixture.changeWithoutUndo(0, [](BrowserItem &item) { item.rotationDegrees = -90; });
    fixture.changeWithoutUndo(1, [](BrowserItem &item) { item.rotationDegrees = 360; });
    AutoRotateProposal first = proposalFor(0, 90);
    // proposalFor() copied the stored -90. With 270 here the two differ as numbers and agree only
    // once normalised.
    first.currentRotation = 270;
    EXPECT_EQ(apply({first, proposalFor(1, 90)}), (AutoRotateApply::Outcome{2, 0}));
    // -90 + 90 gives 0, and 360 + 90 = 450 gives 90: the results are stored within one turn.
    EXPECT_EQ(rotations(), (std::vector<std::int64_t>{0, 90, 0, 0}));
    fixture.undo.undo();
    // Undo brings back the exact old values, not their normalised forms.
    EXPECT_EQ(rotations(), (std::vector<std::int64_t>{-90, 360, 0, 0}));
}

TEST_F(AutoRotateApplyTest, NothingAppliedRegistersNoUndoAndMarksNothing)
{
    // Two ways to be skipped: an ID that no item has, and a recorded rotation of 180 for an item
    // standing at 0.
    AutoRotateProposal gone = proposalFor(0, 90);
    gone.itemID = Uuid::random();
    AutoRotateProposal stale = proposalFor(1, 90);
    stale.currentRotation = 180;
    const std::int64_t changes = fixture.revisions().second;
    EXPECT_EQ(apply({gone, stale}), (AutoRotateApply::Outcome{0, 2}));
    EXPECT_EQ(apply({}), (AutoRotateApply::Outcome{0, 0}));
    EXPECT_FALSE(fixture.undo.canUndo());
    EXPECT_EQ(fixture.revisions().second, changes);
    // The first of two proposals for one item counts.
    EXPECT_EQ(apply({proposalFor(2, 90), proposalFor(2, 180)}), (AutoRotateApply::Outcome{1, 1}));
    // The later proposal is counted as skipped and turns nothing, so the item is at 90, not at 180
    // or 270.
    EXPECT_EQ(fixture.item(2).rotationDegrees, 90);
}
