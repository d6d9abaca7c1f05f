// A real window manager's close button (openbox, driven by wmctrl) takes the window's own close
// path: an edited catalog asks once, however often the button is pressed, and closes on the answer.
#include "app/items/ItemFixtures.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"
#include "support/RecordingAlertPresenter.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

bool waitFor(const std::function<bool()> &condition, int milliseconds = testing::eventTimeoutMilliseconds)
{
    return testing::waitUntil(condition, std::chrono::milliseconds(milliseconds));
}

QString managedWindows()
{
    QProcess process;
    process.start(QStringLiteral("wmctrl"), {QStringLiteral("-l")});
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int wmctrl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("wmctrl"), arguments);
    if (!process.waitForFinished(5000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TEST(WindowManagerClose, TheCloseButtonAsksOnceAndClosesOnTheAnswer)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("wmctrl")).isEmpty())
        GTEST_SKIP() << "openbox and wmctrl are installed by scripts/setup";
    QProcess openbox;
    openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(openbox.waitForStarted());
    // The window manager is up once wmctrl can talk to it.
    ASSERT_TRUE(waitFor([] { return wmctrl({QStringLiteral("-m")}) == 0; }));

    // Windows of earlier tests would hide this one.
    for (QWidget *other : QApplication::topLevelWidgets())
        other->hide();
    RecordingAlerts alerts;
    MainWindow window;
    window.controllers().document().session()->setItems({testing::itemAt(QStringLiteral("/Photos/a.jpg"))});
    window.controllers().document().session()->setHasUnsavedChanges(true);
    window.show();
    const QString id = QStringLiteral("0x%1").arg(window.winId(), 8, 16, QLatin1Char('0'));
    // The window manager has taken the window. One that answers wmctrl may still be starting and
    // miss the first map, so a window it has not framed within a second is mapped again.
    bool managed = false;
    for (int attempt = 0; attempt < 5 && !managed; ++attempt) {
        managed = waitFor([&] { return managedWindows().contains(id); }, 1000);
        if (!managed) {
            window.hide();
            window.show();
        }
    }
    ASSERT_TRUE(managed) << managedWindows().toStdString();
    // Pressed twice before any answer.
    ASSERT_EQ(wmctrl({QStringLiteral("-i"), QStringLiteral("-c"), id}), 0);
    ASSERT_TRUE(waitFor([&] { return alerts->shown.size() == 1; }));
    ASSERT_EQ(wmctrl({QStringLiteral("-i"), QStringLiteral("-c"), id}), 0);
    waitFor([] { return false; }, 300);
    EXPECT_EQ(alerts->shown.size(), 1u);
    EXPECT_TRUE(window.isVisible());

    alerts->answer(alertFirstButtonReturn + 2); // Don't Save
    EXPECT_TRUE(waitFor([&] { return !window.isVisible(); }));
    EXPECT_EQ(alerts->shown.size(), 1u);

    openbox.terminate();
    openbox.waitForFinished(3000);
}

} // namespace
} // namespace pondlark
