// Folder sync's review values against bare work on the same data, in the same run: revalidating
// an unchanged plan over 100,000 files and records, with its work spread over the cores and on
// one, against a reference row building the hash sets of the same URLs and ids; the undo record's
// capture, undo and redo of 10,000 imports and 1,000 moves into 100,000 items against one copy of
// the final list; and the summary of 100,000 additions in 1,000 folders.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "items/ItemPositionIndex.h"
#include "items/ItemSlices.h"
#include "originals/FolderSyncRevalidation.h"
#include "originals/FolderSyncReview.h"
#include "originals/FolderSyncUndo.h"

#include <benchmark/benchmark.h>

#include <QSet>

#include <chrono>
#include <unordered_set>

namespace {

using namespace pondlark;
using Clock = std::chrono::steady_clock;

constexpr int fileCount = 100'000;

double secondsOf(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QUrl fileURL(int index, const char *folder = "/Photos/day ")
{
    return QUrl::fromLocalFile(QString::fromLatin1(folder) + QString::number(index % 1000) + QStringLiteral("/img") +
                               QString::number(index) + QStringLiteral(".jpg"));
}

BrowserItem itemAt(const QUrl &url)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.fileURL = url;
    item.originalStatus = BrowserItemOriginalStatus::available;
    return item;
}

// The revalidation's data: 100,000 files and records, half of them to baseline, half restored.
struct Revalidated {
    FolderSyncScan scan;
    std::vector<BrowserItem> items;
    FolderSyncPlan plan;

    Revalidated()
    {
        for (int index = 0; index < fileCount; ++index) {
            const QUrl url = fileURL(index);
            const QString hash = QString::number(index).rightJustified(64, u'0');
            scan.files.insert(url, hash);
            scan.fingerprints.insert(url, {hash, 4096, double(index)});
            BrowserItem item = itemAt(url);
            if (index % 2 == 0)
                plan.baselines.emplace(item.id, hash);
            else
                plan.restored.insert(item.id);
            items.push_back(std::move(item));
        }
    }
};

const Revalidated &revalidated()
{
    static const Revalidated made;
    return made;
}

// The reference: the hash sets of the same URLs and ids, on one thread.
void revalidateReference(benchmark::State &state)
{
    const Revalidated &data = revalidated();
    for (auto _ : state) {
        QSet<QUrl> urls;
        std::unordered_set<Uuid> ids;
        for (auto it = data.scan.files.cbegin(); it != data.scan.files.cend(); ++it)
            urls.insert(it.key());
        for (const BrowserItem &item : data.items)
            ids.insert(item.id);
        benchmark::DoNotOptimize(urls.size() + ids.size());
    }
}

// The revalidation with its work spread over the cores, as the program runs it, and on the
// calling thread alone.
void revalidate(benchmark::State &state, bool spread)
{
    setSpreadsItemWorkOverCores(spread);
    ItemPositionIndex::buildsInParallel() = spread;
    const Revalidated &data = revalidated();
    for (auto _ : state) {
        // The plan is the resolution's to give away, as the apply gives it; the copy is made
        // before the clock starts.
        state.PauseTiming();
        FolderSyncPlan resolved = data.plan;
        state.ResumeTiming();
        const FolderSyncRevalidation result = FolderSyncReconciler::revalidate(
            std::move(resolved), {}, data.scan, data.scan, data.items, data.items);
        benchmark::DoNotOptimize(result.plan.baselines.size());
    }
    setSpreadsItemWorkOverCores(true);
    ItemPositionIndex::buildsInParallel() = true;
}

void revalidateUnchanged(benchmark::State &state)
{
    revalidate(state, true);
}

void revalidateUnchangedOneCore(benchmark::State &state)
{
    revalidate(state, false);
}

void undoAndRedo(benchmark::State &state)
{
    std::vector<BrowserItem> before;
    before.reserve(fileCount);
    for (int index = 0; index < fileCount; ++index)
        before.push_back(itemAt(fileURL(index)));
    std::vector<BrowserItem> after = before;
    for (int index = 0; index < 1000; ++index)
        after[std::size_t(index * 97)].fileURL = fileURL(index, "/Photos/moved ");
    std::vector<BrowserItem> additions;
    for (int index = 0; index < 10'000; ++index)
        additions.push_back(itemAt(fileURL(index, "/Photos/new ")));
    std::vector<BrowserItem> synced = after;
    synced.insert(synced.end(), additions.begin(), additions.end());
    const Uuid session = Uuid::random();
    for (auto _ : state) {
        const double bare = secondsOf([&] {
            std::vector<BrowserItem> copy = synced;
            benchmark::DoNotOptimize(copy.data());
        });
        FolderSyncUndo record;
        const double capture = secondsOf([&] { record = FolderSyncUndo::capture(session, before, after, additions); });
        FolderSyncUndo::Result undone;
        const double undo = secondsOf([&] { undone = FolderSyncUndo::apply(record, synced, session, {}, false); });
        FolderSyncUndo::Result redone;
        const double redo =
            secondsOf([&] { redone = FolderSyncUndo::apply(undone.inverse, undone.items, session, {}, false); });
        benchmark::DoNotOptimize(redone.items.size());
        state.SetIterationTime(undo);
        state.counters["bare_s"] = bare;
        state.counters["capture_s"] = capture;
        state.counters["undo_ratio"] = undo / bare;
        state.counters["redo_ratio"] = redo / bare;
    }
}

void summaryOfAdditions(benchmark::State &state)
{
    FolderSyncReviewInput input;
    input.folderPath = QStringLiteral("/Photos");
    input.folderName = QStringLiteral("Photos");
    for (int index = 0; index < fileCount; ++index)
        input.plan.additions.push_back(fileURL(index));
    for (auto _ : state) {
        FolderSyncReviewSummary summary;
        const double built = secondsOf([&] { summary = FolderSyncReviewSummary::build(input); });
        benchmark::DoNotOptimize(summary.newFileGroups.size());
        state.SetIterationTime(built);
        state.counters["groups"] = double(summary.newFileGroups.size());
    }
}

void onePass(benchmark::internal::Benchmark *run)
{
    run->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
}
// The revalidation runs on the cores: its rows and their reference take wall time and the whole
// process's CPU.
void spreadPass(benchmark::internal::Benchmark *run)
{
    run->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(3);
}
BENCHMARK(revalidateReference)->Apply(spreadPass);
BENCHMARK(revalidateUnchanged)->Apply(spreadPass);
BENCHMARK(revalidateUnchangedOneCore)->Apply(spreadPass);
BENCHMARK(undoAndRedo)->Apply(onePass);
BENCHMARK(summaryOfAdditions)->Apply(onePass);

} // namespace

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
