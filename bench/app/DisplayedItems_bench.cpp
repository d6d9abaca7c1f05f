// The displayed items of a 100,000-item catalog: the first computation, a cache hit, and the
// recomputations after a facet change, a word search and a sort change. The first computation
// also at 10,000 and 1,000,000 items, beside a bare pass copying the same items once, so that a
// step growing faster than the items shows as a ratio that grows with the size; at 1,000,000 also
// with the position index filled on one thread.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "items/ItemPositionIndex.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace pondlark {
namespace {

struct Fixture {
    UserDefaults defaults{QDir::tempPath() + QStringLiteral("/pondlark-displayed-bench.ini")};
    WindowStatusModel status;
    CatalogDocumentSession session;
    std::unique_ptr<CatalogBrowserModel> model;

    explicit Fixture(int count)
    {
        std::vector<BrowserItem> items;
        items.reserve(count);
        for (int index = 0; index < count; ++index) {
            BrowserItem item;
            item.id = Uuid::random();
            item.title = QStringLiteral("IMG_%1.jpg").arg(index);
            item.subtitle = item.title;
            item.fileURL =
                QUrl::fromLocalFile(QStringLiteral("/Photos/%1/%2").arg(index % 200).arg(item.title));
            item.rating = index % 6;
            item.keywords = {QStringLiteral("word%1").arg(index % 500), QStringLiteral("holiday")};
            items.push_back(std::move(item));
        }
        session.setItems(std::move(items));
        model = std::make_unique<CatalogBrowserModel>(status, session, defaults);
        model->sessionItems().rebuildSearchCachesIfNeeded();
        QElapsedTimer timer;
        timer.start();
        while (model->sessionItems().cachedSearchTextCount() != static_cast<std::size_t>(count) &&
               timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

// One catalog at a time: a million items are a few gigabytes.
Fixture &fixture(int count = 100'000)
{
    static std::unique_ptr<Fixture> shared;
    if (!shared || static_cast<int>(shared->session.items().size()) != count) {
        shared.reset();
        shared = std::make_unique<Fixture>(count);
    }
    return *shared;
}

// What any computation of the whole catalog's list costs at least: each item copied once, in
// order, into storage mapped in already; the median of five passes, in seconds.
double barePassSeconds(const std::vector<BrowserItem> &items)
{
    std::vector<BrowserItem> copies(items.size());
    std::vector<double> seconds;
    for (int pass = 0; pass < 5; ++pass) {
        QElapsedTimer timer;
        timer.start();
        for (std::size_t index = 0; index < items.size(); ++index)
            copies[index] = items[index];
        benchmark::DoNotOptimize(copies.data());
        seconds.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::nth_element(seconds.begin(), seconds.begin() + 2, seconds.end());
    return seconds[2];
}

// Second argument 0: the position index fills on one thread.
void BM_FirstComputation(benchmark::State &state)
{
    Fixture &f = fixture(static_cast<int>(state.range(0)));
    ItemPositionIndex::buildsInParallel() = state.range(1) != 0;
    const double bare = barePassSeconds(f.session.items());
    double computing = 0;
    for (auto _ : state) {
        // Letting go of the previous list is the closing catalog's cost, not the computation's.
        state.PauseTiming();
        f.model->displayed().displayedItemsCache().reset();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(f.model->displayed().displayedSnapshot().items.size());
        computing += timer.nsecsElapsed() / 1e9;
    }
    ItemPositionIndex::buildsInParallel() = true;
    state.counters["bare pass ms"] = bare * 1000;
    state.counters["x bare pass"] = computing / static_cast<double>(state.iterations()) / bare;
}

void BM_CacheHit(benchmark::State &state)
{
    Fixture &f = fixture();
    (void)f.model->displayed().displayedSnapshot();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.model->displayed().displayedSnapshot().revision);
}

void BM_FacetChange(benchmark::State &state)
{
    Fixture &f = fixture();
    std::int64_t stars = 0;
    for (auto _ : state) {
        f.model->filters().setActiveSidebarFacet(SidebarFacet::rating(stars++ % 6));
        benchmark::DoNotOptimize(f.model->displayed().displayedSnapshot().items.size());
    }
    f.model->filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::catalog));
}

void BM_WordSearch(benchmark::State &state)
{
    Fixture &f = fixture();
    int word = 0;
    for (auto _ : state) {
        f.model->filters().setSearchQuery(QStringLiteral("word%1").arg(word++ % 500));
        benchmark::DoNotOptimize(f.model->displayed().displayedSnapshot().items.size());
    }
    f.model->filters().setSearchQuery({});
}

void BM_SortChange(benchmark::State &state)
{
    Fixture &f = fixture();
    bool ascending = false;
    f.model->displayed().setSortKey(BrowserSortKey::fileName);
    for (auto _ : state) {
        f.model->displayed().setSortAscending(ascending);
        ascending = !ascending;
        benchmark::DoNotOptimize(f.model->displayed().displayedSnapshot().items.size());
    }
    f.model->displayed().setSortKey(BrowserSortKey::manual);
}

BENCHMARK(BM_FirstComputation)
    ->Apply(bench::wholeProcess)
    ->Args({10'000, 1})
    ->Args({100'000, 1})
    ->Args({1'000'000, 1})
    ->Args({1'000'000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheHit)->Apply(bench::wholeProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FacetChange)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordSearch)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortChange)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
