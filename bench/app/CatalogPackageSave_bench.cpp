// Saving generated packages of 10,000 and 100,000 items: a no-op save and a save after editing 1 %
// of the items in place (everything around the database write included), a Save As against the
// kit's full write of the same document, and a first save that generates thumbnails from JPEG
// originals at 1 to 8 workers.
#include "../CatalogBenchSupport.h"
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"

#include "catalog/PondlarkCatalogSave.h"
#include "catalog/PondlarkCatalogStore.h"
#include "database/CatalogPaths.h"
#include "items/CatalogRecordConversions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>

namespace pondlark {
namespace {

QUrl urlOf(const std::filesystem::path &path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// The generated document with its originals addressed relative to the package, as this program
// saves them (a relative path and no absolute one): beside the packages, in folders of 500.
CatalogDocument relativeDocument(std::uint32_t count)
{
    CatalogDocument document = bench::cachedDocument(count);
    for (std::size_t index = 0; index < document.items.size(); ++index) {
        CatalogItem &item = document.items[index];
        item.originalRelativePath = "../Photos/Roll " + std::to_string(index / 500) + "/" + item.title;
        item.filePath.reset();
    }
    return document;
}

std::filesystem::path writtenPackage(const std::string &name, std::uint32_t count)
{
    const std::filesystem::path path = bench::benchFolder() / (name + ".plk");
    std::filesystem::remove_all(path);
    bench::writePackage(path, relativeDocument(count));
    return path;
}

// Phase times of one save, from its progress reports.
struct PhaseClock {
    std::map<QString, double> seconds;
    QElapsedTimer timer;
    QString phase;

    PondlarkCatalogWriteProgressHandler handler()
    {
        timer.start();
        phase = QStringLiteral("Locking and reading references");
        return [this](const PondlarkCatalogWriteProgress &progress) {
            if (progress.phase == phase)
                return;
            seconds[phase] += timer.nsecsElapsed() / 1e9;
            phase = progress.phase;
            timer.restart();
        };
    }
    void stop() { seconds[phase] += timer.nsecsElapsed() / 1e9; }
    void report(benchmark::State &state) const
    {
        for (const auto &[name, total] : seconds)
            state.counters[name.toStdString() + " s"] = total / static_cast<double>(state.iterations());
    }
};

// editEvery: 0 for a no-op save, 100 for 1 % of the items edited before each save. switches: the
// database write's speed switches.
void saveInPlace(benchmark::State &state, std::uint32_t editEvery,
                 const PondlarkCatalogStore::PackageSaveOptions &switches = {})
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const std::filesystem::path package = writtenPackage("in-place-" + std::to_string(count), count);
    PondlarkCatalogDocument document = PondlarkCatalogStore::load(urlOf(package));
    QThreadPool::globalInstance()->waitForDone();
    PhaseClock clock;
    std::int64_t round = 0;
    std::int64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        if (editEvery != 0) {
            for (std::size_t index = round % editEvery; index < document.items.size(); index += editEvery)
                document.items[index].rating = (document.items[index].rating + 1) % 6;
        }
        state.ResumeTiming();
        PondlarkCatalogStore::PackageSaveOptions options;
        options.workerCount = 4;
        options.previousRows = document.rows;
        options.gatherJournalWrites = switches.gatherJournalWrites;
        options.writeDatabaseChangesOnly = switches.writeDatabaseChangesOnly;
        options.progress = clock.handler();
        PondlarkCatalogWriteSummary summary = PondlarkCatalogStore::savePackage(document, urlOf(package), options);
        clock.stop();
        document.rows = std::move(summary.rows);
        written += summary.thumbnailBytesWritten;
        state.counters["changes only"] = summary.databaseChangesOnly;
        if (!summary.warnings.isEmpty())
            state.SkipWithError(summary.warnings.front().toStdString().c_str());
    }
    clock.report(state);
    state.counters["thumbnail bytes written"] = static_cast<double>(written);
}

void packageSizes(benchmark::internal::Benchmark *run)
{
    run->Apply(bench::wholeProcess)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);
}

void BM_NoOpSaveInPlace(benchmark::State &state)
{
    saveInPlace(state, 0);
}
BENCHMARK(BM_NoOpSaveInPlace)->Apply(packageSizes);

void BM_OnePercentEditedSaveInPlace(benchmark::State &state)
{
    saveInPlace(state, 100);
}
BENCHMARK(BM_OnePercentEditedSaveInPlace)->Apply(packageSizes);

// A save in place after editing some items (second argument) with and without writing only the
// changed rows (third; without, the program's full save) and the journal layer (fourth).
void BM_EditedSaveInPlaceSwitches(benchmark::State &state)
{
    PondlarkCatalogStore::PackageSaveOptions switches;
    switches.writeDatabaseChangesOnly = state.range(2) != 0;
    switches.gatherJournalWrites = state.range(3) != 0;
    saveInPlace(state, static_cast<std::uint32_t>(state.range(0) / state.range(1)), switches);
    state.SetLabel(std::string(switches.writeDatabaseChangesOnly ? "changes only" : "everything") +
                   (switches.gatherJournalWrites ? ", layer" : ", no layer"));
}
BENCHMARK(BM_EditedSaveInPlaceSwitches)
    ->Apply(bench::wholeProcess)
    ->ArgsProduct({{100'000}, {100, 1000}, {1, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A save in place after editing 1 % of the items with and without the items converted and the
// files under save names listed while the package's references are read (second argument).
void BM_OnePercentEditedSaveBesideReferences(benchmark::State &state)
{
    const bool beside = state.range(1) != 0;
    PondlarkCatalogStore::setPreparesBesideReferences(beside);
    saveInPlace(state, 100);
    PondlarkCatalogStore::setPreparesBesideReferences(true);
    state.SetLabel(beside ? "beside the read" : "after the read");
}
BENCHMARK(BM_OnePercentEditedSaveBesideReferences)
    ->Apply(bench::wholeProcess)
    ->ArgsProduct({{100'000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A loaded catalog saved into a new package: every thumbnail is read and written anew.
void BM_SaveAs(benchmark::State &state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const std::filesystem::path source = writtenPackage("save-as-source-" + std::to_string(count), count);
    const PondlarkCatalogDocument document = PondlarkCatalogStore::load(urlOf(source));
    QThreadPool::globalInstance()->waitForDone();
    const std::filesystem::path target = bench::benchFolder() / "save-as-target.plk";
    PhaseClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(target);
        state.ResumeTiming();
        PondlarkCatalogStore::PackageSaveOptions options;
        options.workerCount = 4;
        options.progress = clock.handler();
        benchmark::DoNotOptimize(PondlarkCatalogStore::savePackage(document, urlOf(target), options));
        clock.stop();
    }
    clock.report(state);
}
BENCHMARK(BM_SaveAs)->Apply(packageSizes);

// The reference: the kit's full write of the same document into a new database.
void BM_KitFullWrite(benchmark::State &state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const CatalogDocument document = relativeDocument(count);
    const std::filesystem::path database = bench::benchFolder() / "full-write.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(database);
        state.ResumeTiming();
        CatalogConnection::openQueue(database, [&](const CatalogWriteHandle &db) {
            CatalogBulkWriter::writeAll(document, {}, 1700000000, db);
        });
    }
}
BENCHMARK(BM_KitFullWrite)->Apply(packageSizes);

// JPEG originals without thumbnails: each save decodes every original at 480 pixels.
void BM_FirstSaveGeneratingThumbnails(benchmark::State &state)
{
    constexpr int originalCount = 96;
    const auto workers = static_cast<int>(state.range(0));
    static const std::filesystem::path originals = [] {
        const std::filesystem::path folder = bench::benchFolder() / "JPEG originals";
        std::filesystem::create_directories(folder);
        QImage image(3000, 2000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(x % 256, y % 256, (x * y) % 256);
        }
        for (int n = 0; n < originalCount; ++n)
            image.save(QString::fromStdString((folder / ("IMG_" + std::to_string(n) + ".jpg")).string()), "JPEG", 90);
        return folder;
    }();
    PondlarkCatalogDocument document;
    for (int n = 0; n < originalCount; ++n) {
        CatalogItem stored;
        stored.id = bench::itemUuid(static_cast<std::uint32_t>(n));
        stored.title = "IMG_" + std::to_string(n) + ".jpg";
        stored.filePath = (originals / stored.title).string();
        document.items.push_back(browserItem(stored, urlOf(originals / stored.title)));
    }
    const std::filesystem::path target = bench::benchFolder() / "generated.plk";
    std::int64_t files = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(target);
        // A new modification time, as the items record it, keys every original anew in the shared
        // disk cache, so each save decodes them all.
        static int round = 0;
        ++round;
        for (BrowserItem &item : document.items) {
            item.thumbnailData.reset();
            item.filesystemModifiedAt = 1'700'000'000.0 + round;
        }
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        PondlarkCatalogStore::PackageSaveOptions options;
        options.workerCount = workers;
        files += PondlarkCatalogStore::savePackage(document, urlOf(target), options).thumbnailCount;
        seconds += timer.nsecsElapsed() / 1e9;
    }
    state.counters["files/s"] = static_cast<double>(files) / seconds;
}
BENCHMARK(BM_FirstSaveGeneratingThumbnails)
    ->Apply(bench::wholeProcess)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    // The shared disk cache of decoded originals goes into the benchmark's own folder.
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((pondlark::bench::benchFolder() / "Caches").string()));
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
