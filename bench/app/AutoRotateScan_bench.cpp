// Auto-Rotate's scan of generated 2000 x 1500 JPEGs (a third printed text, a third blank, a third
// noise) with the real judges, against the bare work it must do for each image, called directly
// in a loop: the same 1024-pixel decode, four turned renderings, four face-cascade calls and four
// text recognitions. The scan at one worker should cost at most 1.2 times the bare work, and at W
// workers reach 0.75 x W times its one-worker rate, up to the physical cores.
// PONDLARK_AUTOROTATE_BENCH_IMAGES sets the number of images (500 unless given).
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "import/IndexingPerformance.h"
#include "maintenance/AutoRotateDetectorChain.h"
#include "maintenance/AutoRotateScanner.h"
#include "platform/FaceDetector.h"
#include "platform/ImageThumbnailSource.h"
#include "platform/TextRecognizer.h"

#include <QFont>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <random>
#include <unordered_map>

namespace {

using namespace pondlark;

// Created on the first call and deleted with its files when the process ends, so both rows read
// the same JPEGs from disk.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The remainder of the index by three picks the kind of image, and nothing drawn depends on
// anything but the index, so a repeated run gets the same pictures.
QImage generated(int index)
{
    QImage image(2000, 1500, QImage::Format_RGB32);
    switch (index % 3) {
    case 0: {
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(90);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // Baselines fall at 260, 500, 740, 980 and 1220, all inside the 1500-pixel height. The
        // number differs per line: page 3 prints 3 to 7.
        for (int line = 0; line < 5; ++line)
            painter.drawText(120, 260 + line * 240, QStringLiteral("Report of the parish meeting %1").arg(index + line));
        // The painter has to let go of the image here, because the rotation below replaces the
        // image while the painter is still in scope.
        painter.end();
        // Every other page lies on its side, as a scanner leaves it.
        if (index % 2 == 0)
            image = image.transformed(QTransform().rotate(90));
        break;
    }
    case 1:
        image.fill(QColor(190, 200, 210));
        break;
    default: {
        // Seeding with the index gives each noise image its own pixels, the same ones in every
        // run.
        std::mt19937 random{std::uint32_t(index)};
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grey = int(random() & 255);
                line[x] = qRgb(grey, grey, grey);
            }
        }
    }
    }
    return image;
}

// Writes the JPEGs on the first call and returns the same list afterwards. Both rows call this
// before their timed loop, so drawing and encoding stay outside the clock, and pointers into the
// list remain good for the whole process.
const std::vector<AutoRotateImageLoader::Source> &sources()
{
    static const std::vector<AutoRotateImageLoader::Source> made = [] {
        const int count = qEnvironmentVariableIsSet("PONDLARK_AUTOROTATE_BENCH_IMAGES")
                              ? qEnvironmentVariableIntValue("PONDLARK_AUTOROTATE_BENCH_IMAGES")
                              : 500;
        std::vector<AutoRotateImageLoader::Source> all;
        for (int index = 0; index < count; ++index) {
            const QString path = folder().filePath(QStringLiteral("scan-%1.jpg").arg(index));
            QImageWriter writer(path, "jpeg");
            writer.setQuality(90);
            writer.write(generated(index));
            AutoRotateImageLoader::Source source;
            // The random ID is what the scan row later uses to find the source that belongs to a
            // target.
            source.target = {Uuid::random(), path, 0, false};
            source.originalURL = QUrl::fromLocalFile(path);
            all.push_back(source);
        }
        return all;
    }();
    return made;
}

// Works through the images one after another in a plain loop, which makes it the reference for the
// scan at one worker.
void bareWork(benchmark::State &state)
{
    const auto &all = sources();
    for (auto _ : state) {
        for (const AutoRotateImageLoader::Source &source : all) {
            const std::optional<ImageThumbnailSource> opened =
                ImageThumbnailSource::fromFile(source.originalURL->toLocalFile());
            // Decoded once per image, outside the loop over turns, so the four renderings share
            // one decode.
            const std::optional<QImage> thumbnail =
                opened->thumbnail(1024, ImageThumbnailSource::Creation::fromImageAlways);
            for (const int turn : {0, 90, 180, 270}) {
                const QImage rendered = *renderRotatedCandidate(*thumbnail, turn);
                benchmark::DoNotOptimize(FaceDetector::detectFaces(rendered));
                benchmark::DoNotOptimize(TextRecognizer::recognizeLines(rendered));
            }
        }
    }
    // The rate is inverted into time per image: 500 images give 0.5, and a pass of 60 s yields 60
    // / 0.5 = 120 ms.
    state.counters["ms_per_image"] =
        benchmark::Counter(double(all.size()) / 1000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

void scan(benchmark::State &state)
{
    const auto &all = sources();
    const int workers = int(state.range(0));
    std::vector<AutoRotateTarget> targets;
    for (const auto &source : all)
        targets.push_back(source.target);
    // The detector chain and the lookup table are built before the loop, so their cost is not part
    // of the measured scan.
    const AutoRotateDetectorChain chain = buildAutoRotateDetectorChain({});
    // Holds pointers into the static list rather than copies. The table is complete before the
    // scan starts and is only read by the loader callback.
    std::unordered_map<Uuid, const AutoRotateImageLoader::Source *> byID;
    for (const auto &source : all)
        byID.emplace(source.target.itemID, &source);
    std::int64_t proposals = 0;
    for (auto _ : state) {
        const AutoRotateScanResult result = AutoRotateScanner::scan(
            targets,
            [&](const AutoRotateTarget &target) { return AutoRotateImageLoader::loadAnalysisInput(*byID.at(target.itemID)); },
            chain, {}, workers, QThread::NormalPriority, {}, std::stop_token());
        proposals = std::int64_t(result.proposals.size());
    }
    // A plain count without a rate, taken from the last iteration, to show that the scan really
    // found something to turn.
    state.counters["proposals"] = double(proposals);
    state.counters["images_per_s"] =
        benchmark::Counter(double(all.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ms_per_image"] =
        benchmark::Counter(double(all.size()) / 1000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

// Doubles from one worker up to the core count: 6 cores give rows for 1, 2 and 4 workers, so a
// count that is no power of two gets no row of its own.
void workerCounts(benchmark::internal::Benchmark *benchmark)
{
    const int cores = IndexingPerformances::performanceCoreCount();
    for (int workers = 1; workers <= cores; workers *= 2)
        benchmark->Arg(workers);
}

} // namespace

// One iteration is a full pass over all images, so the count is fixed instead of letting the
// library repeat the pass.
BENCHMARK(bareWork)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(scan)
    ->Apply(bench::wholeProcess)
    ->Apply(workerCounts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char **argv)
{
    // Drawing text into the generated pages needs a QGuiApplication, where a QCoreApplication
    // would not do.
    return pondlark::bench::runQtBenchmarks<QGuiApplication>(argc, argv);
}
