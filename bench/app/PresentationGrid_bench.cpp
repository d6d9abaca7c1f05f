// The grid editor of a presentation with 2,000 entries, offscreen, the shared loader's memory
// cache holding every cell's image: a scroll step (scroll plus paint) against a widget that
// paints as many cached pixmaps at the cells' places; an update that rebuilds and compares all
// snapshots (a selection change, a beacon change); a 500-entry block moved, a shuffle and a
// thumbnail-size change through new inputs, the difference and the model; the menu over 2,000
// targets; and the difference alone at 1,000, 2,000 and 10,000 rows, unchanged, with one rating
// change, a block move and a reversal.
#include "CachedPixmapReference.h"
#include "QtBenchmarkMain.h"
#include "presentations/views/PresentationGridCellDelegate.h"
#include "presentations/views/PresentationGridReorderView.h"
#include "presentations/views/PresentationReorderCollectionView.h"
#include "preview/ThumbnailImageView.h"
#include "slideshow/PresenterCurrentSlideBeacon.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

using namespace pondlark;

constexpr QSize windowSize(1180, 760);
constexpr double thumbnailSize = 160;

std::vector<PresentationBrowserItem> benchEntries(std::int64_t count)
{
    return bench::presentationEntries(count, BrowserItemOriginalStatus::available);
}

using bench::thumbnailImage;

struct ShownEditor {
    explicit ShownEditor(std::int64_t count) : rows(benchEntries(count))
    {
        editor.resize(windowSize);
        editor.show();
        for (std::size_t index = 0; index < rows.size(); ++index)
            ThumbnailImageLoader::shared().storeImage(
                thumbnailImage(int(index)),
                thumbnailImageRequest(rows[index].item, thumbnailSize, false, false));
        apply();
        QCoreApplication::processEvents();
        editor.collectionView()->layOutNow();
        target = QImage(viewport().size(), QImage::Format_ARGB32_Premultiplied);
        paint();
    }
    void apply()
    {
        PresentationEditorInputs inputs;
        inputs.rows = &rows;
        inputs.selectedEntryIDs = &selected;
        inputs.selectedEntryID = primary;
        inputs.thumbnailSize = size;
        editor.apply(inputs, {});
    }
    QWidget &viewport() { return *editor.collectionView()->viewport(); }
    void paint() { viewport().render(&target); }

    std::vector<PresentationBrowserItem> rows;
    std::unordered_set<Uuid> selected;
    std::optional<Uuid> primary;
    double size = thumbnailSize;
    PresentationGridReorderView editor;
    QImage target;
};

void BM_PresentationGridScrollStep(benchmark::State &state)
{
    ShownEditor shown(2000);
    QScrollBar *bar = shown.editor.collectionView()->verticalScrollBar();
    const int middle = bar->maximum() / 2;
    const int step = shown.editor.collectionView()->gridSize().height();
    bool forward = true;
    for (auto _ : state) {
        bar->setValue(forward ? middle + step : middle);
        shown.paint();
        forward = !forward;
    }
}

// The same frame painted again without scrolling: the cells alone, as the reference paints them.
void BM_PresentationGridRepaint(benchmark::State &state)
{
    ShownEditor shown(2000);
    QScrollBar *bar = shown.editor.collectionView()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    shown.paint();
    for (auto _ : state)
        shown.paint();
}

void BM_PresentationGridReferencePixmapPaint(benchmark::State &state)
{
    ShownEditor shown(2000);
    bench::CachedPixmapReference reference;
    reference.resize(shown.viewport().size());
    PresentationReorderCollectionView &grid = *shown.editor.collectionView();
    for (int row = 0; row < shown.editor.model().rowCount(); ++row) {
        const QRect rect = grid.visualRect(shown.editor.model().index(row));
        if (!rect.intersects(shown.viewport().rect()))
            continue;
        reference.frames.push_back(rect.adjusted(14, 14, 0, 0));
        reference.pixmaps.push_back(QPixmap::fromImage(thumbnailImage(row).scaled(160, 120)));
    }
    QImage target(reference.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        reference.render(&target);
    state.counters["cells"] = double(reference.frames.size());
}

// An update whose snapshots all compare equal: the selection moves, or the beacon.
void BM_PresentationGridSelectionUpdate(benchmark::State &state)
{
    ShownEditor shown(2000);
    std::size_t index = 0;
    for (auto _ : state) {
        index = (index + 7) % shown.rows.size();
        shown.selected = {shown.rows[index].id()};
        shown.primary = shown.rows[index].id();
        shown.apply();
    }
}

void BM_PresentationGridBeaconUpdate(benchmark::State &state)
{
    ShownEditor shown(2000);
    std::size_t index = 0;
    for (auto _ : state) {
        index = (index + 7) % shown.rows.size();
        PresenterCurrentSlideBeacon::shared().publish(shown.rows[index].item.id, std::nullopt);
        shown.apply();
    }
    PresenterCurrentSlideBeacon::shared().publish(std::nullopt, std::nullopt);
}

// A block of 500 entries moved to the front and back again: new inputs, the diff and the model.
void BM_PresentationGridBlockMove(benchmark::State &state)
{
    ShownEditor shown(2000);
    bool forward = true;
    for (auto _ : state) {
        if (forward)
            std::rotate(shown.rows.begin(), shown.rows.begin() + 1000, shown.rows.begin() + 1500);
        else
            std::rotate(shown.rows.begin(), shown.rows.begin() + 500, shown.rows.begin() + 1500);
        shown.apply();
        forward = !forward;
    }
}

void BM_PresentationGridShuffle(benchmark::State &state)
{
    ShownEditor shown(2000);
    std::mt19937 random(69);
    for (auto _ : state) {
        std::shuffle(shown.rows.begin(), shown.rows.end(), random);
        shown.apply();
    }
}

void BM_PresentationGridThumbnailSizeChange(benchmark::State &state)
{
    ShownEditor shown(2000);
    bool larger = true;
    for (auto _ : state) {
        shown.size = larger ? 200 : thumbnailSize;
        shown.apply();
        shown.editor.collectionView()->layOutNow();
        larger = !larger;
    }
}

void BM_PresentationGridMenuOverAllEntries(benchmark::State &state)
{
    ShownEditor shown(2000);
    for (const PresentationBrowserItem &entry : shown.rows)
        shown.selected.insert(entry.id());
    shown.apply();
    for (auto _ : state) {
        std::unique_ptr<QMenu> menu(shown.editor.selectionMenu());
        benchmark::DoNotOptimize(menu.get());
    }
}

// The difference alone. Second argument: 0 unchanged, 1 one rating, 2 a block of a quarter
// moved to the front, 3 reversed.
void BM_PresentationRenderedItemDiff(benchmark::State &state)
{
    const auto entries = benchEntries(state.range(0));
    const auto before = makeRenderedSnapshots(entries, nullptr, thumbnailSize);
    auto after = before;
    const std::size_t count = after.size();
    switch (state.range(1)) {
    case 1:
        after[count / 2].rating = 4;
        break;
    case 2:
        std::rotate(after.begin(), after.begin() + std::ptrdiff_t(count / 2),
                    after.begin() + std::ptrdiff_t(count * 3 / 4));
        break;
    case 3:
        std::reverse(after.begin(), after.end());
        break;
    default:
        break;
    }
    for (auto _ : state) {
        auto diff = PresentationRenderedItemDiff::make(before, after);
        benchmark::DoNotOptimize(diff);
    }
}

} // namespace

BENCHMARK(BM_PresentationGridScrollStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentationGridRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentationGridReferencePixmapPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentationGridSelectionUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentationGridBeaconUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentationGridBlockMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentationGridShuffle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentationGridThumbnailSizeChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentationGridMenuOverAllEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentationRenderedItemDiff)
    ->ArgsProduct({{1000, 2000, 10'000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("PONDLARK_TEST_HOST", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
