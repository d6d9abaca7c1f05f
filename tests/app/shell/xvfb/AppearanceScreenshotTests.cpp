// Screenshots of real windows on a virtual X display: two browser windows with their menu bars take
// the light palette, and Appearance > Dark restyles both, the side panels and the browser column in
// their own greys. The pictures are kept in the build tree; the test reads the greys off them.
#include "appearance/AppPalette.h"
#include "commands/PondlarkAppCommands.h"
#include "grid/SplitResizeHandle.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsChanges.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindow.h"
#include "shell/PondlarkAppearance.h"
#include "shell/WindowManager.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::screenshot;

// The grey of a column's background, read near its left edge at the given height (below the
// toolbar by default), away from any text.
int columnGrey(const QImage &image, const QWidget &column, int y = 100)
{
    const QPoint probe = column.mapTo(column.window(), QPoint(20, y));
    return qGray(image.pixel(probe * image.devicePixelRatio()));
}

struct Greys {
    int sidebar;
    int browser;
    int inspector;
};

Greys windowGreys(MainWindow &window, const QString &name)
{
    const QImage image = screenshot(window, name);
    // The sidebar's rows fill its top, the active one on a fill of its own; its foot is bare.
    const QWidget &sidebar = *window.sidebarColumn();
    return {columnGrey(image, sidebar, sidebar.height() - 30), columnGrey(image, *window.browserColumn()),
            columnGrey(image, *window.inspectorColumn())};
}

void expectGreys(const Greys &greys, bool dark)
{
    const int panel = qGray(SidebarBackgroundColor().resolve(dark).rgb());
    const int canvas = qGray(BrowserBackgroundColor().resolve(dark).rgb());
    EXPECT_NEAR(greys.sidebar, panel, 3);
    EXPECT_NEAR(greys.inspector, panel, 3);
    EXPECT_NEAR(greys.browser, canvas, 3);
}

TEST(AppearanceScreenshots, BothWindowsShowTheLightAndThenTheDarkPalette)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath("defaults.ini"));
    defaults.setString(PondlarkAppearance::defaultsKey, QStringLiteral("light"));
    UserDefaultsChanges settings(defaults);
    PondlarkAppearance::follow(settings);

    WindowManager windows;
    CommandRouter router;
    PondlarkAppCommands commands(windows, router, settings);
    windows.setMenuBarInstaller([&commands](QMainWindow &window) { commands.installMenuBar(window); });
    MainWindow *first = windows.openMainBrowserWindow();
    commands.action(QStringLiteral("New Window"))->trigger();
    ASSERT_EQ(windows.windows().size(), 2);
    MainWindow *second = windows.windows().last();
    EXPECT_TRUE(first->menuBar()->isVisible());
    EXPECT_EQ(first->size(), QSize(1180, 760));

    // The real columns: sidebar 216, browser, inspector 280, with their dividers between.
    EXPECT_EQ(first->sidebarColumn()->width(), 216);
    EXPECT_EQ(first->inspectorColumn()->width(), 280);
    EXPECT_EQ(first->sidebarHandle()->width(), 13);
    EXPECT_EQ(first->browserColumn()->width(), 1180 - 216 - 280 - 2 * 13);
    expectGreys(windowGreys(*first, QStringLiteral("light-first")), false);
    expectGreys(windowGreys(*second, QStringLiteral("light-second")), false);

    commands.action(QStringLiteral("Dark"))->trigger();
    EXPECT_EQ(defaults.stringValue(PondlarkAppearance::defaultsKey), QStringLiteral("dark"));
    EXPECT_TRUE(commands.action(QStringLiteral("Dark"))->isChecked());
    expectGreys(windowGreys(*first, QStringLiteral("dark-first")), true);
    expectGreys(windowGreys(*second, QStringLiteral("dark-second")), true);
}

} // namespace
} // namespace pondlark
