// The collection grid at a window's default size, offscreen, with the shared thumbnail loader
// already holding the images of the rows scrolled over: a one-row and a one-page scroll step
// (scroll plus paint into an image) against a reference widget that paints the same number of
// cached pixmaps in the same places, for 1,000, 10,000 and 100,000 items, and at 100,000 with the
// tiles' look cache and without; the arithmetic of one
// viewport; a refresh against a reload; the fallback identifier map; a selection change with
// 1, 1,000 and 100,000 selected; the anchor and demand of one scroll step; a drag payload of
// 1,000 items.
#include "CachedPixmapReference.h"
#include "QtBenchmarkMain.h"
#include "browser/drag/BrowserItemDragRegistry.h"
#include "grid/MediaGridController.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace pondlark;

constexpr QSize windowSize(1180, 760);

std::vector<BrowserItem> benchItems(std::int64_t count)
{
    std::vector<BrowserItem> items(static_cast<std::size_t>(count));
    for (std::int64_t index = 0; index < count; ++index) {
        BrowserItem &item = items[std::size_t(index)];
        item.id = Uuid::random();
        item.title = QStringLiteral("IMG_%1.JPG").arg(index, 6, 10, QLatin1Char('0'));
        item.thumbnailData = QByteArray("catalog thumbnail bytes");
        item.originalStatus = BrowserItemOriginalStatus::available;
    }
    return items;
}

MediaGridState benchState(const std::shared_ptr<const std::vector<BrowserItem>> &items, std::int64_t revision = 1)
{
    MediaGridState state;
    state.itemsInput = BrowserItemsInput(items, revision);
    return state;
}

using bench::thumbnailImage;

struct ShownGrid {
    // Without cachesLooks, tiles draw their parts on every paint.
    explicit ShownGrid(std::int64_t count, bool cachesLooks = true)
        : items(std::make_shared<const std::vector<BrowserItem>>(benchItems(count)))
    {
        controller.collectionView()->resize(windowSize);
        controller.collectionView()->show();
        MediaGridState state = benchState(items);
        state.cachesTileLooks = cachesLooks;
        controller.update(state, {});
        QCoreApplication::processEvents();
        target = QImage(viewport().size(), QImage::Format_ARGB32_Premultiplied);
        paint();
    }
    QWidget &viewport() { return *controller.collectionView()->viewport(); }
    void paint() { viewport().render(&target); }
    MediaGridMetrics metrics() { return controller.currentMetrics(); }
    double rowPitch() { return metrics().cellHeight() + MediaGridMetrics::gap; }
    // The images of the rows from firstRow on, in the shared loader's memory cache.
    void prefill(std::int64_t firstRow, std::int64_t rowCount)
    {
        const std::int64_t columns = metrics().columnCount();
        const std::int64_t start = firstRow * columns;
        const std::int64_t end = std::min<std::int64_t>((firstRow + rowCount) * columns, std::int64_t(items->size()));
        for (std::int64_t index = start; index < end; ++index)
            ThumbnailImageLoader::shared().storeImage(
                thumbnailImage(int(index)),
                mediaGridThumbnailRequest((*items)[std::size_t(index)], thumbnailPixelSizeBucket(160), false, true));
    }

    std::shared_ptr<const std::vector<BrowserItem>> items;
    MediaGridController controller;
    QImage target;
};

// Scroll steps back and forth between two offsets in the middle of the grid.
void scrollSteps(benchmark::State &state, bool page, bool cachesLooks = true)
{
    ShownGrid grid(state.range(0), cachesLooks);
    const double pitch = grid.rowPitch();
    const std::int64_t middleRow = grid.metrics().rowCount() / 2;
    const std::int64_t visibleRows = grid.metrics().visibleRowCount(windowSize.height());
    const double step = page ? double(visibleRows) * pitch : pitch;
    grid.prefill(middleRow - 1, 2 * visibleRows + 3);
    const double first = 16 + double(middleRow) * pitch;
    grid.controller.collectionView()->scrollToOffset(first);
    grid.paint();
    bool forward = true;
    for (auto _ : state) {
        grid.controller.collectionView()->scrollToOffset(forward ? first + step : first);
        grid.paint();
        forward = !forward;
    }
    state.counters["tiles"] = double(grid.controller.collectionView()->visibleItems().size());
}

void BM_GridOneRowScrollStep(benchmark::State &state) { scrollSteps(state, false); }
void BM_GridOnePageScrollStep(benchmark::State &state) { scrollSteps(state, true); }

// The same steps with the tiles' look cache (second argument 1) and without it (0).
void BM_GridOneRowScrollStepLookCache(benchmark::State &state)
{
    scrollSteps(state, false, state.range(1) != 0);
}
void BM_GridOnePageScrollStepLookCache(benchmark::State &state)
{
    scrollSteps(state, true, state.range(1) != 0);
}
// Row by row downwards over 200 rows whose images are in memory but that were never shown: every
// step makes one row of tiles anew (then it starts over, long after their fitted images left).
void BM_GridOneRowScrollStepOverNewRows(benchmark::State &state)
{
    ShownGrid grid(state.range(0));
    const double pitch = grid.rowPitch();
    const std::int64_t firstRow = grid.metrics().rowCount() / 2 - 100;
    constexpr std::int64_t walk = 200;
    grid.prefill(firstRow, walk + grid.metrics().visibleRowCount(windowSize.height()) + 1);
    std::int64_t step = 0;
    for (auto _ : state) {
        grid.controller.collectionView()->scrollToOffset(16 + double(firstRow + step) * pitch);
        grid.paint();
        step = (step + 1) % walk;
    }
}

void BM_ReferenceCachedPixmapPaint(benchmark::State &state)
{
    ShownGrid grid(1000);
    const auto attributes = grid.controller.layout().layoutAttributesForElementsInRect(
        QRectF(0, 0, windowSize.width(), windowSize.height()));
    bench::CachedPixmapReference reference;
    reference.resize(grid.viewport().size());
    for (const auto &attribute : attributes) {
        reference.frames.push_back(attribute.frame.adjusted(10, 6, 0, 0));
        reference.pixmaps.push_back(QPixmap::fromImage(thumbnailImage(int(attribute.index)).scaled(160, 120)));
    }
    QImage target(reference.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        reference.render(&target);
    state.counters["tiles"] = double(attributes.size());
}

void BM_GridViewportMetrics(benchmark::State &state)
{
    MediaGridLayout layout;
    layout.itemCount = state.range(0);
    layout.prepareLayout(QSizeF(windowSize));
    const double middle = layout.metrics().contentHeight() / 2;
    for (auto _ : state) {
        auto attributes = layout.layoutAttributesForElementsInRect(QRectF(0, middle, windowSize.width(), windowSize.height()));
        benchmark::DoNotOptimize(attributes);
        benchmark::DoNotOptimize(layout.metrics().visibleRowCount(windowSize.height()));
        benchmark::DoNotOptimize(layout.metrics().centeredScrollOffset(layout.itemCount / 2, windowSize.height()));
    }
}

// A selection-only update, then a paint: the visible tiles change their look.
void BM_GridRefreshUpdate(benchmark::State &state)
{
    ShownGrid grid(state.range(0));
    MediaGridState selected = benchState(grid.items);
    selected.selectedItemIDs = MediaGridItemIDSet(std::unordered_set<Uuid>{(*grid.items)[0].id});
    const MediaGridState unselected = benchState(grid.items);
    bool flip = true;
    for (auto _ : state) {
        grid.controller.update(flip ? selected : unselected, {});
        grid.paint();
        flip = !flip;
    }
}

// A revision change, then a paint: every visible cell is made anew.
void BM_GridReloadUpdate(benchmark::State &state)
{
    ShownGrid grid(state.range(0));
    std::int64_t revision = 1;
    for (auto _ : state) {
        grid.controller.update(benchState(grid.items, ++revision), {});
        grid.paint();
    }
}

void BM_GridFallbackIndexMap(benchmark::State &state)
{
    MediaGridController controller;
    auto items = std::make_shared<const std::vector<BrowserItem>>(benchItems(state.range(0)));
    std::int64_t revision = 1;
    const Uuid last = items->back().id;
    for (auto _ : state) {
        state.PauseTiming();
        controller.update(benchState(items, ++revision), {});
        state.ResumeTiming();
        benchmark::DoNotOptimize(controller.indexOfItem(last));
    }
}

// The window's update after a selection change of n items among 100,000, with the repaint.
void BM_GridSelectionChange(benchmark::State &state)
{
    ShownGrid grid(100'000);
    const auto selectedCount = std::size_t(state.range(0));
    std::unordered_set<Uuid> first;
    std::unordered_set<Uuid> second;
    for (std::size_t index = 0; index < selectedCount; ++index) {
        first.insert((*grid.items)[index].id);
        second.insert((*grid.items)[grid.items->size() - 1 - index].id);
    }
    MediaGridState a = benchState(grid.items);
    a.selectedItemIDs = MediaGridItemIDSet(std::move(first));
    a.selectedItemID = (*grid.items)[0].id;
    MediaGridState b = benchState(grid.items);
    b.selectedItemIDs = MediaGridItemIDSet(std::move(second));
    b.selectedItemID = grid.items->back().id;
    bool flip = true;
    for (auto _ : state) {
        grid.controller.update(flip ? a : b, {});
        grid.paint();
        flip = !flip;
    }
}

// A click among 100,000 items: the grid's own selection, its repaint and the report.
void BM_GridClickSelection(benchmark::State &state)
{
    ShownGrid grid(100'000);
    std::int64_t index = 0;
    for (auto _ : state) {
        grid.controller.selectSingle(index);
        grid.paint();
        index = (index + 1) % 20;
    }
}

// What a scroll step costs before painting: the scroll bar moves, the grid schedules its visible
// anchor (computing it) and registers its thumbnail demand and a new preheat range.
void BM_GridAnchorAndDemandPerScrollStep(benchmark::State &state)
{
    ShownGrid grid(state.range(0));
    const double pitch = grid.rowPitch();
    const int first = int(16 + double(grid.metrics().rowCount() / 2) * pitch);
    QScrollBar *bar = grid.controller.collectionView()->verticalScrollBar();
    bool forward = true;
    for (auto _ : state) {
        bar->setValue(forward ? first + int(pitch) : first);
        forward = !forward;
    }
    grid.controller.stop();
}

// The items and pasteboard data of a drag of 1,000 selected items, each of which has only its
// catalog thumbnail to offer: the start of the drag names the files; with `receive`, a receiver
// then asks for the file list, which writes every thumbnail out as a file.
void dragPayload(benchmark::State &state, bool receive)
{
    ShownGrid grid(10'000);
    std::unordered_set<Uuid> selected;
    for (std::size_t index = 0; index < 1000; ++index)
        selected.insert((*grid.items)[index].id);
    MediaGridState withSelection = benchState(grid.items);
    withSelection.selectedItemIDs = MediaGridItemIDSet(std::move(selected));
    grid.controller.update(withSelection, {});
    for (auto _ : state) {
        const MediaGridController::DraggedItems dragged = grid.controller.draggedItems(500);
        std::unique_ptr<LazyMimeData> data(BrowserItemDragRegistry::makePasteboardItems(dragged.itemIDs, dragged.items));
        if (receive)
            benchmark::DoNotOptimize(data->urls());
        benchmark::DoNotOptimize(data.get());
    }
}

void BM_GridDragPayloadOfAThousandItems(benchmark::State &state) { dragPayload(state, false); }
void BM_GridDragPayloadOfAThousandItemsReceived(benchmark::State &state) { dragPayload(state, true); }

BENCHMARK(BM_ReferenceCachedPixmapPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridOneRowScrollStep)->Arg(1000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridOneRowScrollStepOverNewRows)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridOnePageScrollStep)->Arg(1000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridOneRowScrollStepLookCache)->ArgsProduct({{100'000}, {1, 0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridOnePageScrollStepLookCache)->ArgsProduct({{100'000}, {1, 0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridViewportMetrics)->Arg(1000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridRefreshUpdate)->Arg(1000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridReloadUpdate)->Arg(1000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridFallbackIndexMap)->Arg(1000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSelectionChange)->Arg(1)->Arg(1000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridClickSelection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridAnchorAndDemandPerScrollStep)->Arg(1000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridDragPayloadOfAThousandItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridDragPayloadOfAThousandItemsReceived)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Drawn offscreen; drag files go to a temporary folder of their own.
    qputenv("PONDLARK_TEST_HOST", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
