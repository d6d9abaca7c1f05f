// Thumbnail decoding of 24-megapixel camera JPEGs against a bare QImageReader scaled decode of the
// same files, the four-worker decode queue against one worker, a memory-cache hit, and a RAW
// file's embedded preview against LibRaw's full decode.
#include "../WholeProcessTime.h"
#include "app/metadata/MediaFixtures.h"
#include "thumbnails/ThumbnailDecoding.h"
#include "thumbnails/ThumbnailImageLoader.h"
#include "thumbnails/ViewportThumbnailDecoder.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using namespace pondlark;

// Holds both the camera JPEGs and the DNG. The directory is made on first use and removed when the
// process ends normally.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Camera-like detail: soft gradients, fine texture and sensor noise, so that the files come out at
// 6 to 9 MB as a camera's do rather than as a flat test pattern would.
QImage cameraScene(int seed)
{
    constexpr int width = 6000, height = 4000;
    QImage image(width, height, QImage::Format_RGB32);
    // Seeding from the argument gives each scene its own noise and repeats it on the next run with
    // the same standard library. The seed also shifts the phase of the wide gradient below, so the
    // scenes differ in shape too.
    std::mt19937 random{std::uint32_t(seed)};
    std::normal_distribution<float> noise(0.0f, 7.0f);
    for (int y = 0; y < height; ++y) {
        // The cast is valid because Format_RGB32 stores each pixel as one 32-bit QRgb.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float base = 110 + 60 * std::sin(x * 0.0021f + seed) * std::cos(y * 0.0017f);
            const float texture = 22 * std::sin(x * 0.31f + y * 0.17f) * std::sin(y * 0.23f - x * 0.05f);
            const auto channel = [&](float shift) {
                // The clamp matters at the dark end. Base goes down to 50 and texture to -22, so
                // blue with its shift of -20 can reach 8, and noise with a deviation of 7 easily
                // takes that below zero.
                return int(std::clamp(base + shift + texture + noise(random), 0.0f, 255.0f));
            };
            // Each channel call draws its own noise value, so the grain is coloured rather than
            // grey.
            line[x] = qRgb(channel(25), channel(0), channel(-20));
        }
    }
    return image;
}

// The first call generates and encodes four 24-megapixel scenes, which is slow. Benchmarks fetch
// the list before their timed loop so that this work stays out of the results.
const std::vector<QString> &cameraFiles()
{
    static const std::vector<QString> files = [] {
        std::vector<QString> paths;
        for (int i = 0; i < 4; ++i) {
            const QString path = folder().filePath(QStringLiteral("camera-%1.jpg").arg(i));
            QImageWriter writer(path, "jpeg");
            writer.setQuality(92);
            writer.write(cameraScene(i));
            paths.push_back(path);
        }
        return paths;
    }();
    return files;
}

// Scales so that the longer side equals the given length: 6000 × 4000 at 240 has scale 0.04 and
// gives 240 × 160. The lower bound of 1 keeps a very narrow image from rounding to an empty side.
// The longer side must not be zero, since it is the divisor.
QSize fitted(QSize size, int longest)
{
    const double scale = double(longest) / std::max(size.width(), size.height());
    return QSize(std::max(1, int(std::lround(size.width() * scale))),
                 std::max(1, int(std::lround(size.height() * scale))));
}

void reportFileSizes(benchmark::State &state)
{
    double bytes = 0;
    for (const QString &path : cameraFiles())
        bytes += double(QFileInfo(path).size());
    // The mean over the camera files in decimal megabytes, not MiB.
    state.counters["MB_per_file"] = bytes / double(cameraFiles().size()) / 1e6;
}

// The reference: the platform reader asked for the fitted size of the same file.
void BM_BareQImageReaderScaled(benchmark::State &state)
{
    const int size = int(state.range(0));
    const auto &files = cameraFiles();
    std::size_t next = 0;
    for (auto _ : state) {
        QImageReader reader(files[next++ % files.size()]);
        // The scaled size has to be set before read(). Asking for size() first gives the original
        // dimensions, which fitted() needs to keep the aspect ratio.
        reader.setScaledSize(fitted(reader.size(), size));
        const QImage image = reader.read();
        if (image.isNull())
            state.SkipWithError("no image");
        benchmark::DoNotOptimize(image.constBits());
    }
    reportFileSizes(state);
}
BENCHMARK(BM_BareQImageReaderScaled)
    ->Apply(bench::wholeProcess)
    ->Arg(240)
    ->Arg(480)
    ->Unit(benchmark::kMillisecond);

// Walks the same files in the same order and at the same sizes as the bare reader above, so the
// two rows can be compared directly.
void BM_DecodeFileThumbnail(benchmark::State &state)
{
    const int size = int(state.range(0));
    const auto &files = cameraFiles();
    std::size_t next = 0;
    for (auto _ : state) {
        const auto image = decodeFileThumbnail(files[next++ % files.size()], size, {});
        if (!image)
            state.SkipWithError("no image");
        benchmark::DoNotOptimize(image->constBits());
    }
}
BENCHMARK(BM_DecodeFileThumbnail)
    ->Apply(bench::wholeProcess)
    ->Arg(240)
    ->Arg(480)
    ->Unit(benchmark::kMillisecond);

// Images per second through the decode queue with 1 and with 4 workers.
void BM_DecodeQueue(benchmark::State &state)
{
    const int workers = int(state.range(0));
    const auto &files = cameraFiles();
    ThumbnailViewportPriority viewport;
    // Declared after the viewport it is given, so it is destroyed first. It is built outside the
    // loop, and its set-up is not timed.
    ViewportThumbnailDecoder<LoadedThumbnailImage> decoder(workers, viewport);
    // 32 jobs over 4 files decode each file 8 times per iteration, enough to keep four workers
    // busy.
    constexpr int batch = 32;
    for (auto _ : state) {
        std::vector<std::future<LoadedThumbnailImage>> results;
        for (int i = 0; i < batch; ++i) {
            const QString path = files[std::size_t(i) % files.size()];
            // The lambda copies the path because the job may run after this pass of the loop has
            // ended and the local string is gone. The running number and the new UUID make every
            // submission distinct.
            results.push_back(decoder.decode(QString::number(i), QUuid::createUuid(), 2, [path] {
                return LoadedThumbnailImage{decodeFileThumbnail(path, 240, {})};
            }));
        }
        // get() blocks until its job is done, so an iteration lasts until the whole batch has
        // finished. Each future can be read only once.
        for (auto &result : results) {
            if (!result.get().image)
                state.SkipWithError("no image");
        }
    }
    // kIsRate divides the total by the measured time: 2 iterations are 64 images, and over 4
    // seconds that would show as 16 per second.
    state.counters["images_per_second"] =
        benchmark::Counter(double(state.iterations()) * batch, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeQueue)->Apply(bench::wholeProcess)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// An invented request whose paths name no files made here. The same object serves for storing and
// for looking up, so both use identical field values.
ThumbnailImageRequest cachedRequest()
{
    ThumbnailImageRequest request;
    request.id = QUuid::createUuid();
    request.filePath = QStringLiteral("/photos/2024/IMG_0001.CR3");
    request.originalFileIsAvailable = true;
    request.originalFileModifiedAt = 1718000000.25;
    request.originalFileByteCount = 25'000'000;
    request.thumbnailFilePath = QStringLiteral("/catalogs/Main.plk/thumbnails/0001.jpg");
    request.sourceDisplayName = QStringLiteral("IMG_0001.CR3");
    request.maxPixelSize = 320;
    return request;
}

// A memory hit through the views' entry and through the synchronous lookup.
void BM_MemoryHit(benchmark::State &state)
{
    ThumbnailViewportPriority viewport;
    // This decode function never produces an image, so decoding cannot cover up a failed lookup;
    // the benchmark reports "miss" instead.
    ThumbnailImageLoader loader(4, viewport, [](const ThumbnailImageRequest &) { return std::nullopt; });
    const ThumbnailImageRequest request = cachedRequest();
    // 320 × 213 is a 3:2 picture at the request's maximum of 320 pixels. It is stored before the
    // loop, so the iterations only read.
    QImage image(320, 213, QImage::Format_RGB32);
    image.fill(Qt::gray);
    loader.storeImage(image, request);
    for (auto _ : state) {
        const auto found = state.range(0) ? loader.image(request, ThumbnailImageLoadPriority::grid)
                                          : loader.cachedImage(request, false);
        if (!found)
            state.SkipWithError("miss");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_MemoryHit)
    ->Apply(bench::wholeProcess)
    ->ArgName("viaImage")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// Writes the DNG on the first call and returns the same path afterwards, so both arguments of
// BM_RawThumbnail work on one file.
const QString &rawFile()
{
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("camera.dng"));
        fixtures::writeFile(file,
                            fixtures::dngWithPreview(1620, 1080, QByteArray("\x80\x70\x60", 3), 0, 6000, 4000));
        return file;
    }();
    return path;
}

void BM_RawThumbnail(benchmark::State &state)
{
    // Argument 1 asks for a thumbnail made from the full image every time; argument 0 makes one
    // from the image only when the file has no embedded preview.
    const auto creation = state.range(0) ? ImageThumbnailSource::Creation::fromImageAlways
                                         : ImageThumbnailSource::Creation::fromImageIfAbsent;
    // The source is opened once before the loop, so the timing covers the thumbnail calls and not
    // the opening of the file.
    const auto source = ImageThumbnailSource::fromFile(rawFile());
    if (!source) {
        state.SkipWithError("no source");
        // The loop dereferences the source, so the function has to leave here; marking the run as
        // failed does not by itself end it.
        return;
    }
    for (auto _ : state) {
        const auto image = source->thumbnail(240, creation);
        if (!image)
            state.SkipWithError("no image");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_RawThumbnail)
    ->Apply(bench::wholeProcess)
    ->ArgName("fullDecode")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

// The library's own main creates no Qt application object, so a benchmark added here cannot count
// on an event loop.
BENCHMARK_MAIN();
