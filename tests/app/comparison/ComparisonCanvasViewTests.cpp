// A comparison pane takes every value of its description and draws the image at its viewport.
#include "comparison/views/ComparisonCanvasView.h"

#include "platform/UndoManager.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(ComparisonCanvasViewTests, UpdateCopiesTheDescriptionAndHoldsTheUndoManagerWeakly)
{
    ComparisonCanvasView view;
    view.resize(800, 800);
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::red);
    int activations = 0;
    std::optional<ImageComparisonViewport> reported;
    auto undo = std::make_shared<UndoManager>();

    ImageComparisonCanvas canvas{image, ImageComparisonViewport(2, {0, 0}), undo,
                                 [&](const ImageComparisonViewport &viewport) { reported = viewport; },
                                 [&] { ++activations; }};
    canvas.updateView(view);
    EXPECT_EQ(view.viewport, ImageComparisonViewport(2, {0, 0}));
    ASSERT_TRUE(view.image);
    EXPECT_EQ(view.image->size(), image.size());
    EXPECT_EQ(view.comparisonUndoManager.lock(), undo);
    view.onActivate();
    view.onViewport(ImageComparisonViewport(3));
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(reported, ImageComparisonViewport(3));

    // Zoom 2 from the top-left corner fills the pane with the image's upper-left part.
    QImage drawn = view.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(790, 790), QColor(Qt::red));

    canvas = ImageComparisonCanvas{};
    canvas.updateView(view);
    undo.reset();
    EXPECT_TRUE(view.comparisonUndoManager.expired());
    // Without actions the pane still calls something harmless.
    view.onActivate();
    view.onViewport({});
    drawn = view.grab().toImage();
    EXPECT_EQ(drawn.pixel(400, 400), qRgb(23, 23, 23));
}

} // namespace
} // namespace pondlark
