// The presentation commands of a window over a small catalog: creating from the selection or the
// visible items through the title prompt, showing with missing references, the two undo targets,
// and converting, replacing, adding to and reordering a presentation.
#include "app/presentations/PresentationWindow.h"

#include "catalog/CatalogDocumentSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

namespace pondlark {
namespace {

using testing::PresentationWindow;

// The selection names items 3, 0 and 2, but item 2 is hidden and the visibility mode leaves hidden
// items out. What remains is stored as 0, 3: the display decides the order, not the sequence in
// which the positions were given.
TEST(PresentationLibrary, CreatingFromASelectionTakesOnlyTheDisplayedMembersInDisplayedOrder)
{
    PresentationWindow window;
    window.select({3, 0, 2});
    window.browser().filters().setHiddenItemIDs({window.item(2).id});
    window.browser().filters().setVisibilityMode(CatalogVisibilityMode::visible);
    // List mode is set first so that the last check can tell that a plain create keeps the view
    // mode. The matrix create, tested further down, switches it.
    window.browser().switchViewMode(BrowserViewMode::list);

    window.library().createPresentationFromSelection();
    // The command returns with its prompt still open; the answer given below finishes the
    // creation. The default title, placeholder and width are therefore checked while nothing has
    // been decided yet.
    ASSERT_EQ(window.alerts->shown.size(), 1u);
    const AlertContent &prompt = window.alerts->shown.back().content;
    EXPECT_EQ(prompt.messageText, QStringLiteral("New Presentation"));
    EXPECT_EQ(prompt.buttonTitles, (QStringList{QStringLiteral("Create"), QStringLiteral("Cancel")}));
    EXPECT_EQ(prompt.textField, (AlertTextField{QStringLiteral("Presentation 1"), QStringLiteral("Presentation"), 320}));
    // The padding and the newline are part of the test: the stored title must be the trimmed
    // "Rome", and the status text must use the trimmed form too.
    window.alerts->answer(alertFirstButtonReturn, QStringLiteral("  Rome \n"));

    ASSERT_EQ(window.stored().size(), 1u);
    const SavedSlideshow &made = window.stored().front();
    EXPECT_EQ(made.title, QStringLiteral("Rome"));
    EXPECT_EQ(window.itemIDs(made.id), (std::vector{window.item(0).id, window.item(3).id}));
    // An entry of a linear presentation carries no row at all, which is different from row 0, the
    // value a matrix create gives.
    EXPECT_EQ(made.items.front().row, std::nullopt);
    EXPECT_EQ(window.statusText(), QStringLiteral("Created presentation Rome from 2 selected items"));
    // Creating also opens the new presentation, and it resets the visibility mode that was set to
    // visible above.
    EXPECT_EQ(window.browser().filters().activeSavedSlideshowID(), made.id);
    EXPECT_EQ(window.browser().filters().visibilityMode(), CatalogVisibilityMode::all);
    // Two selections have to agree here. The presentation selection holds the id of the entry,
    // which is distinct from the id of the catalog item that the entry refers to, and the catalog
    // selection holds the latter.
    EXPECT_EQ(window.browser().presentationSelection().selectedPresentationEntryID(), made.items.front().id);
    EXPECT_EQ(window.browser().selection().selectedItemID(), window.item(0).id);
    EXPECT_EQ(window.browser().viewMode(), BrowserViewMode::list);
}

TEST(PresentationLibrary, ALargeSelectionIsFoundInDisplayedOrderOnWorkersOrNot)
{
    // Several slices of a display of 10,000 items, every third selected, and one id alone.
    for (const bool inParallel : {true, false}) {
        // Both lookup paths must give the same result, so the trace names the setting that was
        // active when a check fails.
        SCOPED_TRACE(inParallel);
        PresentationWindow window(10'000);
        window.library().parallelSelectionLookup = inParallel;
        // The selected ids go into an unordered set, so the ascending order in the expected list
        // can only come from the display. Steps of 3 from 0 give 3,334 items, and the last of
        // them, 9,999, is also the last position displayed, so the end of the final slice is
        // covered.
        std::unordered_set<Uuid> selected;
        std::vector<Uuid> expected;
        for (std::size_t index = 0; index < 10'000; index += 3) {
            selected.insert(window.item(index).id);
            expected.push_back(window.item(index).id);
        }
        window.browser().selection().setSelectedItemIDs(selected);
        window.library().createPresentationFromSelection();
        window.alerts->answer(alertFirstButtonReturn, QStringLiteral("Thirds"));
        ASSERT_EQ(window.stored().size(), 1u);
        EXPECT_EQ(window.itemIDs(window.stored().front().id), expected);

        // The set is emptied first so that one id alone remains selected. Creating "Thirds" has
        // opened it, which narrows the display to its members; item 9,999 can still be found
        // because it is one of them.
        window.browser().selection().setSelectedItemIDs({});
        window.browser().selection().setSelectedItemID(window.item(9'999).id);
        window.library().createPresentationFromSelection();
        window.alerts->answer(alertFirstButtonReturn, QStringLiteral("Last"));
        ASSERT_EQ(window.stored().size(), 2u);
        EXPECT_EQ(window.itemIDs(window.stored().back().id), (std::vector{window.item(9'999).id}));
    }
}

TEST(PresentationLibrary, AMatrixCreateLaysOneRowAndSwitchesToThumbnails)
{
    PresentationWindow window(4);
    // Starting in list mode makes the switch to thumbnails observable, both in the current mode
    // and in the remembered previous mode checked below.
    window.browser().switchViewMode(BrowserViewMode::list);
    window.library().createMatrixPresentationFromVisibleItems();
    EXPECT_EQ(window.alerts->shown.back().content.messageText, QStringLiteral("New Matrix Presentation"));
    // The answer carries no text, and the presentation ends up with the numbered default title.
    window.alerts->answer(alertFirstButtonReturn);

    const SavedSlideshow &made = window.stored().front();
    EXPECT_EQ(made.title, QStringLiteral("Presentation 1"));
    ASSERT_EQ(made.items.size(), 4u);
    // The four items form a single row: row 0, with columns 0 to 3 in display order.
    for (std::size_t column = 0; column < 4; ++column) {
        EXPECT_EQ(made.items[column].row, 0);
        EXPECT_EQ(made.items[column].column, std::int64_t(column));
    }
    EXPECT_EQ(window.browser().viewMode(), BrowserViewMode::thumbnails);
    EXPECT_EQ(window.browser().previousBrowserViewMode(), BrowserViewMode::thumbnails);
    EXPECT_EQ(window.statusText(), QStringLiteral("Created matrix presentation Presentation 1 from 4 visible items"));
    // Creation leaves nothing to undo, unlike converting and reordering, which register a named
    // step.
    EXPECT_FALSE(window.undo.canUndo());
}

TEST(PresentationLibrary, CreateRefusalsCancelAndABlankTitle)
{
    struct Case {
        // A pointer to a member function lets one loop run both selection commands, each with its
        // own refusal text.
        void (SlideshowLibraryController::*command)();
        QString refusal;
    };
    const std::vector<Case> cases{
        {&SlideshowLibraryController::createPresentationFromSelection,
         QStringLiteral("Select items before creating a presentation")},
        {&SlideshowLibraryController::createMatrixPresentationFromSelection,
         QStringLiteral("Select items before creating a matrix presentation")},
    };
    for (const Case &testCase : cases) {
        PresentationWindow window;
        // With an empty selection the refusal comes before any prompt, which is why the list of
        // shown alerts must stay empty as well as the status being set.
        window.select({});
        (window.library().*testCase.command)();
        EXPECT_EQ(window.statusText(), testCase.refusal);
        EXPECT_TRUE(window.alerts->shown.empty());
    }
    PresentationWindow empty(0);
    empty.library().createPresentationFromVisibleItems();
    EXPECT_EQ(empty.statusText(), QStringLiteral("Show items before creating a presentation"));
    empty.library().createMatrixPresentationFromVisibleItems();
    EXPECT_EQ(empty.statusText(), QStringLiteral("Show items before creating a matrix presentation"));

    PresentationWindow window;
    // The status is a marker: cancelling has to leave it untouched, so a cancel that reported
    // something would show up here.
    window.setStatus(QStringLiteral("kept"));
    window.library().createPresentationFromVisibleItems();
    // One past the first button is the second one, which is Cancel in the button order checked in
    // the first test.
    window.alerts->answer(alertFirstButtonReturn + 1);
    EXPECT_EQ(window.statusText(), QStringLiteral("kept"));
    window.library().createPresentationFromVisibleItems();
    // This title consists of whitespace only, so nothing is left after trimming. Unlike an empty
    // selection, it is refused only after the prompt has been answered, and still nothing is
    // stored.
    window.alerts->answer(alertFirstButtonReturn, QStringLiteral(" \t\n"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Enter a presentation title"));
    EXPECT_TRUE(window.stored().empty());
}

TEST(PresentationLibrary, AnAnswerForAReplacedSessionIsDropped)
{
    PresentationWindow window;
    window.library().createPresentationFromVisibleItems();
    auto replaced = std::make_shared<CatalogDocumentSession>();
    // The session is swapped while the prompt is open. The late answer must reach neither session:
    // not the one the command started from, and not the one that took its place, whose items the
    // prompt was never about.
    window.library().session = replaced;
    window.alerts->answer(alertFirstButtonReturn);
    EXPECT_TRUE(window.stored().empty());
    EXPECT_TRUE(replaced->savedSlideshows().empty());
}

TEST(PresentationLibrary, TheDefaultTitleSkipsTakenTitlesInAnyCase)
{
    PresentationWindow window;
    EXPECT_EQ(window.library().defaultPresentationTitle(), QStringLiteral("Presentation 1"));
    window.add(QStringLiteral("presentation 3"), {});
    window.add(QStringLiteral("PRESENTATION 4"), {});
    // Numbers 1 and 2 are free at this point, yet 5 is expected, so the default is not simply the
    // lowest unused number. The taken titles differ from the default only in case and still count
    // as taken.
    EXPECT_EQ(window.library().defaultPresentationTitle(), QStringLiteral("Presentation 5"));
    // Titles count as stored: a padded one does not take the number.
    window.add(QStringLiteral(" Presentation 5"), {});
    EXPECT_EQ(window.library().defaultPresentationTitle(), QStringLiteral("Presentation 5"));
}

TEST(PresentationLibrary, ShowingCountsRowsAndMissingReferences)
{
    struct Case {
        // A position names a catalog item by index, and an empty one produces an entry whose item
        // is not in the catalog. {1, empty, 3} therefore shows 2 items and skips 1. With nothing
        // missing, the skipped part of the message is left out entirely.
        std::vector<std::optional<std::size_t>> positions;
        QString status;
    };
    const std::vector<Case> cases{
        {{1, std::nullopt, 3}, QStringLiteral("Showing presentation Trip: 2 items, skipped 1 missing reference")},
        {{std::nullopt, std::nullopt}, QStringLiteral("Showing presentation Trip: 0 items, skipped 2 missing references")},
        {{4}, QStringLiteral("Showing presentation Trip: 1 item")},
    };
    for (const Case &testCase : cases) {
        PresentationWindow window;
        const SavedSlideshow slideshow = window.add(QStringLiteral("Trip"), testCase.positions);
        // A query is active beforehand because showing has to clear it; left in place it would go
        // on narrowing what the opened presentation displays.
        window.browser().filters().setSearchQuery(QStringLiteral("IMG_1"));
        window.library().showPresentation(slideshow.id);
        EXPECT_EQ(window.statusText(), testCase.status);
        EXPECT_EQ(window.browser().filters().activeSavedSlideshowID(), slideshow.id);
        EXPECT_TRUE(window.browser().filters().searchQuery().isEmpty());
        const auto &selection = window.browser().presentationSelection();
        // Only the case made up entirely of missing references begins with an empty position, so
        // it is the one where neither an entry nor a preview item is expected.
        const std::optional<SavedSlideshowItem> first =
            testCase.positions.front() ? std::optional(slideshow.items.front()) : std::nullopt;
        EXPECT_EQ(selection.selectedPresentationEntryID(), first ? std::optional(first->id) : std::nullopt);
        EXPECT_EQ(window.browser().selection().previewItemID(), first ? std::optional(first->itemID) : std::nullopt);
    }

    PresentationWindow window;
    const SavedSlideshow slideshow = window.add(QStringLiteral("Trip"), {0});
    // The presentation is made active and then taken out of the session, which leaves the filter
    // holding an id that no longer resolves. Showing it must report that and also clear the stale
    // id.
    window.browser().filters().setActiveSavedSlideshowID(slideshow.id);
    window.session().setSavedSlideshows({});
    window.library().showPresentation(slideshow.id);
    EXPECT_EQ(window.statusText(), QStringLiteral("Presentation no longer exists"));
    EXPECT_EQ(window.browser().filters().activeSavedSlideshowID(), std::nullopt);
}

// The item selected in the catalog view is the one selected again when the window leaves the
// presentation, also after moving on to a second presentation; creating one remembers it too.
TEST(PresentationLibrary, LeavingAPresentationSelectsTheItemSelectedBeforeIt)
{
    // Leaving takes three calls: the filter stops naming a presentation, the entry selection is
    // dropped, and then the remembered catalog item is selected again.
    const auto leave = [](PresentationWindow &window) {
        window.browser().filters().setActiveSavedSlideshowID(std::nullopt);
        window.browser().presentationSelection().clearPresentationSelection();
        window.browser().presentationSelection().returnFromSavedSlideshow();
    };
    PresentationWindow window;
    const SavedSlideshow trip = window.add(QStringLiteral("Trip"), {0, 1});
    const SavedSlideshow other = window.add(QStringLiteral("Other"), {4});
    window.browser().selection().selectItem(window.item(3).id);
    window.library().showPresentation(trip.id);
    // Showing the first presentation has already moved the selection to its own first item, item
    // 0. The second show must not take that as the item to return to, so item 3 has to survive
    // both.
    window.library().showPresentation(other.id);
    EXPECT_EQ(window.browser().presentationSelection().savedSlideshowReturnItemID(), window.item(3).id);
    leave(window);
    EXPECT_EQ(window.browser().selection().selectedItemID(), window.item(3).id);

    window.select({2});
    window.library().createPresentationFromSelection();
    window.alerts->answer(alertFirstButtonReturn, QStringLiteral("New"));
    EXPECT_EQ(window.browser().presentationSelection().savedSlideshowReturnItemID(), window.item(2).id);
    leave(window);
    EXPECT_EQ(window.browser().selection().selectedItemID(), window.item(2).id);
}

TEST(PresentationLibrary, ConvertingAlternatesUnderOneUndoNameAndKeepsEntries)
{
    PresentationWindow window;
    const SavedSlideshow linear = window.add(QStringLiteral("Trip"), {0, 1, 2, 3, 4});
    // Converting five linear entries lays them out as row 0 with columns 0 to 4. Ids and captions
    // must come through unchanged, because the entries are moved into the new layout and not made
    // anew as they are when contents are replaced.
    window.library().convertPresentationLayout(linear.id, SavedSlideshowLayout::matrix);
    const SavedSlideshow matrix = window.storedOf(linear.id);
    EXPECT_EQ(matrix.layout, SavedSlideshowLayout::matrix);
    for (std::size_t column = 0; column < 5; ++column) {
        EXPECT_EQ(matrix.items[column].id, linear.items[column].id);
        EXPECT_EQ(matrix.items[column].caption, QStringLiteral("caption"));
        EXPECT_EQ(matrix.items[column].row, 0);
        EXPECT_EQ(matrix.items[column].column, std::int64_t(column));
    }
    EXPECT_EQ(window.statusText(), QStringLiteral("Converted Trip to matrix presentation"));
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Convert Presentation"));

    window.undo.undo();
    EXPECT_EQ(window.storedOf(linear.id).layout, SavedSlideshowLayout::linear);
    EXPECT_EQ(window.storedOf(linear.id).items, linear.items);
    EXPECT_EQ(window.statusText(), QStringLiteral("Restored presentation"));
    // Each restore registers its own inverse under the name it was given, so the same action name
    // turns up on the redo side after an undo and on the undo side again after a redo.
    EXPECT_EQ(window.undo.redoActionName(), QStringLiteral("Convert Presentation"));
    window.undo.redo();
    EXPECT_EQ(window.storedOf(linear.id).layout, SavedSlideshowLayout::matrix);
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Convert Presentation"));

    // Converting to the layout it already has is answered with a message. The unknown id that
    // follows gets a different one, so the two refusals can be told apart.
    window.library().convertPresentationLayout(linear.id, SavedSlideshowLayout::matrix);
    EXPECT_EQ(window.statusText(), QStringLiteral("Trip is already a matrix presentation"));
    window.library().convertPresentationLayout(Uuid::random(), SavedSlideshowLayout::linear);
    EXPECT_EQ(window.statusText(), QStringLiteral("Presentation no longer exists"));
}

TEST(PresentationLibrary, ARestoreOfTheCurrentStateAddsNoUndoStep)
{
    PresentationWindow window;
    const SavedSlideshow slideshow = window.add(QStringLiteral("Trip"), {0, 1});
    window.setStatus(QStringLiteral("kept"));
    // Both restores are given exactly what is stored, so they must neither register a step nor
    // touch the status. The third call names an unknown presentation and is just as silent,
    // whereas a command the user starts would report that it no longer exists.
    window.library().restorePresentationLayout(slideshow.items, slideshow.id, QStringLiteral("Reorder Presentation"));
    window.library().restorePresentation(slideshow, QStringLiteral("Convert Presentation"));
    window.library().restorePresentationLayout({}, Uuid::random(), QStringLiteral("Reorder Presentation"));
    EXPECT_FALSE(window.undo.canUndo());
    EXPECT_EQ(window.statusText(), QStringLiteral("kept"));
}

TEST(PresentationLibrary, WithoutAnUndoManagerCommandsStillChangeTheCatalog)
{
    PresentationWindow window(3, false);
    const SavedSlideshow slideshow = window.add(QStringLiteral("Trip"), {0, 1, 2});
    window.library().convertPresentationLayout(slideshow.id, SavedSlideshowLayout::matrix);
    EXPECT_EQ(window.storedOf(slideshow.id).layout, SavedSlideshowLayout::matrix);
    // Reordering acts on the open presentation, and nothing here opens it explicitly: the
    // conversion above has done so. Naming a single entry is enough, since it moves to the front
    // and the others follow.
    EXPECT_TRUE(window.library().reorderPresentation({slideshow.items[2].id}));
    EXPECT_EQ(window.entryIDs(slideshow.id).front(), slideshow.items[2].id);
    window.library().createPresentationFromVisibleItems();
    window.alerts->answer(alertFirstButtonReturn);
    EXPECT_EQ(window.stored().size(), 2u);
}

TEST(PresentationLibrary, ReplacingGivesNewEntriesWithoutCaptionsAndNoUndo)
{
    PresentationWindow window;
    const SavedSlideshow slideshow = window.add(QStringLiteral("Grid"), {0, 1, 2, 3}, SavedSlideshowLayout::matrix);
    const std::int64_t changes = window.session().changeRevision();
    // The items are stored in the order passed, 4, 2, 0, and the matrix columns are numbered
    // afresh from 0. Adding to a presentation behaves differently and sorts by the catalog. The
    // last argument is the word that appears in the status text.
    window.library().replaceItems(slideshow.id, {window.item(4), window.item(2), window.item(0)},
                                  QStringLiteral("visible"));
    const SavedSlideshow replaced = window.storedOf(slideshow.id);
    ASSERT_EQ(replaced.items.size(), 3u);
    for (std::size_t column = 0; column < 3; ++column) {
        EXPECT_EQ(replaced.items[column].caption, std::nullopt);
        EXPECT_EQ(replaced.items[column].column, std::int64_t(column));
    }
    EXPECT_EQ(window.itemIDs(slideshow.id), (std::vector{window.item(4).id, window.item(2).id, window.item(0).id}));
    EXPECT_GT(replaced.modifiedAt, slideshow.modifiedAt);
    EXPECT_GT(window.session().changeRevision(), changes);
    EXPECT_FALSE(window.undo.canUndo());
    EXPECT_EQ(window.statusText(), QStringLiteral("Replaced Grid with 3 visible items"));

    // The presentation is open now: only its items are displayed.
    window.select({2});
    window.library().replaceItemsFromSelection(slideshow.id);
    EXPECT_EQ(window.statusText(), QStringLiteral("Replaced Grid with 1 selected item"));
    window.library().replaceItemsFromSelection(Uuid::random());
    EXPECT_EQ(window.statusText(), QStringLiteral("Presentation no longer exists"));
    window.select({});
    window.library().replaceItemsFromSelection(slideshow.id);
    EXPECT_EQ(window.statusText(), QStringLiteral("Select items before replacing presentation contents"));
}

TEST(PresentationLibrary, AddingUsesTheNextFreeColumnsAndTheCatalogOrder)
{
    PresentationWindow window;
    SavedSlideshow grid = window.add(QStringLiteral("Grid"), {0, 1, 2}, SavedSlideshowLayout::matrix);
    {
        std::vector<SavedSlideshow> slideshows = window.stored();
        // Moving the third entry to column 4 leaves columns 2 and 3 empty. The added entries must
        // get 5 and 6, which shows that the next free column is counted from the highest one in
        // use and that gaps are not filled.
        slideshows.front().items[2].column = 4;
        // The session takes the whole list at once, so a change to one entry is made on a copy
        // that is then written back.
        window.session().setSavedSlideshows(std::move(slideshows));
    }
    window.browser().filters().setActiveSavedSlideshowID(grid.id);
    // The ids arrive as item 4, an unknown id, item 3. The unknown one is dropped without failing
    // the command, and the other two are added in catalog order, so item 3 comes first and becomes
    // the primary selection.
    EXPECT_TRUE(window.library().addSelectedItemsToPresentation(
        {window.item(4).id, Uuid::random(), window.item(3).id}, grid.id));
    const SavedSlideshow added = window.storedOf(grid.id);
    ASSERT_EQ(added.items.size(), 5u);
    EXPECT_EQ(added.items[3].itemID, window.item(3).id);
    EXPECT_EQ(added.items[3].column, 5);
    EXPECT_EQ(added.items[4].itemID, window.item(4).id);
    EXPECT_EQ(added.items[4].column, 6);
    EXPECT_EQ(added.items[3].row, 0);
    EXPECT_EQ(window.statusText(), QStringLiteral("Added 2 items to Grid"));
    const auto &selection = window.browser().presentationSelection();
    EXPECT_EQ(selection.selectedPresentationEntryID(), added.items[3].id);
    EXPECT_EQ(selection.selectedPresentationEntryIDs(), (std::unordered_set{added.items[3].id, added.items[4].id}));
    EXPECT_EQ(window.browser().selection().selectedItemID(), window.item(3).id);
    EXPECT_FALSE(window.undo.canUndo());

    const SavedSlideshow linear = window.add(QStringLiteral("Line"), {0});
    // Item 0 is already in this presentation and is added a second time, since entries may refer
    // to the same item. The grid is still the open one, so adding to another presentation must
    // leave the entry selection where it was.
    EXPECT_TRUE(window.library().addSelectedItemsToPresentation({window.item(0).id}, linear.id));
    EXPECT_EQ(window.storedOf(linear.id).items[1].column, std::nullopt);
    EXPECT_EQ(window.statusText(), QStringLiteral("Added 1 item to Line"));
    EXPECT_EQ(selection.selectedPresentationEntryID(), added.items[3].id);

    struct Refusal {
        std::vector<Uuid> ids;
        Uuid slideshowID;
        QString status;
    };
    // The wording depends on how many ids were passed: one unknown id gives the singular message,
    // two give the plural. Each refusal returns false and leaves the grid at its five entries.
    const std::vector<Refusal> refusals{
        {{}, grid.id, QStringLiteral("Select items before adding to a presentation")},
        {{Uuid::random()}, grid.id, QStringLiteral("Selected item not found in the catalog")},
        {{Uuid::random(), Uuid::random()}, grid.id, QStringLiteral("Selected items not found in the catalog")},
        {{window.item(0).id}, Uuid::random(), QStringLiteral("Presentation no longer exists")},
    };
    for (const Refusal &refusal : refusals) {
        EXPECT_FALSE(window.library().addSelectedItemsToPresentation(refusal.ids, refusal.slideshowID));
        EXPECT_EQ(window.statusText(), refusal.status);
        EXPECT_EQ(window.storedOf(grid.id).items.size(), 5u);
    }
}

TEST(PresentationLibrary, ReorderingPutsNamedEntriesFirstAndUndoesUnderItsName)
{
    PresentationWindow window;
    const SavedSlideshow slideshow = window.add(QStringLiteral("Trip"), {0, 1, 2});
    const Uuid a = slideshow.items[0].id, b = slideshow.items[1].id, c = slideshow.items[2].id;
    EXPECT_FALSE(window.library().reorderPresentation({c, a}));
    EXPECT_EQ(window.statusText(), QStringLiteral("Open a saved presentation before reordering"));
    window.browser().filters().setActiveSavedSlideshowID(slideshow.id);

    // Naming the entries in their present order changes nothing, and naming only an unknown id
    // matches nothing. Both return false, and neither may leave an undo step behind.
    EXPECT_FALSE(window.library().reorderPresentation({a, b, c}));
    EXPECT_FALSE(window.library().reorderPresentation({Uuid::random()}));
    EXPECT_FALSE(window.undo.canUndo());

    // The unknown id is skipped, the second c is ignored, and b, which is not named, follows the
    // named entries. The result is c, a, b, and the view is asked to scroll to c, the first entry
    // named.
    EXPECT_TRUE(window.library().reorderPresentation({c, Uuid::random(), c, a}));
    EXPECT_EQ(window.entryIDs(slideshow.id), (std::vector{c, a, b}));
    EXPECT_EQ(window.statusText(), QStringLiteral("Reordered presentation Trip"));
    EXPECT_EQ(window.browser().presentationSelection().presentationScrollTargetEntryID(), c);
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Reorder Presentation"));
    window.undo.undo();
    EXPECT_EQ(window.entryIDs(slideshow.id), (std::vector{a, b, c}));
    EXPECT_EQ(window.statusText(), QStringLiteral("Restored presentation layout"));
    window.undo.redo();
    EXPECT_EQ(window.entryIDs(slideshow.id), (std::vector{c, a, b}));
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Reorder Presentation"));
}

// A command on one presentation writes the list once, as the window's own write, with the date
// already stamped and every other presentation as it stood.
TEST(PresentationLibrary, EachCommandWritesOnceWithItsDateStampedAndLeavesTheOthers)
{
    using Command = std::function<void(PresentationWindow &, const SavedSlideshow &)>;
    struct Case {
        const char *name;
        SavedSlideshowLayout layout;
        // Only what this function does is counted as the command's write. Prompted commands
        // therefore open the prompt and answer it inside one function, because the write comes
        // with the answer.
        Command run;
        // What happens before the counted write.
        Command prepare = [](PresentationWindow &, const SavedSlideshow &) {};
    };
    const auto open = [](PresentationWindow &window, const SavedSlideshow &target) {
        window.browser().filters().setActiveSavedSlideshowID(target.id);
    };
    // This serves two cases: as the counted command for a move, and as the preparation for the
    // undo, which needs a step to take back.
    const auto moveFirstToBottom = [&](PresentationWindow &window, const SavedSlideshow &target) {
        open(window, target);
        window.library().moveSelectedItems({target.items[0].id}, PresentationOrderMove::bottom);
    };
    const std::vector<Case> cases{
        {"reorder", SavedSlideshowLayout::linear,
         [&](PresentationWindow &window, const SavedSlideshow &target) {
             open(window, target);
             window.library().reorderPresentation({target.items[2].id});
         }},
        {"move", SavedSlideshowLayout::linear, moveFirstToBottom},
        {"remove", SavedSlideshowLayout::linear,
         [&](PresentationWindow &window, const SavedSlideshow &target) {
             open(window, target);
             window.library().removeEntries({target.items[1].id});
         }},
        {"matrix layout", SavedSlideshowLayout::matrix,
         [&](PresentationWindow &window, const SavedSlideshow &target) {
             open(window, target);
             // The proposal is the full list of entries with the third placed at row 1, column 0,
             // while the others keep their cells.
             std::vector<SavedSlideshowItem> proposal = target.items;
             proposal[2].row = 1;
             proposal[2].column = 0;
             window.library().editMatrixLayout(proposal);
         }},
        {"undo of a move", SavedSlideshowLayout::linear,
         [](PresentationWindow &window, const SavedSlideshow &) { window.undo.undo(); }, moveFirstToBottom},
        {"rename", SavedSlideshowLayout::linear,
         [](PresentationWindow &window, const SavedSlideshow &target) {
             window.library().renamePresentation(target.id);
             window.alerts->answer(alertFirstButtonReturn, QStringLiteral("Herons"));
         }},
        {"group path", SavedSlideshowLayout::linear,
         [](PresentationWindow &window, const SavedSlideshow &target) {
             window.library().setPresentationGroupPath(target.id);
             window.alerts->answer(alertFirstButtonReturn, QStringLiteral("Trips/Rome"));
         }},
        {"replace", SavedSlideshowLayout::linear,
         [](PresentationWindow &window, const SavedSlideshow &target) {
             window.library().replaceItems(target.id, {window.item(3)}, QStringLiteral("selected"));
         }},
        {"add", SavedSlideshowLayout::matrix,
         [](PresentationWindow &window, const SavedSlideshow &target) {
             window.library().addSelectedItemsToPresentation({window.item(4).id}, target.id);
         }},
        {"settings", SavedSlideshowLayout::linear,
         [](PresentationWindow &window, const SavedSlideshow &target) {
             SlideshowSettings settings = target.settings;
             // Flipping the value guarantees a difference from whatever the presentation started
             // with, so the command has something to write.
             settings.loop = !settings.loop;
             window.library().updateSavedPresentationSettings(settings, target.id);
         }},
        {"convert", SavedSlideshowLayout::linear,
         [](PresentationWindow &window, const SavedSlideshow &target) {
             window.library().convertPresentationLayout(target.id, SavedSlideshowLayout::matrix);
         }},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PresentationWindow window;
        // The target sits between two neighbours, so it is at index 1 in the stored list and a
        // write that disturbs either side is noticed.
        const SavedSlideshow before = window.add(QStringLiteral("Before"), {1, 2});
        const SavedSlideshow target = window.add(QStringLiteral("Birds"), {0, 1, 2}, testCase.layout);
        const SavedSlideshow after = window.add(QStringLiteral("After"), {2, 0});
        testCase.prepare(window, target);
        // The state is read again after the preparation, because for the undo case the target has
        // already been moved and stamped. Comparing with the earlier copy would measure the wrong
        // change.
        const SavedSlideshow changing = window.storedOf(target.id);
        struct Commit {
            bool local = false;
            bool stamped = false;
            bool othersKept = false;
        };
        std::vector<Commit> commits;
        // The observer is connected after the preparation, so that write is not counted. It
        // records its findings while the signal is being delivered: a date stamped after the
        // write, or a local flag raised too late, would be invisible to checks made once the
        // command has returned.
        QObject::connect(&window.session(), &CatalogDocumentSession::savedSlideshowsDidCommit, [&] {
            const std::vector<SavedSlideshow> &stored = window.stored();
            commits.push_back({window.browser().isPerformingLocalMutation(),
                               stored.size() == 3 && stored[1].modifiedAt > changing.modifiedAt,
                               stored.size() == 3 && stored[0] == before && stored[2] == after});
        });
        const std::int64_t changes = window.session().changeRevision();

        testCase.run(window, changing);
        // This has to be an assertion that stops the test, because the lines below index the first
        // commit. The status text is printed on failure since a refused command explains itself
        // there.
        ASSERT_EQ(commits.size(), 1u) << window.statusText().toStdString();
        EXPECT_TRUE(commits[0].local);
        EXPECT_TRUE(commits[0].stamped);
        EXPECT_TRUE(commits[0].othersKept);
        // A single write could still have stored the same content, so the presentation must also
        // differ from its state before the command.
        EXPECT_NE(window.storedOf(target.id), changing);
        EXPECT_GT(window.session().changeRevision(), changes);
    }
}

} // namespace
} // namespace pondlark
