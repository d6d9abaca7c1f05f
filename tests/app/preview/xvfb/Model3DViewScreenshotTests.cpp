// The 3D preview on a virtual X display with Mesa's OpenGL: the GPU's frame of a model against the
// software rasteriser's frame of the same model and camera, after each way of moving the camera.
#include "preview/MediaPreviewViews.h"
#include "support/Screenshots.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace pondlark {
namespace {

using testing::screenshot;
using testing::waitUntil;

// An ASCII STL of the box from (0, 0, 0) to size, two triangles a face, wound outwards.
QByteArray boxModel(QVector3D size)
{
    const auto corner = [&](int index) {
        return QVector3D(index & 1 ? size.x() : 0, index & 2 ? size.y() : 0, index & 4 ? size.z() : 0);
    };
    // Each face's corners counter-clockwise seen from outside.
    const std::array<std::array<int, 4>, 6> faces{{{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}}};
    QByteArray text = "solid box\n";
    const auto vertex = [&](int index) {
        const QVector3D point = corner(index);
        text += "vertex " + QByteArray::number(point.x()) + ' ' + QByteArray::number(point.y()) + ' ' +
                QByteArray::number(point.z()) + '\n';
    };
    for (const auto &face : faces) {
        for (const std::array<int, 3> &triangle : {std::array<int, 3>{face[0], face[1], face[2]},
                                                   std::array<int, 3>{face[0], face[2], face[3]}}) {
            text += "facet normal 0 0 0\nouter loop\n";
            for (int index : triangle)
                vertex(index);
            text += "endloop\nendfacet\n";
        }
    }
    return text + "endsolid box\n";
}

QString writeBox(const testing::TemporaryDirectory &folder, const char *name)
{
    const QString path = QString::fromStdString((folder / name).string());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(boxModel({2, 1, 1.4f}));
    return path;
}

struct Comparison {
    double meanDifference = 0;
    double silhouetteOverlap = 0;
};

const QColor backdrop = QColor::fromRgbF(0.94f, 0.94f, 0.94f);

// Over the centred square both frames share: the mean channel difference, and the intersection
// over union of the pixels that are not the backdrop.
Comparison compare(const QImage &actual, const QImage &expected)
{
    const int side = std::min(actual.width(), actual.height());
    const QRect square((actual.width() - side) / 2, (actual.height() - side) / 2, side, side);
    const auto isModel = [&](QRgb pixel) {
        return std::abs(qRed(pixel) - backdrop.red()) + std::abs(qGreen(pixel) - backdrop.green()) +
                   std::abs(qBlue(pixel) - backdrop.blue()) >
               24;
    };
    double difference = 0;
    int both = 0, either = 0;
    for (int y = square.top(); y <= square.bottom(); ++y) {
        for (int x = square.left(); x <= square.right(); ++x) {
            const QRgb a = actual.pixel(x, y), b = expected.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            both += isModel(a) && isModel(b);
            either += isModel(a) || isModel(b);
        }
    }
    return {difference / (3.0 * side * side), either == 0 ? 0 : double(both) / either};
}

// How far a frame may stray from the software rasteriser's: the GPU's differs in antialiasing and
// rounding along the edges; the software frame shown on the OpenGL surface only in the scaling of
// its texture.
constexpr double gpuMeanDifference = 4;
constexpr double softwareMeanDifference = 1;
constexpr double silhouetteOverlap = 0.95;

// The software frame of the view at the size of actual.
QImage softwareFrame(Media3DModelView &view, const QImage &actual)
{
    QImage software(actual.size(), QImage::Format_RGB32);
    software.setDevicePixelRatio(actual.devicePixelRatio());
    QPainter painter(&software);
    view.paintFrame(painter, view.rect());
    return software;
}

// Fails unless actual matches expected within the tolerance and shows a model; on a mismatch the
// two are saved side by side (actual on the left) as name-actual-expected.png beside the
// screenshots.
void expectAlike(const QImage &shown, const QImage &wanted, double meanDifference, const QString &name)
{
    const QImage actual = shown.convertToFormat(QImage::Format_RGB32);
    const QImage expected = wanted.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(actual.size(), expected.size()) << qPrintable(name);
    const Comparison result = compare(actual, expected);
    // A model must be there to compare: a blank frame on both sides would pass the rest.
    const bool alike = result.meanDifference < meanDifference &&
                       result.silhouetteOverlap > silhouetteOverlap && testing::drawsSomething(actual);
    EXPECT_TRUE(alike) << qPrintable(name) << ": mean difference " << result.meanDifference << " (below "
                       << meanDifference << " wanted), silhouette overlap " << result.silhouetteOverlap
                       << " (above " << silhouetteOverlap << " wanted)";
    if (alike)
        return;
    QImage sideBySide(actual.width() + expected.width(), actual.height(), QImage::Format_RGB32);
    {
        QPainter painter(&sideBySide);
        painter.drawImage(0, 0, actual);
        painter.drawImage(actual.width(), 0, expected);
    }
    const QString folder = qEnvironmentVariable("PONDLARK_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(folder);
    sideBySide.save(QDir(folder).filePath(name + QStringLiteral("-actual-expected.png")));
}

void sendMouse(QWidget &widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

void drag(QWidget &widget, QPoint from, QPoint to, Qt::MouseButton button)
{
    sendMouse(widget, QEvent::MouseButtonPress, from, button, button);
    sendMouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button);
    sendMouse(widget, QEvent::MouseMove, to, Qt::NoButton, button);
    sendMouse(widget, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

TEST(Model3DViewScreenshots, TheGPUFrameMatchesTheSoftwareFrameAfterEveryCameraMove)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    testing::TemporaryDirectory folder;
    const QString path = writeBox(folder, "box.stl");
    Media3DModelView view;
    // Wider than high: the software frame's square sits in the middle of the GPU's wider view.
    view.resize(560, 400);
    view.show();
    view.load(QUrl::fromLocalFile(path));
    ASSERT_TRUE(waitUntil([&] { return view.finishedLoadCount() == 1; }));
    ASSERT_EQ(view.showing(), Media3DModelView::Showing::scene);
    screenshot(view, QStringLiteral("model-3d-opengl"));
    ASSERT_EQ(view.lastDrawing(), Media3DModelView::Drawing::openGL) << "Mesa gives the display OpenGL";

    const QPoint centre = view.rect().center();
    const std::vector<std::pair<const char *, std::function<void()>>> moves{
        {"as framed", [] {}},
        {"orbited", [&] { drag(view, centre, centre + QPoint(70, 25), Qt::LeftButton); }},
        {"dollied in",
         [&] {
             QWheelEvent wheel(QPointF(centre), view.mapToGlobal(QPointF(centre)), QPoint(), QPoint(0, 360),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(&view, &wheel);
         }},
        {"panned", [&] { drag(view, centre, centre + QPoint(-40, 30), Qt::RightButton); }},
    };
    for (const auto &move : moves) {
        const char *name = move.first;
        move.second();
        // Rendering the widget draws its GL canvas afresh, through the current camera.
        const QImage gpu = view.grab().toImage();
        EXPECT_EQ(view.lastDrawing(), Media3DModelView::Drawing::openGL) << name;
        const QString suffix = QString::fromLatin1(name).replace(QLatin1Char(' '), QLatin1Char('-'));
        expectAlike(gpu, softwareFrame(view, gpu), gpuMeanDifference,
                    QStringLiteral("model-3d-gpu-") + suffix);
    }

    // Into another window: the old context goes with its buffers, and the shown scene is uploaded
    // again into the new one.
    QWidget window;
    window.resize(view.size());
    view.setParent(&window);
    view.move(0, 0);
    view.show();
    window.show();
    const QImage moved = screenshot(window, QStringLiteral("model-3d-opengl-moved"));
    const QImage gpu = view.grab().toImage();
    EXPECT_EQ(view.lastDrawing(), Media3DModelView::Drawing::openGL);
    expectAlike(gpu, softwareFrame(view, gpu), gpuMeanDifference, QStringLiteral("model-3d-gpu-moved"));
    EXPECT_TRUE(testing::drawsSomething(moved));
    view.setParent(nullptr);
}

TEST(Model3DViewScreenshots, AModelPastTheGPUBudgetIsDrawnInSoftwareOnTheOpenGLSurface)
{
    testing::TemporaryDirectory folder;
    Media3DModelView view;
    view.resize(320, 240);
    view.show();
    view.load(QUrl::fromLocalFile(writeBox(folder, "fits.stl")));
    ASSERT_TRUE(waitUntil([&] { return view.finishedLoadCount() == 1; }));
    view.grab();
    ASSERT_EQ(view.lastDrawing(), Media3DModelView::Drawing::openGL);

    view.setGPUBudget(0);
    view.load(QUrl::fromLocalFile(writeBox(folder, "too-large.stl")));
    ASSERT_TRUE(waitUntil([&] { return view.finishedLoadCount() == 2; }));
    // On screen first, as a user sees it, then drawn afresh into a grab: the software frame must
    // survive both, whichever paint comes first.
    const QImage onScreen = screenshot(view, QStringLiteral("model-3d-software-on-opengl"));
    EXPECT_EQ(view.lastDrawing(), Media3DModelView::Drawing::software);
    const QImage grabbed = view.grab().toImage();
    EXPECT_EQ(view.lastDrawing(), Media3DModelView::Drawing::software);
    const QImage software = softwareFrame(view, grabbed);
    expectAlike(onScreen, software, softwareMeanDifference, QStringLiteral("model-3d-software-on-screen"));
    expectAlike(grabbed, software, softwareMeanDifference, QStringLiteral("model-3d-software-grabbed"));
}

} // namespace
} // namespace pondlark
