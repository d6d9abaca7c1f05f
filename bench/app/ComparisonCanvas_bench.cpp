// A drag over a 4096-pixel image at zoom 16 in a comparison canvas: each step's pan and paint,
// beside a bare QPainter::drawImage of the same rectangle into an image of the canvas's size, in
// the same run. The drag rows report p95 of the per-step time.
#include "QtBenchmarkMain.h"
#include "SamplePercentile.h"
#include "comparison/views/ComparisonCanvasView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace pondlark {
namespace {

// The low bytes of x, y and their xor vary from pixel to pixel, so no large area is one flat
// colour.
QImage largeImage()
{
    QImage image(4096, 3072, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
    }
    return image;
}

// One press before the loop starts the drag and no release follows, so each move in the loop
// arrives with the left button still held.
void BM_ComparisonCanvasDragAtZoom16(benchmark::State &state)
{
    // Static because the library may call this function several times while it settles on an
    // iteration count; the 12-megapixel image is then built once, outside the timed loop.
    static const QImage image = largeImage();
    ComparisonCanvasView view;
    view.resize(900, 700);
    ImageComparisonCanvas{image, ImageComparisonViewport(16), nullptr, {}, {}}.updateView(view);
    QImage target(view.size(), QImage::Format_RGB32);
    std::vector<double> steps;
    int x = 0;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(450, 350), QPointF(450, 350), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // x stays within 0 to 399: it climbs by 7 up to 399, then 406 % 400 gives 6, so about one
        // step in 57 jumps back by 393 pixels.
        x = (x + 7) % 400;
        QMouseEvent move(QEvent::MouseMove, QPointF(450 + x, 350), QPointF(450 + x, 350), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        // render() paints at once, so the paint falls inside the step's time instead of waiting
        // for a later paint event.
        view.render(&target);
        steps.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["p95_us"] = bench::percentile95(steps);
}

void BM_BareDrawImageOfTheSameRectangle(benchmark::State &state)
{
    static const QImage image = largeImage();
    QImage target(900, 700, QImage::Format_RGB32);
    // The same zoom and the same 900 by 700 area as the canvas benchmark, but without a pan: the
    // rectangle stays the same in every step.
    const ImageComparisonRect rect = ImageComparisonViewport(16).imageRect(image.width(), image.height(), 900, 700);
    std::vector<double> steps;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect.x, rect.y, rect.width, rect.height), image);
        // Ending the painter before the clock is read keeps any work it finishes there inside the
        // measured time.
        painter.end();
        steps.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["p95_us"] = bench::percentile95(steps);
}

BENCHMARK(BM_ComparisonCanvasDragAtZoom16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareDrawImageOfTheSameRectangle)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    // Both variables are set before the application object exists, because Qt picks its platform
    // plugin while constructing it.
    qputenv("PONDLARK_TEST_HOST", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
