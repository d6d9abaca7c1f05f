// The panel divider: the travel snaps by its step, the width stays within the limits (the maximum
// winning over the minimum), and a drag reports its final width and commits exactly once.
#include "grid/SplitResizeHandle.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Side = SplitResizeHandle::Side;

TEST(SplitResizeHandle, TravelSnapsByTheStepAndStaysWithinTheLimits)
{
    struct Case {
        double delta;
        Side side;
        double snap;
        double minimum;
        double maximum;
        double expected;
    };
    for (const Case &c : {
             Case{11, Side::trailing, 24, 200, 840, 216},  // under half a step: no change
             Case{12, Side::trailing, 24, 200, 840, 240},  // half a step rounds away from zero
             Case{-12, Side::trailing, 24, 200, 840, 200}, // 192 stops at the minimum
             Case{36, Side::trailing, 24, 200, 840, 264},
             Case{-36, Side::leading, 24, 200, 840, 264},  // a left-hand drag widens a right panel
             Case{5, Side::trailing, 1, 200, 840, 221},    // no snapping at a step of 1
             Case{900, Side::trailing, 24, 200, 840, 840},
             Case{0, Side::trailing, 24, 300, 250, 250},   // the maximum wins
         })
        EXPECT_EQ(SplitResizeHandle::draggedWidth(216, c.delta, c.side, c.minimum, c.maximum, c.snap), c.expected)
            << c.delta;
    EXPECT_EQ(SplitResizeHandle::draggedWidth(216, -12, Side::trailing, 100, 840, 24), 192);
}

TEST(SplitResizeHandle, ADragReportsItsLastWidthAndCommitsOnce)
{
    SplitResizeHandle handle;
    handle.resize(13, 400);
    handle.configure(Side::trailing, 216, 200, 840, 24);
    std::vector<double> changes;
    std::vector<double> commits;
    handle.setOnWidthChange([&](double width) {
        changes.push_back(width);
        // The host's refresh during a drag does not reset the dragged width.
        handle.configure(Side::trailing, 216, 200, 840, 24);
    });
    handle.setOnWidthCommit([&](double width) { commits.push_back(width); });
    handle.show();
    QTest::mousePress(&handle, Qt::LeftButton, {}, QPoint(6, 200));
    for (const int x : {7, 10, 18, 30, 31, 60})
        QTest::mouseMove(&handle, QPoint(x, 200));
    // Moves that do not change the snapped width are not reported.
    EXPECT_LE(changes.size(), 3u);
    QTest::mouseRelease(&handle, Qt::LeftButton, {}, QPoint(60, 200));
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), 264);
    EXPECT_EQ(commits, (std::vector<double>{264}));
    EXPECT_FALSE(handle.isDragging());
}

// A handle on a clock the test steps, in a window of its own.
struct SteppedHandle {
    SplitResizeHandle::Clock::time_point now = SplitResizeHandle::Clock::time_point(std::chrono::seconds(1000));
    SplitResizeHandle handle{[this] { return now; }};
    std::vector<double> changes;
    std::vector<double> commits;
    std::vector<std::string> order;

    SteppedHandle(SplitResizeHandle::Side side, double width, double minimum, double maximum, double snap)
    {
        handle.resize(13, 400);
        handle.configure(side, width, minimum, maximum, snap);
        handle.setOnWidthChange([this](double value) {
            changes.push_back(value);
            order.push_back("change");
        });
        handle.setOnWidthCommit([this](double value) {
            commits.push_back(value);
            order.push_back("commit");
        });
        handle.show();
    }
    void advance(double seconds)
    {
        now += std::chrono::duration_cast<SplitResizeHandle::Clock::duration>(std::chrono::duration<double>(seconds));
    }
    void press(double x) { QTest::mousePress(&handle, Qt::LeftButton, {}, QPoint(int(x), 200)); }
    void move(double x)
    {
        // Fractions of a point travel as they are.
        QMouseEvent event(QEvent::MouseMove, QPointF(x, 200), handle.mapTo(handle.window(), QPointF(x, 200)),
                          handle.mapToGlobal(QPointF(x, 200)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&handle, &event);
    }
    void release(double x) { QTest::mouseRelease(&handle, Qt::LeftButton, {}, QPoint(int(x), 200)); }
};

TEST(SplitResizeHandle, LiveReportsComeAtMostEveryThirtiethOfASecondAndTheLastBeforeTheCommit)
{
    SteppedHandle stepped(SplitResizeHandle::Side::trailing, 300, 200, 840, 1);
    stepped.press(6);
    // The first change of the drag is told at once, the next ones only after the interval.
    stepped.move(10);
    stepped.advance(0.01);
    stepped.move(14);
    stepped.advance(0.01);
    stepped.move(18);
    EXPECT_EQ(stepped.changes, (std::vector<double>{304}));
    EXPECT_EQ(stepped.handle.currentWidth(), 312);
    stepped.advance(0.02);
    stepped.move(20);
    EXPECT_EQ(stepped.changes, (std::vector<double>{304, 314}));
    stepped.advance(0.001);
    stepped.move(26.5);
    stepped.release(26);
    EXPECT_EQ(stepped.changes, (std::vector<double>{304, 314, 320.5}));
    EXPECT_EQ(stepped.commits, (std::vector<double>{320.5}));
    EXPECT_EQ(stepped.order.back(), "commit");
    EXPECT_EQ(stepped.order[stepped.order.size() - 2], "change");
}

TEST(SplitResizeHandle, ClampsAtTheLimitThenStaysSilentAndTheLeadingSideWidensToTheLeft)
{
    SteppedHandle right(SplitResizeHandle::Side::trailing, 390, 200, 400, 24);
    right.press(6);
    right.move(36);
    EXPECT_EQ(right.changes, (std::vector<double>{400}));
    right.advance(1);
    right.move(80);
    right.move(120);
    EXPECT_EQ(right.changes.size(), 1u);
    // A host refresh during the drag takes the new limits but not its width.
    right.handle.configure(SplitResizeHandle::Side::trailing, 250, 200, 500, 24);
    EXPECT_EQ(right.handle.currentWidth(), 400);
    right.move(126);
    EXPECT_EQ(right.handle.currentWidth(), 500);
    right.release(126);
    EXPECT_EQ(right.commits, (std::vector<double>{500}));
    // After the drag the host's width is taken again.
    right.handle.configure(SplitResizeHandle::Side::trailing, 250, 200, 500, 24);
    EXPECT_EQ(right.handle.currentWidth(), 250);

    SteppedHandle left(SplitResizeHandle::Side::leading, 280, 240, 1240, 24);
    left.press(30);
    left.move(6);
    left.release(6);
    EXPECT_EQ(left.commits, (std::vector<double>{304}));

    // A press and release without movement tells the unchanged width once each way.
    SteppedHandle still(SplitResizeHandle::Side::trailing, 216, 200, 840, 24);
    still.press(6);
    still.release(6);
    EXPECT_EQ(still.changes, (std::vector<double>{216}));
    EXPECT_EQ(still.commits, (std::vector<double>{216}));
}

TEST(SplitResizeHandle, TheGripIsCentredAndGoneOnAHandleOfEightPointsOrLess)
{
    const auto grip = SplitResizeHandle::gripRects(QSizeF(13, 30));
    ASSERT_TRUE(grip);
    EXPECT_EQ((*grip)[0], QRectF(3.5, 4, 2, 22));
    EXPECT_EQ((*grip)[1], QRectF(7.5, 4, 2, 22));
    EXPECT_EQ(SplitResizeHandle::gripRects(QSizeF(13, 400))->at(0).height(), 24);
    EXPECT_FALSE(SplitResizeHandle::gripRects(QSizeF(13, 8)));
    EXPECT_FALSE(SplitResizeHandle::gripRects(QSizeF(13, 2)));

    SplitResizeHandle handle;
    EXPECT_EQ(handle.cursor().shape(), Qt::SplitHCursor);
    EXPECT_EQ(handle.sizeHint().width(), 13);
}

} // namespace
} // namespace pondlark
