// The grid arithmetic with its worked examples: columns, cell sizes, text lines, frames, hit tests
// at the cell edges, visible ranges, centred offsets, and the layout's prepare and invalidation.
#include "grid/MediaGridLayout.h"
#include "grid/MediaGridMetrics.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

MediaGridMetrics metrics(double t, double width, bool names = true, std::int64_t fields = 0, std::int64_t count = 10)
{
    return MediaGridMetrics{t, names, fields, count, width};
}

TEST(MediaGridMetrics, ColumnsCellsAndLinesFollowTheWorkedExamples)
{
    struct Case {
        double t;
        double width;
        bool names;
        std::int64_t fields;
        std::int64_t columns;
        double cellWidth;
        std::int64_t lines;
        double cellHeight;
    };
    for (const Case &c : {
             Case{160, 800, true, 0, 4, 180, 2, 176},
             Case{80, 800, true, 0, 7, 96, 1, 94},
             Case{80, 800, false, 0, 7, 96, 0, 72},  // no text block at all
             Case{139, 800, true, 0, 4, 180, 1, 138.25},
             Case{140, 800, true, 0, 4, 180, 2, 161}, // the status line's room from 140 on
             Case{160, 800, false, 3, 4, 180, 3, 120 + 12 + 66},
             Case{160, 800, true, 2, 4, 180, 3, 120 + 12 + 66},
             Case{160, 203, true, 0, 1, 172, 2, 176},  // narrower than t + 44: one column of t + 12
             Case{160, 0, true, 0, 1, 172, 2, 176},
             Case{160, 204, true, 0, 1, 172, 2, 176},  // t + 44 fits one column exactly
             Case{160, 392, true, 0, 2, 172, 2, 176},  // 2 × (t + 28) = W − 16
         }) {
        const MediaGridMetrics m = metrics(c.t, c.width, c.names, c.fields);
        EXPECT_EQ(m.columnCount(), c.columns) << c.t << " " << c.width;
        EXPECT_EQ(m.cellWidth(), c.cellWidth) << c.t << " " << c.width;
        EXPECT_EQ(m.textLineCount(), c.lines) << c.t << " " << c.names << " " << c.fields;
        EXPECT_DOUBLE_EQ(m.cellHeight(), c.cellHeight) << c.t << " " << c.names << " " << c.fields;
    }
}

TEST(MediaGridMetrics, FramesRowsAndContentHeight)
{
    const MediaGridMetrics m = metrics(160, 800);
    for (std::int64_t column = 0; column < 4; ++column)
        EXPECT_EQ(m.itemFrame(column).x(), 16 + 196 * double(column));
    EXPECT_EQ(m.itemFrame(4), QRectF(16, 208, 180, 176));
    EXPECT_EQ(m.contentHeight(), 592);
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.rowIndex(0), 0);       // the top margin belongs to the first row
    EXPECT_EQ(m.rowIndex(207.9), 0);   // the gap below a row still counts as that row
    EXPECT_EQ(m.rowIndex(208), 1);
    EXPECT_EQ(m.rowIndex(1e12), 2);    // below the content: the last row
    EXPECT_EQ(m.visibleRowCount(760), 5);
    EXPECT_EQ(m.visibleRowCount(0), 1);
}

TEST(MediaGridMetrics, HitTestsBelongToCellsUpToTheirRightAndBottomEdges)
{
    const MediaGridMetrics m = metrics(160, 800);
    struct Case {
        QPointF point;
        std::optional<std::int64_t> index;
    };
    for (const Case &c : {
             Case{{16, 16}, 0},
             Case{{196, 20}, 0},         // the right edge
             Case{{197, 20}, std::nullopt}, // the gap
             Case{{20, 192}, 0},         // the bottom edge
             Case{{20, 193}, std::nullopt},
             Case{{15.9, 20}, std::nullopt}, // the left margin
             Case{{20, 15.9}, std::nullopt}, // the top margin
             Case{{212, 208}, 5},
             Case{{408, 300}, 6},
             Case{{408, 400}, std::nullopt}, // the last row holds items 8 and 9 only...
             Case{{216, 420}, 9},
             Case{{420, 420}, std::nullopt}, // ...so right of the last item nothing is hit
             Case{{790, 20}, std::nullopt},  // the right margin
             Case{{20, 1e9}, std::nullopt},
         })
        EXPECT_EQ(m.itemIndex(c.point), c.index) << c.point.x() << "," << c.point.y();
}

TEST(MediaGridMetrics, VisibleRangesCoverWholeRowsAndClampToTheContent)
{
    const MediaGridMetrics m = metrics(160, 800, true, 0, 10);
    EXPECT_EQ(m.visibleIndexRange(QRectF(0, 0, 800, 100)), (MediaGridIndexRange{0, 4}));
    EXPECT_EQ(m.visibleIndexRange(QRectF(600, 200, 10, 10)), (MediaGridIndexRange{0, 8}));
    EXPECT_EQ(m.visibleIndexRange(QRectF(0, 5000, 800, 100)), (MediaGridIndexRange{8, 10}));

    MediaGridLayout layout;
    layout.itemCount = 10;
    layout.prepareLayout(QSizeF(800, 760));
    // A rect below the content gives the last row, whose frames then do not intersect it.
    EXPECT_TRUE(layout.layoutAttributesForElementsInRect(QRectF(0, 5000, 800, 100)).empty());
    const auto attributes = layout.layoutAttributesForElementsInRect(QRectF(0, 0, 300, 300));
    ASSERT_EQ(attributes.size(), 4u); // rows 0 and 1, columns 0 and 1 only
    EXPECT_EQ(attributes[2], (MediaGridLayoutAttributes{4, QRectF(16, 208, 180, 176)}));
    EXPECT_FALSE(layout.layoutAttributesForItem(10));
    EXPECT_FALSE(layout.layoutAttributesForItem(-1));
}

TEST(MediaGridMetrics, CentredOffsetsStayWithinTheContent)
{
    const MediaGridMetrics m = metrics(160, 800, true, 0, 400); // 100 rows
    const double height = 760;
    EXPECT_EQ(m.centeredScrollOffset(0, height), 0);
    EXPECT_EQ(m.centeredScrollOffset(399, height), m.contentHeight() - height);
    EXPECT_EQ(m.centeredScrollOffset(10000, height), m.contentHeight() - height);
    // Row 20: its middle, 16 + 20 × 192 + 88, at the middle of the viewport.
    EXPECT_EQ(m.centeredScrollOffset(80, height), 16 + 20 * 192 + 88 - 380);
    EXPECT_EQ(metrics(160, 800, true, 0, 4).centeredScrollOffset(3, 5000), 0); // a tall viewport
}

TEST(MediaGridMetrics, NoItemsMeansNoRowsNoHitsAndAViewportHighDocument)
{
    const MediaGridMetrics m = metrics(160, 800, true, 0, 0);
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.contentHeight(), 16);
    EXPECT_TRUE(m.visibleIndexRange(QRectF(0, 0, 800, 800)).empty());
    EXPECT_FALSE(m.itemIndex(QPointF(20, 20)));
    EXPECT_EQ(m.centeredScrollOffset(0, 700), 0);
    EXPECT_EQ(m.rowIndex(500), 0);

    MediaGridLayout layout;
    layout.prepareLayout(QSizeF(800, 700));
    EXPECT_EQ(layout.collectionViewContentSize(), QSizeF(800, 700));
    EXPECT_TRUE(layout.layoutAttributesForElementsInRect(QRectF(0, 0, 800, 700)).empty());
}

TEST(MediaGridLayout, PreparesFromTheViewportAndInvalidatesOnResizeOnly)
{
    MediaGridLayout layout;
    EXPECT_EQ(layout.metrics(), (MediaGridMetrics{160, true, 0, 0, 800}));
    layout.thumbnailSize = 80;
    layout.itemCount = 100;
    layout.prepareLayout(QSizeF(1180, 760));
    EXPECT_EQ(layout.prepareCount(), 1);
    EXPECT_EQ(layout.metrics(), (MediaGridMetrics{80, true, 0, 100, 1180}));
    EXPECT_EQ(layout.lastPreparedSize(), QSizeF(1180, 760));
    // A zero width keeps the known width; the height is always taken.
    layout.prepareLayout(QSizeF(0, 500));
    EXPECT_EQ(layout.availableWidth(), 1180);
    EXPECT_EQ(layout.viewportHeight(), 500);
    EXPECT_FALSE(layout.shouldInvalidateLayoutForBoundsChange(QSizeF(1180, 500)));
    EXPECT_TRUE(layout.shouldInvalidateLayoutForBoundsChange(QSizeF(1180, 501)));
    EXPECT_TRUE(layout.shouldInvalidateLayoutForBoundsChange(QSizeF(1000, 500)));
}

} // namespace
} // namespace pondlark
