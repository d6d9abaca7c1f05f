// The menu bar over a window of 100,000 items with 25,000 selected and 200 presentations: one
// refresh of every item's enabled state, checkmark and title after the record changed, and the
// opening of the Presentations menu on a new list of 200, against one pass over the same actions
// that only sets a flag. Neither reads the clipboard: the record carries the paste flag.
#include "GeneratedPhotoItems.h"
#include "QtBenchmarkMain.h"
#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "commands/PondlarkAppCommands.h"
#include "document/CatalogDocumentController.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "platform/UserDefaultsChanges.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindowControllers.h"
#include "shell/WindowManager.h"
#include "window/WindowCommandActionsHost.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <unordered_set>

namespace {

using namespace pondlark;

// Every list titles its presentations apart from the others, so that each entry is retitled.
std::vector<SavedSlideshow> presentations(int count)
{
    static int lists = 0;
    ++lists;
    std::vector<SavedSlideshow> slideshows(static_cast<std::size_t>(count));
    for (std::size_t index = 0; index < slideshows.size(); ++index) {
        slideshows[index].id = Uuid::random();
        slideshows[index].title = QStringLiteral("Presentation & Notes %1.%2").arg(lists).arg(index);
        slideshows[index].groupPath = QStringLiteral(" Trips / 2024 ");
    }
    return slideshows;
}

struct LargeMenuBar {
    QWidget window;
    CommandActionsPublication *publication = new CommandActionsPublication(&window);
    MainWindowControllers controllers;
    std::unique_ptr<WindowCommandActionsHost> host;
    WindowManager windows;
    CommandRouter router;
    PondlarkAppCommands commands{windows, router, UserDefaultsChanges::shared()};
    // The window's record and the same with the other flags, as a selection change makes it.
    PondlarkCommandActions first;
    PondlarkCommandActions second;

    LargeMenuBar()
    {
        std::vector<BrowserItem> items = bench::availablePhotoItems(100'000);
        std::unordered_set<Uuid> selected;
        for (std::size_t index = 0; index < items.size(); index += 4)
            selected.insert(items[index].id);
        CatalogDocumentSession &session = *controllers.document().session();
        session.setItems(std::move(items));
        session.setSavedSlideshows(presentations(200));
        controllers.browser().selection().setSelectedItemIDs(std::move(selected));
        host = std::make_unique<WindowCommandActionsHost>(controllers, *publication,
                                                          WindowDocumentCommands::forController(
                                                              controllers.document(), controllers.maintenance().renames()),
                                                          WindowCommandActionsHost::WindowHandlers{},
                                                          WindowCommandActionsHost::WindowState{});
        host->rebuild();
        QCoreApplication::processEvents();
        first = publication->actions();
        second = first;
        for (bool PondlarkCommandActions::State::*flag :
             {&PondlarkCommandActions::State::canPasteItems, &PondlarkCommandActions::State::canRotateSelected,
              &PondlarkCommandActions::State::canUseSelectedFileAction, &PondlarkCommandActions::State::showsFileNames})
            second.state.*flag = !(first.state.*flag);
        router.follow(&window);
        QCoreApplication::processEvents();
    }

    QMenu &menu(const QString &title)
    {
        for (QMenu *each : commands.menus())
            if (each->title() == title)
                return *each;
        std::abort();
    }
};

LargeMenuBar &large()
{
    static LargeMenuBar shared;
    return shared;
}

void BM_MenuRefreshAfterRecordChange(benchmark::State &state)
{
    LargeMenuBar &bar = large();
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        bar.publication->publish((flip = !flip) ? bar.second : bar.first);
        state.ResumeTiming();
        bar.commands.refreshItems();
    }
}
BENCHMARK(BM_MenuRefreshAfterRecordChange)->Unit(benchmark::kMicrosecond);

// The largest menu and its Open Presentation submenu opened on a list of 200 presentations they
// have not shown yet.
void BM_PresentationsMenuAboutToShow(benchmark::State &state)
{
    LargeMenuBar &bar = large();
    PondlarkCommandActions lists[2] = {bar.first, bar.first};
    for (PondlarkCommandActions &record : lists)
        record.state.savedSlideshows =
            SavedSlideshowList(std::make_shared<const std::vector<SavedSlideshow>>(presentations(200)));
    QMenu &menu = bar.menu(QStringLiteral("Presentations"));
    QMenu &submenu = *menu.actions().at(5)->menu();
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bar.publication->publish(lists[turn++ % 2]);
        state.ResumeTiming();
        Q_EMIT menu.aboutToShow();
        Q_EMIT submenu.aboutToShow();
    }
}
BENCHMARK(BM_PresentationsMenuAboutToShow)->Unit(benchmark::kMicrosecond);

// Reference: one pass over every action of the bar setting its enabled flag.
void BM_ReferenceSetFlagOnEveryAction(benchmark::State &state)
{
    LargeMenuBar &bar = large();
    // With both presentation submenus filled.
    QMenu &presentationsMenu = bar.menu(QStringLiteral("Presentations"));
    for (int index : {5, 6})
        Q_EMIT presentationsMenu.actions().at(index)->menu()->aboutToShow();
    QList<QAction *> actions;
    for (QMenu *menu : bar.commands.menus())
        for (QAction *action : menu->actions()) {
            actions << action;
            if (action->menu())
                actions << action->menu()->actions();
        }
    bool enabled = false;
    for (auto _ : state) {
        enabled = !enabled;
        for (QAction *action : std::as_const(actions))
            action->setEnabled(enabled);
    }
    state.counters["actions"] = double(actions.size());
}
BENCHMARK(BM_ReferenceSetFlagOnEveryAction)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("PONDLARK_TEST_HOST", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
