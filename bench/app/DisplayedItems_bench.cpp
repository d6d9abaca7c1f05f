// The displayed items of a 100,000-item catalog: the first computation, a cache hit, and the
// recomputations after a facet change, a word search and a sort change.
#include "QtBenchmarkMain.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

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

Fixture &fixture()
{
    static Fixture shared(100'000);
    return shared;
}

void BM_FirstComputation(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // Letting go of the previous list is the closing catalog's cost, not the computation's.
        state.PauseTiming();
        f.model->displayed().displayedItemsCache().reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.model->displayed().displayedSnapshot().items.size());
    }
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

BENCHMARK(BM_FirstComputation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FacetChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortChange)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
