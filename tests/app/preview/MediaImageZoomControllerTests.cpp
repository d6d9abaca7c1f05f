/*
 * Checks the zoom arithmetic of MediaImageZoomController without any widget: commands, drags,
 * pinches and scroll zooms go in, and the scale, offset and published changes are read back. Scale
 * 1 means fitted to the canvas, and offsets and anchor points are measured from the canvas centre.
 * Most tests first make the zoom available with a canvas and a pixel size, since these set the
 * largest scale and how far the image may be moved.
 */
#include "preview/MediaImageZoomController.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace pondlark;

namespace {

// An available zoom of a pixel size in a canvas.
void showImage(MediaImageZoomController &zoom, QSizeF canvas, std::optional<QSizeF> pixels)
{
    zoom.setAvailable(true);
    zoom.setViewSize(canvas);
    zoom.setImagePixelSize(pixels);
}

TEST(MediaImageZoomController, CommandsStepWithinTheBounds)
{
    MediaImageZoomController zoom;
    showImage(zoom, {1000, 750}, QSizeF(4000, 3000));
    zoom.perform(MediaImageZoomCommand::zoomIn);
    // A step multiplies by 1.25, so two steps give 1.5625; the twenty further ones would pass 100
    // without the maximum.
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 1.25);
    zoom.perform(MediaImageZoomCommand::zoomIn);
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 1.5625);
    for (int i = 0; i < 20; ++i)
        zoom.perform(MediaImageZoomCommand::zoomIn);
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 6) << "four times is actual size, six the least maximum";
    zoom.perform(MediaImageZoomCommand::actualSize);
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 4);
    zoom.perform(MediaImageZoomCommand::fit);
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 1);
    zoom.perform(MediaImageZoomCommand::zoomOut);
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 1) << "never smaller than fitted";

    struct Case {
        QSizeF canvas;
        std::optional<QSizeF> pixels;
        double actualSize;
        double maximum;
    };
    // Actual size is image width over canvas width, within limits. For 16000 in 1000 it is 8.192
    // and not 16, as the image counts for 8192 pixels here, and the maximum rises with it. For 500
    // in 1000 it would be 0.5 but is held at 1. An unknown size or an empty canvas gives 1 and 6
    // instead of a division by zero.
    for (const Case &c : {Case{{1000, 750}, QSizeF(16000, 12000), 8.192, 8.192},
                          Case{{1000, 800}, QSizeF(500, 400), 1, 6}, Case{{1000, 750}, std::nullopt, 1, 6},
                          Case{{0, 750}, QSizeF(4000, 3000), 1, 6}}) {
        MediaImageZoomController other;
        showImage(other, c.canvas, c.pixels);
        other.perform(MediaImageZoomCommand::actualSize);
        EXPECT_NEAR(other.zoom().scale, c.actualSize, 1e-9) << c.canvas.width() << " " << c.pixels.has_value();
        EXPECT_NEAR(other.zoom().maximumScale(), c.maximum, 1e-9);
    }
}

TEST(MediaImageZoomController, PublishesOnlyRealChanges)
{
    MediaImageZoomController zoom;
    QSignalSpy changes(&zoom, &MediaImageZoomController::zoomChanged);
    zoom.perform(MediaImageZoomCommand::zoomIn);
    zoom.resetToFit();
    zoom.panBy({10, 10});
    zoom.zoomBy(2, {0, 0});
    EXPECT_EQ(changes.count(), 0) << "an unavailable zoom stays fitted and publishes nothing";
    showImage(zoom, {1000, 750}, QSizeF(1000, 750));
    // Setting up may itself publish, so later counts are taken relative to this one.
    const int shown = changes.count();
    zoom.dragChanged({50, 0});
    zoom.dragEnded();
    EXPECT_EQ(zoom.zoom().offset, QSizeF(0, 0)) << "a fitted drag keeps the image centred";
    zoom.setViewSize({1000, 750});
    EXPECT_EQ(changes.count(), shown + 2) << "the drag's origin was set and cleared, nothing else";
    // A factor of zero or less is ignored altogether: it neither changes the scale nor publishes.
    zoom.zoomBy(0, {0, 0});
    zoom.zoomBy(-1, {0, 0});
    EXPECT_EQ(changes.count(), shown + 2);
}

TEST(MediaImageZoomController, DragsPansAndToggleStayInsideTheBound)
{
    MediaImageZoomController zoom;
    showImage(zoom, {1000, 750}, QSizeF(1000, 750));
    zoom.toggleZoom({250, 0});
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 2);
    // The offset is 250 × (1 − 2) = −250: the image point at 250 moves out to 500 at scale 2, and
    // the offset brings it back to 250.
    EXPECT_EQ(zoom.zoom().offset, QSizeF(-250, 0)) << "the point under the click stays put";
    zoom.dragChanged({-400, 1000});
    // The bound is half of what overhangs the canvas: (2000 − 1000) / 2 = 500 and (1500 − 750) / 2
    // = 375. The drag asks for −650 and 1000.
    EXPECT_EQ(zoom.zoom().offset, QSizeF(-500, 375)) << "held at the bound of ±500 and ±375";
    // Ending the drag drops its origin; otherwise the next one would count from (−250, 0) and
    // arrive at (−150, −75).
    zoom.dragEnded();
    zoom.dragChanged({100, -75});
    EXPECT_EQ(zoom.zoom().offset, QSizeF(-400, 300)) << "the next drag starts where the last ended";
    zoom.dragEnded();
    EXPECT_FALSE(zoom.zoom().panOrigin);

    zoom.setViewSize({600, 450});
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 2) << "a shrinking canvas keeps the scale";
    const QSizeF offset = zoom.zoom().offset;
    EXPECT_LE(std::abs(offset.width()), 300);
    EXPECT_LE(std::abs(offset.height()), 225) << "and pulls the offset inside the new bound";

    zoom.panBy({1000, 0});
    EXPECT_DOUBLE_EQ(zoom.zoom().offset.width(), 300);
    zoom.toggleZoom({0, 0});
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 1) << "the second toggle fits again";
    EXPECT_EQ(zoom.zoom().offset, QSizeF(0, 0));
    zoom.panBy({10, 0});
    EXPECT_EQ(zoom.zoom().offset, QSizeF(0, 0)) << "no pan while fitted";
}

TEST(MediaImageZoomController, PinchAndScrollZoomKeepTheirBase)
{
    MediaImageZoomController zoom;
    showImage(zoom, {1000, 750}, QSizeF(4000, 3000));
    zoom.magnifyChanged(1.5);
    zoom.magnifyChanged(2);
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 2) << "each change multiplies the base, not the last value";
    zoom.magnifyEnded();
    // Ending the pinch made 2 the new base, so 1.5 now gives 3.
    zoom.magnifyChanged(1.5);
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 3);
    zoom.magnifyChanged(100);
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 6);
    zoom.resetToFit();
    zoom.zoomBy(2, {100, 0});
    // A scroll zoom moves the pinch base along with the scale, so a following pinch continues from
    // what is shown.
    EXPECT_DOUBLE_EQ(zoom.zoom().magnifyBaseScale, 2);
    EXPECT_EQ(zoom.zoom().offset, QSizeF(-100, 0));
    zoom.setAvailable(false);
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 1);
    EXPECT_DOUBLE_EQ(zoom.zoom().magnifyBaseScale, 1);
    EXPECT_EQ(zoom.zoom().viewSize, QSizeF(1000, 750)) << "sizes stay";
    zoom.setImagePixelSize(QSizeF(100, 75));
    zoom.setAvailable(true);
    // The image is smaller than the canvas, so the maximum is the least one, 6, and a pinch of 10
    // stops there.
    zoom.magnifyChanged(10);
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 6);
}

} // namespace
