// The list editor of a presentation: the grid's behaviour over a one-column table of fixed rows,
// its narrow-window column, scroll targets at both ends, double clicks below the last row, the
// rows' looks and texts, and its preheat window.
#include "app/presentations/views/PresentationEditorTestSupport.h"

#include "presentations/views/PresentationListCellDelegate.h"
#include "presentations/views/PresentationListReorderView.h"
#include "presentations/views/PresentationReorderTableView.h"
#include "slideshow/PresenterCurrentSlideBeacon.h"
#include "support/WaitUntil.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::actionTitled;
using testing::entriesNamed;
using testing::entryOf;
using testing::requestIDOf;
using Editor = testing::ListEditor;
using Kind = PresentationEntryListModel::UpdateKind;
using Table = PresentationReorderTableView;

// One editor goes through a chain of applies, and each step checks both the kind of update the
// view reports and the model signals behind it. The steps build on one another: the selection and
// scroll position set early must survive the rating change and the reorder that follow.
TEST(PresentationListReorderViewTests, RowsAreFixedAndUpdatesIncremental)
{
    Editor editor(entriesNamed(300));
    EXPECT_EQ(editor.view.lastUpdate(), Kind::reset);
    Table &table = editor.table();
    EXPECT_TRUE(table.horizontalHeader()->isHidden());
    EXPECT_TRUE(table.verticalHeader()->isHidden());
    EXPECT_EQ(table.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(editor.rowRect(10).height(), Table::rowHeight);
    // Neighbouring rows start exactly one height apart, so no spacing adds to it. The scroll tests
    // below rely on this when they compute positions as row times rowHeight.
    EXPECT_EQ(editor.rowRect(10).top() - editor.rowRect(9).top(), Table::rowHeight);
    // The list asks for one thumbnail size whatever the grid's is.
    EXPECT_EQ(editor.view.model().snapshot(0).thumbnailSize, PresentationListReorderView::thumbnailSize);

    const Uuid picked = editor.rows[40].id();
    editor.selected = {picked};
    editor.apply();
    table.verticalScrollBar()->setValue(500);
    // The spies are attached after the first filling of the model, so their counts hold only what
    // the following steps cause.
    QSignalSpy reset(&editor.view.model(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(&editor.view.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&editor.view.model(), &QAbstractItemModel::rowsMoved);

    // A rating change reloads that row alone; the grid's thumbnail size changes nothing here.
    editor.rows[7].item.rating = 4;
    editor.inputs.thumbnailSize = 200;
    editor.apply();
    EXPECT_EQ(editor.view.lastUpdate(), Kind::batch);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 7);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 7);

    // A reorder moves rows one by one; the selected entry stays selected where it went.
    std::rotate(editor.rows.begin(), editor.rows.begin() + 41, editor.rows.begin() + 42);
    editor.apply();
    // The rotation brings row 41 to the front and pushes rows 0 to 40 down by one, so the picked
    // entry goes from row 40 to row 41. One entry changed its place among the others, hence one
    // move.
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(editor.selectedRows(), std::vector<int>{41});
    // The offset in pixels stays as it was although a row came in at the top.
    EXPECT_EQ(table.verticalScrollBar()->value(), 500);

    // Hiding file names reloads every row and keeps the column's width.
    editor.inputs.showsFileNames = false;
    editor.apply();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(table.columnWidth(0), table.viewport()->width());
    EXPECT_EQ(editor.selectedRows(), std::vector<int>{41});
    // A selection that arrives through the inputs must not be echoed back through the bindings,
    // neither by the move nor by the reset.
    EXPECT_EQ(editor.recorded.bindingWrites, 0);
}

TEST(PresentationListReorderViewTests, RowsAreDrawnSelectedFromTheBoundSet)
{
    Editor editor(entriesNamed(6));
    editor.selected = {editor.rows[1].id(), editor.rows[4].id()};
    editor.apply();
    EXPECT_EQ(editor.selectedRows(), (std::vector<int>{1, 4}));
    EXPECT_EQ(editor.recorded.bindingWrites, 0);

    // The ground of a row where no text runs, as painted now.
    const auto background = [&](int row) {
        // Each call grabs the viewport anew, which paints it on the spot, so the sample shows the
        // present state. The point lies four pixels in from the row's top right corner, and one
        // channel is enough to tell 0.9 from 1.0.
        const QImage shot = editor.table().viewport()->grab().toImage();
        return shot.pixelColor(QPoint(editor.rowRect(row).right() - 4, editor.rowRect(row).top() + 4)).redF();
    };
    // The selected rows are drawn with the well, the others on the canvas.
    EXPECT_NEAR(background(1), 0.9, 0.01);
    EXPECT_NEAR(background(2), 1.0, 0.01);

    // The table's own selection gone without the editor hearing of it: the rows still show the
    // bound set.
    {
        // The blocker silences the selection model while it is cleared, so no slot connected to it
        // can restore the rows or write an empty selection back. What remains is a table with
        // nothing selected and an editor whose bound set still holds rows 1 and 4.
        const QSignalBlocker quiet(editor.table().selectionModel());
        editor.table().selectionModel()->clear();
    }
    EXPECT_NEAR(background(1), 0.9, 0.01);
}

TEST(PresentationListReorderViewTests, ScrollTargetsAtBothEndsAndInTheMiddle)
{
    Editor editor(entriesNamed(400));
    QScrollBar &bar = *editor.table().verticalScrollBar();
    const int clip = editor.table().viewport()->height();

    struct Case {
        int row;
        int expected;
    };
    const int document = 400 * Table::rowHeight;
    // A target is centred by putting the row's middle at half the viewport height, and the result
    // is then held within the scroll range. Rows 1 and 2 lie too near the top and end at 0, row
    // 399 ends at the bottom, and only row 200 is truly centred. Row 2 comes last, so a jump from
    // the very end back to the top is covered too.
    const Case cases[] = {
        {1, 0},
        {200, 200 * Table::rowHeight + Table::rowHeight / 2 - clip / 2},
        {399, document - clip},
        {2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        // The scroll bar is right as soon as apply() returns, but the write to the target binding
        // may come later through the event loop. So the count is taken before and polled
        // afterwards for one more write.
        const int writes = editor.recorded.scrollTargetWrites;
        editor.inputs.scrollTargetEntryID = editor.rows[static_cast<std::size_t>(c.row)].id();
        editor.apply();
        EXPECT_EQ(bar.value(), c.expected);
        QTRY_VERIFY_WITH_TIMEOUT(editor.recorded.scrollTargetWrites == writes + 1,
                                 testing::eventTimeoutMilliseconds);
        editor.inputs.scrollTargetEntryID.reset();
    }
    // The end of the document is the scroll bar's end, not beyond.
    EXPECT_EQ(bar.maximum(), document - clip);
}

TEST(PresentationListReorderViewTests, ANarrowWindowKeepsTheMinimumWidthAndScrollsSideways)
{
    // The column stops shrinking at its minimum, and what does not fit becomes the range of the
    // horizontal scroll bar. The width is polled, so a layout that arrives with a later event
    // still counts.
    Editor editor(entriesNamed(20), {300, 400});
    QTRY_COMPARE_WITH_TIMEOUT(editor.table().columnWidth(0), Table::minimumColumnWidth,
                              testing::eventTimeoutMilliseconds);
    EXPECT_GT(editor.table().horizontalScrollBar()->maximum(), 0);
    // With room to spare the column fills the viewport again: the minimum is a floor, not a fixed
    // width.
    editor.view.resize(900, 400);
    QTRY_COMPARE_WITH_TIMEOUT(editor.table().columnWidth(0), editor.table().viewport()->width(),
                              testing::eventTimeoutMilliseconds);
    EXPECT_GT(editor.table().columnWidth(0), Table::minimumColumnWidth);
}

TEST(PresentationListReorderViewTests, DoubleClicksOpenTheRowOrBelowTheLastTheSelectedOne)
{
    Editor editor(entriesNamed(3));
    QWidget *viewport = editor.table().viewport();
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, editor.rowRect(1).center());
    ASSERT_EQ(editor.recorded.previews.size(), 1u);
    EXPECT_EQ(editor.recorded.previews[0].id, editor.rows[1].item.id);
    EXPECT_EQ(editor.recorded.selectedEntryIDs, std::unordered_set<Uuid>{editor.rows[1].id()});

    // There is no row a hundred pixels under the middle of the last one. The double click falls
    // back on the selection, which the first double click has set to row 1.
    const QPoint below = editor.rowRect(2).center() + QPoint(0, 100);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, below);
    ASSERT_EQ(editor.recorded.previews.size(), 2u);
    EXPECT_EQ(editor.recorded.previews[1].id, editor.rows[1].item.id);

    // With nothing selected, nothing opens.
    editor.selected.clear();
    editor.apply();
    // The bound set and the table's own selection are two separate things, so both are emptied
    // before the last double click.
    editor.table().selectionModel()->clear();
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, below);
    EXPECT_EQ(editor.recorded.previews.size(), 2u);
}

TEST(PresentationListReorderViewTests, RightClicksOnARowAndBelowTheLast)
{
    Editor editor(entriesNamed(3));
    const QPoint below = editor.rowRect(2).center() + QPoint(0, 100);
    EXPECT_EQ(editor.table().menuForPoint(below), nullptr);

    editor.selected = {editor.rows[0].id(), editor.rows[1].id()};
    editor.apply();
    // Row 2 lies outside the selected rows 0 and 1, so the click replaces the selection instead of
    // adding to it, and Open gets the item of row 2 alone. The caller owns the menu it gets.
    std::unique_ptr<QMenu> menu(editor.table().menuForPoint(editor.rowRect(2).center()));
    ASSERT_TRUE(menu);
    EXPECT_EQ(editor.recorded.selectedEntryIDs, std::unordered_set<Uuid>{editor.rows[2].id()});
    actionTitled(*menu, "Open")->trigger();
    ASSERT_EQ(editor.recorded.commands.size(), 1u);
    EXPECT_EQ(editor.recorded.commands[0].second, ContentViewCallbacks::IDs{editor.rows[2].item.id});

    // The same point that gave null at the start gives a menu now that something is selected.
    std::unique_ptr<QMenu> selection(editor.table().menuForPoint(below));
    ASSERT_TRUE(selection);
    EXPECT_TRUE(actionTitled(*selection, "Remove from Presentation"));
}

TEST(PresentationListReorderViewTests, RowTextsFollowTheItemAndTheFileNameSetting)
{
    struct Case {
        const char *name;
        int rating;
        bool showsFileNames;
        bool hasFile;
    };
    const Case cases[] = {
        {"no rating, file", 0, true, true},
        {"rating 4", 4, true, true},
        {"names hidden: the folder", 2, false, true},
        {"no file, no metadata: the subtitle", 0, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto entry = entryOf("a.jpg");
        entry.item.rating = c.rating;
        if (c.hasFile)
            entry.item.fileURL = QUrl::fromLocalFile("/photos/trip/a.jpg");
        Editor editor({entry});
        // columnTexts() is given only the item, so the file-name setting has to reach the delegate
        // through apply() first.
        editor.inputs.showsFileNames = c.showsFileNames;
        editor.apply();
        // Kind, rating, label, dimensions, location.
        const std::vector<QString> texts = editor.view.cellDelegate().columnTexts(entry.item);
        ASSERT_EQ(texts.size(), 5u);
        EXPECT_EQ(texts[1], c.rating >= 1 ? QString::number(c.rating) : QStringLiteral("-"));
        EXPECT_EQ(texts[2], "-");
        EXPECT_EQ(texts[3], "-");
        // A missing file decides before the setting does: without one the subtitle stands in even
        // though names are shown.
        const QString location = !c.hasFile         ? entry.item.subtitle
                                 : c.showsFileNames ? QStringLiteral("/photos/trip/a.jpg")
                                                    : QStringLiteral("/photos/trip");
        EXPECT_EQ(texts[4], location);
    }
}

TEST(PresentationListReorderViewTests, ThePresenterMarkShowsOnEveryRowOfTheItem)
{
    const Uuid shared = Uuid::random();
    // Rows 0 and 2 are separate entries of one item. Publishing that item's id must mark both and
    // leave the row between them unmarked.
    Editor editor({entryOf("a.jpg", shared), entryOf("b.jpg"), entryOf("c.jpg", shared)});
    const auto marked = [&] {
        const QImage shot = editor.table().viewport()->grab().toImage();
        std::vector<bool> marks;
        for (int row = 0; row < 3; ++row) {
            const QRect rect = editor.rowRect(row);
            // One orange pixel in a box of 12 by 11 is enough, so the check does not hang on the
            // mark's exact outline.
            bool orange = false;
            // The mark sits where the name column starts, left of the thumbnail.
            for (int x = rect.left() + 10; x < rect.left() + 22 && !orange; ++x)
                for (int y = rect.center().y() - 5; y <= rect.center().y() + 5 && !orange; ++y) {
                    const QColor color = shot.pixelColor(x, y);
                    orange =
                        color.red() > 200 && color.green() > 100 && color.green() < 190 && color.blue() < 80;
                }
            marks.push_back(orange);
        }
        return marks;
    };
    // The beacon is shared by the whole process. It is cleared here so that a value left by an
    // earlier test cannot spoil the first check, and again at the end so that none leaks into
    // later tests.
    PresenterCurrentSlideBeacon::shared().publish(std::nullopt, std::nullopt);
    EXPECT_EQ(marked(), (std::vector<bool>{false, false, false}));
    PresenterCurrentSlideBeacon::shared().publish(shared, std::nullopt);
    EXPECT_EQ(marked(), (std::vector<bool>{true, false, true}));
    PresenterCurrentSlideBeacon::shared().publish(std::nullopt, std::nullopt);
}

TEST(PresentationListReorderViewTests, ThePreheatWindowIsTwentyRowsBeforeAndEightyAfter)
{
    Editor editor(entriesNamed(1000));
    editor.settle();
    // The first window must be decoded to the end before the record is cleared, or a late decode
    // would turn up in the list of the second window.
    editor.view.preheater().waitForDone();
    {
        std::lock_guard lock(editor.decoder.mutex);
        editor.decoder.decoded.clear();
    }
    // Far from the first window, whose images the loader holds now.
    editor.table().verticalScrollBar()->setValue(300 * Table::rowHeight);
    editor.settle();
    const int height = editor.table().viewport()->height();
    // Rounded up, so a row that shows only in part counts as visible: a viewport of two and a half
    // rows counts as three.
    const int visible = (height + Table::rowHeight - 1) / Table::rowHeight;
    // Row 300 is the first in view, so the window starts twenty rows before it at 280. The end is
    // exclusive, as the loop below shows: with ten visible rows it would be 390.
    const PresentationPreheatWindow window{280, 300 + visible + 80};
    EXPECT_EQ(editor.view.preheatWindow(), window);
    editor.view.preheater().waitForDone();
    std::vector<QUuid> expected;
    for (int row = window.start; row < window.end; ++row)
        expected.push_back(requestIDOf(editor.rows[static_cast<std::size_t>(row)].item.id));
    // Compared as a list, so the order counts as well: from the top down, each row once.
    EXPECT_EQ(editor.decoder.decodedNow(), expected);

    // The same window again starts nothing.
    editor.apply();
    editor.settle();
    editor.view.preheater().waitForDone();
    EXPECT_EQ(editor.decoder.decodedNow().size(), expected.size());
}

TEST(PresentationListReorderViewTests, TheWindowGetsTheListEditorForTheListKind)
{
    // The factory hands back the common base type, so only the cast tells which editor was made.
    std::unique_ptr<PresentationEditorView> list(
        makePresentationEditorView(ContentChildKind::listEditor, nullptr));
    EXPECT_TRUE(dynamic_cast<PresentationListReorderView *>(list.get()));
}

} // namespace
} // namespace pondlark
