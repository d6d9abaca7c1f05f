// The panel regions in a catalog window: each in its place, a new window's counts, the toolbar's
// toggles reaching the window's layout, the inspector taking its column's width, and folder sync
// from the sidebar.
#include "shell/MainWindow.h"

#include "app/items/ItemFixtures.h"
#include "browser/BrowserPresentationSelection.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "catalog/CollectionExportSource.h"
#include "document/CatalogDocumentController.h"
#include "export/CollectionExportPresenter.h"
#include "maintenance/CatalogMaintenanceFolderSync.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindowControllers.h"
#include "sidebar/SidebarRowMenus.h"
#include "support/Gate.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"
#include "window/MainMetadataRegion.h"
#include "window/MainSidebarRegion.h"
#include "window/MainStatusBarRegion.h"
#include "window/MainToolbarRegion.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace pondlark {
namespace {

// A catalog window whose settings go to a file of the test's own.
struct WindowWithOwnDefaults {
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    MainWindow window{context(defaults)};

    static MainWindow::Context context(UserDefaults &defaults)
    {
        MainWindow::Context made;
        made.defaults = &defaults;
        return made;
    }
};

TEST(MainWindowPanelRegions, EachRegionSitsInItsPlaceAndFollowsTheWindow)
{
    WindowWithOwnDefaults made;
    MainWindow &window = made.window;
    window.show();
    QCoreApplication::processEvents();

    auto *toolbar = window.findChild<MainToolbarRegion *>();
    auto *statusBar = window.findChild<MainStatusBarRegion *>();
    auto *sidebar = window.findChild<MainSidebarRegion *>();
    auto *metadata = window.findChild<MainMetadataRegion *>();
    ASSERT_TRUE(toolbar && statusBar && sidebar && metadata);
    EXPECT_TRUE(window.browserColumn()->isAncestorOf(toolbar));
    EXPECT_TRUE(window.browserColumn()->isAncestorOf(statusBar));
    EXPECT_TRUE(window.sidebarColumn()->isAncestorOf(sidebar));
    EXPECT_TRUE(window.inspectorColumn()->isAncestorOf(metadata));
    // The toolbar above the status bar.
    EXPECT_LT(toolbar->mapTo(&window, QPoint()).y(), statusBar->mapTo(&window, QPoint()).y());

    EXPECT_EQ(statusBar->countsLabel()->text(), QStringLiteral("0 items"));
    EXPECT_EQ(metadata->currentInputs().previewWidth, window.inspectorColumn()->width());

    EXPECT_TRUE(toolbar->toolbar()->inputs().isMetadataVisible);
    window.toggleMetadataInspector();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isMetadataVisible());
    EXPECT_FALSE(toolbar->toolbar()->inputs().isMetadataVisible);
    window.close();
}

// The toolbar's Run Presentation is offered and runs the window's presentation of the selection
// or the visible items, which an empty catalog refuses; Relink is offered too, and an empty
// catalog answers it with a status text.
TEST(MainWindowPanelRegions, TheToolbarRunsAPresentation)
{
    WindowWithOwnDefaults made;
    MainWindow &window = made.window;
    auto *toolbar = window.findChild<MainToolbarRegion *>();
    ASSERT_TRUE(toolbar);
    EXPECT_TRUE(toolbar->toolbar()->inputs().canRunPresentation);
    EXPECT_TRUE(toolbar->toolbar()->inputs().canRelinkOriginals);
    QAction *run = nullptr;
    for (QAction *action : toolbar->findChildren<QAction *>())
        if (action->text() == QStringLiteral("Run Presentation"))
            run = action;
    ASSERT_TRUE(run);
    run->trigger();
    EXPECT_EQ(window.controllers().status().statusText(),
              QStringLiteral("Add images or open an iView catalog before running a presentation"));
}

TEST(MainWindowPanelRegions, TheSidebarsActionsReachTheWindowsControllers)
{
    WindowWithOwnDefaults made;
    MainWindow &window = made.window;
    window.show(); // the window's undo is attached when it first appears
    auto *sidebar = window.findChild<MainSidebarRegion *>();
    ASSERT_TRUE(sidebar);
    const SidebarViewActions &actions = sidebar->actions();
    EXPECT_TRUE(actions.onToggleFolderWatch && actions.syncingFolderPath && actions.onStopFolderSync &&
                actions.isFolderWatched && actions.onImportFileURLsToCatalogSet && actions.onImportFileURLsToLabel &&
                actions.onExportFacetCatalog);
    EXPECT_FALSE(actions.isFolderWatched(QStringLiteral("/Photos")));
    EXPECT_EQ(actions.syncingFolderPath(), std::nullopt);

    // A label dropped on items changes them in the window's catalog, as one undoable step.
    CatalogDocumentSession &session = *window.controllers().document().session();
    session.setItems({testing::itemAt("/Photos/a.jpg"), testing::itemAt("/Photos/b.jpg")});
    ASSERT_TRUE(actions.onAssignItemIDsToLabel);
    EXPECT_TRUE(actions.onAssignItemIDsToLabel({session.items()[1].id}, QStringLiteral("Client pick")));
    EXPECT_EQ(session.items()[1].labelText, QStringLiteral("Client pick"));
    EXPECT_FALSE(session.items()[0].labelText);
    EXPECT_TRUE(window.undoManager().canUndo());
    window.close();
}

// A presentation row's commands act on the row's presentation, whichever is open: the open one
// has a slide, the row's has none, and it is the row's that is refused.
TEST(MainWindowPanelRegions, APresentationRowsCommandsTakeTheRowsPresentation)
{
    WindowWithOwnDefaults made;
    MainWindow &window = made.window;
    auto *sidebar = window.findChild<MainSidebarRegion *>();
    ASSERT_TRUE(sidebar);
    const SidebarViewActions &actions = sidebar->actions();

    CatalogDocumentSession &session = *window.controllers().document().session();
    session.setItems({testing::itemAt("/Photos/a.jpg")});
    SavedSlideshow open;
    open.id = Uuid::random();
    open.title = QStringLiteral("Open");
    SavedSlideshowItem entry;
    entry.id = Uuid::random();
    entry.itemID = session.items()[0].id;
    open.items.push_back(entry);
    SavedSlideshow row;
    row.id = Uuid::random();
    row.title = QStringLiteral("Row");
    session.setSavedSlideshows({open, row});
    window.controllers().browser().filters().setActiveSavedSlideshowID(open.id);

    const struct {
        const char *name;
        std::function<void(const Uuid &)> command;
        QString refusedForTheRow;
        QString refusedForNone;
    } cases[] = {
        {"Export as PowerPoint", actions.onExportSlideshowAsPowerPoint, QStringLiteral("Row has no slides to export"),
         QStringLiteral("That presentation no longer exists")},
        {"Play", actions.onPlaySlideshow, QStringLiteral("Presentation Row has no available items"),
         QStringLiteral("Presentation no longer exists")},
    };
    WindowStatusModel &status = window.controllers().status();
    for (const auto &row_case : cases) {
        ASSERT_TRUE(row_case.command) << row_case.name;
        row_case.command(row.id);
        EXPECT_EQ(status.statusText(), row_case.refusedForTheRow) << row_case.name;
        row_case.command(Uuid::random());
        EXPECT_EQ(status.statusText(), row_case.refusedForNone) << row_case.name;
    }
}

// A presentation row's Export opens the collection export window over that presentation alone,
// in slide order and with every entry, although another presentation is open with an entry
// selected; an identifier no presentation has opens nothing.
TEST(MainWindowPanelRegions, APresentationRowsExportOffersThatPresentation)
{
    WindowWithOwnDefaults made;
    MainWindow &window = made.window;
    auto *sidebar = window.findChild<MainSidebarRegion *>();
    ASSERT_TRUE(sidebar);
    CollectionExportPresenter &presenter = CollectionExportPresenter::shared();
    ASSERT_FALSE(presenter.window());

    CatalogDocumentSession &session = *window.controllers().document().session();
    session.setItems({testing::itemAt("/Photos/a.jpg"), testing::itemAt("/Photos/b.jpg")});
    const auto entryFor = [](const Uuid &itemID) {
        SavedSlideshowItem entry;
        entry.id = Uuid::random();
        entry.itemID = itemID;
        return entry;
    };
    SavedSlideshow open;
    open.id = Uuid::random();
    open.title = QStringLiteral("Open");
    open.items = {entryFor(session.items()[0].id)};
    SavedSlideshow row;
    row.id = Uuid::random();
    row.title = QStringLiteral("Rome");
    row.groupPath = QStringLiteral("Trips");
    row.items = {entryFor(session.items()[1].id), entryFor(session.items()[0].id)};
    session.setSavedSlideshows({open, row});
    CatalogBrowserModel &browser = window.controllers().browser();
    browser.filters().setActiveSavedSlideshowID(open.id);
    browser.presentationSelection().setSelectedPresentationEntryIDs({open.items[0].id});

    const SidebarViewActions &actions = sidebar->actions();
    ASSERT_TRUE(actions.onExportSlideshowCatalog);
    actions.onExportSlideshowCatalog(Uuid::random());
    EXPECT_FALSE(presenter.window());

    actions.onExportSlideshowCatalog(row.id);
    ASSERT_TRUE(presenter.window() && presenter.model());
    const std::vector<CollectionExportSource> &sources = presenter.model()->sources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].id, QString::fromStdString(row.id.uuidString()));
    EXPECT_EQ(sources[0].name, QStringLiteral("Trips/Rome"));
    ASSERT_EQ(sources[0].items.size(), 2u);
    EXPECT_EQ(sources[0].items[0].id, session.items()[1].id);
    EXPECT_EQ(sources[0].items[1].id, session.items()[0].id);
    ASSERT_EQ(sources[0].presentations.size(), 1u);
    EXPECT_EQ(sources[0].presentations[0].id, row.id);

    presenter.window()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(presenter.window());
}

// The folder row's menu as the window's sidebar would show it now.
std::unique_ptr<QMenu> folderMenu(MainWindow &window, const QString &path)
{
    auto *sidebar = window.findChild<MainSidebarRegion *>();
    sidebar->evaluateNow();
    SidebarFacetRow row;
    row.facet = SidebarFacet::withText(SidebarFacet::Kind::folder, path);
    return makeSidebarRowMenu(row, SidebarRowMenuState{}, sidebar->actions());
}

QAction *titled(const QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// Folder sync from the sidebar: offered only once the window can show a sync's review, it runs with
// its phase texts up to the review, and Stop Syncing ends a slow scan.
TEST(MainWindowPanelRegions, SyncFolderRunsToTheReviewAndStopSyncingEndsASlowScan)
{
    testing::TemporaryDirectory disk;
    const QString trips = QString::fromStdString((disk / "Trips").string());
    std::filesystem::create_directories(disk / "Trips");
    std::ofstream(disk / "Trips" / "a.jpg") << "A";
    WindowWithOwnDefaults made;
    made.window.show();
    CatalogMaintenanceFolderSync &folderSync = made.window.controllers().maintenance().folderSync();
    WindowStatusModel &status = made.window.controllers().status();

    // The window installs its review window, so the command is offered from the start.
    ASSERT_TRUE(folderSync.hasReviewOpener());
    const auto before = folderMenu(made.window, trips);
    QAction *offered = titled(*before, QStringLiteral("Sync Folder..."));
    ASSERT_TRUE(offered);
    EXPECT_TRUE(offered->isEnabled());

    std::vector<FolderSyncReviewRequest> requests;
    folderSync.setReviewOpener(
        [&](FolderSyncReviewRequest request) { requests.push_back(std::move(request)); });
    QStringList progress;
    QObject::connect(&status, &WindowStatusModel::changed, &status, [&] {
        if (const std::optional<QString> text = status.workProgressText(); text && !progress.contains(*text))
            progress.append(*text);
    });
    auto menu = folderMenu(made.window, trips);
    QAction *sync = titled(*menu, QStringLiteral("Sync Folder..."));
    ASSERT_TRUE(sync && sync->isEnabled());
    sync->trigger();
    EXPECT_EQ(status.statusText(), QStringLiteral("Syncing Trips..."));
    ASSERT_TRUE(testing::waitUntil([&] { return !requests.empty(); }));
    EXPECT_EQ(requests[0].input.plan.additions.size(), 1u);
    EXPECT_TRUE(progress.contains(QStringLiteral("Scanning Trips\u2026 0 files found (0 hashed)")));
    EXPECT_TRUE(progress.contains(QStringLiteral("Comparing with catalog\u2026 (0 items)")));
    EXPECT_TRUE(progress.contains(QStringLiteral("Enriching new files\u2026 1 of 1")));
    EXPECT_EQ(status.workProgressText(), QStringLiteral("Preparing review\u2026"));
    // The run counts as running while its review is open; the sidebar offers to stop it.
    const auto reviewing = folderMenu(made.window, trips);
    QAction *stopReview = titled(*reviewing, QStringLiteral("Stop Syncing Trips"));
    ASSERT_TRUE(stopReview);
    stopReview->trigger();
    EXPECT_FALSE(status.isWorking());

    // A slow scan, stopped from the sidebar.
    auto hashing = std::make_shared<testing::Gate>();
    auto release = std::make_shared<testing::Gate>();
    folderSync.setScanChunkHook([hashing, release](const QUrl &) {
        hashing->open();
        release->wait();
    });
    titled(*folderMenu(made.window, trips), QStringLiteral("Sync Folder..."))->trigger();
    ASSERT_TRUE(testing::waitUntil([&] { return hashing->isOpen(); }));
    const auto scanning = folderMenu(made.window, trips);
    QAction *stop = titled(*scanning, QStringLiteral("Stop Syncing Trips"));
    ASSERT_TRUE(stop);
    stop->trigger();
    EXPECT_EQ(status.statusText(), QStringLiteral("Sync canceled; catalog unchanged"));
    EXPECT_FALSE(status.isWorking());
    release->open();
    testing::settleBackgroundWork();
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_TRUE(made.window.controllers().document().session()->items().empty());
}

} // namespace
} // namespace pondlark
