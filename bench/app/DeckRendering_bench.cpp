// A 500-slide deck of generated 24-megapixel JPEGs at the largest picture size, written by the
// deck export with its own worker count, beside one slide's picture made on the calling thread:
// the deck's slides per second against the workers times that single-core rate, measured in the
// same run, with and without the decode buffers kept for the export. The deck reports what the
// process held before it and the most it has held.
#include "../WholeProcessTime.h"
#include "GeneratedPhotoItems.h"
#include "QtBenchmarkMain.h"
#include "export/PowerPointExportService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace pondlark;

constexpr int deckSlideCount = 500;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// One generated photograph's JPEG, linked under 500 names: each slide reads and decodes its
// own file while the machine encodes only once and the disk holds one copy.
const std::vector<PowerPointSlideInput> &deckInputs()
{
    static const std::vector<PowerPointSlideInput> inputs = [] {
        const QString first = folder().filePath(QStringLiteral("slide-000.jpg"));
        bench::photographLikeImage().save(first, "JPEG", 90);
        std::vector<PowerPointSlideInput> list;
        for (int index = 0; index < deckSlideCount; ++index) {
            const QString name = QStringLiteral("slide-%1.jpg").arg(index, 3, 10, QLatin1Char('0'));
            const QString path = folder().filePath(name);
            if (index > 0 && ::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData()) != 0)
                QFile::copy(first, path);
            PowerPointSlideInput input;
            input.entryID = Uuid::random();
            input.title = name;
            input.fileName = name;
            input.originalPath = path;
            list.push_back(input);
        }
        return list;
    }();
    return inputs;
}

// The memory the process holds now, from the kernel's own count.
double residentMiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The most the process has held: a deck's batch of decodes outweighs the one decode of the
// reference and the generated photograph.
double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The reference: one slide's picture decoded, turned and encoded on this thread.
void BM_OneSlideOnOneCore(benchmark::State &state)
{
    const PowerPointSlideInput &input = deckInputs().front();
    for (auto _ : state) {
        PowerPointSlideImage image =
            PowerPointSlideImages::make(input, PowerPointExportOptions::ImageSize::original, 0.9);
        benchmark::DoNotOptimize(image.data.data());
    }
    state.counters["slides_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// reused_buffers 1: each batch place decodes into its own kept buffer; 0: every decode allocates
// anew.
void BM_DeckOf500Slides(benchmark::State &state)
{
    PowerPointExportService::setReusesDecodeBuffers(state.range(0) != 0);
    const std::vector<PowerPointSlideInput> &inputs = deckInputs();
    const QString destination = QDir(folder().path()).filePath(QStringLiteral("Bench.pptx"));
    double before = 0;
    for (auto _ : state) {
        PowerPointExportService::Request request;
        request.inputs = inputs;
        request.title = QStringLiteral("Bench");
        request.options.imageSize = PowerPointExportOptions::ImageSize::original;
        request.destination = destination;
        before = residentMiB();
        PowerPointExportService::exportDeck(request);
        state.PauseTiming();
        QFile::remove(destination);
        state.ResumeTiming();
    }
    state.counters["slides_per_s"] =
        benchmark::Counter(double(state.iterations()) * deckSlideCount, benchmark::Counter::kIsRate);
    state.counters["workers"] = PowerPointExportService::workerCount();
    state.counters["start_MiB"] = before;
    state.counters["peak_MiB"] = peakResidentMiB();
    PowerPointExportService::setReusesDecodeBuffers(true);
}

// Run with --benchmark_enable_random_interleaving, so that the noisy machine weighs on both alike.
BENCHMARK(BM_OneSlideOnOneCore)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8)
    ->Repetitions(3);
BENCHMARK(BM_DeckOf500Slides)
    ->Apply(bench::wholeProcess)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("reused_buffers")
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
