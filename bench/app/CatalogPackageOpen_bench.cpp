// Opening generated packages of 10,000 and 100,000 items with thumbnails: the whole load with its
// phase times, item preparation chunked against serial, and resident memory per item; the open
// also with and without the sharing of repeated texts.
#include "../CatalogBenchSupport.h"
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"

#include "catalog/PondlarkCatalogStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace pondlark {
namespace {

const std::filesystem::path &package(std::uint32_t count)
{
    static std::map<std::uint32_t, std::filesystem::path> packages;
    auto found = packages.find(count);
    if (found != packages.end())
        return found->second;
    const std::filesystem::path path = bench::benchFolder() / ("open-" + std::to_string(count) + ".plk");
    bench::writePackage(path, bench::cachedDocument(count));
    return packages.emplace(count, path).first->second;
}

void openPackage(benchmark::State &state, const PondlarkCatalogStore::LoadOptions &options)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(package(count).string()));
    std::map<QString, double> phaseSeconds;
    std::int64_t peakGrowth = 0;
    std::int64_t heapGrowth = 0;
    std::int64_t loadPeakGrowth = 0;
    double openSeconds = 0;
    for (auto _ : state) {
        const std::int64_t before = bench::residentBytes();
        const std::int64_t heapBefore = bench::heapBytesInUse();
        bench::resetPeakResident();
        QElapsedTimer timer;
        QString phase;
        QElapsedTimer open;
        open.start();
        timer.start();
        PondlarkCatalogDocument document = PondlarkCatalogStore::load(
            url,
            [&](const QString &next, auto) {
                if (!phase.isEmpty())
                    phaseSeconds[phase] += timer.nsecsElapsed() / 1e9;
                phase = next;
                timer.restart();
            },
            options);
        phaseSeconds[phase] += timer.nsecsElapsed() / 1e9;
        openSeconds += open.nsecsElapsed() / 1e9;
        loadPeakGrowth = std::max(loadPeakGrowth, bench::peakResidentBytes() - before);
        // The load frees what it read after returning; memory is measured once that is done.
        QThreadPool::globalInstance()->waitForDone();
        peakGrowth = std::max(peakGrowth, bench::residentBytes() - before);
        heapGrowth = std::max(heapGrowth, bench::heapBytesInUse() - heapBefore);
        benchmark::DoNotOptimize(document.items.data());
    }
    for (const auto &[phase, seconds] : phaseSeconds)
        state.counters[phase.toStdString() + " s"] = seconds / static_cast<double>(state.iterations());
    // The open as the window waits for it, from the call until the document is returned; the Time
    // column also counts destroying the document and waiting for the pool.
    state.counters["open s"] = openSeconds / static_cast<double>(state.iterations());
    state.counters["resident bytes per item"] = static_cast<double>(peakGrowth) / count;
    // The session's items alone, without what the allocator retains of the freed read.
    state.counters["heap bytes per item"] = static_cast<double>(heapGrowth) / count;
    // The highest resident growth while the load runs, the kit's read and the session's items both.
    state.counters["load peak bytes per item"] = static_cast<double>(loadPeakGrowth) / count;
}
void BM_OpenPackage(benchmark::State &state)
{
    openPackage(state, {});
}
BENCHMARK(BM_OpenPackage)
    ->Apply(bench::wholeProcess)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same open with the repeated texts shared (second argument 1) and without (0).
void BM_OpenPackageTextSharing(benchmark::State &state)
{
    PondlarkCatalogStore::LoadOptions options;
    options.shareRepeatedTexts = state.range(1) != 0;
    openPackage(state, options);
}
BENCHMARK(BM_OpenPackageTextSharing)
    ->Apply(bench::wholeProcess)
    ->ArgsProduct({{100'000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_PrepareItems(benchmark::State &state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const bool chunked = state.range(1) != 0;
    PondlarkCatalogStore::ItemPreparationContext context;
    context.packagePath = package(count);
    context.packageURL = QUrl::fromLocalFile(QString::fromStdString(context.packagePath.string()));
    context.thumbnailsDirectoryPath = QString::fromStdString((context.packagePath / "thumbnails").string());
    context.thumbnailByteCountsByFilename =
        *PondlarkCatalogStore::bulkRegularFileSizesByName(context.packagePath);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CatalogItem> items = bench::cachedDocument(count).items;
        state.ResumeTiming();
        auto prepared = chunked ? PondlarkCatalogStore::prepareItems(items, context)
                                : PondlarkCatalogStore::prepareItemRun(items, context);
        benchmark::DoNotOptimize(prepared.items.data());
    }
}
BENCHMARK(BM_PrepareItems)
    ->Apply(bench::wholeProcess)
    ->Args({100'000, 1})
    ->Args({100'000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
