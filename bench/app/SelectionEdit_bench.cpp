// Set Rating on a catalog of 100,000 items with 1,000, 10,000, 25,000 and 100,000 selected, through
// the next paint of a shown content region (offscreen): the edit, its Undo and its Redo, each
// against the reference of the same ratings written straight into the session's items in one
// write (no snapshot, no undo step, no catalog-changed call) and painted the same way. The heap
// one 100,000-item undo step holds, and the resident size the whole edit adds, are counters of
// the edit's row.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"

#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogEditFields.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/EditContext.h"
#include "editing/LocalItemWrites.h"
#include "grid/BrowserRowContentViews.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindowControllers.h"
#include "window/ContentRegionOperations.h"
#include "window/MainBrowserContentRegion.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <unordered_set>

namespace {

using namespace pondlark;

constexpr int catalogSize = 100'000;

std::int64_t residentBytes()
{
    ::malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

struct Window {
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    MainWindowControllers controllers;
    UndoManager undo;
    std::unique_ptr<MainBrowserContentRegion> region;
    QImage target;
    std::vector<std::size_t> selected;

    explicit Window(std::int64_t selectedCount)
    {
        controllers.undo().undoManager = &undo;
        std::vector<BrowserItem> items;
        items.reserve(catalogSize);
        for (int index = 0; index < catalogSize; ++index) {
            BrowserItem item;
            item.id = Uuid::random();
            item.title = QStringLiteral("IMG_%1.JPG").arg(index, 6, 10, QLatin1Char('0'));
            item.fileURL = QUrl::fromLocalFile(QStringLiteral("/volumes/photos/IMG_%1.JPG").arg(index));
            item.keywords = {QStringLiteral("coast"), QStringLiteral("trip %1").arg(index % 40)};
            items.push_back(std::move(item));
        }
        // Spread over the catalog, so the first screen holds some of them.
        std::unordered_set<Uuid> ids;
        const std::int64_t step = catalogSize / selectedCount;
        for (std::int64_t index = 0; index < catalogSize && std::int64_t(selected.size()) < selectedCount;
             index += step) {
            selected.push_back(std::size_t(index));
            ids.insert(items[std::size_t(index)].id);
        }
        controllers.document().session()->setItems(std::move(items));
        controllers.browser().selection().setSelectedItemIDs(std::move(ids));
        region = std::make_unique<MainBrowserContentRegion>(controllers, ContentRegionOperations::inert(),
                                                            standardBrowserContentViews(), defaults);
        region->resize(1180, 760);
        region->show();
        target = QImage(region->size(), QImage::Format_ARGB32_Premultiplied);
        paint();
        // The background cache builds of the first show are done before anything is measured.
        for (int round = 0; round < 20; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
    }
    CatalogEditController &edit() { return controllers.edit(); }
    // The turn in which the region evaluates, then its paint.
    void paint()
    {
        QCoreApplication::processEvents();
        region->render(&target);
    }
    // Background work an edit started does not pile up into the next iteration.
    void settle()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    void writeStraight(std::int64_t rating)
    {
        CatalogDocumentSession &session = *controllers.document().session();
        changeItemsLocally(controllers.browser(), session, [&](std::vector<BrowserItem> &items) {
            for (const std::size_t index : selected)
                items[index].rating = rating;
        });
    }
};

void BM_SetRating(benchmark::State &state)
{
    Window window(state.range(0));
    std::int64_t rating = 1;
    for (auto _ : state) {
        rating = rating % 5 + 1;
        window.edit().fields().setRating(int(rating));
        window.paint();
        state.PauseTiming();
        window.undo.removeAllActions();
        window.settle();
        state.ResumeTiming();
    }
    if (state.range(0) == catalogSize) {
        // What the step holds: the heap in use with it and after it is dropped; and what the
        // whole edit added to the resident size.
        window.undo.removeAllActions();
        window.settle();
        const std::int64_t residentBefore = residentBytes();
        window.edit().fields().setRating(int(rating % 5 + 1));
        window.settle();
        const std::int64_t residentAfter = residentBytes();
        const std::size_t heapWithStep = ::mallinfo2().uordblks;
        window.undo.removeAllActions();
        const std::size_t heapWithoutStep = ::mallinfo2().uordblks;
        state.counters["undoStepHeapMB"] = double(std::int64_t(heapWithStep) - std::int64_t(heapWithoutStep)) / 1e6;
        state.counters["editResidentMB"] = double(residentAfter - residentBefore) / 1e6;
    }
    state.counters["selected"] = double(window.selected.size());
}

// The Undo of a fresh Set Rating, or the Redo of its Undo, through the next paint.
void undoOrRedo(benchmark::State &state, bool redo)
{
    Window window(state.range(0));
    std::int64_t rating = 1;
    for (auto _ : state) {
        state.PauseTiming();
        window.undo.removeAllActions();
        rating = rating % 5 + 1;
        window.edit().fields().setRating(int(rating));
        if (redo)
            window.undo.undo();
        window.settle();
        state.ResumeTiming();
        if (redo)
            window.undo.redo();
        else
            window.undo.undo();
        window.paint();
        state.PauseTiming();
        window.settle();
        state.ResumeTiming();
    }
}

void BM_SetRatingUndo(benchmark::State &state)
{
    undoOrRedo(state, false);
}

void BM_SetRatingRedo(benchmark::State &state)
{
    undoOrRedo(state, true);
}

void BM_SetRatingReference(benchmark::State &state)
{
    Window window(state.range(0));
    std::int64_t rating = 1;
    for (auto _ : state) {
        rating = rating % 5 + 1;
        window.writeStraight(rating);
        window.paint();
        state.PauseTiming();
        window.settle();
        state.ResumeTiming();
    }
}

void sizes(benchmark::internal::Benchmark *benchmark)
{
    for (const int selected : {1'000, 10'000, 25'000, 100'000})
        benchmark->Arg(selected);
    benchmark->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

BENCHMARK(BM_SetRatingReference)->Apply(sizes);
BENCHMARK(BM_SetRating)->Apply(sizes);
BENCHMARK(BM_SetRatingUndo)->Apply(sizes);
BENCHMARK(BM_SetRatingRedo)->Apply(sizes);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PONDLARK_TEST_HOST", "1");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
