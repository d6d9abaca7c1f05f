// A 200-slide show of generated 24-megapixel JPEGs on a 3840 × 2160 stage: a warm next slide
// (its image brought in by the neighbour preheat) to its first painted frame, beside painting an
// already decoded image of the same size; and the preheat of a slide's neighbours beside the
// same decodes run one after another on the calling thread. Peak memory is reported as a counter.
#include "../WholeProcessTime.h"
#include "GeneratedPhotoItems.h"
#include "QtBenchmarkMain.h"
#include "platform/ImageThumbnailSource.h"
#include "preview/BrowserItemImage.h"
#include "slideshow/SlideshowController.h"
#include "slideshow/SlideshowView.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

using namespace pondlark;

constexpr int slideCount = 200;
const QSize stageSize(3840, 2160);

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// One photograph-like 6000 × 4000 JPEG, written under 200 names: every slide is its own source
// for the loader's caches while the machine encodes only once.
const std::vector<BrowserItem> &slides()
{
    static const std::vector<BrowserItem> items = [] {
        const QImage made = bench::photographLikeImage();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        made.save(&buffer, "JPEG", 90);
        std::vector<BrowserItem> list;
        for (int index = 0; index < slideCount; ++index) {
            const QString path = folder().filePath(QStringLiteral("slide-%1.jpg").arg(index, 3, 10, QLatin1Char('0')));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            BrowserItem item;
            item.id = Uuid::random();
            item.title = QFileInfo(path).fileName();
            item.fileURL = QUrl::fromLocalFile(path);
            item.originalStatus = BrowserItemOriginalStatus::available;
            list.push_back(item);
        }
        return list;
    }();
    return items;
}

SlideshowController::Start showStart()
{
    SlideshowController::Start start;
    start.items = slides();
    start.title = QStringLiteral("Bench");
    start.originalReadable.assign(start.items.size(), 1);
    return start;
}

void reportPeakMemory(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

void reportPercentiles(benchmark::State &state, std::vector<double> samples)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["p50_ms"] = samples[samples.size() / 2];
    state.counters["p95_ms"] = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
}

void waitUntil(const std::function<bool()> &condition)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The next slide once the preheat has it in the loader's memory cache, to the first frame
// painted with its image.
void BM_WarmNextSlideToFirstFrame(benchmark::State &state)
{
    SlideshowController show(showStart());
    SlideshowView stage(show, false);
    stage.resize(stageSize);
    stage.show();
    QImage frame(stageSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        const BrowserItem &coming = show.items()[std::size_t(show.currentIndex() + 1) % slides().size()];
        const ThumbnailImageRequest request = *show.slideImageRequest(coming, true, stage.pixelSize());
        waitUntil([&] { return ThumbnailImageLoader::shared().cachedImage(request, false).has_value(); });
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        show.next();
        auto *image = static_cast<BrowserItemImage *>(stage.slideWidget());
        while (!image->shownImage())
            QCoreApplication::processEvents();
        stage.render(&frame);
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    reportPercentiles(state, samples);
    reportPeakMemory(state);
}
BENCHMARK(BM_WarmNextSlideToFirstFrame)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

// The reference: a decoded image of the slide's size fitted into the same frame.
void BM_PaintDecodedImage(benchmark::State &state)
{
    const BrowserItem &first = slides().front();
    const QImage decoded =
        *ImageThumbnailSource::fromFile(first.fileURL->toLocalFile())->thumbnail(3840, ImageThumbnailSource::Creation::fromImageAlways);
    QImage frame(stageSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> samples;
    const QRectF area = QRectF(QPointF(0, 0), QSizeF(stageSize)).adjusted(32, 32, -32, -32);
    const QSizeF fitted = QSizeF(decoded.size()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&frame);
        painter.fillRect(frame.rect(), Qt::black);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, decoded);
        painter.end();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    reportPercentiles(state, samples);
    reportPeakMemory(state);
}
BENCHMARK(BM_PaintDecodedImage)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(40);

std::optional<QImage> decodeOriginal(const ThumbnailImageRequest &request)
{
    const std::optional<ImageThumbnailSource> source = ImageThumbnailSource::fromFile(*request.filePath);
    return source ? source->thumbnail(request.maxPixelSize, ImageThumbnailSource::Creation::fromImageAlways)
                  : std::nullopt;
}

// The neighbours of slide 50 as the preheat asks for them.
std::vector<ThumbnailImageRequest> neighbourRequests(const SlideshowController &show)
{
    std::vector<ThumbnailImageRequest> requests;
    for (const std::int64_t index : preheatSlideIndices(show.currentIndex(), show.slideCount(), false))
        requests.push_back(*show.slideImageRequest(show.items()[std::size_t(index)], true, 3840));
    return requests;
}

// One preheat through a loader of its own (so nothing is cached yet), to its last decode.
void BM_PreheatNeighbours(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ThumbnailViewportPriority viewport;
        auto loader = std::make_unique<ThumbnailImageLoader>(4, viewport, decodeOriginal);
        std::atomic<int> done = 0;
        SlideshowController::Start start = showStart();
        start.startIndex = 50;
        SlideImageLoading loading = SlideImageLoading::shared();
        loading.load = [&](const ThumbnailImageRequest &request, std::stop_token stop) {
            (void)loader->image(request, ThumbnailImageLoadPriority::presentationPreheat, stop);
            ++done;
        };
        start.imageLoading = loading;
        SlideshowController show(std::move(start));
        const int expected = int(neighbourRequests(show).size());
        state.ResumeTiming();
        show.preheatNeighbours(3840);
        while (done.load() < expected)
            QThread::usleep(200);
        state.PauseTiming();
        loader.reset();
        state.ResumeTiming();
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_PreheatNeighbours)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same decodes one after another on this thread.
void BM_SerialNeighbourDecodes(benchmark::State &state)
{
    SlideshowController::Start start = showStart();
    start.startIndex = 50;
    start.imageLoading = SlideImageLoading{[](std::function<void()>) {}, {}};
    SlideshowController show(std::move(start));
    const std::vector<ThumbnailImageRequest> requests = neighbourRequests(show);
    for (auto _ : state) {
        for (const ThumbnailImageRequest &request : requests)
            benchmark::DoNotOptimize(decodeOriginal(request));
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_SerialNeighbourDecodes)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // The loader's disk cache goes into the run's own folder, so that each run decodes afresh.
    const QTemporaryDir caches;
    qputenv("XDG_CACHE_HOME", caches.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ImageThumbnailSource::allowLargeDecodes();
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
