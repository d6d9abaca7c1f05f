// The sidebar over 100,000 items in 20,000 folders with five keywords each and dates over ten
// years: the facet build against a plain loop grouping the same fields into hash maps, the main
// thread's share of a gated build, the folder tree's update and filter, and the recursive folder
// lookup.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "browser/FolderItemIndex.h"
#include "sidebar/FolderNavigationState.h"
#include "sidebar/SidebarFacetBuildGate.h"
#include "sidebar/SidebarFacetSections.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <benchmark/benchmark.h>

#include <cmath>

namespace pondlark {
namespace {

// Times the facet build, the gate that runs it in the background, the folder tree and the folder
// index over made-up data. Two sources feed the benchmarks: makeItems, whose one list stays behind
// a shared const pointer that job wraps together with a revision, and folderPaths, which gives the
// tree bare path lists of a chosen length. Apart from the random ids, both give the same data on
// every run.
constexpr int itemCount = 100'000;
constexpr int folderCount = 20'000;

// Splits a folder number into 20 shoots of 20 days of 50 cards, so each number below 20,000 has a
// path of its own. Folder 12,345 becomes Shoot 12, Day 6 (246 % 20), Card 45.
QString folderPath(int folder)
{
    return QStringLiteral("/Volumes/Photos/Shoot %1/Day %2/Card %3")
        .arg(folder / 1000)
        .arg(folder / 50 % 20)
        .arg(folder % 50);
}

std::shared_ptr<const std::vector<BrowserItem>> makeItems()
{
    std::vector<BrowserItem> items;
    items.reserve(itemCount);
    const double start = 1'420'070'400; // 2015-01-01
    for (int index = 0; index < itemCount; ++index) {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QStringLiteral("IMG_%1.jpg").arg(index);
        item.fileURL = QUrl::fromLocalFile(folderPath(index % folderCount) + u'/' + item.title);
        item.rating = index % 6;
        if (index % 7 == 0)
            item.colorLabel = ColorLabel::green;
        // The words run on from item to item and start again after 2,000: item 399 has word1995 to
        // word1999, item 400 word0 to word4.
        for (int word = 0; word < 5; ++word)
            item.keywords.push_back(QStringLiteral("word%1").arg((index * 5 + word) % 2000));
        item.people = {QStringLiteral("Person %1").arg(index % 300)};
        item.catalogSets = {QStringLiteral("Trips|%1").arg(index % 40)};
        BrowserItemMetadata metadata;
        // Reckoned in double because 99,999 * 9,973 * 37 is far beyond an int. Each item lies
        // 369,001 seconds, about 4.3 days, after the one before; fmod wraps after 3,650 days,
        // first at item 855, so the list isn't in date order.
        metadata.captureDate = start + std::fmod(index * 9'973.0 * 37.0, 3650.0 * 86'400.0);
        metadata.country = QStringLiteral("Country %1").arg(index % 12);
        // Countries and cities repeat together after 180 items, so there are 180 different pairs:
        // City 0 comes under Country 0 and Country 6.
        metadata.city = QStringLiteral("City %1").arg(index % 90);
        item.metadata = std::move(metadata);
        items.push_back(std::move(item));
    }
    return std::make_shared<const std::vector<BrowserItem>>(std::move(items));
}

const std::shared_ptr<const std::vector<BrowserItem>> &items()
{
    static const auto shared = makeItems();
    return shared;
}

SidebarFacetBuildJob job(std::int64_t revision)
{
    SidebarFacetBuildJob made;
    made.key.itemCount = itemCount;
    made.key.revision = revision;
    made.items = items();
    return made;
}

// Argument 1: summaries and sections on the pool's cores; 0: all on one thread.
void BM_FacetBuild(benchmark::State &state)
{
    SidebarFacetBuildJob build = job(1);
    build.buildsInParallel = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(build.run());
    state.SetItemsProcessed(state.iterations() * itemCount);
}

// What the build is compared with: the same fields of every item grouped into hash maps, each
// distinct value counted, nothing sorted, formatted or nested.
void BM_ReferenceGrouping(benchmark::State &state)
{
    for (auto _ : state) {
        QHash<QString, int> folders, labels, sets, keywords, people, kinds, places;
        QHash<qint64, int> days;
        std::array<int, 6> ratings{};
        for (const BrowserItem &item : *items()) {
            // The dereferences here and below count on makeItems, which gives every item a file
            // URL, a country and a city.
            ++folders[folderPathOfFile(*item.fileURL)];
            ++labels[item.colorLabelDisplayName()];
            ++ratings[static_cast<std::size_t>(item.rating % 6)];
            for (const QString &set : item.catalogSets)
                ++sets[set];
            for (const QString &word : item.keywords)
                ++keywords[word];
            for (const QString &person : item.people)
                ++people[person];
            ++kinds[item.kindDisplayName()];
            ++places[*item.metadata->country + u'|' + *item.metadata->city];
            // Whole days since 1970: a date of 1,420,070,400 falls on day 16,436.
            ++days[static_cast<qint64>(std::floor(*item.sortDate() / 86'400))];
        }
        benchmark::DoNotOptimize(folders.size() + labels.size() + sets.size() + keywords.size() +
                                 people.size() + kinds.size() + places.size() + days.size() + ratings[0]);
    }
    state.SetItemsProcessed(state.iterations() * itemCount);
}

// Submit and apply, the part of a gated build that runs on the main thread, against the build.
void BM_GatedBuildMainThreadShare(benchmark::State &state)
{
    SidebarFacetBuildGate gate;
    SidebarSectionsState shown;
    double mainSeconds = 0;
    double totalSeconds = 0;
    std::int64_t revision = 0;
    for (auto _ : state) {
        bool applied = false;
        SidebarFacetBuildJob next = job(++revision);
        // The callback holds references to this round's locals, so the round must not end before
        // it has run; the wait on applied below sees to that.
        next.apply = [&](std::vector<SidebarFacetSection> sections) {
            QElapsedTimer applyTimer;
            applyTimer.start();
            // The revision hasn't moved since the submit, so job makes the submitted key again.
            shown.apply(job(revision).key, std::nullopt, std::move(sections));
            mainSeconds += static_cast<double>(applyTimer.nsecsElapsed()) / 1e9;
            applied = true;
        };
        QElapsedTimer total;
        total.start();
        QElapsedTimer submitTimer;
        submitTimer.start();
        gate.submit(std::move(next));
        mainSeconds += static_cast<double>(submitTimer.nsecsElapsed()) / 1e9;
        while (!applied)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        totalSeconds += static_cast<double>(total.nsecsElapsed()) / 1e9;
    }
    state.counters["mainThreadPercent"] = 100.0 * mainSeconds / totalSeconds;
}

// Lists each parent before its children and stops at exactly count paths, even in the middle of a
// day. A full shoot is 1 + 20 * 51 = 1,021 paths, so 5,000 paths are four full shoots and 916
// paths of the fifth, up to Shoot 4, Day 17, Card 46.
QStringList folderPaths(int count)
{
    QStringList paths;
    for (int shoot = 0; paths.size() < count; ++shoot) {
        paths.push_back(QStringLiteral("/Volumes/Photos/Shoot %1").arg(shoot));
        for (int day = 0; day < 20 && paths.size() < count; ++day) {
            paths.push_back(QStringLiteral("/Volumes/Photos/Shoot %1/Day %2").arg(shoot).arg(day));
            for (int card = 0; card < 50 && paths.size() < count; ++card)
                paths.push_back(
                    QStringLiteral("/Volumes/Photos/Shoot %1/Day %2/Card %3").arg(shoot).arg(day).arg(card));
        }
    }
    return paths;
}

void BM_FolderNavigationUpdate(benchmark::State &state)
{
    const QStringList paths = folderPaths(static_cast<int>(state.range(0)));
    FolderNavigationState tree;
    // These are Day 0 of Shoot 0 and its Card 1; the list must have at least four paths.
    tree.preferredCollapsedPaths = {paths[1], paths[3]};
    for (auto _ : state)
        tree.update(paths);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FolderNavigationFilter(benchmark::State &state)
{
    FolderNavigationState tree;
    tree.update(folderPaths(static_cast<int>(state.range(0))));
    bool flip = false;
    for (auto _ : state) {
        tree.filter = (flip = !flip) ? QStringLiteral("card 4") : QStringLiteral("day 1");
        tree.recomputeVisiblePaths();
        benchmark::DoNotOptimize(tree.visiblePaths.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RecursiveFolderLookup(benchmark::State &state)
{
    // Static, because the library may call this function several times while it settles the number
    // of rounds; the index is built once.
    static const FolderItemIndex index = [] {
        FolderItemIndex made;
        made.addItems(*items());
        return made;
    }();
    // makeItems puts folders 3,000 to 3,999 below Shoot 3, five items in each, 5,000 in all. The
    // path is asked for in lower case, unlike those folderPath writes.
    for (auto _ : state)
        benchmark::DoNotOptimize(index.itemIDs(QStringLiteral("/volumes/photos/shoot 3"), true).size());
}

// The build and its reference both go through wholeProcess, so that they are timed alike.
BENCHMARK(BM_FacetBuild)
    ->Apply(bench::wholeProcess)
    ->ArgName("parallel")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceGrouping)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatedBuildMainThreadShare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderNavigationUpdate)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderNavigationFilter)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecursiveFolderLookup)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
