// Renaming 10,000 originals of 4 KiB in one folder: execute of a prepared plan (the fingerprint
// checks, the journal written and synced, both phases, the folder synced) against the same files
// renamed bare with renameat2 from source to temporary to destination, which syncs nothing, in
// the same run; beside them one bare rename per file, the planning, and the finalize after a
// save. The run stages its journal on a thread of its own and reads on the pool the sources it
// must read: every row takes wall time and the whole process's CPU. The rows run on the allocator
// the program links.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"

#include "maintenance/BatchOriginalRenameService.h"
#include "maintenance/OperationJournalJSON.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

namespace {

using namespace pondlark;

constexpr int fileCount = 10'000;

struct Folder {
    QTemporaryDir root;
    QString photos = root.filePath(QStringLiteral("photos"));
    QString journals = root.filePath(QStringLiteral("journals"));
    std::vector<BrowserItem> items;

    Folder()
    {
        QDir().mkpath(photos);
        const QByteArray bytes(4096, 'x');
        for (int index = 0; index < fileCount; ++index) {
            const QString path = photos + QStringLiteral("/IMG_%1.jpg").arg(index, 5, 10, QLatin1Char('0'));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(bytes);
                file.write(QByteArray::number(index));
            }
            BrowserItem item;
            item.id = Uuid::random();
            item.fileURL = QUrl::fromLocalFile(path);
            item.originalStatus = BrowserItemOriginalStatus::available;
            items.push_back(std::move(item));
        }
    }
    BatchRenameRequest request() const
    {
        BatchRenameRequest request;
        request.items = items;
        request.nameTemplate = QStringLiteral("{number}-{original}");
        request.includeSidecars = false;
        return request;
    }
};

int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    return int(::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE));
}

// Each iteration's folder and results go while the clock is paused: removing 10,000 files is no
// part of the work measured. The files then wait out the second after their last change in which
// a run reads them again, as a user's originals are older than that. executePlanURLsThroughQUrl
// spells every path of the journal through a QUrl; executePlanReadingEverySource reads every
// source again in the run's checks.
void runPlan(benchmark::State &state, bool spellsPathsDirectly, bool trustsUnchangedSources)
{
    OperationJournalJSON::setSpellsPlainPathsDirectly(spellsPathsDirectly);
    BatchOriginalRenameService::setTrustsUnchangedSources(trustsUnchangedSources);
    std::optional<Folder> folder;
    std::optional<BatchRenamePlan> executed;
    for (auto _ : state) {
        state.PauseTiming();
        executed.reset();
        folder.reset();
        folder.emplace();
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        const BatchOriginalRenameService service(folder->journals);
        const BatchRenamePlan plan = service.makePlan(folder->request());
        state.ResumeTiming();
        executed = service.execute(plan, std::nullopt);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
    OperationJournalJSON::setSpellsPlainPathsDirectly(true);
    BatchOriginalRenameService::setTrustsUnchangedSources(true);
}

void executePlan(benchmark::State &state)
{
    runPlan(state, true, true);
}

void executePlanURLsThroughQUrl(benchmark::State &state)
{
    runPlan(state, false, true);
}

void executePlanReadingEverySource(benchmark::State &state)
{
    runPlan(state, true, false);
}

// The journal of a prepared plan's 10,000 moves and references encoded, with its paths spelled
// directly (/1) and through a QUrl (/0).
void encodingTheJournal(benchmark::State &state)
{
    OperationJournalJSON::setSpellsPlainPathsDirectly(state.range(0) != 0);
    const Folder folder;
    const BatchOriginalRenameService service(folder.journals);
    const BatchRenamePlan plan = service.makePlan(folder.request());
    BatchRenameJournal journal;
    journal.operationID = Uuid::random();
    journal.moves = plan.moves;
    journal.references = plan.references;
    for (auto _ : state)
        benchmark::DoNotOptimize(journal.encoded());
    state.SetItemsProcessed(state.iterations() * fileCount);
    OperationJournalJSON::setSpellsPlainPathsDirectly(true);
}

// The two calls of a two-phase move, and nothing else: no check, no journal, no sync.
void bareTwoPhaseRenames(benchmark::State &state)
{
    std::optional<Folder> folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.reset();
        folder.emplace();
        const BatchOriginalRenameService service(folder->journals);
        const BatchRenamePlan plan = service.makePlan(folder->request());
        std::vector<std::array<QByteArray, 3>> names;
        for (const BatchRenameMove &move : plan.moves)
            names.push_back({QFile::encodeName(move.source.toLocalFile()), QFile::encodeName(move.temporary.toLocalFile()),
                             QFile::encodeName(move.destination.toLocalFile())});
        state.ResumeTiming();
        for (const auto &name : names)
            renameNoReplace(name[0], name[1]);
        for (const auto &name : names)
            renameNoReplace(name[1], name[2]);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

void bareOneRenamePerFile(benchmark::State &state)
{
    std::optional<Folder> folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.reset();
        folder.emplace();
        std::vector<std::array<QByteArray, 2>> names;
        for (const BrowserItem &item : folder->items)
            names.push_back({QFile::encodeName(item.fileURL->toLocalFile()),
                             QFile::encodeName(item.fileURL->toLocalFile() + QStringLiteral(".renamed"))});
        state.ResumeTiming();
        for (const auto &name : names)
            renameNoReplace(name[0], name[1]);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

void planning(benchmark::State &state)
{
    const Folder folder;
    const BatchOriginalRenameService service(folder.journals);
    const BatchRenameRequest request = folder.request();
    for (auto _ : state)
        benchmark::DoNotOptimize(service.makePlan(request));
    state.SetItemsProcessed(state.iterations() * fileCount);
}

void finalizing(benchmark::State &state)
{
    std::optional<Folder> folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.reset();
        folder.emplace();
        const BatchOriginalRenameService service(folder->journals);
        const BatchRenamePlan executed = service.execute(service.makePlan(folder->request()), std::nullopt);
        state.ResumeTiming();
        service.finalize(executed);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

BENCHMARK(executePlan)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(executePlanReadingEverySource)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(executePlanURLsThroughQUrl)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(encodingTheJournal)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Arg(1)
    ->Arg(0);
BENCHMARK(bareTwoPhaseRenames)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bareOneRenamePerFile)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(planning)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(finalizing)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
