// Full metadata reads of media files by a pool of workers: camera-sized JPEGs, PNGs with
// generation parameters and a tiny DNG; files per second and bytes read per file.
#include "../WholeProcessTime.h"
#include "app/metadata/Exiv2Tagging.h"
#include "app/metadata/MediaFixtures.h"
#include "metadata/BrowserItemMetadataLoading.h"
#include "platform/ImageProperties.h"

#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace pondlark::bench {
namespace {

// Bytes this process has read through read() and its kin, page cache included.
std::int64_t bytesReadSoFar()
{
    // The counter covers the whole process, so reads made on worker threads are included; reading
    // this file goes through read() as well and adds a little to later values.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n')) {
        // The six characters of "rchar:" are cut off, so "rchar: 1234" leaves " 1234", which trims
        // and parses to 1234.
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

// One generated file under many names (hard links), so that a thousand camera files cost the
// disk one.
QStringList linkedCopies(const QString &original, int count, const QString &extension)
{
    QStringList paths;
    const QByteArray source = QFile::encodeName(original);
    for (int index = 0; index < count; ++index) {
        // The extension is put last again, as in camera.jpg-0.jpg, so each link still ends like a
        // file of its kind.
        const QString path = original + QStringLiteral("-%1.%2").arg(index).arg(extension);
        // A name that can't be linked is left out, so the list may be shorter than count; readAll
        // counts the paths it is given, not the number asked for.
        if (::link(source.constData(), QFile::encodeName(path).constData()) == 0)
            paths.append(path);
    }
    return paths;
}

struct MediaSet {
    QTemporaryDir directory;
    QStringList jpegs;
    QStringList pngs;
    QStringList dngs;

    MediaSet()
    {
        ImageProperties::initialize();
        QImage camera(6000, 4000, QImage::Format_RGB32);
        // The fixed seed gives the same noise, and so the same picture, on every run.
        QRandomGenerator random(7);
        for (int y = 0; y < camera.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(camera.scanLine(y));
            // Red and green are slow ramps (x = 5999 gives 249), while blue is noise from 96 to
            // 159 that keeps the JPEG from shrinking as a smooth picture would.
            for (int x = 0; x < camera.width(); ++x)
                line[x] = qRgb((x / 24) % 256, (y / 16) % 256, int(random.bounded(64)) + 96);
        }
        const QString jpeg = directory.filePath(QStringLiteral("camera.jpg"));
        camera.save(jpeg, "JPEG", 85);
        fixtures::tagWithExiv2(jpeg, {{"Exif.Image.Make", "Pondlark Cameras"},
                                      {"Exif.Image.Model", "PL-1"},
                                      {"Exif.Photo.DateTimeOriginal", "2021:06:01 12:00:00"},
                                      {"Exif.Photo.ExposureTime", "1/250"},
                                      {"Exif.Photo.FNumber", "28/10"},
                                      {"Exif.Photo.ISOSpeedRatings", "400"},
                                      {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 0/1"},
                                      {"Iptc.Application2.Keywords", "sea"},
                                      {"Iptc.Application2.Keywords", "boats"}});
        // Linked only after tagging, because a tag writer that replaces the file would leave
        // earlier links on the untagged one.
        jpegs = linkedCopies(jpeg, 1'000, QStringLiteral("jpg"));

        QImage generated = camera.copy(0, 0, 1024, 1024);
        generated.setText(
            QStringLiteral("parameters"),
            QStringLiteral("a red fox in snow\nNegative prompt: blur\nSteps: 20, Seed: 42, Model: sd15"));
        const QString png = directory.filePath(QStringLiteral("generated.png"));
        generated.save(png, "PNG");
        pngs = linkedCopies(png, 100, QStringLiteral("png"));

        const QString dng = directory.filePath(QStringLiteral("raw.dng"));
        fixtures::writeFile(dng, fixtures::tinyDNG());
        dngs = linkedCopies(dng, 100, QStringLiteral("dng"));
    }
};

MediaSet &media()
{
    // Built once, on the first call, and shared by the benchmarks; the temporary folder goes when
    // the static is destroyed at exit.
    static MediaSet set;
    return set;
}

void readAll(benchmark::State &state, const QStringList &paths)
{
    QThreadPool pool;
    pool.setMaxThreadCount(int(state.range(0)));
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const std::int64_t before = bytesReadSoFar();
        // Blocks until the last path is done, so the second counter reading below takes in all of
        // this pass's reads. The pool is passed explicitly so that the benchmark's argument, not
        // the global pool, sets the worker count.
        QtConcurrent::blockingMap(&pool, paths, [](const QString &path) {
            BrowserItemMetadata metadata = scanEmbeddedMetadata(path);
            benchmark::DoNotOptimize(metadata);
        });
        bytes += bytesReadSoFar() - before;
        files += paths.size();
    }
    state.counters["files/s"] = benchmark::Counter(double(files), benchmark::Counter::kIsRate);
    state.counters["bytes/file"] = files ? double(bytes) / double(files) : 0.0;
}

void BM_CameraJPEGs(benchmark::State &state)
{
    // media() is evaluated before readAll starts its loop, so generating the files stays outside
    // the timing.
    readAll(state, media().jpegs);
}
void BM_GeneratedPNGs(benchmark::State &state)
{
    readAll(state, media().pngs);
}
void BM_TinyDNG(benchmark::State &state)
{
    readAll(state, media().dngs);
}

// The readers run on 1, 4 and 8 workers.
void onWorkers(benchmark::internal::Benchmark *run)
{
    run->Apply(wholeProcess)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
}
// The iteration count is fixed: 2 passes over up to 1,000 links read at most 2,000 files per
// worker setting.
BENCHMARK(BM_CameraJPEGs)->Apply(onWorkers)->Iterations(2);
BENCHMARK(BM_GeneratedPNGs)->Apply(onWorkers)->Iterations(3);
BENCHMARK(BM_TinyDNG)->Apply(onWorkers)->Iterations(3);

} // namespace
} // namespace pondlark::bench

BENCHMARK_MAIN();
