// Catalog-set and removal commands on a catalog of 100,000 items: removing 10,000 of them (entries
// only, with their undo step) and putting them back; renaming and deleting a set that every item
// holds (nested under it); Save Results of all 100,000 displayed items. Each beside a reference
// of one bare pass over the same items writing the same field in one write of the session.
#include "../WholeProcessTime.h"
#include "GeneratedPhotoItems.h"
#include "QtBenchmarkMain.h"

#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogEditSets.h"
#include "editing/CatalogEditSmartSets.h"
#include "editing/CatalogSetPaths.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/EditContext.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserText.h"
#include "records/ItemIDPositions.h"
#include "items/ItemSlices.h"
#include "platform/UndoManager.h"
#include "shell/MainWindowControllers.h"
#include "support/RecordingAlertPresenter.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <unordered_set>

namespace {

using namespace pondlark;

constexpr std::size_t catalogSize = 100'000;
constexpr std::size_t removedCount = 10'000;

struct Window {
    MainWindowControllers controllers;
    UndoManager undo;
    RecordingAlerts alerts;
    std::vector<BrowserItem> original;
    QStringList library;

    Window()
    {
        controllers.undo().undoManager = &undo;
        original = bench::availablePhotoItems(catalogSize);
        for (std::size_t index = 0; index < original.size(); ++index) {
            BrowserItem &item = original[index];
            const QString set = QStringLiteral("Trips|Italy %1").arg(index % 20);
            item.catalogSets = {QStringLiteral("Keep"), set};
            item.catalogSetSortIndexes[set] = std::int64_t(index);
            if (!library.contains(set))
                library.push_back(set);
        }
        library.push_back(QStringLiteral("Keep"));
        library.push_back(QStringLiteral("Trips"));
        reset();
    }
    CatalogDocumentSession &session() { return *controllers.document().session(); }
    CatalogEditController &edit() { return controllers.edit(); }
    CatalogBrowserModel &browser() { return controllers.browser(); }
    void reset()
    {
        session().setItems(original);
        session().commitCatalogSetLibrary(library);
        undo.removeAllActions();
        browser().noteCatalogChanged();
        settle();
    }
    // The derived caches an edit starts are built before the next measurement, and the displayed
    // items computed, as the window showing them does after every change.
    void settle()
    {
        bench::settleEvents();
        (void)browser().displayed().displayedSnapshot();
    }
    std::vector<std::size_t> spreadIndexes() const
    {
        std::vector<std::size_t> indexes;
        for (std::size_t index = 0; index < catalogSize; index += catalogSize / removedCount)
            indexes.push_back(index);
        return indexes;
    }
    template <class Write> void barePass(Write &&write)
    {
        changeItemsLocally(browser(), session(), [&](std::vector<BrowserItem> &items) {
            for (BrowserItem &item : items)
                write(item);
        });
    }
};

Window &window()
{
    static Window shared;
    return shared;
}

void BM_RemoveItems(benchmark::State &state)
{
    Window &w = window();
    w.reset();
    const std::vector<std::size_t> indexes = w.spreadIndexes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            w.edit().context().removeItemsWithUndo(indexes, QStringLiteral("Remove"), true));
        state.PauseTiming();
        w.undo.undo();
        w.undo.removeAllActions();
        w.settle();
        state.ResumeTiming();
    }
}

// The same items closed up in one pass, nothing kept, no selection or hook.
void BM_RemoveItemsReference(benchmark::State &state)
{
    Window &w = window();
    w.reset();
    std::unordered_set<Uuid> removed;
    for (const std::size_t index : w.spreadIndexes())
        removed.insert(w.original[index].id);
    for (auto _ : state) {
        changeItemsLocally(w.browser(), w.session(), [&](std::vector<BrowserItem> &items) {
            std::erase_if(items, [&](const BrowserItem &item) { return removed.contains(item.id); });
        });
        state.PauseTiming();
        w.session().setItems(w.original);
        state.ResumeTiming();
    }
}

void BM_RestoreItems(benchmark::State &state)
{
    Window &w = window();
    w.reset();
    const std::vector<std::size_t> indexes = w.spreadIndexes();
    for (auto _ : state) {
        state.PauseTiming();
        w.edit().context().removeItemsWithUndo(indexes, QStringLiteral("Remove"), true);
        w.settle();
        state.ResumeTiming();
        w.undo.undo();
        state.PauseTiming();
        w.undo.removeAllActions();
        w.settle();
        state.ResumeTiming();
    }
}

// The same copies appended in one pass.
void BM_RestoreItemsReference(benchmark::State &state)
{
    Window &w = window();
    w.reset();
    std::vector<BrowserItem> copies;
    std::unordered_set<Uuid> removed;
    for (const std::size_t index : w.spreadIndexes()) {
        copies.push_back(w.original[index]);
        removed.insert(w.original[index].id);
    }
    std::vector<BrowserItem> remaining;
    for (const BrowserItem &item : w.original) {
        if (!removed.contains(item.id))
            remaining.push_back(item);
    }
    for (auto _ : state) {
        state.PauseTiming();
        w.session().setItems(remaining);
        state.ResumeTiming();
        changeItemsLocally(w.browser(), w.session(), [&](std::vector<BrowserItem> &items) {
            items.insert(items.end(), copies.begin(), copies.end());
        });
    }
}

// The rows with "AllLists" build every derived list again after a change of sets, copying the
// fields of every item; those without it build the set list alone from the items' set lists.
void buildAllLists(Window &w, bool all)
{
    w.browser().sessionItems().setRebuildsCatalogSetListAlone(!all);
}

// The rows with "OneCore", here and below, rewrite the items on one thread instead of in slices on
// every core.
void renameSet(benchmark::State &state, bool allLists, bool oneCore = false)
{
    Window &w = window();
    buildAllLists(w, allLists);
    setSpreadsItemWorkOverCores(!oneCore);
    w.reset();
    bool there = false;
    for (auto _ : state) {
        // Renamed back and forth, so every run moves the whole tree.
        w.edit().sets().applyCatalogSetPathChange(there ? QStringLiteral("Voyages") : QStringLiteral("Trips"),
                                                  there ? QStringLiteral("Trips")
                                                        : QStringLiteral("Voyages"));
        there = !there;
        state.PauseTiming();
        w.settle();
        state.ResumeTiming();
    }
    buildAllLists(w, false);
    setSpreadsItemWorkOverCores(true);
}

void BM_RenameSet(benchmark::State &state) { renameSet(state, false); }
void BM_RenameSetAllLists(benchmark::State &state) { renameSet(state, true); }
void BM_RenameSetOneCore(benchmark::State &state) { renameSet(state, false, true); }

// Every item's set list replaced by a list made before.
void BM_RenameSetReference(benchmark::State &state)
{
    Window &w = window();
    w.reset();
    const QStringList renamed{QStringLiteral("Keep"), QStringLiteral("Voyages|Italy 1")};
    for (auto _ : state)
        w.barePass([&](BrowserItem &item) { item.catalogSets = renamed; });
}

void deleteSet(benchmark::State &state, bool allLists, bool oneCore = false)
{
    Window &w = window();
    buildAllLists(w, allLists);
    setSpreadsItemWorkOverCores(!oneCore);
    for (auto _ : state) {
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
        w.edit().sets().deleteCatalogSet(QStringLiteral("Trips"));
        w.alerts->answer(alertFirstButtonReturn);
    }
    buildAllLists(w, false);
    setSpreadsItemWorkOverCores(true);
}

void BM_DeleteSet(benchmark::State &state) { deleteSet(state, false); }
void BM_DeleteSetAllLists(benchmark::State &state) { deleteSet(state, true); }
void BM_DeleteSetOneCore(benchmark::State &state) { deleteSet(state, false, true); }

void BM_DeleteSetReference(benchmark::State &state)
{
    Window &w = window();
    const QStringList kept{QStringLiteral("Keep")};
    for (auto _ : state) {
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
        w.barePass([&](BrowserItem &item) { item.catalogSets = kept; });
    }
}

// The rows with "Nodes" keep the displayed identifiers' positions in a hash map of one node per
// identifier instead of one flat table.
void saveResults(benchmark::State &state, bool allLists, bool nodes = false, bool oneCore = false)
{
    Window &w = window();
    buildAllLists(w, allLists);
    setKeepsItemIDPositionsFlat(!nodes);
    setSpreadsItemWorkOverCores(!oneCore);
    w.reset();
    for (auto _ : state) {
        w.edit().smartSets().saveResultsAsCatalogSet();
        w.alerts->answer(alertFirstButtonReturn, QStringLiteral("Frozen|All"));
        state.PauseTiming();
        w.undo.undo();
        w.undo.removeAllActions();
        w.settle();
        state.ResumeTiming();
    }
    buildAllLists(w, false);
    setKeepsItemIDPositionsFlat(true);
    setSpreadsItemWorkOverCores(true);
}

void BM_SaveResults(benchmark::State &state) { saveResults(state, false); }
void BM_SaveResultsAllLists(benchmark::State &state) { saveResults(state, true); }
void BM_SaveResultsNodes(benchmark::State &state) { saveResults(state, false, true); }
void BM_SaveResultsOneCore(benchmark::State &state) { saveResults(state, false, false, true); }

// The set and its position written into every item.
void BM_SaveResultsReference(benchmark::State &state)
{
    Window &w = window();
    w.reset();
    const QString set = QStringLiteral("Frozen|All");
    for (auto _ : state) {
        std::int64_t position = 0;
        w.barePass([&](BrowserItem &item) {
            item.catalogSets.append(set);
            item.catalogSetSortIndexes[set] = position++;
        });
        state.PauseTiming();
        w.session().setItems(w.original);
        state.ResumeTiming();
    }
}

void options(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

// Each run starts from a fresh catalog, which takes longer than the pass it measures: a fixed
// count keeps the references from running hundreds of resets.
void resetEachRun(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(5);
}

BENCHMARK(BM_RemoveItemsReference)->Apply(options);
BENCHMARK(BM_RemoveItems)->Apply(options);
BENCHMARK(BM_RestoreItemsReference)->Apply(options);
BENCHMARK(BM_RestoreItems)->Apply(options);
BENCHMARK(BM_RenameSetReference)->Apply(options);
BENCHMARK(BM_RenameSet)->Apply(options);
BENCHMARK(BM_RenameSetAllLists)->Apply(options);
BENCHMARK(BM_RenameSetOneCore)->Apply(options);
BENCHMARK(BM_DeleteSetReference)->Apply(resetEachRun);
BENCHMARK(BM_DeleteSet)->Apply(resetEachRun);
BENCHMARK(BM_DeleteSetAllLists)->Apply(resetEachRun);
BENCHMARK(BM_DeleteSetOneCore)->Apply(resetEachRun);
BENCHMARK(BM_SaveResultsReference)->Apply(resetEachRun);
BENCHMARK(BM_SaveResults)->Apply(resetEachRun);
BENCHMARK(BM_SaveResultsAllLists)->Apply(resetEachRun);
BENCHMARK(BM_SaveResultsNodes)->Apply(resetEachRun);
BENCHMARK(BM_SaveResultsOneCore)->Apply(resetEachRun);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PONDLARK_TEST_HOST", "1");
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
