// The window's command record with 100,000 items, all of them selected, and the displayed list
// already cached: one build of the whole record (against reading the cached list alone), and the
// comparison that decides whether the menus hear of a rebuild.
#include "GeneratedPhotoItems.h"
#include "QtBenchmarkMain.h"
#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindowControllers.h"
#include "window/WindowCommandActionsHost.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <unordered_set>

namespace {

using namespace pondlark;

struct LargeWindow {
    QWidget window;
    CommandActionsPublication *publication = new CommandActionsPublication(&window);
    MainWindowControllers controllers;
    std::unique_ptr<WindowCommandActionsHost> host;

    LargeWindow()
    {
        std::vector<BrowserItem> items = bench::availablePhotoItems(100'000);
        std::unordered_set<Uuid> all;
        for (const BrowserItem &item : items)
            all.insert(item.id);
        const Uuid primary = items[500].id;
        std::vector<SavedSlideshow> slideshows(20);
        for (SavedSlideshow &slideshow : slideshows) {
            slideshow.id = Uuid::random();
            slideshow.title = QStringLiteral("Presentation");
            for (std::size_t index = 0; index < 50; ++index)
                slideshow.items.push_back({Uuid::random(), items[index].id, std::nullopt, std::nullopt, std::nullopt});
        }
        CatalogDocumentSession &session = *controllers.document().session();
        session.setItems(std::move(items));
        session.setSavedSlideshows(std::move(slideshows));
        CatalogBrowserModel &browser = controllers.browser();
        browser.selection().setSelectedItemIDs(std::move(all));
        browser.selection().setSelectedItemID(primary);
        host = std::make_unique<WindowCommandActionsHost>(controllers, *publication,
                                                          WindowDocumentCommands::forController(
                                                              controllers.document(), controllers.maintenance().renames()),
                                                          WindowCommandActionsHost::WindowHandlers{},
                                                          WindowCommandActionsHost::WindowState{});
        // The first build computes and caches the displayed list; the timed ones read it.
        host->rebuild();
        QCoreApplication::processEvents();
    }
};

void BM_CommandRecordBuild(benchmark::State &state)
{
    LargeWindow large;
    const std::int64_t rebuilds = large.controllers.browser().displayed().displayedItemsCache().rebuildCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(large.host->buildRecord());
    if (large.controllers.browser().displayed().displayedItemsCache().rebuildCount() != rebuilds)
        state.SkipWithError("the displayed list was computed again");
}
BENCHMARK(BM_CommandRecordBuild)->Unit(benchmark::kMicrosecond);

// Reference: reading the cached displayed list, which every build does once.
void BM_ReferenceCachedDisplayedListRead(benchmark::State &state)
{
    LargeWindow large;
    for (auto _ : state)
        benchmark::DoNotOptimize(large.controllers.browser().displayed().displayedSnapshot().items.size());
}
BENCHMARK(BM_ReferenceCachedDisplayedListRead)->Unit(benchmark::kMicrosecond);

// Two builds of an unchanged window: the presentation lists are one shared list.
void BM_CommandRecordComparisonUnchanged(benchmark::State &state)
{
    LargeWindow large;
    const PondlarkCommandActions first = large.host->buildRecord();
    const PondlarkCommandActions second = large.host->buildRecord();
    for (auto _ : state)
        benchmark::DoNotOptimize(first == second);
}
BENCHMARK(BM_CommandRecordComparisonUnchanged)->Unit(benchmark::kNanosecond);

// The same presentations in two separate lists (after a catalog change that left them alone):
// compared element by element.
void BM_CommandRecordComparisonEqualCopies(benchmark::State &state)
{
    LargeWindow large;
    const PondlarkCommandActions first = large.host->buildRecord();
    PondlarkCommandActions second = first;
    second.state.savedSlideshows = SavedSlideshowList(
        std::make_shared<const std::vector<SavedSlideshow>>(first.state.savedSlideshows.slideshows()));
    for (auto _ : state)
        benchmark::DoNotOptimize(first == second);
}
BENCHMARK(BM_CommandRecordComparisonEqualCopies)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("PONDLARK_TEST_HOST", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
