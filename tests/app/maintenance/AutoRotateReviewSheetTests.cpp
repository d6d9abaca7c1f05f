// The review window offscreen: its rows and empty state, the keys, and one answer per window
// however it closes.
#include "app/maintenance/AutoRotateFixtures.h"
#include "support/WaitUntil.h"

#include "maintenance/views/AutoRotateReviewSheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace pondlark;
using namespace pondlark::testing;

namespace {

using Kind = AutoRotateDetectorKind;

// GoogleTest builds a new fixture for each test, so the records below start empty. The callbacks
// set in model() hold a pointer to the fixture, so a model must not report once its test is over.
class AutoRotateReviewSheetTest : public ::testing::Test {
protected:
    std::shared_ptr<AutoRotateReviewSheetModel> model(int proposals, bool withSources = true)
    {
        AutoRotateScanResult scan;
        std::unordered_map<Uuid, AutoRotateImageLoader::Source> sources;
        // Both 270 and -90 stand for a quarter turn to the left, so the rows at index 2 and 3 must
        // look alike. With more than four proposals the turns repeat.
        const int deltas[] = {90, 0, 270, -90};
        for (int index = 0; index < proposals; ++index) {
            // The first row is found by exif and the others by vision, so a review of two or more
            // rows shows both names.
            AutoRotateProposal proposal{Uuid::random(), QStringLiteral("IMG_%1.jpg").arg(index), 0,
                                        deltas[index % 4], 0.875, index == 0 ? Kind::exif : Kind::vision};
            scan.proposals.push_back(proposal);
            if (withSources) {
                AutoRotateImageLoader::Source source;
                // The source carries the proposal's own id and is stored under it, which is how a
                // row's picture is found.
                source.target = {proposal.itemID, proposal.title, 0, false};
                source.thumbnailURL = QUrl::fromLocalFile(
                    writeFile(folder, "p" + std::to_string(index) + ".png", encoded(markedPicture(80, 40), "PNG")));
                sources.emplace(proposal.itemID, source);
            }
        }
        // Set even with no proposals, since the summary and the empty state both quote this
        // number.
        scan.alreadyUprightCount = 2;
        auto made = std::make_shared<AutoRotateReviewSheetModel>(AutoRotateReview::fromScan(scan), sources);
        // Each Apply adds one list, so the size of applied tells how often it was reported and not
        // just what was accepted.
        made->onApply = [this](std::vector<AutoRotateProposal> accepted) { applied.push_back(std::move(accepted)); };
        made->onCancel = [this] { ++cancelled; };
        return made;
    }

    AutoRotateReviewPresenter &open(std::shared_ptr<AutoRotateReviewSheetModel> made)
    {
        // Closing removes the presenter from openPresenters(), so tests that wait for this copy
        // its id first and do not use the reference for it.
        return AutoRotateReviewPresenter::open(std::move(made));
    }

    static void press(QWidget *window, Qt::Key key)
    {
        QTest::keyClick(window, key);
        // Events that the key press has queued are handled here, before the caller checks their
        // effect.
        QCoreApplication::processEvents();
    }

    TemporaryDirectory folder;
    std::vector<std::vector<AutoRotateProposal>> applied;
    int cancelled = 0;
};

} // namespace

TEST_F(AutoRotateReviewSheetTest, ShowsARowPerProposalAndAppliesTheTickedOnesOnReturn)
{
    // Three proposals give the turns 90, 0 and 270, one for each wording of the rotation column.
    auto reviewed = model(3);
    AutoRotateReviewPresenter &presenter = open(reviewed);
    QDialog *window = presenter.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->objectName(), "auto-rotate-review");
    EXPECT_EQ(window->windowTitle(), "Auto-Rotate");
    EXPECT_EQ(window->size(), QSize(820, 560));
    AutoRotateReviewSheet &sheet = *presenter.sheet();
    EXPECT_EQ(sheet.findChild<QLabel *>("auto-rotate-review-summary")->text(),
              "3 rotations proposed · 2 already upright, 0 skipped");
    QPushButton *apply = sheet.applyButton();
    ASSERT_TRUE(apply);
    EXPECT_EQ(apply->text(), "Apply 3 Rotations");
    EXPECT_EQ(sheet.cancelButton()->text(), "Cancel");
    const std::vector<AutoRotateProposal> &proposals = reviewed->review().scan.proposals;
    // Rows start ticked, even the one without a change, which is why the button above counts three
    // rotations.
    for (const AutoRotateProposal &proposal : proposals)
        EXPECT_TRUE(sheet.checkBoxOf(proposal.itemID)->isChecked());
    const QStringList texts = [&] {
        QStringList all;
        for (const QLabel *label : sheet.findChildren<QLabel *>())
            all.append(label->text());
        return all;
    }();
    // The model's 270 reads as a left turn of 90, and its confidence of 0.875, or 87.5%, is
    // rounded up to 88%.
    for (const char *expected : {"Rotate right 90°", "No change", "Rotate left 90°", "88%", "EXIF", "Faces", "IMG_2.jpg"})
        EXPECT_TRUE(texts.contains(expected)) << expected;

    // Select None disables Apply, and Return then does nothing; one tick enables it again.
    sheet.findChildren<QPushButton *>().at(1)->click();
    EXPECT_FALSE(apply->isEnabled());
    press(window, Qt::Key_Return);
    EXPECT_TRUE(applied.empty());
    sheet.checkBoxOf(proposals[2].itemID)->setChecked(true);
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_EQ(apply->text(), "Apply 1 Rotation");
    // The id is taken before Return, which closes the window and lets the presenter go.
    const Uuid id = presenter.id();
    press(window, Qt::Key_Return);
    ASSERT_EQ(applied.size(), 1u);
    // Comparing the whole list also shows that the two unticked rows were left out.
    EXPECT_EQ(applied[0], std::vector<AutoRotateProposal>{proposals[2]});
    // The presenter may go some time after the key press, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return !AutoRotateReviewPresenter::openPresenters().contains(id); }));
    // The closing that follows Apply must not be reported as a cancel as well.
    EXPECT_EQ(cancelled, 0);
    EXPECT_TRUE(reviewed->finished);
}

// Each heading stands over its column, with the list's scroll bar and without, and each column
// holds its widest text on one line.
TEST_F(AutoRotateReviewSheetTest, EachHeadingStandsOverItsColumnWhichHoldsItsTexts)
{
    // Twelve rows with pictures 84 high need over 1000 pixels in a window of 560, so that round
    // has the scroll bar.
    for (const int count : {1, 12}) {
        AutoRotateScanResult scan;
        for (int index = 0; index < count; ++index)
            scan.proposals.push_back({Uuid::random(), QStringLiteral("IMG_%1.jpg").arg(index), 0, 90, 0.875,
                                      index % 2 ? Kind::siglip : Kind::vision, true});
        // Built without model(), as the layout needs no pictures and the rows need another flag.
        // No callbacks are set, so closing leaves the fixture's records alone.
        auto reviewed = std::make_shared<AutoRotateReviewSheetModel>(
            AutoRotateReview::fromScan(scan), std::unordered_map<Uuid, AutoRotateImageLoader::Source>{});
        AutoRotateReviewPresenter &presenter = open(reviewed);
        AutoRotateReviewSheet &sheet = *presenter.sheet();
        // The layout has to be worked out before positions are read.
        QCoreApplication::processEvents();
        const auto placed = [&](const QWidget *widget) {
            // Headings and cells may have different parents, so both are mapped to the sheet to
            // make their edges comparable.
            return QRect(widget->mapTo(&sheet, QPoint(0, 0)), widget->size());
        };
        const auto labelReading = [&](const QString &text) -> const QLabel * {
            for (const QLabel *label : sheet.findChildren<QLabel *>())
                if (label->text() == text && label->isVisibleTo(&sheet))
                    return label;
            return nullptr;
        };
        const Uuid first = scan.proposals[0].itemID;
        // The last value of the proposals above makes a vision row read Text; the rows of model(),
        // which leave it out, read Faces.
        const QLabel *detector = labelReading(QStringLiteral("Text"));
        const QLabel *rotation = labelReading(QStringLiteral("Rotate right 90°"));
        // placed() dereferences its widget, so the test stops here if one of these three is not
        // found.
        ASSERT_TRUE(detector && rotation && labelReading(QStringLiteral("Detected by")));
        // The columns are aligned differently, so this one is compared by its right edge, the
        // rotation by its left edge and the picture by its centre.
        EXPECT_EQ(placed(labelReading(QStringLiteral("Detected by"))).right(), placed(detector).right())
            << count;
        EXPECT_EQ(placed(labelReading(QStringLiteral("Rotation"))).left(), placed(rotation).left()) << count;
        EXPECT_EQ(placed(labelReading(QStringLiteral("Current"))).center().x(),
                  placed(sheet.currentPictureOf(first)).center().x())
            << count;
        // In the round of twelve, the rows alternate between two detectors, so both names are
        // measured against the width.
        for (const QLabel *label :
             sheet.findChildren<QLabel *>(QStringLiteral("auto-rotate-review-detector")))
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
        // Closing here keeps this round's window from staying open during the next.
        presenter.window()->close();
    }
}

TEST_F(AutoRotateReviewSheetTest, TheEmptyStateClosesWithOneCancel)
{
    // No proposals, but the model still counts two upright images, the number the explanation
    // quotes.
    auto reviewed = model(0);
    AutoRotateReviewPresenter &presenter = open(reviewed);
    AutoRotateReviewSheet &sheet = *presenter.sheet();
    // With nothing to apply there is no such button at all, not just a disabled one.
    EXPECT_EQ(sheet.applyButton(), nullptr);
    EXPECT_EQ(sheet.cancelButton()->text(), "Close");
    const QLabel *explanation = sheet.findChild<QLabel *>("auto-rotate-review-empty-explanation");
    ASSERT_TRUE(explanation);
    EXPECT_EQ(explanation->text(), "No rotation proposed: all 2 images already look upright.");
    const Uuid id = presenter.id();
    press(presenter.window(), Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    ASSERT_TRUE(waitUntil([&] { return !AutoRotateReviewPresenter::openPresenters().contains(id); }));
    // Closing twice, or Apply after Close, has no second effect.
    EXPECT_FALSE(reviewed->cancel());
    // Escape has already given the window's one answer, so a later one is refused with false. The
    // test's shared pointer keeps the model alive for these calls.
    EXPECT_FALSE(reviewed->apply());
    reviewed->close();
    EXPECT_EQ(cancelled, 1);
}

TEST_F(AutoRotateReviewSheetTest, TheWindowsCloseButtonCountsAsCancelAndOtherWindowsStay)
{
    AutoRotateReviewPresenter &first = open(model(2));
    // Both models report to the same fixture, so cancelled adds up over the two windows: 1 after
    // the first closes, 2 after the second.
    AutoRotateReviewPresenter &second = open(model(1));
    const Uuid firstID = first.id();
    const Uuid secondID = second.id();
    first.window()->close();
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(applied.empty());
    ASSERT_TRUE(waitUntil([&] { return !AutoRotateReviewPresenter::openPresenters().contains(firstID); }));
    // Stops the test if the second presenter went too, since the lines below use its reference.
    ASSERT_TRUE(AutoRotateReviewPresenter::openPresenters().contains(secondID));
    EXPECT_TRUE(second.window()->isVisible());
    second.sheet()->cancelButton()->click();
    EXPECT_EQ(cancelled, 2);
}

TEST_F(AutoRotateReviewSheetTest, RowsShowTheCurrentAndTheProposedPicture)
{
    auto reviewed = model(4);
    AutoRotateReviewPresenter &presenter = open(reviewed);
    AutoRotateReviewSheet &sheet = *presenter.sheet();
    const std::vector<AutoRotateProposal> &proposals = reviewed->review().scan.proposals;
    // A label without a pixmap is a picture that has not arrived yet. Loading does not finish
    // inside open(), so the checks wait for every row.
    const auto loaded = [&](const Uuid &itemID) {
        const QLabel *label = sheet.proposedPictureOf(itemID);
        return label && !label->pixmap().isNull();
    };
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(proposals.begin(), proposals.end(), [&](const auto &p) { return loaded(p.itemID); });
    }));
    // 80 x 40 shown in 84 x 84: a quarter turn stands it up.
    EXPECT_EQ(sheet.currentPictureOf(proposals[0].itemID)->pixmap().size(), QSize(84, 42));
    // Scaled by 84 / 80 the picture is 84 x 42, and the turn swaps the sides.
    EXPECT_EQ(sheet.proposedPictureOf(proposals[0].itemID)->pixmap().size(), QSize(42, 84));
    EXPECT_EQ(sheet.proposedPictureOf(proposals[1].itemID)->pixmap().size(), QSize(84, 42));
    // A clockwise 270 carries the marker to the bottom-left corner, and -90 in the next row has to
    // end there too. The marker, still about 10 x 21 pixels, covers the point that shownTurn()
    // reads.
    EXPECT_EQ(shownTurn(sheet.proposedPictureOf(proposals[2].itemID)->pixmap().toImage()), 270);
    EXPECT_EQ(shownTurn(sheet.proposedPictureOf(proposals[3].itemID)->pixmap().toImage()), 270);
    presenter.window()->close();

    // Without sources both pictures stay placeholders.
    auto bare = model(1, false);
    AutoRotateReviewPresenter &other = open(bare);
    // There is no event to wait for when a picture must stay away, so background work gets its
    // chance to finish before the check.
    settleBackgroundWork();
    EXPECT_TRUE(other.sheet()->currentPictureOf(bare->review().scan.proposals[0].itemID)->pixmap().isNull());
    other.window()->close();
}

TEST_F(AutoRotateReviewSheetTest, OnlyRowsInViewLoadTheirPictures)
{
    // Forty rows with pictures 84 high need over 3000 pixels, so the last one lies far below the
    // visible part.
    auto reviewed = model(40);
    AutoRotateReviewPresenter &presenter = open(reviewed);
    AutoRotateReviewSheet &sheet = *presenter.sheet();
    const std::vector<AutoRotateProposal> &proposals = reviewed->review().scan.proposals;
    const auto hasPicture = [&](std::size_t index) {
        return !sheet.currentPictureOf(proposals[index].itemID)->pixmap().isNull();
    };
    // Seeing the first picture arrive proves that loading works; without it, the missing last
    // picture would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return hasPicture(0); }));
    settleBackgroundWork();
    EXPECT_FALSE(hasPicture(39));
    auto *scroll = sheet.findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    // Moving the bar to its end brings the last row into view, which must start its loading.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_TRUE(waitUntil([&] { return hasPicture(39); }));
    presenter.window()->close();
}
