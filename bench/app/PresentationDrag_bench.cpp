// Dragging in the grid editor of a presentation with 2,000 entries, offscreen: starting a drag
// with every entry selected (the payload and the card, no file written), the preheat decision of
// a scroll step that keeps its window and of one that moves it, and a 500-entry block dropped at
// the front and back again through the commit and the model's update.
#include "CachedPixmapReference.h"
#include "QtBenchmarkMain.h"
#include "presentations/views/PresentationGridReorderView.h"
#include "presentations/views/PresentationReorderCollectionView.h"
#include "presentations/views/PresentationReorderDrag.h"

#include <QApplication>
#include <QMimeData>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <unordered_map>

namespace {

using namespace pondlark;

std::vector<PresentationBrowserItem> benchEntries(std::int64_t count)
{
    // Only a thumbnail: every drag file would be written from it, and none may be at the start.
    return bench::presentationEntries(count, BrowserItemOriginalStatus::offline);
}

struct ShownEditor {
    explicit ShownEditor(std::int64_t count) : rows(benchEntries(count))
    {
        editor.resize(1180, 760);
        editor.show();
        editor.setDragStarter([](QMimeData *data, const QPixmap &, Qt::DropActions) { delete data; });
        apply();
        QCoreApplication::processEvents();
        editor.collectionView()->layOutNow();
    }
    void apply()
    {
        PresentationEditorInputs inputs;
        inputs.rows = &rows;
        inputs.selectedEntryIDs = &selected;
        inputs.thumbnailSize = 160;
        ContentViewCallbacks callbacks;
        callbacks.onCommitOrder = [this](const ContentViewCallbacks::IDs &order) {
            std::unordered_map<Uuid, PresentationBrowserItem> byID;
            for (PresentationBrowserItem &row : rows)
                byID.emplace(row.id(), std::move(row));
            rows.clear();
            for (const Uuid &id : order)
                rows.push_back(std::move(byID.at(id)));
            committed = true;
            return true;
        };
        editor.apply(inputs, callbacks);
    }

    std::vector<PresentationBrowserItem> rows;
    std::unordered_set<Uuid> selected;
    bool committed = false;
    PresentationGridReorderView editor;
};

void BM_PresentationDragStartAllSelected(benchmark::State &state)
{
    ShownEditor shown(2000);
    for (const PresentationBrowserItem &row : shown.rows)
        shown.selected.insert(row.id());
    shown.apply();
    for (auto _ : state)
        shown.editor.startDrag(1000);
}

// arg 0: one pixel back and forth, the window unchanged; arg 1: a row back and forth.
void BM_PresentationPreheatScrollStep(benchmark::State &state)
{
    ShownEditor shown(2000);
    QScrollBar *bar = shown.editor.collectionView()->verticalScrollBar();
    const int middle = bar->maximum() / 2;
    const int step = state.range(0) == 0 ? 1 : shown.editor.collectionView()->gridSize().height();
    bool forward = true;
    for (auto _ : state) {
        bar->setValue(forward ? middle + step : middle);
        shown.editor.schedulePreheat();
        forward = !forward;
    }
    shown.editor.preheater().cancel();
}

void BM_PresentationDropBlock(benchmark::State &state)
{
    ShownEditor shown(2000);
    std::vector<Uuid> block;
    for (std::size_t index = 500; index < 1000; ++index)
        block.push_back(shown.rows[index].id());
    bool toFront = true;
    for (auto _ : state) {
        shown.committed = false;
        shown.editor.reorderDrag().applyDrop(block, toFront ? 0 : 2000);
        // The window hands the committed order back as the next update.
        shown.apply();
        if (!shown.committed)
            state.SkipWithError("the drop committed nothing");
        toFront = !toFront;
    }
}

} // namespace

BENCHMARK(BM_PresentationDragStartAllSelected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentationPreheatScrollStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentationDropBlock)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("PONDLARK_TEST_HOST", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
