// Closing and quitting: a close click asks once however often it is repeated, a yes closes without
// asking again, a quit asks each session once however often it is requested, and a refusal keeps
// every window open; a later quit starts over.
#include "shell/MainWindow.h"

#include "app/items/ItemFixtures.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "catalog/CatalogQuitCoordinator.h"
#include "document/CatalogDocumentController.h"
#include "items/BrowserItem.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "shell/CatalogWindowCoordinator.h"
#include "shell/MainWindowControllers.h"
#include "shell/QuitRequests.h"
#include "support/RecordingAlertPresenter.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include "window/CatalogWindowChromeHost.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// An answer is the first button's code plus the button's place in the alert, counted from zero.
// With the titles Save, Cancel, Don't Save, Cancel is at index 1 and so is alertFirstButtonReturn
// + 1; a change in the button order must be followed here.
constexpr int saveButton = alertFirstButtonReturn;
constexpr int cancelButton = alertFirstButtonReturn + 1;
constexpr int dontSaveButton = alertFirstButtonReturn + 2;

class WindowClosing : public ::testing::Test {
protected:
    // The window keeps a pointer to the fixture's defaults, so it must be destroyed before the
    // fixture; a local in the test body is. The unsaved changes are set by hand, with no edit
    // behind them.
    std::unique_ptr<MainWindow> editedWindow()
    {
        MainWindow::Context context;
        context.defaults = &defaults;
        auto window = std::make_unique<MainWindow>(std::move(context));
        window->controllers().document().session()->setItems({testing::itemAt(QStringLiteral("/Photos/a.jpg"))});
        window->controllers().document().session()->setHasUnsavedChanges(true);
        window->show();
        return window;
    }

    // Declared before the defaults because their path comes from it: members are built in this
    // order and destroyed in reverse, so the folder outlives the defaults stored in it.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    // An alert stays open until the test calls answer(), which lets a test act while a question is
    // pending. Answered alerts stay in the list, so its size counts the questions since the test
    // began.
    RecordingAlerts alerts;
};

TEST_F(WindowClosing, TwoClicksAskOnceAndYesClosesWithoutAskingAgain)
{
    auto window = editedWindow();
    QApplication::processEvents();
    // The edited mark follows the unsaved changes.
    EXPECT_EQ(displayedWindowTitle(*window), QStringLiteral("Untitled Catalog*"));
    window->close();
    // This click arrives while the first question is still unanswered, so the count below must
    // stay at 1.
    window->close();
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].content.messageText, QStringLiteral("Save changes to Untitled Catalog?"));
    EXPECT_EQ(alerts->shown[0].content.buttonTitles,
              (QStringList{QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")}));
    EXPECT_TRUE(window->isVisible());

    alerts->answer(cancelButton);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->controllers().status().statusText(), QStringLiteral("Close canceled"));

    window->close();
    ASSERT_EQ(alerts->shown.size(), 2u) << "a refusal leaves the next click free to ask";
    alerts->answer(dontSaveButton);
    // The close may finish only in the event loop, so events run before the window's visibility is
    // read.
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(alerts->shown.size(), 2u);
}

TEST_F(WindowClosing, AWindowWithoutChangesClosesAtOnce)
{
    // Built without editedWindow(), so the session has no unsaved changes and the close has
    // nothing to ask.
    MainWindow::Context context;
    context.defaults = &defaults;
    MainWindow window(std::move(context));
    window.show();
    window.close();
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(alerts->shown.empty());
}

TEST_F(WindowClosing, QuitAsksEachSessionOnceAndARefusalKeepsAllOpen)
{
    auto first = editedWindow();
    auto second = editedWindow();
    int exits = 0;
    // A counter stands in for ending the program, so a completed quit can be observed. The windows
    // are never handed over here: the quit reaches their sessions through the shared coordinator.
    QuitController quit(CatalogQuitCoordinator::shared(), [&] { ++exits; });
    quit.requestQuit();
    quit.requestQuit();
    QApplication::processEvents();
    // The first two requests come without events between them, this one after events have run with
    // the question open. All three must share one alert.
    quit.requestQuit();
    QApplication::processEvents();
    ASSERT_EQ(alerts->shown.size(), 1u) << "Ctrl+Q twice asks once";
    EXPECT_EQ(alerts->shown[0].window, first.get());
    alerts->answer(dontSaveButton);
    // The second session is asked from within the first one's answer: no events run between the
    // two. Sessions are asked one at a time, in the order their windows were made.
    ASSERT_EQ(alerts->shown.size(), 2u);
    EXPECT_EQ(alerts->shown[1].window, second.get());
    alerts->answer(cancelButton);
    QApplication::processEvents();
    EXPECT_EQ(exits, 0);
    // The first session had already agreed, yet its window is still open: an agreement takes
    // effect only when every session has given one.
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(quit.isTerminationRequested());

    // The next request starts over and ends the program once both agree.
    quit.requestQuit();
    QApplication::processEvents();
    // Two alerts remain from the refused quit, so the new one is the third. The first session is
    // asked again, as its earlier Don't Save does not carry over.
    ASSERT_EQ(alerts->shown.size(), 3u);
    alerts->answer(dontSaveButton);
    alerts->answer(dontSaveButton);
    EXPECT_EQ(alerts->shown.size(), 4u);
    EXPECT_EQ(exits, 1);
}

TEST_F(WindowClosing, AQuitRequestWhileAWindowAsksTakesOverItsIdentifier)
{
    // A coordinator of its own, not the shared one, so that the participant counts below cover
    // this window alone.
    CatalogQuitCoordinator coordinator;
    auto windowCoordinator = std::make_shared<CatalogWindowCoordinator>(coordinator);
    QWidget window;
    window.show();
    // Completions are kept instead of called, so the test decides when each question is answered.
    std::vector<std::function<void(bool)>> answers;
    CatalogWindowCoordinator::Configuration configuration;
    configuration.onCloseRequest = [&](QWidget *, CatalogWindowCoordinator::Origin, bool,
                                       std::function<void(bool)> completion) {
        answers.push_back(std::move(completion));
    };
    int repeated = 0;
    configuration.onRepeatedCloseRequest = [&](QWidget *) { ++repeated; };
    windowCoordinator->configure(configuration);
    windowCoordinator->attach(&window);
    // Both calls return false because the answer comes later. The first goes to onCloseRequest and
    // stores a completion; the second only raises the repeated count.
    EXPECT_FALSE(windowCoordinator->windowShouldClose());
    EXPECT_FALSE(windowCoordinator->windowShouldClose());
    EXPECT_EQ(repeated, 1);
    bool quitAnswer = false;
    windowCoordinator->prepareForQuit([&](bool answer) { quitAnswer = answer; });
    // Unlike a repeated click, the quit asks anew: answers[0] belongs to the window's close and
    // answers[1] to the quit.
    ASSERT_EQ(answers.size(), 2u);
    // The window's older answer leaves the quit's request pending, and its yes still closes.
    answers[0](true);
    EXPECT_TRUE(windowCoordinator->isAwaitingAnswer());
    answers[1](true);
    EXPECT_TRUE(quitAnswer);
    EXPECT_FALSE(windowCoordinator->isAwaitingAnswer());
    // Agreeing to quit does not end the participation; detach() does, taking the count from 1 to
    // 0.
    EXPECT_EQ(coordinator.liveParticipants().size(), 1u);
    windowCoordinator->detach();
    EXPECT_TRUE(coordinator.liveParticipants().empty());
}

// The removal of missing items from a real window: exact texts, and one undo puts every entry
// back in its place; redo removes them again.
TEST_F(WindowClosing, RemovingMissingItemsUndoesInOneStep)
{
    MainWindow::Context context;
    context.defaults = &defaults;
    MainWindow window(std::move(context));
    // The window's undo manager reaches its edits once the window shows.
    window.show();
    // Kept after being given to the session, as the expected order to compare with after the undo.
    std::vector<BrowserItem> items;
    for (const char *name : {"a", "gone1", "b", "gone2"}) {
        items.push_back(testing::itemAt(QStringLiteral("/Photos/%1.jpg").arg(QLatin1String(name))));
        if (QByteArray(name).startsWith("gone"))
            items.back().originalStatus = BrowserItemOriginalStatus::offline;
    }
    CatalogDocumentSession &session = *window.controllers().document().session();
    session.setItems(items);
    window.removeMissingItems();
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].content.messageText, QStringLiteral("Remove 2 Missing Items?"));
    alerts->answer(alertFirstButtonReturn);
    const auto status = [&] { return window.controllers().status().statusText(); };
    EXPECT_EQ(status(), QStringLiteral("Removed 2 missing items from catalog"));
    ASSERT_EQ(session.items().size(), 2u);
    EXPECT_TRUE(session.hasUnsavedChanges());

    UndoManager &undo = window.undoManager();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Remove Missing Items"));
    undo.undo();
    // Nothing is left to undo, so both removals were registered as one step.
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(status(), QStringLiteral("Restored 2 catalog items"));
    ASSERT_EQ(session.items().size(), 4u);
    // Comparing by position shows that gone1 returns to index 1 and gone2 to index 3, not to the
    // end of the list.
    for (std::size_t index = 0; index < items.size(); ++index)
        EXPECT_EQ(session.items()[index].id, items[index].id);
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Remove Missing Items"));
    undo.redo();
    EXPECT_EQ(status(), QStringLiteral("Removed 2 items from catalog"));
    EXPECT_EQ(session.items().size(), 2u);
    // Redo must register its own undo, or the items could not come back a second time.
    undo.undo();
    EXPECT_EQ(session.items().size(), 4u);
}

} // namespace
} // namespace pondlark
