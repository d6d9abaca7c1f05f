// The list editor of a presentation with 2,000 entries, offscreen, the shared loader's memory
// cache holding every row's image: a scroll frame (scroll plus paint) back and forth over rows
// already painted, and walking on through rows painted for the first time, against a widget
// that paints as many cached pixmaps of a row's size at the rows' places; and a drop of a
// 500-entry block through the commit and the model update of the new order.
#include "CachedPixmapReference.h"
#include "QtBenchmarkMain.h"
#include "presentations/views/PresentationListReorderView.h"
#include "presentations/views/PresentationReorderTableView.h"
#include "preview/ThumbnailImageView.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <unordered_map>

namespace {

using namespace pondlark;

constexpr QSize windowSize(1180, 760);

std::vector<PresentationBrowserItem> benchEntries(std::int64_t count)
{
    std::vector<PresentationBrowserItem> entries = bench::presentationEntries(count, BrowserItemOriginalStatus::available);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        entries[index].item.fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/2026/trip/IMG_%1.JPG").arg(index));
        entries[index].item.rating = int(index % 6);
    }
    return entries;
}

struct ShownList {
    explicit ShownList(std::int64_t count) : rows(benchEntries(count))
    {
        editor.resize(windowSize);
        editor.show();
        for (std::size_t index = 0; index < rows.size(); ++index)
            ThumbnailImageLoader::shared().storeImage(
                bench::thumbnailImage(int(index)),
                thumbnailImageRequest(rows[index].item, PresentationListReorderView::thumbnailSize, false,
                                      false));
        apply();
        QCoreApplication::processEvents();
        table().layOutNow();
        target = QImage(viewport().size(), QImage::Format_ARGB32_Premultiplied);
        paint();
    }
    void apply()
    {
        PresentationEditorInputs inputs;
        inputs.kind = ContentChildKind::listEditor;
        inputs.rows = &rows;
        inputs.selectedEntryIDs = &selected;
        ContentViewCallbacks callbacks;
        callbacks.onCommitOrder = [this](const ContentViewCallbacks::IDs &order) {
            committed = order;
            return true;
        };
        editor.apply(inputs, callbacks);
    }
    PresentationReorderTableView &table() { return *editor.tableView(); }
    QWidget &viewport() { return *table().viewport(); }
    void paint() { viewport().render(&target); }

    std::vector<PresentationBrowserItem> rows;
    std::unordered_set<Uuid> selected;
    ContentViewCallbacks::IDs committed;
    PresentationListReorderView editor;
    QImage target;
};

// Argument 0: three rows down and back again; 1: three rows further each frame, wrapping at the
// end, so that most frames paint rows not painted before.
void BM_PresentationListScrollFrame(benchmark::State &state)
{
    ShownList shown(2000);
    QScrollBar *bar = shown.table().verticalScrollBar();
    const int middle = bar->maximum() / 2;
    const int step = 3 * PresentationReorderTableView::rowHeight;
    const bool walks = state.range(0) == 1;
    int value = middle;
    bool forward = true;
    for (auto _ : state) {
        if (walks)
            value = value + step > bar->maximum() ? 0 : value + step;
        else
            value = forward ? middle + step : middle;
        bar->setValue(value);
        shown.paint();
        forward = !forward;
    }
}

// The same frame painted again without scrolling: the rows alone, as the yardstick paints them.
void BM_PresentationListRepaint(benchmark::State &state)
{
    ShownList shown(2000);
    QScrollBar *bar = shown.table().verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    shown.paint();
    for (auto _ : state)
        shown.paint();
}

// The yardstick: as many cached pixmaps of a row's size as the list shows rows, at their places.
void BM_PresentationListReferencePixmapPaint(benchmark::State &state)
{
    ShownList shown(2000);
    bench::CachedPixmapReference reference;
    reference.resize(shown.viewport().size());
    const int width = shown.table().columnWidth(0);
    const int height = PresentationReorderTableView::rowHeight;
    for (int y = 0; y < shown.viewport().height(); y += height) {
        reference.frames.push_back(QRectF(0, y, width, height));
        QPixmap row(width, height);
        row.fill(QColor::fromHsv((y * 7) % 360, 40, 250));
        reference.pixmaps.push_back(row);
    }
    QImage target(reference.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        reference.render(&target);
    state.counters["rows"] = double(reference.frames.size());
}

// 500 selected entries dropped at the front and back at the end: the new order committed, then
// handed back as the next update's rows, as the window does.
void BM_PresentationListBlockDrop(benchmark::State &state)
{
    ShownList shown(2000);
    std::vector<Uuid> block;
    for (std::size_t index = 1000; index < 1500; ++index)
        block.push_back(shown.rows[index].id());
    std::unordered_map<Uuid, PresentationBrowserItem> byID;
    for (const PresentationBrowserItem &entry : shown.rows)
        byID.emplace(entry.id(), entry);
    bool toFront = true;
    for (auto _ : state) {
        if (!shown.editor.reorderDrag().applyDrop(block, toFront ? 0 : std::int64_t(shown.rows.size())))
            state.SkipWithError("the drop was not taken");
        std::vector<PresentationBrowserItem> reordered;
        reordered.reserve(shown.rows.size());
        for (const Uuid &id : shown.committed)
            reordered.push_back(byID.at(id));
        shown.rows = std::move(reordered);
        shown.apply();
        toFront = !toFront;
    }
}

} // namespace

BENCHMARK(BM_PresentationListScrollFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentationListRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentationListReferencePixmapPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentationListBlockDrop)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("PONDLARK_TEST_HOST", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
