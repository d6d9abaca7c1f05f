// The panel divider: the travel snaps by its step, the width stays within the limits (the maximum
// winning over the minimum), and a drag reports its final width and commits exactly once.
#include "grid/SplitResizeHandle.h"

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

} // namespace
} // namespace pondlark
