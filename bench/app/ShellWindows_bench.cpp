// The window shell: rebuilding and comparing a window's command-actions record with 100,000 items
// and 1,000 presentations (against copying and comparing the presentation list, what a record that
// held its own copy would pay), and a new browser window up to its first offscreen paint (against a
// bare main window).
#include "QtBenchmarkMain.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"
#include "shell/PondlarkCommandActions.h"

#include <QApplication>
#include <QMainWindow>
#include <QPixmap>
#include <benchmark/benchmark.h>

namespace {

using namespace pondlark;

std::vector<SavedSlideshow> makePresentations(int count, const std::vector<BrowserItem> &items)
{
    std::vector<SavedSlideshow> presentations;
    presentations.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        SavedSlideshow presentation;
        presentation.id = Uuid::random();
        presentation.title = QStringLiteral("Presentation %1").arg(index);
        for (int entry = 0; entry < 20; ++entry) {
            SavedSlideshowItem item;
            item.id = Uuid::random();
            item.itemID = items[static_cast<std::size_t>((index * 20 + entry) % items.size())].id;
            presentation.items.push_back(item);
        }
        presentations.push_back(std::move(presentation));
    }
    return presentations;
}

std::vector<BrowserItem> makeItems(int count)
{
    std::vector<BrowserItem> items(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        items[static_cast<std::size_t>(index)].id = Uuid::random();
        items[static_cast<std::size_t>(index)].title = QStringLiteral("IMG_%1.JPG").arg(index);
    }
    return items;
}

struct LargeWindow {
    MainWindow window;
    std::vector<SavedSlideshow> presentations;
    LargeWindow()
    {
        auto items = makeItems(100'000);
        presentations = makePresentations(1'000, items);
        const auto &session = window.controllers().document().session();
        session->setItems(std::move(items));
        session->setSavedSlideshows(presentations);
        QCoreApplication::processEvents();
        window.publishCommandActions();
    }
};

void BM_CommandActionsRebuildAndCompare(benchmark::State &state)
{
    LargeWindow large;
    for (auto _ : state) {
        large.window.publishCommandActions();
        benchmark::DoNotOptimize(large.window.commandActions().actions().state.canOpenCatalogInCurrentWindow);
    }
}
BENCHMARK(BM_CommandActionsRebuildAndCompare)->Unit(benchmark::kMicrosecond);

// After the catalog announced a change: the presentation list is compared in full, not copied.
void BM_CommandActionsRebuildAfterCatalogChange(benchmark::State &state)
{
    LargeWindow large;
    const auto &session = large.window.controllers().document().session();
    for (auto _ : state) {
        Q_EMIT session->objectWillChange();
        large.window.publishCommandActions();
    }
}
BENCHMARK(BM_CommandActionsRebuildAfterCatalogChange)->Unit(benchmark::kMicrosecond);

// Reference: a record holding its own copy of the list, copied and compared on every rebuild.
void BM_ReferencePresentationListCopyAndCompare(benchmark::State &state)
{
    LargeWindow large;
    const auto &session = large.window.controllers().document().session();
    std::vector<SavedSlideshow> previous = session->savedSlideshows();
    for (auto _ : state) {
        std::vector<SavedSlideshow> copy = session->savedSlideshows();
        benchmark::DoNotOptimize(copy == previous);
        previous = std::move(copy);
    }
}
BENCHMARK(BM_ReferencePresentationListCopyAndCompare)->Unit(benchmark::kMicrosecond);

void BM_NewWindowToFirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        MainWindow window;
        window.show();
        benchmark::DoNotOptimize(window.grab());
    }
}
BENCHMARK(BM_NewWindowToFirstPaint)->Unit(benchmark::kMillisecond);

// Reference: a main window of the same size with nothing in it.
void BM_ReferenceBareMainWindowToFirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        QMainWindow window;
        window.resize(MainWindow::defaultWidth, MainWindow::defaultHeight);
        window.show();
        benchmark::DoNotOptimize(window.grab());
    }
}
BENCHMARK(BM_ReferenceBareMainWindowToFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PONDLARK_TEST_HOST", "1");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
