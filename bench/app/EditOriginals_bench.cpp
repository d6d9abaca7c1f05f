// Extract Metadata's apply step and the checks the original-file commands make. On 100,000 items
// that all had metadata, applying 100,000 results (each prepared record handed to its item, the id
// hash when the items moved) against building the id hash alone; and the paste test and the reveal
// check of 1,000 originals on disk against 1,000 bare lstat calls on the same files.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"

#include "GeneratedPhotoItems.h"
#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogEditFolders.h"
#include "editing/MetadataExtraction.h"
#include "editing/OriginalFileCommands.h"
#include "shell/MainWindowControllers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <sys/stat.h>
#include <unordered_map>

namespace {

using namespace pondlark;

// Both apply rows and the id hash reference take their item count from here, so their times stay
// comparable.
constexpr std::size_t catalogSize = 100'000;
// Counts the files on disk as well as the paste test's calls in one pass. A row that shows 500
// microseconds therefore spent 500 ns on each file or call.
constexpr std::size_t originalCount = 1'000;

std::vector<BrowserItem> itemsWithMetadata()
{
    std::vector<BrowserItem> items = bench::availablePhotoItems(catalogSize);
    for (std::size_t index = 0; index < items.size(); ++index) {
        BrowserItemMetadata metadata;
        metadata.title = QStringLiteral("Typed %1").arg(index);
        metadata.pixelWidth = 6000;
        items[index].metadata = metadata;
    }
    return items;
}

// Results are pushed in the order of the items, so result i belongs to item i until the caller
// reorders the items. Each read record shares the pixel width of 6000 with its item but brings a
// camera make and a keyword that the item lacks.
MetadataExtraction::Results resultsFor(const std::vector<BrowserItem> &items)
{
    MetadataExtraction::Results results;
    results.total = items.size();
    results.extracted.reserve(items.size());
    for (const BrowserItem &item : items) {
        BrowserItemMetadata read;
        read.cameraMake = QStringLiteral("Camera");
        read.keywords = {QStringLiteral("coast")};
        read.pixelWidth = 6000;
        results.extracted.push_back(
            MetadataExtraction::prepared({item.id, item.fileURL, item.metadata}, std::move(read)));
    }
    return results;
}

// moved 1: the items were reversed while the files were read, so every result is looked up in
// the id hash. The results are prepared as the reading thread prepares them, outside the timing.
void BM_ApplyExtractionResults(benchmark::State &state)
{
    std::vector<BrowserItem> items = itemsWithMetadata();
    const MetadataExtraction::Results results = resultsFor(items);
    // This has to follow resultsFor, or the results would be reversed along with the items. Item i
    // goes to 99,999 - i, and as the count is even no item keeps its place: result 0 now belongs
    // to the last item.
    if (state.range(0) != 0)
        std::reverse(items.begin(), items.end());
    for (auto _ : state) {
        state.PauseTiming();
        // The apply changes the items and hands the prepared records over, so each pass needs
        // fresh copies of both, made while the clock is stopped.
        std::vector<BrowserItem> target = items;
        MetadataExtraction::Results taken = results;
        state.ResumeTiming();
        benchmark::DoNotOptimize(MetadataExtraction::applyToItems(taken, target));
        state.PauseTiming();
        // Emptied here with the clock stopped; otherwise the destructors at the end of the pass
        // would add the freeing of 100,000 items and their results to the time.
        target.clear();
        taken = {};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ApplyExtractionResults)
    ->Apply(bench::wholeProcess)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"moved"})
    ->Unit(benchmark::kMillisecond);

void BM_ApplyExtractionIDHashReference(benchmark::State &state)
{
    const std::vector<BrowserItem> items = itemsWithMetadata();
    for (auto _ : state) {
        std::unordered_map<Uuid, std::size_t> positions;
        // Room for every id up front keeps rehashing out of the reference. The map is local to the
        // pass, so its destruction is timed too.
        positions.reserve(items.size());
        for (std::size_t index = 0; index < items.size(); ++index)
            positions.try_emplace(items[index].id, index);
        benchmark::DoNotOptimize(positions.size());
    }
}
BENCHMARK(BM_ApplyExtractionIDHashReference)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);

// The items, ids and encoded paths run in parallel: index i means the same file in all three. The
// files last as long as the folder object, which removes them when it is destroyed.
struct Originals {
    QTemporaryDir folder;
    std::vector<BrowserItem> items;
    QList<Uuid> ids;
    std::vector<QByteArray> paths;

    Originals()
    {
        items = bench::availablePhotoItems(originalCount);
        for (std::size_t index = 0; index < items.size(); ++index) {
            const QString path = folder.filePath(QStringLiteral("IMG_%1.jpg").arg(index));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("x");
            items[index].fileURL = QUrl::fromLocalFile(path);
            ids.append(items[index].id);
            // Encoded ahead of time, so that the bare lstat loop pays for no string conversion.
            paths.push_back(QFile::encodeName(path));
        }
    }
    // Built on the first call, which both rows make before their loops, so creating the files is
    // never timed.
    static Originals &shared()
    {
        static Originals made;
        return made;
    }
};

void BM_RevealCheckOfOriginals(benchmark::State &state)
{
    Originals &originals = Originals::shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(OriginalFileCommands::existingOriginalURLs(originals.ids, originals.items).size());
}
BENCHMARK(BM_RevealCheckOfOriginals)->Apply(bench::wholeProcess)->Unit(benchmark::kMicrosecond);

void BM_BareLstatReference(benchmark::State &state)
{
    Originals &originals = Originals::shared();
    for (auto _ : state) {
        std::size_t found = 0;
        for (const QByteArray &path : originals.paths) {
            struct stat status {};
            // The status is read only after lstat succeeds, and a symbolic link would not count
            // because lstat does not follow it.
            found += ::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_BareLstatReference)->Apply(bench::wholeProcess)->Unit(benchmark::kMicrosecond);

// 1,000 calls of the paste test, each as a menu refresh makes it.
void BM_CanPasteItemsIntoFolder(benchmark::State &state)
{
    MainWindowControllers controllers;
    controllers.browser().filters().setActiveSidebarFacet(
        SidebarFacet::withText(SidebarFacet::Kind::folder, QStringLiteral("/photos")));
    for (auto _ : state) {
        std::size_t enabled = 0;
        for (std::size_t call = 0; call < originalCount; ++call)
            enabled += controllers.edit().folders().canPasteItemsIntoFolder();
        benchmark::DoNotOptimize(enabled);
    }
}
BENCHMARK(BM_CanPasteItemsIntoFolder)->Apply(bench::wholeProcess)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this must be
    // set before runQtBenchmarks; offscreen lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PONDLARK_TEST_HOST", "1");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
