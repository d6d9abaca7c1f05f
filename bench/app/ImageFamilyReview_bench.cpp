// The family review over 100,000 generated image items: a ranking from rank to delivered rows,
// with the children spread over the cores and on one core, and the features the window builds on
// the main thread to notice a changed catalog.
#include "QtBenchmarkMain.h"
#include "comparison/ImageFamilyReviewModel.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <random>

namespace pondlark {
namespace {

const std::vector<BrowserItem> &generatedItems()
{
    static const std::vector<BrowserItem> items = [] {
        std::mt19937 random(7);
        const std::vector<QString> words{QStringLiteral("harbor"), QStringLiteral("dusk"), QStringLiteral("neon"),
                                         QStringLiteral("forest"), QStringLiteral("glass"), QStringLiteral("snow")};
        std::vector<BrowserItem> made;
        made.reserve(100'000);
        for (int index = 0; index < 100'000; ++index) {
            BrowserItem item;
            item.id = Uuid::random();
            const int scene = int(random() % 25'000);
            QString name = QStringLiteral("scene-%1_%2_final.png").arg(scene).arg(words[std::size_t(scene) % words.size()]);
            if (random() % 5 == 0)
                name = QStringLiteral("magnific_upscale-abcdefghijkl-") + name;
            item.title = name;
            item.fileURL = QUrl::fromLocalFile(QStringLiteral("/Volumes/Renders/") + name);
            item.filesystemCreatedAt = 1.6e9 + double(random() % 1'000'000);
            BrowserItemMetadata metadata;
            metadata.pixelWidth = 1024;
            metadata.pixelHeight = 768;
            QString prompt;
            for (int word = 0; word < 30; ++word)
                prompt += words[random() % words.size()] + QString::number(random() % 40) + u' ';
            metadata.aiPrompt = prompt;
            item.metadata = metadata;
            made.push_back(std::move(item));
        }
        return made;
    }();
    return items;
}

void BM_RankReview(benchmark::State &state)
{
    const std::vector<BrowserItem> &items = generatedItems();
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
    const std::vector<BrowserItem> &items = generatedItems();
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageFamilyReviewModel::features(items).size());
}

BENCHMARK(BM_RankReview)->Arg(1)->Arg(0)->ArgName("parallel")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReviewFeatures)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
