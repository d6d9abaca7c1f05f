// The family review sheet over 100,000 generated image items: opening it to its first listed rows,
// a filter keystroke and a parent-search keystroke, each beside a plain containment loop over the
// same names, one recorded decision and one undo of it beside the checks a decision has to make,
// and the clearing of a filter that brings the whole list back.
#include "../WholeProcessTime.h"
#include "GeneratedFamilyItems.h"
#include "QtBenchmarkMain.h"
#include "SamplePercentile.h"
#include "catalog/CatalogDocumentSession.h"
#include "comparison/ImageComparisonDetails.h"
#include "comparison/views/FamilyReviewRowDelegate.h"
#include "comparison/views/ImageFamilyReviewView.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogUndoCoordinator.h"
#include "families/ImageFamilyReviewValidator.h"
#include "platform/UndoManager.h"
#include "records/ItemIDPositions.h"
#include "shell/MainWindowControllers.h"

#include <QApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

namespace pondlark {
namespace {

// One window's controllers over the generated catalog, and a review of all of it.
struct Review {
    MainWindowControllers controllers;
    UndoManager undo;
    std::unique_ptr<ImageFamilyReviewView> view;

    Review()
    {
        controllers.undo().undoManager = &undo;
        controllers.document().session()->setItems(bench::generatedFamilyItems());
    }
    std::unordered_set<Uuid> scope() const
    {
        std::unordered_set<Uuid> ids;
        for (const BrowserItem &item : controllers.document().session()->items())
            ids.insert(item.id);
        return ids;
    }
    void open()
    {
        view = std::make_unique<ImageFamilyReviewView>(controllers.document(), controllers.edit(), scope(), [] {});
        view->show();
        while (view->model().isScanning() || !view->selectedID())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
};

Review &shared()
{
    static Review *review = [] {
        auto *made = new Review;
        made->open();
        // The catalog's own background work after the items came is no part of what follows.
        bench::settleEvents();
        return made;
    }();
    return *review;
}

void BM_OpenToFirstRows(benchmark::State &state)
{
    Review review;
    for (auto _ : state) {
        review.open();
        benchmark::DoNotOptimize(review.view->visibleRows().size());
    }
}

const QString keystrokes[] = {QStringLiteral("scene-12"), QStringLiteral("scene-123")};

void BM_FilterKeystroke(benchmark::State &state)
{
    Review &review = shared();
    std::size_t next = 0;
    for (auto _ : state) {
        review.view->setFilter(keystrokes[next++ % 2]);
        benchmark::DoNotOptimize(review.view->visibleRows().size());
    }
    review.view->setFilter(QString());
}

void BM_FilterReference(benchmark::State &state)
{
    Review &review = shared();
    std::size_t next = 0;
    for (auto _ : state) {
        const QString &filter = keystrokes[next++ % 2];
        std::size_t count = 0;
        for (const ImageFamilyReviewRow &row : review.view->model().rows())
            count += row.name.contains(filter, Qt::CaseInsensitive) ? 1 : 0;
        benchmark::DoNotOptimize(count);
    }
}

// A search that matches fewer than the shown twenty, so that both scan every name.
const QString searches[] = {QStringLiteral("scene-1234_"), QStringLiteral("scene-12345_")};

void BM_ParentSearchKeystroke(benchmark::State &state)
{
    Review &review = shared();
    std::size_t next = 0;
    for (auto _ : state) {
        // The detail's redraw runs the search and makes its buttons.
        review.view->setParentSearch(searches[next++ % 2]);
    }
    review.view->setParentSearch(QString());
}

void BM_ParentSearchReference(benchmark::State &state)
{
    Review &review = shared();
    std::vector<QString> names;
    for (const BrowserItem &item : review.controllers.document().session()->items())
        names.push_back(ImageComparisonDetails::filenameOf(item));
    std::size_t next = 0;
    for (auto _ : state) {
        const QString &search = searches[next++ % 2];
        std::size_t count = 0;
        for (const QString &name : names)
            count += name.contains(search, Qt::CaseInsensitive) ? 1 : 0;
        benchmark::DoNotOptimize(count);
    }
}

// One decision, or its undo, as the window runs it: the edit, the sheet's reaction and the list's
// relayout and repaint, every event they post handled. The other step of each pair runs untimed.
// With rememberedSizes:0 the list measures every row again after the change of one; with
// flatIDs:0 the check of a decision finds the catalog's repeated identifiers in a node map.
void recordThenUndo(benchmark::State &state, bool timesUndo, bool flatIDs)
{
    Review &review = shared();
    // What an earlier row left for the event loop (the relayout after its last filter) is not
    // this row's.
    bench::settleEvents();
    FamilyReviewRowDelegate::setRemembersRowSizes(state.range(0) != 0);
    setKeepsItemIDPositionsFlat(flatIDs);
    const auto step = [&](bool timed, const auto &run) {
        if (!timed)
            state.PauseTiming();
        run();
        bench::settleEvents();
        if (!timed)
            state.ResumeTiming();
    };
    for (auto _ : state) {
        step(!timesUndo, [&] { review.view->recordDecision(ImageFamilyReviewDecision::Status::deferred); });
        if (review.view->error()) {
            state.SkipWithError(review.view->error()->toStdString().c_str());
            break;
        }
        step(timesUndo, [&] { review.undo.undo(); });
    }
    FamilyReviewRowDelegate::setRemembersRowSizes(true);
    setKeepsItemIDPositionsFlat(true);
}

void BM_RecordDecision(benchmark::State &state)
{
    recordThenUndo(state, false, state.range(1) != 0);
}

double p95(const std::vector<double> &repetitions)
{
    return bench::percentile95(repetitions);
}

void BM_UndoDecision(benchmark::State &state)
{
    recordThenUndo(state, true, true);
}

// The filter cleared as the window runs it: the whole list back, laid out again and painted, every
// event handled. The keystroke that filtered, and the relayout it caused, run untimed. With
// rememberedSizes:0 the list measures every row again.
void BM_ClearFilter(benchmark::State &state)
{
    Review &review = shared();
    bench::settleEvents();
    FamilyReviewRowDelegate::setRemembersRowSizes(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        review.view->setFilter(keystrokes[1]);
        bench::settleEvents();
        state.ResumeTiming();
        review.view->setFilter(QString());
        bench::settleEvents();
    }
    state.counters["rows"] = double(review.view->visibleRows().size());
    FamilyReviewRowDelegate::setRemembersRowSizes(true);
}

// What recording has to check whatever the window: the features built and compared, the validator.
void BM_RecordDecisionChecks(benchmark::State &state)
{
    Review &review = shared();
    const std::vector<BrowserItem> &items = review.controllers.document().session()->items();
    std::vector<Uuid> ids;
    for (const BrowserItem &item : items)
        ids.push_back(item.id);
    ImageFamilyReviewDecision decision;
    decision.childID = *review.view->selectedID();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ImageFamilyReviewModel::features(items) == review.view->model().rankedFeatures());
        ImageFamilyReviewValidator::validate(ids, {}, {decision});
    }
}

BENCHMARK(BM_OpenToFirstRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParentSearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParentSearchReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordDecision)
    ->ArgNames({"rememberedSizes", "flatIDs"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1)
    ->Repetitions(5)
    ->ComputeStatistics("p95", p95);
BENCHMARK(BM_UndoDecision)
    ->ArgName("rememberedSizes")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1)
    ->Repetitions(5)
    ->ComputeStatistics("p95", p95);
BENCHMARK(BM_ClearFilter)
    ->ArgName("rememberedSizes")
    ->Arg(1)
    ->Arg(0)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1)
    ->Repetitions(5)
    ->ComputeStatistics("p95", p95);
BENCHMARK(BM_RecordDecisionChecks)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
