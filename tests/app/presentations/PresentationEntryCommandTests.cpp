// The commands that rearrange and remove the entries of the open presentation: the matrix
// editor's proposal repaired and stored with undo, the four moves with their refusals, and the
// removals with the next entry chosen, catalog items as a fallback and matrix gaps closed.
#include "app/presentations/PresentationWindow.h"

#include <gtest/gtest.h>

#include <map>

namespace pondlark {
namespace {

using testing::PresentationWindow;

using Cell = std::optional<std::pair<std::int64_t, std::int64_t>>;

// A window with an open presentation whose entries are named by letters.
class OpenPresentation : public PresentationWindow {
public:
    // The letter exists only in the test and is never stored. Two entries may show the same item,
    // which is how a picture appears twice in one presentation.
    struct Entry {
        char name;
        std::optional<std::size_t> item; // none: an item that is gone
        Cell cell;
    };

    // Builds the entries, stores the presentation in the session and only then opens it by its
    // identifier, so that the browser finds it there. Every entry gets the same caption, which
    // lets the tests tell stored captions from proposed ones.
    OpenPresentation(const std::vector<Entry> &entries, SavedSlideshowLayout layout,
                     const std::optional<QString> &group = std::nullopt)
        : PresentationWindow(6)
    {
        SavedSlideshow slideshow;
        slideshow.id = Uuid::random();
        slideshow.title = QStringLiteral("Birds");
        slideshow.groupPath = group;
        slideshow.layout = layout;
        for (const Entry &entry : entries) {
            // A gone item is imitated by a random identifier that belongs to no catalog item. The
            // last two values are the row and column, which stay empty in a linear presentation.
            SavedSlideshowItem made{Uuid::random(), entry.item ? item(*entry.item).id : Uuid::random(),
                                    QStringLiteral("caption"), std::nullopt, std::nullopt};
            if (entry.cell) {
                made.row = entry.cell->first;
                made.column = entry.cell->second;
            }
            // The map keeps the entry as it was at the start. Later edits do not reach it, so use
            // it for identifiers and for building proposals, not for the current cells.
            byName[entry.name] = made;
            slideshow.items.push_back(made);
        }
        session().setSavedSlideshows({slideshow});
        id = slideshow.id;
        browser().filters().setActiveSavedSlideshowID(id);
    }

    // Looks the presentation up again at each call, so it shows the state after the latest
    // command. Tests that compare with an earlier state copy the items first.
    const SavedSlideshow &presentation() { return storedOf(id); }
    // Throws for a letter that was not given to the constructor, so a typing error in a test shows
    // up at once.
    Uuid entryID(char name) { return byName.at(name).id; }
    std::vector<Uuid> entryIDs(const std::string &names)
    {
        std::vector<Uuid> ids;
        for (const char name : names)
            ids.push_back(entryID(name));
        return ids;
    }
    // The stored entries by letter, in order ('?' for one the test did not name).
    std::string order()
    {
        std::string names;
        for (const SavedSlideshowItem &entry : presentation().items) {
            char found = '?';
            for (const auto &[name, made] : byName) {
                if (made.id == entry.id)
                    found = name;
            }
            names += found;
        }
        return names;
    }
    // Reports a cell only when both row and column are set; an entry with just one of them counts
    // as having none.
    std::vector<Cell> cells()
    {
        std::vector<Cell> made;
        for (const SavedSlideshowItem &entry : presentation().items)
            made.push_back(entry.row && entry.column ? Cell{{*entry.row, *entry.column}} : std::nullopt);
        return made;
    }
    // Sets the group of selected entries and the single current entry together, with the first
    // letter as the current one. An empty string clears both.
    void selectEntries(const std::string &names)
    {
        std::unordered_set<Uuid> ids;
        for (const char name : names)
            ids.insert(entryID(name));
        browser().presentationSelection().setSelectedPresentationEntryIDs(ids);
        browser().presentationSelection().setSelectedPresentationEntryID(
            names.empty() ? std::nullopt : std::optional(entryID(names.front())));
    }

    Uuid id;
    std::map<char, SavedSlideshowItem> byName;
};

// Row first, then column, as in the stored entries.
Cell at(std::int64_t row, std::int64_t column)
{
    return Cell{{row, column}};
}

// MARK: matrix layout

TEST(MatrixLayoutEdit, TheProposalIsRepairedAgainstTheStoredPresentationAndTheCatalog)
{
    // Row and column are taken over as given, also negative or colliding ones, because repairing
    // them is what the command is tested for.
    struct Proposed {
        char name; // a stored entry, or 'N' for a new entry of item 3, 'Z' for one of a gone item
        std::optional<std::int64_t> row;
        std::optional<std::int64_t> column;
        std::optional<QString> caption = std::nullopt;
    };
    struct Case {
        const char *what;
        bool withDangling;
        std::vector<Proposed> proposal;
        std::string order; // empty: nothing changes
        std::vector<Cell> cells;
    };
    // All cases start from A at (0, 0), B at (0, 1) and C at (1, 0). In the first, B and C both
    // ask for (1, 0): B comes first and keeps it, C goes to row 0 of column 1, the first free one.
    // Columns 0, 2 and 5 become 0, 1 and 2, while B keeps row 2. When B is left out, it is added
    // at the end with its stored cell (0, 1); C holds that now, so B lands at (0, 2).
    const std::vector<Case> cases{
        {"a shared cell goes to row 0 of the first free column",
         false, {{'A', 0, 0}, {'B', 1, 0}, {'C', 1, 0}}, "ABC", {at(0, 0), at(1, 0), at(0, 1)}},
        {"a negative row becomes row 0 of its column",
         false, {{'A', 0, 0}, {'B', 0, 1}, {'C', -3, 2}}, "ABC", {at(0, 0), at(0, 1), at(0, 2)}},
        {"sparse columns are numbered without gaps, rows kept",
         false, {{'A', 0, 0}, {'B', 2, 2}, {'C', 0, 5}}, "ABC", {at(0, 0), at(2, 1), at(0, 2)}},
        {"an entry left out stays, at the end, moved off a taken cell",
         false, {{'C', 0, 1}, {'A', 0, 0}}, "CAB", {at(0, 1), at(0, 0), at(0, 2)}},
        {"an empty proposal of a sound matrix changes nothing", false, {}, "", {}},
        {"only a changed caption: the stored caption wins",
         false, {{'A', 0, 0, QStringLiteral("new")}, {'B', 0, 1}, {'C', 1, 0}}, "", {}},
        {"a new entry of an existing item is stored; one of a gone item is dropped",
         false, {{'A', 0, 0}, {'B', 0, 1}, {'C', 1, 0}, {'N', 0, 2, QStringLiteral(" New ")}, {'Z', 0, 3}},
         "ABC?", {at(0, 0), at(0, 1), at(1, 0), at(0, 2)}},
        {"a stored entry whose item is gone disappears with the next edit",
         true, {{'A', 0, 0}, {'B', 0, 1}, {'C', 1, 0}}, "ABC", {at(0, 0), at(0, 1), at(1, 0)}},
        {"a repeated entry keeps its first cell",
         false, {{'A', 0, 2}, {'A', 0, 0}, {'B', 0, 1}, {'C', 1, 0}}, "ABC", {at(0, 2), at(0, 1), at(1, 0)}},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        std::vector<OpenPresentation::Entry> entries{{'A', 0, at(0, 0)}, {'B', 1, at(0, 1)}, {'C', 2, at(1, 0)}};
        // This entry is never part of a proposal. Entries that are left out normally stay, so its
        // disappearance comes from the missing item alone.
        if (testCase.withDangling)
            entries.push_back({'X', std::nullopt, at(0, 2)});
        OpenPresentation window(entries, SavedSlideshowLayout::matrix);
        // A marker: if the text is still there afterwards, the command set no status of its own.
        window.setStatus(QStringLiteral("before"));
        const std::vector<SavedSlideshowItem> before = window.presentation().items;
        std::vector<SavedSlideshowItem> proposal;
        // Turns the short form into full entries. Known letters start from the stored entry and so
        // keep its identifier; N and Z get new identifiers that the presentation has never seen.
        for (const Proposed &proposed : testCase.proposal) {
            SavedSlideshowItem entry;
            if (proposed.name == 'N' || proposed.name == 'Z')
                entry = {Uuid::random(), proposed.name == 'N' ? window.item(3).id : Uuid::random(), std::nullopt,
                         std::nullopt, std::nullopt};
            else
                entry = window.byName.at(proposed.name);
            entry.row = proposed.row;
            entry.column = proposed.column;
            // Without a proposed caption a stored entry carries its old one along and a new entry
            // has none.
            if (proposed.caption)
                entry.caption = proposed.caption;
            proposal.push_back(entry);
        }

        const bool changed = window.library().editMatrixLayout(proposal);
        // An unchanged layout must leave no trace: no new items, no status and no undo step that
        // would appear to do nothing.
        if (testCase.order.empty()) {
            EXPECT_FALSE(changed);
            EXPECT_EQ(window.presentation().items, before);
            EXPECT_EQ(window.statusText(), QStringLiteral("before"));
            EXPECT_FALSE(window.undo.canUndo());
            continue;
        }
        EXPECT_TRUE(changed);
        EXPECT_EQ(window.order(), testCase.order);
        EXPECT_EQ(window.cells(), testCase.cells);
        for (const SavedSlideshowItem &entry : window.presentation().items) {
            // Entries are told apart by identifier, since new ones are not in the list copied
            // before the edit. Stored entries must still say caption whatever was proposed, and
            // the new one must have lost the blanks around its text.
            const bool isNew = !std::any_of(before.begin(), before.end(),
                                            [&](const SavedSlideshowItem &old) { return old.id == entry.id; });
            EXPECT_EQ(entry.caption, isNew ? QStringLiteral("New") : QStringLiteral("caption"));
        }
        EXPECT_EQ(window.statusText(), QStringLiteral("Updated matrix layout for Birds"));
        EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Edit Matrix Layout"));
    }
}

// X shows an item that is gone, so the edit removes it while moving B. Undo has to bring back both
// changes in one step.
TEST(MatrixLayoutEdit, UndoAndRedoSwapTheWholeListUnderOneName)
{
    OpenPresentation window({{'A', 0, at(0, 0)}, {'B', 1, at(0, 1)}, {'X', std::nullopt, at(0, 2)}},
                            SavedSlideshowLayout::matrix);
    const std::vector<SavedSlideshowItem> before = window.presentation().items;
    std::vector<SavedSlideshowItem> proposal = before;
    // B goes from (0, 1) to row 4 of column 0. X is still in the proposal, so the repair drops it
    // although it was proposed.
    proposal[1].row = 4;
    proposal[1].column = 0;
    ASSERT_TRUE(window.library().editMatrixLayout(proposal));
    const std::vector<SavedSlideshowItem> edited = window.presentation().items;
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_EQ(window.browser().presentationSelection().presentationScrollTargetEntryID(), window.entryID('A'))
        << "without a selected entry the first one is the scroll target";

    window.undo.undo();
    // X is back although its catalog item is still missing: undo restores the earlier list as it
    // was and does not repair it again.
    EXPECT_EQ(window.presentation().items, before);
    EXPECT_EQ(window.undo.redoActionName(), QStringLiteral("Edit Matrix Layout"));
    window.undo.redo();
    EXPECT_EQ(window.presentation().items, edited);
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Edit Matrix Layout"));
}

TEST(MatrixLayoutEdit, OnlyAnOpenMatrixPresentationIsEdited)
{
    OpenPresentation linear({{'A', 0, std::nullopt}}, SavedSlideshowLayout::linear);
    EXPECT_FALSE(linear.library().editMatrixLayout({}));
    EXPECT_EQ(linear.statusText(), QStringLiteral("Open a matrix presentation before editing its layout"));

    // The window had this presentation open when it was taken out of the session. The command has
    // to cope with a presentation it can no longer find and gives the same refusal as for a linear
    // one.
    OpenPresentation gone({{'A', 0, at(0, 0)}}, SavedSlideshowLayout::matrix);
    gone.session().setSavedSlideshows({});
    EXPECT_FALSE(gone.library().editMatrixLayout({}));
    EXPECT_EQ(gone.statusText(), QStringLiteral("Open a matrix presentation before editing its layout"));
}

// MARK: moves

TEST(PresentationMoves, TheFourMovesAndTheirRefusals)
{
    using Move = PresentationOrderMove;
    struct Case {
        std::string selected;
        Move move;
        std::string order; // empty: refused with the status
        QString status;
    };
    // Starting from ABCDE, moving B and D up swaps each with its upper neighbour and gives BADCE;
    // moving them down gives ACBED. With A and C, A is already at the top and stays, C passes B,
    // and the status still counts 2 items. A move is refused only when none of the selected
    // entries can go further. The group Trips is part of the name in each status.
    const std::vector<Case> cases{
        {"BD", Move::up, "BADCE", QStringLiteral("Move Up: 2 items in Trips/Birds")},
        {"BD", Move::down, "ACBED", QStringLiteral("Move Down: 2 items in Trips/Birds")},
        {"BD", Move::top, "BDACE", QStringLiteral("Move to Top: 2 items in Trips/Birds")},
        {"BD", Move::bottom, "ACEBD", QStringLiteral("Move to Bottom: 2 items in Trips/Birds")},
        {"AC", Move::up, "ACBDE", QStringLiteral("Move Up: 2 items in Trips/Birds")},
        {"AC", Move::top, "ACBDE", QStringLiteral("Move to Top: 2 items in Trips/Birds")},
        {"AB", Move::up, "", QStringLiteral("Selected items are already at the top of Trips/Birds")},
        {"AB", Move::top, "", QStringLiteral("Selected items are already at the top of Trips/Birds")},
        {"E", Move::down, "", QStringLiteral("Selected item is already at the bottom of Trips/Birds")},
        {"", Move::down, "", QStringLiteral("Select items in Trips/Birds to move")},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.selected + " " + orderMoveTitle(testCase.move).toStdString());
        OpenPresentation window({{'A', 0, {}}, {'B', 1, {}}, {'C', 2, {}}, {'D', 3, {}}, {'E', 4, {}}},
                                SavedSlideshowLayout::linear, QStringLiteral("Trips"));
        // The entries are passed in directly and nothing is selected in the window beforehand.
        window.library().moveSelectedItems(window.entryIDs(testCase.selected), testCase.move);
        EXPECT_EQ(window.statusText(), testCase.status);
        if (testCase.order.empty()) {
            EXPECT_EQ(window.order(), "ABCDE");
            EXPECT_FALSE(window.undo.canUndo());
            continue;
        }
        EXPECT_EQ(window.order(), testCase.order);
        EXPECT_EQ(window.undo.undoActionName(), orderMoveTitle(testCase.move));
        const BrowserPresentationSelection &selection = window.browser().presentationSelection();
        // The view follows the moved entries: to the last one after a move to the bottom,
        // otherwise to the first. This relies on the letters in each case being listed in
        // presentation order.
        const char scrolled = testCase.move == Move::bottom ? testCase.selected.back() : testCase.selected.front();
        EXPECT_EQ(selection.presentationScrollTargetEntryID(), window.entryID(scrolled));
        // The command selects what it moved, since the test itself made no selection.
        EXPECT_EQ(selection.selectedPresentationEntryIDs().size(), testCase.selected.size());
        window.undo.undo();
        EXPECT_EQ(window.order(), "ABCDE");
    }
}

TEST(PresentationMoves, TheOfferedMovesAndTheMatrixRefusal)
{
    OpenPresentation linear({{'A', 0, {}}, {'B', 1, {}}, {'C', 2, {}}}, SavedSlideshowLayout::linear);
    EXPECT_TRUE(linear.library().availablePresentationOrderMoves().empty()) << "nothing selected";
    // A and B already lead the list, so only the two downward moves can change anything and only
    // those are offered.
    linear.selectEntries("AB");
    EXPECT_EQ(linear.library().availablePresentationOrderMoves(),
              (std::set{PresentationOrderMove::bottom, PresentationOrderMove::down}));

    OpenPresentation matrix({{'A', 0, at(0, 0)}, {'B', 1, at(0, 1)}}, SavedSlideshowLayout::matrix);
    // B is not the first entry, so a linear presentation would offer moves up. Here the layout
    // alone makes the set empty.
    matrix.selectEntries("B");
    EXPECT_TRUE(matrix.library().availablePresentationOrderMoves().empty());
    matrix.library().moveSelectedItems(matrix.entryIDs("B"), PresentationOrderMove::up);
    EXPECT_EQ(matrix.statusText(), QStringLiteral("Move Up works in linear presentations; arrange matrix cells by dragging"));
    EXPECT_EQ(matrix.order(), "AB");

    // With the presentation closed the same call gives another message.
    matrix.browser().filters().setActiveSavedSlideshowID(std::nullopt);
    matrix.library().moveSelectedItems(matrix.entryIDs("B"), PresentationOrderMove::up);
    EXPECT_EQ(matrix.statusText(), QStringLiteral("Open a saved presentation before moving items in it"));
}

// MARK: removal

TEST(PresentationRemoval, TheNextEntryIsSelectedAndOneUndoBringsAllBack)
{
    struct Case {
        std::string removed;
        std::string order;
        std::optional<char> selected;
        std::optional<char> gone = std::nullopt; // an entry whose catalog item is gone
    };
    // The entry after the removed ones is selected, so D follows B and C. After D and E nothing is
    // left behind them, and the choice falls back to C, the one before. When B goes and the item
    // of C is missing, C is passed over for D, because there is no picture to select for it. An
    // empty presentation leaves no selection.
    const std::vector<Case> cases{
        {"BC", "ADE", 'D'},
        {"DE", "ABC", 'C'},
        {"A", "BCDE", 'B'},
        {"B", "ACDE", 'D', 'C'},
        {"ABCDE", "", std::nullopt},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.removed);
        std::vector<OpenPresentation::Entry> entries;
        for (const char name : std::string("ABCDE")) {
            const std::size_t position = std::size_t(name - 'A');
            // Items are numbered like the letters, A with 0 up to E with 4. A case without a gone
            // letter matches no name here, so all its entries get an item.
            entries.push_back({name, testCase.gone == name ? std::nullopt : std::optional(position), {}});
        }
        OpenPresentation window(entries, SavedSlideshowLayout::linear);
        const std::vector<SavedSlideshowItem> before = window.presentation().items;
        window.library().removeEntries(window.entryIDs(testCase.removed));

        EXPECT_EQ(window.order(), testCase.order);
        EXPECT_EQ(window.statusText(), QStringLiteral("Removed %1 item%2 from Birds")
                                           .arg(testCase.removed.size())
                                           .arg(testCase.removed.size() == 1 ? "" : "s"));
        EXPECT_EQ(window.browser().filters().activeSavedSlideshowID(), window.id) << "the presentation stays open";
        const BrowserPresentationSelection &selection = window.browser().presentationSelection();
        if (testCase.selected) {
            EXPECT_EQ(selection.selectedPresentationEntryID(), window.entryID(*testCase.selected));
            EXPECT_EQ(selection.selectedPresentationEntryIDs(), (std::unordered_set{window.entryID(*testCase.selected)}));
            // The browser's item selection has to follow the entry selection, otherwise the two
            // would point at different pictures.
            EXPECT_EQ(window.browser().selection().selectedItemID(), window.byName[*testCase.selected].itemID);
        } else {
            EXPECT_EQ(selection.selectedPresentationEntryID(), std::nullopt);
            EXPECT_TRUE(selection.selectedPresentationEntryIDs().empty());
            EXPECT_EQ(window.browser().selection().selectedItemID(), std::nullopt);
            EXPECT_TRUE(window.browser().selection().selectedItemIDs().empty());
        }
        EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Remove from Presentation"));
        window.undo.undo();
        EXPECT_EQ(window.presentation().items, before);
        // Removing several entries is a single step: after one undo nothing is left to take back.
        EXPECT_FALSE(window.undo.canUndo());
    }
}

TEST(PresentationRemoval, CatalogItemIdentifiersStandInWhenNoEntryMatches)
{
    OpenPresentation window({{'A', 0, {}}, {'B', 1, {}}, {'C', 0, {}}, {'D', 2, {}}}, SavedSlideshowLayout::linear);
    // Item 0 is shown twice: both of its entries go.
    window.library().removeEntries({window.item(0).id});
    EXPECT_EQ(window.order(), "BD");
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed 2 items from Birds"));

    // B is selected so that the next call has a selection it can clear.
    window.selectEntries("B");
    // These identifiers match neither an entry nor an item of the presentation. The list stays as
    // it is, but the entry selection is emptied although nothing was removed.
    window.library().removeEntries({Uuid::random(), Uuid::random()});
    EXPECT_EQ(window.statusText(), QStringLiteral("Selected items are not in Birds"));
    EXPECT_EQ(window.order(), "BD");
    EXPECT_TRUE(window.browser().presentationSelection().selectedPresentationEntryIDs().empty());

    // Item 5 is shown by no entry here. One identifier gives the message in the singular, the two
    // above gave the plural.
    window.library().removeSelectedItemsFromPresentation({window.item(5).id});
    EXPECT_EQ(window.statusText(), QStringLiteral("Selected item is not in Birds"));
    window.library().removeEntries({});
    EXPECT_EQ(window.statusText(), QStringLiteral("Select items to remove from the presentation"));
    // Once no presentation is open, the command reports that instead of asking for a selection.
    window.browser().filters().setActiveSavedSlideshowID(std::nullopt);
    window.library().removeSelectionFromPresentation();
    EXPECT_EQ(window.statusText(), QStringLiteral("Open a saved presentation before removing items from it"));
}

// The command has two sources for what to remove, and selected entries come first. Items count
// only when no selected entry belongs to the open presentation.
TEST(PresentationRemoval, TheMenuCommandTakesSelectedEntriesElseSelectedItems)
{
    OpenPresentation window({{'A', 0, {}}, {'B', 1, {}}, {'C', 2, {}}}, SavedSlideshowLayout::linear);
    window.selectEntries("B");
    window.library().removeSelectionFromPresentation();
    EXPECT_EQ(window.order(), "AC");

    // Catalog items selected in the browser, no entry of this presentation selected.
    window.browser().presentationSelection().setSelectedPresentationEntryIDs({Uuid::random()});
    // Removing B has already selected C as the next entry. The unknown identifier set above
    // replaces that choice, and this line clears the current entry; otherwise C would be removed
    // as an entry and the fallback to items would go untested.
    window.browser().presentationSelection().setSelectedPresentationEntryID(std::nullopt);
    // Item 2 is the one that C shows, so C goes and A stays.
    window.select({2});
    window.library().removeSelectionFromPresentation();
    EXPECT_EQ(window.order(), "A");
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed 1 item from Birds"));
}

// Column 0 holds A, B and C in rows 0 to 2, column 1 holds only D, and column 2 holds E in row 0
// and F in row 3, with a gap between them from the start.
TEST(PresentationRemoval, AMatrixClosesItsGaps)
{
    OpenPresentation window({{'A', 0, at(0, 0)}, {'B', 1, at(1, 0)}, {'C', 2, at(2, 0)}, {'D', 3, at(0, 1)},
                             {'E', 4, at(0, 2)}, {'F', 5, at(3, 2)}},
                            SavedSlideshowLayout::matrix);
    // C moves up from row 2 to row 1 to fill the place of B. F stays in row 3: only the column
    // that lost an entry closes up, and gaps made on purpose elsewhere are kept.
    window.library().removeEntries(window.entryIDs("B"));
    EXPECT_EQ(window.order(), "ACDEF");
    EXPECT_EQ(window.cells(), (std::vector<Cell>{at(0, 0), at(1, 0), at(0, 1), at(0, 2), at(3, 2)}));
    // D was alone in column 1, so the whole column goes and the one to its right takes its number.
    window.library().removeEntries(window.entryIDs("D"));
    EXPECT_EQ(window.cells(), (std::vector<Cell>{at(0, 0), at(1, 0), at(0, 1), at(3, 1)}))
        << "the former column 2 is the new column 1, its rows kept";
}

} // namespace
} // namespace pondlark
