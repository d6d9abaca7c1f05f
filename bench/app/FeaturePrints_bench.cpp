// Our feature prints at scale, each row beside its baseline in the same run: a whole similarity
// scan of 100,000 items whose thumbnail files are on disk under the names a save installs them by
// and whose prints are all cached, with the prints known current by their recorded paths (/1),
// also with those paths read again by every scan (BM_ScanCheckingEveryInstalledName), and with
// every file looked at (/0); a window's first scan of such a cache, which no scan went over yet
// (BM_FirstScanOfCachedPrints); beside a bare distance loop over the same prints held as one
// matrix and one statx per source file, each on as many threads; and making prints of large JPEGs
// beside their scaled decode alone. The cache's memory for 100,000 prints is reported with the
// scan; the scans and their references give wall time and the CPU time of the whole process.
#include "BareDistanceLoop.h"
#include "QtBenchmarkMain.h"
#include "comparison/FeaturePrintDescriptor.h"
#include "comparison/ThumbnailFeaturePrintGenerator.h"
#include "database/ParallelFor.h"
#include "platform/FileValues.h"
#include "platform/ImageThumbnailSource.h"
#include "thumbnails/ThumbnailDecoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace pondlark {
namespace {

namespace fs = std::filesystem;

// 100,000 paths of one small picture: hard links (to one file per 50,000, under the file
// system's link limit), so that each path is looked at on its own while the disk holds two files.
struct CachedScan {
    fs::path folder = fs::temp_directory_path() / "pondlark-feature-print-bench" / "Thumbnails";
    std::string saveToken = Uuid::random().uuidString();
    std::vector<BrowserItem> items;
    FeaturePrint print;
    // The window's cache of the prints, built once as a window builds it.
    FeaturePrintTable cache;

    CachedScan()
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        QImage picture(96, 72, QImage::Format_RGB32);
        picture.fill(QColor(90, 120, 200));
        // A window read from a catalog holds one text for its thumbnails' folder, which every
        // item's thumbnail URL shares.
        const OptionalText folderText(QString::fromStdString(folder.string()));
        constexpr int linksPerSource = 50'000;
        for (int index = 0; index < 100'000; ++index) {
            const fs::path source = folder / ("source" + std::to_string(index / linksPerSource) + ".jpg");
            if (index % linksPerSource == 0)
                picture.save(QString::fromStdString(source.string()), "JPEG");
            BrowserItem item;
            item.id = Uuid::random();
            const fs::path path = folder / (saveToken + "-" + item.id.uuidString() + ".jpg");
            fs::create_hard_link(source, path);
            item.title = QStringLiteral("IMG_%1").arg(index);
            item.thumbnailFileURL =
                OptionalFileURL::fromLocalFile(folderText, QString::fromStdString(path.filename().string()));
            items.push_back(item);
        }
        // Every item gets a print of its own, of the generator's length.
        print = FeaturePrintDescriptor::compute(picture);
        for (std::size_t index = 0; index < items.size(); ++index) {
            print.values[index % print.values.size()] += 0.001F;
            const auto input = VisualSimilarityScanner::featureInput(items[index]);
            cache.insertOrAssign({items[index].id, input->sourceFingerprint.toStdString(), 1,
                                  encodeFeaturePrint(print), 0});
        }
    }
    ~CachedScan() { fs::remove_all(folder.parent_path()); }
};

CachedScan &cachedScan()
{
    static CachedScan shared;
    return shared;
}

void BM_ScanWithEveryPrintCached(benchmark::State &state)
{
    CachedScan &f = cachedScan();
    const ThumbnailFeaturePrintGenerator generator;
    VisualSimilarityScanner::setTrustsInstalledThumbnailNames(state.range(0) != 0);
    for (auto _ : state) {
        const VisualSimilarityScanResult result =
            VisualSimilarityScanner::scan(f.items[0], f.items, f.cache, std::nullopt, &generator);
        if (result.generatedCount != 0)
            state.SkipWithError("a cached print was made again");
        benchmark::DoNotOptimize(result.rankedItemIDs.size());
    }
    VisualSimilarityScanner::setTrustsInstalledThumbnailNames(true);
    state.counters["cacheMB"] = double(f.cache.memoryBytes()) / 1e6;
}

// A window's first scan: its cache as the window built it, which no scan has gone over yet, so
// that every item's installed thumbnail name is checked for the first time. Each scan is given a
// fresh copy of the cache (a copy remembers nothing), made while the clock is stopped.
void BM_FirstScanOfCachedPrints(benchmark::State &state)
{
    CachedScan &f = cachedScan();
    const ThumbnailFeaturePrintGenerator generator;
    std::optional<FeaturePrintTable> fresh;
    for (auto _ : state) {
        state.PauseTiming();
        fresh.reset();
        fresh.emplace(f.cache);
        state.ResumeTiming();
        const VisualSimilarityScanResult result =
            VisualSimilarityScanner::scan(f.items[0], f.items, *fresh, std::nullopt, &generator);
        if (result.generatedCount != 0)
            state.SkipWithError("a cached print was made again");
        benchmark::DoNotOptimize(result.rankedItemIDs.size());
    }
}

// The same scan with nothing remembered from one scan to the next: every installed path is read
// and compared again.
void BM_ScanCheckingEveryInstalledName(benchmark::State &state)
{
    VisualSimilarityScanner::setRemembersCheckedThumbnailNames(false);
    BM_ScanWithEveryPrintCached(state);
    VisualSimilarityScanner::setRemembersCheckedThumbnailNames(true);
}

// What ranking the same cached prints must at least do.
void BM_BareDistanceLoop(benchmark::State &state)
{
    CachedScan &f = cachedScan();
    const std::size_t length = f.print.values.size();
    std::vector<float> matrix(f.items.size() * length);
    for (std::size_t row = 0; row < f.items.size(); ++row)
        std::copy(f.print.values.begin(), f.print.values.end(), matrix.begin() + std::ptrdiff_t(row * length));
    std::vector<float> distances(f.items.size());
    for (auto _ : state) {
        bench::bareDistances(matrix, length, distances);
        benchmark::DoNotOptimize(distances.data());
    }
}

void BM_StatxEachSource(benchmark::State &state)
{
    CachedScan &f = cachedScan();
    std::vector<QString> paths;
    for (const BrowserItem &item : f.items)
        paths.push_back(item.thumbnailFileURL->toLocalFile());
    std::vector<std::int64_t> sizes(paths.size());
    for (auto _ : state) {
        parallelFor(paths.size(), physicalCoreCount(),
                    [&](std::size_t index) { sizes[index] = readFileStatus(paths[index]).sizeBytes.value_or(0); });
        benchmark::DoNotOptimize(sizes.data());
    }
}

// Large JPEGs of a painted scene; PONDLARK_BENCH_LARGE_JPEGS sets how many (40 unless set).
struct LargeJPEGs {
    fs::path folder = fs::temp_directory_path() / "pondlark-feature-print-jpegs";
    std::vector<QString> paths;

    LargeJPEGs()
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        const char *count = std::getenv("PONDLARK_BENCH_LARGE_JPEGS");
        const int files = count ? std::max(1, std::atoi(count)) : 40;
        QImage picture(6000, 4000, QImage::Format_RGB32);
        for (int index = 0; index < files; ++index) {
            QPainter painter(&picture);
            QLinearGradient sky(0, 0, 6000, 4000);
            sky.setColorAt(0, QColor::fromHsv((index * 37) % 360, 160, 220));
            sky.setColorAt(1, QColor::fromHsv((index * 91) % 360, 200, 90));
            painter.fillRect(picture.rect(), sky);
            painter.setBrush(QColor(240, 230, 120));
            painter.drawEllipse(QPoint(1000 + index * 97 % 4000, 1500), 700, 700);
            painter.end();
            const QString path = QString::fromStdString((folder / ("large" + std::to_string(index) + ".jpg")).string());
            QImageWriter writer(path, "jpeg");
            writer.setQuality(85);
            writer.write(picture);
            paths.push_back(path);
        }
    }
    ~LargeJPEGs() { fs::remove_all(folder); }
};

LargeJPEGs &largeJPEGs()
{
    static LargeJPEGs shared;
    return shared;
}

void BM_MakePrintsOfLargeJPEGs(benchmark::State &state)
{
    const LargeJPEGs &f = largeJPEGs();
    const ThumbnailFeaturePrintGenerator generator;
    for (auto _ : state) {
        for (const QString &path : f.paths)
            benchmark::DoNotOptimize(generator.featurePrint({Uuid(), {}, QUrl::fromLocalFile(path), std::nullopt}));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(f.paths.size()));
}

void BM_ScaledDecodeOfLargeJPEGs(benchmark::State &state)
{
    const LargeJPEGs &f = largeJPEGs();
    for (auto _ : state) {
        for (const QString &path : f.paths) {
            const auto source = ImageThumbnailSource::fromFile(path);
            benchmark::DoNotOptimize(decodeThumbnailImage(*source, ThumbnailFeaturePrintGenerator::decodedLongSide,
                                                          ImageThumbnailSource::Creation::fromImageAlways));
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(f.paths.size()));
}

BENCHMARK(BM_ScanWithEveryPrintCached)
    ->ArgName("trustsInstalledNames")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_FirstScanOfCachedPrints)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ScanCheckingEveryInstalledName)
    ->ArgName("trustsInstalledNames")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_BareDistanceLoop)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_StatxEachSource)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_MakePrintsOfLargeJPEGs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaledDecodeOfLargeJPEGs)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
