// The list and the row grid on 1,000, 10,000 and 100,000 items: one scroll step (the scroll, the
// rows' report with the visible anchor and the thumbnail demand, and the repaint of the viewport),
// a model reset of the list and a toggle of one metadata column; and the item menu built over
// 100,000 selected items by the collection grid (bounded facts) and by the list (every file
// tested). Thumbnails come from a loader that decodes nothing, so the figures are the views' own.
#include "QtBenchmarkMain.h"
#include "grid/ItemContextMenu.h"
#include "grid/LegacyMediaGridView.h"
#include "grid/MediaListView.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pondlark;

// Returned as shared const data, so inputs can hold the vector without copying it. The paths lead
// nowhere, while the status is set to available by hand. Item 1234 gets folder 2, rating 4 and the
// set "Trips|2".
std::shared_ptr<const std::vector<BrowserItem>> benchItems(std::int64_t count)
{
    auto items = std::make_shared<std::vector<BrowserItem>>();
    items->reserve(static_cast<std::size_t>(count));
    for (std::int64_t n = 0; n < count; ++n) {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QStringLiteral("IMG_%1.jpg").arg(n);
        item.fileURL = QUrl::fromLocalFile(QStringLiteral("/nonexistent/photos/%1/IMG_%2.jpg").arg(n / 500).arg(n));
        item.originalStatus = BrowserItemOriginalStatus::available;
        item.rating = n % 6;
        item.keywords = {QStringLiteral("harbour"), QStringLiteral("boats")};
        item.catalogSets = {QStringLiteral("Trips|%1").arg(n % 7)};
        items->push_back(std::move(item));
    }
    return items;
}

// The loader is constructed with the viewport, so the viewport must stay declared first. The views
// receive raw pointers to both: a Quiet has to outlive its view, which the benchmarks ensure by
// declaring it first.
struct Quiet {
    ThumbnailViewportPriority viewport;
    ThumbnailImageLoader loader{1, viewport, [](const ThumbnailImageRequest &) { return std::optional<QImage>(); }};
};

// A shown list or row grid of count items with the metadata fields.
std::unique_ptr<MediaListView> shownList(Quiet &quiet, MediaListInputs &inputs, std::int64_t count,
                                         std::vector<BrowserMetadataField> fields)
{
    auto list = std::make_unique<MediaListView>(nullptr, &quiet.loader, &quiet.viewport);
    // The inputs belong to the caller, who can later alter one part and pass them in again.
    // Revision 1 is the starting point that BM_ListModelReset counts up from.
    inputs.state.itemsInput = BrowserItemsInput(benchItems(count), 1);
    inputs.state.visibleMetadataFields = std::move(fields);
    list->setInputs(inputs);
    list->resize(1200, 800);
    list->show();
    // Delivers the events that showing the view has queued, so that the first layout and paint
    // aren't charged to the first timed step.
    QCoreApplication::processEvents();
    return list;
}

// Counterpart of shownList with the same window size, but always with the rating as its only
// metadata field.
std::unique_ptr<LegacyMediaGridView> shownGrid(Quiet &quiet, LegacyMediaGridInputs &inputs, std::int64_t count)
{
    auto grid = std::make_unique<LegacyMediaGridView>(nullptr, &quiet.loader, &quiet.viewport);
    inputs.state.itemsInput = BrowserItemsInput(benchItems(count), 1);
    inputs.state.visibleMetadataFields = {BrowserMetadataField::rating};
    grid->setInputs(inputs);
    grid->resize(1200, 800);
    grid->show();
    QCoreApplication::processEvents();
    return grid;
}

// Steps of 36 points through the middle of the content, back and forth.
int nextOffset(QScrollBar *bar, int step, std::int64_t iteration)
{
    // At most 200 steps long and at least 1, which keeps the remainder below defined when there is
    // nothing to scroll.
    const int span = std::max(1, std::min(bar->maximum(), 200 * step));
    const int base = bar->maximum() / 2 - span / 2;
    // For a maximum of 10,000 and a step of 36, the span is 7,200 and the base 1,400. Iteration
    // 199 gives 8,564, and iteration 200 starts again at 1,400, so the ends of the content are
    // never reached.
    return std::max(0, base + static_cast<int>((iteration * step) % span));
}

void BM_ListScrollStep(benchmark::State &state)
{
    Quiet quiet;
    MediaListInputs inputs;
    auto shown = shownList(quiet, inputs, state.range(0), {BrowserMetadataField::keywords, BrowserMetadataField::date});
    MediaListView &list = *shown;
    std::int64_t iteration = 0;
    for (auto _ : state) {
        // The new value scrolls the view, and repaint then paints at once. An update would only
        // queue the painting, and no event loop runs here to carry it out.
        list.verticalScrollBar()->setValue(nextOffset(list.verticalScrollBar(), 36, iteration++));
        list.viewport()->repaint();
    }
}
BENCHMARK(BM_ListScrollStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ListModelReset(benchmark::State &state)
{
    Quiet quiet;
    MediaListInputs inputs;
    auto shown = shownList(quiet, inputs, state.range(0), {});
    MediaListView &list = *shown;
    // The same vector is passed in each time under a higher revision, so the timing covers the
    // view's reaction and not the making of items.
    const auto items = inputs.state.itemsInput.sharedItems();
    std::int64_t revision = 1;
    for (auto _ : state) {
        inputs.state.itemsInput = BrowserItemsInput(items, ++revision);
        list.setInputs(inputs);
        list.viewport()->repaint();
    }
}
BENCHMARK(BM_ListModelReset)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ListColumnToggle(benchmark::State &state)
{
    Quiet quiet;
    MediaListInputs inputs;
    auto shown = shownList(quiet, inputs, state.range(0), {});
    MediaListView &list = *shown;
    bool withCamera = false;
    for (auto _ : state) {
        withCamera = !withCamera;
        // The list starts without metadata fields, so the first iteration adds the camera column
        // and the next removes it; each call is thus a real change.
        inputs.state.visibleMetadataFields = withCamera ? std::vector{BrowserMetadataField::camera}
                                                   : std::vector<BrowserMetadataField>{};
        list.setInputs(inputs);
        list.viewport()->repaint();
    }
}
BENCHMARK(BM_ListColumnToggle)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RowGridScrollStep(benchmark::State &state)
{
    Quiet quiet;
    LegacyMediaGridInputs inputs;
    auto shown = shownGrid(quiet, inputs, state.range(0));
    LegacyMediaGridView &grid = *shown;
    // A quarter of a row with its spacing, rounded down: 210 gives 52. Taken once the grid has its
    // inputs and size.
    const int step = static_cast<int>(grid.rowHeight() + inputs.gridSpacing) / 4;
    std::int64_t iteration = 0;
    for (auto _ : state) {
        grid.verticalScrollBar()->setValue(nextOffset(grid.verticalScrollBar(), step, iteration++));
        grid.viewport()->repaint();
    }
    // The number of cells after the last step, to relate the time to how much the grid was
    // showing.
    state.counters["cells"] = static_cast<double>(grid.cells().size());
}
BENCHMARK(BM_RowGridScrollStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The reference: a repaint of the same viewport without scrolling.
void BM_ListRepaintOnly(benchmark::State &state)
{
    Quiet quiet;
    MediaListInputs inputs;
    // The same fields as in BM_ListScrollStep, so that subtracting this figure leaves the cost of
    // scrolling.
    auto shown = shownList(quiet, inputs, state.range(0), {BrowserMetadataField::keywords, BrowserMetadataField::date});
    MediaListView &list = *shown;
    for (auto _ : state)
        list.viewport()->repaint();
}
BENCHMARK(BM_ListRepaintOnly)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RowGridRepaintOnly(benchmark::State &state)
{
    Quiet quiet;
    LegacyMediaGridInputs inputs;
    auto shown = shownGrid(quiet, inputs, state.range(0));
    LegacyMediaGridView &grid = *shown;
    for (auto _ : state)
        grid.viewport()->repaint();
}
BENCHMARK(BM_RowGridRepaintOnly)->Arg(100000)->Unit(benchmark::kMillisecond);

// Serves as the menu source's owner and holds the data its callbacks read. It is declared before
// the source, whose lambdas refer to it, and so outlives it.
struct GridOwner : QObject {
    MediaGridState state;
    std::unordered_map<Uuid, std::int64_t> index;
};

void BM_CollectionGridMenuBuild(benchmark::State &state)
{
    GridOwner owner;
    const auto items = benchItems(100000);
    owner.state.itemsInput = BrowserItemsInput(items, 1);
    std::unordered_set<Uuid> selected;
    // Selects each item and records its position, so that an id from the selection can be turned
    // back into an index by lookup.
    for (std::size_t i = 0; i < items->size(); ++i) {
        selected.insert((*items)[i].id);
        owner.index[(*items)[i].id] = static_cast<std::int64_t>(i);
    }
    owner.state.selectedItemIDs = std::move(selected);
    owner.state.catalogSetPaths = {QStringLiteral("Trips|0"), QStringLiteral("Trips|1")};
    CollectionGridMenuSource source;
    source.owner = &owner;
    // The return type has to be written out: without it the lambda would return by value and copy
    // the state, with its 100,000 selected ids, on each call.
    source.state = [&owner]() -> const MediaGridState & { return owner.state; };
    source.indexOfItem = [&owner](const Uuid &id) -> std::optional<std::int64_t> {
        const auto found = owner.index.find(id);
        return found == owner.index.end() ? std::nullopt : std::optional(found->second);
    };
    source.selectSingle = [](std::int64_t) {};
    for (auto _ : state) {
        // All items are selected, so the menu concerns the whole selection whichever item it is
        // opened on. The pointer deletes the menu at the end of the iteration, so that is timed
        // too.
        std::unique_ptr<QMenu> menu(makeCollectionGridItemMenu(500, source));
        // The two lazy submenus opened once, as a user opening them would.
        for (QAction *action : menu->actions()) {
            // Actions without a submenu return null here. Emitting the signal has a submenu filled
            // without putting a window on screen.
            if (action->menu())
                Q_EMIT action->menu()->aboutToShow();
        }
        benchmark::DoNotOptimize(menu->actions().size());
    }
}
BENCHMARK(BM_CollectionGridMenuBuild)->Unit(benchmark::kMillisecond);

void BM_ListMenuBuild(benchmark::State &state)
{
    Quiet quiet;
    // Unlike the lists from shownList, this one is never shown or painted; only building its menu
    // is measured.
    MediaListView list(nullptr, &quiet.loader, &quiet.viewport);
    MediaListInputs inputs;
    const auto items = benchItems(state.range(0));
    inputs.state.itemsInput = BrowserItemsInput(items, 1);
    std::unordered_set<Uuid> selected;
    for (const BrowserItem &item : *items)
        selected.insert(item.id);
    inputs.state.selectedItemIDs = std::move(selected);
    list.setInputs(inputs);
    for (auto _ : state) {
        std::unique_ptr<QMenu> menu(list.itemContextMenu(500));
        benchmark::DoNotOptimize(menu->actions().size());
    }
}
// The smallest size must stay above 500, the position for which the menu is requested.
BENCHMARK(BM_ListMenuBuild)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Widgets need a QApplication; a QCoreApplication would not do for these views and menus.
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
