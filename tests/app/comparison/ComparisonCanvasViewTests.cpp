// A comparison pane takes every value of its description and draws the image at its viewport.
#include "comparison/views/ComparisonCanvasView.h"

#include "comparison/views/ImageComparisonKeyboardCapture.h"
#include "platform/UndoManager.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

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
    auto undo = std::make_unique<UndoManager>();

    ImageComparisonCanvas canvas{image, ImageComparisonViewport(2, {0, 0}), undo.get(),
                                 [&](const ImageComparisonViewport &viewport) { reported = viewport; },
                                 [&] { ++activations; }};
    canvas.updateView(view);
    EXPECT_EQ(view.viewport, ImageComparisonViewport(2, {0, 0}));
    ASSERT_TRUE(view.image);
    EXPECT_EQ(view.image->size(), image.size());
    EXPECT_EQ(view.comparisonUndoManager, undo.get());
    view.onActivate();
    view.onViewport(ImageComparisonViewport(3));
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(reported, ImageComparisonViewport(3));

    // Zoom 2 from the top-left corner fills the pane with the image's upper-left part.
    QImage drawn = view.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(790, 790), QColor(Qt::red));

    undo.reset();
    EXPECT_FALSE(view.comparisonUndoManager);
    canvas = ImageComparisonCanvas{};
    canvas.updateView(view);
    // Without actions the pane still calls something harmless.
    view.onActivate();
    view.onViewport({});
    drawn = view.grab().toImage();
    EXPECT_EQ(drawn.pixel(400, 400), qRgb(23, 23, 23));
}

// A canvas of 800 × 800 showing a 4000 × 3000 image, reporting every viewport it computes.
struct CanvasFixture {
    ComparisonCanvasView view;
    std::vector<ImageComparisonViewport> reported;
    int activations = 0;

    explicit CanvasFixture(ImageComparisonViewport viewport = {}, bool withImage = true)
    {
        view.resize(800, 800);
        std::optional<QImage> image;
        if (withImage)
            image = QImage(4000, 3000, QImage::Format_RGB32);
        ImageComparisonCanvas{image, viewport, nullptr,
                              [this](const ImageComparisonViewport &next) { reported.push_back(next); },
                              [this] { ++activations; }}
            .updateView(view);
    }
    void mouse(QEvent::Type type, QPointF at)
    {
        QMouseEvent event(type, at, view.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }
    void wheel(QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWheelEvent event(QPointF(400, 400), view.mapToGlobal(QPointF(400, 400)), pixels, angle, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    }
    void pinch(double value)
    {
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(400, 400),
                                  QPointF(400, 400), view.mapToGlobal(QPointF(400, 400)), value, QPointF());
        QApplication::sendEvent(&view, &event);
    }
};

TEST(ComparisonCanvasViewTests, DragsWheelsAndPinchesReportViewports)
{
    // A drag follows the pointer from the viewport at mouse-down; back at its start it restores.
    CanvasFixture drag(ImageComparisonViewport(2));
    drag.mouse(QEvent::MouseButtonPress, {400, 400});
    EXPECT_EQ(drag.activations, 1);
    drag.mouse(QEvent::MouseMove, {500, 400});
    ASSERT_EQ(drag.reported.size(), 1u);
    EXPECT_EQ(drag.reported.back().center(), (ImageComparisonPoint{0.4375, 0.5}));
    drag.mouse(QEvent::MouseMove, {400, 400});
    EXPECT_EQ(drag.reported.back(), ImageComparisonViewport(2));
    drag.mouse(QEvent::MouseButtonRelease, {400, 400});
    drag.mouse(QEvent::MouseMove, {700, 700});
    EXPECT_EQ(drag.reported.size(), 2u) << "no drag after mouse-up";

    // Without an image a drag or a wheel does nothing.
    CanvasFixture empty({}, false);
    empty.mouse(QEvent::MouseButtonPress, {400, 400});
    empty.mouse(QEvent::MouseMove, {500, 400});
    empty.wheel({}, {0, 120});
    EXPECT_TRUE(empty.reported.empty());
    EXPECT_EQ(empty.activations, 1);

    // A line wheel pans twelve points a line, a trackpad by its pixels; a fitting axis stays centred.
    CanvasFixture lines(ImageComparisonViewport(2));
    lines.wheel({}, {120, 120});
    EXPECT_EQ(lines.reported.back().center(), (ImageComparisonPoint{(800.0 - 12) / 1600, (600.0 - 12) / 1200}));
    CanvasFixture pixels(ImageComparisonViewport(2));
    pixels.wheel({12, 12}, {120, 120});
    EXPECT_EQ(pixels.reported.back(), lines.reported.back());
    CanvasFixture fitted;
    fitted.wheel({40, 40}, {});
    EXPECT_EQ(fitted.reported.back(), ImageComparisonViewport());

    // Alt zooms about the centre, clamped; X11 may report it as a horizontal turn.
    CanvasFixture top(ImageComparisonViewport(16, {0.2, 0.3}));
    top.wheel({}, {0, 1200}, Qt::AltModifier);
    EXPECT_EQ(top.reported.back(), ImageComparisonViewport(16, {0.2, 0.3}));
    CanvasFixture bottom;
    bottom.wheel({}, {0, -1200}, Qt::AltModifier);
    EXPECT_EQ(bottom.reported.back(), ImageComparisonViewport());
    CanvasFixture sideways;
    sideways.wheel({}, {1200, 0}, Qt::AltModifier);
    EXPECT_GT(sideways.reported.back().zoom(), 1);
    EXPECT_EQ(sideways.reported.back().center(), (ImageComparisonPoint{0.5, 0.5}));

    // A pinch multiplies the zoom by one plus its value; -1 changes nothing but still reports.
    CanvasFixture pinch(ImageComparisonViewport(2));
    pinch.pinch(0.5);
    EXPECT_EQ(pinch.reported.back().zoom(), 3);
    pinch.pinch(-1);
    EXPECT_EQ(pinch.reported.size(), 2u);
    EXPECT_EQ(pinch.reported.back().zoom(), 3);
    EXPECT_EQ(pinch.activations, 2);
}

// A shown, active window holding a canvas and a line edit, with its capture recording.
struct CaptureFixture {
    QWidget window;
    ComparisonCanvasView *canvas = new ComparisonCanvasView(&window);
    QLineEdit *field = new QLineEdit(&window);
    ImageComparisonKeyboardCapture *capture = new ImageComparisonKeyboardCapture(&window);
    std::vector<ImageComparisonKeyAction> actions;
    int releases = 0;

    CaptureFixture()
    {
        window.resize(400, 300);
        field->move(0, 250);
        capture->onAction = [this](const ImageComparisonKeyAction &action) { actions.push_back(action); };
        capture->onRelease = [this] { ++releases; };
        window.show();
        QApplication::setActiveWindow(&window);
        canvas->setFocus();
    }
    bool press(QWidget *to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
        event.ignore();
        QApplication::sendEvent(to, &event);
        return event.isAccepted();
    }
    void release(QWidget *to, int key, bool repeat = false)
    {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(to, &event);
    }
};

TEST(ComparisonCanvasViewTests, TheCaptureTakesThisWindowsKeysOnly)
{
    CaptureFixture fixture;
    if (QApplication::activeWindow() != &fixture.window)
        GTEST_SKIP() << "the platform gives no active window";
    using Kind = ImageComparisonKeyAction::Kind;
    fixture.press(fixture.canvas, Qt::Key_Right);
    fixture.press(fixture.canvas, Qt::Key_3);
    ASSERT_EQ(fixture.actions.size(), 2u);
    EXPECT_EQ(fixture.actions[0].kind, Kind::next);
    EXPECT_EQ(fixture.actions[1], (ImageComparisonKeyAction{Kind::rate, 3}));

    // Typing in a field, or a held modifier, passes on.
    fixture.field->setFocus();
    fixture.press(fixture.field, Qt::Key_3);
    fixture.canvas->setFocus();
    fixture.press(fixture.canvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(fixture.actions.size(), 2u);

    // Space: the first press acts, repeats pass, the true release and deactivation release.
    fixture.press(fixture.canvas, Qt::Key_Space);
    fixture.release(fixture.canvas, Qt::Key_Space, true);
    fixture.press(fixture.canvas, Qt::Key_Space, Qt::NoModifier, true);
    EXPECT_EQ(fixture.actions.size(), 3u);
    EXPECT_EQ(fixture.releases, 0);
    fixture.release(fixture.canvas, Qt::Key_Space);
    EXPECT_GE(fixture.releases, 1);
    const int released = fixture.releases;
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&fixture.window, &deactivate);
    EXPECT_EQ(fixture.releases, released + 1);

    // Another window's keys are left alone.
    QWidget other;
    auto *otherCanvas = new ComparisonCanvasView(&other);
    other.show();
    fixture.press(otherCanvas, Qt::Key_Right);
    EXPECT_EQ(fixture.actions.size(), 3u);
}

} // namespace
} // namespace pondlark
