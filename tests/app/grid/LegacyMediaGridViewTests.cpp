/*
 * Checks the row arithmetic behind a scrolling thumbnail grid, the preheating of thumbnails, and
 * the grid widget itself. The arithmetic tests pass plain numbers and need no window. The widget
 * tests share a fixture that plays the owning window: clicks and scrolls reach the view, the view
 * reports through bindings, the bindings write into the fixture's inputs, and the view learns of
 * the result when a test hands those inputs back. The clock and the start of a drag are injected,
 * so no test waits for real time or enters a system drag.
 */
#include "grid/LegacyMediaGridView.h"

#include "BrowserRowTestItems.h"
#include "preview/ThumbnailView.h"
#include "thumbnails/ThumbnailImageLoader.h"
#include "window/BrowserEmptyStateView.h"

#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace pondlark;
using namespace pondlark::testing;

namespace {

// The rows are given as number, top and bottom relative to the viewport, followed by the column
// count and the item count. The result is an item index, so row 4 of five columns gives 20.
TEST(LegacyGridScrolling, TheAnchorIsTheFirstItemOfTheTopRow)
{
    // Row 3 is still partly in view but starts at -50, so row 4, the first whose top is not above
    // the viewport, is the anchor.
    EXPECT_EQ(LegacyGridScrolling::anchorIndex({{3, -50, 130}, {4, 130, 310}, {5, 310, 490}}, 5, 100), 20);
    // When all rows start above the viewport, the one with the greatest top wins: -120 beats -900,
    // and row 3 times 5 gives 15.
    EXPECT_EQ(LegacyGridScrolling::anchorIndex({{2, -900, -200}, {3, -120, 600}}, 5, 100), 15) << "nearest above";
    // Row 9 would start at item 36, but there are 30 items, so the index is held at the last one,
    // 29.
    EXPECT_EQ(LegacyGridScrolling::anchorIndex({{9, 10, 100}}, 4, 30), 29) << "a stale row past the last";
    EXPECT_EQ(LegacyGridScrolling::anchorIndex({{-1, 0, 10}}, 4, 30), std::nullopt);
    EXPECT_EQ(LegacyGridScrolling::anchorIndex({{1, 0, 10}}, 4, 0), std::nullopt);
}

TEST(LegacyGridScrolling, RowEstimatesAndPreheatRanges)
{
    // Viewport height, whether names are shown, thumbnail size, then the expected rows. Smaller
    // thumbnails fit more rows into the same 700, and a viewport without height still counts as
    // one row, so callers get a usable number before the first layout.
    const std::vector<std::tuple<double, bool, double, std::int64_t>> estimates{
        {700, true, 160, 5}, {700, true, 100, 7}, {700, false, 60, 10}, {0, true, 160, 1}};
    for (const auto &[height, names, size, rows] : estimates)
        EXPECT_EQ(LegacyGridScrolling::estimatedViewportRowCount(height, names, size), rows) << height << " " << size;

    // First row, columns, rows in view, items. The range is half open and reaches one row further
    // on both sides: from row 10 with 6 in view it is 9 up to but not including 17. It is cut at
    // row 0 and, with 400 items in 4 columns, at row 100.
    EXPECT_EQ(LegacyGridScrolling::preheatRows(0, 4, 6, 400), std::make_pair(std::int64_t(0), std::int64_t(7)));
    EXPECT_EQ(LegacyGridScrolling::preheatRows(10, 4, 6, 400), std::make_pair(std::int64_t(9), std::int64_t(17)));
    EXPECT_EQ(LegacyGridScrolling::preheatRows(97, 4, 6, 400), std::make_pair(std::int64_t(96), std::int64_t(100)));
    // The same range as rows 9 to 16 above: 8 rows of 4 make 32 requests, and the first is item 9
    // * 4 = 36.
    const auto requests = LegacyGridScrolling::preheatRequests(rowTestItems(400), 10, 4, 6, 160, {});
    ASSERT_EQ(requests.size(), 32u);
    // A request carries a QUuid, so the expected identifier is rebuilt from the same 16 raw bytes.
    EXPECT_EQ(requests.front().id, QUuid::fromRfc4122(QByteArray(reinterpret_cast<const char *>(rowTestID(36).bytes().data()), 16)));
    EXPECT_FALSE(requests.front().prefersOriginalFile);
    EXPECT_EQ(requests.front().maxPixelSize, 240);
}

TEST(LegacyGridScrolling, DemandListsVisibleRowsTopDownThenNearbyOnes)
{
    // Forty items in 4 columns fill 10 rows, so the rows below are all complete and each counts
    // for 4 items.
    const auto items = rowTestItems(40);
    // The viewport is 400 high and the thumbnail size 160. Rows 3, 4 and 5 overlap it, row 5 only
    // in part since it ends at 470. Row 2 ends 10 above the top and is nearby, while row 0 ends
    // 360 above. The rows are passed out of order, so the result cannot depend on the order in
    // which they arrive.
    const auto demand = LegacyGridScrolling::viewportDemand(
        {{2, -150, -10}, {3, 10, 150}, {0, -500, -360}, {4, 170, 310}, {5, 330, 470}}, 4, items, 400, 160);
    EXPECT_EQ(demand.firstVisibleRow, 3);
    EXPECT_EQ(demand.visibleRowCount, 3);
    EXPECT_EQ(demand.demand.visible.size(), 12u);
    EXPECT_EQ(demand.demand.nearby.size(), 4u) << "row 2 only: row 0 lies beyond one thumbnail size";
}

TEST(LegacyGridScrolling, FindsTheTargetRowBeyondAStaleIndex)
{
    const auto items = rowTestItems(30);
    // The index knows a single item and lacks the one asked for. The answer must then come from
    // the items themselves: position 21 in 4 columns is row 5.
    const ItemPositionIndex lacking{{rowTestID(1), 1}};
    EXPECT_EQ(LegacyGridScrolling::rowIndex(items, &lacking, rowTestID(21), 4), 5);
    EXPECT_EQ(LegacyGridScrolling::rowIndex(items, nullptr, rowTestID(99), 4), std::nullopt);
    // Zero columns give no row instead of a division by zero.
    EXPECT_EQ(LegacyGridScrolling::rowIndex(items, nullptr, rowTestID(2), 0), std::nullopt);
}

// A preheater remembers a signature of the last requests and returns false when the same ones come
// again. Whether that memory survives a stop depends on the argument: false keeps it, true forgets
// it.
TEST(ThumbnailPreheater, TheSameRowsStartNothingNew)
{
    ThumbnailViewportPriority viewport;
    // Counts real decodes. It is atomic because the loader may call the decoder away from the
    // test's thread.
    std::atomic<int> decodes = 0;
    ThumbnailImageLoader loader(1, viewport, [&](const ThumbnailImageRequest &) {
        ++decodes;
        return std::optional<QImage>(QImage(4, 4, QImage::Format_RGB32));
    });
    ThumbnailPreheater preheater(&loader);
    // Starting at row 0 with 2 rows in view, the range is rows 0 to 2, hence 3 * 4 = 12 requests
    // and 12 decodes.
    const auto requests = LegacyGridScrolling::preheatRequests(rowTestItems(20), 0, 4, 2, 160, {});
    EXPECT_TRUE(preheater.preheat(requests));
    // The count is final only once the loop has ended, so it is read after this wait.
    preheater.waitForDone();
    EXPECT_EQ(decodes.load(), 12);
    EXPECT_FALSE(preheater.preheat(requests));
    preheater.stop(false);
    EXPECT_FALSE(preheater.preheat(requests)) << "the signature stays when the view goes away";
    preheater.stop(true);
    EXPECT_TRUE(preheater.preheat(requests));
    preheater.waitForDone();
    EXPECT_EQ(decodes.load(), 12) << "the second loop found everything cached";
}

// Stands in for the window that owns the grid. Bindings change the inputs at once, but the view
// keeps its old state until update() passes them back. The member order matters: the view holds
// pointers to the loader and the viewport priority and reads the clock through this object, so it
// is declared after them and destroyed before them.
struct GridFixture {
    ThumbnailViewportPriority viewport;
    // The decoder returns no image, so these tests run without real thumbnails.
    ThumbnailImageLoader loader{1, viewport, [](const ThumbnailImageRequest &) { return std::optional<QImage>(); }};
    // The view's clock. It stands still until a test moves it, which makes time-dependent
    // behaviour repeatable.
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    LegacyMediaGridView view{nullptr, &loader, &viewport, [this] { return now; }};
    LegacyMediaGridInputs inputs;
    std::vector<QMimeData *> drags;
    std::vector<QImage> previews;
    int opened = 0;

    // Bindings, actions and the drag starter are in place before the first inputs arrive, so
    // nothing the view reports during its first layout is lost. The events are processed at the
    // end so that cells exist when the constructor returns.
    explicit GridFixture(int count, QSize size = QSize(800, 600))
    {
        inputs.state.thumbnailSize = 160;
        setItems(rowTestItems(count));
        LegacyMediaGridBindings bindings;
        bindings.selection.onSelectedItemID = [this](const std::optional<Uuid> &id) { inputs.state.selectedItemID = id; };
        bindings.selection.onSelectedItemIDs = [this](const std::unordered_set<Uuid> &ids) {
            inputs.state.selectedItemIDs = ids;
        };
        bindings.selection.onSelectionAnchorItemID = [this](const std::optional<Uuid> &id) {
            inputs.state.selectionAnchorItemID = id;
        };
        bindings.view.setScrollTargetItemID = [this](const std::optional<Uuid> &id) { inputs.scrollTargetItemID = id; };
        bindings.view.setVisibleAnchorItemID = [this](const std::optional<Uuid> &id) { inputs.visibleAnchorItemID = id; };
        view.setBindings(bindings);
        MediaGridActions actions;
        actions.openPreview = [this](const BrowserItem &) { ++opened; };
        view.setActions(actions);
        // Replaces the real drag. The mime data is kept as a raw pointer that this fixture owns
        // and deletes in its destructor.
        view.setDragStarter([this](QMimeData *data, const QImage &image) {
            drags.push_back(data);
            previews.push_back(image);
        });
        view.resize(size);
        view.setInputs(inputs);
        view.show();
        QCoreApplication::processEvents();
    }
    ~GridFixture() { qDeleteAll(drags); }
    void setItems(std::vector<BrowserItem> items)
    {
        // Changes the inputs only; the view sees the list at the next update(). The revision is 1
        // for any list made here.
        inputs.state.itemsInput = BrowserItemsInput(std::make_shared<const std::vector<BrowserItem>>(std::move(items)), 1);
    }
    void update() { view.setInputs(inputs); }
    QPoint cellCentre(std::int64_t index) const
    {
        // The index must have a cell, which holds for rows near the viewport, because the lookup
        // result is used directly.
        const auto found = view.cells().find(index);
        return found->second->geometry().center();
    }
    void click(std::int64_t index, Qt::KeyboardModifiers modifiers = {})
    {
        // The click changes the inputs through the bindings, and the update then shows the view
        // its own result, as a window would.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, cellCentre(index));
        update();
    }
};

TEST(LegacyMediaGridView, NoItemsShowTheEmptyState)
{
    // The frame's centre is at y 179, where that of the viewport itself would be at 99. The
    // tolerance of 1 below allows for rounding.
    GridFixture grid(0, QSize(800, 200));
    ASSERT_TRUE(grid.view.emptyState()->isVisible());
    EXPECT_EQ(grid.view.emptyState()->title(), "No Images");
    // Centred in a frame of the full width and at least 360 high, though the viewport is 200.
    EXPECT_LE((grid.view.emptyState()->geometry().center() - QRect(0, 0, 800, 360).center()).manhattanLength(), 1);
    EXPECT_TRUE(grid.view.cells().empty());
}

TEST(LegacyMediaGridView, TenItemsInFourColumnsMakeRowsOfFourFourAndTwo)
{
    // Tall enough that no scroll bar takes width.
    GridFixture grid(10, QSize(800, 900));
    // Four cells of 180 take 720 of the 800, which leaves 80 for margins and gaps.
    EXPECT_EQ(grid.view.columnCount(), 4);
    ASSERT_EQ(grid.view.cells().size(), 10u);
    const int left = grid.view.cells().at(0)->x();
    EXPECT_EQ(grid.view.cells().at(8)->x(), left) << "the last row starts at the left";
    EXPECT_EQ(grid.view.cells().at(4)->y(), grid.view.cells().at(5)->y());
    EXPECT_GT(grid.view.cells().at(8)->y(), grid.view.cells().at(4)->y());
    EXPECT_EQ(grid.view.cells().at(1)->inputs().displayWidth, 168.0) << "cell width 180 minus 12";
}

TEST(LegacyMediaGridView, ClicksSelectAndGapsClear)
{
    GridFixture grid(10);
    grid.click(7);
    // The range runs backwards from the anchor 7 to 2, which makes six items. The clicked item
    // becomes the primary one and the anchor stays where it was.
    grid.click(2, Qt::ShiftModifier);
    EXPECT_EQ(grid.inputs.state.selectedItemIDs.size(), 6u);
    EXPECT_EQ(grid.inputs.state.selectedItemID, rowTestID(2));
    EXPECT_EQ(grid.inputs.state.selectionAnchorItemID, rowTestID(7));
    EXPECT_TRUE(grid.view.cells().at(5)->inputs().isSelected);
    EXPECT_TRUE(grid.view.cells().at(2)->inputs().isPrimary);
    // Takes item 2 out again, leaving 3 to 7, so the primary selection has to move.
    grid.click(2, Qt::ControlModifier);
    EXPECT_EQ(grid.inputs.state.selectedItemID, rowTestID(3)) << "the first remaining in display order";

    // The gap between cells 0 and 1, and below the last row.
    const QRect first = grid.view.cells().at(0)->geometry();
    QTest::mouseClick(grid.view.viewport(), Qt::LeftButton, {}, QPoint(first.right() + 8, first.center().y()));
    grid.update();
    EXPECT_TRUE(grid.inputs.state.selectedItemIDs.empty());
    // Something must be selected again, or the empty set after the next click would prove nothing.
    grid.click(1);
    QTest::mouseClick(grid.view.viewport(), Qt::LeftButton, {}, QPoint(400, 590));
    grid.update();
    EXPECT_TRUE(grid.inputs.state.selectedItemIDs.empty());

    QTest::mouseDClick(grid.view.viewport(), Qt::LeftButton, {}, grid.cellCentre(6));
    EXPECT_EQ(grid.opened, 1);
    EXPECT_EQ(grid.inputs.state.selectedItemID, rowTestID(6));
}

TEST(LegacyMediaGridView, DraggingCarriesTheSelectionOrTheItemAlone)
{
    GridFixture grid(10);
    // Item 900 is selected but is not among the ten items, as after a filter hides it. It must not
    // be counted in the drag, yet must stay selected.
    grid.inputs.state.selectedItemIDs = std::unordered_set<Uuid>{rowTestID(1), rowTestID(2), rowTestID(3), rowTestID(900)};
    grid.update();
    QTest::mousePress(grid.view.viewport(), Qt::LeftButton, {}, grid.cellCentre(2));
    QTest::mouseMove(grid.view.viewport(), grid.cellCentre(2) + QPoint(6, 0));
    // The selection still has four entries after the release: pressing a selected item and
    // dragging it does not reduce the selection to that item.
    QTest::mouseRelease(grid.view.viewport(), Qt::LeftButton, {}, grid.cellCentre(2) + QPoint(6, 0));
    ASSERT_EQ(grid.drags.size(), 1u);
    EXPECT_EQ(grid.drags[0]->property("suggestedName").toString(), "3 selected items") << "shown ones only";
    EXPECT_EQ(grid.inputs.state.selectedItemIDs.size(), 4u);

    // Item 8 is not selected, so the drag first makes it the selection and then carries its title
    // instead of a count.
    QTest::mousePress(grid.view.viewport(), Qt::LeftButton, {}, grid.cellCentre(8));
    QTest::mouseMove(grid.view.viewport(), grid.cellCentre(8) + QPoint(0, 6));
    ASSERT_EQ(grid.drags.size(), 2u);
    EXPECT_EQ(grid.inputs.state.selectedItemIDs.size(), 1u) << "an unselected item becomes the selection";
    EXPECT_EQ(grid.drags[1]->property("suggestedName").toString(), grid.inputs.state.itemsInput.items()[8].title);
}

TEST(LegacyMediaGridView, OnlyRowsNearTheViewportHaveCellsAndAFarTargetIsCentred)
{
    GridFixture grid(100000);
    const std::size_t built = grid.view.cells().size();
    EXPECT_LT(built, 200u);
    grid.inputs.scrollTargetItemID = rowTestID(50000);
    grid.update();
    const std::int64_t row = 50000 / grid.view.columnCount();
    // The middle of the target row in viewport coordinates: its position in the content less the
    // scroll offset.
    const double middle = grid.view.rowTop(row) + grid.view.rowHeight() / 2 - grid.view.verticalScrollBar()->value();
    EXPECT_NEAR(middle, grid.view.viewport()->height() / 2.0, 1);
    // The rows in view and a viewport either way.
    EXPECT_LE(grid.view.cells().size(), 2 * built);
    EXPECT_TRUE(grid.view.cells().contains(50000));
    // The view withdraws a reached target through its binding, which is seen here once pending
    // events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.inputs.scrollTargetItemID, std::nullopt);

    // Moves the clock on from the jump to the target before the next scroll.
    grid.now += std::chrono::seconds(1);
    // Stops 16 above row 1000, so that row is the first whose top is not above the viewport, and
    // its first item becomes the anchor.
    grid.view.verticalScrollBar()->setValue(static_cast<int>(grid.view.rowTop(1000) - 16));
    EXPECT_EQ(grid.inputs.visibleAnchorItemID, rowTestID(static_cast<int>(1000 * grid.view.columnCount())));
    EXPECT_FALSE(grid.viewport.snapshot().visible.empty());
    // The demand lives in the priority object shared with the loader, so a view that goes away has
    // to take its own entries back.
    grid.view.withdrawViewportDemand();
    EXPECT_TRUE(grid.viewport.snapshot().visible.empty());
}

TEST(LegacyMediaGridView, TheMenuOffersExportAndKnowsTheSelection)
{
    GridFixture grid(10);
    grid.inputs.state.selectedItemIDs = std::unordered_set<Uuid>{rowTestID(1), rowTestID(2)};
    grid.update();
    // The caller owns the returned menu.
    std::unique_ptr<QMenu> menu(grid.view.itemContextMenu(2));
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Export Media\u2026")));
    EXPECT_TRUE(texts.contains("Copy Pathnames"));
}

} // namespace

#include "diagnostics/PerformanceDiagnostics.h"
#include "grid/MediaListView.h"

namespace {

// Looks through the aggregates of the shared diagnostics object. They outlive the views, so this
// can be asked after those are gone.
bool recorded(const QString &name)
{
    const auto snapshot = PerformanceDiagnostics::shared().snapshot();
    return std::any_of(snapshot.aggregates.begin(), snapshot.aggregates.end(),
                       [&](const PerformanceDiagnostics::AggregateEntry &entry) { return entry.name == name; });
}

TEST(LegacyMediaGridView, ScrollsToTargetsAreTimedWhileDiagnosticsAreOn)
{
    // Set before the views are built and cleared after the block has destroyed them, so that the
    // setting covers their whole life and does not reach later tests.
    qputenv("PONDLARK_PERF_DIAGNOSTICS", "1");
    {
        GridFixture grid(1200);
        grid.inputs.scrollTargetItemID = rowTestID(185);
        grid.update();
        ThumbnailViewportPriority viewport;
        MediaListView list(nullptr, &grid.loader, &viewport);
        MediaListInputs inputs;
        inputs.state.itemsInput = grid.inputs.state.itemsInput;
        // The list gets its items first and the target in a second call, so the target is the only
        // change in that call.
        list.setInputs(inputs);
        inputs.scrollTargetItemID = rowTestID(9999);
        list.setInputs(inputs);
    }
    qunsetenv("PONDLARK_PERF_DIAGNOSTICS");
    EXPECT_TRUE(recorded(QStringLiteral("browser.gridScrollToTargetRow")));
    EXPECT_TRUE(recorded(QStringLiteral("browser.listScrollToTarget"))) << "recorded also for a target that is no row";
}

} // namespace
