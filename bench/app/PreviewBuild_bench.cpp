// Catalog preview builds of generated camera JPEGs against the limit the machine allows: the
// worker count times the single-core rate of the scaled decode, measured in the same run; the
// same for 1 MP files, where the builder's pacing dominates; each with and without the catalog's
// size kept from the same decode; and the runner's cost per empty job.
//
// PONDLARK_BENCH_PREVIEW_FILES (default 1000) files are made from PONDLARK_BENCH_PREVIEW_SOURCES
// (default 40) distinct images, the other names hard links to them, so the data stays small on
// disk; every name is its own item and its own decode.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "thumbnails/IndexWorkerPool.h"
#include "thumbnails/ThumbnailDecoding.h"
#include "thumbnails/ThumbnailImageLoader.h"
#include "thumbnails/ThumbnailPreviewBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

namespace {

using namespace pondlark;
using Clock = std::chrono::steady_clock;

constexpr int previewPixelSize = 320;

int environmentCount(const char *name, int fallback)
{
    const char *text = std::getenv(name);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A photograph-like frame: broad gradients and shapes under fine sensor-like noise, which is what
// makes camera JPEGs large and slow to decode.
QImage cameraFrame(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = seed * 2654435761U + 1;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = static_cast<int>(state & 15) - 8;
            const int r = (x * 160 / width) + 40 + ((x / 97 + y / 89 + static_cast<int>(seed)) % 3) * 20;
            const int g = (y * 150 / height) + 50;
            const int b = ((x + y) * 120 / (width + height)) + 60;
            line[x] = qRgb(std::clamp(r + noise, 0, 255), std::clamp(g + noise, 0, 255),
                           std::clamp(b + noise, 0, 255));
        }
    }
    return image;
}

struct FileSet {
    std::vector<BrowserItem> items;
    std::vector<QString> sources;
    double averageMegabytes = 0;
};

FileSet makeFileSet(const QString &name, int width, int height, int count, int sourceCount)
{
    FileSet set;
    const QString base = folder().filePath(name);
    QDir().mkpath(base);
    sourceCount = std::min(sourceCount, count);
    set.sources.resize(static_cast<std::size_t>(sourceCount));
    std::vector<std::thread> makers;
    const int makerCount = 3;
    for (int maker = 0; maker < makerCount; ++maker) {
        makers.emplace_back([&, maker] {
            for (int source = maker; source < sourceCount; source += makerCount) {
                const QString path = base + QStringLiteral("/SRC_%1.JPG").arg(source, 4, 10, QLatin1Char('0'));
                cameraFrame(width, height, static_cast<quint32>(source)).save(path, "JPEG", 92);
                set.sources[static_cast<std::size_t>(source)] = path;
            }
        });
    }
    for (std::thread &maker : makers)
        maker.join();
    double bytes = 0;
    for (const QString &source : set.sources)
        bytes += static_cast<double>(QFileInfo(source).size());
    set.averageMegabytes = bytes / sourceCount / 1e6;
    for (int index = 0; index < count; ++index) {
        const QString &source = set.sources[static_cast<std::size_t>(index % sourceCount)];
        const QString path = base + QStringLiteral("/IMG_%1.JPG").arg(index, 5, 10, QLatin1Char('0'));
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) != 0)
            QFile::copy(source, path);
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QFileInfo(path).fileName();
        item.fileURL = QUrl::fromLocalFile(path);
        item.originalStatus = BrowserItemOriginalStatus::available;
        item.filesystemModifiedAt = 1.7e9 + index;
        set.items.push_back(std::move(item));
    }
    return set;
}

const FileSet &cameraFiles()
{
    static const FileSet set = makeFileSet(QStringLiteral("camera"), 6000, 4000,
                                           environmentCount("PONDLARK_BENCH_PREVIEW_FILES", 1000),
                                           environmentCount("PONDLARK_BENCH_PREVIEW_SOURCES", 40));
    return set;
}

const FileSet &smallFiles()
{
    static const FileSet set = makeFileSet(QStringLiteral("small"), 1200, 800,
                                           environmentCount("PONDLARK_BENCH_PREVIEW_FILES", 1000), 20);
    return set;
}

// Files per second of the scaled decode alone, on this thread, over one pass of the sources.
double singleCoreDecodeRate(const FileSet &set)
{
    const Clock::time_point start = Clock::now();
    int decoded = 0;
    for (const QString &source : set.sources) {
        if (decodeFileThumbnail(source, previewPixelSize, {}))
            ++decoded;
    }
    return decoded / std::chrono::duration<double>(Clock::now() - start).count();
}

void clearDiskCache()
{
    if (const auto cache = ThumbnailImageLoader::diskCacheDirectory())
        QDir(*cache).removeRecursively();
}

void buildAgainstLimit(benchmark::State &state, const FileSet &set)
{
    const int workers = static_cast<int>(state.range(0));
    // The program's builds run at utility priority; normal priority shows what a busy machine's
    // other processes take from them.
    const QThread::Priority priority = state.range(1) != 0 ? QThread::NormalPriority : QThread::LowPriority;
    // The program's build keeps the catalog's size from the same decode; without it, only the
    // preview is made: what keeping it costs.
    ThumbnailPreviewServices services = ThumbnailPreviewServices::standard();
    if (state.range(2) == 0)
        services.generate = [](const ThumbnailImageRequest &request, const ThumbnailCancellationTest &isCancelled) {
            return ThumbnailImageLoader::shared().preloadImage(request, isCancelled);
        };
    double rate = 0;
    ThumbnailPreviewBuildResult result;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearDiskCache();
        // Fresh ids, so that the shared loader's memory cache holds nothing of an earlier run.
        std::vector<BrowserItem> items = set.items;
        for (BrowserItem &item : items)
            item.id = Uuid::random();
        rate = singleCoreDecodeRate(set);
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        result = ThumbnailPreviewBuilder::build(items, previewPixelSize, workers, priority, {}, services);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double throughput = static_cast<double>(result.processedItems) / seconds;
    const double limit = workers * rate;
    state.counters["files_per_s"] = throughput;
    state.counters["limit_files_per_s"] = limit;
    state.counters["ratio"] = throughput / limit;
    state.counters["decode_ms"] = 1000.0 / rate;
    state.counters["file_MB"] = set.averageMegabytes;
    state.counters["ready"] = static_cast<double>(result.readyItems);
    state.counters["failed"] = static_cast<double>(result.failedItems);
    clearDiskCache();
}

void BM_PreviewBuild24MP(benchmark::State &state)
{
    buildAgainstLimit(state, cameraFiles());
}
BENCHMARK(BM_PreviewBuild24MP)
    ->ArgsProduct({{1, 6, 8}, {0}, {1, 0}})
    ->Args({8, 1, 1})
    ->Apply(bench::wholeProcess)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_PreviewBuild1MP(benchmark::State &state)
{
    buildAgainstLimit(state, smallFiles());
}
BENCHMARK(BM_PreviewBuild1MP)
    ->ArgsProduct({{1, 6, 8}, {0}, {1, 0}})
    ->Apply(bench::wholeProcess)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The runner with jobs that do nothing: its own cost per job.
void BM_RunnerEmptyJob(benchmark::State &state)
{
    const int workers = static_cast<int>(state.range(0));
    constexpr int jobs = 20'000;
    for (auto _ : state) {
        int next = 0;
        std::int64_t handled = 0;
        runIndexWorkerJobs<int, int>([&]() -> std::optional<int> { return next < jobs ? std::optional(next++) : std::nullopt; },
                                     workers, QThread::LowPriority, [](int job) { return job; },
                                     [&](int &) { ++handled; }, [] { return false; });
        benchmark::DoNotOptimize(handled);
    }
    state.SetItemsProcessed(state.iterations() * jobs);
    state.counters["us_per_job"] =
        benchmark::Counter(static_cast<double>(state.iterations() * jobs), benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunnerEmptyJob)->Apply(bench::wholeProcess)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Disk-cache files of the run go to a folder of this process, never to the user's Caches.
    setenv("PONDLARK_TEST_HOST", "1", 1);
    const int result = pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
    clearDiskCache();
    return result;
}
