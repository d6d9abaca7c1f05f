// A 500-slide show on two displays: a slide selected in the catalog window to the audience stage
// painted with it (the deferred selection check, the jump and the frame), beside a plain next
// slide to its frame on the same stage; and a burst of 100 screen-change signals, which must
// cost one display check. Slides are offline, so the stage paints without decoding and the
// figures are the presenter's own cost.
#include "QtBenchmarkMain.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "slideshow/PresenterSessionModel.h"
#include "slideshow/ScreenObserver.h"
#include "slideshow/SlideshowController.h"
#include "slideshow/SlideshowView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <memory>

namespace {

using namespace pondlark;

constexpr int slideCount = 500;
const QSize stageSize(1920, 1080);

// Member order matters: the browser is built from status and session, and the stage from the show,
// so each is declared after what it refers to and destroyed before it. The callbacks capture this
// object's address, so it must stay where it was constructed.
struct PresenterShow {
    WindowStatusModel status;
    CatalogDocumentSession session;
    CatalogBrowserModel browser{status, session};
    std::unique_ptr<SlideshowController> show;
    std::unique_ptr<SlideshowView> stage;
    std::unique_ptr<PresenterSessionModel> model;
    QImage frame{stageSize, QImage::Format_ARGB32_Premultiplied};

    PresenterShow()
    {
        SlideshowController::Start start;
        for (int index = 0; index < slideCount; ++index) {
            BrowserItem item;
            item.id = Uuid::random();
            item.title = QStringLiteral("slide-%1.jpg").arg(index);
            item.fileURL = QUrl::fromLocalFile(QStringLiteral("/offline/") + item.title);
            item.originalStatus = BrowserItemOriginalStatus::offline;
            start.items.push_back(item);
        }
        start.title = QStringLiteral("Bench");
        // The start data is moved away here, which is why the ids below are read back from the
        // show.
        show = std::make_unique<SlideshowController>(std::move(start));
        stage = std::make_unique<SlideshowView>(*show, true);
        stage->resize(stageSize);
        stage->show();
        std::vector<Uuid> ids;
        for (const BrowserItem &item : show->items())
            ids.push_back(item.id);
        model = std::make_unique<PresenterSessionModel>(browser, std::move(ids), PresenterSlideKind::catalogItems,
                                                        QDateTime::currentDateTime());
        // The two callbacks close a circle: a jump requested by the model moves the show, and the
        // show's slide change is reported back to the model as its current slide. They are
        // connected once both objects exist.
        model->onJumpRequested = [this](const Uuid &id) { show->jumpToItem(id); };
        show->onCurrentSlideChange = [this](const std::optional<BrowserItem> &item) {
            model->setCurrentSlide(item ? std::optional<Uuid>(item->id) : std::nullopt);
        };
        // Warm: the stage has painted once.
        stage->render(&frame);
    }
    // Wraps at the end, so index 499 is followed by 0. With more than one slide the result always
    // differs from the current index, so selecting it calls for a real jump.
    std::int64_t following() const { return (show->currentIndex() + 1) % slideCount; }
};

// Takes the samples by value because it sorts them, and needs at least one. For 400 samples, p50
// is the sorted element 200 and p95 element 380.
void reportPercentiles(benchmark::State &state, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    state.counters["p50_us"] = samples[samples.size() / 2];
    state.counters["p95_us"] = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
}

void BM_SelectionToAudienceStage(benchmark::State &state)
{
    PresenterShow presenter;
    std::vector<double> samples;
    for (auto _ : state) {
        const std::int64_t target = presenter.following();
        // Looked up before the timer starts, so the sample covers only selection, jump and paint.
        const Uuid id = presenter.show->items()[std::size_t(target)].id;
        QElapsedTimer timer;
        timer.start();
        presenter.browser.selection().setSelectedItemIDs({id});
        presenter.browser.selection().setSelectedItemID(id);
        // The selection check is deferred to the event loop, so events are processed until the
        // show has reached the target. Painting before that would measure the old slide.
        while (presenter.show->currentIndex() != target)
            QCoreApplication::processEvents();
        presenter.stage->render(&presenter.frame);
        samples.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    reportPercentiles(state, samples);
}
// The fixed count gives the percentiles 400 samples, and real time counts whatever passes while
// the loop waits for events.
BENCHMARK(BM_SelectionToAudienceStage)->Unit(benchmark::kMicrosecond)->Iterations(400)->UseRealTime();

void BM_NextSlideToAudienceStage(benchmark::State &state)
{
    PresenterShow presenter;
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The show is advanced directly, without selection or model request, so the difference
        // from the selection benchmark is the cost of that route.
        presenter.show->next();
        // The turn of the event loop the window paints in, as the selection's path has it.
        QCoreApplication::processEvents();
        presenter.stage->render(&presenter.frame);
        samples.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    reportPercentiles(state, samples);
}
BENCHMARK(BM_NextSlideToAudienceStage)->Unit(benchmark::kMicrosecond)->Iterations(400)->UseRealTime();

void BM_ScreenChangeBurst(benchmark::State &state)
{
    // Declared before the observer, whose callback holds a reference to it.
    int checks = 0;
    ScreenObserver observer([&checks] { ++checks; });
    int bursts = 0;
    for (auto _ : state) {
        // Read before the signals are sent, so the wait below ends with the first check this burst
        // brings about.
        const int before = checks;
        for (int signal = 0; signal < 100; ++signal)
            observer.noteChange();
        while (checks == before)
            QCoreApplication::processEvents();
        ++bursts;
    }
    // One check for each of 1,000 bursts gives 1.0; a check for every signal would push the figure
    // towards 100.
    state.counters["checks_per_burst"] = double(checks) / bursts;
}
BENCHMARK(BM_ScreenChangeBurst)->Unit(benchmark::kMicrosecond)->Iterations(1000)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Qt chooses its platform when the application is constructed, so this has to come first. A
    // platform already set in the environment is kept; an empty value counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
