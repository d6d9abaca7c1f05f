// Sorting a window's items and deriving its caches, for catalogs of 1,000 to 100,000 items.
#include "browser/BrowserItemSorter.h"
#include "browser/DerivedItemCaches.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace pondlark;

// The fixed seed gives the same titles and dates for the same count on each run; the ids come from
// Uuid::random and don't follow it. Item 30, for example, lies in /Volumes/Photos/2005/Shoot 30,
// belongs to "Trips|Year 0" and is red.
std::vector<BrowserItem> makeItems(std::int64_t count)
{
    std::mt19937_64 random(11);
    std::vector<BrowserItem> items;
    items.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        BrowserItem item;
        item.id = Uuid::random();
        // As 25 divides 400, the pair repeats every 400 items: there are 400 folders, holding 250
        // items each at 100,000.
        const auto folder = QStringLiteral("/Volumes/Photos/%1/Shoot %2").arg(2000 + i % 25).arg(i % 400);
        // Padded to five digits, so 42 gives IMG_00042.JPG. Names are drawn at random and can
        // repeat, which leaves ties for the name sort.
        item.title = QStringLiteral("IMG_%1.JPG").arg(random() % 100000, 5, 10, QLatin1Char('0'));
        item.subtitle = folder;
        item.fileURL = QUrl::fromLocalFile(folder + u'/' + item.title);
        item.catalogSets = {QStringLiteral("Trips|Year %1").arg(i % 30)};
        if (i % 3 == 0)
            item.colorLabel = ColorLabel::red;
        BrowserItemMetadata metadata;
        // Drawn after the title from the same generator; another draw added between them would
        // change all later titles and dates.
        metadata.captureDate = 1e9 + static_cast<double>(random() % 100'000'000);
        metadata.pixelWidth = 6000;
        metadata.pixelHeight = 4000;
        item.metadata = metadata;
        items.push_back(std::move(item));
    }
    return items;
}

void sortBy(benchmark::State &state, BrowserSortKey key)
{
    // Built once outside the timing. The sorter returns its result and the input is const, so each
    // iteration starts from the same unsorted items.
    const std::vector<BrowserItem> items = makeItems(state.range(0));
    BrowserItemSorter sorter;
    sorter.sortKey = key;
    // A constant seed, set for each key though only BM_SortByRandom asks for the random order.
    sorter.randomSeed = 5;
    for (auto _ : state)
        benchmark::DoNotOptimize(sorter.sorted(items));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The order alone, as the displayed-items computation can use it without copying every item.
void BM_SortPositionsByDate(benchmark::State &state)
{
    // The same titles and dates as BM_SortByDate gets for this count, so the gap between the two
    // is the price of returning items instead of positions.
    const std::vector<BrowserItem> items = makeItems(state.range(0));
    BrowserItemSorter sorter;
    sorter.sortKey = BrowserSortKey::date;
    for (auto _ : state)
        benchmark::DoNotOptimize(sorter.sortedPositions(items));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SortByFileName(benchmark::State &state)
{
    sortBy(state, BrowserSortKey::fileName);
}
void BM_SortByDate(benchmark::State &state)
{
    sortBy(state, BrowserSortKey::date);
}
void BM_SortByRandom(benchmark::State &state)
{
    sortBy(state, BrowserSortKey::random);
}

void BM_DerivedCaches(benchmark::State &state)
{
    const std::vector<BrowserItem> items = makeItems(state.range(0));
    // Items 1, 31, 61 and so on carry this set too, so the path arrives both as a saved one and
    // from the items.
    const QStringList savedSets{QStringLiteral("Trips|Year 1")};
    for (auto _ : state) {
        // New in each iteration, so nothing collected earlier shortens the work; its destruction
        // is timed as well.
        DerivedItemCaches caches;
        caches.addSavedPaths(savedSets, {});
        caches.addItems(items);
        benchmark::DoNotOptimize(caches);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// For 100 times the items a comparison sort needs about 167 times the comparisons, so compare the
// sizes with that growth in mind rather than a linear one.
BENCHMARK(BM_SortByFileName)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByDate)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByRandom)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortPositionsByDate)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DerivedCaches)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
