// The Presentations section and the smart-sets section over a catalog of 100,000 items with 1,000
// presentations and 500 smart sets, offscreen: applying both after a change of their lists against
// a bare reset of plain lists of as many rows, and the repaint after one set's count changed
// against repainting that one row alone.
#include "QtBenchmarkMain.h"
#include "SidebarBenchSupport.h"
#include "platform/UserDefaults.h"
#include "sidebar/SidebarView.h"
#include "sidebar/SmartSetsSidebarSection.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QPaintEvent>
#include <QStringListModel>

#include <benchmark/benchmark.h>

namespace pondlark {
namespace {

// Measures what a small change costs in the two sections, each time beside a baseline that does
// the least Qt work for the same rows. One catalog, made at first use, feeds the section
// benchmarks; inputs and smartState turn it into what the two sections are shown with. The apply
// benchmarks swap two lists and wait for the last row's layout, while the repaint benchmarks share
// ShownSection, whose event filter adds up the painted height. All of them depend on the event
// loop being turned by hand, as layout and painting are finished there.
constexpr int itemCount = 100'000;
constexpr int presentationCount = 1'000;
constexpr int entriesPerPresentation = 20;
constexpr int smartSetCount = 500;

struct Catalog {
    std::vector<BrowserItem> items;
    std::vector<SavedSlideshow> presentations;
    std::vector<CatalogSmartSet> smartSets;
    Uuid session = Uuid::random();

    Catalog()
    {
        items.reserve(itemCount);
        for (int index = 0; index < itemCount; ++index) {
            BrowserItem item;
            item.id = Uuid::random();
            item.fileURL = QUrl::fromLocalFile(QStringLiteral("/Volumes/Photos/Shoot %1/IMG_%2.jpg").arg(index / 500).arg(index));
            items.push_back(std::move(item));
        }
        for (int index = 0; index < presentationCount; ++index) {
            SavedSlideshow presentation;
            presentation.id = Uuid::random();
            // Counts down, from Presentation 1000 to Presentation 1, so the list doesn't come in
            // the order of its titles.
            presentation.title = QStringLiteral("Presentation %1").arg(presentationCount - index);
            // Every third presentation gets a group, 334 spread over 25 paths, with spaces around
            // the parts: number 27 gets " Trips / 2002 ".
            if (index % 3 == 0)
                presentation.groupPath = QStringLiteral(" Trips / %1 ").arg(2000 + index % 25);
            // Needs the items made above, whose ids it takes. The runs of 20 start 97 items apart,
            // so no two presentations share an item; the last ends at 999 * 97 + 19 = 96,922, so
            // the remainder never wraps with these counts.
            for (int entry = 0; entry < entriesPerPresentation; ++entry)
                presentation.items.push_back(
                    {Uuid::random(), items[static_cast<std::size_t>((index * 97 + entry) % itemCount)].id, std::nullopt,
                     std::nullopt, std::nullopt});
            presentations.push_back(std::move(presentation));
        }
        for (int index = 0; index < smartSetCount; ++index) {
            CatalogSmartSet set;
            set.id = Uuid::random();
            set.name = "Smart set " + std::to_string(index);
            set.rules = {CatalogSmartSetRule{CatalogSmartSetRule::Rating{CatalogSmartSetComparison::atLeast, index % 6}}};
            smartSets.push_back(std::move(set));
        }
    }
};

const Catalog &catalog()
{
    static const Catalog made;
    return made;
}

using bench::finishLayout;
using bench::noSidebarActions;

// The inputs keep the address of the list, not a copy, so the caller's list must outlive them.
// Revision and session stay the same, which leaves the presentations as the only difference
// between two inputs.
SidebarViewInputs inputs(const std::vector<SavedSlideshow> &presentations)
{
    SidebarViewInputs in;
    in.items = &catalog().items;
    in.catalogSessionID = catalog().session;
    in.sidebarRevision = 1;
    in.savedSlideshows = &presentations;
    // The facet sections stay out of this measure: only the two sections are applied.
    in.facetsDeferred = true;
    return in;
}

// The set in the middle of the list, number 250, is the active one, so sets must hold more than
// 250.
SmartSetsSectionState smartState(const std::vector<CatalogSmartSet> &sets, std::int64_t count)
{
    SmartSetsSectionState state;
    state.smartSets = sets;
    state.progress.activeFacet = SidebarFacet::smartCatalogSet(sets[smartSetCount / 2].id);
    state.evaluationKeyCurrent = true;
    state.membershipCount = count;
    return state;
}

// Two versions of each list, one title apart, applied in turn: every apply lists anew.
void BM_ApplyBothSections(benchmark::State &state)
{
    SidebarView view(&bench::sidebarBenchSettings());
    view.resize(300, 900);
    SmartSetsSidebarSection section;
    section.resize(300, 900);
    const std::vector<SavedSlideshow> first = catalog().presentations;
    std::vector<SavedSlideshow> second = first;
    second.back().title += QStringLiteral(" (copy)");
    const std::vector<CatalogSmartSet> firstSets = catalog().smartSets;
    std::vector<CatalogSmartSet> secondSets = firstSets;
    secondSets.back().name += " (copy)";
    const SmartSetsSectionState firstState = smartState(firstSets, 10);
    const SmartSetsSectionState secondState = smartState(secondSets, 10);
    const SmartSetsSectionActions actions;
    view.show(inputs(first), noSidebarActions());
    // Named in full because the class's own show, which takes inputs and actions, hides the one of
    // QWidget.
    view.QWidget::show();
    section.show(firstState, actions);
    section.QWidget::show();
    QCoreApplication::processEvents();
    // The first lists are already shown, so the first round has to bring the second ones to change
    // anything.
    bool flip = true;
    for (auto _ : state) {
        view.show(inputs(flip ? second : first), noSidebarActions());
        section.show(flip ? secondState : firstState, actions);
        finishLayout(*view.list(), view.rowModel());
        finishLayout(*section.smartSetList(), section.smartSetRows());
        flip = !flip;
    }
    state.counters["rows"] = static_cast<double>(view.rowModel().rowCount() + section.smartSetRows().rowCount());
}

// The same rows as plain texts in two plain lists, reset in turn.
void BM_BareModelReset(benchmark::State &state)
{
    QListView presentations;
    QListView sets;
    QStringListModel presentationRows;
    QStringListModel setRows;
    for (QListView *list : {&presentations, &sets}) {
        list->resize(300, 900);
        // Rows are laid out 500 at a time as the event loop turns, so the 1,001 presentation rows
        // take three turns, which finishLayout waits for.
        list->setLayoutMode(QListView::Batched);
        list->setBatchSize(500);
        list->show();
    }
    presentations.setModel(&presentationRows);
    sets.setModel(&setRows);
    QStringList first;
    for (int row = 0; row < presentationCount + 1; ++row)
        first << QStringLiteral("Presentation %1").arg(row);
    QStringList firstSets;
    for (int row = 0; row < smartSetCount; ++row)
        firstSets << QStringLiteral("Smart set %1").arg(row);
    QStringList second = first;
    second.back() += QStringLiteral(" (copy)");
    QStringList secondSets = firstSets;
    secondSets.back() += QStringLiteral(" (copy)");
    bool flip = true;
    for (auto _ : state) {
        presentationRows.setStringList(flip ? second : first);
        setRows.setStringList(flip ? secondSets : firstSets);
        finishLayout(presentations, presentationRows);
        finishLayout(sets, setRows);
        flip = !flip;
    }
    state.counters["rows"] = static_cast<double>(presentationRows.rowCount() + setRows.rowCount());
}

// Records the height of what the list's viewport paints.
class PaintedArea : public QObject {
public:
    std::int64_t height = 0;
    std::int64_t paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // The bounding rectangle also spans what lies between separate parts: rows painted at
            // 0 to 25 and 100 to 125 count as 125, not 50.
            height += static_cast<QPaintEvent *>(event)->region().boundingRect().height();
            ++paints;
        }
        // False lets the event go on to the viewport, which would otherwise paint nothing.
        return false;
    }
};

struct ShownSection {
    SmartSetsSidebarSection section;
    PaintedArea painted;
    SmartSetsSectionActions actions;

    ShownSection()
    {
        // Tall enough for 25 pixels to each of the 500 sets. A row beyond the viewport's edge
        // would get no paint event, and the measure would be empty.
        section.resize(300, 12'500);
        section.show(smartState(catalog().smartSets, 0), actions);
        section.QWidget::show();
        QCoreApplication::processEvents();
        // Installed only after the events of the first showing have run, so that its full paint
        // isn't added to the height.
        section.smartSetList()->viewport()->installEventFilter(&painted);
    }
    QRect activeRow() const
    {
        // Counts on the rows keeping the order of the set list, as smartState picks the active set
        // by its place there. The rectangle is in viewport coordinates, as the viewport's update
        // takes it.
        return section.smartSetList()->visualRect(section.smartSetRows().index(smartSetCount / 2));
    }
};

// A new count for the active set: the section shown again and what it then paints.
void BM_CountUpdateRepaint(benchmark::State &state)
{
    ShownSection shown;
    // The window's two states, made beforehand: the measure is the section's, not the caller's.
    const SmartSetsSectionState states[] = {smartState(catalog().smartSets, 1), smartState(catalog().smartSets, 2)};
    // Picks the state by index. The section starts with a count of 0, so the rounds show 1, 2, 1
    // and so on, and each brings a new count.
    bool flip = false;
    for (auto _ : state) {
        shown.section.show(states[flip], shown.actions);
        flip = !flip;
        // A repaint is only scheduled until events run; without this turn, several rounds would
        // merge into one paint.
        QCoreApplication::processEvents();
    }
    // The mean height per paint event: 250 pixels over 10 paints give 25. The lower bound of 1
    // keeps a run without paints from dividing by zero.
    state.counters["paintedHeight"] =
        static_cast<double>(shown.painted.height) / static_cast<double>(std::max<std::int64_t>(1, shown.painted.paints));
    state.counters["rowHeight"] = shown.activeRow().height();
}

// The baseline: the same row asked to repaint, with nothing changed.
void BM_PaintOneRow(benchmark::State &state)
{
    ShownSection shown;
    // Taken once before the loop, so that finding the row isn't timed; nothing in the loop moves
    // it.
    const QRect row = shown.activeRow();
    for (auto _ : state) {
        shown.section.smartSetList()->viewport()->update(row);
        QCoreApplication::processEvents();
    }
    state.counters["paintedHeight"] =
        static_cast<double>(shown.painted.height) / static_cast<double>(std::max<std::int64_t>(1, shown.painted.paints));
}

BENCHMARK(BM_ApplyBothSections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareModelReset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountUpdateRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintOneRow)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    // Both are set before the application object exists, since Qt chooses its platform plugin when
    // that is made.
    qputenv("PONDLARK_TEST_HOST", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
