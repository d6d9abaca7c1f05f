// The matrix editor's logic: the snapshot built from stored positions, the moves and their
// committed entry lists, the click rules of the selection, the drop payloads and the menus.
#include "presentations/views/PresentationMatrixClicks.h"
#include "presentations/views/PresentationMatrixCommands.h"
#include "presentations/views/PresentationMatrixDragPayload.h"
#include "presentations/views/PresentationMatrixSnapshot.h"

#include "browser/drag/BrowserItemDragRegistry.h"
#include "browser/drag/ItemPasteboardFormats.h"
#include "presentations/views/PresentationEntryDragPayload.h"
#include "support/WaitUntil.h"

#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace pondlark {
namespace {

// Entries named by upper-case letters; each shows the catalog item of the same lower-case letter.
// Lower-case letters in a layout are stored entries whose catalog item is gone.
struct Matrix {
    // Filled on demand by entry(). References into a std::map survive later insertions, so a
    // reference from entry() stays good while more letters are added. The rows and stored lists
    // hold copies, so changing an entry here afterwards does not reach them.
    std::map<char, PresentationBrowserItem> entries;
    // Keyed by lower-case letter only, which is how entry 'A' and catalog item 'a' come to share
    // one id.
    std::map<char, Uuid> catalogIDs;
    std::vector<BrowserItem> catalogItems;
    // The saved list in layout order. It also holds the entries whose catalog item is gone, while
    // rows holds only entries that can still be shown, so the two lists may differ in length.
    std::vector<SavedSlideshowItem> stored;
    std::vector<PresentationBrowserItem> rows;
    std::vector<std::pair<char, QString>> extraPaths;

    // Makes a random id the first time a letter is asked for. Asking does not add the item to the
    // catalog, so a letter never passed to addCatalogItem() gives a well-formed id that names
    // nothing, as 'z' does in the move cases.
    Uuid itemOf(char letter)
    {
        const char key = static_cast<char>(std::tolower(letter));
        if (!catalogIDs.contains(key)) {
            catalogIDs[key] = Uuid::random();
        }
        return catalogIDs[key];
    }
    // Creates the entry on first use but puts it in neither rows nor stored. A snapshot therefore
    // knows nothing of an entry that was only asked for here.
    PresentationBrowserItem &entry(char letter)
    {
        if (!entries.contains(letter)) {
            PresentationBrowserItem made;
            made.slideshowItem.id = Uuid::random();
            made.slideshowItem.itemID = itemOf(letter);
            made.item.id = made.slideshowItem.itemID;
            // The entry's title keeps the upper-case letter while the catalog item's title is
            // lower case, so a test can tell which of the two a cell's title came from.
            made.item.title = QString(QChar(letter));
            entries[letter] = made;
        }
        return entries[letter];
    }
    // Items are appended in call order, and that order matters when two of them share a file path.
    // Without a path the item has no file URL.
    void addCatalogItem(char letter, std::optional<QString> path = std::nullopt)
    {
        BrowserItem item;
        item.id = itemOf(letter);
        item.title = QString(QChar(std::tolower(letter)));
        if (path)
            item.fileURL = QUrl::fromLocalFile(*path);
        catalogItems.push_back(item);
    }
    // "A00 B10 c51": letter, row, column; a '-' for row and column leaves the entry unplaced.
    void store(std::string_view layout)
    {
        // Each token takes three characters and a space. "A00 B05" has seven characters, so the
        // loop reads at 0 and 4 and stops at 8. Adding on both sides avoids subtracting from an
        // unsigned size: an empty layout compares 2 < 1 and reads nothing.
        for (std::size_t i = 0; i + 2 < layout.size() + 1; i += 4) {
            const char letter = layout[i];
            // A copy, so the position is written to the stored item alone. The entry pushed to
            // rows below carries no position, which means the snapshot has to take it from the
            // stored list.
            SavedSlideshowItem item = entry(static_cast<char>(std::toupper(letter))).slideshowItem;
            if (layout[i + 1] != '-') {
                // One digit each, so positions run from 0 to 9. An 'n' stands for row -2, the one
                // way to write a negative row in a layout.
                item.row = layout[i + 1] == 'n' ? -2 : layout[i + 1] - '0';
                item.column = layout[i + 2] - '0';
            }
            stored.push_back(item);
            // A lower-case letter stops here: it is stored, but gets neither a row nor a catalog
            // item.
            if (std::isupper(letter)) {
                rows.push_back(entry(letter));
                addCatalogItem(letter);
            }
        }
    }
    // Adds entries that have a row and a catalog item but no saved record, so the snapshot has to
    // find them a place itself.
    void addUnstoredRows(std::string_view letters)
    {
        for (const char letter : letters) {
            rows.push_back(entry(letter));
            addCatalogItem(letter);
        }
    }
    PresentationMatrixSnapshot build(const std::unordered_set<Uuid> &accessible = {})
    {
        // Copies the catalog into a new index on every call, so a snapshot does not see items
        // added later and has to be built again for them. The last argument is the thumbnail size
        // the cells are expected to carry.
        return makePresentationMatrixSnapshot(
            rows, PresentationMatrixCatalogIndex::make(std::make_shared<const std::vector<BrowserItem>>(catalogItems)),
            stored, accessible, 120);
    }

    char letterOfEntry(const Uuid &id) const
    {
        for (const auto &[letter, entry] : entries)
            if (entry.id() == id)
                return letter;
        // Reached for an id that no letter made, such as the entry a move creates for a dropped
        // browser item.
        return '?';
    }
    char letterOfItem(const Uuid &id) const
    {
        for (const auto &[letter, itemID] : catalogIDs)
            if (itemID == id)
                return letter;
        return '?';
    }
    // Each row of the grid as letters, '.' for an empty cell.
    std::vector<std::string> grid(const PresentationMatrixSnapshot &snapshot) const
    {
        // The spare row and column are part of the text: a single entry at the top left reads "A."
        // and "..".
        std::vector<std::string> lines;
        for (std::int64_t row = 0; row < snapshot.rowCount; ++row) {
            std::string line;
            for (const PresentationMatrixCell &cell : snapshot.rowCells(row))
                line += cell.entry ? letterOfEntry(cell.entry->id()) : '.';
            lines.push_back(line);
        }
        return lines;
    }
    std::string letters(const std::vector<Uuid> &ids) const
    {
        // Keeps the order of the ids given, so it can check an order as well as a membership.
        std::string text;
        for (const Uuid &id : ids)
            text += letterOfEntry(id);
        return text;
    }
    // "A00 E01": the catalog item's letter (upper case), row and column of each committed entry.
    std::string committed(const std::vector<SavedSlideshowItem> &list) const
    {
        std::string text;
        for (const SavedSlideshowItem &item : list) {
            if (!text.empty())
                text += ' ';
            // Goes by the catalog item and not by the entry, because an entry created during a
            // move has an id this fixture never saw, while its item id is known.
            text += static_cast<char>(std::toupper(letterOfItem(item.itemID)));
            // A missing row or column prints as -1, so an unplaced entry in a committed list makes
            // the text differ from any expected one.
            text += std::to_string(item.row.value_or(-1)) + std::to_string(item.column.value_or(-1));
        }
        return text;
    }
    std::vector<Uuid> ids(std::string_view letters)
    {
        std::vector<Uuid> made;
        // Upper-case letters give entry ids and lower-case ones catalog item ids, so "xC" mixes a
        // browser item with an entry in that order.
        for (const char letter : letters)
            made.push_back(std::islower(letter) ? itemOf(letter) : entry(letter).id());
        return made;
    }
    std::string selection(const PresentationMatrixSelection &selection) const
    {
        // Prints an absent id as '-', which keeps it apart from the '?' of an id that is present
        // but unknown.
        auto one = [&](const std::optional<Uuid> &id, bool item) {
            return id ? std::string(1, item ? letterOfItem(*id) : letterOfEntry(*id)) : std::string("-");
        };
        std::string entriesText;
        for (const Uuid &id : selection.selectedEntryIDs)
            entriesText += letterOfEntry(id);
        std::string itemsText;
        for (const Uuid &id : selection.selectedCatalogItemIDs)
            itemsText += letterOfItem(id);
        // The ids sit in unordered sets, whose iteration order is not fixed, so the letters are
        // sorted to make the text comparable. An unknown '?' sorts before the letters, as in "?C".
        std::ranges::sort(entriesText);
        std::ranges::sort(itemsText);
        return entriesText + " primary " + one(selection.selectedEntryID, false) + " anchor " +
               one(selection.selectionAnchorEntryID, false) + " items " + itemsText + " item " +
               one(selection.selectedCatalogItemID, true);
    }
};

TEST(PresentationMatrixSnapshot, LaysOutTheStoredPositions)
{
    struct Case {
        const char *name;
        std::string_view layout;
        std::string_view unstored;
        std::vector<std::string> grid;
        std::string ordered;
    };
    // The grid has one spare row and column beyond the last used ones, and is two by two even when
    // empty. Columns that nothing uses close up, but empty rows stay. In "A12 B12", A keeps its
    // place and B goes to the first free cell of row 0; column 1 is then unused, so A's column 2
    // becomes 1. Entries are placed in stored order, so in "P-- X00" P takes the corner first and
    // X has to move.
    const Case cases[] = {
        {"no entries", "", "", {"..", ".."}, ""},
        {"one at the top left", "A00", "", {"A.", ".."}, "A"},
        {"empty rows above stay", "A30", "", {"..", "..", "..", "A.", ".."}, "A"},
        {"sparse columns close up", "A00 B05", "", {"AB.", "..."}, "AB"},
        {"the later of two colliding cells moves", "A12 B12", "", {"B..", ".A.", "..."}, "AB"},
        {"unplaced entries take the next free columns", "X00 Y01 P-- Q--", "", {"XYPQ.", "....."}, "XYPQ"},
        {"an unplaced entry first takes the corner", "P-- X00", "", {"PX.", "..."}, "PX"},
        {"a negative row becomes 0 and then collides", "An0 B00", "", {"AB.", "..."}, "AB"},
        {"entry rows not stored open columns on the right", "A00", "XY", {"AXY.", "...."}, "AXY"},
        {"a missing item keeps its empty column", "A00 m01 B02", "", {"A.B.", "...."}, "AB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Matrix matrix;
        matrix.store(c.layout);
        matrix.addUnstoredRows(c.unstored);
        const PresentationMatrixSnapshot snapshot = matrix.build();
        EXPECT_EQ(matrix.grid(snapshot), c.grid);
        // This order follows the list of rows and not the grid: after the collision in "A12 B12",
        // B stands above A and the order is still "AB".
        EXPECT_EQ(matrix.letters(snapshot.orderedItemIDs), c.ordered);
        // The normalized list keeps every stored entry, the ones without a catalog item included,
        // and gains none for rows that were not stored. With "A00" and "XY" it has one element
        // while three entries have positions.
        EXPECT_EQ(snapshot.normalizedSlideshowItems.size(), matrix.stored.size());
        // Only entries that are shown have a position, so 'm' in "A00 m01 B02" counts in the list
        // above but not here.
        EXPECT_EQ(snapshot.positionByItemID.size(), c.ordered.size());
        for (std::size_t i = 0; i < snapshot.orderedItemIDs.size(); ++i)
            EXPECT_EQ(snapshot.itemSortIndexByID.at(snapshot.orderedItemIDs[i]), std::int64_t(i));
        // The cells form a full rectangle with the empty ones included.
        EXPECT_EQ(std::int64_t(snapshot.cells.size()), snapshot.rowCount * snapshot.columnCount);
        // A cell has something to render exactly when it has an entry.
        for (const PresentationMatrixCell &cell : snapshot.cells)
            EXPECT_EQ(cell.entry.has_value(), cell.snapshot.has_value());
    }
}

TEST(PresentationMatrixSnapshot, CellsCarryIdentityAndRenderedValues)
{
    Matrix matrix;
    // Two entries in different columns, so neither column closes up and B is still found at row 3,
    // column 1.
    matrix.store("A00 B31");
    // The window names the catalog items whose originals may be read, not the entries.
    const PresentationMatrixSnapshot snapshot = matrix.build({matrix.entry('A').item.id});
    EXPECT_EQ(snapshot.cellAt(3, 1).id(), QStringLiteral("3:1"));
    // The upper-case title shows that the cell takes it from the entry's own row; the catalog item
    // of the same letter is titled "b".
    EXPECT_EQ(snapshot.cellAt(3, 1).snapshot->title, QStringLiteral("B"));
    EXPECT_TRUE(snapshot.cellAt(0, 0).snapshot->allowsOriginalFileFallback);
    EXPECT_FALSE(snapshot.cellAt(3, 1).snapshot->allowsOriginalFileFallback);
    EXPECT_EQ(snapshot.cellAt(0, 0).snapshot->thumbnailSize, 120);
    // An empty cell inside the grid can be read like any other and just has no entry.
    EXPECT_FALSE(snapshot.cellAt(2, 1).entry);
}

// Lookup works on a standardized form of the path, applied both to the catalog's paths and to the
// path asked for. Different spellings of one file therefore meet in a single key.
TEST(PresentationMatrixSnapshot, FilePathsAreStandardizedAndTheLaterItemWins)
{
    Matrix matrix;
    // Resolves to /photos/same.jpg, the path of 'b' below, so the two items compete for one key
    // and the one added later is found.
    matrix.addCatalogItem('a', QStringLiteral("/photos/trip/../same.jpg"));
    matrix.addCatalogItem('b', QStringLiteral("/photos/same.jpg"));
    // The same name composed and decomposed.
    matrix.addCatalogItem('c', QString::fromUtf8("/photos/caf\u00e9.jpg"));
    const PresentationMatrixSnapshot snapshot = matrix.build();
    EXPECT_EQ(snapshot.catalog->itemIDForFilePath(QStringLiteral("/photos/./same.jpg")), matrix.itemOf('b'));
    // The catalog holds the accented letter as one code point and the lookup spells it as a plain
    // letter plus a combining accent. Comparing the raw strings would miss it.
    EXPECT_EQ(snapshot.catalog->itemIDForFilePath(QString::fromUtf8("/photos/cafe\u0301.jpg")), matrix.itemOf('c'));
    EXPECT_FALSE(snapshot.catalog->itemIDForFilePath(QStringLiteral("/photos/other.jpg")));
}

TEST(PresentationMatrixSnapshot, TheCatalogIndexIsBuiltAgainOnlyForANewRevision)
{
    auto items = std::make_shared<const std::vector<BrowserItem>>(1);
    PresentationMatrixCatalogIndexCache cache;
    // The second argument is the catalog revision. Asking again with the same items and revision
    // must hand back the same index, while a new revision builds another even though the items are
    // unchanged.
    const auto first = cache.index(items, 4);
    EXPECT_EQ(cache.index(items, 4), first);
    EXPECT_NE(cache.index(items, 5), first);
    EXPECT_NE(cache.index(std::make_shared<const std::vector<BrowserItem>>(1), 5), first);
}

// A, B, C, D down column 0, E and F down column 1, and an entry whose item is gone further down.
constexpr std::string_view standardLayout = "A00 B10 C20 D30 E01 F11 m51";

// Each accepted move sends one list with the position of every entry that is left, sorted by row
// and then by column. The entry 'm' is in the snapshot's stored list but in none of the committed
// ones, since its catalog item is gone.
TEST(PresentationMatrixMoves, CommitTheWholeLayoutInRowMajorOrder)
{
    enum class Move { cell, endOfColumn, column };
    struct Case {
        const char *name;
        Move move;
        std::string_view ids; // lower case: catalog items dropped from the browser
        // Read only by moves to a cell; the other two kinds of move take just a column.
        std::int64_t row;
        std::int64_t column;
        std::optional<std::string> committed; // none: refused, nothing sent
        std::string_view layout = standardLayout;
    };
    // Moved entries leave first and their rows close, then they go in before whatever held the
    // target. Moving B to row 3 takes it out of A, B, C, D, so D slides from 3 to 2 and B lands at
    // 2 with D after it. For "AE" onto F, E's departure lifts F to row 0, so A, E and F end at
    // rows 0, 1 and 2. Entries go before browser items. Gaps that were there already stay: in "A00
    // B30" B only rises to 20.
    const Case cases[] = {
        {"down its own column past the vacated row", Move::cell, "B", 3, 0, "A00 E01 C10 F11 B20 D30"},
        {"to the top of its column", Move::cell, "D", 0, 0, "D00 E01 A10 F11 B20 C30"},
        {"onto its own cell", Move::cell, "B", 1, 0, std::nullopt},
        {"two from two columns onto F", Move::cell, "AE", 1, 1, "B00 A01 C10 E11 D20 F21"},
        {"stored order, not drag order", Move::cell, "EA", 1, 1, "B00 A01 C10 E11 D20 F21"},
        {"a browser item into a cell", Move::cell, "x", 0, 1, "A00 X01 B10 E11 C20 F21 D30"},
        {"an entry before a browser item", Move::cell, "xC", 0, 1, "A00 C01 B10 X11 D20 E21 F31"},
        {"ids naming nothing", Move::cell, "z", 0, 0, std::nullopt},
        {"to the end of another column", Move::endOfColumn, "AB", 0, 1, "C00 E01 D10 F11 A21 B31"},
        {"into the spare column", Move::endOfColumn, "E", 0, 2, "A00 F01 E02 B10 C20 D30"},
        {"emptying a column renumbers", Move::endOfColumn, "ABCD", 0, 1, "E00 F10 A20 B30 C40 D50"},
        {"a negative column", Move::endOfColumn, "A", 0, -1, std::nullopt},
        {"only the vacated row closes", Move::endOfColumn, "A", 0, 1, "E01 F11 B20 A21", "A00 B30 E01 F11"},
        {"a column to the right", Move::column, "ABCD", 0, 1, "E00 A01 F10 B11 C21 D31"},
        {"the last column to the second", Move::column, "D", 0, 1, "A00 D01 B02 C03",
         "A00 B01 C02 D03"},
        {"part of a column", Move::column, "AB", 0, 1, std::nullopt},
        {"ids spanning two columns", Move::column, "ABCDE", 0, 1, std::nullopt},
        {"a column onto itself", Move::column, "EF", 0, 1, std::nullopt},
        {"a negative target", Move::column, "EF", 0, -1, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Matrix matrix;
        matrix.store(c.layout);
        // In the catalog but without an entry, so dropping it has to create one. No item is added
        // for 'z', which is why that case is refused.
        matrix.addCatalogItem('x');
        const PresentationMatrixSnapshot snapshot = matrix.build();
        PresentationMatrixSelection selection;
        std::vector<std::vector<SavedSlideshowItem>> sent;
        // The callbacks go by position: removal, commit, preview. The commit's return value says
        // whether the new layout was accepted. The empty ones are not needed by moves.
        const PresentationMatrixCommands::Actions actions{
            {}, [&](const std::vector<SavedSlideshowItem> &list) {
                sent.push_back(list);
                return true;
            },
            {}};
        PresentationMatrixCommands commands(snapshot, selection, actions);
        const std::vector<Uuid> ids = matrix.ids(c.ids);
        const bool accepted = c.move == Move::cell          ? commands.moveEntriesToCell(ids, c.row, c.column)
                              : c.move == Move::endOfColumn ? commands.moveEntriesToEndOfColumn(ids, c.column)
                                                            : commands.moveColumn(ids, c.column);
        EXPECT_EQ(accepted, c.committed.has_value());
        // An assertion that ends the test, because front() below must not be called on an empty
        // list. It also shows that a refused move never reaches the commit callback.
        ASSERT_EQ(sent.size(), c.committed ? 1U : 0U);
        if (c.committed) {
            EXPECT_EQ(matrix.committed(sent.front()), *c.committed);
        }
    }
}

// The selection changes only after the commit callback has returned true. The same move is made
// twice with a different answer, so the callback's result is the only thing that differs.
TEST(PresentationMatrixMoves, AnAcceptedCommitSelectsTheMovedEntriesAndARefusalNothing)
{
    Matrix matrix;
    matrix.store(standardLayout);
    matrix.addCatalogItem('x');
    const PresentationMatrixSnapshot snapshot = matrix.build();
    // Captured by reference, so flipping it later changes what the same callback answers.
    bool accepts = false;
    std::vector<SavedSlideshowItem> last;
    const PresentationMatrixCommands::Actions actions{{},
                                                      [&](const std::vector<SavedSlideshowItem> &list) {
                                                          last = list;
                                                          return accepts;
                                                      },
                                                      {}};
    PresentationMatrixSelection selection;
    PresentationMatrixCommands commands(snapshot, selection, actions);
    commands.selectSingleEntry(matrix.entry('A'));
    // A copy, since the commands work on the selection object itself through the whole test.
    const PresentationMatrixSelection before = selection;
    EXPECT_FALSE(commands.moveEntriesToCell(matrix.ids("xC"), 0, 1));
    EXPECT_EQ(selection, before);

    accepts = true;
    ASSERT_TRUE(commands.moveEntriesToCell(matrix.ids("xC"), 0, 1));
    // The committed order is "A00 C01 B10 X11 D20 E21 F31", which puts the new entry at index 3.
    // The next line checks this before the id is used.
    const Uuid fresh = last[3].id; // the new entry for x, at (1, 1)
    ASSERT_EQ(last[3].itemID, matrix.itemOf('x'));
    // A commit does not alter the snapshot the commands were made with, so the selection may name
    // an entry that the snapshot does not have yet.
    EXPECT_FALSE(snapshot.entriesByID.contains(fresh));
    EXPECT_EQ(selection.selectedEntryIDs, (std::unordered_set<Uuid>{matrix.entry('C').id(), fresh}));
    // x went in after C, and the last moved entry becomes primary, selection anchor and visible
    // anchor alike.
    EXPECT_EQ(selection.selectedEntryID, fresh);
    EXPECT_EQ(selection.selectionAnchorEntryID, fresh);
    EXPECT_EQ(selection.visibleAnchorEntryID, fresh);
    // The new entry prints as '?', but its catalog item is already mirrored as 'x' without waiting
    // for a new snapshot.
    EXPECT_EQ(matrix.selection(selection), "?C primary ? anchor ? items cx item x");
}

TEST(PresentationMatrixSelection, ClicksAndModifiers)
{
    enum class Click { plain, extend, toggle, twice, header };
    struct Case {
        const char *name;
        std::string_view selected; // entries, the last one primary
        std::optional<char> anchor;
        Click click;
        std::int64_t row;
        std::int64_t column;
        std::string expected;
        int commits = 0;
        int previews = 0;
    };
    // A, B, C down column 0; E, F, G down column 1; H alone in column 2.
    const Case cases[] = {
        {"a plain click selects one", "BC", 'B', Click::plain, 0, 0, "A primary A anchor A items a item a"},
        {"shift without anchor or primary", "", std::nullopt, Click::extend, 1, 0,
         "B primary B anchor B items b item b"},
        {"shift spans the rectangle", "A", 'A', Click::extend, 2, 1,
         "ABCEFG primary G anchor A items abcefg item g"},
        {"shift drops what lay outside", "H", 'A', Click::extend, 1, 1, "ABEF primary F anchor A items abef item f"},
        {"toggle the only selected", "A", 'A', Click::toggle, 0, 0, " primary - anchor - items  item -"},
        {"toggle the primary of three", "ACB", 'B', Click::toggle, 1, 0, "AC primary A anchor A items ac item c"},
        {"toggle one neither primary nor anchor", "ACB", 'B', Click::toggle, 2, 0,
         "AB primary B anchor B items ab item b"},
        {"toggle one in", "A", 'A', Click::toggle, 0, 1, "AE primary E anchor E items ae item e"},
        {"an empty cell with nothing selected", "", std::nullopt, Click::plain, 3, 0,
         " primary - anchor - items  item -"},
        {"an empty cell moves the selection", "A", 'A', Click::plain, 3, 1, "A primary A anchor A items a item a", 1},
        {"an empty cell where nothing would change", "C", 'C', Click::plain, 3, 0,
         " primary - anchor - items  item -"},
        {"a double click on an empty cell", "A", 'A', Click::twice, 3, 0, "A primary A anchor A items a item a"},
        {"a double click opens the preview", "A", 'A', Click::twice, 1, 1, "F primary F anchor F items f item f", 0,
         1},
        {"a header selects its column", "A", 'A', Click::header, 0, 1, "EFG primary E anchor E items efg item g"},
        {"an empty header with nothing selected", "", std::nullopt, Click::header, 0, 3,
         " primary - anchor - items  item -"},
        {"an empty header takes the selection", "B", 'B', Click::header, 0, 3, "B primary B anchor B items b item b",
         1},
    };
    // The layout fills three rows and three columns, so row 3 and column 3 in the cases are the
    // spare ones.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Matrix matrix;
        matrix.store("A00 B10 C20 E01 F11 G21 H02");
        const PresentationMatrixSnapshot snapshot = matrix.build();
        PresentationMatrixSelection selection;
        for (const char letter : c.selected) {
            // The selection is filled directly rather than through the commands, so each case can
            // start from a state of its own. The primary is overwritten on every pass, which
            // leaves the last letter, so "ACB" starts with B as primary.
            selection.selectedEntryIDs.insert(matrix.entry(letter).id());
            selection.selectedEntryID = matrix.entry(letter).id();
        }
        if (c.anchor)
            selection.selectionAnchorEntryID = matrix.entry(*c.anchor).id();
        int commits = 0;
        int previews = 0;
        const PresentationMatrixCommands::Actions actions{
            {}, [&](const std::vector<SavedSlideshowItem> &) { return ++commits > 0; },
            [&](const BrowserItem &) { ++previews; }};
        PresentationMatrixCommands commands(snapshot, selection, actions);
        // The entries were set by hand, so the mirrored catalog ids have to be brought into line
        // first. Otherwise a click that changes nothing would still print an empty item list.
        if (!c.selected.empty())
            commands.syncCatalogSelection();
        // A header case uses only the column, but the cell is looked up for it too, so its row has
        // to lie inside the grid.
        const PresentationMatrixCell &cell = snapshot.cellAt(c.row, c.column);
        // An empty place is also a move target: with A selected, a click at row 3, column 1
        // commits A there. C is already last in its column, so a click just below it would change
        // nothing; that click commits nothing and clears the selection. A double click on an empty
        // cell does neither.
        switch (c.click) {
        case Click::plain: commands.handleCellClick(cell); break;
        case Click::extend: commands.handleModifiedCellClick(cell, PresentationMatrixClickMode::extend); break;
        case Click::toggle: commands.handleModifiedCellClick(cell, PresentationMatrixClickMode::toggle); break;
        case Click::twice: commands.handleCellDoubleClick(cell); break;
        case Click::header: commands.handleColumnHeaderTap(c.column); break;
        }
        EXPECT_EQ(matrix.selection(selection), c.expected);
        EXPECT_EQ(commits, c.commits);
        EXPECT_EQ(previews, c.previews);
    }
}

TEST(PresentationMatrixSelection, TwoEntriesOfOneItemMirrorAsOneCatalogItem)
{
    Matrix matrix;
    matrix.store("A00 B10");
    // B shows A's catalog item too.
    matrix.stored[1].itemID = matrix.itemOf('a');
    // The row and the fixture's own entry hold separate copies of the item id, so each has to be
    // changed along with the stored one.
    matrix.rows[1].slideshowItem.itemID = matrix.itemOf('a');
    matrix.entries['B'].slideshowItem.itemID = matrix.itemOf('a');
    const PresentationMatrixSnapshot snapshot = matrix.build();
    PresentationMatrixSelection selection;
    const PresentationMatrixCommands::Actions actions;
    PresentationMatrixCommands commands(snapshot, selection, actions);
    // Selects both A and B. Their shared item appears once in the mirrored set, and the top entry
    // of the column is the primary.
    commands.selectColumn(0);
    EXPECT_EQ(selection.selectedCatalogItemIDs, std::unordered_set<Uuid>{matrix.itemOf('a')});
    EXPECT_EQ(selection.selectedCatalogItemID, matrix.itemOf('a'));
    EXPECT_EQ(selection.selectedEntryID, matrix.entry('A').id());
}

// Builds the data of a drag that started in the matrix, by putting the text under the reorder
// type. The caller owns it, and in the tests below it lives only to the end of the expression that
// reads it.
std::unique_ptr<QMimeData> entryDrag(const QString &text)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(presentationReorderMimeType(), text.toUtf8());
    return data;
}

TEST(PresentationMatrixDragPayload, ReadsEachSourceOnce)
{
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    const QString aText = QString::fromLatin1(a.uuidString());
    const QString bText = QString::fromLatin1(b.uuidString());
    using Kind = PresentationMatrixDragKind;
    using Source = PresentationMatrixDragSource;

    // Encoding and parsing are checked as a pair: kind, ids and their order have to come back
    // unchanged.
    const PresentationMatrixDragPayload column = parseMatrixDragTexts({encodeMatrixDragPayload({a, b}, Kind::column)});
    EXPECT_EQ(column, (PresentationMatrixDragPayload{Kind::column, {a, b}, Source::text}));
    // An unknown kind is no error; the ids after it are still read and the payload counts as plain
    // items.
    EXPECT_EQ(parseMatrixDragTexts({QStringLiteral("pondlark-matrix-drag-kind:rows\n") + aText}).kind, Kind::items);
    // The ids arrive as a, b, a, a across both text forms. Repeats are dropped and the first place
    // of each is kept, which leaves a, b.
    EXPECT_EQ(parseMatrixDragTexts({aText + u'\n' + itemIDsPasteboardText({b, a}) + u'\n' + aText}).itemIDs,
              (std::vector<Uuid>{a, b}));
    // An id line has to match exactly: a leading space is enough for it not to be taken, and lines
    // that are no ids are skipped.
    EXPECT_TRUE(parseMatrixDragTexts({QStringLiteral(" ") + aText, QStringLiteral("not an id")}).itemIDs.empty());

    // The source follows from the data type the ids were found under, and it later decides between
    // moving entries and copying items.
    EXPECT_EQ(readMatrixDragPayload(entryDrag(aText + u'\n' + bText).get()),
              (PresentationMatrixDragPayload{Kind::items, {a, b}, Source::entries}));
    // A kind line alone is no payload.
    EXPECT_FALSE(readMatrixDragPayload(entryDrag(QStringLiteral("pondlark-matrix-drag-kind:column")).get()));
    // One byte over the limit, as 'x' takes a single byte in UTF-8.
    EXPECT_FALSE(readMatrixDragPayload(entryDrag(QString(presentationReorderTextByteLimit + 1, u'x')).get()));

    QMimeData browser;
    browser.setData(itemIDsMimeType(), itemIDsPasteboardData({b}));
    browser.setText(aText);
    // The drag offers b under the item type and a as text. Only b is read, so the item type goes
    // before the text and the two are not merged.
    EXPECT_EQ(readMatrixDragPayload(&browser), (PresentationMatrixDragPayload{Kind::items, {b}, Source::browserItems}));
    QMimeData plain;
    plain.setText(itemIDsPasteboardText({a}));
    // Text is used when neither of the specific types is present.
    EXPECT_EQ(readMatrixDragPayload(&plain), (PresentationMatrixDragPayload{Kind::items, {a}, Source::text}));
}

TEST(PresentationMatrixDragPayload, KeepsLocalFilesOncePerPath)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/photos/a.jpg")), QUrl(QStringLiteral("https://example.com/a.jpg")),
                  QUrl::fromLocalFile(QStringLiteral("/photos/trip/../a.jpg")),
                  QUrl::fromLocalFile(QStringLiteral("/photos/b.jpg"))});
    // Looks only at the types on offer and not at the URLs, which is why the web link further down
    // passes it too and then yields no files.
    EXPECT_TRUE(hasFileDropTypes(&data));
    // Of the four URLs the web link is left out, and the path through "trip/.." is the first file
    // again, so two remain in their original order.
    EXPECT_EQ(readDroppedFileURLs(&data), (std::vector<QUrl>{QUrl::fromLocalFile(QStringLiteral("/photos/a.jpg")),
                                                             QUrl::fromLocalFile(QStringLiteral("/photos/b.jpg"))}));
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/a.jpg"))});
    EXPECT_TRUE(hasFileDropTypes(&web));
    EXPECT_TRUE(readDroppedFileURLs(&web).empty());
    QMimeData huge;
    // One byte past the limit; the list comes back empty instead of being read in part.
    huge.setData(QStringLiteral("text/uri-list"), QByteArray(matrixDropURIListByteLimit + 1, 'a'));
    EXPECT_TRUE(readDroppedFileURLs(&huge).empty());
}

TEST(PresentationMatrixDrops, OnCellsAndHeaders)
{
    enum class Target { cell, header };
    struct Case {
        const char *name;
        PresentationMatrixDragKind kind;
        PresentationMatrixDragSource source;
        std::string_view ids;
        Target target;
        std::int64_t row;
        std::int64_t column;
        // The hover action is worked out from the snapshot and the payload alone, so it is the
        // same for any cell or header.
        Qt::DropAction hover;
        std::optional<std::string> committed;
    };
    using Kind = PresentationMatrixDragKind;
    using Source = PresentationMatrixDragSource;
    // Onto a cell, A goes in before F and takes row 1; onto the header it goes after F at row 2. A
    // whole column dropped on a cell ignores the row and is appended, giving E30 and F40, while on
    // a header it becomes a column of its own before A's. Entries from this matrix move and
    // browser items are copied.
    const Case cases[] = {
        {"own entries onto a cell", Kind::items, Source::entries, "A", Target::cell, 1, 1, Qt::MoveAction,
         "B00 E01 C10 A11 F21"},
        {"own entries onto a header", Kind::items, Source::entries, "A", Target::header, 0, 1, Qt::MoveAction,
         "B00 E01 C10 F11 A21"},
        {"a column onto a cell appends it", Kind::column, Source::entries, "EF", Target::cell, 0, 0, Qt::MoveAction,
         "A00 B10 C20 E30 F40"},
        {"a column onto a header moves it", Kind::column, Source::entries, "EF", Target::header, 0, 0,
         Qt::MoveAction, "E00 A01 F10 B11 C21"},
        {"another presentation's column", Kind::column, Source::entries, "Z", Target::header, 0, 0,
         Qt::IgnoreAction, std::nullopt},
        {"another presentation's entries", Kind::items, Source::entries, "Z", Target::cell, 0, 0, Qt::IgnoreAction,
         std::nullopt},
        {"browser items onto an empty cell", Kind::items, Source::browserItems, "xy", Target::cell, 3, 0,
         Qt::CopyAction, "A00 E01 B10 F11 C20 X30 Y40"},
        {"browser items onto a header", Kind::items, Source::browserItems, "x", Target::header, 0, 2, Qt::CopyAction,
         "A00 E01 X02 B10 F11 C20"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Matrix matrix;
        matrix.store("A00 B10 C20 E01 F11");
        matrix.addCatalogItem('x');
        matrix.addCatalogItem('y');
        // Present in the fixture only. It has no row and no stored record, so the snapshot cannot
        // resolve it and both 'Z' drops are refused.
        matrix.entry('Z'); // an entry of some other presentation
        const PresentationMatrixSnapshot snapshot = matrix.build();
        const PresentationMatrixDragPayload payload{c.kind, matrix.ids(c.ids), c.source};
        EXPECT_EQ(matrixDropAction(snapshot, payload, false), c.hover);
        PresentationMatrixSelection selection;
        std::vector<std::string> sent;
        const PresentationMatrixCommands::Actions actions{{},
                                                          [&](const std::vector<SavedSlideshowItem> &list) {
                                                              // Turned into text at once, so the comparison below
                                                              // covers the number of commits as well as their
                                                              // content.
                                                              sent.push_back(matrix.committed(list));
                                                              return true;
                                                          },
                                                          {}};
        PresentationMatrixCommands commands(snapshot, selection, actions);
        const bool accepted = c.target == Target::cell ? commands.dropOnCell(snapshot.cellAt(c.row, c.column), payload)
                                                       : commands.dropOnColumnHeader(c.column, payload);
        EXPECT_EQ(accepted, c.committed.has_value());
        EXPECT_EQ(sent, c.committed ? std::vector<std::string>{*c.committed} : std::vector<std::string>{});
    }
}

TEST(PresentationMatrixDrops, FilesResolveToCatalogItemsOnceAndOnlyFilesCopy)
{
    Matrix matrix;
    matrix.store("A00");
    matrix.addCatalogItem('x', QStringLiteral("/photos/x.jpg"));
    const PresentationMatrixSnapshot snapshot = matrix.build();
    // With no ids to read, the flag for file types decides by itself. Neither ids nor files means
    // the drag is ignored.
    EXPECT_EQ(matrixDropAction(snapshot, std::nullopt, true), Qt::CopyAction);
    EXPECT_EQ(matrixDropAction(snapshot, std::nullopt, false), Qt::IgnoreAction);
    // Both spellings of x.jpg lead to one id, and the file no item has adds nothing.
    EXPECT_EQ(matrixItemIDsForFileURLs(snapshot, {QUrl::fromLocalFile(QStringLiteral("/photos/x.jpg")),
                                                  QUrl::fromLocalFile(QStringLiteral("/photos/./x.jpg")),
                                                  QUrl::fromLocalFile(QStringLiteral("/photos/unknown.jpg"))}),
              std::vector<Uuid>{matrix.itemOf('x')});

    // Files no item has map back through the latest browser drag, to items of this catalog only.
    matrix.addCatalogItem('y', QStringLiteral("/photos/y.jpg"));
    // The first snapshot keeps the catalog it was built with, so a second one is needed to know y.
    const PresentationMatrixSnapshot withY = matrix.build();
    const QUrl written = QUrl::fromLocalFile(QStringLiteral("/tmp/drag-images/y-catalog-thumbnail.jpg"));
    const QUrl elsewhere = QUrl::fromLocalFile(QStringLiteral("/tmp/drag-images/other-catalog-thumbnail.jpg"));
    // The registry is static, so the drag stays on record until it is cleared. It pairs each
    // dragged item with the file written for it; the second item has a random id that this catalog
    // does not hold.
    BrowserItemDragRegistry::registerDrag({matrix.itemOf('y'), Uuid::random()},
                                          {{matrix.itemOf('y'), written}, {Uuid::random(), elsewhere}});
    EXPECT_EQ(matrixItemIDsForFileURLs(withY, {elsewhere, written}), std::vector<Uuid>{matrix.itemOf('y')});
    // x is found by its own path, and then the registry is not consulted: the file written for y
    // adds nothing, although it resolved in the call before.
    EXPECT_EQ(matrixItemIDsForFileURLs(withY, {QUrl::fromLocalFile(QStringLiteral("/photos/x.jpg")), written}),
              std::vector<Uuid>{matrix.itemOf('x')});
    // Keeps this drag from reaching later tests, and the next line shows that the registry was the
    // only way from the written file to y.
    BrowserItemDragRegistry::clearPayload();
    EXPECT_TRUE(matrixItemIDsForFileURLs(withY, {written}).empty());
}

TEST(PresentationMatrixMenus, HeaderAndCellTitles)
{
    Matrix matrix;
    matrix.store("A00 B10 C20 D30 E01 F11");
    const PresentationMatrixSnapshot snapshot = matrix.build();
    // A separator is an item with an empty title, shown as "---" so that its place in the menu can
    // be checked.
    auto titles = [](const std::vector<PresentationMatrixMenuItem> &items) {
        QStringList list;
        for (const PresentationMatrixMenuItem &item : items)
            list.append(item.title.isEmpty() ? QStringLiteral("---") : item.title);
        return list;
    };
    // Column 2 is the spare one. With nothing selected there is nothing to select in it or to move
    // to it, so the menu is empty.
    EXPECT_EQ(titles(matrixColumnHeaderMenu(snapshot, {}, 2)), QStringList());
    // E and F are the whole of column 1, so they can also move as a column. With E alone in the
    // next check, that entry is missing.
    EXPECT_EQ(titles(matrixColumnHeaderMenu(snapshot, matrix.ids("EF"), 0)),
              (QStringList{"Select Column", "Move Selected to End of Column", "Move Selected Column Here"}));
    EXPECT_EQ(titles(matrixColumnHeaderMenu(snapshot, matrix.ids("E"), 1)),
              (QStringList{"Select Column", "Move Selected to End of Column"}));
    // An empty cell in a used column. One selected entry gives the shorter removal title, two give
    // "Remove Selected". The spare column in the next check has nothing to select, so "Select
    // Column" is left out there.
    EXPECT_EQ(titles(matrixCellArrangeMenu(snapshot, matrix.ids("B"), snapshot.cellAt(2, 1))),
              (QStringList{"Move Selected Here", "Move Selected to End of Column", "Remove from Presentation", "---",
                           "Select Column"}));
    EXPECT_EQ(titles(matrixCellArrangeMenu(snapshot, matrix.ids("BE"), snapshot.cellAt(2, 2))),
              (QStringList{"Move Selected Here", "Move Selected to End of Column", "Remove Selected from Presentation",
                           "---"}));
    // B's own cell: moving it to where it already is makes no sense as a command, so "Move
    // Selected Here" is not offered.
    EXPECT_EQ(titles(matrixCellArrangeMenu(snapshot, matrix.ids("B"), snapshot.cellAt(1, 0))),
              (QStringList{"Move Selected to End of Column", "---", "Select Column", "---"}));

    // The items run with what the menu was built with, and a removal only asks the window.
    PresentationMatrixSelection selection;
    std::vector<Uuid> removed;
    const PresentationMatrixCommands::Actions actions{[&](const std::vector<Uuid> &ids) { removed = ids; }, {}, {}};
    PresentationMatrixCommands commands(snapshot, selection, actions);
    // The ids are passed in, and nothing is selected at this point, so the command cannot be
    // taking them from the current selection. The pair is row and column.
    commands.run(PresentationMatrixMenuCommand::removeSelected, matrix.ids("B"), {2, 1});
    EXPECT_EQ(removed, matrix.ids("B"));
    // The removal callback returns nothing, and the selection is left as it was.
    EXPECT_TRUE(selection.selectedEntryIDs.empty());
    commands.run(PresentationMatrixMenuCommand::selectColumn, {}, {0, 1});
    EXPECT_EQ(matrix.selection(selection), "EF primary E anchor E items ef item f");
}

TEST(PresentationMatrixSelection, ModifiersPickTheGesture)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        std::string expected;
    };
    // A is the anchor and F is clicked, so a range covers rows 0 to 1 of columns 0 to 1, which is
    // A, B, E and F. Shift keeps A as the anchor, and it wins when Control is held as well.
    // Control alone adds F and moves the anchor to it.
    const Case cases[] = {
        {Qt::NoModifier, "F primary F anchor F items f item f"},
        {Qt::ShiftModifier, "ABEF primary F anchor A items abef item f"},
        {Qt::ControlModifier | Qt::ShiftModifier, "ABEF primary F anchor A items abef item f"},
        {Qt::ControlModifier, "AF primary F anchor F items af item f"},
    };
    for (const Case &c : cases) {
        Matrix matrix;
        matrix.store("A00 B10 E01 F11");
        const PresentationMatrixSnapshot snapshot = matrix.build();
        PresentationMatrixSelection selection;
        // No callbacks are set, as these clicks land on an occupied cell and only change the
        // selection.
        const PresentationMatrixCommands::Actions actions;
        PresentationMatrixCommands commands(snapshot, selection, actions);
        commands.selectSingleEntry(matrix.entry('A'));
        dispatchMatrixCellClick(commands, snapshot.cellAt(1, 1), c.modifiers);
        EXPECT_EQ(matrix.selection(selection), c.expected);
    }
}

TEST(PresentationMatrixSelection, AClickOnAnEmptyPlaceWaitsAndADoubleClickCancelsIt)
{
    // The first argument to click() says whether the place is empty. Only then is the action held
    // back, since the same press may turn out to be the start of a double click and an empty place
    // would move the selection.
    PresentationMatrixDeferredClick clicks;
    int runs = 0;
    int doubles = 0;
    // On an occupied place the action runs inside the call, with no events processed in between.
    clicks.click(false, [&] { ++runs; });
    EXPECT_EQ(runs, 1);

    int cancelled = 0;
    clicks.click(true, [&] { ++cancelled; });
    EXPECT_TRUE(clicks.isPending());
    // Drops the waiting click and runs its own action straight away.
    clicks.doubleClick([&] { ++doubles; });
    EXPECT_FALSE(clicks.isPending());
    EXPECT_EQ(doubles, 1);

    clicks.click(true, [&] { ++runs; });
    EXPECT_TRUE(clicks.isPending());
    // The delayed action needs the event loop, which this macro keeps running until the condition
    // holds or the time is up. The count of 2 is the immediate click plus this one.
    QTRY_VERIFY_WITH_TIMEOUT(runs == 2, testing::eventTimeoutMilliseconds);
    EXPECT_FALSE(clicks.isPending());
    // The cancelled click would have come due before the last one.
    EXPECT_EQ(cancelled, 0);
}

} // namespace
} // namespace pondlark
