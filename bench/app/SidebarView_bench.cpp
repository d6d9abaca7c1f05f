// The sidebar view over 100,000 items in 5,000 folders with 10,000 keywords (about 17,000 rows),
// offscreen: applying built sections against a bare reset of a plain list of as many rows, the
// section key built and compared per update, the folder filter, toggle and reveal, the selected
// items per folder, and one frame of rows painted against as many plain text rows.
#include "QtBenchmarkMain.h"
#include "SidebarBenchSupport.h"
#include "platform/UserDefaults.h"
#include "sidebar/SidebarFacetBuildGate.h"
#include "sidebar/SidebarRowDelegate.h"
#include "sidebar/SidebarView.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>

#include <benchmark/benchmark.h>

namespace pondlark {
namespace {

constexpr int itemCount = 100'000;
constexpr int folderCount = 5'000;
constexpr int keywordCount = 10'000;
constexpr QSize viewSize(300, 900);

QString folderPath(int folder)
{
    return QStringLiteral("/Volumes/Photos/Shoot %1/Day %2/Card %3").arg(folder / 250).arg(folder / 25 % 10).arg(folder % 25);
}

struct Catalog {
    std::vector<BrowserItem> items;
    QStringList folderPaths;
    QStringList setPaths;
    std::shared_ptr<const std::unordered_set<Uuid>> missing = std::make_shared<const std::unordered_set<Uuid>>();
    SidebarFacetSet excluded;
    Uuid session = Uuid::random();
    std::vector<SidebarFacetSection> sections;

    Catalog()
    {
        items.reserve(itemCount);
        for (int index = 0; index < itemCount; ++index) {
            BrowserItem item;
            item.id = Uuid::random();
            item.fileURL = QUrl::fromLocalFile(folderPath(index % folderCount) + QStringLiteral("/IMG_%1.jpg").arg(index));
            item.keywords = {QStringLiteral("word%1").arg(index % keywordCount)};
            item.rating = index % 6;
            items.push_back(std::move(item));
        }
        for (int folder = 0; folder < folderCount; ++folder)
            folderPaths << folderPath(folder);
        SidebarFacetBuildJob job;
        job.items = std::make_shared<const std::vector<BrowserItem>>(items);
        job.catalogFolderPaths = folderPaths;
        sections = job.run();
    }

    SidebarViewInputs inputs(const std::unordered_set<Uuid> &selected = {}) const
    {
        SidebarViewInputs in;
        in.items = &items;
        in.catalogSetPaths = &setPaths;
        in.catalogFolderPaths = &folderPaths;
        in.missingOriginalItemIDs = missing;
        in.sidebarRevision = 1;
        in.catalogSessionID = session;
        in.selectedItemIDs = selected;
        in.excludedFacets = &excluded;
        in.collapsedSectionsPayload = QString();
        // Sections come only from the benchmark itself, never from a build in the background.
        in.facetsDeferred = true;
        return in;
    }

    std::size_t rowCount() const
    {
        std::size_t rows = 0;
        for (const SidebarFacetSection &section : sections)
            rows += section.rows.size() + 1;
        return rows;
    }
};

const Catalog &catalog()
{
    static const Catalog made;
    return made;
}

using bench::finishLayout;

UserDefaults &settings()
{
    return bench::sidebarBenchSettings();
}

const SidebarViewActions &noActions()
{
    return bench::noSidebarActions();
}

// A sidebar shown offscreen with the catalog's sections applied.
struct ShownSidebar {
    SidebarView view{&settings()};

    explicit ShownSidebar(const std::unordered_set<Uuid> &selected = {})
    {
        view.resize(viewSize);
        view.show(catalog().inputs(selected), noActions());
        view.QWidget::show();
        view.applyBuiltSections(catalog().sections, view.currentKey(), catalog().session);
        QCoreApplication::processEvents();
    }
};

// The catalog's sections cut or grown to the given number of rows: whole sections from the
// library on, the last one shortened; beyond the catalog's own rows its keywords come again.
std::vector<SidebarFacetSection> sectionsOfRows(std::size_t rows)
{
    std::vector<SidebarFacetSection> cut;
    std::size_t left = rows;
    for (const SidebarFacetSection &section : catalog().sections) {
        if (left <= 1)
            break;
        SidebarFacetSection copy = section;
        if (copy.rows.size() + 1 > left)
            copy.rows.resize(left - 1);
        left -= copy.rows.size() + 1;
        cut.push_back(std::move(copy));
    }
    for (const SidebarFacetSection &section : catalog().sections) {
        if (section.id != SidebarFacetSectionID::keywords)
            continue;
        for (std::size_t row = 0; left > 0; ++row, --left)
            cut.front().rows.push_back(section.rows[row % section.rows.size()]);
    }
    return cut;
}

// Two cuts of the catalog's sections whose folder sections differ, applied in turn, so that every
// apply rebuilds the folder tree as a build after a folder change does. measuredOnce:0 measures
// each row's name anew at every layout (the delegate's speed switch off).
void BM_ApplySections(benchmark::State &state)
{
    SidebarRowDelegate::setMeasuresEachNameOnce(state.range(1) != 0);
    ShownSidebar shown;
    const std::vector<SidebarFacetSection> first = sectionsOfRows(static_cast<std::size_t>(state.range(0)));
    std::vector<SidebarFacetSection> second = first;
    if (second.back().rows.size() > 1)
        second.back().rows.pop_back();
    const SidebarSectionsCacheKey key = shown.view.currentKey();
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<SidebarFacetSection> copy = flip ? second : first;
        flip = !flip;
        state.ResumeTiming();
        shown.view.applyBuiltSections(std::move(copy), key, catalog().session);
        finishLayout(*shown.view.list(), shown.view.rowModel());
    }
    state.counters["rows"] = static_cast<double>(shown.view.rowModel().rowCount());
    SidebarRowDelegate::setMeasuresEachNameOnce(true);
}

void BM_BareModelReset(benchmark::State &state)
{
    QListView list;
    list.resize(viewSize);
    list.setLayoutMode(QListView::Batched);
    list.setBatchSize(500);
    QStringListModel model;
    list.setModel(&model);
    list.show();
    QStringList rows;
    for (int row = 0; row < state.range(0); ++row)
        rows << QStringLiteral("row %1").arg(row);
    for (auto _ : state) {
        model.setStringList(rows);
        finishLayout(list, model);
    }
    state.counters["rows"] = static_cast<double>(model.rowCount());
}

void BM_CacheKeyPerUpdate(benchmark::State &state)
{
    ShownSidebar shown;
    for (auto _ : state) {
        const SidebarSectionsCacheKey key = shown.view.currentKey();
        benchmark::DoNotOptimize(key == *shown.view.sections().requestedSectionsKey);
    }
}

// The whole hand-over of unchanged inputs, as the window's every evaluation makes it.
void BM_ShowUnchangedInputs(benchmark::State &state)
{
    ShownSidebar shown;
    const SidebarViewInputs inputs = catalog().inputs();
    for (auto _ : state)
        shown.view.show(inputs, noActions());
}

void BM_FolderFilterAndClear(benchmark::State &state)
{
    ShownSidebar shown;
    for (auto _ : state) {
        shown.view.setFolderFindDraft(QStringLiteral("Day 3"));
        shown.view.applyFolderFilter();
        shown.view.clearFolderFilter();
    }
}

void BM_FolderToggle(benchmark::State &state)
{
    ShownSidebar shown;
    const QString parent = QStringLiteral("/Volumes/Photos/Shoot 3");
    for (auto _ : state)
        shown.view.toggleFolderExpansion(parent);
}

void BM_FolderReveal(benchmark::State &state)
{
    ShownSidebar shown;
    shown.view.collapseAllFolders();
    SidebarViewInputs inputs = catalog().inputs();
    inputs.selectedImageFolderPath = folderPath(folderCount - 1);
    shown.view.show(inputs, noActions());
    for (auto _ : state) {
        shown.view.revealSelectedImageFolder();
        state.PauseTiming();
        shown.view.collapseAllFolders();
        state.ResumeTiming();
    }
}

void BM_SelectedFolderCounts(benchmark::State &state)
{
    const Catalog &data = catalog();
    SidebarFolderCountCache cache;
    const auto selection = [&] {
        // The items of a selection lie spread over all folders, as a search's results do.
        SidebarFolderCountKey key;
        key.itemCount = itemCount;
        key.sidebarRevision = 1;
        key.catalogFolderPaths = data.folderPaths;
        for (int index = 0; index < state.range(0); ++index)
            key.selectedItemIDs.insert(data.items[static_cast<std::size_t>(index)].id);
        return key;
    };
    const SidebarFolderCountKey first = selection();
    // Another selection of as many items but one, so that every call counts again.
    SidebarFolderCountKey second = first;
    second.selectedItemIDs.erase(data.items[0].id);
    cache.value(first, data.items);
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.value(flip ? first : second, data.items).size());
        flip = !flip;
    }
    state.counters["itemWalks"] = static_cast<double>(cache.indexCount());
}

// How many rows one frame shows.
int rowsInFrame(const QListView &list)
{
    const QModelIndex top = list.indexAt(QPoint(1, 1));
    const QModelIndex bottom = list.indexAt(QPoint(1, list.viewport()->height() - 2));
    return top.isValid() && bottom.isValid() ? bottom.row() - top.row() + 1 : 0;
}

void paintFrames(benchmark::State &state, QListView &list)
{
    finishLayout(list, *list.model());
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 2);
    QImage frame(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::white);
        list.viewport()->render(&frame);
    }
    state.counters["rows"] = rowsInFrame(list);
}

void BM_PaintFrameSidebar(benchmark::State &state)
{
    ShownSidebar shown({catalog().items[0].id, catalog().items[1].id});
    paintFrames(state, *shown.view.list());
}

// The baseline: each row its text and nothing more, as high as the sidebar's rows.
class PlainTextDelegate : public QAbstractItemDelegate {
public:
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->drawText(option.rect.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data().toString());
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {1, 28}; }
};

void BM_PaintFramePlainText(benchmark::State &state)
{
    QListView list;
    // The viewport as large as the sidebar's list, below its title.
    list.resize(ShownSidebar().view.list()->size());
    list.setUniformItemSizes(true);
    QStringListModel model;
    QStringList rows;
    for (std::size_t row = 0; row < catalog().rowCount(); ++row)
        rows << QStringLiteral("Plain row %1").arg(row);
    model.setStringList(rows);
    list.setModel(&model);
    PlainTextDelegate delegate;
    list.setItemDelegate(&delegate);
    list.show();
    paintFrames(state, list);
}

BENCHMARK(BM_ApplySections)
    ->ArgNames({"rows", "measuredOnce"})
    ->ArgsProduct({{500, 5'000, 20'000}, {1}})
    ->Args({20'000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareModelReset)->Arg(500)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheKeyPerUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowUnchangedInputs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FolderFilterAndClear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderToggle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderReveal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectedFolderCounts)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFrameSidebar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFramePlainText)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    qputenv("PONDLARK_TEST_HOST", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
