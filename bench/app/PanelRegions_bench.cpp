// One evaluation of each panel region of a catalog window with 100,000 items, after a change that
// keeps the displayed items as they are (a status line, or another focused item), against the
// displayed-items cache hit every evaluation starts with (the reference).
#include "QtBenchmarkMain.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "settings/views/UpdateCheckCoordinator.h"
#include "shell/MainWindowControllers.h"
#include "window/MainMetadataRegion.h"
#include "window/MainSidebarRegion.h"
#include "window/MainStatusBarRegion.h"
#include "window/MainToolbarRegion.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace pondlark;

constexpr std::int64_t itemCount = 100'000;

// Views that take their inputs and keep nothing, so that only the regions are timed.
struct NullPanel : MetadataPanelHost {
    QWidget view;
    QWidget *widget() override { return &view; }
    void show(const MetadataPanelInputs &inputs, const MetadataPanelCallbacks &) override
    {
        benchmark::DoNotOptimize(inputs.item.has_value());
    }
};
struct NullSidebar : SidebarViewHost {
    QWidget view;
    QWidget *widget() override { return &view; }
    void show(const SidebarViewInputs &inputs, const SidebarViewActions &) override
    {
        benchmark::DoNotOptimize(inputs.selectedImageFolderPath.has_value());
    }
};

struct Window {
    MainWindowControllers controllers;
    UpdateCheckCoordinator updates;
    std::vector<Uuid> ids;
    MainToolbarRegion *toolbar = nullptr;
    MainStatusBarRegion *statusBar = nullptr;
    MainSidebarRegion *sidebar = nullptr;
    MainMetadataRegion *metadata = nullptr;
    QWidget host;

    Window()
    {
        std::vector<BrowserItem> items(itemCount);
        for (std::int64_t index = 0; index < itemCount; ++index) {
            BrowserItem &item = items[std::size_t(index)];
            item.id = Uuid::random();
            item.title = QStringLiteral("IMG_%1.jpg").arg(index);
            item.fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/%1/IMG_%2.jpg").arg(index / 500).arg(index));
            ids.push_back(item.id);
        }
        controllers.document().session()->setItems(std::move(items));
        CatalogBrowserModel &browser = controllers.browser();
        CatalogDocumentController &document = controllers.document();
        toolbar = new MainToolbarRegion(browser, document, controllers.status(), {}, {}, &host);
        statusBar = new MainStatusBarRegion(browser, document, controllers.status(), updates, {}, {}, &host);
        sidebar = new MainSidebarRegion(browser, document, {}, nullptr, std::make_unique<NullSidebar>(), nullptr, &host);
        metadata = new MainMetadataRegion(browser, document, {}, std::make_unique<NullPanel>(), nullptr, &host);
        select(ids[10]);
        evaluateAll();
        QCoreApplication::processEvents();
    }

    // One item selected and focused, as a click leaves it.
    void select(const Uuid &id)
    {
        controllers.browser().selection().setSelectedItemIDs({id});
        controllers.browser().selection().setSelectedItemID(id);
    }

    void evaluateAll()
    {
        toolbar->evaluateNow();
        statusBar->evaluateNow();
        sidebar->evaluateNow();
        metadata->evaluateNow();
    }
};

Window &window()
{
    static Window shared;
    return shared;
}

WindowRegion &region(Window &w, std::int64_t which)
{
    switch (which) {
    case 0:
        return *w.toolbar;
    case 1:
        return *w.statusBar;
    case 2:
        return *w.sidebar;
    default:
        return *w.metadata;
    }
}

const char *regionName(std::int64_t which)
{
    static const char *names[] = {"toolbar", "statusbar", "sidebar", "metadata"};
    return names[which];
}

// The status line changes: nothing the displayed items depend on.
void BM_RegionAfterStatusChange(benchmark::State &state)
{
    Window &w = window();
    WindowRegion &r = region(w, state.range(0));
    std::int64_t serial = 0;
    for (auto _ : state) {
        w.controllers.status().setStatusText(QStringLiteral("Status %1").arg(++serial));
        r.evaluateNow();
    }
    state.SetLabel(regionName(state.range(0)));
}
BENCHMARK(BM_RegionAfterStatusChange)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Another item is focused: the selection moves, the displayed items stay.
void BM_RegionAfterSelectionChange(benchmark::State &state)
{
    Window &w = window();
    WindowRegion &r = region(w, state.range(0));
    std::size_t next = 0;
    for (auto _ : state) {
        // Items far apart, so the sidebar's folder lookup walks a long way.
        next = (next + 49'999) % w.ids.size();
        w.select(w.ids[next]);
        r.evaluateNow();
    }
    state.SetLabel(regionName(state.range(0)));
    state.counters["folder_lookups"] = double(w.sidebar->selectedFolderCache().lookupCount());
}
BENCHMARK(BM_RegionAfterSelectionChange)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Two items selected, the second one moving: the toolbar decides whether Compare is possible.
void BM_ToolbarAfterPairSelectionChange(benchmark::State &state)
{
    Window &w = window();
    std::size_t next = 0;
    for (auto _ : state) {
        next = (next + 49'999) % w.ids.size();
        w.controllers.browser().selection().setSelectedItemIDs({w.ids[10], w.ids[next]});
        w.controllers.browser().selection().setSelectedItemID(w.ids[next]);
        w.toolbar->evaluateNow();
    }
    w.select(w.ids[10]);
}
BENCHMARK(BM_ToolbarAfterPairSelectionChange)->Unit(benchmark::kMicrosecond);

// All four regions after a selection change.
void BM_AllPanelRegionsAfterSelectionChange(benchmark::State &state)
{
    Window &w = window();
    std::size_t next = 0;
    for (auto _ : state) {
        next = (next + 49'999) % w.ids.size();
        w.select(w.ids[next]);
        w.evaluateAll();
    }
}
BENCHMARK(BM_AllPanelRegionsAfterSelectionChange)->Unit(benchmark::kMicrosecond);

// The reference: the displayed-items cache hit each evaluation begins with.
void BM_DisplayedSnapshotCacheHit(benchmark::State &state)
{
    Window &w = window();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.controllers.browser().displayed().displayedSnapshot().itemIDs.size());
}
BENCHMARK(BM_DisplayedSnapshotCacheHit)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PONDLARK_TEST_HOST", "1");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
