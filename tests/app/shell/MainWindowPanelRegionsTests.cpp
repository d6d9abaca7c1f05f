// The panel regions in a catalog window: each in its place, a new window's counts, the toolbar's
// toggles reaching the window's layout, and the inspector taking its column's width.
#include "shell/MainWindow.h"

#include "browser/CatalogBrowserModel.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindowControllers.h"
#include "window/MainMetadataRegion.h"
#include "window/MainSidebarRegion.h"
#include "window/MainStatusBarRegion.h"
#include "window/MainToolbarRegion.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(MainWindowPanelRegions, EachRegionSitsInItsPlaceAndFollowsTheWindow)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    MainWindow::Context context;
    context.defaults = &defaults;
    MainWindow window(context);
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

} // namespace
} // namespace pondlark
