// The browser content region's evaluation over 100,000 items after a change that keeps the
// displayed items (a selection change, in the grid and in the media view) and the opening
// cover's evaluation while an open counts its items, each against the same change with no region
// watching (the reference: what the change costs by itself).
#include "QtBenchmarkMain.h"

#include "browser/BrowserViewMode.h"
#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindowControllers.h"
#include "window/CatalogOpeningPanel.h"
#include "window/ContentRegionOperations.h"
#include "window/MainBrowserContentRegion.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pondlark;

constexpr int itemCount = 100'000;

// A hosted grid that reads what it is handed, as a real one would before deciding what to redraw.
class ReadingItemView : public ContentItemView {
public:
    using ContentItemView::ContentItemView;
    void apply(const ContentItemViewInputs &in, const ContentViewCallbacks &) override
    {
        benchmark::DoNotOptimize(in.snapshot->items.size() + in.selectedItemIDs->size() +
                                 in.originalAccessibleItemIDs->size());
    }
};

struct Window {
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    MainWindowControllers controllers;
    std::unique_ptr<MainBrowserContentRegion> region;
    std::vector<BrowserItem> items;

    explicit Window(bool withRegion)
    {
        items.reserve(itemCount);
        for (int index = 0; index < itemCount; ++index) {
            BrowserItem item;
            item.id = Uuid::random();
            item.title = QStringLiteral("IMG_%1").arg(index);
            item.fileURL = QUrl::fromLocalFile(QStringLiteral("/volumes/photos/IMG_%1.JPG").arg(index));
            item.rating = index % 6;
            items.push_back(std::move(item));
        }
        controllers.document().session()->setItems(items);
        if (withRegion) {
            MainBrowserContentViewFactory views;
            views.makeItemView = [](ContentChildKind, QWidget *parent) -> ContentItemView * {
                return new ReadingItemView(parent);
            };
            region = std::make_unique<MainBrowserContentRegion>(
                controllers, ContentRegionOperations::inert(), std::move(views), defaults);
            region->resize(1180, 760);
            region->show();
        }
        settle();
    }
    void settle()
    {
        for (int round = 0; round < 4; ++round)
            QCoreApplication::processEvents();
    }
};

// One selection change that leaves the displayed items alone, then the turn in which the region
// (if any) evaluates.
void selectionChanges(benchmark::State &state, bool withRegion, BrowserViewMode mode)
{
    Window window(withRegion);
    CatalogBrowserModel &browser = window.controllers.browser();
    browser.selection().selectItem(window.items[10].id);
    if (mode == BrowserViewMode::media)
        browser.enterMediaView(window.items[10].id);
    window.settle();
    const auto key = browser.displayed().displayedItemsSourceKey();
    const std::int64_t rebuilds = browser.displayed().displayedItemsCache().rebuildCount();
    std::size_t next = 0;
    for (auto _ : state) {
        const Uuid &id = window.items[next++ % 1000].id;
        if (mode == BrowserViewMode::media)
            browser.selection().setPreviewItemID(id);
        else
            browser.selection().selectItem(id);
        QCoreApplication::processEvents();
    }
    if (!(browser.displayed().displayedItemsSourceKey() == key) || browser.displayed().displayedItemsCache().rebuildCount() != rebuilds)
        state.SkipWithError("the displayed items were rebuilt");
    if (withRegion)
        state.counters["evaluations"] = double(window.region->evaluationCount());
}

void BM_SelectionChangeAloneGrid(benchmark::State &state)
{
    selectionChanges(state, false, BrowserViewMode::thumbnails);
}
void BM_SelectionChangeWithContentRegionGrid(benchmark::State &state)
{
    selectionChanges(state, true, BrowserViewMode::thumbnails);
}
void BM_SelectionChangeAloneMedia(benchmark::State &state)
{
    selectionChanges(state, false, BrowserViewMode::media);
}
void BM_SelectionChangeWithContentRegionMedia(benchmark::State &state)
{
    selectionChanges(state, true, BrowserViewMode::media);
}

// The region's evaluation by itself, with nothing changed since the last one.
void BM_ContentRegionEvaluateOnly(benchmark::State &state)
{
    Window window(true);
    window.controllers.browser().selection().selectItem(window.items[3].id);
    window.settle();
    for (auto _ : state)
        window.region->evaluateNow();
}

// The opening cover while an open reports its item count.
void BM_OpeningCoverEvaluate(benchmark::State &state)
{
    QWidget host;
    host.resize(1180, 760);
    auto *panel = new CatalogOpeningPanel(nullptr, &host);
    host.show();
    CatalogOpeningState opening{1, QStringLiteral("Holiday.plk"), QStringLiteral("Reading item rows"), 0, 2,
                                QDateTime::currentDateTime()};
    std::int64_t count = 0;
    for (auto _ : state) {
        opening.itemCount = (count += 250);
        panel->setOpeningState(opening);
    }
    panel->setOpeningState(std::nullopt);
}

BENCHMARK(BM_SelectionChangeAloneGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectionChangeWithContentRegionGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectionChangeAloneMedia)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectionChangeWithContentRegionMedia)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContentRegionEvaluateOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpeningCoverEvaluate)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PONDLARK_TEST_HOST", "1");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
