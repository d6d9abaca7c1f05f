// Opening generated packages of 10,000 and 100,000 items with thumbnails: the whole load with its
// phase times, item preparation chunked against serial, and resident memory per item; the open
// also with and without the sharing of repeated texts.
#include "QtBenchmarkMain.h"
#include "../CatalogBenchSupport.h"

#include "catalog/PondlarkCatalogStore.h"
#include "database/CatalogPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <string>

#include <malloc.h>
#include <unistd.h>

namespace pondlark {
namespace {

std::int64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// The process's highest resident size since the last resetPeakResident().
std::int64_t peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}

void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// What the allocator hands out and has not been given back, apart from what it keeps in reserve.
std::int64_t heapBytesInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

const std::filesystem::path &package(std::uint32_t count)
{
    static std::map<std::uint32_t, std::filesystem::path> packages;
    auto found = packages.find(count);
    if (found != packages.end())
        return found->second;
    const std::filesystem::path path = bench::benchFolder() / ("open-" + std::to_string(count) + ".plk");
    std::filesystem::create_directories(path / "thumbnails");
    const CatalogDocument &document = bench::cachedDocument(count);
    CatalogConnection::openQueue(CatalogPaths::databaseURL(path), [&](const CatalogWriteHandle &db) {
        CatalogBulkWriter::writeAll(document, {}, 1700000000, db);
    });
    for (const CatalogItem &item : document.items)
        std::ofstream(path / "thumbnails" / *item.thumbnailFilename) << "jpg";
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
        const std::int64_t before = residentBytes();
        const std::int64_t heapBefore = heapBytesInUse();
        resetPeakResident();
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
        loadPeakGrowth = std::max(loadPeakGrowth, peakResidentBytes() - before);
        // The load frees what it read after returning; memory is measured once that is done.
        QThreadPool::globalInstance()->waitForDone();
        peakGrowth = std::max(peakGrowth, residentBytes() - before);
        heapGrowth = std::max(heapGrowth, heapBytesInUse() - heapBefore);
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
BENCHMARK(BM_OpenPackage)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same open with the repeated texts shared (second argument 1) and without (0).
void BM_OpenPackageTextSharing(benchmark::State &state)
{
    PondlarkCatalogStore::LoadOptions options;
    options.shareRepeatedTexts = state.range(1) != 0;
    openPackage(state, options);
}
BENCHMARK(BM_OpenPackageTextSharing)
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
