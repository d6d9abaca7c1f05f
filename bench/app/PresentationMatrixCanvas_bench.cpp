// The matrix editor's canvas, offscreen, for a presentation of 2,000 entries in 20 columns of
// 100 over a catalog of 10,000 items, every cell's image in memory: a move of one entry committed
// through the canvas, applied by a stand-in for the library as the window applies it, and
// painted again; a drag moving from one cell to the next with the repaint it causes, against
// painting the same visible cells once; and one scroll step with its repaint.
#include "GeneratedPhotoItems.h"
#include "QtBenchmarkMain.h"
#include "presentations/views/PresentationEntryDragPayload.h"
#include "presentations/views/PresentationMatrixGridView.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QImage>
#include <QRegion>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

using namespace pondlark;

constexpr std::int64_t entryCount = 2000;
constexpr std::int64_t rowsPerColumn = 100;

// Every request answered from memory with one image; nothing is ever decoded.
class MemoryLoader final : public MediaGridThumbnailLoading {
public:
    QImage image{160, 120, QImage::Format_RGB32};
    MemoryLoader() { image.fill(QColor(90, 120, 150)); }
    std::optional<QImage> cachedImage(const ThumbnailImageRequest &, bool) const override { return image; }
    void loadImage(const ThumbnailImageRequest &, ThumbnailImageLoadPriority, std::stop_token,
                   Completion) override
    {
    }
};

struct ShownMatrix {
    std::vector<BrowserItem> catalog = bench::availablePhotoItems(10'000);
    std::vector<PresentationBrowserItem> rows;
    std::vector<SavedSlideshowItem> stored;
    std::unordered_set<Uuid> selected;
    PresentationMatrixEditorView editor{nullptr, std::make_shared<MemoryLoader>()};
    ContentViewCallbacks callbacks;

    ShownMatrix()
    {
        for (std::int64_t index = 0; index < entryCount; ++index) {
            PresentationBrowserItem entry;
            entry.item = catalog[std::size_t(index)];
            entry.slideshowItem = {Uuid::random(), entry.item.id, std::nullopt, index % rowsPerColumn,
                                   index / rowsPerColumn};
            stored.push_back(entry.slideshowItem);
            rows.push_back(std::move(entry));
        }
        // The library's part: the layout is taken as it is and handed back with the next update.
        callbacks.onCommitLayout = [this](const std::vector<SavedSlideshowItem> &layout) {
            stored = layout;
            apply();
            return true;
        };
        editor.resize(1180, 760);
        editor.show();
        apply();
        QCoreApplication::processEvents();
        paintNow();
    }
    void apply()
    {
        PresentationEditorInputs inputs;
        inputs.kind = ContentChildKind::matrixEditor;
        inputs.rows = &rows;
        inputs.catalogItems = &catalog;
        inputs.catalogItemsRevision = 1;
        inputs.slideshowItems = stored;
        inputs.selectedEntryIDs = &selected;
        inputs.thumbnailSize = 160;
        editor.apply(inputs, callbacks);
    }
    PresentationMatrixGridView &grid() { return *editor.grid(); }
    // Painted now, as the next frame paints what is dirty: the whole viewport unless told less.
    void paintNow(const QRegion &dirty = {})
    {
        QWidget &canvas = *grid().viewport();
        if (target.size() != canvas.size() * canvas.devicePixelRatio())
            target = QImage(canvas.size() * canvas.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        canvas.render(&target, dirty.isEmpty() ? QPoint() : dirty.boundingRect().topLeft(),
                      dirty.isEmpty() ? QRegion(canvas.rect()) : dirty);
    }
    QImage target;
};

void BM_MatrixCanvasMoveCommitRepaint(benchmark::State &state)
{
    ShownMatrix shown;
    const Uuid moving = shown.rows[0].id();
    bool toRight = true;
    for (auto _ : state) {
        // One entry between the tops of two columns, each step a complete committed layout.
        const QPoint target = shown.grid().cellRectInViewport(0, toRight ? 1 : 0).center();
        QMimeData data;
        data.setData(presentationReorderMimeType(), encodePresentationReorderEntryIDs({moving}).toUtf8());
        QDragEnterEvent enter(target, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shown.grid().viewport(), &enter);
        QDropEvent drop(target, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shown.grid().viewport(), &drop);
        if (!drop.isAccepted())
            state.SkipWithError("the move was not committed");
        shown.paintNow();
        toRight = !toRight;
    }
}

void BM_MatrixCanvasDragMove(benchmark::State &state)
{
    ShownMatrix shown;
    QMimeData data;
    data.setData(presentationReorderMimeType(),
                 encodePresentationReorderEntryIDs({shown.rows[5].id()}).toUtf8());
    const QPoint first = shown.grid().cellRectInViewport(1, 1).center();
    const QPoint second = shown.grid().cellRectInViewport(1, 2).center();
    // The two cells whose ring changes, with the ring's reach.
    const QRegion dirty = QRegion(shown.grid().cellRectInViewport(1, 1).adjusted(-2, -2, 2, 2)) +
                          QRegion(shown.grid().cellRectInViewport(1, 2).adjusted(-2, -2, 2, 2));
    QDragEnterEvent enter(first, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shown.grid().viewport(), &enter);
    bool atFirst = false;
    for (auto _ : state) {
        QDragMoveEvent move(atFirst ? second : first, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shown.grid().viewport(), &move);
        shown.paintNow(dirty);
        atFirst = !atFirst;
    }
}

void BM_MatrixCanvasPaintVisibleOnce(benchmark::State &state)
{
    ShownMatrix shown;
    for (auto _ : state)
        shown.paintNow();
}

void BM_MatrixCanvasScrollFrame(benchmark::State &state)
{
    ShownMatrix shown;
    QScrollBar &bar = *shown.grid().verticalScrollBar();
    int step = 40;
    for (auto _ : state) {
        if (bar.value() + step > bar.maximum() || bar.value() + step < 0)
            step = -step;
        bar.setValue(bar.value() + step);
        shown.paintNow();
    }
}

} // namespace

BENCHMARK(BM_MatrixCanvasMoveCommitRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixCanvasDragMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixCanvasPaintVisibleOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixCanvasScrollFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
