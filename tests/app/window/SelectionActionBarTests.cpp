// The selection action bar: where it exists, what is enabled for which selection, the stars and
// what pressing them rates, Sync Selected, and the rename help texts.
#include "app/window/ContentRegionFixture.h"

#include "browser/BrowserViewMode.h"
#include "window/SelectionActionBar.h"
#include "window/ToolbarIconButton.h"

#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::ContentRegionFixture;

// Drives a content region through the fixture: a test changes the browser or session, has the
// region evaluate itself, then reads or clicks the bar's widgets. Those clicks are checked against
// text entries in the fixture's shared calls list, in the order they arrive. The region must
// evaluate after a change and before the bar is read; shown() does that itself, while bar() and
// expectTransformsEnabled() read what is already there. One group of tests leaves the region out
// and builds bars directly from a hand-made state and set of actions.
class ActionBar : public ::testing::Test, public ContentRegionFixture {
protected:
    SelectionActionBar &bar() { return *region->actionBar(); }
    // Evaluates first, so it reflects the latest browser state. isHidden() asks whether the bar
    // itself was hidden, so the answer does not depend on a parent window being on screen.
    bool shown()
    {
        region->evaluateNow();
        return !region->actionBar()->isHidden();
    }
    // Covers the transform buttons and the stars together, since both follow the same selection
    // rule. It does not evaluate the region, so the caller has to do that first.
    void expectTransformsEnabled(bool enabled)
    {
        for (ToolbarIconButton *button : bar().transformButtons())
            EXPECT_EQ(button->isEnabled(), enabled) << button->accessibleName().toStdString();
        for (QToolButton *star : bar().starButtons())
            EXPECT_EQ(star->isEnabled(), enabled);
    }
};

TEST_F(ActionBar, ExistsOverGridAndMediaButNeverOverListOrPresentation)
{
    const auto items = addItems(2);
    EXPECT_TRUE(shown());
    browser().switchViewMode(BrowserViewMode::list);
    EXPECT_FALSE(shown());
    // Media entered from the list: the bar appears.
    browser().enterMediaView(items[0].id);
    EXPECT_TRUE(shown());
    // Leaving the media view returns to the list it was entered from, so the bar goes away again.
    browser().closeMediaView();
    EXPECT_FALSE(shown());

    SavedSlideshow slideshow;
    slideshow.id = Uuid::random();
    // The slideshow is put into the session before the filter refers to its id.
    session().setSavedSlideshows({slideshow});
    browser().switchViewMode(BrowserViewMode::thumbnails);
    browser().filters().setActiveSavedSlideshowID(slideshow.id);
    EXPECT_FALSE(shown());
    // Not even over search results while it is open.
    browser().filters().setSearchQuery(QStringLiteral("photo"));
    EXPECT_FALSE(shown());
    browser().setViewMode(BrowserViewMode::media);
    EXPECT_FALSE(shown());
}

TEST_F(ActionBar, EnablingFollowsTheSelection)
{
    const auto items = addItems(3);
    // The active item and the set of selected items are separate state, so both are cleared to get
    // an empty selection.
    browser().selection().setSelectedItemID(std::nullopt);
    browser().selection().setSelectedItemIDs({});
    ASSERT_TRUE(shown());
    expectTransformsEnabled(false);
    EXPECT_FALSE(bar().syncButton()->isEnabled());
    EXPECT_EQ(bar().ratingControl()->toolTip(), QStringLiteral("Select images to rate them."));

    browser().selection().selectItem(items[0].id);
    browser().selection().addItemToSelection(items[1].id);
    region->evaluateNow();
    expectTransformsEnabled(true);
    EXPECT_TRUE(bar().syncButton()->isEnabled());
    // Two selected and no active one: no source to sync from.
    browser().selection().setSelectedItemID(std::nullopt);
    region->evaluateNow();
    // Rotating needs only a selection, so it stays enabled without an active item, unlike syncing.
    EXPECT_TRUE(bar().transformButtons()[0]->isEnabled());
    EXPECT_FALSE(bar().syncButton()->isEnabled());
    EXPECT_EQ(bar().transformButtons()[0]->toolTip(),
              QStringLiteral("Rotate Left (Ctrl+[) — non-destructive; originals are unchanged."));

    // Media mode with nothing at all to show: everything off.
    session().setItems({});
    browser().selection().setSelectedItemIDs({});
    browser().setViewMode(BrowserViewMode::media);
    region->evaluateNow();
    expectTransformsEnabled(false);
    EXPECT_EQ(bar().state().ratingValueText(), QStringLiteral("Unrated"));
    EXPECT_EQ(bar().ratingControl()->toolTip(), QStringLiteral("Select images to rate them."));
    EXPECT_FALSE(bar().renameButton()->isEnabled());
}

// A control whose operation the window does not have stays disabled over any selection.
TEST(SelectionActionBarOperations, AControlWithoutItsOperationIsDisabled)
{
    // Two selected items with an active one would allow everything but renaming, so in the first
    // three checks only the actions decide what is enabled.
    SelectionActionBarState state;
    state.selectionCount = 2;
    state.hasSelectedItemID = true;
    // Returns six flags: the four transform buttons, then the first star, then the sync button.
    // The state is captured by reference and a new bar is built for each call, so nothing carries
    // over between sets of actions.
    const auto enabled = [&state](const SelectionActionBar::Actions &actions) {
        SelectionActionBar bar(actions);
        bar.apply(state);
        std::vector<bool> result;
        for (ToolbarIconButton *button : bar.transformButtons())
            result.push_back(button->isEnabled());
        result.push_back(bar.starButtons()[0]->isEnabled());
        result.push_back(bar.syncButton()->isEnabled());
        return result;
    };
    EXPECT_EQ(enabled({}), std::vector<bool>(6, false));
    SelectionActionBar::Actions rotateOnly;
    rotateOnly.rotate = [](int) {};
    // The rotate action alone enables the first two transform buttons; the other two, the star and
    // the sync button stay off.
    EXPECT_EQ(enabled(rotateOnly), (std::vector<bool>{true, true, false, false, false, false}));
    SelectionActionBar::Actions all{[](int) {}, [](bool) {}, [](int) {}, [] {}, [] {}};
    EXPECT_EQ(enabled(all), std::vector<bool>(6, true));

    // Renaming gets a state of its own: one selected item that can be renamed. The two bars below
    // then differ only in their actions.
    state.selectionCount = 1;
    state.canRename = true;
    SelectionActionBar bare({});
    bare.apply(state);
    EXPECT_FALSE(bare.renameButton()->isEnabled());
    SelectionActionBar renaming(all);
    renaming.apply(state);
    EXPECT_TRUE(renaming.renameButton()->isEnabled());
}

TEST_F(ActionBar, StarsShowTheActiveRatingAndPressingTheCurrentStarClears)
{
    auto items = addItems(2);
    // This edits the test's own copy; the rating reaches the browser only through setItems below.
    items[0].rating = 3;
    session().setItems(items);
    browser().selection().selectItem(items[0].id);
    browser().selection().addItemToSelection(items[1].id);
    // Makes the rated item the active one, whatever adding the second item did, because the stars
    // show the active item's rating.
    browser().selection().setSelectedItemID(items[0].id);
    region->evaluateNow();
    // starSymbol() counts stars from 1 while starButtons() is indexed from 0. With a rating of 3,
    // stars 1 to 3 are filled and 4 and 5 are outlines.
    for (int star = 1; star <= 5; ++star)
        EXPECT_EQ(bar().starSymbol(star), star <= 3 ? QStringLiteral("star.fill") : QStringLiteral("star"));
    EXPECT_EQ(bar().state().ratingValueText(), QStringLiteral("3 of 5"));
    EXPECT_EQ(bar().starButtons()[0]->accessibleName(), QStringLiteral("1 star"));
    EXPECT_EQ(bar().starButtons()[4]->accessibleName(), QStringLiteral("5 stars"));
    // Index 2 is star 3, which equals the current rating, so it sends 0 to clear it. Index 4 is
    // star 5 and sends 5.
    bar().starButtons()[2]->click();
    bar().starButtons()[4]->click();
    // Index 1 sends a rotation of 90 and index 2 a flip with 1. The single list below checks the
    // order of the four clicks as well as their values.
    bar().transformButtons()[1]->click();
    bar().transformButtons()[2]->click();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("rating:0"), QStringLiteral("rating:5"), QStringLiteral("rotate:90"),
                                  QStringLiteral("flip:1")}));
}

TEST_F(ActionBar, SyncSelectedPresentsTheReviewWhenThereIsOne)
{
    const auto items = addItems(2);
    browser().selection().selectItem(items[0].id);
    browser().selection().addItemToSelection(items[1].id);
    // click() does nothing on a disabled button, so the bar must have taken in the two-item
    // selection before the sync button is pressed.
    region->evaluateNow();
    bar().syncButton()->click();
    // Without a review no sheet is presented, even though the button was enabled and pressed.
    EXPECT_TRUE(sheets.empty());
    review = SelectedSyncReview(QStringLiteral("review-1"));
    bar().syncButton()->click();
    EXPECT_EQ(sheets, std::vector<QString>{QStringLiteral("review-1")});
    // The list spans both clicks, yet holds a single sync and a single apply entry.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("sync"), QStringLiteral("apply:1")}));
    // Dismissed: the review is gone.
    EXPECT_FALSE(region->selectedSyncReview().has_value());
}

TEST_F(ActionBar, RenameHelpNamesTheFileOnlyWhenOneRenamableItemIsSelected)
{
    auto items = addItems(2);
    // The title differs from the file name, so the help text shows which of the two it uses.
    items[0].title = QStringLiteral("Renamed Title");
    items[0].fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/IMG_0001.JPG"));
    items[1].fileURL.reset();
    items[1].title = QStringLiteral("No File");
    session().setItems(items);
    // Expected twice: while renaming is not allowed for the one selected item, and again when two
    // items are selected.
    const QString refusal = QStringLiteral("Rename original file… Select exactly one image with an available original.");
    browser().selection().selectItem(items[0].id);
    region->evaluateNow();
    EXPECT_FALSE(bar().renameButton()->isEnabled());
    EXPECT_EQ(bar().renameButton()->toolTip(), refusal);

    canRename = true;
    region->evaluateNow();
    EXPECT_TRUE(bar().renameButton()->isEnabled());
    EXPECT_EQ(bar().renameButton()->toolTip(),
              QStringLiteral("Rename “IMG_0001.JPG”… Opens the rename preview and confirmation; the original file is "
                             "renamed, not the catalog title."));
    bar().renameButton()->click();
    EXPECT_EQ(calls, QStringList{QStringLiteral("rename")});

    browser().selection().selectItem(items[1].id);
    region->evaluateNow();
    // An item without a file is named by its title instead.
    EXPECT_TRUE(bar().renameButton()->toolTip().contains(QStringLiteral("“No File”")));
    // canRename is still true here, so it is the second selected item that brings the refusal
    // back.
    browser().selection().addItemToSelection(items[0].id);
    region->evaluateNow();
    EXPECT_FALSE(bar().renameButton()->isEnabled());
    EXPECT_EQ(bar().renameButton()->toolTip(), refusal);
}

} // namespace
} // namespace pondlark
