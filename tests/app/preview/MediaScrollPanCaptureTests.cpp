/*
 * Checks how scrolls over a preview canvas turn into zooms about the pointer or pans of a zoomed
 * image. The static handleScroll is first driven directly with ready-made deltas; real
 * QWheelEvents then go to other widgets of the window, so the path from event to delta is covered
 * as well. Both routes change a MediaImageZoomController, so the checks compare its state before
 * and after. The last tests cover the capture's life in a window: its monitor comes and goes with
 * the window, and clicks never land on it.
 */
#include "preview/MediaScrollPanCapture.h"

#include <QApplication>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace pondlark;

namespace {

using Scroll = MediaScrollPanCapture::Scroll;

// A zoom of a 1000 × 750 canvas showing an image of the same shape, zoomed to scale when above 1.
void prepare(MediaImageZoomController &zoom, double scale, bool available = true)
{
    zoom.setAvailable(true);
    zoom.setViewSize({1000, 750});
    zoom.setImagePixelSize(QSizeF(4000, 3000));
    if (scale > 1)
        zoom.magnifyChanged(scale);
    // The availability under test is set last, so that the sizes and the magnification are applied
    // while the zoom is available.
    zoom.setAvailable(available);
}

TEST(MediaScrollPanCapture, TheScrollTable)
{
    struct Case {
        const char *name;
        Scroll scroll;
        double startScale;
        bool available;
        bool consumed;
        double factor;
        QSizeF pan;
    };
    // In each Scroll the first flag marks trackpad deltas and the second Alt. With Alt a wheel
    // zooms by 1.1 a notch, where part of a notch counts as one and seven count as three (1.1
    // cubed is 1.331); a trackpad needs 40 for the same step, so 20 gives the square root of 1.1.
    // Without Alt a wheel pans 40 a notch, 0.2 being raised to one, while trackpad deltas pan
    // unscaled.
    const Case cases[] = {
        {"alt, one notch", {{0, 1}, false, true}, 1, true, true, 1.1, {0, 0}},
        {"alt, part of a notch", {{0, 0.3}, false, true}, 1, true, true, 1.1, {0, 0}},
        {"alt, seven notches", {{0, 7}, false, true}, 1, true, true, 1.331, {0, 0}},
        {"alt, one notch back", {{0, -1}, false, true}, 2, true, true, 1 / 1.1, {0, 0}},
        {"alt, trackpad 20", {{0, 20}, true, true}, 1, true, true, std::pow(1.1, 0.5), {0, 0}},
        {"alt, trackpad -40", {{0, -40}, true, true}, 2, true, true, 1 / 1.1, {0, 0}},
        {"alt, horizontal only", {{3, 0}, false, true}, 1, true, false, 1, {0, 0}},
        {"alt, unavailable", {{0, 1}, false, true}, 1, false, false, 1, {0, 0}},
        {"fitted", {{0, -2}, false, false}, 1, true, false, 1, {0, 0}},
        {"unavailable", {{0, -2}, false, false}, 2, false, false, 1, {0, 0}},
        {"zoomed, wheel", {{0, -2}, false, false}, 2, true, true, 1, {0, -80}},
        {"zoomed, small wheel", {{0.2, 0}, false, false}, 2, true, true, 1, {40, 0}},
        {"zoomed, trackpad", {{3.5, -1.25}, true, false}, 2, true, true, 1, {3.5, -1.25}},
    };
    for (const Case &c : cases) {
        MediaImageZoomController zoom;
        prepare(zoom, c.startScale, c.available);
        const MediaImageZoom before = zoom.zoom();
        // The pointer sits at the centre of the canvas, so zooming adds no offset and the pan
        // column holds nothing but panning.
        EXPECT_EQ(MediaScrollPanCapture::handleScroll(zoom, c.scroll, {500, 375}, {1000, 750}), c.consumed)
            << c.name;
        EXPECT_NEAR(zoom.zoom().scale / before.scale, c.factor, 1e-4) << c.name;
        EXPECT_EQ(zoom.zoom().offset - before.offset, c.pan) << c.name;
    }
}

TEST(MediaScrollPanCapture, AltZoomsAboutThePointer)
{
    MediaImageZoomController zoom;
    prepare(zoom, 1);
    ASSERT_TRUE(MediaScrollPanCapture::handleScroll(zoom, {{0, 1}, false, true}, {600, 375}, {1000, 750}));
    // The point under the pointer must stay put: 100 from the centre becomes 110 at scale 1.1, so
    // the offset is -10.
    EXPECT_NEAR(zoom.zoom().offset.width(), 100 - 100 * 1.1, 1e-9) << "the anchor is 100 right of the centre";
}

QWheelEvent wheel(QWidget &over, QPoint local, QPoint angle, QPoint pixels = {},
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Angle deltas count 120 to a notch; an empty pixel delta stands for a plain wheel without
    // trackpad data.
    return QWheelEvent(local, over.mapToGlobal(local), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                       false);
}

TEST(MediaScrollPanCapture, WheelEventsOfItsWindowInsideItsBounds)
{
    QWidget window;
    window.resize(1200, 900);
    // The capture lies behind a layer that takes the clicks, as in the preview's canvas.
    MediaScrollPanCapture capture(&window);
    // The window is 1200 × 900, which leaves a strip to the right and below that belongs to the
    // window but not to the capture.
    capture.setGeometry(0, 0, 1000, 750);
    QWidget gestures(&window);
    gestures.setGeometry(0, 0, 1000, 750);
    MediaImageZoomController zoom;
    prepare(zoom, 1);
    capture.setZoom(&zoom);
    window.show();
    ASSERT_TRUE(capture.isMonitoring());

    QWheelEvent alt = wheel(gestures, {500, 375}, {0, 120}, {}, Qt::AltModifier);
    EXPECT_TRUE(QApplication::sendEvent(&gestures, &alt));
    EXPECT_NEAR(zoom.zoom().scale, 1.1, 1e-9);

    // Alt turns the vertical wheel into a horizontal delta; it still zooms.
    QWheelEvent transposed = wheel(gestures, {500, 375}, {120, 0}, {}, Qt::AltModifier);
    QApplication::sendEvent(&gestures, &transposed);
    EXPECT_NEAR(zoom.zoom().scale, 1.21, 1e-9);

    // A high-resolution wheel: three eighths of a notch do nothing, the fourth completes a notch.
    for (int i = 0; i < 3; ++i) {
        // Each event carries 30 of a notch's 120, so the remainder has to be kept between events:
        // the scale stays 1.21 at 90 and becomes 1.331 at 120. handleScroll alone would count each
        // part as a whole notch.
        QWheelEvent part = wheel(gestures, {500, 375}, {0, 30}, {}, Qt::AltModifier);
        EXPECT_TRUE(QApplication::sendEvent(&gestures, &part)) << "part of a notch is taken all the same";
    }
    EXPECT_NEAR(zoom.zoom().scale, 1.21, 1e-9);
    QWheelEvent last = wheel(gestures, {500, 375}, {0, 30}, {}, Qt::AltModifier);
    QApplication::sendEvent(&gestures, &last);
    EXPECT_NEAR(zoom.zoom().scale, 1.331, 1e-9);

    const MediaImageZoom before = zoom.zoom();
    QWheelEvent outside = wheel(window, {1100, 800}, {0, 120}, {}, Qt::AltModifier);
    QApplication::sendEvent(&window, &outside);
    QWidget other;
    other.resize(100, 100);
    other.show();
    // The point (50, 50) would lie inside the capture's bounds if coordinates alone decided, so
    // the window has to be compared too.
    QWheelEvent elsewhere = wheel(other, {50, 50}, {0, 120}, {}, Qt::AltModifier);
    QApplication::sendEvent(&other, &elsewhere);
    EXPECT_EQ(zoom.zoom(), before) << "another window and the space beside the canvas keep their scrolls";

    QWheelEvent pan = wheel(gestures, {500, 375}, {0, -240});
    QApplication::sendEvent(&gestures, &pan);
    EXPECT_EQ(zoom.zoom().offset - before.offset, QSizeF(0, -80));
}

TEST(MediaScrollPanCapture, OneMonitorWhileInAWindow)
{
    // The count is shared by all captures, so the checks are relative to its value at the start.
    const int before = MediaScrollPanCapture::monitorCount();
    QWidget window;
    auto *capture = new MediaScrollPanCapture(&window);
    window.show();
    EXPECT_EQ(MediaScrollPanCapture::monitorCount(), before + 1);
    capture->setParent(nullptr);
    EXPECT_EQ(MediaScrollPanCapture::monitorCount(), before) << "out of the window, no monitor";
    capture->setParent(&window);
    // Qt hides a widget when its parent changes, hence the explicit show; the second show must not
    // register another monitor.
    capture->show();
    capture->show();
    EXPECT_EQ(MediaScrollPanCapture::monitorCount(), before + 1);
    delete capture;
    EXPECT_EQ(MediaScrollPanCapture::monitorCount(), before);
}

TEST(MediaScrollPanCapture, ClicksPassThrough)
{
    QWidget window;
    window.resize(200, 200);
    auto *capture = new MediaScrollPanCapture(&window);
    capture->setGeometry(window.rect());
    window.show();
    // The capture fills the window, so a null child means that hit testing skips it.
    EXPECT_EQ(window.childAt(50, 50), nullptr) << "the capture is never hit";
}

} // namespace
