// Folder sync from a catalog window's sidebar: the command is offered only once the window can show
// a sync's review, runs with its phase texts up to the review, and Stop Syncing ends a slow scan.
#include "shell/MainWindow.h"

#include "browser/WindowStatusModel.h"
#include "document/CatalogDocumentController.h"
#include "document/CatalogDocumentFolderSync.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindowControllers.h"
#include "sidebar/SidebarRowMenus.h"
#include "support/Gate.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"
#include "window/MainSidebarRegion.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pondlark {
namespace {

// Runs a folder sync the way a user does, by building the sidebar's folder menu and triggering its
// actions, and reads the outcome from the window's status model. A menu shows the state at the
// time it was built, so a new one is made after each change. The test takes one window through
// three stages: no review opener, a run up to its review, and a scan stopped halfway. Two gates
// hold that last scan at a known point while the test acts.
struct SyncingWindow {
    QTemporaryDir folder;
    // Declared between the folder that holds its file and the window that keeps a pointer to it;
    // this order also makes it outlive the window.
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    MainWindow window{context(defaults)};

    static MainWindow::Context context(UserDefaults &defaults)
    {
        MainWindow::Context made;
        made.defaults = &defaults;
        return made;
    }
    CatalogDocumentFolderSync &sync() { return window.controllers().document().folderSync(); }
    WindowStatusModel &status() { return window.controllers().status(); }
    // The folder row's menu as the sidebar would show it now.
    std::unique_ptr<QMenu> folderMenu(const QString &path)
    {
        auto *sidebar = window.findChild<MainSidebarRegion *>();
        // Brings the sidebar up to date first, as the actions handed to the menu below come from
        // it.
        sidebar->evaluateNow();
        SidebarFacetRow row;
        row.facet = SidebarFacet::withText(SidebarFacet::Kind::folder, path);
        return makeSidebarRowMenu(row, SidebarRowMenuState{}, sidebar->actions());
    }
    // Finds an action by its exact text and gives null when there is none, so callers check the
    // result. The action belongs to the menu: the caller must keep the menu alive as long as it
    // uses the pointer.
    static QAction *titled(const QMenu &menu, const QString &title)
    {
        for (QAction *action : menu.actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }
};

TEST(MainWindowFolderSync, SyncFolderRunsToTheReviewAndStopSyncingEndsASlowScan)
{
    testing::TemporaryDirectory disk;
    const QString trips = QString::fromStdString((disk / "Trips").string());
    std::filesystem::create_directories(disk / "Trips");
    // The temporary stream closes at the end of the statement, so the file is complete before any
    // scan. One letter of content is enough to bring the run to its review.
    std::ofstream(disk / "Trips" / "a.jpg") << "A";
    SyncingWindow made;
    made.window.show();

    // No review window yet: the command is listed and cannot be chosen.
    const auto before = made.folderMenu(trips);
    QAction *offered = SyncingWindow::titled(*before, QStringLiteral("Sync Folder..."));
    ASSERT_TRUE(offered);
    EXPECT_FALSE(offered->isEnabled());

    std::vector<FolderSyncReviewRequest> requests;
    // Setting an opener is what enables the command. This one just stores the request and answers
    // nothing, which leaves the run waiting in its review.
    made.sync().setReviewOpener([&](FolderSyncReviewRequest request) { requests.push_back(std::move(request)); });
    QStringList progress;
    // Collects the phase texts as they pass, without repeats, because a short phase could be over
    // before the test polls for it.
    QObject::connect(&made.status(), &WindowStatusModel::changed, &made.status(), [&] {
        if (const std::optional<QString> text = made.status().workProgressText(); text && !progress.contains(*text))
            progress.append(*text);
    });
    auto menu = made.folderMenu(trips);
    QAction *sync = SyncingWindow::titled(*menu, QStringLiteral("Sync Folder..."));
    ASSERT_TRUE(sync && sync->isEnabled());
    sync->trigger();
    // The status is set within trigger() itself, before the event loop turns again.
    EXPECT_EQ(made.status().statusText(), QStringLiteral("Syncing Trips..."));
    ASSERT_TRUE(testing::waitUntil([&] { return !requests.empty(); }));
    // The folder holds one file and the catalog is empty, so the plan adds exactly one.
    EXPECT_EQ(requests[0].input.plan.additions.size(), 1u);
    EXPECT_TRUE(progress.contains(QStringLiteral("Scanning Trips\u2026 0 files found (0 hashed)")));
    EXPECT_TRUE(progress.contains(QStringLiteral("Comparing with catalog\u2026 (0 items)")));
    // The single new file gives 1 of 1, just as the empty catalog gives the 0 items above.
    EXPECT_TRUE(progress.contains(QStringLiteral("Enriching new files\u2026 1 of 1")));
    EXPECT_EQ(made.status().workProgressText(), QStringLiteral("Preparing review\u2026"));
    // The run counts as running while its review is open; the sidebar offers to stop it.
    const auto reviewing = made.folderMenu(trips);
    QAction *stopReview = SyncingWindow::titled(*reviewing, QStringLiteral("Stop Syncing Trips"));
    ASSERT_TRUE(stopReview);
    stopReview->trigger();
    EXPECT_FALSE(made.status().isWorking());

    // A slow scan, stopped from the sidebar.
    auto hashing = std::make_shared<testing::Gate>();
    auto release = std::make_shared<testing::Gate>();
    // Opens hashing to report that the scan has got here, then blocks until release opens. The
    // test opens release itself, so this hook must run on another thread or the test would hang.
    // It holds its own shared pointers, which keep the gates alive as long as the hook.
    made.sync().setScanChunkHook([hashing, release](const QUrl &) {
        hashing->open();
        release->wait();
    });
    // The menu is a temporary that lives to the end of this statement, long enough for trigger().
    SyncingWindow::titled(*made.folderMenu(trips), QStringLiteral("Sync Folder..."))->trigger();
    ASSERT_TRUE(testing::waitUntil([&] { return hashing->isOpen(); }));
    const auto scanning = made.folderMenu(trips);
    QAction *stop = SyncingWindow::titled(*scanning, QStringLiteral("Stop Syncing Trips"));
    ASSERT_TRUE(stop);
    stop->trigger();
    // The cancel shows at once, although the scan is still blocked in the hook.
    EXPECT_EQ(made.status().statusText(), QStringLiteral("Sync canceled; catalog unchanged"));
    EXPECT_FALSE(made.status().isWorking());
    // Lets the held scan run out and gives late results time to arrive. The one request is still
    // that of the first run and the catalog is empty, so what the stopped scan found was dropped.
    release->open();
    testing::settleBackgroundWork();
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_TRUE(made.window.controllers().document().session()->items().empty());
}

} // namespace
} // namespace pondlark
