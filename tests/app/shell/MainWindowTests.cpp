// Browser windows: drawn offscreen at their default size, claiming posted commands so that each
// posting runs in exactly one window, and publishing the record the menus read.
#include "shell/MainWindow.h"

#include "browser/WindowStatusModel.h"
#include "document/CatalogDocumentController.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindowControllers.h"
#include "shell/PondlarkCommandActions.h"
#include "shell/WindowManager.h"
#include "platform/UserDefaults.h"
#include "support/RecordingAlertPresenter.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include "window/CatalogWindowChromeHost.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Command = PondlarkWindowCommandDispatcher::Command;
using Kind = Command::Kind;

// Counts the imports a window's document controller is asked for.
struct ImportCount {
    // The lambda captures this and the connection has no context object, so the counter must stay
    // at one address and be alive whenever the window asks for an import. Connect it before the
    // import is expected, because earlier requests are not counted.
    explicit ImportCount(MainWindow &window)
    {
        QObject::connect(&window.controllers().document(), &CatalogDocumentController::mediaImportRequested,
                         [this](const QList<QUrl> &) { ++count; });
    }
    int count = 0;
};

TEST(MainWindow, IsDrawnAtDefaultSizeWithTitle)
{
    MainWindow window;
    window.show();
    // Lets the show and layout events run before the grab, so the size and pixels below belong to
    // a window that has been laid out.
    QApplication::processEvents();
    const QPixmap shot = window.grab();
    EXPECT_EQ(displayedWindowTitle(window), QStringLiteral("Pondlark"));
    // The grab is measured in device pixels, so it is divided by the ratio first. At a ratio of 2
    // the pixmap is 2360 by 1520, which gives 1180 by 760.
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(1180, 760));
    EXPECT_EQ(window.emptyStateText(), QStringLiteral("No catalog loaded"));
    const QImage image = shot.toImage();
    EXPECT_FALSE(image.isNull());
    // A drawn window fills its area with the palette's window colour, not transparency.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), 255);
}

TEST(MainWindow, ALaunchWithoutFilesBringsAWindowForwardOrOpensOne)
{
    WindowManager windows;
    MainWindow *opened = windows.bringBrowserWindowForward();
    // No window existed before the call, so a list holding just the returned one shows that the
    // call opened it.
    ASSERT_EQ(windows.windows(), QList<MainWindow *>{opened});
    EXPECT_EQ(windows.windowGroup(opened), mainBrowserWindowGroup);
    EXPECT_TRUE(opened->isVisible());

    MainWindow *second = windows.openMainBrowserWindow();
    // With both windows minimized there is none on screen to raise. The next call has to restore
    // one of them, and the unchanged list below shows that it opened no third. Which of the two
    // comes forward is left open.
    for (MainWindow *each : windows.windows())
        each->showMinimized();
    QApplication::processEvents();
    MainWindow *forward = windows.bringBrowserWindowForward();
    EXPECT_EQ(windows.windows(), (QList<MainWindow *>{opened, second}));
    ASSERT_TRUE(forward);
    EXPECT_FALSE(forward->isMinimized());
    EXPECT_TRUE(forward->isVisible());
}

TEST(MainWindow, TheFirstWindowTakesTheFrameTheLastOneWasLeftWith)
{
    QTemporaryDir folder;
    // The three managers in this test share nothing but this defaults file, so a frame seen by a
    // later manager must have been written there by an earlier one.
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    {
        WindowManager windows(nullptr, &defaults);
        MainWindow *first = windows.openMainBrowserWindow();
        // Differs from the default of 1180 by 760, so the size checked after reopening cannot come
        // from a window that ignored the stored frame.
        first->resize(1320, 820);
        // The close is answered on a later turn; the window goes once it is.
        const QPointer<MainWindow> closing(first);
        first->close();
        // The manager is destroyed at the end of this block. Waiting for the pointer to clear
        // keeps this case about a window that was closed, apart from the quit with open windows
        // tested further down.
        ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, testing::eventTimeoutMilliseconds));
    }
    {
        WindowManager windows(nullptr, &defaults);
        MainWindow *reopened = windows.openMainBrowserWindow();
        EXPECT_EQ(reopened->size(), QSize(1320, 820));
        EXPECT_FALSE(reopened->isMaximized());
        // A second window steps down from the first and keeps its own default size.
        MainWindow *second = windows.openMainBrowserWindow();
        // The step is relative to the restored window: if that one sits at (100, 100), the second
        // one opens at (124, 124).
        EXPECT_EQ(second->pos(), reopened->pos() + QPoint(24, 24));
        reopened->showMaximized();
        // The maximized state can arrive with a later window system event, so it is waited for
        // rather than read straight after the request.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return reopened->isMaximized(); }, testing::eventTimeoutMilliseconds));
        // Quitting leaves the windows open: the newest one's frame is kept.
        second->showMaximized();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return second->isMaximized(); }, testing::eventTimeoutMilliseconds));
    }
    // Made after the block above has ended, so the previous manager has already been destroyed
    // with its windows open, which is how the test plays a quit.
    WindowManager windows(nullptr, &defaults);
    MainWindow *afterQuit = windows.openMainBrowserWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return afterQuit->isMaximized(); }, testing::eventTimeoutMilliseconds));
}

TEST(MainWindow, EachPostingRunsInExactlyOneWindowEvenWhenPostedTogether)
{
    WindowManager windows;
    MainWindow *first = windows.openMainBrowserWindow();
    MainWindow *second = windows.openMainBrowserWindow();
    ImportCount firstImports(*first);
    ImportCount secondImports(*second);
    // Three files opened from outside at once: none of the postings replaces another.
    for (const char *name : {"/a.jpg", "/b.jpg", "/c.jpg"})
        windows.dispatcher().post(Command::importMediaURLs({QUrl::fromLocalFile(name)}));
    // No events are processed between the posts and this check, so each posting has to be claimed
    // and run inside post itself. A total of 3 rules out a posting run by both windows, and the
    // next line shows that the first window took all three.
    EXPECT_EQ(firstImports.count + secondImports.count, 3);
    EXPECT_EQ(firstImports.count, 3);
    // Nothing may stay pending, or a window shown later would claim it and import the same file
    // again.
    EXPECT_FALSE(windows.dispatcher().pendingCommand());
}

TEST(MainWindow, AStaleClaimLeavesTheNewerPostingToItsWindow)
{
    PondlarkWindowCommandDispatcher dispatcher;
    // No window is attached to this dispatcher, so nothing claims the first posting before the
    // second one takes its place. Its identifier then no longer matches what is pending, and
    // claiming with it must fail without removing the newer command.
    const Uuid stale = dispatcher.post(Command::of(Kind::newCatalog));
    const Uuid newest = dispatcher.post(Command::importMediaURLs({QUrl::fromLocalFile("/x.jpg")}));
    EXPECT_FALSE(dispatcher.consumePendingCommand(stale));
    // A window that comes on screen later claims what is still pending.
    MainWindow::Context context;
    // The window is given a plain pointer, so the dispatcher is declared first and is destroyed
    // after the window.
    context.dispatcher = &dispatcher;
    MainWindow window(context);
    // Has to be connected before show, because showing the window is what makes it claim the
    // pending import. The count is checked right after show, with no event processing between.
    ImportCount imports(window);
    window.show();
    EXPECT_EQ(imports.count, 1);
    // The right identifier fails too by now, since the window has used up the posting. A command
    // can be claimed once.
    EXPECT_FALSE(dispatcher.consumePendingCommand(newest));
}

TEST(MainWindow, ACommandWindowRunsItsRequestAndARestoredOneWithoutItOpensPlain)
{
    WindowManager windows;
    const PondlarkWindowRequest request{Uuid::random(), Command::importMediaURLs({QUrl::fromLocalFile("/y.jpg")})};
    MainWindow *commanded = windows.restoreCommandWindow(encodeWindowRequest(request));
    // Compares the whole request, identifier included, so encoding and decoding must lose nothing
    // on the way through restoreCommandWindow.
    EXPECT_EQ(windows.request(commanded), request);
    EXPECT_EQ(windows.windowGroup(commanded), mainBrowserCommandWindowGroup);
    // This text is valid JSON, but its command names nothing to run. Restoring must still give a
    // window, with no request attached, rather than fail.
    MainWindow *plain = windows.restoreCommandWindow(R"({"id":"x","command":{}})");
    EXPECT_EQ(windows.request(plain), std::nullopt);
    EXPECT_EQ(plain->emptyStateText(), QStringLiteral("No catalog loaded"));
    // The window without a usable request takes a number like the one before it: if the commanded
    // window has number 1, this one has number 2.
    EXPECT_EQ(windows.windowNumber(plain), *windows.windowNumber(commanded) + 1);
}

TEST(MainWindow, AWindowMadeToOpenACatalogGoesWhenTheOpenFailsUnlessItIsTheLast)
{
    RecordingAlerts alerts;
    QTemporaryDir folder;
    const QString broken = folder.filePath(QStringLiteral("Broken.json"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The array and object are never closed, so reading this file fails at parsing. The other path
    // in the loop below names a file that was not created, which covers a second way for an open
    // to fail.
    file.write("{\"items\": [ ");
    file.close();
    const auto openRequest = [](const QString &path) {
        return PondlarkWindowRequest{Uuid::random(), Command::withURL(Kind::openCatalogFile, QUrl::fromLocalFile(path))};
    };
    {
        WindowManager windows;
        MainWindow *first = windows.openMainBrowserWindow();
        std::size_t alertsBefore = 0;
        for (const QString &path : {broken, folder.filePath(QStringLiteral("Missing.plk"))}) {
            SCOPED_TRACE(path.toStdString());
            windows.openWindow(mainBrowserCommandWindowGroup, openRequest(path));
            ASSERT_EQ(windows.windows().size(), 2);
            // Guards the reads below, since the window may be deleted while the test waits. Hidden
            // counts as closed too, because a close hides the window before its deletion is
            // carried out.
            const QPointer<MainWindow> made = windows.windows().last();
            EXPECT_TRUE(testing::waitUntil([&] { return made.isNull() || !made->isVisible(); }))
                << "the window made for the open stays";
            // It was closed, and goes with the next deferred deletion.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(made.isNull());
            EXPECT_EQ(windows.windows(), QList<MainWindow *>{first});
            // Compares against the count from the previous round, so each failing path has to add
            // exactly one alert: 1 after the broken file, 2 after the missing one.
            ASSERT_EQ(alerts->shown.size(), alertsBefore + 1) << "the failure is still told";
            alertsBefore = alerts->shown.size();
        }
        EXPECT_TRUE(first->isVisible());
    }
    // Alone, the window stays with its error rather than end the program.
    WindowManager windows;
    windows.openWindow(mainBrowserCommandWindowGroup, openRequest(broken));
    const std::size_t alertsBefore = alerts->shown.size();
    ASSERT_TRUE(testing::waitUntil([&] { return alerts->shown.size() > alertsBefore; }));
    // Gives a mistaken close, queued after the alert, time to take effect before the window is
    // counted.
    testing::settleBackgroundWork();
    ASSERT_EQ(windows.windows().size(), 1);
    EXPECT_TRUE(windows.windows().first()->isVisible());
    // Nothing in it to save: a quit does not ask about it.
    CatalogDocumentController &document = windows.windows().first()->controllers().document();
    EXPECT_FALSE(document.session()->hasUnsavedChanges());
    EXPECT_TRUE(document.canOpenCatalogInCurrentWindow());
}

TEST(MainWindow, PublishesTheWindowLevelCommandsAndItsLayoutStates)
{
    MainWindow window;
    window.show();
    const PondlarkCommandActions &record = window.commandActions().actions();
    EXPECT_TRUE(record.state.canOpenCatalogInCurrentWindow);
    // An empty window offers nothing else, and tells the menus the layout it shows.
    PondlarkCommandActions::State expected;
    // The expected state is built from a default one and compared whole, so any other command that
    // becomes available in an empty window makes the test fail.
    expected.canOpenCatalogInCurrentWindow = true;
    expected.showsFileNames = true;
    expected.includesItemsInSubfolders = true;
    // The panel states are read from the window instead of being fixed here, so the test checks
    // that the record agrees with the window whatever layout it starts with.
    expected.isMetadataInspectorVisible = window.isMetadataVisible();
    expected.sidePanelsVisibility = {window.isNavigationSidebarVisible(), window.isMetadataVisible()};
    expected.canSnapshotSmartResults = true;
    // Copied from the record itself, which leaves the saved slideshows out of the comparison.
    expected.savedSlideshows = record.state.savedSlideshows;
    // Locating originals and resetting paths answer an empty catalog with a status text.
    expected.canLocateMissingOriginals = true;
    expected.canResetOriginalPaths = true;
    EXPECT_EQ(record.state, expected);
    ASSERT_TRUE(record.actions);
    EXPECT_TRUE(record.actions->newCatalog());
    EXPECT_EQ(window.controllers().status().statusText(), QStringLiteral("New catalog"));
    // An empty catalog has nothing to show in a second window.
    EXPECT_EQ(record.actions->sameCatalogWindowCommand(), std::nullopt);
}

TEST(CommandRouter, FollowsTheActiveWindowAndItsSheets)
{
    CommandRouter router;
    MainWindow first;
    MainWindow second;
    QWidget settings;
    int changes = 0;
    QObject::connect(&router, &CommandRouter::actionsChanged, [&] { ++changes; });
    router.follow(&first);
    EXPECT_EQ(router.currentWindow(), &first);
    EXPECT_TRUE(router.current());
    // The sheet is a window of its own, but its parent is the second browser window. Following it
    // must lead to that parent, so that menu commands keep a target while a sheet has the focus.
    QWidget sheet(&second, Qt::Dialog);
    router.follow(&sheet);
    EXPECT_EQ(router.currentWindow(), &second);
    router.follow(&settings);
    EXPECT_FALSE(router.current());
    // One change for the first window, one for the second reached through its sheet, and one for
    // the settings widget, which belongs to no browser window and so clears the record.
    EXPECT_EQ(changes, 3);
    {
        MainWindow closing;
        router.follow(&closing);
        EXPECT_TRUE(router.current());
    }
    // The followed window was destroyed at the end of the block without another call to follow.
    // The router has to notice that itself, or it would keep offering actions of a window that no
    // longer exists.
    EXPECT_FALSE(router.current());
}

} // namespace
} // namespace pondlark
