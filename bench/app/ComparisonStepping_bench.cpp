// Right Arrow held through the candidates of a comparison of generated 24 MP JPEGs: the time from
// the key to the new candidate painted (p95), cold and then warm, beside painting an already
// decoded image of that size in the same run. The cold pass reports the most comparison decodes
// that held a permit at once and the peak resident memory. The candidates are hard links of one
// file, so every path decodes on its own while the disk holds one picture.
#include "QtBenchmarkMain.h"
#include "SamplePercentile.h"
#include "app/items/ItemFixtures.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "shell/MainWindowControllers.h"
#include "comparison/views/ComparisonCanvasView.h"
#include "comparison/views/ImageComparisonImagePane.h"
#include "comparison/views/ImageComparisonView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>

namespace pondlark {
namespace {

namespace fs = std::filesystem;

// Owns the folder of pictures and the controllers whose session lists them. The constructor may
// throw, since the filesystem calls used here report failure by exception.
struct SteppingCatalog {
    fs::path folder = fs::temp_directory_path() / "pondlark-comparison-stepping-bench";
    MainWindowControllers controllers;

    explicit SteppingCatalog(int count)
    {
        // The folder name is fixed, so files left by an interrupted run are cleared first;
        // create_hard_link would fail on a name that already exists.
        fs::remove_all(folder);
        fs::create_directories(folder);
        QImage picture(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = qRgb((x / 7) & 255, (y / 5) & 255, ((x + y) / 11) & 255);
        }
        const fs::path source = folder / "source.jpg";
        picture.save(QString::fromStdString(source.string()), "JPEG", 85);
        std::vector<BrowserItem> items;
        // source.jpg itself is not listed: a count of 12 gives the items IMG_0.jpg to IMG_11.jpg.
        for (int index = 0; index < count; ++index) {
            const fs::path path = folder / ("IMG_" + std::to_string(index) + ".jpg");
            fs::create_hard_link(source, path);
            BrowserItem item = testing::itemAt(QString::fromStdString(path.string()));
            item.title = QString::fromStdString(path.filename().string());
            item.originalStatus = BrowserItemOriginalStatus::available;
            items.push_back(std::move(item));
        }
        controllers.document().session()->setItems(std::move(items));
    }
    ~SteppingCatalog() { fs::remove_all(folder); }
};

// Steps the candidate pane twice through count - 1 moves, first into cold and then into warm, and
// finally times repaints of the image it ended on. The view keeps pointers into catalog, which is
// declared earlier and so is destroyed after it.
void BM_ComparisonRightArrowThroughCandidates(benchmark::State &state)
{
    const int count = int(state.range(0));
    SteppingCatalog catalog(count);
    std::vector<Uuid> ids;
    for (const BrowserItem &item : catalog.controllers.document().session()->items())
        ids.push_back(item.id);
    ImageComparisonView::Inputs inputs;
    // Needs at least two items, because ids[0] and ids[1] are read and the result of make is
    // dereferenced directly; the registered counts of 12 and 200 satisfy this.
    inputs.state = *ImageComparisonState::make(ids, {ids[0], ids[1]}, ids[0]);
    inputs.sessionHolder = &catalog.controllers.document().sessionHolder();
    inputs.document = &catalog.controllers.document();
    inputs.edit = &catalog.controllers.edit();
    ImageComparisonView view(std::move(inputs));
    view.resize(1600, 1000);
    view.show();
    ImageComparisonImagePane *pane = view.pane(ImageComparisonState::Side::candidate);
    // Sized from the canvas only after the view has been resized and shown, so that the layout has
    // already given the canvas its place.
    QImage target(pane->canvas()->size(), QImage::Format_RGB32);
    // The first candidate finishes loading before any timer starts, so its decode is not charged
    // to the first step. Events must be processed while waiting, or results queued to this thread
    // would never be delivered.
    while (pane->loader()->source() == ImageComparisonImageLoader::Source::loading)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    std::vector<double> cold, warm, decodedPaint;
    int mostPermits = 0;
    for (auto _ : state) {
        // The warm pass carries on in the same view from where the cold one stopped, with nothing
        // reset between them. With 12 items each pass records 11 steps.
        for (std::vector<double> *pass : {&cold, &warm}) {
            for (int step = 0; step + 1 < count; ++step) {
                QElapsedTimer timer;
                timer.start();
                view.perform({ImageComparisonKeyAction::Kind::next});
                // When the image is ready straight after the key, this loop is skipped and the
                // step's time is just the key handling and the paint.
                while (pane->loader()->source() == ImageComparisonImageLoader::Source::loading) {
                    // A sample taken between turns of the event loop, in both passes, so a peak
                    // shorter than one turn can go unseen.
                    mostPermits = std::max(mostPermits, ImageComparisonLoadGate::shared().permitsInUse());
                    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
                }
                pane->canvas()->render(&target);
                pass->push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        // Painting the already decoded image of the last candidate.
        for (int round = 0; round < 20; ++round) {
            QElapsedTimer timer;
            timer.start();
            // No events are processed in this loop, so update() merely requests a repaint and the
            // timed painting is the render() below.
            pane->canvas()->update();
            pane->canvas()->render(&target);
            decodedPaint.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    // On Linux ru_maxrss is in kilobytes and is the highest value since the process started. It
    // therefore includes the source picture of about 92 MiB built in the constructor, and a later
    // run in the same process cannot report less than an earlier one.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["cold_p95_ms"] = bench::percentile95(cold);
    state.counters["warm_p95_ms"] = bench::percentile95(warm);
    state.counters["decoded_paint_p95_ms"] = bench::percentile95(decodedPaint);
    state.counters["most_permits_held"] = mostPermits;
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

// One iteration keeps the cold figures cold: a second would add steps over candidates already
// visited to the same vector. The unit applies to the whole run's time, while the counters are in
// milliseconds.
BENCHMARK(BM_ComparisonRightArrowThroughCandidates)->Arg(12)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    // As the platform plugin is chosen during construction of the application, these have to come
    // before runQtBenchmarks.
    qputenv("PONDLARK_TEST_HOST", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
