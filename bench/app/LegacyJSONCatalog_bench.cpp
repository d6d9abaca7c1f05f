// A generated legacy JSON catalog of 100,000 items: what its open reads in the background against
// the bare decoding of the same bytes, and the set and folder collectors against one pass that
// inserts the same texts into a hash set.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"

#include "legacy/CatalogPathCollections.h"
#include "legacy/LegacyCatalogWriter.h"
#include "legacy/LegacyJSONCatalogReading.h"

#include <benchmark/benchmark.h>

#include <unordered_set>

namespace pondlark {
namespace {

// Times two pairs of rows over one input that stays the same for the whole process. The items are
// built on first use and kept, and the catalog text is encoded from those same items, so every row
// works on the same 100,000 entries. Each benchmark fetches its input before its loop starts,
// which keeps the building of it out of the timings. In each pair, one row is the yardstick and
// the other the reading or collecting measured against it.
constexpr std::size_t itemCount = 100'000;

// Photographs in folders of 200, each in its roll's set and a few in a shared one.
const std::vector<BrowserItem> &generatedItems()
{
    static const std::vector<BrowserItem> items = [] {
        std::vector<BrowserItem> made(itemCount);
        for (std::size_t index = 0; index < itemCount; ++index) {
            BrowserItem &item = made[index];
            // Integer division gives the roll: items 0 to 199 fall in roll 0, and item 99,999 in
            // roll 499, so there are 500 rolls.
            const auto roll = static_cast<int>(index / 200);
            item.id = Uuid::random();
            item.title = QStringLiteral("IMG_%1.JPG").arg(index);
            item.subtitle = QStringLiteral("/Photos/Roll %1").arg(roll);
            item.fileURL = QUrl::fromLocalFile(QStringLiteral("/Photos/Roll %1/IMG_%2.JPG").arg(roll).arg(index));
            item.keywords = {QStringLiteral("holiday"), QStringLiteral("roll %1").arg(roll)};
            item.catalogSets = {QStringLiteral("Rolls|Roll %1").arg(roll)};
            // One item in ten carries a second set, which makes 110,000 set texts in all but only
            // 501 different ones.
            if (index % 10 == 0)
                item.catalogSets.push_back(QStringLiteral("Favourites"));
            item.rating = static_cast<std::int64_t>(index % 6);
        }
        return made;
    }();
    return items;
}

const std::string &catalogText()
{
    static const std::string text = [] {
        PondlarkCatalogSnapshot snapshot;
        snapshot.schemaVersion = PondlarkCatalogSnapshot::currentSchemaVersion;
        snapshot.catalogSets = {"Rolls", "Favourites"};
        snapshot.items = LegacyCatalogWriter::savedItems(generatedItems());
        return snapshot.encoded();
    }();
    return text;
}

void BM_DecodeSnapshot(benchmark::State &state)
{
    const std::string &text = catalogText();
    for (auto _ : state)
        benchmark::DoNotOptimize(PondlarkCatalogSnapshot::decoded(text));
    // The size of the text, so that the time can also be read as a rate per byte.
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_DecodeSnapshot)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadForOpen(benchmark::State &state)
{
    const std::string &text = catalogText();
    for (auto _ : state)
        benchmark::DoNotOptimize(LegacyJSONCatalogContents::decoded(text));
}
BENCHMARK(BM_ReadForOpen)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HashSetOfSetTexts(benchmark::State &state)
{
    const std::vector<BrowserItem> &items = generatedItems();
    for (auto _ : state) {
        // A new set each iteration, so its growth and its release are timed along with the
        // inserts. Nearly all of the 110,000 inserts meet a text that is already there.
        std::unordered_set<QString> seen;
        for (const BrowserItem &item : items) {
            for (const QString &path : item.catalogSets)
                seen.insert(path);
        }
        benchmark::DoNotOptimize(seen.size());
    }
}
BENCHMARK(BM_HashSetOfSetTexts)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);

void BM_CollectCatalogSetPaths(benchmark::State &state)
{
    const std::vector<BrowserItem> &items = generatedItems();
    // Built once outside the loop, so that making these two strings is not timed.
    const QStringList saved = {QStringLiteral("Rolls"), QStringLiteral("Favourites")};
    for (auto _ : state)
        benchmark::DoNotOptimize(collectCatalogSetPaths(items, saved));
}
BENCHMARK(BM_CollectCatalogSetPaths)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);

void BM_HashSetOfFolderTexts(benchmark::State &state)
{
    const std::vector<BrowserItem> &items = generatedItems();
    // The folder texts are worked out before the loop, so this row times only hashing and
    // inserting them, not deriving a folder from each URL.
    QStringList folders;
    for (const BrowserItem &item : items)
        folders.push_back(folderPathOfFile(item.fileURL));
    for (auto _ : state) {
        std::unordered_set<QString> seen;
        for (const QString &folder : folders)
            seen.insert(folder);
        benchmark::DoNotOptimize(seen.size());
    }
}
BENCHMARK(BM_HashSetOfFolderTexts)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);

void BM_CollectCatalogFolderPaths(benchmark::State &state)
{
    const std::vector<BrowserItem> &items = generatedItems();
    for (auto _ : state)
        benchmark::DoNotOptimize(collectCatalogFolderPaths(items, {}));
}
BENCHMARK(BM_CollectCatalogFolderPaths)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pondlark

// A core application is enough here, since no row opens a window.
int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
