// Shuffling the open presentation: the order always changes, a matrix keeps its occupied cells,
// one undo step restores the exact entries, and the refusals and the status name the presentation.
#include "presentations/PresentationOrderEditing.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogUndoCoordinator.h"
#include "platform/UndoManager.h"
#include "shell/MainWindowControllers.h"
#include "slideshow/SlideshowLibraryController.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Entries with ids of their own and item ids that belong to no catalog item; shuffling needs only
// the entries. For a matrix the cells are filled row by row in three columns, so index 4 gets row
// 1, column 1.
std::vector<SavedSlideshowItem> entries(std::size_t count, bool matrix = false)
{
    std::vector<SavedSlideshowItem> made;
    for (std::size_t index = 0; index < count; ++index) {
        SavedSlideshowItem entry{Uuid::random(), Uuid::random(), QStringLiteral("caption %1").arg(index),
                                 std::nullopt, std::nullopt};
        if (matrix) {
            entry.row = std::int64_t(index / 3);
            entry.column = std::int64_t(index % 3);
        }
        made.push_back(entry);
    }
    return made;
}

TEST(PresentationShuffle, DrawsBelowABoundRejectingTheSurplus)
{
    // 2^64 leaves a remainder of 1 when divided by 3: a draw whose low product half is 0 falls in
    // that surplus and is drawn again; the highest draw gives the highest result.
    std::vector<std::uint64_t> draws{0, ~std::uint64_t(0)};
    std::size_t next = 0;
    // The source calls this function once for each 64-bit draw it needs, so `next` counts the
    // draws.
    PresentationShuffleSource source([&] { return draws[next++]; });
    // The draw 0 gives the product 0, whose low half is below the remainder 1, and is rejected.
    // The highest draw gives 3 * 2^64 - 3, whose high half is 2.
    EXPECT_EQ(source.below(3), 2u);
    EXPECT_EQ(next, 2u);
    PresentationShuffleSource system = PresentationShuffleSource::system();
    // The system's draws cannot be foretold, so only the range is checked.
    for (int draw = 0; draw < 100; ++draw)
        EXPECT_LT(system.below(7), 7u);
}

TEST(PresentationShuffle, TwoEntriesAlwaysSwapAndAnUnluckySourceStillMovesTheOrder)
{
    // Two entries have just one other order, so the result is known even with random draws. A
    // plain shuffle would leave the pair as it was about half the time, which fifty rounds would
    // hardly miss.
    const auto two = entries(2);
    PresentationShuffleSource system = PresentationShuffleSource::system();
    for (int shuffle = 0; shuffle < 50; ++shuffle)
        EXPECT_EQ(PresentationOrderEditing::shuffled(two, system), (std::vector{two[1], two[0]}));

    // A source that always gives the current order: eight shuffles, then a rotation by one. Its
    // draw, 1, gives 0 for any bound and lies above every surplus.
    const auto three = entries(3);
    int draws = 0;
    PresentationShuffleSource identity([&] {
        ++draws;
        return std::uint64_t(1);
    });
    EXPECT_EQ(PresentationOrderEditing::shuffled(three, identity), (std::vector{three[1], three[2], three[0]}));
    // Three entries take two draws a shuffle, so the eight attempts use 16, and the rotation that
    // follows uses none.
    EXPECT_EQ(draws, 8 * 2);
    // A single entry has no other order. It comes back without a draw, or looking for a changed
    // order could not succeed.
    EXPECT_EQ(PresentationOrderEditing::shuffled(entries(1), identity).size(), 1u);
    EXPECT_EQ(draws, 8 * 2);
}

TEST(PresentationShuffle, TheQualifiedTitleLeadsWithTheNormalisedGroupPath)
{
    SavedSlideshow slideshow;
    slideshow.title = QStringLiteral("Day 2");
    EXPECT_EQ(slideshow.qualifiedTitle(), QStringLiteral("Day 2"));
    // Split at the slashes this gives " Trips ", " " and "Rome ". The parts are trimmed and the
    // blank one is dropped, which leaves Trips/Rome. An empty path, as above, adds no slash before
    // the title.
    slideshow.groupPath = QStringLiteral(" Trips / /Rome ");
    EXPECT_EQ(slideshow.qualifiedTitle(), QStringLiteral("Trips/Rome/Day 2"));
}

// The controllers of a window with one stored and opened presentation, and an undo manager the
// test can drive itself.
struct ShuffleWindow {
    MainWindowControllers controllers;
    UndoManager undo;
    SavedSlideshow slideshow;

    explicit ShuffleWindow(std::vector<SavedSlideshowItem> items, SavedSlideshowLayout layout = SavedSlideshowLayout::linear)
    {
        // Has to be set before the shuffle, so that its undo step lands in the manager the tests
        // look at.
        controllers.undo().undoManager = &undo;
        slideshow.id = Uuid::random();
        slideshow.title = QStringLiteral("Day 2");
        slideshow.groupPath = QStringLiteral("Trips/Rome");
        slideshow.layout = layout;
        slideshow.items = std::move(items);
        // A date far in the past, so that any date written by a shuffle is greater.
        slideshow.modifiedAt = 10;
        session().setSavedSlideshows({slideshow});
        controllers.browser().filters().setActiveSavedSlideshowID(slideshow.id);
    }
    CatalogDocumentSession &session() { return *controllers.document().session(); }
    // Looks at the session's list at each call and needs at least one presentation in it. Tests
    // copy the items out of it before a later change.
    const SavedSlideshow &stored() { return session().savedSlideshows().front(); }
    QString status() { return controllers.status().statusText(); }
};

TEST(PresentationShuffle, ShufflingWritesTheOrderAndItsDateAtOnceAndOneUndoRestoresTheExactEntries)
{
    const auto before = entries(12);
    ShuffleWindow window(before);
    std::vector<SavedSlideshow> commits;
    // Each commit is copied at the moment it is signalled. One commit that already has both the
    // new order and the new date shows that they were written together, and not in two steps.
    QObject::connect(&window.session(), &CatalogDocumentSession::savedSlideshowsDidCommit,
                     [&] { commits.push_back(window.stored()); });
    // Taken after the window has stored its presentation, so only the shuffle can raise it.
    const std::int64_t changes = window.session().changeRevision();
    window.controllers.slideshow().shuffleActivePresentationOrder();

    const auto after = window.stored().items;
    EXPECT_NE(after, before);
    // Whole entries are compared, captions and ids included, so none may be lost, doubled or
    // altered on the way.
    EXPECT_TRUE(std::is_permutation(after.begin(), after.end(), before.begin(), before.end()));
    EXPECT_GT(window.stored().modifiedAt, 10);
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].items, after);
    EXPECT_GT(commits[0].modifiedAt, 10);
    EXPECT_GT(window.session().changeRevision(), changes);
    // The view is sent to the entry that now comes first.
    EXPECT_EQ(window.controllers.browser().presentationSelection().presentationScrollTargetEntryID(), after.front().id);
    EXPECT_EQ(window.status(), QStringLiteral("Shuffled presentation Trips/Rome/Day 2 (12 items); choose Shuffle "
                                              "Order again for another order, Undo to go back"));
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Shuffle Order"));

    window.undo.undo();
    EXPECT_EQ(window.stored().items, before);
    EXPECT_EQ(window.status(), QStringLiteral("Restored presentation layout"));
    EXPECT_EQ(window.undo.redoActionName(), QStringLiteral("Shuffle Order"));
    // Redo brings back the order that was undone; it does not shuffle again.
    window.undo.redo();
    EXPECT_EQ(window.stored().items, after);
}

TEST(PresentationShuffle, AMatrixKeepsItsOccupiedCellsAndUndoPutsEveryEntryBack)
{
    // Seven entries fill two rows of three and the first cell of a third row. The shuffle must not
    // use the two free cells at the end.
    const auto before = entries(7, true);
    ShuffleWindow window(before, SavedSlideshowLayout::matrix);
    window.controllers.slideshow().shuffleActivePresentationOrder();
    const auto after = window.stored().items;
    ASSERT_EQ(after.size(), before.size());
    // Compared by index: the cells stay in their places in the list while the entries change
    // places among them.
    for (std::size_t index = 0; index < after.size(); ++index) {
        EXPECT_EQ(after[index].row, before[index].row);
        EXPECT_EQ(after[index].column, before[index].column);
    }
    EXPECT_NE(after, before);
    window.undo.undo();
    // The comparison includes row and column, so each entry has to be back in its own cell.
    EXPECT_EQ(window.stored().items, before);
}

TEST(PresentationShuffle, RefusesWithoutAnOpenPresentationOrWithFewerThanTwoEntries)
{
    ShuffleWindow one(entries(1));
    one.controllers.slideshow().shuffleActivePresentationOrder();
    EXPECT_EQ(one.status(), QStringLiteral("Trips/Rome/Day 2 needs at least two items to shuffle"));
    // A refusal must not leave an undo step that would do nothing.
    EXPECT_FALSE(one.undo.canUndo());

    ShuffleWindow gone(entries(3));
    // The open id belongs to no stored presentation. That counts the same as no open presentation,
    // the case after it, and the one that is stored keeps its entries.
    gone.controllers.browser().filters().setActiveSavedSlideshowID(Uuid::random());
    gone.controllers.slideshow().shuffleActivePresentationOrder();
    EXPECT_EQ(gone.status(), QStringLiteral("Open a saved presentation before shuffling its order"));
    gone.controllers.browser().filters().setActiveSavedSlideshowID(std::nullopt);
    gone.controllers.slideshow().shuffleActivePresentationOrder();
    EXPECT_EQ(gone.status(), QStringLiteral("Open a saved presentation before shuffling its order"));
    EXPECT_EQ(gone.stored().items.size(), 3u);
    EXPECT_FALSE(gone.undo.canUndo());
}

} // namespace
} // namespace pondlark
