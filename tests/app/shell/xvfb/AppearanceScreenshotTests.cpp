// Screenshots of real windows on a virtual X display: two browser windows with their menu bars take
// the light palette, and Appearance > Dark restyles both. The pictures are kept in the build tree;
// the test reads the window grey off them.
#include "commands/PondlarkAppCommands.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsChanges.h"
#include "shell/BrowserWindow.h"
#include "shell/CommandRouter.h"
#include "shell/PondlarkAppearance.h"
#include "shell/WindowManager.h"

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

void waitUntilDrawn(QWidget &window)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000 && !(window.windowHandle() && window.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A few more turns for the paint after the exposure.
    for (int round = 0; round < 20; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// What the display shows of the window, saved beside the test for a look.
QImage screenshot(QWidget &window, const QString &name)
{
    waitUntilDrawn(window);
    QPixmap shot = window.screen()->grabWindow(window.winId());
    if (shot.isNull())
        shot = window.grab();
    const QImage image = shot.toImage();
    const QString folder = qEnvironmentVariable("PONDLARK_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    return image;
}

// The grey of the window's background, read inside the central area away from the text.
int windowGrey(const QImage &image, const QMainWindow &window)
{
    const QPoint probe = window.centralWidget()->geometry().topLeft() + QPoint(40, 40);
    return qGray(image.pixel(probe * image.devicePixelRatio()));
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
    BrowserWindow *first = windows.openMainBrowserWindow();
    commands.action(QStringLiteral("New Window"))->trigger();
    ASSERT_EQ(windows.windows().size(), 2);
    BrowserWindow *second = windows.windows().last();
    EXPECT_TRUE(first->menuBar()->isVisible());
    EXPECT_EQ(first->size(), QSize(1180, 760));

    const int lightGrey = qGray(PondlarkAppearance::lightPalette().color(QPalette::Window).rgb());
    const int darkGrey = qGray(PondlarkAppearance::darkPalette().color(QPalette::Window).rgb());
    EXPECT_NEAR(windowGrey(screenshot(*first, "light-first"), *first), lightGrey, 3);
    EXPECT_NEAR(windowGrey(screenshot(*second, "light-second"), *second), lightGrey, 3);

    commands.action(QStringLiteral("Dark"))->trigger();
    EXPECT_EQ(defaults.stringValue(PondlarkAppearance::defaultsKey), QStringLiteral("dark"));
    EXPECT_TRUE(commands.action(QStringLiteral("Dark"))->isChecked());
    EXPECT_NEAR(windowGrey(screenshot(*first, "dark-first"), *first), darkGrey, 3);
    EXPECT_NEAR(windowGrey(screenshot(*second, "dark-second"), *second), darkGrey, 3);
}

} // namespace
} // namespace pondlark
