// The presentation editors' thumbnail preheat: its windows, its restart rule and its cancelling.
#include "app/presentations/views/PresentationEditorTestSupport.h"

#include "presentations/views/PresentationEditorPreheat.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::entriesNamed;
using testing::GridEditor;
using testing::requestIDOf;

TEST(PresentationEditorPreheatTests, WindowsFollowTheFormulas)
{
    // Visible 40 to 59 of 1000: one row before, max(20, four rows) after.
    EXPECT_EQ(gridPreheatWindow(40, 59, 20, 4, 1000), (PresentationPreheatWindow{36, 80}));
    EXPECT_EQ(gridPreheatWindow(40, 59, 20, 10, 1000), (PresentationPreheatWindow{30, 100}));
    // Nothing visible: from the anchor (or the first entry) four rows on.
    EXPECT_EQ(gridPreheatWindow(0, 0, 0, 4, 1000), (PresentationPreheatWindow{0, 17}));
    EXPECT_EQ(gridPreheatWindow(990, 990, 0, 4, 1000), (PresentationPreheatWindow{986, 1000}));
    EXPECT_EQ(gridPreheatWindow(0, 0, 0, 4, 0), (PresentationPreheatWindow{}));
    EXPECT_EQ(listPreheatWindow(100, 20, 1000), (PresentationPreheatWindow{80, 200}));
    EXPECT_EQ(listPreheatWindow(5, 20, 60), (PresentationPreheatWindow{0, 60}));
    // The matrix: rows 10 to 13 of 40 in view over 3 columns, one row before and four after.
    EXPECT_EQ(matrixPreheatWindow(10, 14, 40, 3), (PresentationPreheatWindow{27, 54}));
    EXPECT_EQ(matrixPreheatWindow(38, 40, 40, 3), (PresentationPreheatWindow{111, 120}));
    EXPECT_EQ(gridPreheatColumns(800, 150, 0), 5);
    EXPECT_EQ(gridPreheatColumns(100, 150, 0), 1);
}

// The window the grid's formulas give for what the editor shows, found by looking at every cell.
PresentationPreheatWindow expectedGridWindow(GridEditor &editor)
{
    const int count = static_cast<int>(editor.rows.size());
    const int height = editor.grid().viewport()->height();
    int columns = 0;
    while (columns < count && editor.cellRect(columns).top() == editor.cellRect(0).top())
        ++columns;
    int first = -1;
    int last = -1;
    for (int row = 0; row < count; ++row) {
        const QRect cell = editor.cellRect(row);
        if (cell.bottom() >= 0 && cell.top() < height) {
            if (first < 0)
                first = row;
            last = row;
        }
    }
    const int visible = last - first + 1;
    return {std::max(first - columns, 0), std::min(last + std::max(visible, 4 * columns) + 1, count)};
}

std::vector<QUuid> itemIDsOf(const GridEditor &editor, PresentationPreheatWindow window)
{
    std::vector<QUuid> ids;
    for (int row = window.start; row < window.end; ++row)
        ids.push_back(requestIDOf(editor.rows[static_cast<std::size_t>(row)].item.id));
    return ids;
}

TEST(PresentationEditorPreheatTests, TheGridPreheatsItsWindowOnceAndSkipsFreshFailures)
{
    GridEditor editor(entriesNamed(1000));
    editor.settle();
    editor.view.preheater().waitForDone();
    {
        std::lock_guard lock(editor.decoder.mutex);
        editor.decoder.decoded.clear();
    }
    editor.grid().verticalScrollBar()->setValue(editor.grid().verticalScrollBar()->maximum() / 3);
    editor.settle();
    PresentationPreheatWindow window = expectedGridWindow(editor);
    ASSERT_GT(window.start, 0);
    EXPECT_EQ(editor.view.preheatWindow(), window);
    editor.view.preheater().waitForDone();
    EXPECT_EQ(editor.decoder.decodedNow(), itemIDsOf(editor, window));

    // The same window again starts nothing, though the first loop has finished.
    const std::size_t decodedOnce = editor.decoder.decodedNow().size();
    editor.apply();
    editor.settle();
    editor.view.preheater().waitForDone();
    EXPECT_EQ(editor.decoder.decodedNow().size(), decodedOnce);

    // A thumbnail that failed a moment ago is not tried again when the window moves on.
    const int failingRow = window.end;
    const QUuid failing = requestIDOf(editor.rows[static_cast<std::size_t>(failingRow)].item.id);
    {
        std::lock_guard lock(editor.decoder.mutex);
        editor.decoder.failing.insert(failing);
    }
    // One row of the grid per scroll.
    const int step = editor.grid().gridSize().height();
    for (int scroll = 0; scroll < 2; ++scroll) {
        editor.grid().verticalScrollBar()->setValue(editor.grid().verticalScrollBar()->value() + step);
        editor.settle();
        editor.view.preheater().waitForDone();
        const PresentationPreheatWindow moved = expectedGridWindow(editor);
        ASSERT_NE(moved, window);
        ASSERT_LE(moved.start, failingRow);
        ASSERT_GT(moved.end, failingRow);
        window = moved;
        const std::vector<QUuid> decoded = editor.decoder.decodedNow();
        EXPECT_EQ(std::count(decoded.begin(), decoded.end(), failing), 1) << scroll;
    }
}

TEST(PresentationEditorPreheatTests, ClosingTheEditorStopsThePreheatBeforeItsNextRequest)
{
    GridEditor editor(entriesNamed(300));
    {
        std::lock_guard lock(editor.decoder.mutex);
        editor.decoder.held = true;
    }
    editor.settle();
    ASSERT_TRUE(editor.decoder.waitForDecodes(1));
    editor.view.hide();
    editor.decoder.release();
    editor.view.preheater().waitForDone();
    EXPECT_EQ(editor.decoder.decodedNow().size(), 1u);
}

} // namespace
} // namespace pondlark
