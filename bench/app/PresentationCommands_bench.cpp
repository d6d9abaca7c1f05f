// Presentation commands on a catalog of 100,000 items holding 1,000 presentations of 100 entries:
// showing one, creating one from 25,000 selected items and reordering 10,000 entries, each beside
// a reference of one copy of the presentation list; and one million sequencer steps over 10,000
// slides in random looping order.
#include "GeneratedPhotoItems.h"
#include "QtBenchmarkMain.h"

#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogUndoCoordinator.h"
#include "platform/UndoManager.h"
#include "shell/MainWindowControllers.h"
#include "slideshow/SlideshowLibraryController.h"
#include "slideshow/SlideshowSequencer.h"
#include "support/RecordingAlertPresenter.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <unordered_set>

namespace {

using namespace pondlark;

constexpr std::size_t catalogSize = 100'000;
constexpr std::size_t presentationCount = 1'000;
constexpr std::size_t entriesEach = 100;
constexpr std::size_t selectedCount = 25'000;
constexpr std::size_t reorderedCount = 10'000;

struct Window {
    MainWindowControllers controllers;
    UndoManager undo;
    RecordingAlerts alerts;
    std::vector<SavedSlideshow> slideshows;
    std::unordered_set<Uuid> selected;

    Window()
    {
        controllers.undo().undoManager = &undo;
        session().setItems(bench::availablePhotoItems(catalogSize));
        const std::vector<BrowserItem> &items = session().items();
        for (std::size_t made = 0; made < presentationCount; ++made) {
            SavedSlideshow slideshow;
            slideshow.id = Uuid::random();
            slideshow.title = QStringLiteral("Presentation %1").arg(made + 1);
            const std::size_t count = made == 0 ? reorderedCount : entriesEach;
            for (std::size_t entry = 0; entry < count; ++entry)
                slideshow.items.push_back({Uuid::random(), items[(made * entriesEach + entry) % items.size()].id,
                                           std::nullopt, std::nullopt, std::nullopt});
            slideshows.push_back(std::move(slideshow));
        }
        session().setSavedSlideshows(slideshows);
        for (std::size_t index = 0; index < selectedCount; ++index)
            selected.insert(items[index * 4].id);
    }
    CatalogDocumentSession &session() { return *controllers.document().session(); }
    CatalogBrowserModel &browser() { return controllers.browser(); }
    SlideshowLibraryController &library() { return controllers.slideshow(); }
};

Window &window()
{
    static Window shared;
    return shared;
}

void BM_CopyPresentationListReference(benchmark::State &state)
{
    Window &w = window();
    for (auto _ : state) {
        std::vector<SavedSlideshow> copy = w.session().savedSlideshows();
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_ShowPresentation(benchmark::State &state)
{
    Window &w = window();
    const Uuid id = w.slideshows[presentationCount / 2].id;
    for (auto _ : state)
        w.library().showPresentation(id);
}

void BM_CreateFromSelection(benchmark::State &state)
{
    Window &w = window();
    for (auto _ : state) {
        state.PauseTiming();
        w.session().setSavedSlideshows(w.slideshows);
        w.browser().filters().setActiveSavedSlideshowID(std::nullopt);
        w.browser().selection().setSelectedItemIDs(w.selected);
        state.ResumeTiming();
        w.library().createPresentationFromSelection();
        w.alerts->answer(alertFirstButtonReturn);
    }
}

void BM_ReorderEntries(benchmark::State &state)
{
    Window &w = window();
    const SavedSlideshow &large = w.slideshows.front();
    std::vector<Uuid> reversed;
    for (auto entry = large.items.rbegin(); entry != large.items.rend(); ++entry)
        reversed.push_back(entry->id);
    for (auto _ : state) {
        state.PauseTiming();
        w.session().setSavedSlideshows(w.slideshows);
        w.browser().filters().setActiveSavedSlideshowID(large.id);
        w.undo.removeAllActions();
        state.ResumeTiming();
        benchmark::DoNotOptimize(w.library().reorderPresentation(reversed));
    }
}

void BM_SequencerSteps(benchmark::State &state)
{
    std::vector<std::int64_t> slides(10'000);
    for (std::size_t index = 0; index < slides.size(); ++index)
        slides[index] = std::int64_t(index);
    for (auto _ : state) {
        SlideshowSequencer<std::int64_t> sequencer(slides, true, true, 0);
        std::size_t longest = 0;
        for (int step = 0; step < 1'000'000; ++step) {
            benchmark::DoNotOptimize(sequencer.next());
            longest = std::max(longest, sequencer.order().size());
        }
        state.counters["longest_order"] = double(longest);
    }
}

void options(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

void resetEachRun(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->Iterations(5);
}

BENCHMARK(BM_CopyPresentationListReference)->Apply(options);
BENCHMARK(BM_ShowPresentation)->Apply(options);
BENCHMARK(BM_CreateFromSelection)->Apply(resetEachRun);
BENCHMARK(BM_ReorderEntries)->Apply(resetEachRun);
BENCHMARK(BM_SequencerSteps)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PONDLARK_TEST_HOST", "1");
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
