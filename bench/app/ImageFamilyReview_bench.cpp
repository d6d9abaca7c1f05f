// The family review over 100,000 generated image items: a ranking from rank to delivered rows,
// with the children spread over the cores and on one core, and the features the window builds on
// the main thread to notice a changed catalog.
#include "../WholeProcessTime.h"
#include "GeneratedFamilyItems.h"
#include "QtBenchmarkMain.h"
#include "comparison/ImageFamilyReviewModel.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>


namespace pondlark {
namespace {

void BM_RankReview(benchmark::State &state)
{
    const std::vector<BrowserItem> &items = bench::generatedFamilyItems();
    std::unordered_set<Uuid> scope;
    for (const BrowserItem &item : items)
        scope.insert(item.id);
    ImageFamilyReviewModel::setRanksInParallel(state.range(0) != 0);
    for (auto _ : state) {
        ImageFamilyReviewModel model;
        QEventLoop loop;
        QObject::connect(&model, &ImageFamilyReviewModel::changed, &loop, [&] {
            if (!model.isScanning())
                loop.quit();
        });
        model.rank(items, scope);
        loop.exec();
        benchmark::DoNotOptimize(model.rows().size());
    }
    ImageFamilyReviewModel::setRanksInParallel(true);
}

void BM_ReviewFeatures(benchmark::State &state)
{
    const std::vector<BrowserItem> &items = bench::generatedFamilyItems();
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageFamilyReviewModel::features(items).size());
}

BENCHMARK(BM_RankReview)
    ->Apply(bench::wholeProcess)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("parallel")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReviewFeatures)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
