// Writing the rotation into generated 12 MP JPEGs on the build folder's disk: the run (backups,
// hashes, both checks, synced journal writes and the catalog's 480-pixel thumbnail of each file)
// against the bare work of setting the tag, in the same process: each file copied byte for byte,
// tagged in the copy by the metadata library and renamed into place. The thumbnail step alone has
// a row of its own, since a full decode outweighs the whole metadata write; the run without it is
// the run's row less that one. Beside them, recovering the run's journal of every entry.
// The run's row with onlyChanged:0 re-encodes every journal entry at each update. The bare row
// with heic:1 tags the same picture encoded as HEIC, where our box code moves the coded data past
// the grown meta box instead of the metadata library rewriting the file.
// The run over 12 MP HEICs is read against its own bare work in the same row, the two alternating:
// each file copied, tagged, decoded once by libheif (the one decode the run's check and thumbnail
// share) and renamed into place with the copy and its folder synced; the row gives each side's
// wall time and the whole process's CPU, and their ratios. With thumbnailFromCheck:0 the run decodes each staged
// copy a second time for its thumbnail instead of making it from the check's decode.
// PONDLARK_WRITE_ROTATION_BENCH_IMAGES sets the number of images (1,000 unless given),
// PONDLARK_WRITE_ROTATION_BENCH_HEICS that of the HEIC row (30 unless given).
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"

#include "export/ExportImageConversion.h"
#include "maintenance/FileOrientation.h"
#include "maintenance/WriteRotationRecords.h"
#include "maintenance/WriteRotationService.h"
#include "platform/ImageThumbnailSource.h"
#include "platform/FileMoves.h"
#include "platform/OrientationTag.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using namespace pondlark;

int countFrom(const char *variable, int otherwise)
{
    bool ok = false;
    const int count = qgetenv(variable).toInt(&ok);
    return ok && count > 0 ? count : otherwise;
}

int imageCount()
{
    return countFrom("PONDLARK_WRITE_ROTATION_BENCH_IMAGES", 1000);
}

int heicCount()
{
    return countFrom("PONDLARK_WRITE_ROTATION_BENCH_HEICS", 30);
}

// One 4000 × 3000 picture, encoded once; every file holds its bytes.
const QByteArray &pictureBytes()
{
    static const QByteArray bytes = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(0.5, Qt::yellow);
        gradient.setColorAt(1, Qt::darkRed);
        painter.fillRect(image.rect(), gradient);
        for (int i = 0; i < 400; ++i)
            painter.fillRect((i * 97) % 3900, (i * 61) % 2900, 100, 100, QColor::fromHsv((i * 37) % 360, 200, 220));
        painter.end();
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        return encoded;
    }();
    return bytes;
}

// The same picture as a HEIC at full size, through the export's own HEIC encoder.
const QByteArray &heicPictureBytes()
{
    static const QByteArray bytes = [] {
        QTemporaryDir folder;
        const QString jpeg = folder.filePath(QStringLiteral("picture.jpg"));
        const QString heic = folder.filePath(QStringLiteral("picture.heic"));
        QFile source(jpeg);
        if (!source.open(QIODevice::WriteOnly) || source.write(pictureBytes()) != pictureBytes().size())
            std::abort();
        source.close();
        ExportImageConversion conversion;
        conversion.format = ExportImageConversion::Format::heic;
        conversion.longestEdge = 4000;
        conversion.convert(jpeg, heic, 0, false, false, {});
        QFile encoded(heic);
        if (!encoded.open(QIODevice::ReadOnly))
            std::abort();
        return encoded.readAll();
    }();
    return bytes;
}

struct Originals {
    QTemporaryDir root{QDir::currentPath() + QStringLiteral("/write-rotation-bench-XXXXXX")};
    std::vector<QString> paths;

    explicit Originals(bool heic = false, int count = imageCount())
    {
        QDir().mkpath(root.filePath(QStringLiteral("photos")));
        const QString name = heic ? QStringLiteral("photos/IMG_%1.heic") : QStringLiteral("photos/IMG_%1.jpg");
        for (int index = 0; index < count; ++index) {
            const QString path = root.filePath(name.arg(index, 5, 10, QLatin1Char('0')));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(heic ? heicPictureBytes() : pictureBytes());
            paths.push_back(path);
        }
        // Written out before the clock starts, so the timed work does not pay for this setup.
        ::sync();
    }

    std::vector<WriteRotationCandidate> candidates() const
    {
        std::vector<WriteRotationCandidate> result;
        for (const QString &path : paths) {
            const auto facts = WriteRotationFileFacts::collect(path);
            if (!facts)
                std::abort();
            WriteRotationCandidate candidate;
            candidate.itemID = Uuid::random();
            candidate.title = QFileInfo(path).fileName();
            candidate.filePath = facts->canonicalPath;
            candidate.currentOrientation = fileOrientationFromEXIF(facts->orientation.value_or(1));
            candidate.newOrientation = candidate.currentOrientation.applying(FileOrientation::fromCatalog(90, false, false));
            candidate.catalogRotation = 90;
            candidate.observedSize = facts->size;
            candidate.observedModified = facts->modified;
            candidate.directoryIsWritable = true;
            result.push_back(std::move(candidate));
        }
        return result;
    }
};

WriteRotationService::RunOptions runOptions(int workers)
{
    WriteRotationService::RunOptions options;
    options.backupFolderName = QStringLiteral("20261230T120000");
    options.maxConcurrentFiles = workers;
    return options;
}

void BM_WriteRotationRun(benchmark::State &state)
{
    const int workers = int(state.range(0));
    WriteRotationService::setReencodesOnlyChangedEntries(state.range(1) != 0);
    // Each iteration's files go while the clock is paused, in every row: removing them is no part
    // of the work measured.
    std::optional<Originals> originals;
    for (auto _ : state) {
        state.PauseTiming();
        originals.reset();
        originals.emplace();
        WriteRotationService service(originals->root.filePath(QStringLiteral("journals")),
                                     originals->root.filePath(QStringLiteral("support")));
        const std::vector<WriteRotationCandidate> candidates = originals->candidates();
        state.ResumeTiming();
        const WriteRotationOutcome outcome = service.write(candidates, runOptions(workers));
        if (outcome.written.size() != candidates.size())
            state.SkipWithError("not every file was written");
    }
    WriteRotationService::setReencodesOnlyChangedEntries(true);
    state.SetItemsProcessed(state.iterations() * imageCount());
}

// The bare reference on one thread: copy, tag, rename, nothing else.
void BM_BareTagInCopy(benchmark::State &state)
{
    std::optional<Originals> originals;
    for (auto _ : state) {
        state.PauseTiming();
        originals.reset();
        originals.emplace(state.range(0) != 0);
        state.ResumeTiming();
        for (const QString &path : originals->paths) {
            const QString copy = path + QStringLiteral(".copy");
            if (!QFile::copy(path, copy) || OrientationTag::writeInCopy(copy, 6) ||
                std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) != 0)
                state.SkipWithError("the bare write failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * imageCount());
}

// What the run does last for each file: a 480-pixel decode with the new orientation, as JPEG.
void BM_ThumbnailOfWrittenFile(benchmark::State &state)
{
    Originals originals;
    for (const QString &path : originals.paths)
        OrientationTag::writeInCopy(path, 6);
    for (auto _ : state) {
        for (const QString &path : originals.paths) {
            const auto source = ImageThumbnailSource::fromFile(path);
            const auto image = source ? source->thumbnail(480, ImageThumbnailSource::Creation::fromImageAlways)
                                      : std::nullopt;
            QByteArray bytes;
            QBuffer buffer(&bytes);
            if (!image || !buffer.open(QIODevice::WriteOnly) || !image->save(&buffer, "JPEG", 85))
                state.SkipWithError("no thumbnail");
            benchmark::DoNotOptimize(bytes);
        }
    }
    state.SetItemsProcessed(state.iterations() * imageCount());
}

// Wall and whole-process CPU seconds from construction to seconds().
class Stopwatch {
public:
    struct Seconds {
        double wall = 0;
        double cpu = 0;
    };
    Stopwatch() { timer_.start(); }
    Seconds seconds() const { return {double(timer_.nsecsElapsed()) / 1e9, bench::processCPUSeconds() - cpu_}; }

private:
    QElapsedTimer timer_;
    double cpu_ = bench::processCPUSeconds();
};

// The bare work of writing a HEIC's orientation, on one thread: copy, tag, one decode, synced rename.
bool bareHEICWork(const QString &path)
{
    const QString copy = path + QStringLiteral(".copy");
    return QFile::copy(path, copy) && !OrientationTag::writeInCopy(copy, 6) && !heifDecodeFailure(copy) &&
           !syncToStableStorage(copy) &&
           std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) == 0 &&
           !syncToStableStorage(QFileInfo(path).absolutePath());
}

void BM_HEICRunAgainstBareWork(benchmark::State &state)
{
    const int workers = int(state.range(0));
    WriteRotationService::setMakesThumbnailsFromTheCheck(state.range(1) != 0);
    Stopwatch::Seconds run, bare;
    std::size_t iteration = 0;
    for (auto _ : state) {
        // Alternate which side goes first, so that neither always finds the disk quieter.
        for (int side = 0; side < 2; ++side) {
            const bool running = (side == 0) == (iteration % 2 == 0);
            state.PauseTiming();
            std::optional<Originals> originals;
            originals.emplace(true, heicCount());
            std::optional<WriteRotationService> service;
            service.emplace(originals->root.filePath(QStringLiteral("journals")),
                            originals->root.filePath(QStringLiteral("support")));
            const std::vector<WriteRotationCandidate> candidates = originals->candidates();
            state.ResumeTiming();
            const Stopwatch stopwatch;
            if (running) {
                const WriteRotationOutcome outcome = service->write(candidates, runOptions(workers));
                if (outcome.written.size() != candidates.size() ||
                    !std::all_of(outcome.written.begin(), outcome.written.end(),
                                 [](const WriteRotationWrittenFile &file) { return file.thumbnailJPEG.has_value(); }))
                    state.SkipWithError("not every file was written with its thumbnail");
            } else {
                for (const QString &path : originals->paths)
                    if (!bareHEICWork(path))
                        state.SkipWithError("the bare work failed");
            }
            const Stopwatch::Seconds taken = stopwatch.seconds();
            (running ? run : bare).wall += taken.wall;
            (running ? run : bare).cpu += taken.cpu;
            state.PauseTiming();
            originals.reset();
            state.ResumeTiming();
        }
        ++iteration;
    }
    const double count = double(state.iterations());
    state.counters["run_wall_ms"] = run.wall / count * 1e3;
    state.counters["run_process_cpu_ms"] = run.cpu / count * 1e3;
    state.counters["bare_wall_ms"] = bare.wall / count * 1e3;
    state.counters["bare_process_cpu_ms"] = bare.cpu / count * 1e3;
    state.counters["wall_ratio"] = run.wall / bare.wall;
    state.counters["cpu_ratio"] = run.cpu / bare.cpu;
    WriteRotationService::setMakesThumbnailsFromTheCheck(true);
    state.SetItemsProcessed(state.iterations() * heicCount());
}

// A run's journal left for the save, with an entry for every file, recovered at the next open
// of another catalog: every original is checked against its journal entry.
void BM_RecoverJournal(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Originals originals;
        WriteRotationService service(originals.root.filePath(QStringLiteral("journals")),
                                     originals.root.filePath(QStringLiteral("support")));
        WriteRotationService::RunOptions options = runOptions(2);
        options.catalogURL = QUrl::fromLocalFile(originals.root.filePath(QStringLiteral("Cat.pondlark")));
        service.write(originals.candidates(), options);
        state.ResumeTiming();
        benchmark::DoNotOptimize(service.recover(std::nullopt));
    }
    state.SetItemsProcessed(state.iterations() * imageCount());
}

BENCHMARK(BM_WriteRotationRun)
    ->Apply(bench::wholeProcess)
    ->ArgNames({"workers", "onlyChanged"})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_BareTagInCopy)
    ->Apply(bench::wholeProcess)
    ->ArgNames({"heic"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ThumbnailOfWrittenFile)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_HEICRunAgainstBareWork)
    ->Apply(bench::wholeProcess)
    ->ArgNames({"workers", "thumbnailFromCheck"})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_RecoverJournal)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QGuiApplication>(argc, argv);
}
