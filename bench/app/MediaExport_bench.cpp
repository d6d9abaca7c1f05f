// Export Media against the bare file work it does: copies of generated 5–9 MB originals beside
// `cp` of the same files into a fresh folder, the removal after a stop, planning 10,000 entries
// beside one stat of each file, and converted copies at 2048 pixels on one, two and four workers.
// The export runs on workers: every row takes wall time and the whole process's CPU, and cp's own
// CPU is its row's children_cpu_ms.
// PONDLARK_BENCH_MEDIA_COUNT sets how many originals are copied (1,000 unless given).
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "export/MediaExportRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {
namespace {

int mediaCount()
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("PONDLARK_BENCH_MEDIA_COUNT", &ok);
    return ok && count > 0 ? count : 1000;
}

struct Originals {
    QTemporaryDir folder;
    std::vector<MediaExportEntry> entries;
    explicit Originals(int count, qint64 minimum, qint64 maximum)
    {
        std::mt19937_64 random(7);
        QByteArray block(1 << 20, '\0');
        for (auto &byte : block)
            byte = char(random());
        for (int index = 0; index < count; ++index) {
            const QString name = QStringLiteral("IMG_%1.JPG").arg(index, 5, 10, QChar(u'0'));
            const QString path = folder.filePath(name);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            const qint64 size = minimum + qint64(random() % std::uint64_t(maximum - minimum + 1));
            for (qint64 written = 0; written < size; written += block.size())
                file.write(block.constData(), std::min<qint64>(block.size(), size - written));
            MediaExportEntry entry;
            entry.sourcePath = path;
            entry.originalFilename = name;
            entries.push_back(entry);
        }
    }
};

Originals &copies()
{
    static Originals originals(mediaCount(), 5'000'000, 9'000'000);
    return originals;
}

// Each copy goes into a fresh folder. Neither the export nor cp syncs.
void BM_ExportCopies(benchmark::State &state)
{
    copies();
    bench::intoFreshFolderEachIteration(state, [](const QTemporaryDir &out) {
        const auto plan = MediaExportPlan::build(copies().entries, {}, out.path());
        benchmark::DoNotOptimize(runMediaExport(plan, false, {}).written.size());
    });
    state.SetItemsProcessed(state.iterations() * std::int64_t(copies().entries.size()));
}

void BM_CpCopies(benchmark::State &state)
{
    QStringList arguments;
    for (const auto &entry : copies().entries)
        arguments.append(*entry.sourcePath);
    copies();
    const bench::ChildrenCPU children(state);
    bench::intoFreshFolderEachIteration(state, [&](const QTemporaryDir &out) {
        QProcess::execute(QStringLiteral("/bin/cp"), QStringList{QStringLiteral("-p")} + arguments + QStringList{out.path()});
    });
    state.SetItemsProcessed(state.iterations() * std::int64_t(copies().entries.size()));
}

// What a stop after every file was written costs: the removal of the installed files by name
// under the folder's descriptor, as the run removes them (the copies are made outside the timing).
// The second row removes each file by its name alone, without holding it open.
void stopRemovesAll(benchmark::State &state, bool releaseLater)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out;
        const auto plan = MediaExportPlan::build(copies().entries, {}, out.path());
        const auto result = runMediaExport(plan, false, {});
        const int folder = ::open(QFile::encodeName(out.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        state.ResumeTiming();
        removeFilesFromFolder(folder, result.written, releaseLater);
        state.PauseTiming();
        ::close(folder);
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
}

void BM_StopRemovesAll(benchmark::State &state)
{
    stopRemovesAll(state, true);
}

void BM_StopRemovesAllUnlinkingOnly(benchmark::State &state)
{
    stopRemovesAll(state, false);
}

Originals &planned()
{
    static Originals originals(10'000, 1, 1);
    return originals;
}

void BM_Plan10000(benchmark::State &state)
{
    planned();
    QTemporaryDir out;
    for (auto _ : state)
        benchmark::DoNotOptimize(MediaExportPlan::build(planned().entries, {}, out.path()).files.size());
    state.SetItemsProcessed(state.iterations() * 10'000);
}

void BM_Stat10000(benchmark::State &state)
{
    planned();
    for (auto _ : state)
        for (const auto &entry : planned().entries) {
            struct stat status {};
            benchmark::DoNotOptimize(::stat(QFile::encodeName(*entry.sourcePath).constData(), &status));
        }
    state.SetItemsProcessed(state.iterations() * 10'000);
}

struct Photographs {
    QTemporaryDir folder;
    std::vector<MediaExportEntry> entries;
    Photographs()
    {
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 6000, 4000);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, Qt::yellow);
        painter.fillRect(image.rect(), gradient);
        painter.end();
        for (int index = 0; index < 24; ++index) {
            const QString path = folder.filePath(QStringLiteral("P%1.jpg").arg(index));
            image.save(path, "jpeg", 90);
            MediaExportEntry entry;
            entry.sourcePath = path;
            entry.originalFilename = QStringLiteral("P%1.jpg").arg(index);
            entry.kind = MediaExportKind::image;
            entries.push_back(entry);
        }
    }
};

// Converted copies on the number of workers given (1: every file in its turn), so that the rate
// on several workers is read against the single-core rate of the same run.
void BM_ConvertAt2048(benchmark::State &state)
{
    static Photographs photographs;
    MediaExportOptions options;
    // The fixture is made before the first timing.
    options.mode = MediaExportMode::converted;
    MediaExportRunControl control;
    control.workers = unsigned(state.range(0));
    // Qt spreads a large smooth scaling over its global pool, so even one worker uses more than
    // one core: the row's CPU, the whole process's, over the files gives the single-core rate.
    for (auto _ : state) {
        // Planning has its own benchmark; only the run is timed here.
        state.PauseTiming();
        QTemporaryDir out;
        const auto plan = MediaExportPlan::build(photographs.entries, options, out.path());
        state.ResumeTiming();
        benchmark::DoNotOptimize(runMediaExport(plan, false, control).written.size());
        state.PauseTiming();
        out.remove();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(photographs.entries.size()));
}

// Run with --benchmark_enable_random_interleaving=true, so that the repetitions alternate and
// the noise of the shared machine falls on both sides alike.
BENCHMARK(BM_ExportCopies)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_CpCopies)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_StopRemovesAll)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_StopRemovesAllUnlinkingOnly)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_Plan10000)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Stat10000)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ConvertAt2048)
    ->Apply(bench::wholeProcess)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
