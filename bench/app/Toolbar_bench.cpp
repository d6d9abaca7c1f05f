// The toolbar's update from changed inputs, which only sets properties: the time of one update and
// the widgets made during the run (none expected), against an update with unchanged inputs (the
// comparison alone).
#include "QtBenchmarkMain.h"
#include "window/PondlarkToolbar.h"

#include <QApplication>
#include <QChildEvent>
#include <benchmark/benchmark.h>

namespace {

using namespace pondlark;

struct WidgetCreationCounter : QObject {
    std::int64_t created = 0;
    WidgetCreationCounter() { qApp->installEventFilter(this); }
    ~WidgetCreationCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent *>(event)->child()->isWidgetType())
            ++created;
        return false;
    }
};

// The i-th of a cycle of inputs that differ from their predecessor in what a window changes often:
// working state, selection-dependent enabling, sort, size and the query.
ToolbarInputs changedInputs(std::int64_t index)
{
    ToolbarInputs inputs;
    inputs.isWorking = index % 2 == 0;
    inputs.workProgressText = QStringLiteral("Importing %1").arg(index % 7);
    inputs.canRotateSelected = index % 3 == 0;
    inputs.canSaveCatalog = index % 4 != 0;
    inputs.canCompare = index % 5 == 0;
    inputs.isSidebarVisible = index % 2 == 1;
    inputs.sortKey = static_cast<BrowserSortKey>(index % 25);
    inputs.sortAscending = index % 2 == 1;
    inputs.thumbnailSize = 120 + 20 * (index % 27);
    inputs.searchQuery = QStringLiteral("query %1").arg(index % 11);
    inputs.searchQueryAssignmentRevision = index;
    inputs.viewMode = static_cast<BrowserViewMode>(index % 3);
    return inputs;
}

void BM_ToolbarUpdateFromChangedInputs(benchmark::State &state)
{
    PondlarkToolbar bar(changedInputs(0), {});
    bar.resize(1000, PondlarkToolbar::barHeight);
    bar.show();
    QCoreApplication::processEvents();
    std::vector<ToolbarInputs> cycle;
    for (std::int64_t index = 1; index <= 1000; ++index)
        cycle.push_back(changedInputs(index));
    WidgetCreationCounter counter;
    std::size_t next = 0;
    for (auto _ : state) {
        bar.setInputs(cycle[next]);
        next = (next + 1) % cycle.size();
    }
    state.counters["widgets_created"] = benchmark::Counter(static_cast<double>(counter.created));
}
BENCHMARK(BM_ToolbarUpdateFromChangedInputs)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_ToolbarUpdateFromUnchangedInputs(benchmark::State &state)
{
    const ToolbarInputs inputs = changedInputs(0);
    PondlarkToolbar bar(inputs, {});
    bar.resize(1000, PondlarkToolbar::barHeight);
    bar.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        bar.setInputs(inputs);
}
BENCHMARK(BM_ToolbarUpdateFromUnchangedInputs)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PONDLARK_TEST_HOST", "1");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
