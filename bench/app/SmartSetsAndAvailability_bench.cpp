// Smart-set evaluation over 100,000 items (keyword, rating and date rules, corrected by
// observations) against a plain loop that reads the same fields, and the availability refresh of
// a folder of 100,000 small files against a plain stat of each.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/SmartCatalogSetEvaluator.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "database/ParallelFor.h"
#include "originals/OriginalAvailabilityRefresh.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <sys/stat.h>

namespace pondlark {
namespace {

// BM_AvailabilityRefresh compares the status text with the literal "Checked 100000 originals", so
// a new count here needs the same change there.
constexpr int itemCount = 100'000;

// Builds the items in memory only and writes nothing to disk. Each title doubles as a file name
// inside the folder, and FolderFixture relies on that when it creates the real files. Ratings
// cycle through 0 to 5, and the first keyword cycles through 500 words.
std::vector<BrowserItem> makeItems(const QString &folder)
{
    std::vector<BrowserItem> items;
    items.reserve(itemCount);
    for (int index = 0; index < itemCount; ++index) {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QStringLiteral("IMG_%1.jpg").arg(index);
        item.fileURL = QUrl::fromLocalFile(folder + u'/' + item.title);
        item.rating = index % 6;
        item.originalStatus = BrowserItemOriginalStatus::available;
        // "Holiday" goes last on purpose for the reference loop, which reads keywords.back(); its
        // seven letters are what the size test there looks for.
        item.keywords = {QStringLiteral("word%1").arg(index % 500), QStringLiteral("Holiday")};
        // Items lie one minute apart. The date rule in queryOf spans 3e6 seconds, and 3e6 / 60 =
        // 50,000, so item 50,000 sits exactly on the upper bound and roughly half of the items
        // fall inside.
        item.filesystemModifiedAt = 1.6e9 + index * 60.0;
        items.push_back(std::move(item));
    }
    return items;
}

const std::vector<BrowserItem> &evaluationItems()
{
    // Built on the first call and then shared. The random ids therefore stay the same for the rest
    // of the process, and the observations keyed by them keep matching these items.
    static const std::vector<BrowserItem> items = makeItems(QStringLiteral("/Photos"));
    return items;
}

SmartCatalogSetEvaluator::Query queryOf(SmartCatalogSetEvaluator::Combination combination)
{
    using namespace SmartCatalogSetEvaluator;
    Query query;
    query.combination = combination;
    // The rules cut the items differently: ratings 3 to 5 are half of each run of six, the date
    // range covers about the first half of the list, and every item carries the keyword and starts
    // as available.
    query.rules = {RatingRule{Comparison::greaterThanOrEqual, 3}, KeywordRule{QStringLiteral("holiday")},
                   DateRule{DateField::fileModified, InclusiveRange{1.6e9, 1.6e9 + 3e6}},
                   AvailabilityRule{Availability::available}};
    return query;
}

// Argument 0 combines the rules with "all" and argument 1 with "any"; the items, rules and
// observations are the same in both.
void BM_SmartSetEvaluation(benchmark::State &state)
{
    const auto &items = evaluationItems();
    const auto query = queryOf(state.range(0) ? SmartCatalogSetEvaluator::Combination::any
                                              : SmartCatalogSetEvaluator::Combination::all);
    // Every tenth item, 10,000 in all, gets an observation that says offline while the item itself
    // says available, so the evaluation has to deal with both. The map is filled before the loop
    // and its cost is not timed.
    std::unordered_map<Uuid, SmartOriginalObservation> observations;
    for (int index = 0; index < itemCount; index += 10)
        observations.emplace(items[index].id, SmartOriginalObservation{items[index].fileURL, items[index].originalStatus,
                                                                       BrowserItemOriginalStatus::offline, std::nullopt});
    std::uint64_t revision = 0;
    for (auto _ : state) {
        // A new cache and a new revision number for each iteration keep an earlier result from
        // answering the next call. Moving the cache out of the loop would change what is measured.
        SmartCatalogSetEvaluator::Cache cache;
        benchmark::DoNotOptimize(SmartCatalogSetEvaluator::membership(query, ++revision, {}, cache, items, observations));
    }
    state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(BM_SmartSetEvaluation)
    ->Apply(bench::wholeProcess)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"any"})
    ->Unit(benchmark::kMillisecond);

// The reference: one pass that reads the rating and the first keyword of every item.
void BM_SmartSetReferenceLoop(benchmark::State &state)
{
    const auto &items = evaluationItems();
    for (auto _ : state) {
        // The set starts empty in each iteration, so its growth and its destruction are timed
        // along with the reads.
        std::unordered_set<Uuid> members;
        for (const BrowserItem &item : items) {
            // The keyword tests hold for every generated item, so the rating decides: 16,666 full
            // cycles give 49,998 members, and the last four items, rated 0 to 3, add one more,
            // 49,999 in all.
            if (item.rating >= 3 && !item.keywords.isEmpty() && item.keywords.back().size() == 7)
                members.insert(item.id);
        }
        benchmark::DoNotOptimize(members);
    }
    state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(BM_SmartSetReferenceLoop)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);

// Owns a temporary directory with one three-byte file per item; the directory and its files go
// away when the fixture is destroyed.
struct FolderFixture {
    QTemporaryDir directory;
    std::vector<BrowserItem> items;
    FolderFixture()
    {
        items = makeItems(directory.path());
        // The stream is a temporary that closes at the end of its statement, so only one of the
        // 100,000 files is open at a time.
        for (const BrowserItem &item : items)
            std::ofstream(QFile::encodeName(item.fileURL->toLocalFile()).toStdString(), std::ios::binary) << "abc";
    }
};

// Created on first use, so a run filtered down to the smart-set benchmarks never writes the files.
// The availability benchmarks share the one folder.
FolderFixture &folder()
{
    static FolderFixture shared;
    return shared;
}

// Times the refresh from its request until the model no longer reports a running task. The status,
// session and defaults are declared before the model that receives them, and so are destroyed
// after it.
void BM_AvailabilityRefresh(benchmark::State &state)
{
    FolderFixture &files = folder();
    UserDefaults defaults(QDir::tempPath() + QStringLiteral("/pondlark-availability-bench.ini"));
    WindowStatusModel status;
    CatalogDocumentSession session;
    session.setItems(files.items);
    CatalogBrowserModel model(status, session, defaults);
    model.setSession(session);
    for (auto _ : state) {
        // The call returns while the task may still be running. Processing events here lets work
        // posted to this thread run, and the outer loop keeps asking until the task is gone.
        model.scans().refreshOriginalAvailability(true);
        while (model.scans().hasOriginalFileSizeRefreshTask())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // Looks at the text left by the last iteration. A different count or a single missing file
    // turns the run into an error that carries the status text.
    if (!status.statusText().startsWith(QStringLiteral("Checked 100000 originals: 0 missing")))
        state.SkipWithError(status.statusText().toStdString().c_str());
    state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(BM_AvailabilityRefresh)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

// The check of every original on one thread, without the refresh around it.
void BM_AvailabilityProbesOneThread(benchmark::State &state)
{
    FolderFixture &files = folder();
    for (auto _ : state) {
        std::int64_t available = 0;
        // The comparison adds 1 or 0, so the sum is the number of available files, and using it
        // afterwards keeps the probes from being optimised away.
        for (const BrowserItem &item : files.items)
            available += SmartOriginalObservation::probe(item).status == BrowserItemOriginalStatus::available;
        benchmark::DoNotOptimize(available);
    }
    state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(BM_AvailabilityProbesOneThread)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same checks split over the refresh's workers, without its copies, merge and apply.
void BM_AvailabilityProbesOnWorkers(benchmark::State &state)
{
    FolderFixture &files = folder();
    const unsigned workers = OriginalAvailabilityRefresh::workerCount(files.items.size());
    for (auto _ : state) {
        parallelFor(workers, workers, [&](std::size_t worker) {
            // Each worker starts at its own number and steps by the worker count. With 4 workers,
            // worker 1 takes items 1, 5, 9 and so on, so no two workers probe the same item and
            // none is left out.
            for (std::size_t index = worker; index < files.items.size(); index += workers)
                benchmark::DoNotOptimize(SmartOriginalObservation::probe(files.items[index]));
        });
    }
    state.counters["workers"] = workers;
    state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(BM_AvailabilityProbesOnWorkers)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The reference: one stat of each file on one thread.
void BM_AvailabilityReferenceStat(benchmark::State &state)
{
    FolderFixture &files = folder();
    // Paths are encoded before the loop, which leaves only the stat calls and the sum in the
    // timing.
    std::vector<QByteArray> paths;
    for (const BrowserItem &item : files.items)
        paths.push_back(QFile::encodeName(item.fileURL->toLocalFile()));
    for (auto _ : state) {
        std::int64_t bytes = 0;
        for (const QByteArray &path : paths) {
            // The word struct is required, because the function stat hides the type of the same
            // name.
            struct stat status {};
            // A failed stat adds nothing; with all files present the sum is 100,000 × 3 = 300,000
            // bytes.
            if (::stat(path.constData(), &status) == 0)
                bytes += status.st_size;
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(BM_AvailabilityReferenceStat)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
} // namespace pondlark

// BM_AvailabilityRefresh processes events and so needs an application object, but nothing here
// opens a window, so QCoreApplication is enough.
int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
