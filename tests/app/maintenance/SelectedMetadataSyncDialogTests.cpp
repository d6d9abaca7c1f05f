// The Sync Selected sheet over a fake apply: when "Sync" may write, the keyword mode picker and
// its explanation, the keys, the refusal that turns the sheet stale, and a fresh start each time.
#include "maintenance/views/SelectedMetadataSyncDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using SelectedMetadataSync::Fields;
using SelectedMetadataSync::KeywordMode;

// The lookups below compare a control's whole text with these strings, so a caption reworded in
// the sheet fails here as a missing control.
const QString orientationBox = QStringLiteral("Orientation (rotation and both flips)");
const QString ratingBox = QStringLiteral("Rating");
const QString keywordsBox = QStringLiteral("Keywords");
const QString notesBox = QStringLiteral("Notes (replace with the source notes; an empty source clears)");
const QString staleText = QStringLiteral(
    "The selection or catalog changed. Cancel and reopen Sync Selected to review the new source and destinations.");

// Each call makes new random ids, so two presentations never share a review. The source is part of
// the selection but not of the destinations: three images selected, two to write to, which is the
// count the sheet has to show.
SelectedMetadataSync::Review reviewOfThree()
{
    SelectedMetadataSync::Review review;
    review.id = Uuid::random();
    review.sourceID = Uuid::random();
    review.sourceTitle = QStringLiteral("IMG_1.jpg");
    review.sourcePath = QStringLiteral("/Photos/IMG_1.jpg");
    review.destinationIDs = {Uuid::random(), Uuid::random()};
    review.selection = {review.sourceID, review.destinationIDs[0], review.destinationIDs[1]};
    return review;
}

// A window with one sheet presented over it, and what the sheet asked of its callers.
class SheetTest : public ::testing::Test {
protected:
    SheetTest()
    {
        window.resize(800, 600);
        window.show();
    }
    // The callbacks hold the fixture itself, so they read and change its fields at the time the
    // sheet calls them.
    void present()
    {
        presentSelectedMetadataSyncDialog(
            &window, reviewOfThree(),
            [this](const Fields &fields) {
                // Recorded before the answer is given, so a refused attempt counts in the same way
                // as an accepted one.
                applied.push_back(fields);
                return applies;
            },
            [this] { ++dismissals; });
    }
    // Looked up again on each call, never cached. A sheet that has closed is still found until its
    // deferred deletion has run, so a test calls settle() before it expects null here or presents
    // the next sheet.
    SelectedMetadataSyncDialog *sheet() const { return window.findChild<SelectedMetadataSyncDialog *>(); }
    // Needs a presented sheet. The first widget of the asked type with exactly this text wins; a
    // miss is reported as a test failure and gives null.
    template <class Widget> Widget *named(const QString &text) const
    {
        for (Widget *widget : sheet()->findChildren<Widget *>()) {
            if (widget->text() == text)
                return widget;
        }
        ADD_FAILURE() << "no control " << text.toStdString();
        return nullptr;
    }
    QCheckBox *box(const QString &text) const { return named<QCheckBox>(text); }
    QPushButton *button(const QString &text) const { return named<QPushButton>(text); }
    // A label that is missing and one that is hidden both give false. Visibility is asked relative
    // to the sheet, so the answer does not depend on whether the sheet itself is on screen.
    bool showsLabel(const QString &text) const
    {
        for (QLabel *label : sheet()->findChildren<QLabel *>()) {
            if (label->text() == text)
                return label->isVisibleTo(sheet());
        }
        return false;
    }
    // Waits for the closed sheet to be deleted.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QWidget window;
    std::vector<Fields> applied;
    bool applies = true;
    int dismissals = 0;
};

TEST_F(SheetTest, SyncIsEnabledByTheFourFieldsAloneAndTheModePickerKeepsItsChoice)
{
    present();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(sheet()->isModal() || sheet()->windowModality() == Qt::WindowModal);
    EXPECT_EQ(sheet()->width(), 500);
    EXPECT_TRUE(showsLabel(QStringLiteral("Destinations: 2 selected images (source excluded)")));
    EXPECT_TRUE(showsLabel(QStringLiteral("Active / source image: IMG_1.jpg")));
    EXPECT_TRUE(showsLabel(QStringLiteral("/Photos/IMG_1.jpg")));
    EXPECT_FALSE(showsLabel(staleText));

    // One sheet serves all rows, so each row starts from the state the row before left behind. The
    // second row shows that the mode is no field of its own: Replace is picked, nothing is ticked,
    // and Sync must stay off.
    const struct {
        const char *name;
        QStringList ticked;
        bool replace;
        bool syncs;
    } cases[] = {
        {"nothing ticked", {}, false, false},
        {"the mode Replace alone", {}, true, false},
        {"orientation", {orientationBox}, false, true},
        {"rating", {ratingBox}, false, true},
        {"keywords, replaced", {keywordsBox}, true, true},
        {"notes", {notesBox}, false, true},
        {"all four", {orientationBox, ratingBox, keywordsBox, notesBox}, true, true},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        // The mode is picked while Keywords is on, which the ticks may then turn off.
        box(keywordsBox)->setChecked(true);
        // click() does nothing on a disabled button, and the mode buttons are disabled while
        // Keywords is off. Without the tick above, the second row would leave the mode at Add,
        // since the first row ends with every box cleared.
        button(each.replace ? QStringLiteral("Replace") : QStringLiteral("Add"))->click();
        // Each box is set both ways, not just ticked: the rating row has to clear the orientation
        // tick of the row before it.
        for (const QString &name : {orientationBox, ratingBox, keywordsBox, notesBox})
            box(name)->setChecked(each.ticked.contains(name));
        EXPECT_EQ(button(QStringLiteral("Sync"))->isEnabled(), each.syncs);
        const bool keywordsOn = each.ticked.contains(keywordsBox);
        EXPECT_EQ(button(QStringLiteral("Replace"))->isEnabled(), keywordsOn);
        // For "the mode Replace alone" the button is disabled here yet still checked, and fields()
        // still reports replace.
        EXPECT_EQ(button(QStringLiteral("Replace"))->isChecked(), each.replace) << "kept while disabled";
        EXPECT_EQ(sheet()->fields().keywordMode, each.replace ? KeywordMode::replace : KeywordMode::add);
        EXPECT_TRUE(showsLabel(SelectedMetadataSyncDialog::keywordModeExplanation(sheet()->fields().keywordMode)))
            << "the explanation follows the mode, Keywords on or off";
    }
    // The loop compares the label with this same function, so it would pass with any wording. The
    // exact sentences are pinned here.
    EXPECT_EQ(SelectedMetadataSyncDialog::keywordModeExplanation(KeywordMode::add),
              QStringLiteral("Add keeps destination keywords and adds source keywords."));
    EXPECT_EQ(SelectedMetadataSyncDialog::keywordModeExplanation(KeywordMode::replace),
              QStringLiteral("Replace removes destination keywords and uses only source keywords (including an "
                             "empty list)."));
    // Ticking boxes and picking modes must never call apply by themselves.
    EXPECT_TRUE(applied.empty());
}

TEST_F(SheetTest, ReturnSyncsOnlyWhenEnabledAndEscapeCancels)
{
    present();
    QTest::keyClick(sheet(), Qt::Key_Return);
    EXPECT_TRUE(applied.empty()) << "Sync is disabled with nothing chosen";
    ASSERT_NE(sheet(), nullptr);
    // Finding the sheet is not enough, because a closed one can still be found before its
    // deletion. Visibility shows that Return did not close it.
    EXPECT_TRUE(sheet()->isVisible());

    QTest::keyClick(sheet(), Qt::Key_Escape);
    // The deletion has to run before the check for null, and before the next present(), or the
    // lookup could find the old sheet.
    settle();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(dismissals, 1);

    // A new presentation starts from nothing chosen; Return then writes and closes it.
    present();
    EXPECT_EQ(sheet()->fields(), Fields{});
    box(ratingBox)->setChecked(true);
    box(keywordsBox)->setChecked(true);
    button(QStringLiteral("Replace"))->click();
    QTest::keyClick(sheet(), Qt::Key_Return);
    settle();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_TRUE(applied[0].rating && applied[0].keywords && !applied[0].orientation && !applied[0].notes);
    EXPECT_EQ(applied[0].keywordMode, KeywordMode::replace);
    EXPECT_EQ(sheet(), nullptr);
    // A successful sync reports a dismissal just as Escape did: one for each of the two sheets.
    EXPECT_EQ(dismissals, 2);
}

TEST_F(SheetTest, ARefusedSyncTurnsTheSheetStaleForTheRestOfItsPresentation)
{
    applies = false;
    present();
    box(notesBox)->setChecked(true);
    button(QStringLiteral("Sync"))->click();
    // The one entry is the refused attempt. It is the baseline for the check after Return below,
    // which must not add a second.
    ASSERT_EQ(applied.size(), 1u);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(sheet()->isStale());
    EXPECT_TRUE(showsLabel(staleText));
    EXPECT_FALSE(button(QStringLiteral("Sync"))->isEnabled());
    // Notes is already ticked, so the toggles switch three boxes on and Notes off last. After the
    // first toggle, orientation and notes are ticked; at the end, orientation, rating and keywords
    // are. At least one field is chosen throughout, so it is staleness that keeps Sync disabled,
    // not an empty choice.
    for (const QString &name : {orientationBox, ratingBox, keywordsBox, notesBox}) {
        box(name)->toggle();
        EXPECT_FALSE(button(QStringLiteral("Sync"))->isEnabled()) << name.toStdString();
    }
    // The key must respect the disabled button and not reach apply by another way.
    QTest::keyClick(sheet(), Qt::Key_Return);
    EXPECT_EQ(applied.size(), 1u) << "nothing more is asked for";
    // A refusal leaves the sheet up, so it does not count as a dismissal.
    EXPECT_EQ(dismissals, 0);

    // Closed by its title bar: dismissed once, and the next sheet is fresh.
    sheet()->close();
    settle();
    EXPECT_EQ(dismissals, 1);
    present();
    // Staleness and ticks belong to one presentation; neither may carry over to the next sheet
    // over the same window.
    EXPECT_FALSE(sheet()->isStale());
    EXPECT_FALSE(showsLabel(staleText));
    EXPECT_EQ(sheet()->fields(), Fields{});
}

} // namespace
} // namespace pondlark
