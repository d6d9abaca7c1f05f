// The menu bar's window-level commands: one open panel however often Open Catalog is chosen, a
// cancel that opens nothing, the Open Recent list headed by an opened catalog and emptied by Clear
// Menu, and the fallbacks to new windows.
#include "commands/PondlarkAppCommands.h"

#include "app/catalog/CatalogPackageFixture.h"
#include "support/LogTail.h"
#include "support/TemporaryDirectory.h"

#include "browser/WindowStatusModel.h"
#include "diagnostics/ApplicationLog.h"
#include "document/CatalogDocumentController.h"
#include "document/RecentCatalogStore.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsChanges.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"
#include "shell/WindowManager.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::LogTail;

// Waits for the thread pool first, so that the results its work posts are in the queue when events
// are processed. Several rounds are run because a handler may post further events. Pool work
// started during those rounds is not waited for.
void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
}

// Hidden panels are left out, so a dialog that was rejected but not yet deleted does not count as
// open.
QList<QFileDialog *> openPanels()
{
    QList<QFileDialog *> panels;
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *panel = qobject_cast<QFileDialog *>(widget); panel && panel->isVisible())
            panels << panel;
    return panels;
}

// Relies on File being the first menu in the bar. Returns null when it has no Open Recent submenu,
// which callers must check before use.
QMenu *openRecentMenu(QMainWindow &window)
{
    for (QAction *item : window.menuBar()->actions().front()->menu()->actions())
        if (item->menu() && item->menu()->title() == QStringLiteral("Open Recent"))
            return item->menu();
    return nullptr;
}

// Writes a menu as text so that a test can compare its order, separators and enabled state in one
// step. A separator becomes "-", and a disabled item gets " (off)" after its title.
QStringList titles(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text() + (action->isEnabled() ? "" : " (off)"));
    return texts;
}

class PondlarkAppCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recent list lives in the shared defaults, so entries left by an earlier test would
        // show up in the menu.
        UserDefaults::shared().remove(RecentCatalogStore::defaultsKey);
        // Set before a test opens its first window, so that the windows get the menu bar that the
        // tests read.
        windows.setMenuBarInstaller([this](QMainWindow &window) { commands.installMenuBar(window); });
    }

    // The order matters: commands is constructed from windows and router, so both have to be
    // declared before it.
    WindowManager windows;
    CommandRouter router;
    PondlarkAppCommands commands{windows, router, UserDefaultsChanges::shared()};
};

TEST_F(PondlarkAppCommandsTest, OpenCatalogTwiceShowsOnePanelAndACancelOpensNothing)
{
    MainWindow *window = windows.openMainBrowserWindow();
    // The tests call follow themselves in place of a real change of focus, which keeps them
    // independent of the window system.
    router.follow(window);
    LogTail log;
    commands.action(QStringLiteral("Open Catalog..."))->trigger();
    commands.action(QStringLiteral("Open Catalog..."))->trigger();
    settle();
    // Both triggers came before any events were processed, so the second request met a panel that
    // was accepted but not yet shown. That is why the duplicate line below says presented=false.
    ASSERT_EQ(openPanels().size(), 1);
    EXPECT_EQ(log.matching("OPEN-PANEL DUPLICATE").size(), 1);
    EXPECT_EQ(log.matching("OPEN-PANEL DUPLICATE kind=catalog active=catalog presented=false").size(), 1);
    EXPECT_EQ(log.matching("owner=sheet").size(), 1);
    // Rejecting goes through the real dialog, so the cancel takes the same path as a user's. The
    // number of windows and the status text below show that it left the browser as it was.
    openPanels().front()->reject();
    settle();
    EXPECT_EQ(log.matching("OPEN-PANEL RESULT kind=catalog result=cancel count=0").size(), 1);
    EXPECT_EQ(windows.windows().size(), 1);
    EXPECT_EQ(window->controllers().status().statusText(), QStringLiteral("No catalog loaded"));
    EXPECT_TRUE(openPanels().isEmpty());
}

TEST_F(PondlarkAppCommandsTest, AnOpenedCatalogHeadsOpenRecentUntilClearMenu)
{
    testing::TemporaryDirectory directory;
    CatalogDocument document;
    document.items.push_back(testing::storedItem("one.jpg"));
    const auto path = directory.path() / "Family.plk";
    // A real package is written, since an open that failed would not show the catalog taken over
    // by the window.
    testing::writePackage(path, document);
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path.string()));

    MainWindow *window = windows.openMainBrowserWindow();
    QMenu *recent = openRecentMenu(*window);
    ASSERT_TRUE(recent);
    // With nothing to list, the menu holds one disabled line instead of being empty. The same menu
    // pointer is read again later, so the menu must be refilled in place and not replaced.
    EXPECT_EQ(titles(*recent), QStringList{"No Recent Catalogs (off)"});

    router.follow(window);
    // The focused window's own action is handed in, which gives that window the first chance to
    // take the catalog before a new window is considered.
    commands.openCatalogURL(url, router.current()->actions->openCatalogIfAvailable);
    settle();
    // The window was free, so it opened the catalog itself.
    EXPECT_EQ(windows.windows().size(), 1);
    EXPECT_EQ(titles(*recent), (QStringList{"Family.plk", "-", "Clear Menu"}));
    // The title shows just the file name, so the full path in the tooltip is what tells apart two
    // catalogs of the same name.
    EXPECT_EQ(recent->actions().front()->toolTip(), url.toLocalFile());

    // A window holding a catalog declines: the recent entry opens a command window.
    recent->actions().front()->trigger();
    settle();
    EXPECT_EQ(windows.windows().size(), 2);
    // The new window was opened with the catalog as its request, so it carries out the open itself
    // rather than being told to afterwards.
    EXPECT_EQ(windows.request(windows.windows().last())->command,
              PondlarkWindowCommandDispatcher::Command::withURL(
                  PondlarkWindowCommandDispatcher::Command::Kind::openCatalogFile, url));

    recent->actions().last()->trigger();
    EXPECT_EQ(titles(*recent), QStringList{"No Recent Catalogs (off)"});
    // Clearing stores an empty list and does not remove the key.
    EXPECT_EQ(UserDefaults::shared().stringValue(RecentCatalogStore::defaultsKey), QStringLiteral("[]"));
}

TEST_F(PondlarkAppCommandsTest, WindowLevelCommandsFallBackToNewWindows)
{
    // No browser window focused.
    commands.action(QStringLiteral("New Window"))->trigger();
    ASSERT_EQ(windows.windows().size(), 1);
    EXPECT_EQ(windows.windowGroup(windows.windows().front()), mainBrowserWindowGroup);
    commands.action(QStringLiteral("New Catalog"))->trigger();
    ASSERT_EQ(windows.windows().size(), 2);
    // The group tells the two fallbacks apart: New Window opens a plain browser window, while New
    // Catalog opens a command window, because it has a command to carry.
    EXPECT_EQ(windows.windowGroup(windows.windows().last()), mainBrowserCommandWindowGroup);

    // A focused window with an empty catalog takes New Catalog itself.
    MainWindow *focused = windows.windows().front();
    router.follow(focused);
    commands.action(QStringLiteral("New Catalog"))->trigger();
    // The focused window ran the command itself, so the count stays at 2.
    EXPECT_EQ(windows.windows().size(), 2);
    EXPECT_EQ(focused->controllers().status().statusText(), QStringLiteral("New catalog"));
    // New Window on an empty catalog opens a plain window, with its own status.
    commands.action(QStringLiteral("New Window"))->trigger();
    ASSERT_EQ(windows.windows().size(), 3);
    EXPECT_EQ(windows.windows().last()->emptyStateText(), QStringLiteral("No catalog loaded"));
    EXPECT_EQ(windows.windowGroup(windows.windows().last()), mainBrowserWindowGroup);
}

TEST_F(PondlarkAppCommandsTest, TheMenuBarHoldsTheSharedItems)
{
    MainWindow *first = windows.openMainBrowserWindow();
    MainWindow *second = windows.openMainBrowserWindow();
    QStringList menus;
    for (QAction *menu : first->menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"File", "Edit", "View", "Find", "Image", "Presentations", "Action", "Metadata",
                                  "Development", "Window", "Help"}));
    // One action serves both bars.
    const auto fileItems = [](MainWindow *window) { return window->menuBar()->actions().front()->menu()->actions(); };
    // Compares the pointers, not the titles. Because the action is shared, a change to its text or
    // enabled state shows in the bar of each window that holds it.
    EXPECT_EQ(fileItems(first).front(), fileItems(second).front());
}

TEST_F(PondlarkAppCommandsTest, StandardCommandsTakeTheDesktopsKeys)
{
    struct Case {
        const char *title;
        QKeySequence::StandardKey key;
        // Where the desktop binds no key to the command.
        QKeySequence otherwise;
    };
    for (const Case &c : {
             Case{"New Catalog", QKeySequence::New, {}},
             Case{"Open Catalog...", QKeySequence::Open, {}},
             Case{"Close Window", QKeySequence::Close, {}},
             Case{"Undo", QKeySequence::Undo, {}},
             Case{"Redo", QKeySequence::Redo, {}},
             Case{"Quit Pondlark", QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
             Case{"Settings\u2026", QKeySequence::Preferences, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
         }) {
        // The expected keys are asked of the platform, so the test holds on desktops with
        // different bindings. Where Quit has no binding, the list is empty and Ctrl+Q is expected
        // instead.
        QList<QKeySequence> expected = QKeySequence::keyBindings(c.key);
        if (expected.isEmpty())
            expected.append(c.otherwise);
        // Stops when neither the desktop nor the table gives a key, since comparing with an empty
        // sequence would prove nothing.
        ASSERT_FALSE(expected.front().isEmpty()) << c.title;
        QAction *action = commands.action(QString::fromUtf8(c.title));
        ASSERT_NE(action, nullptr) << c.title;
        // Compares the whole list, so a second binding for the same command has to be present too,
        // in the same order.
        EXPECT_EQ(action->shortcuts(), expected) << c.title;
    }
    // The program's own commands keep their keys.
    EXPECT_EQ(commands.action(QStringLiteral("New Window"))->shortcut(),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    EXPECT_EQ(commands.action(QStringLiteral("Import..."))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
}

TEST_F(PondlarkAppCommandsTest, UndoAndRedoRunInTheFocusedWindowAndNameItsStep)
{
    MainWindow *first = windows.openMainBrowserWindow();
    MainWindow *second = windows.openMainBrowserWindow();
    QAction *undo = commands.undoAction();
    QAction *redo = commands.redoAction();
    std::vector<QString> ran;
    // The step copies its name, because it runs long after this call has returned, and reports
    // into the shared list by reference. The action name is set after registering, so that it
    // applies to the step just added.
    const auto registerStep = [&ran](MainWindow *window, const QString &name) {
        window->undoManager().registerUndo(window, [&ran, name] { ran.push_back(name); });
        window->undoManager().setActionName(name);
    };
    registerStep(first, QStringLiteral("Set Rating"));
    registerStep(second, QStringLiteral("Set Label"));
    settle();

    // No browser window focused: nothing to undo.
    router.follow(nullptr);
    settle();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("Undo"));

    router.follow(second);
    settle();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Set Label"));
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(redo->text(), QStringLiteral("Redo"));
    undo->trigger();
    settle();
    // Only the focused window's step ran. The step in the first window is still there, as the
    // check after following that window shows.
    EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("Set Label")});
    // The handler registered no inverse, so nothing is left either way.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("Undo"));
    EXPECT_FALSE(redo->isEnabled());

    router.follow(first);
    settle();
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Set Rating"));
    EXPECT_TRUE(first->undoManager().canUndo());

    // A handler that registers its inverse leaves a redo step of the same name.
    first->undoManager().removeAllActions();
    std::function<void()> flip;
    int flips = 0;
    // The handler registers itself again each time it runs. Run by an undo, that registration
    // becomes the redo step, and run by a redo, it becomes the undo step. It captures flip by
    // reference, so the variable is declared first and must outlive the steps that may still run.
    flip = [&] {
        ++flips;
        first->undoManager().registerUndo(first, flip);
        first->undoManager().setActionName(QStringLiteral("Rotate"));
    };
    first->undoManager().registerUndo(first, flip);
    first->undoManager().setActionName(QStringLiteral("Rotate"));
    settle();
    undo->trigger();
    settle();
    EXPECT_EQ(flips, 1);
    // Holds because the earlier Set Rating step was removed before this part began. Otherwise it
    // would still be there to undo.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_EQ(redo->text(), QStringLiteral("Redo Rotate"));
    redo->trigger();
    settle();
    // The second run came from the redo, and its registration moved the step back to the undo
    // side, so the two titles have changed places.
    EXPECT_EQ(flips, 2);
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Rotate"));
    EXPECT_EQ(redo->text(), QStringLiteral("Redo"));
    // Still the one entry from Set Label: the removed Set Rating step never ran.
    EXPECT_EQ(ran.size(), 1u);
}

} // namespace
} // namespace pondlark
