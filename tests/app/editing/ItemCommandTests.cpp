// Edits that name their items or have rules of their own: label assignment, the comparison's
// rating, the presenter's annotation keys, rotation and flips, and notes.
#include "EditFixture.h"

#include "editing/ItemNotesEditing.h"
#include "editing/SlideshowAnnotationAction.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::EditFixture;

// Each test builds a window of numbered items, calls an edit through the window's commands and
// then reads back the item fields, the status text and the undo manager. The undo manager collects
// steps across calls, so tests that ask whether a call registered one first empty it or start from
// a fresh window. Refused edits are checked by what stays still: revisions, undo and sometimes the
// status. The notes tests go through a small fixture of their own, because notes are set by a
// static function that takes the browser, session and undo manager directly.
TEST(AssignLabel, AColourNameSetsTheColourAndKeepsTheTextAsTyped)
{
    EditFixture window(3);
    // The text is trimmed before it is stored, and the colour is matched without regard to case: "
    // GREY \n" gives the colour grey and the text "GREY", not "Grey".
    EXPECT_TRUE(window.edit().fields().assignLabel(window.idsOf({0}), QStringLiteral("  GREY \n")));
    EXPECT_EQ(window.item(0).colorLabel, ColorLabel::grey);
    EXPECT_EQ(window.item(0).labelText, QStringLiteral("GREY"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Set 1 item to label GREY"));

    EXPECT_TRUE(window.edit().fields().assignLabel(window.idsOf({0}), QStringLiteral("Keeper")));
    EXPECT_EQ(window.item(0).colorLabel, std::nullopt) << "a text naming no colour removes the colour";
    EXPECT_EQ(window.item(0).labelText, QStringLiteral("Keeper"));
}

TEST(AssignLabel, ALabelAlreadySetIsRefusedWithoutAnUndoStep)
{
    EditFixture window(3);
    ASSERT_TRUE(window.edit().fields().assignLabel(window.idsOf({1}), QStringLiteral("Red")));
    // The setup assignment left an undo step of its own. Without this line canUndo() would be true
    // below whatever the refused calls did.
    window.undo.removeAllActions();
    const auto revisions = window.revisions();
    EXPECT_FALSE(window.edit().fields().assignLabel(window.idsOf({1}), QStringLiteral("Red")));
    EXPECT_EQ(window.statusText(), QStringLiteral("Item already has label Red"));
    // The same id given twice counts as one item, so the status keeps its singular wording.
    EXPECT_FALSE(window.edit().fields().assignLabel(window.idsOf({1, 1}), QStringLiteral("Red")));
    EXPECT_EQ(window.statusText(), QStringLiteral("Item already has label Red"));
    EXPECT_FALSE(window.undo.canUndo());
    EXPECT_EQ(window.revisions(), revisions);
}

// The status counts changes while undo covers the whole request. Item 2 is already Blue, so three
// ids give "Set 2 items", yet the undo reports 3 items restored.
TEST(AssignLabel, SomeAlreadyLabelledAreCountedOutButRestoredByTheOneUndo)
{
    EditFixture window(3);
    window.edit().fields().assignLabel(window.idsOf({2}), QStringLiteral("Blue"));
    window.undo.removeAllActions();
    const std::vector<BrowserItem> before = window.items();
    EXPECT_TRUE(window.edit().fields().assignLabel(window.idsOf({0, 1, 2}), QStringLiteral("Blue")));
    EXPECT_EQ(window.statusText(), QStringLiteral("Set 2 items to label Blue"));
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Set Label"));
    window.undo.undo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Restored 3 items"));
    EXPECT_EQ(window.items(), before);
}

// A label of blanks alone counts as no label chosen. An id that matches no item counts as an empty
// selection, so a stale id gets the same answer as selecting nothing.
TEST(AssignLabel, RefusalsNameWhatIsMissing)
{
    EditFixture window(1);
    EXPECT_FALSE(window.edit().fields().assignLabel(window.idsOf({0}), QStringLiteral(" \t")));
    EXPECT_EQ(window.statusText(), QStringLiteral("Choose a label before assigning items"));
    EXPECT_FALSE(window.edit().fields().assignLabel({Uuid::random()}, QStringLiteral("Red")));
    EXPECT_EQ(window.statusText(), QStringLiteral("Select items before assigning a label"));
    EXPECT_FALSE(window.undo.canUndo());
}

TEST(ComparisonAndAnnotation, RateAndLabelOneItemUnlessItAlreadyHasTheValue)
{
    EditFixture window(2);
    const Uuid id = window.item(0).id;
    window.edit().fields().rateComparisonCandidate(1, id);
    EXPECT_EQ(window.statusText(), QStringLiteral("Rated candidate IMG_0.jpg: 1 stars"));
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Rate Comparison Candidate"));
    window.undo.removeAllActions();
    // Repeating the rating the item already has must not leave a step that would undo to the same
    // value.
    window.edit().fields().rateComparisonCandidate(1, id);
    EXPECT_FALSE(window.undo.canUndo());

    using Action = SlideshowAnnotationAction;
    // Ratings above the top are brought down to it rather than refused: 9 is stored and reported
    // as 5.
    window.edit().fields().applyAnnotation(id, Action::setRating(9));
    EXPECT_EQ(window.item(0).rating, 5);
    EXPECT_EQ(window.statusText(), QStringLiteral("Rated IMG_0.jpg: 5 stars"));
    // Only a colour is given here, so the label text is filled in from the colour's name. Clearing
    // the colour further down removes that text as well.
    window.edit().fields().applyAnnotation(id, Action::setLabel(ColorLabel::purple));
    EXPECT_EQ(window.item(0).colorLabel, ColorLabel::purple);
    EXPECT_EQ(window.item(0).labelText, QStringLiteral("Purple"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Set IMG_0.jpg to label Purple"));
    window.edit().fields().applyAnnotation(id, Action::setLabel(std::nullopt));
    EXPECT_EQ(window.item(0).labelText, std::nullopt);
    EXPECT_EQ(window.statusText(), QStringLiteral("Cleared label on IMG_0.jpg"));

    window.undo.removeAllActions();
    // A known text is planted first, so that an edit which changes nothing can be seen to leave
    // the status alone.
    window.setStatus(QStringLiteral("before"));
    window.edit().fields().applyAnnotation(window.item(1).id, Action::setRating(0));
    EXPECT_EQ(window.statusText(), QStringLiteral("before")) << "an unrated item rated 0 changes nothing";
    EXPECT_FALSE(window.undo.canUndo());
}

// Degrees are kept within 0 to 270. From 0, a turn of -90 gives 270, and from 270 a turn of 90
// gives 360, which is stored as 0. The status says "clockwise" for 270 but leaves the word out at
// 0.
TEST(Orientation, RotationWrapsBothWaysAndTheStatusNamesTheOneItem)
{
    EditFixture window(1);
    window.select({0});
    window.edit().orientation().rotateSelected(-90);
    EXPECT_EQ(window.item(0).rotationDegrees, 270);
    EXPECT_EQ(window.statusText(), QStringLiteral("Rotated IMG_0.jpg: 270 degrees clockwise, flip: none"));
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Rotate Left"));
    // Four right turns come back to the start: 270, 0, 90, 180, 270.
    for (int turn = 0; turn < 4; ++turn)
        window.edit().orientation().rotateSelected(90);
    EXPECT_EQ(window.item(0).rotationDegrees, 270);
    window.edit().orientation().rotateSelected(90);
    EXPECT_EQ(window.statusText(), QStringLiteral("Rotated IMG_0.jpg: 0 degrees, flip: none"));
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Rotate Right"));
    EXPECT_EQ(window.item(0).metadataSyncStatus, MetadataSyncStatus::inSync) << "orientation is not metadata";
    EXPECT_FALSE(window.item(0).metadataModifiedAt);
}

TEST(Orientation, FlipsToggleEachItemAndResetUndoesToEachItemsOwnOrientation)
{
    EditFixture window(3);
    // The items start out different so that a flip which set one common value would show. Item 0
    // goes from flipped to unflipped while items 1 and 2 go the other way, and the 90 degrees of
    // item 1 stay.
    window.changeWithoutUndo(0, [](BrowserItem &item) { item.isFlippedVertically = true; });
    window.changeWithoutUndo(1, [](BrowserItem &item) { item.rotationDegrees = 90; });
    window.select({0, 1, 2});
    window.edit().orientation().flipSelected(CatalogEditOrientation::FlipAxis::vertical);
    EXPECT_FALSE(window.item(0).isFlippedVertically);
    EXPECT_TRUE(window.item(1).isFlippedVertically);
    EXPECT_EQ(window.item(1).rotationDegrees, 90);
    EXPECT_EQ(window.statusText(), QStringLiteral("Flipped vertical 3 items"));
    // Taken after the flip, so the single undo below must take back the reset alone and leave the
    // flip in place.
    const std::vector<BrowserItem> before = window.items();

    window.edit().orientation().resetOrientation();
    EXPECT_EQ(window.statusText(), QStringLiteral("Reset orientation 3 items"));
    for (const BrowserItem &item : window.items())
        EXPECT_TRUE(item.rotationDegrees == 0 && !item.isFlippedHorizontally && !item.isFlippedVertically);
    window.undo.undo();
    EXPECT_EQ(window.items(), before);
    EXPECT_EQ(window.statusText(), QStringLiteral("Restored 3 items"));
}

TEST(Orientation, NothingSelectedIsRefusedAndPlaybackUpdatesWithoutUndo)
{
    EditFixture window(1);
    window.select({});
    window.edit().orientation().rotateSelected(90);
    EXPECT_EQ(window.statusText(), QStringLiteral("Select an image before rotating"));
    window.edit().orientation().flipSelected(CatalogEditOrientation::FlipAxis::horizontal);
    EXPECT_EQ(window.statusText(), QStringLiteral("Select an image before flipping"));
    window.edit().orientation().resetOrientation();
    EXPECT_EQ(window.statusText(), QStringLiteral("Select an image before resetting orientation"));

    // The angle and flips passed here replace the item's values instead of adding to them. After
    // 270, passing 450 gives 90 (450 - 360); added up it would be 720 and end at 0. The flip
    // likewise goes off because false is passed, not because it toggles.
    window.edit().orientation().updateItemOrientation(window.item(0).id, -90, true, false);
    EXPECT_EQ(window.item(0).rotationDegrees, 270);
    EXPECT_TRUE(window.item(0).isFlippedHorizontally);
    window.edit().orientation().updateItemOrientation(window.item(0).id, 450, false, false);
    EXPECT_EQ(window.item(0).rotationDegrees, 90);
    EXPECT_FALSE(window.undo.canUndo());
    EXPECT_EQ(window.item(0).metadataSyncStatus, MetadataSyncStatus::inSync);
}

// Offers the notes edit by item index, looking up the id and passing on this window's own browser,
// session and undo manager. Six items leave one outside a selection of five.
struct NotesWindow : EditFixture {
    NotesWindow() : EditFixture(6) {}
    bool setNotes(const std::optional<QString> &notes, std::size_t index)
    {
        return ItemNotesEditing::setNotes(notes, item(index).id, browser(), controllers.document().session(),
                                          controllers.undo());
    }
};

TEST(ItemNotes, NotesForAnItemOfTheSelectionGoToTheWholeSelectionInOneWrite)
{
    NotesWindow window;
    // One item starts with notes of its own, so the undo has to bring back each item's former
    // value and not simply clear them all.
    window.changeWithoutUndo(1, [](BrowserItem &item) { item.notes = QStringLiteral("old"); });
    window.select({0, 1, 2, 3, 4});
    const auto revisions = window.revisions();
    EXPECT_TRUE(window.setNotes(QStringLiteral("Low tide\n"), 2));
    // Five items change but the items revision rises by one, which shows a single write and not
    // one per item.
    EXPECT_EQ(window.session().itemsRevision(), revisions.first + 1);
    for (std::size_t index = 0; index < 5; ++index)
        EXPECT_EQ(window.item(index).notes, QStringLiteral("Low tide\n")) << "kept exactly as typed";
    EXPECT_EQ(window.item(5).notes, std::nullopt);
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Set Notes"));

    window.undo.undo();
    EXPECT_EQ(window.item(1).notes, QStringLiteral("old"));
    EXPECT_EQ(window.item(0).notes, std::nullopt);
    // Undo restores the notes but not the earlier sync state. The item now counts as changed after
    // its last sync, and it carries a modification time too.
    EXPECT_EQ(window.item(0).metadataSyncStatus, MetadataSyncStatus::mirefoldNewer)
        << "undoing notes is a change of its own";
    EXPECT_TRUE(window.item(0).metadataModifiedAt);
    window.undo.redo();
    EXPECT_EQ(window.item(1).notes, QStringLiteral("Low tide\n"));
}

TEST(ItemNotes, AnItemOutsideTheSelectionChangesAloneAndBlanksAreNoNotes)
{
    NotesWindow window;
    window.select({0, 1});
    // Item 4 is not among the selected 0 and 1, so the selection is left out of the edit
    // altogether.
    EXPECT_TRUE(window.setNotes(QStringLiteral("only me"), 4));
    EXPECT_EQ(window.item(4).notes, QStringLiteral("only me"));
    EXPECT_EQ(window.item(0).notes, std::nullopt);

    // Notes made only of white space are stored as no notes, while text with content keeps its
    // trailing line break.
    EXPECT_TRUE(window.setNotes(QStringLiteral("  \n "), 4));
    EXPECT_EQ(window.item(4).notes, std::nullopt);
    window.undo.removeAllActions();
    const std::int64_t changes = window.session().changeRevision();
    // Blank text and no value are the same thing here, and the item already has no notes. Neither
    // call may register an undo step or move the change revision.
    EXPECT_FALSE(window.setNotes(QStringLiteral(" "), 4));
    EXPECT_FALSE(window.setNotes(std::nullopt, 4));
    EXPECT_FALSE(window.undo.canUndo()) << "a repeated value registers nothing";
    EXPECT_EQ(window.session().changeRevision(), changes);
}

TEST(ItemNotes, UndoAfterTheCatalogWasReplacedDoesNothing)
{
    NotesWindow window;
    window.select({0});
    ASSERT_TRUE(window.setNotes(QStringLiteral("first catalog"), 0));
    // Holding the session here lets the test read the first catalog after the browser has moved on
    // to the other one.
    const std::shared_ptr<CatalogDocumentSession> first = window.controllers.document().session();
    // Another catalog shown while the manager still holds the action.
    auto other = std::make_shared<CatalogDocumentSession>();
    window.browser().setSession(*other);
    window.undo.undo();
    EXPECT_EQ(first->items()[0].notes, QStringLiteral("first catalog"));
    // An undo that finds another catalog shown also registers no redo, so the action is spent.
    EXPECT_FALSE(window.undo.canRedo());
    // The other session is a local that is destroyed before the window, so the browser is given
    // its first session back while both still exist.
    window.browser().setSession(*first);
}

} // namespace
} // namespace pondlark
