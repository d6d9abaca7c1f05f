// The Reset Paths window over a generated catalog of 100,000 files in 2,000 folders, a fifth of
// whose items were recorded in folders since renamed (warm cache): the model's offline check against a bare readable-file loop over the same
// items, a whole scan against the engine's index and plan builds called directly, and a page
// scroll of the review list holding every row.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"

#include "items/ImportPathExclusion.h"
#include "originals/AdaptiveRelinkLearning.h"
#include "originals/OfflineOriginalsRelinkModel.h"
#include "originals/OriginalLocations.h"
#include "originals/RelinkFileTreeIndex.h"
#include "originals/views/OfflineOriginalsRelinkDialog.h"
#include "platform/MountedVolumes.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using namespace pondlark;

// Times the Reset Paths model, the engine under it and its dialog on one generated catalog.
// catalogOf makes the files and items once per size and keeps them; modelOver gives a new model
// its own setup from them. checkedModelOver takes such a model through the offline check and then
// sets its root, the state that BM_Scan and BM_PageScroll start from. The model's work ends
// through the event loop, so the waiting loops here must keep processing events on the main
// thread.
constexpr int filesPerFolder = 50;

// Files under root/renamed-N/; every fifth item is recorded under gone/N/ (offline, a filename
// match), the others at their file.
struct Catalog {
    // Declared first and so destroyed last: the defaults, whose file lies in this folder, are gone
    // before the folder is removed.
    QTemporaryDir directory;
    std::vector<BrowserItem> items;
    std::unique_ptr<UserDefaults> defaults;
    QString root() const { return directory.filePath(QStringLiteral("root")); }
};

// Item 105 shows the layout: its file is root/renamed-2/IMG_000105.jpg, but as 105 divides by five
// it is recorded as gone/2/IMG_000105.jpg. Names carry the running index, so each occurs once in
// the whole catalog and a match by name has one candidate.
const Catalog &catalogOf(int count)
{
    static std::map<int, std::unique_ptr<Catalog>> made;
    std::unique_ptr<Catalog> &catalog = made[count];
    if (catalog)
        return *catalog;
    catalog = std::make_unique<Catalog>();
    catalog->defaults = std::make_unique<UserDefaults>(catalog->directory.filePath(QStringLiteral("defaults.ini")));
    for (int index = 0; index < count; ++index) {
        const int folder = index / filesPerFolder;
        const QString name = QStringLiteral("IMG_%1.jpg").arg(index, 6, 10, QLatin1Char('0'));
        const QString dir = catalog->root() + QStringLiteral("/renamed-%1").arg(folder);
        // The folder is made once, at the first of its fifty files, and has to exist before that
        // file is opened.
        if (index % filesPerFolder == 0)
            QDir().mkpath(dir);
        QFile file(dir + u'/' + name);
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        BrowserItem item;
        item.id = Uuid::random();
        item.title = name;
        // The gone folder is never created, so these paths cannot be read. The file itself was
        // still written under root, where a scan can find it.
        const QString gone = catalog->directory.filePath(QStringLiteral("gone/%1/").arg(folder) + name);
        item.fileURL = QUrl::fromLocalFile(index % 5 == 0 ? gone : dir + u'/' + name);
        catalog->items.push_back(std::move(item));
    }
    return *catalog;
}

std::unique_ptr<OfflineOriginalsRelinkModel> modelOver(const Catalog &catalog)
{
    // The items are copied, so the shared catalog stays as it was for the next model. The defaults
    // are not: all models of one catalog are given the same object.
    OfflineOriginalsRelinkModel::Setup setup{catalog.items, std::nullopt, std::nullopt,
                                             RelinkVolumeRootStore(*catalog.defaults), {}, {}, {}, {}};
    return std::make_unique<OfflineOriginalsRelinkModel>(std::move(setup));
}

void waitForIdle(const OfflineOriginalsRelinkModel &model, const QString &before)
{
    // Idle alone is not enough, as a model whose work has not begun may be idle too; a changed
    // message shows that something has happened. The caller must therefore read the message before
    // begin(), and the loop does not end while the message stays the same.
    while (model.message() == before || !model.phase().isIdle())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// A model whose offline check is done and whose root is the catalog's new folder.
std::unique_ptr<OfflineOriginalsRelinkModel> checkedModelOver(const Catalog &catalog)
{
    auto model = modelOver(catalog);
    const QString checking = model->message();
    model->begin();
    waitForIdle(*model, checking);
    // Set only once the check is over, so the check is finished before a root is chosen.
    model->setRoot(QUrl::fromLocalFile(catalog.root()));
    return model;
}

void BM_BareReadableLoop(benchmark::State &state)
{
    const Catalog &catalog = catalogOf(int(state.range(0)));
    for (auto _ : state) {
        std::size_t offline = 0;
        // The dereference needs a URL in every item, which catalogOf sees to. A fifth of the items
        // should count: 20,000 of 100,000.
        for (const BrowserItem &item : catalog.items)
            offline += !OriginalLocations::isReadableRegularFile(*item.fileURL);
        benchmark::DoNotOptimize(offline);
    }
}

void BM_OfflineCheck(benchmark::State &state)
{
    const Catalog &catalog = catalogOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // A new model for each iteration, so that every one runs the check from the start. Copying
        // the items into it is left off the clock; its destruction at the end of the iteration is
        // not.
        auto model = modelOver(catalog);
        state.ResumeTiming();
        const QString before = model->message();
        model->begin();
        waitForIdle(*model, before);
        benchmark::DoNotOptimize(model->entries().size());
    }
}

void BM_EngineIndexAndPlan(benchmark::State &state)
{
    const Catalog &catalog = catalogOf(int(state.range(0)));
    // Picked out once before the loop, so that finding the offline items is no part of this row;
    // the index is built anew in each iteration.
    const std::vector<RelinkCatalogEntry> entries = RelinkCatalogEntry::offlineEntries(catalog.items);
    for (auto _ : state) {
        const RelinkFileTreeIndex index(QUrl::fromLocalFile(catalog.root()), ImportPathExclusion(std::nullopt));
        const RelinkPlan plan =
            AdaptiveRelinkPlanner::matchWithConfirmedLinks(entries, index, {}, std::nullopt, {}, MountedVolumes::current());
        benchmark::DoNotOptimize(plan.matches.size());
    }
}

void BM_Scan(benchmark::State &state)
{
    const Catalog &catalog = catalogOf(int(state.range(0)));
    auto model = checkedModelOver(catalog);
    // The main thread's part of the end: from the result's arrival to the rows being published.
    QElapsedTimer end;
    std::vector<double> ends;
    QObject::connect(model.get(), &OfflineOriginalsRelinkModel::rowsReset, [&] {
        // Resets that leave no rows are passed by, and so is one that comes before the first turn
        // of the loop has started the timer.
        if (!model->rows().empty() && end.isValid())
            ends.push_back(double(end.nsecsElapsed()) / 1e6);
    });
    for (auto _ : state) {
        model->scan();
        // This relies on scan() having left the idle phase by the time it returns; with the phase
        // still idle the loop would end without a turn.
        while (model->phase().kind != OfflineRelinkPhase::Kind::idle) {
            // Started again before each turn, so a sample reaches back only to the start of the
            // turn that published the rows, not to the start of the scan.
            end.restart();
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
        benchmark::DoNotOptimize(model->rows().size());
    }
    // max_element of an empty list gives end(), which must not be read, so without samples the
    // counter is left out.
    if (!ends.empty())
        state.counters["main_end_ms_max"] = *std::max_element(ends.begin(), ends.end());
    state.counters["rows"] = double(model->rows().size());
}

void BM_PageScroll(benchmark::State &state)
{
    const Catalog &catalog = catalogOf(int(state.range(0)));
    auto model = checkedModelOver(catalog);
    model->scan();
    // Waiting for the plan as well as for idle makes sure there is something to review before the
    // dialog is made.
    while (!model->plan() || !model->phase().isIdle())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    OfflineOriginalsRelinkDialog dialog(*model);
    dialog.resize(980, 700);
    dialog.show();
    // Showing and laying out the dialog is finished here, so that the scroll bar's range and page
    // step are settled before the first page is timed.
    bench::settleEvents();
    QScrollBar *bar = dialog.list()->verticalScrollBar();
    std::vector<double> pages;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Back to the top when a full page would pass the end: at 900 with a step of 100 and a
        // maximum of 950, the next value is 0. Otherwise the bar would stop at its maximum and
        // later iterations would scroll nothing.
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        // repaint() paints at once, where update() would only queue it, so the paint falls inside
        // the timer.
        dialog.list()->viewport()->repaint();
        pages.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(pages.begin(), pages.end());
    // The index is cut to a whole number: of 200 sorted pages it takes number 190, counted from 0,
    // and of a single page that page.
    if (!pages.empty())
        state.counters["page_p95_ms"] = pages[std::min(pages.size() - 1, pages.size() * 95 / 100)];
}

// All five rows ask for the same size and so share one catalog, made by whichever runs first.
BENCHMARK(BM_BareReadableLoop)->Apply(bench::wholeProcess)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OfflineCheck)->Apply(bench::wholeProcess)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineIndexAndPlan)->Apply(bench::wholeProcess)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan)->Apply(bench::wholeProcess)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageScroll)->Apply(bench::wholeProcess)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The dialog of BM_PageScroll is a widget, and widgets need a QApplication.
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
