// Presentation commands on a catalog of 100,000 items holding 1,000 presentations of 100 entries,
// each from a window whose derived lists are built: showing one, creating one from 25,000
// selected items (with and without the selection found on workers) and reordering 10,000 entries,
// each beside a reference of one copy of the presentation list; a matrix layout edit with and without the presentation's rows built, and a
// move of 10,000 entries with and without the window settled; a catalog set filled from 1,000
// entries beside one write of its end state; an order list of 10,000 entries exported beside a
// bare save of its bytes; a run of 100,000 displayed items whose originals are files on the local
// disk (its slides sharing the displayed items, and copying them with and without the copies
// prepared in parallel; its originals checked from their paths' parts and from the paths made),
// beside a parallel stat of the same files on the index-worker pool; and one million
// sequencer steps over 10,000 slides in random looping order.
#include "../WholeProcessTime.h"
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
#include "thumbnails/IndexWorkerPool.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unordered_map>
#include <unordered_set>

namespace {

using namespace pondlark;

constexpr std::size_t catalogSize = 100'000;
constexpr std::size_t presentationCount = 1'000;
constexpr std::size_t entriesEach = 100;
constexpr std::size_t selectedCount = 25'000;
constexpr std::size_t reorderedCount = 10'000;
constexpr std::size_t setEntryCount = 1'000;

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
        browser().noteCatalogChanged();
        settle();
    }
    // The derived lists an edit starts are built before the next command, as in a window.
    void settle() { bench::settleEvents(); }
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
    w.library().parallelSelectionLookup = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        w.session().setSavedSlideshows(w.slideshows);
        w.browser().filters().setActiveSavedSlideshowID(std::nullopt);
        w.browser().selection().setSelectedItemIDs(w.selected);
        w.settle();
        // The grid shows the displayed items before the user selects from them.
        benchmark::DoNotOptimize(&w.browser().displayed().displayedSnapshot());
        state.ResumeTiming();
        w.library().createPresentationFromSelection();
        w.alerts->answer(alertFirstButtonReturn);
    }
    w.library().parallelSelectionLookup = true;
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
        w.settle();
        state.ResumeTiming();
        benchmark::DoNotOptimize(w.library().reorderPresentation(reversed));
    }
}

// The large presentation as a matrix of 100 rows by 100 columns, appended to the list.
std::vector<SavedSlideshow> withLargeMatrix(const std::vector<SavedSlideshow> &slideshows)
{
    std::vector<SavedSlideshow> made = slideshows;
    SavedSlideshow matrix = slideshows.front();
    matrix.id = Uuid::random();
    matrix.layout = SavedSlideshowLayout::matrix;
    for (std::size_t position = 0; position < matrix.items.size(); ++position) {
        matrix.items[position].row = std::int64_t(position / 100);
        matrix.items[position].column = std::int64_t(position % 100);
    }
    made.push_back(std::move(matrix));
    return made;
}

void BM_EditMatrixLayout(benchmark::State &state)
{
    Window &w = window();
    const std::vector<SavedSlideshow> slideshows = withLargeMatrix(w.slideshows);
    const SavedSlideshow &matrix = slideshows.back();
    // The editor's drag of one entry into a new column past the others.
    std::vector<SavedSlideshowItem> proposal = matrix.items;
    proposal[proposal.size() / 2].row = 0;
    proposal[proposal.size() / 2].column = 100;
    for (auto _ : state) {
        state.PauseTiming();
        w.session().setSavedSlideshows(slideshows);
        w.browser().filters().setActiveSavedSlideshowID(matrix.id);
        w.undo.removeAllActions();
        // The matrix editor shows the open presentation's rows before it proposes a layout; the
        // row without them times the edit building them itself.
        if (state.range(0) == 1)
            benchmark::DoNotOptimize(w.browser().presentationSelection().sharedPresentationRows(matrix));
        w.settle();
        state.ResumeTiming();
        benchmark::DoNotOptimize(w.library().editMatrixLayout(proposal));
    }
}

void BM_MoveSelectedItems(benchmark::State &state)
{
    Window &w = window();
    const SavedSlideshow &large = w.slideshows.front();
    std::vector<Uuid> moving;
    for (std::size_t position = 0; position < large.items.size(); position += 100)
        moving.push_back(large.items[position].id);
    for (auto _ : state) {
        state.PauseTiming();
        w.session().setSavedSlideshows(w.slideshows);
        w.browser().filters().setActiveSavedSlideshowID(large.id);
        w.undo.removeAllActions();
        // The row without a settled window times a move while the lists of the last edit build.
        if (state.range(0) == 1)
            w.settle();
        else
            w.browser().noteCatalogChanged();
        state.ResumeTiming();
        w.library().moveSelectedItems(moving, PresentationOrderMove::bottom);
    }
}

// The items of 1,000 entries of the large presentation, and the catalog with them in the set.
struct CatalogSetCase {
    QString path = QStringLiteral("Trips|Birds");
    std::vector<BrowserItem> listed;
    std::vector<BrowserItem> before;
    std::vector<BrowserItem> after;

    explicit CatalogSetCase(Window &w)
    {
        before = w.session().items();
        const SavedSlideshow &large = w.slideshows.front();
        std::unordered_map<Uuid, std::int64_t> positions;
        for (std::size_t position = 0; position < setEntryCount; ++position) {
            const Uuid &itemID = large.items[position * (large.items.size() / setEntryCount)].itemID;
            positions.try_emplace(itemID, std::int64_t(position));
        }
        after = before;
        for (BrowserItem &item : after) {
            const auto found = positions.find(item.id);
            if (found == positions.end())
                continue;
            listed.push_back(item);
            item.catalogSets.push_back(path);
            item.catalogSetSortIndexes[path] = found->second;
        }
    }
};

CatalogSetCase &catalogSetCase()
{
    static CatalogSetCase shared(window());
    return shared;
}

void BM_MakeCatalogSetFromEntries(benchmark::State &state)
{
    Window &w = window();
    CatalogSetCase &set = catalogSetCase();
    for (auto _ : state) {
        state.PauseTiming();
        w.session().setItems(set.before);
        state.ResumeTiming();
        w.library().addItemsToCatalogSetInOrder(set.path, set.listed);
    }
}

void BM_SetItemsOfTheSameEndState(benchmark::State &state)
{
    Window &w = window();
    CatalogSetCase &set = catalogSetCase();
    for (auto _ : state) {
        state.PauseTiming();
        w.session().setItems(set.before);
        std::vector<BrowserItem> after = set.after;
        state.ResumeTiming();
        w.session().setItems(std::move(after));
    }
}

void BM_ExportOrderList(benchmark::State &state)
{
    Window &w = window();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Order.tsv"));
    w.library().chooseOrderListFile = [path](const QString &, const QString &) { return std::optional(path); };
    const PresentationOrderSource source = *w.library().presentationOrderSource(w.slideshows.front().id);
    for (auto _ : state)
        w.library().exportPresentationOrderList(source);
}

void BM_SaveFileOfTheSameBytes(benchmark::State &state)
{
    Window &w = window();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Order.tsv"));
    const QByteArray bytes = PresentationOrderExporter::tabSeparatedData(
        w.library().presentationOrderSource(w.slideshows.front().id)->rows);
    for (auto _ : state) {
        QSaveFile file(path);
        benchmark::DoNotOptimize(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit());
    }
}

// A window of 100,000 displayed items whose originals are empty files in one folder on the local
// disk (the system's temporary folder), playing into a presenter that keeps nothing.
struct RunWindow {
    QTemporaryDir folder;
    std::vector<QByteArray> paths;
    MainWindowControllers controllers;
    // Kept until the next run, whose time does not include letting it go.
    std::optional<SlideshowPresentation> played;

    RunWindow()
    {
        std::vector<BrowserItem> items = bench::availablePhotoItems(catalogSize);
        paths.reserve(items.size());
        for (std::size_t index = 0; index < items.size(); ++index) {
            const QString path = folder.filePath(QStringLiteral("IMG_%1.JPG").arg(index));
            paths.push_back(QFile::encodeName(path));
            ::close(::open(paths.back().constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            items[index].fileURL = QUrl::fromLocalFile(path);
        }
        controllers.document().session()->setItems(std::move(items));
        controllers.browser().noteCatalogChanged();
        controllers.slideshow().slideshowPresenter.playback = [this](SlideshowPresentation presentation) {
            played = std::move(presentation);
        };
        bench::settleEvents();
        benchmark::DoNotOptimize(&controllers.browser().displayed().displayedSnapshot());
    }
};

RunWindow &runWindow()
{
    static RunWindow shared;
    return shared;
}

void BM_RunDisplayedItems(benchmark::State &state)
{
    RunWindow &w = runWindow();
    w.controllers.slideshow().shareRunSlides = state.range(0) == 1;
    w.controllers.slideshow().prepareSlidesInParallel = state.range(1) == 1;
    w.controllers.slideshow().checkOriginalsFromPathParts = state.range(2) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        w.played.reset();
        state.ResumeTiming();
        w.controllers.slideshow().runPresentation();
    }
    w.controllers.slideshow().shareRunSlides = true;
    w.controllers.slideshow().prepareSlidesInParallel = true;
    w.controllers.slideshow().checkOriginalsFromPathParts = true;
    if (!w.played || std::ranges::count(w.played->readableSlides, 1) != std::ptrdiff_t(w.paths.size()))
        state.SkipWithError("a run did not find every original readable");
}

// One stat of each original, in slices of 1,000 files, on as many workers as the run uses.
void BM_ParallelStatReference(benchmark::State &state)
{
    RunWindow &w = runWindow();
    constexpr std::size_t slice = 1'000;
    for (auto _ : state) {
        std::size_t next = 0;
        std::size_t found = 0;
        runIndexWorkerJobs<std::size_t, std::size_t>(
            [&]() -> std::optional<std::size_t> {
                if (next >= w.paths.size())
                    return std::nullopt;
                return std::exchange(next, next + slice);
            },
            QThread::idealThreadCount(), QThread::NormalPriority,
            [&](std::size_t begin) {
                std::size_t existing = 0;
                struct stat status {};
                for (std::size_t index = begin; index < std::min(begin + slice, w.paths.size()); ++index)
                    existing += ::stat(w.paths[index].constData(), &status) == 0 ? 1 : 0;
                return existing;
            },
            [&](std::size_t &existing) { found += existing; }, [] { return false; });
        benchmark::DoNotOptimize(found);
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
    benchmark->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

void resetEachRun(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(5);
}

BENCHMARK(BM_CopyPresentationListReference)->Apply(options);
BENCHMARK(BM_ShowPresentation)->Apply(options);
BENCHMARK(BM_CreateFromSelection)->Apply(resetEachRun)->ArgName("parallel_lookup")->Arg(1)->Arg(0);
BENCHMARK(BM_ReorderEntries)->Apply(resetEachRun);
BENCHMARK(BM_EditMatrixLayout)->Apply(resetEachRun)->ArgName("rows_built")->Arg(1)->Arg(0);
BENCHMARK(BM_MoveSelectedItems)->Apply(resetEachRun)->ArgName("settled")->Arg(1)->Arg(0);
BENCHMARK(BM_MakeCatalogSetFromEntries)->Apply(resetEachRun);
BENCHMARK(BM_SetItemsOfTheSameEndState)->Apply(resetEachRun);
BENCHMARK(BM_ExportOrderList)->Apply(options);
BENCHMARK(BM_SaveFileOfTheSameBytes)->Apply(options);
BENCHMARK(BM_RunDisplayedItems)
    ->Apply(options)
    ->ArgNames({"shared_slides", "parallel_preparation", "path_parts"})
    ->Args({1, 1, 1})
    ->Args({1, 1, 0})
    ->Args({0, 1, 1})
    ->Args({0, 0, 1});
BENCHMARK(BM_ParallelStatReference)->Apply(options);
BENCHMARK(BM_SequencerSteps)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PONDLARK_TEST_HOST", "1");
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
