// A collection export against the bare file work it does, in the same run: the folder export of
// generated originals (2 GB unless PONDLARK_BENCH_COLLECTION_MB says otherwise) beside `cp -r` of
// the same folder; the ZIP export (its originals read straight into the archive, and copied aside
// first) beside `zip -0 -r` of that folder and beside a plain read and a plain synced write of as
// many bytes (the disk's rates); and the preflight of 20,000 entries beside one realpath and one
// open per file. The export reads and writes on threads of its own: every row takes wall time and
// the whole process's CPU, and the programs a reference runs report theirs as children_cpu_ms.
// Output folders are made and removed while the clock is paused.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "export/CollectionArchiveWriter.h"
#include "export/CollectionExportPlan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace pondlark {
namespace {

std::int64_t collectionBytes()
{
    bool ok = false;
    const int megabytes = qEnvironmentVariableIntValue("PONDLARK_BENCH_COLLECTION_MB", &ok);
    return std::int64_t(ok && megabytes > 0 ? megabytes : 2048) << 20;
}

struct Originals {
    QTemporaryDir folder;
    QString images;
    std::vector<BrowserItem> items;
    std::int64_t bytes = 0;
    Originals(std::int64_t total, std::int64_t fileBytes)
    {
        images = folder.filePath(QStringLiteral("shoot"));
        QDir().mkpath(images);
        std::mt19937_64 random(11);
        // Random bytes, like the compressed media they stand for: the archive stores them.
        QByteArray block(std::max<std::int64_t>(fileBytes, 1), Qt::Uninitialized);
        for (auto &byte : block)
            byte = char(random());
        for (int index = 0; bytes < total; ++index) {
            const QString name = QStringLiteral("IMG_%1.JPG").arg(index, 5, 10, QChar(u'0'));
            QFile file(images + u'/' + name);
            file.open(QIODevice::WriteOnly);
            file.write(block.constData(), fileBytes);
            bytes += fileBytes;
            BrowserItem item;
            item.id = Uuid::random();
            item.title = name;
            item.fileURL = QUrl::fromLocalFile(file.fileName());
            items.push_back(std::move(item));
        }
    }
};

Originals &media()
{
    static Originals originals(collectionBytes(), 8 << 20);
    return originals;
}

QString exportInto(const QString &destination, const std::vector<BrowserItem> &items, bool zip,
                   const CollectionExportMechanisms &mechanisms)
{
    CollectionExportRequest request;
    request.source.items = items;
    request.destination = destination;
    request.name = QStringLiteral("Handover");
    request.zip = zip;
    return exportCollection(validateCollectionExport(request), false, {}, {}, mechanisms);
}

// The argument 0 exports a folder, 1 a ZIP archive reading the originals into it, 2 a ZIP archive
// of copies made aside first, 3 the same as 1 with the archive's writeback left to the final sync,
// 4 the same as 1 with the archive written by the thread that reads and checksums, 5 the same as 1
// with the stored data passing through minizip's buffer.
void BM_Export(benchmark::State &state)
{
    media();
    CollectionExportMechanisms mechanisms;
    mechanisms.streamsOriginalsIntoArchive = state.range(0) != 2;
    CollectionArchiveWriter::setStartsWritebackEarly(state.range(0) != 3);
    CollectionArchiveWriter::setWritesOnOwnThread(state.range(0) != 4);
    CollectionArchiveWriter::setWritesStoredDataItself(state.range(0) != 5);
    bench::intoFreshFolderEachIteration(state, [&](const QTemporaryDir &out) {
        benchmark::DoNotOptimize(exportInto(out.path(), media().items, state.range(0) != 0, mechanisms));
    });
    state.SetBytesProcessed(state.iterations() * media().bytes);
}

void BM_CpRecursive(benchmark::State &state)
{
    media();
    const bench::ChildrenCPU children(state);
    bench::intoFreshFolderEachIteration(state, [](const QTemporaryDir &out) {
        QProcess::execute(QStringLiteral("/bin/cp"), {QStringLiteral("-r"), media().images, out.filePath("copy")});
    });
    state.SetBytesProcessed(state.iterations() * media().bytes);
}

// cp leaves its copies in the page cache, while the export's catalog save forces everything it
// wrote to the disk before its commit: the same copy followed by a sync of the file system.
void BM_CpRecursiveSynced(benchmark::State &state)
{
    media();
    const bench::ChildrenCPU children(state);
    bench::intoFreshFolderEachIteration(state, [](const QTemporaryDir &out) {
        QProcess::execute(QStringLiteral("/bin/cp"), {QStringLiteral("-r"), media().images, out.filePath("copy")});
        QProcess::execute(QStringLiteral("/bin/sync"), {QStringLiteral("-f"), out.path()});
    });
    state.SetBytesProcessed(state.iterations() * media().bytes);
}

// Argument 1 syncs the file system after zip, as the export syncs its archive.
void BM_ZipStored(benchmark::State &state)
{
    media();
    const bench::ChildrenCPU children(state);
    bench::intoFreshFolderEachIteration(state, [&](const QTemporaryDir &out) {
        QProcess zip;
        zip.setWorkingDirectory(media().folder.path());
        zip.start(QStringLiteral("zip"), {QStringLiteral("-0"), QStringLiteral("-r"), QStringLiteral("-q"),
                                          out.filePath(QStringLiteral("copy.zip")), QStringLiteral("shoot")});
        zip.waitForFinished(-1);
        if (state.range(0) == 1)
            QProcess::execute(QStringLiteral("/bin/sync"), {QStringLiteral("-f"), out.path()});
    });
    state.SetBytesProcessed(state.iterations() * media().bytes);
}

// The disk's read rate for these files, as the archive reads them: 1 MiB at a time.
void BM_DiskRead(benchmark::State &state)
{
    media();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        for (const BrowserItem &item : media().items) {
            const int descriptor = ::open(QFile::encodeName(item.fileURL.toLocalFile()).constData(), O_RDONLY);
            while (::read(descriptor, buffer.data(), buffer.size()) > 0) {
            }
            ::close(descriptor);
        }
    }
    state.SetBytesProcessed(state.iterations() * media().bytes);
}

// The disk's write rate: as many bytes into one new file, synced at the end as the archive is.
void BM_DiskWrite(benchmark::State &state)
{
    media();
    std::vector<char> buffer(1 << 20, 'x');
    bench::intoFreshFolderEachIteration(state, [&](const QTemporaryDir &out) {
        const int descriptor =
            ::open(QFile::encodeName(out.filePath(QStringLiteral("written"))).constData(), O_WRONLY | O_CREAT, 0644);
        for (std::int64_t written = 0; written < media().bytes; written += std::int64_t(buffer.size()))
            benchmark::DoNotOptimize(::write(descriptor, buffer.data(), buffer.size()));
        ::fsync(descriptor);
        ::close(descriptor);
    });
    state.SetBytesProcessed(state.iterations() * media().bytes);
}

Originals &many()
{
    static Originals originals(20'000, 1);
    return originals;
}

// Argument 1 with the preflight's parallel lookups and its naming beside the checks, 0 without the
// parallel lookups, 2 naming after the checks.
void BM_Preflight20000(benchmark::State &state)
{
    many();
    CollectionExportMechanisms mechanisms;
    mechanisms.parallelLookups = state.range(0) != 0;
    mechanisms.namesBesideChecks = state.range(0) != 2;
    QTemporaryDir out;
    CollectionExportRequest request;
    request.source.items = many().items;
    request.destination = out.path();
    request.name = QStringLiteral("Handover");
    for (auto _ : state)
        benchmark::DoNotOptimize(validateCollectionExport(request, {}, mechanisms).files.size());
    state.SetItemsProcessed(state.iterations() * 20'000);
}

void BM_RealpathAndOpen20000(benchmark::State &state)
{
    many();
    for (auto _ : state) {
        for (const BrowserItem &item : many().items) {
            const QByteArray path = QFile::encodeName(item.fileURL.toLocalFile());
            char *real = ::realpath(path.constData(), nullptr);
            benchmark::DoNotOptimize(real);
            std::free(real);
            ::close(::open(path.constData(), O_RDONLY | O_CLOEXEC));
        }
    }
    state.SetItemsProcessed(state.iterations() * 20'000);
}

// Run with --benchmark_enable_random_interleaving=true, so that the repetitions alternate and
// the noise of the shared machine falls on both sides alike.
BENCHMARK(BM_Export)
    ->Apply(bench::wholeProcess)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_CpRecursive)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_CpRecursiveSynced)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_ZipStored)
    ->Apply(bench::wholeProcess)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_DiskRead)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_DiskWrite)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_Preflight20000)
    ->Apply(bench::wholeProcess)
    ->Arg(1)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(BM_RealpathAndOpen20000)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
