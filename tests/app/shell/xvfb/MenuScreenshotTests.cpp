// Screenshots of every menu of the bar, opened under its title on a virtual X display over a
// catalog window, for a look at titles, keys, rules and checkmarks. The pictures are kept in the
// build tree; the test checks that each menu opened with room for its widest line.
#include "commands/PondlarkAppCommands.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsChanges.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindow.h"
#include "shell/WindowManager.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(MenuScreenshots, EveryMenuOpensUnderItsTitle)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath("defaults.ini"));
    UserDefaultsChanges settings(defaults);
    WindowManager windows;
    CommandRouter router;
    PondlarkAppCommands commands(windows, router, settings);
    windows.setMenuBarInstaller([&commands](QMainWindow &window) { commands.installMenuBar(window); });
    MainWindow *window = windows.openMainBrowserWindow();
    window->activateWindow();
    testing::waitUntilDrawn(*window);

    for (QAction *title : window->menuBar()->actions()) {
        QMenu *menu = title->menu();
        ASSERT_TRUE(menu);
        const QRect place = window->menuBar()->actionGeometry(title);
        menu->popup(window->menuBar()->mapToGlobal(place.bottomLeft()));
        const QImage image = testing::screenshot(*menu, QStringLiteral("menu-") + menu->title());
        EXPECT_TRUE(menu->isVisible()) << menu->title().toStdString();
        EXPECT_GE(image.width(), menu->sizeHint().width() * image.devicePixelRatio() - 1)
            << menu->title().toStdString();
        menu->hide();
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace pondlark
