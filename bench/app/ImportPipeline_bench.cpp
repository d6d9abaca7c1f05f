// The whole import against the limit of the same machine, measured in the same run: generated
// 24 MP camera JPEGs (6-9 MB each, B bytes in all) dropped into an empty catalog, timed from the
// drop to the fingerprint pass's END line, against n / (n*d/W + B/min(R, C*h)), with d the
// single-core scaled decode of one original, W and C the preview and companion workers, h the
// single-core SHA-256 rate and R the read rate of the same files. Also the commit of 10,000 items
// into 0 and into 100,000, and one scan of a watched folder of 10,000 files.
// PONDLARK_BENCH_IMPORT_FILES (200) originals; the files are removed at the end.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "app/import/FakePipelineWindow.h"
#include "app/import/ImportTestSupport.h"
#include "app/metadata/Exiv2Tagging.h"
#include "database/ParallelFor.h"
#include "import/FolderWatchService.h"
#include "import/IndexingPerformance.h"
#include "platform/SHA256.h"
#include "support/TemporaryDirectory.h"
#include "thumbnails/ThumbnailImageLoader.h"
#include "thumbnails/ThumbnailPreviewBuilder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace pondlark;
using namespace pondlark::testing;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int environmentNumber(const char *name, int fallback)
{
    const char *value = std::getenv(name);
    return value ? std::max(1, std::atoi(value)) : fallback;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One noisy 6000 x 4000 frame, saved once and copied with a distinct tail, so that every file is
// a different original of a camera's size.
struct CameraCard {
    fs::path folder;
    std::vector<fs::path> files;
    std::int64_t bytes = 0;

    explicit CameraCard(int count)
    {
        folder = fs::temp_directory_path() / ("pondlark-bench-import-" + std::to_string(::getpid()));
        fs::create_directories(folder / "DCIM");
        QImage image(6000, 4000, QImage::Format_RGB32);
        std::mt19937 random(11);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int base = (x / 40 + y / 40) % 2 ? 90 : 170;
                const int noise = int(random() % 32);
                line[x] = qRgb(base + noise, base / 2 + noise, 255 - base - noise / 2);
            }
        }
        const fs::path master = folder / "master.jpg";
        image.save(QString::fromStdString(master.string()), "JPEG", 85);
        fixtures::tagWithExiv2(QString::fromStdString(master.string()),
                               {{"Exif.Image.Make", "Pondlark Optics"},
                                {"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00"},
                                {"Iptc.Application2.Keywords", "harbour"}});
        std::ifstream in(master, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), {});
        for (int index = 0; index < count; ++index) {
            const fs::path path = folder / "DCIM" / ("IMG_" + std::to_string(10000 + index) + ".JPG");
            std::ofstream(path, std::ios::binary) << content << "frame" << index;
            files.push_back(path);
            bytes += std::int64_t(fs::file_size(path));
        }
        fs::remove(master);
    }
    ~CameraCard()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// d: an original decoded to the preview size on this thread as the preview build decodes it, the
// median of three copies that no cache has seen; also the width it came out at.
std::pair<double, int> scaledDecodeSeconds(const fs::path &file, const fs::path &probeFolder, int pixelSize)
{
    std::vector<double> times;
    int width = 0;
    for (int round = 0; round < 3; ++round) {
        const fs::path probe = probeFolder / ("probe-" + std::to_string(round) + ".jpg");
        fs::copy_file(file, probe, fs::copy_options::overwrite_existing);
        BrowserItem item = itemAt(QString::fromStdString(probe.string()));
        const Clock::time_point start = Clock::now();
        const std::optional<QImage> image =
            ThumbnailImageLoader::defaultDecodeImage(ThumbnailPreviewBuilder::previewRequest(item, pixelSize));
        times.push_back(secondsSince(start));
        width = image ? image->width() : 0;
    }
    std::sort(times.begin(), times.end());
    return {times[1], width};
}

// h: OpenSSL's SHA-256 on one core, bytes per second.
double sha256Rate()
{
    std::vector<char> buffer(64 << 20, 'x');
    SHA256Context context;
    const Clock::time_point start = Clock::now();
    context.update(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(context.finish());
    return double(buffer.size()) / secondsSince(start);
}

// R: the files read with 1 MiB reads on `threads` threads, bytes per second.
double readRate(const std::vector<fs::path> &files, unsigned threads)
{
    const Clock::time_point start = Clock::now();
    std::atomic<std::int64_t> total = 0;
    parallelFor(files.size(), threads, [&](std::size_t index) {
        std::vector<char> buffer(1 << 20);
        const int descriptor = ::open(files[index].c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return;
        ssize_t count = 0;
        while ((count = ::read(descriptor, buffer.data(), buffer.size())) > 0)
            total += count;
        ::close(descriptor);
    });
    return double(total.load()) / secondsSince(start);
}

void BM_ImportDropToFingerprints(benchmark::State &state)
{
    const int count = environmentNumber("PONDLARK_BENCH_IMPORT_FILES", 200);
    const CameraCard card(count);
    const TemporaryDirectory settings;
    const IndexingPerformance performance = IndexingPerformance::balanced;
    const int previewWorkers = IndexingPerformances::workerCount(performance);
    const int companionWorkers = IndexingPerformances::companionWorkerCount(performance);
    const int pixelSize = thumbnailPixelSizeBucket(160);
    for (auto _ : state) {
        // The row's own columns are the import's, from the drop to the END line: the window is
        // made and the limit measured while the clock is paused.
        state.PauseTiming();
        {
            FakePipelineWindow window(settings / "settings.ini");
            window.settings.setString(QStringLiteral("indexingPerformance"), QStringLiteral("balanced"));
            const LogCapture log;
            state.ResumeTiming();
            const Clock::time_point start = Clock::now();
            window.driver.startMediaImport(
                window.arguments({QUrl::fromLocalFile(QString::fromStdString(card.folder.string()))}));
            if (!waitUntil(
                    [&] { return !log.linesStartingWith(QStringLiteral("END   fingerprint")).isEmpty(); },
                    std::chrono::seconds(3600))) {
                state.SkipWithError("the import did not end");
                break;
            }
            const double seconds = secondsSince(start);
            state.PauseTiming();
            waitUntil([&] { return !window.finishedJobs.empty(); });

            // The limit, measured now on the same files.
            const auto [decode, decodedWidth] =
                scaledDecodeSeconds(card.files.front(), settings.path(), pixelSize);
            const double hash = sha256Rate();
            const double read = readRate(card.files, unsigned(companionWorkers));
            const double limitSeconds = double(count) * decode / previewWorkers +
                                        double(card.bytes) / std::min(read, companionWorkers * hash);
            const double throughput = count / seconds;
            const double limit = count / limitSeconds;
            // What a first grid view after the import must decode from originals again: neither the
            // memory cache nor the disk cache holds its thumbnail at the grid's size.
            std::int64_t decodedAnew = 0;
            std::int64_t inMemory = 0;
            for (const BrowserItem &item : window.shown->items()) {
                const ThumbnailImageRequest request =
                    ThumbnailPreviewBuilder::previewRequest(item, pixelSize);
                if (ThumbnailImageLoader::shared().cachedImage(request, true)) {
                    ++inMemory;
                    continue;
                }
                const std::optional<QString> file = ThumbnailImageLoader::diskCacheURL(request);
                if (!file || !QFileInfo::exists(*file))
                    ++decodedAnew;
            }
            state.counters["items"] = count;
            state.counters["MB"] = double(card.bytes) / 1e6;
            state.counters["itemsPerSecond"] = throughput;
            state.counters["limitItemsPerSecond"] = limit;
            state.counters["ratioToLimit"] = throughput / limit;
            state.counters["decodeMs"] = decode * 1000.0;
            state.counters["decodedWidth"] = decodedWidth;
            state.counters["sha256MBps"] = hash / 1e6;
            state.counters["readMBps"] = read / 1e6;
            state.counters["W"] = previewWorkers;
            state.counters["C"] = companionWorkers;
            state.counters["gridDecodesAnew"] = double(decodedAnew);
            state.counters["gridInMemory"] = double(inMemory);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportDropToFingerprints)->Apply(bench::wholeProcess)->Iterations(1)->Unit(benchmark::kSecond);

// The run guards on the window's preparation owner, which the driver sets; here the plan is
// handed straight to the pass, so the window names the job itself.
class CommitWindow : public FakePipelineWindow {
public:
    using FakePipelineWindow::FakePipelineWindow;
    std::optional<Uuid> owner;
    std::optional<Uuid> importPreparationOwnerID() const override { return owner; }
};

void BM_ImportCommit(benchmark::State &state)
{
    const auto existing = std::size_t(state.range(0));
    const TemporaryDirectory settings;
    std::vector<BrowserItem> catalog;
    catalog.reserve(existing);
    for (std::size_t index = 0; index < existing; ++index)
        catalog.push_back(itemAt(QStringLiteral("/Volumes/Archive/%1/IMG_%2.JPG").arg(index / 500).arg(index)));
    for (auto _ : state) {
        state.PauseTiming();
        CommitWindow window(settings / "settings.ini");
        window.shown->setItems(catalog);
        // As a window that shows the catalog has them: its derived caches and its displayed items.
        window.browserModel.sessionItems().refreshDerivedCachesIfNeeded();
        waitUntil([&] { return window.browserModel.sessionItems().derivedItemCachesAreCurrent(); }, std::chrono::seconds(120));
        (void)window.browserModel.displayed().displayedSnapshot();
        ImportRunValues values;
        for (int index = 0; index < 10'000; ++index) {
            BrowserItem item = itemAt(QStringLiteral("/Volumes/Card/DCIM/%1/IMG_%2.JPG").arg(index / 1000).arg(index));
            item.originalStatus = BrowserItemOriginalStatus::unknown;
            values.plan.items.push_back(std::move(item));
        }
        values.plan.collectedCount = 10'000;
        values.catalogName = QStringLiteral("Bench.plk");
        values.arguments = window.arguments({QUrl::fromLocalFile(QStringLiteral("/Volumes/Card"))});
        window.owner = values.arguments.jobID;
        const LogCapture log;
        bool done = false;
        state.ResumeTiming();
        window.pipeline.runProgressiveImport(std::move(values), [&] { done = true; });
        state.PauseTiming();
        waitUntil([&] { return done; }, std::chrono::seconds(600));
        const QStringList commits = log.linesStartingWith(QStringLiteral("IMPORT-COMMIT "));
        const double seconds = commits.isEmpty() ? -1 : commits[0].section(QStringLiteral("seconds="), 1).section(u' ', 0, 0).toDouble();
        state.counters["commitSeconds"] = seconds;
        state.counters["catalogItems"] = double(window.shown->items().size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportCommit)
    ->Apply(bench::wholeProcess)
    ->Arg(0)
    ->Arg(100'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_FolderWatchScan(benchmark::State &state)
{
    const TemporaryDirectory directory;
    for (int index = 0; index < 10'000; ++index)
        writeBytes(directory / ("Roll" + std::to_string(index / 250)) / ("IMG_" + std::to_string(index) + ".JPG"), "jpeg");
    const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(directory.path().string()));
    const ImportPathExclusion exclusion(std::nullopt);
    for (auto _ : state) {
        const FolderWatchScan scan = FolderWatchService::scanFiles(folder, exclusion);
        if (scan.size() != 10'000)
            state.SkipWithError("the scan missed files");
    }
    state.counters["files"] = 10'000;
}
BENCHMARK(BM_FolderWatchScan)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
