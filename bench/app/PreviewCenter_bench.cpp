// The single-item view with a generated 100-megapixel JPEG and PNG: from the request to the
// first paint of the full-resolution image beside a bare scaled decode of the same file, the
// bytes the view keeps for drawing (the pyramid included), and 200-frame pan and zoom scripts
// drawn at 1920 × 1080 beside an unscaled blit of the same size.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "platform/ImageThumbnailSource.h"
#include "preview/BrowserItemImage.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cmath>

namespace {

using namespace pondlark;

// The picture has 12000 × 8400 = 100.8 million pixels. At the 4 bytes per pixel of RGB32 it takes
// 403.2 million bytes while it is held.
constexpr int imageWidth = 12000;
constexpr int imageHeight = 8400;
// Longest side asked of the bare decode and of the view alike, so that both produce an image of
// the same size. The pan script also takes it as the width of the shown image, which holds because
// the picture is wider than tall.
constexpr int decodedLongSide = 8192;
const QSize screen(1920, 1080);

// Made at the first call and removed with its contents when the process exits normally.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A photograph-like picture: gradients and rings, so that neither encoder has it easy.
const QImage &picture()
{
    // Drawn once, at the first call, then shared by both encoders and the blit until the process
    // ends.
    static const QImage image = [] {
        QImage made(imageWidth, imageHeight, QImage::Format_RGB32);
        QPainter painter(&made);
        QLinearGradient sky(0, 0, imageWidth, imageHeight);
        sky.setColorAt(0, QColor(30, 60, 120));
        sky.setColorAt(1, QColor(230, 180, 90));
        painter.fillRect(made.rect(), sky);
        painter.setPen(QPen(QColor(250, 250, 240, 120), 9));
        // The two multipliers scatter the centres instead of lining them up: ring 1 lies at (7919,
        // 3929), ring 2 at (3838, 7858). Radii grow with the number, up to 1197 × 798 for ring
        // 399, so small and large curves overlap.
        for (int ring = 0; ring < 400; ++ring)
            painter.drawEllipse(QPoint((ring * 7919) % imageWidth, (ring * 104729) % imageHeight), ring * 3, ring * 2);
        return made;
    }();
    return image;
}

// Encodes the picture once per format and hands out the same path afterwards. The returned
// reference points into the hash, where a later insert may move entries, so use it before asking
// for a new format.
const QString &file(const char *format)
{
    static QHash<QString, QString> paths;
    const QString key = QString::fromLatin1(format);
    if (!paths.contains(key)) {
        const QString path = folder().filePath(QStringLiteral("large.") + key);
        // JPEG is written at quality 90; -1 leaves PNG at Qt's default compression.
        picture().save(path, format, key == QStringLiteral("jpg") ? 90 : -1);
        paths.insert(key, path);
    }
    return paths[key];
}

// Each call gives a fresh random id, so two items made for the same path are still different
// items.
BrowserItem item(const QString &path)
{
    BrowserItem made;
    made.id = Uuid::random();
    made.title = QFileInfo(path).fileName();
    made.fileURL = QUrl::fromLocalFile(path);
    made.originalStatus = BrowserItemOriginalStatus::available;
    return made;
}

// Both view benchmarks take their inputs from here, so they ask for the same image at the same
// size.
BrowserItemImageInputs fullResolution(const BrowserItem &shown)
{
    return BrowserItemImageInputs::of(shown, decodedLongSide, true, false);
}

// Runs the calling thread's event loop until the condition holds or 120 seconds have passed, so
// that results queued to this thread can arrive. The condition is tested once more at the end, so
// one that comes true in the last pass still counts; it must therefore bear being called
// repeatedly.
bool waitFor(const std::function<bool()> &condition)
{
    const QDeadlineTimer deadline(120000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return condition();
}

void BareScaledDecode(benchmark::State &state, const char *format)
{
    // Fetched before the loop, so that drawing and encoding the picture stay out of the timing.
    const QString &path = file(format);
    // The same allocation limit the view's decode runs under.
    ImageThumbnailSource::allowLargeDecodes();
    for (auto _ : state) {
        QImageReader reader(path);
        // Must be set before read(). For 12000 × 8400 the fit into a square of 8192 gives 8192 ×
        // 5734.
        reader.setScaledSize(reader.size().scaled(decodedLongSide, decodedLongSide, Qt::KeepAspectRatio));
        QImage image = reader.read();
        benchmark::DoNotOptimize(image.bits());
    }
}

// The clock runs from setInputs to the end of the first render. Building the view and loader,
// clearing the cache and tearing down happen while it is paused.
void RequestToFirstFullResolutionPaint(benchmark::State &state, const char *format)
{
    const BrowserItem shown = item(file(format));
    const BrowserItemImageInputs inputs = fullResolution(shown);
    QImage frame(screen, QImage::Format_ARGB32_Premultiplied);
    double keptRatio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every round decodes the file: nothing in memory, nothing in the disk cache (whose
        // write of the last round is let finish first).
        QThreadPool::globalInstance()->waitForDone();
        if (const auto cached = ThumbnailImageLoader::diskCacheURL(BrowserItemImage::originalRequest(inputs)))
            QFile::remove(*cached);
        ThumbnailViewportPriority viewport;
        // A loader made anew each round starts without images from the round before. The view
        // receives it as a raw pointer, so the loader is declared first and outlives the view on
        // the early exit too.
        auto loader = std::make_unique<ThumbnailImageLoader>(4, viewport);
        auto view = std::make_unique<BrowserItemImage>(nullptr, loader.get());
        view->resize(screen);
        state.ResumeTiming();
        view->setInputs(inputs);
        if (!waitFor([&] { return view->shownImage().has_value(); })) {
            state.SkipWithError("the original did not decode");
            break;
        }
        // Paints into the image before returning, with no window shown, so the paint is fully
        // inside the timed part.
        view->render(&frame);
        state.PauseTiming();
        // The pyramid is awaited with the clock paused: its building is left out of the time, but
        // its bytes belong in the ratio below.
        waitFor([&] { return view->pyramidLevelCount() > 0; });
        const qint64 decoded = view->shownImage()->sizeInBytes();
        keptRatio = double(view->heldImageBytes()) / double(decoded);
        // The view goes first, as it was given a pointer to the loader.
        view.reset();
        loader.reset();
        state.ResumeTiming();
    }
    state.counters["keptOverDecoded"] = keptRatio;
}

// Scale and offset of frame i of a script: sweeps across the bound at the script's scale.
struct Script {
    const char *name;
    // A positive value is a multiple of the fitted size, 0 means one image pixel per screen pixel,
    // and a negative value means the larger of 6 and that actual-size scale.
    double scale;
};

void PanAndZoomScript(benchmark::State &state, Script script)
{
    const BrowserItem shown = item(file("jpg"));
    ThumbnailViewportPriority viewport;
    ThumbnailImageLoader loader(4, viewport);
    BrowserItemImage view(nullptr, &loader);
    view.resize(screen);
    view.setInputs(fullResolution(shown));
    // Waits for the pyramid as well, so that the timed frames do not compete with its building.
    waitFor([&] { return view.shownImage().has_value() && view.pyramidLevelCount() > 0; });
    // An image of 8192 × 5734 fits the screen at about 1543 × 1080, which makes the actual-size
    // scale 8192 / 1543, about 5.31; the negative script then runs at 6.
    const QSizeF fitted = QSizeF(view.shownImage()->size()).scaled(QSizeF(screen), Qt::KeepAspectRatio);
    const double actual = double(decodedLongSide) / fitted.width();
    const double scale = script.scale > 0 ? script.scale : (script.scale == 0 ? actual : std::max(6.0, actual));
    // Half of what sticks out of the screen on each axis, and 0 where the image is smaller. At
    // scale 2 the image is about 3086 × 2160, so the reaches are 583 and 540; at scale 1 both are
    // 0 and just the zoom changes.
    const double reachX = std::max(0.0, (fitted.width() * scale - screen.width()) / 2);
    const double reachY = std::max(0.0, (fitted.height() * scale - screen.height()) / 2);
    QImage frame(screen, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            // Over 200 frames the sine runs through about one and a half periods, starting from
            // the centre. The offset swings the full reach sideways and half of it vertically,
            // while the scale wavers by 2% so that frames are not all drawn at one fixed scale.
            const double t = std::sin(i * 0.05);
            view.setDisplayTransform(scale * (1 + 0.02 * std::cos(i * 0.1)), QSizeF(reachX * t, reachY * t * 0.5));
            view.render(&frame);
        }
        benchmark::DoNotOptimize(frame.bits());
    }
}

void UnscaledBlit(benchmark::State &state)
{
    // Cut to the screen's size, in an opaque format, so that drawing needs neither scaling nor
    // blending.
    const QImage source = picture().copy(QRect(QPoint(0, 0), screen)).convertToFormat(QImage::Format_RGB32);
    QImage frame(screen, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // One iteration is 200 frames, as in the pan script, so the two times compare directly;
        // divide by 200 for one frame.
        for (int i = 0; i < 200; ++i) {
            QPainter painter(&frame);
            painter.drawImage(0, 0, source);
        }
        benchmark::DoNotOptimize(frame.bits());
    }
}

BENCHMARK_CAPTURE(BareScaledDecode, jpeg, "jpg")->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RequestToFirstFullResolutionPaint, jpeg, "jpg")
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BareScaledDecode, png, "png")->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RequestToFirstFullResolutionPaint, png, "png")
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(UnscaledBlit)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PanAndZoomScript, fit, Script{"fit", 1})
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PanAndZoomScript, twice, Script{"2x", 2})
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PanAndZoomScript, actualSize, Script{"actual", 0})
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PanAndZoomScript, maximum, Script{"maximum", -1})
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond);

} // namespace

// The view is a widget, which needs a QApplication rather than a QCoreApplication.
int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
