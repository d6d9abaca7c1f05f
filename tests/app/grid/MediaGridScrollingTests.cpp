// Scroll requests applied once per serial (also one that came before the grid had a height),
// reported even for an item not shown; the visible anchor at row edges and under a fake clock;
// and the thumbnail demand and preheat following items, rows and accessible originals.
#include "grid/MediaGridController.h"

#include "app/grid/GridFixtures.h"
#include "thumbnails/ThumbnailViewportPriority.h"

#include <QScrollBar>
#include <gtest/gtest.h>

#include <algorithm>

namespace pondlark {
namespace {

using testing::gridItems;
using testing::stateWith;

struct Handled {
    std::int64_t serial;
    Uuid item;
};

MediaGridActions recording(std::vector<Handled> &handled)
{
    MediaGridActions actions;
    actions.scrollRequestHandled = [&handled](std::int64_t serial, const Uuid &item) { handled.push_back({serial, item}); };
    return actions;
}

TEST(MediaGridScrolling, ARequestBeforeLayoutAppliesOnceAtTheFirstHeight)
{
    MediaGridController controller; // not shown yet: no height
    const auto items = gridItems(400);
    std::vector<Handled> handled;
    MediaGridState state = stateWith(items);
    state.scrollRequest = MediaGridScrollRequest{1, items[200].id};
    controller.update(state, recording(handled));
    testing::processPendingEvents();
    EXPECT_TRUE(controller.pendingScrollRequest());
    EXPECT_TRUE(handled.empty());

    controller.collectionView()->resize(1180, 760);
    controller.collectionView()->show();
    testing::processPendingEvents();
    const double height = controller.collectionView()->bounds().height();
    EXPECT_EQ(controller.collectionView()->verticalScrollBar()->value(),
              std::lround(controller.currentMetrics().centeredScrollOffset(200, height)));
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].serial, 1);
    EXPECT_EQ(handled[0].item, items[200].id);
}

TEST(MediaGridScrolling, OneSerialScrollsOnceAndANewSerialScrollsAgain)
{
    testing::ShownGrid grid;
    const auto items = gridItems(400);
    std::vector<Handled> handled;
    MediaGridState state = stateWith(items);
    state.scrollRequest = MediaGridScrollRequest{5, items[300].id};
    grid.controller.update(state, recording(handled));
    EXPECT_GT(grid.scrollOffset(), 0);
    grid.controller.collectionView()->scrollToOffset(0);
    for (int update = 0; update < 10; ++update)
        grid.controller.update(state, recording(handled));
    testing::processPendingEvents();
    EXPECT_EQ(grid.scrollOffset(), 0);
    EXPECT_EQ(handled.size(), 1u);

    state.scrollRequest = MediaGridScrollRequest{6, items[300].id};
    grid.controller.update(state, recording(handled));
    testing::processPendingEvents();
    EXPECT_GT(grid.scrollOffset(), 0);
    EXPECT_EQ(handled.size(), 2u);

    // An item not displayed scrolls nothing but is reported, so the window clears its target.
    const int before = grid.scrollOffset();
    const Uuid unknown = Uuid::random();
    state.scrollRequest = MediaGridScrollRequest{7, unknown};
    grid.controller.update(state, recording(handled));
    testing::processPendingEvents();
    EXPECT_EQ(grid.scrollOffset(), before);
    ASSERT_EQ(handled.size(), 3u);
    EXPECT_EQ(handled[2].item, unknown);
}

TEST(MediaGridScrolling, ARequestForItemFiftyThousandCentresItsRowAndTheEndsStayInTheContent)
{
    testing::ShownGrid grid;
    const auto items = gridItems(100'000);
    MediaGridState state = stateWith(items);
    state.scrollRequest = MediaGridScrollRequest{1, items[50'000].id};
    grid.controller.update(state, {});
    const MediaGridMetrics metrics = grid.controller.currentMetrics();
    const double height = grid.controller.collectionView()->bounds().height();
    const QRectF frame = metrics.itemFrame(50'000);
    EXPECT_NEAR(grid.scrollOffset() + height / 2, frame.center().y(), 1);

    state.scrollRequest = MediaGridScrollRequest{2, items.front().id};
    grid.controller.update(state, {});
    EXPECT_EQ(grid.scrollOffset(), 0);
    state.scrollRequest = MediaGridScrollRequest{3, items.back().id};
    grid.controller.update(state, {});
    EXPECT_LE(grid.scrollOffset(), metrics.contentHeight() - height + 1);
    EXPECT_EQ(grid.scrollOffset(), grid.controller.collectionView()->verticalScrollBar()->maximum());
}

TEST(MediaGridScrolling, AnAlignedRowTopAnchorsThatRowAndOnePointLowerTheNext)
{
    testing::ShownGrid grid;
    const auto items = gridItems(400);
    grid.controller.update(stateWith(items), {});
    const MediaGridMetrics metrics = grid.controller.currentMetrics();
    const std::int64_t columns = metrics.columnCount();
    const double rowTop = metrics.itemFrame(3 * columns).y();
    grid.controller.collectionView()->scrollToOffset(rowTop);
    EXPECT_EQ(grid.controller.visibleAnchorItemID(), items[std::size_t(3 * columns)].id);
    grid.controller.collectionView()->scrollToOffset(rowTop + 1);
    EXPECT_EQ(grid.controller.visibleAnchorItemID(), items[std::size_t(4 * columns)].id);
}

TEST(MediaGridScrolling, TheAnchorIsReportedAtMostOncePerIntervalAndTheLastOneLast)
{
    testing::ShownGrid grid;
    auto now = MediaGridController::Clock::time_point(std::chrono::seconds(1000));
    grid.controller.setClock([&] { return now; });
    const auto items = gridItems(400);
    std::vector<Uuid> anchors;
    MediaGridActions actions;
    actions.setVisibleAnchor = [&](const Uuid &item) { anchors.push_back(item); };
    grid.controller.update(stateWith(items), actions);
    testing::processPendingEvents(); // the first report comes on the next turn
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_EQ(anchors[0], items[0].id);

    const MediaGridMetrics metrics = grid.controller.currentMetrics();
    const auto rowOffset = [&](int row) { return metrics.itemFrame(row * metrics.columnCount()).y(); };
    now += std::chrono::milliseconds(10);
    grid.controller.collectionView()->scrollToOffset(rowOffset(2));
    now += std::chrono::milliseconds(10);
    grid.controller.collectionView()->scrollToOffset(rowOffset(5));
    // Looked at before any event is handled: the throttle's own timer runs on real time, which a
    // loaded machine may let pass while events are handled.
    EXPECT_EQ(anchors.size(), 1u); // 0.08 seconds have not passed since the first report
    EXPECT_TRUE(grid.controller.anchorTimerPending());
    now += std::chrono::milliseconds(70);
    ASSERT_TRUE(testing::waitFor([&] { return anchors.size() == 2; }));
    EXPECT_EQ(anchors[1], items[std::size_t(5 * metrics.columnCount())].id);

    // Back where the last report was: nothing new.
    now += std::chrono::seconds(1);
    grid.controller.collectionView()->scrollToOffset(rowOffset(5));
    testing::processPendingEvents();
    EXPECT_EQ(anchors.size(), 2u);
}

bool demandHolds(const Uuid &id)
{
    const auto snapshot = ThumbnailViewportPriority::shared().snapshot();
    const QUuid wanted = QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(id.bytes().data()), 16));
    return std::find(snapshot.visible.begin(), snapshot.visible.end(), wanted) != snapshot.visible.end() ||
           std::find(snapshot.nearby.begin(), snapshot.nearby.end(), wanted) != snapshot.nearby.end();
}

TEST(MediaGridScrolling, TheDemandFollowsTheRowsAndEmptyingRemovesIt)
{
    testing::ShownGrid grid;
    const auto items = gridItems(400);
    MediaGridState state = stateWith(items);
    grid.controller.update(state, {});
    const MediaGridMetrics metrics = grid.controller.currentMetrics();
    const std::int64_t columns = metrics.columnCount();
    const std::int64_t visibleRows = metrics.visibleRowCount(760);
    EXPECT_TRUE(demandHolds(items[0].id));
    // One row beyond those the viewport can touch is nearby; the one after is not asked for.
    EXPECT_TRUE(demandHolds(items[std::size_t((visibleRows + 1) * columns - 1)].id));
    EXPECT_FALSE(demandHolds(items[std::size_t((visibleRows + 1) * columns)].id));
    EXPECT_EQ(grid.controller.preheatStartCount(), 1);
    EXPECT_EQ(grid.controller.lastPreheatSignature(),
              QStringLiteral("1|400|0|%1|160.0|0").arg((visibleRows + 1) * columns));

    // A scroll within the same rows refreshes the demand only.
    grid.controller.collectionView()->scrollToOffset(5);
    EXPECT_EQ(grid.controller.preheatStartCount(), 1);
    // A new set of accessible originals restarts the preheat without any scrolling.
    state.originalAccessibleItemIDs = MediaGridItemIDSet(std::unordered_set<Uuid>{items[0].id});
    grid.controller.update(state, {});
    EXPECT_EQ(grid.controller.preheatStartCount(), 2);
    grid.controller.update(state, {});
    EXPECT_EQ(grid.controller.preheatStartCount(), 2);

    grid.controller.update(MediaGridState(), {});
    EXPECT_FALSE(demandHolds(items[0].id));
    EXPECT_FALSE(grid.controller.lastPreheatSignature());

    grid.controller.update(state, {});
    EXPECT_TRUE(demandHolds(items[0].id));
    grid.controller.stop();
    EXPECT_FALSE(demandHolds(items[0].id));
}

} // namespace
} // namespace pondlark
