// The catalog window's shortcuts through the application event filter, as real key events: the
// search field keeps its keys but Page Down without modifiers, other modifiers pass, a sheet's
// field gets Ctrl+Delete before any menu shortcut, the keys of edits that are not built reach
// other shortcuts, Tab toggles both panels, and the filter is gone once the window closed.
#include "shell/MainWindow.h"

#include "app/items/ItemFixtures.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindowControllers.h"
#include "support/RecordingAlertPresenter.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Kind = MainWindowKeyDecision::Kind;
using testing::itemAt;

// Sends key events to a shown, active catalog window and checks both the decision a key leads to
// and its effect. The window's application event filter turns a key into a MainWindowKeyDecision
// and gives it to the performer, which here records it in performed and then lets the window carry
// it out. Keys that pass or are left to a field add nothing to that list, so an empty list proves
// the window kept out. Where the focus is, and whether the search editor is marked as focused, has
// to be set before a key is sent. One test skips the events and asks the decision function
// directly.
class MainWindowKeys : public ::testing::Test {
protected:
    // Activation is waited for because focus and key delivery depend on it. A failed assertion
    // here makes the test body not run.
    void SetUp() override
    {
        MainWindow::Context context;
        context.defaults = &defaults;
        window = std::make_unique<MainWindow>(std::move(context));
        // The performer has to call performKey itself: recording alone would leave the key without
        // effect, and the tests also check the panels, ratings and view mode.
        window->setKeyPerformer([this](const MainWindowKeyDecision &decision) {
            performed.push_back(decision);
            window->performKey(decision);
        });
        // A plain line edit, owned by the window, takes the place of the search field. Tests that
        // use it also call setSearchEditorFocused(true), which tells the window that typing goes
        // to a search.
        search = new QLineEdit(window.get());
        window->toolbarSlot()->addWidget(search);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Loads three new items and selects the first count of them, from 0 to 3. With count below 3
    // an unselected item remains to show that a command left it alone.
    void select(int count)
    {
        std::vector<BrowserItem> items;
        std::unordered_set<Uuid> ids;
        for (int index = 0; index < 3; ++index) {
            items.push_back(itemAt(QStringLiteral("/Photos/%1.jpg").arg(index)));
            if (index < count)
                ids.insert(items.back().id);
        }
        window->controllers().document().session()->setItems(items);
        window->controllers().browser().selection().setSelectedItemIDs(ids);
    }

    // Reduces the record to its kinds, so that a whole sequence can be compared at once: order,
    // number and absence of extras.
    std::vector<Kind> kinds() const
    {
        std::vector<Kind> result;
        for (const auto &decision : performed)
            result.push_back(decision.kind);
        return result;
    }

    QTemporaryDir folder;
    // Declared before the window, which keeps a pointer to it, and so destroyed after it.
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    std::unique_ptr<MainWindow> window;
    QLineEdit *search = nullptr;
    std::vector<MainWindowKeyDecision> performed;
};

TEST_F(MainWindowKeys, TheSearchFieldKeepsItsKeysButUnmodifiedPageKeys)
{
    search->setFocus();
    window->setSearchEditorFocused(true);
    // Space and 3 are chosen on purpose: outside a text field Space cycles the view mode and a
    // digit rates a selection, but here both have to end up as text.
    QTest::keyClicks(search, QStringLiteral("a 3"));
    // Tab is the field's own: it moves the focus on instead of toggling the panels.
    QTest::keyClick(search, Qt::Key_Tab);
    EXPECT_TRUE(window->isMetadataVisible());
    // Tab moved the focus away, so it is put back for the page keys.
    search->setFocus();
    QTest::keyClick(search, Qt::Key_PageDown, Qt::ShiftModifier);
    // Still empty after the typing, Tab and Shift+Page Down, so the single move below can only
    // come from the plain Page Down.
    EXPECT_TRUE(performed.empty());
    EXPECT_EQ(search->text(), QStringLiteral("a 3"));
    QTest::keyClick(search, Qt::Key_PageDown);
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::moveSelection}));
    EXPECT_EQ(performed[0].value, 36);
}

TEST_F(MainWindowKeys, ArrowsMoveButAltArrowPasses)
{
    // With the focus on the central widget no text field can claim the keys.
    window->centralWidget()->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_TRUE(performed.empty());
    QTest::keyClick(window.get(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::moveArrow}));
    // Shift does not block an arrow as Alt does; it turns the move into one that extends the
    // selection.
    EXPECT_TRUE(performed[0].extending);
    EXPECT_EQ(performed[0].direction, MatrixDirection::right);
}

// Escape leaves the single-item view for the items it came from; in the grid, or in the search
// field, the key stays with the focused view.
TEST_F(MainWindowKeys, EscapeLeavesTheMediaViewOnly)
{
    select(1);
    CatalogBrowserModel &browser = window->controllers().browser();
    window->centralWidget()->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(performed.empty());
    EXPECT_EQ(browser.viewMode(), BrowserViewMode::thumbnails);

    // The id is dereferenced unchecked, which relies on select(1) having made its one item the
    // selected one.
    browser.enterMediaView(*browser.selection().selectedItemID());
    ASSERT_EQ(browser.viewMode(), BrowserViewMode::media);
    search->setFocus();
    window->setSearchEditorFocused(true);
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(performed.empty());
    EXPECT_EQ(browser.viewMode(), BrowserViewMode::media);

    // The mark does not depend on this line edit's focus alone, so it is cleared by hand; while it
    // is set, Escape stays with the field, as just shown.
    window->setSearchEditorFocused(false);
    window->centralWidget()->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(performed.empty());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // One entry after four presses: Escape in the grid, Escape in the search field and
    // Shift+Escape left no trace.
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::closeMediaView}));
    EXPECT_EQ(browser.viewMode(), BrowserViewMode::thumbnails);
}

TEST_F(MainWindowKeys, DeleteKeysAskToDeleteTheSelection)
{
    // Has to exist before the first key, so that the question is recorded and can be answered from
    // the test.
    RecordingAlerts alerts;
    select(2);
    window->centralWidget()->setFocus();
    for (const QKeySequence &key :
         {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::CTRL | Qt::Key_Backspace)}) {
        // The list grows by one with each key, so the count is taken before the press and compared
        // after it.
        const std::size_t shown = alerts->shown.size();
        // A key sequence can hold several strokes; these hold one, at index 0. Ctrl+Backspace
        // splits into Key_Backspace and ControlModifier.
        QTest::keyClick(window.get(), key[0].key(), key[0].keyboardModifiers());
        ASSERT_EQ(alerts->shown.size(), shown + 1) << key.toString().toStdString();
        EXPECT_TRUE(alerts->shown.back().content.messageText.startsWith(QStringLiteral("Delete ")));
        // Closing without a button deletes nothing, so the two selected items are still there for
        // the next key.
        alerts->answer(alertNoButtonReturn);
    }
}

// Items 0 and 1 are selected and go from 0 to 3; item 2 is not and stays at 0.
TEST_F(MainWindowKeys, ADigitRatesTheSelectedItemsAsOneUndoStep)
{
    select(2);
    window->centralWidget()->setFocus();
    QTest::keyClick(window.get(), Qt::Key_3);
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::setRating}));
    const std::vector<BrowserItem> &items = window->controllers().document().session()->items();
    EXPECT_EQ(items[0].rating, 3);
    EXPECT_EQ(items[1].rating, 3);
    EXPECT_EQ(items[2].rating, 0);
    EXPECT_EQ(window->controllers().status().statusText(), QStringLiteral("Set 2 items to 3 stars"));
    // A single undo() takes the rating back. The list is then fetched anew instead of read through
    // the reference taken before the undo.
    window->undoManager().undo();
    EXPECT_EQ(window->controllers().document().session()->items()[0].rating, 0);
}

TEST_F(MainWindowKeys, TabTogglesBothPanelsAndControlDeleteReachesASheetsField)
{
    QTest::keyClick(window.get(), Qt::Key_Tab);
    EXPECT_FALSE(window->isNavigationSidebarVisible());
    EXPECT_FALSE(window->isMetadataVisible());

    int trashed = 0;
    // The strongest rival for the key: an application-wide shortcut on the same combination, which
    // stays eligible while another window of the program is active. Had it won, trashed would be 1
    // and the text unchanged.
    auto *trash = new QAction(window.get());
    trash->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    trash->setShortcutContext(Qt::ApplicationShortcut);
    window->addAction(trash);
    QObject::connect(trash, &QAction::triggered, [&] { ++trashed; });

    // Lives on the stack and is declared after the window became active, so it goes away before
    // its parent and takes the field and layout with it.
    QDialog sheet(window.get());
    sheet.setWindowModality(Qt::WindowModal);
    auto *field = new QLineEdit(QStringLiteral("Holiday photos"), &sheet);
    (new QVBoxLayout(&sheet))->addWidget(field);
    // Unlike exec(), open() returns at once, so the test can go on sending keys while the sheet is
    // up.
    sheet.open();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    field->setFocus();
    // Puts the cursor at the end without selecting, so the key deletes the word before it and
    // leaves the space: "Holiday photos" becomes "Holiday ".
    field->end(false);
    QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("Holiday "));
    EXPECT_EQ(trashed, 0);
    // With the sheet up, Tab is the sheet's and leaves the panels alone.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_FALSE(window->isNavigationSidebarVisible());
    // The one entry is the first Tab, sent before the sheet opened; neither key typed in the sheet
    // reached the performer.
    EXPECT_EQ(performed.size(), 1u);
}

// Asks decideMainWindowKey directly, without focus or event delivery, so modifiers and input
// states can be combined freely.
TEST_F(MainWindowKeys, DecisionsForTheWindowItself)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        MainWindowTextInput input;
        // Whether items are selected. Digits need it, since there would be nothing to rate; the
        // Delete rows expect a decision without it.
        bool selection;
        Kind expected;
    };
    using In = MainWindowTextInput;
    for (const Case &c : {
             // Rows mostly differ from a neighbour in one respect. With a selection 0 and 5 rate,
             // while 6 passes as out of range. The keypad modifier is ignored for the digit 3 but
             // makes Ctrl+W pass. Ctrl+Backspace is left to a text field, with or without a
             // selection, while plain Backspace there just passes.
             Case{Qt::Key_Tab, Qt::NoModifier, In::text, false, Kind::leaveToField},
             Case{Qt::Key_Delete, Qt::NoModifier, In::none, false, Kind::deleteSelection},
             Case{Qt::Key_Backspace, Qt::ControlModifier, In::none, false, Kind::deleteSelection},
             Case{Qt::Key_Backspace, Qt::ControlModifier, In::text, true, Kind::leaveToField},
             Case{Qt::Key_Backspace, Qt::ControlModifier, In::text, false, Kind::leaveToField},
             Case{Qt::Key_Backspace, Qt::NoModifier, In::text, false, Kind::pass},
             Case{Qt::Key_PageUp, Qt::ShiftModifier, In::none, false, Kind::moveSelection},
             Case{Qt::Key_PageUp, Qt::ShiftModifier, In::searchEditor, false, Kind::pass},
             Case{Qt::Key_W, Qt::ControlModifier, In::none, false, Kind::closeKeyWindow},
             Case{Qt::Key_W, Qt::ControlModifier | Qt::KeypadModifier, In::none, false, Kind::pass},
             Case{Qt::Key_A, Qt::ControlModifier, In::none, false, Kind::selectAll},
             Case{Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, In::none, false, Kind::pass},
             Case{Qt::Key_A, Qt::ControlModifier, In::text, false, Kind::pass},
             Case{Qt::Key_Space, Qt::NoModifier, In::none, false, Kind::cycleViewMode},
             Case{Qt::Key_Space, Qt::ShiftModifier, In::none, false, Kind::pass},
             Case{Qt::Key_5, Qt::NoModifier, In::none, true, Kind::setRating},
             Case{Qt::Key_0, Qt::NoModifier, In::none, true, Kind::setRating},
             Case{Qt::Key_3, Qt::NoModifier, In::none, false, Kind::pass},
             Case{Qt::Key_3, Qt::KeypadModifier, In::none, true, Kind::setRating},
             Case{Qt::Key_6, Qt::NoModifier, In::none, true, Kind::pass},
             Case{Qt::Key_Home, Qt::ShiftModifier, In::none, false, Kind::moveToEdge},
             Case{Qt::Key_Up, Qt::ControlModifier, In::none, false, Kind::pass},
         }) {
        MainWindowKeyInput input{c.key, c.modifiers, c.input, c.selection};
        // A failed row does not stop the loop, so the key and modifiers are printed as numbers to
        // tell which one it was.
        EXPECT_EQ(decideMainWindowKey(input).kind, c.expected) << c.key << " " << int(c.modifiers);
    }
}

// The filter sits on the application and sees the keys of other windows too, so it has to last
// exactly as long as its window is open.
TEST_F(MainWindowKeys, TheFilterGoesWithTheWindow)
{
    EXPECT_TRUE(window->isKeyFilterInstalled());
    // A minimised window is still open and keeps its filter; closing is what ends it.
    window->showMinimized();
    EXPECT_TRUE(window->isKeyFilterInstalled()) << "minimising stops nothing";
    window->close();
    // Gives work queued by the close a chance to run before the check.
    QApplication::processEvents();
    EXPECT_FALSE(window->isKeyFilterInstalled());
}

} // namespace
} // namespace pondlark
