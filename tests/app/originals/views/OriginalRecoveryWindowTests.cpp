// The Recover Missing Originals window over real folders: what is enabled in each state, what the
// entries show, the candidate menu, the ways it closes, and, in a catalog window, a recovery from
// the locate command to one Undo.
#include "originals/views/OriginalRecoveryDialog.h"
#include "originals/views/OriginalRecoveryPresenter.h"

#include "app/catalog/CatalogPackageFixture.h"
#include "app/import/ImportTestSupport.h"
#include "support/Screenshots.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogUndoCoordinator.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"
#include "window/PondlarkToolbar.h"
#include "window/ToolbarIconButton.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace pondlark {
namespace {

using testing::settleBackgroundWork;
using testing::waitUntil;

// The item carries the offline status from the start, whatever the path points to.
BrowserItem missingAt(const QString &path)
{
    BrowserItem item = testing::itemAt(path);
    item.originalStatus = BrowserItemOriginalStatus::offline;
    return item;
}

// Closes whatever a test left open, so that no window outlives its test.
struct OpenWindows {
    ~OpenWindows()
    {
        // Closing a window takes its presenter out of openPresenters(), so the pointers are copied
        // first; closing inside the loop over the map would change it while it is being walked.
        std::vector<OriginalRecoveryPresenter *> open;
        for (const auto &[id, presenter] : OriginalRecoveryPresenter::openPresenters())
            open.push_back(presenter);
        for (OriginalRecoveryPresenter *presenter : open)
            presenter->window()->close();
        settleBackgroundWork();
        // Deferred deletes normally wait for the event loop to regain control, which a test does
        // not give them, so they are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// A handle that owns nothing. The presenter belongs to its window's lifetime, so a Shown must not
// be used once the window has been closed and the deferred deletes have run.
struct Shown {
    OriginalRecoveryPresenter *presenter;
    OriginalRecoveryDialogModel &model() const { return *presenter->model(); }
    OriginalRecoveryDialog &dialog() const { return presenter->window()->dialog(); }
    void finish() const
    {
        // Waits for both kinds of background work, so it serves after a check, a search and an
        // apply alike. A timeout is recorded as a failure but returns from this helper only; the
        // calling test runs on.
        ASSERT_TRUE(waitUntil([&] { return !model().scanning() && !model().applying(); }));
    }
    // Rebuilds the style option the list would hand its delegate and asks for the row's geometry,
    // so a test can tell which parts a row shows without reading pixels. A part that is not shown
    // has a null rectangle.
    OriginalRecoveryRowDelegate::Layout layout(int row) const
    {
        QListView &list = dialog().list();
        const QModelIndex index = list.model()->index(row, 0);
        QStyleOptionViewItem option;
        option.initFrom(list.viewport());
        option.rect = list.visualRect(index);
        option.widget = &list;
        option.font = list.font();
        option.fontMetrics = QFontMetrics(option.font);
        return dialog().delegate().layout(option, model().rows().at(std::size_t(row)));
    }
    // True when the delegate is enabled and every row with candidates can be edited. Rows without
    // candidates have no menu to open and are skipped, so while there are no candidates the
    // delegate alone decides.
    bool rowsEnabled() const
    {
        if (!dialog().delegate().enabled())
            return false;
        QAbstractItemModel &rows = *dialog().list().model();
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (!model().rows()[std::size_t(row)].candidates.empty() &&
                !(rows.flags(rows.index(row, 0)) & Qt::ItemIsEditable))
                return false;
        }
        return true;
    }
    // Opens the row's candidate menu and chooses the option, as a click would.
    void pick(int row, int option) const
    {
        QListView &list = dialog().list();
        // The menu is the row's editor and exists only while the row is being edited, so it has to
        // be opened before it can be found by name.
        list.edit(list.model()->index(row, 0));
        auto *picker = list.findChild<QComboBox *>(QStringLiteral("candidate-picker"));
        ASSERT_NE(picker, nullptr);
        ASSERT_LT(option, picker->count());
        picker->setCurrentIndex(option);
        // Setting the index from code does not emit activated, which Qt reserves for a choice by
        // the user, so the signal is sent by hand.
        Q_EMIT picker->activated(option);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A pick ends the editing: the menu must be gone once its deferred delete has run.
        EXPECT_EQ(list.findChild<QComboBox *>(QStringLiteral("candidate-picker")), nullptr);
    }
};

Shown show(std::vector<BrowserItem> items, OriginalRecoveryDialogModel::ApplyHandler handler = {})
{
    return {OriginalRecoveryPresenter::show(std::move(items), std::move(handler))};
}

TEST(OriginalRecoveryWindowTests, WhatIsEnabledAndShownInEachState)
{
    OpenWindows cleanup;
    testing::TemporaryDirectory directory;
    const QString search = testing::qpath(directory / "search");
    for (const char *file : {"search/one.jpg", "search/a/two.jpg", "search/b/two.jpg"})
        testing::writeBytes(directory / file);
    // The rows stand for the three outcomes of a search: one.jpg has a single match, two.jpg has
    // two, and none.jpg has none. The row numbers below rely on this order.
    const std::vector<BrowserItem> items{missingAt("/gone/one.jpg"), missingAt("/gone/two.jpg"),
                                         missingAt("/gone/none.jpg")};
    int applied = 0;
    // The handler refuses every time by returning a message, and counts how often it was asked.
    const Shown shown = show(items, [&](const auto &) {
        ++applied;
        return std::optional<QString>(QStringLiteral("Wait for the current operation to finish, then apply these links."));
    });
    OriginalRecoveryWindow &window = *shown.presenter->window();
    EXPECT_EQ(window.objectName(), "original-recovery");
    EXPECT_EQ(window.windowTitle(), "Recover Missing Originals");
    EXPECT_EQ(window.size(), QSize(900, 650));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(shown.dialog().minimumSize(), QSize(820, 560));

    struct State {
        const char *name;
        bool idle;
        bool canApply;
    };
    // Idle and canApply come from the caller, while the spinner and the message are compared with
    // the live model. Cancel has to stay enabled in every state.
    const auto expectState = [&](const State &state) {
        SCOPED_TRACE(state.name);
        OriginalRecoveryDialog &dialog = shown.dialog();
        EXPECT_EQ(dialog.searchButton().isEnabled(), state.idle);
        EXPECT_EQ(dialog.recheckButton().isEnabled(), state.idle);
        EXPECT_EQ(dialog.spinner().isVisible(), shown.model().scanning());
        EXPECT_EQ(shown.rowsEnabled(), state.idle);
        EXPECT_EQ(dialog.applyButton().isEnabled(), state.canApply);
        EXPECT_TRUE(dialog.cancelButton().isEnabled());
        EXPECT_EQ(dialog.messageLabel().text(), shown.model().message());
    };

    // Read straight after show(), before any waiting, while the first check is still running. A
    // wait placed above this line would skip the state.
    expectState({"checking", false, false});
    EXPECT_EQ(shown.dialog().messageLabel().text(), "Checking originals…");
    shown.finish();
    expectState({"idle without a choice", true, false});
    EXPECT_EQ(shown.dialog().countLabel().text(), "0 of 3 selected");
    // All three originals are missing, yet no row says so before a folder has been searched.
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(shown.layout(row).notFound.isNull());

    // A cancelled folder panel is no search.
    shown.model().setFolderChooser([](OriginalRecoveryDialogModel::Answer answer) { answer(std::nullopt); });
    shown.dialog().searchButton().click();
    // The search button was clicked, but an empty answer from the chooser leaves the model as it
    // was.
    EXPECT_FALSE(shown.model().hasSearched());
    EXPECT_TRUE(shown.layout(2).notFound.isNull());

    // This chooser answers at once with the folder, so the click itself starts the search and the
    // searching state can be read on the next line.
    shown.model().setFolderChooser([&](OriginalRecoveryDialogModel::Answer answer) {
        answer(QUrl::fromLocalFile(search));
    });
    shown.dialog().searchButton().click();
    expectState({"searching", false, false});
    shown.finish();
    expectState({"idle with a choice", true, true});
    // The sole match of one.jpg is selected without a click, while the two equal matches of
    // two.jpg are left for the user.
    EXPECT_EQ(shown.dialog().countLabel().text(), "1 of 3 selected");
    struct Entry {
        bool notFound;
        bool picker;
        bool note;
    };
    // In row order: a menu alone for the single match, a menu with a note for the two matches, and
    // the not-found text alone for no match.
    const Entry entries[] = {{false, true, false}, {false, true, true}, {true, false, false}};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const OriginalRecoveryRowDelegate::Layout parts = shown.layout(row);
        EXPECT_EQ(!parts.notFound.isNull(), entries[row].notFound);
        EXPECT_EQ(!parts.picker.isNull(), entries[row].picker);
        EXPECT_EQ(!parts.note.isNull(), entries[row].note);
    }

    // The menu of the row with two candidates: a pick keeps the note and raises the count.
    QListView &list = shown.dialog().list();
    list.edit(list.model()->index(1, 0));
    auto *picker = list.findChild<QComboBox *>(QStringLiteral("candidate-picker"));
    ASSERT_NE(picker, nullptr);
    // The prompt takes the first place, followed by the two candidates.
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), "Choose a candidate…");
    EXPECT_EQ(picker->itemText(1), search + "/a/two.jpg");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Option 0 is the prompt, so option 2 is the second candidate, the one in folder b.
    shown.pick(1, 2);
    EXPECT_EQ(shown.model().rows()[1].selectedCandidate, QUrl::fromLocalFile(search + "/b/two.jpg"));
    EXPECT_EQ(shown.dialog().countLabel().text(), "2 of 3 selected");
    EXPECT_FALSE(shown.layout(1).note.isNull());

    // "Choose a candidate…" clears the choice of the row with one candidate.
    shown.pick(0, 0);
    // The count falls from two to one: only the pick in row 1 is left to apply.
    EXPECT_FALSE(shown.model().rows()[0].selectedCandidate);
    EXPECT_EQ(shown.dialog().countLabel().text(), "1 of 3 selected");

    // Return presses Apply Selected; a refusal keeps the window open and idle.
    QTest::keyClick(&shown.dialog(), Qt::Key_Return);
    // The key press has only started the apply; its outcome is not taken in until finish() has
    // waited.
    expectState({"applying", false, false});
    shown.finish();
    // One key press asks the handler exactly once.
    EXPECT_EQ(applied, 1);
    expectState({"refused", true, true});
    EXPECT_EQ(shown.dialog().messageLabel().text(),
              "Wait for the current operation to finish, then apply these links.");

    // A Recheck keeps the red text once a folder was searched.
    shown.dialog().recheckButton().click();
    shown.finish();
    EXPECT_FALSE(shown.layout(2).notFound.isNull());

    // Titles and paths are plain text, however they are spelled.
    EXPECT_EQ(shown.dialog().messageLabel().textFormat(), Qt::PlainText);
}

TEST(OriginalRecoveryWindowTests, EveryCommandOpensItsOwnWindowAndClosingForgetsIt)
{
    OpenWindows cleanup;
    testing::TemporaryDirectory directory;
    testing::writeBytes(directory / "here" / "kept.jpg");
    // This original exists on disk and is not marked offline, so its window has nothing to recover
    // and Apply stays disabled.
    BrowserItem available = testing::itemAt(testing::qpath(directory / "here" / "kept.jpg"));
    const Shown first = show({available});
    const Shown second = show({missingAt("/gone/a.jpg")});
    EXPECT_NE(first.presenter, second.presenter);
    EXPECT_NE(&first.model(), &second.model());
    // Both windows are registered at the same time; the second command neither reuses nor replaces
    // the first window.
    EXPECT_EQ(OriginalRecoveryPresenter::openPresenters().size(), 2u);
    first.finish();
    second.finish();
    EXPECT_EQ(first.model().message(), "All originals are available.");
    EXPECT_FALSE(first.dialog().applyButton().isEnabled());
    EXPECT_EQ(second.model().rows().size(), 1u);

    // Cancel closes its window only; the title bar's close during a search changes nothing after.
    const QPointer<OriginalRecoveryWindow> firstWindow = first.presenter->window();
    first.dialog().cancelButton().click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The QPointer turns null only when the window is destroyed, so this proves more than that it
    // was hidden.
    EXPECT_FALSE(firstWindow);
    EXPECT_EQ(OriginalRecoveryPresenter::openPresenters().size(), 1u);

    OriginalRecoveryDialogModel &model = second.model();
    // Nobody waits for this search, so the window is closed while it is still under way.
    model.searchFolder(QUrl::fromLocalFile(testing::qpath(directory.path())));
    // Taken after the search began, so the comparison below covers just what closing does to the
    // rows.
    const std::vector<OriginalRecoveryRow> before = model.rows();
    second.presenter->window()->close();
    EXPECT_TRUE(model.isClosed());
    // The model can still be read here because its deletion is deferred. After the deletes below
    // it must not be touched.
    EXPECT_EQ(model.rows(), before);
    EXPECT_TRUE(OriginalRecoveryPresenter::openPresenters().empty());
    settleBackgroundWork();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Checked again after the background work has ended: a late search result must not bring the
    // presenter back.
    EXPECT_TRUE(OriginalRecoveryPresenter::openPresenters().empty());
}

class OriginalRecoveryInACatalogWindow : public ::testing::Test {
protected:
    // Points the window at the fixture's own settings file, so a test neither reads nor changes
    // the settings of the machine it runs on.
    MainWindow::Context windowContext()
    {
        MainWindow::Context context;
        context.defaults = &defaults;
        return context;
    }
    CatalogDocumentController &document() { return window.controllers().document(); }
    // Looks the item up by id, since a recovery changes its file URL. With no match the test
    // fails, and a static empty item gives the reference something valid to refer to.
    const BrowserItem &item(const Uuid &id)
    {
        for (const BrowserItem &each : document().session()->items()) {
            if (each.id == id)
                return each;
        }
        static const BrowserItem none;
        ADD_FAILURE() << "no item";
        return none;
    }

    // Members are built in this order and destroyed in reverse. The settings need their folder and
    // the window keeps a pointer to the settings, so both must come before it; the cleanup,
    // declared first, runs last.
    OpenWindows cleanup;
    testing::TemporaryDirectory directory;
    QTemporaryDir defaultsFolder;
    UserDefaults defaults{defaultsFolder.filePath(QStringLiteral("defaults.ini"))};
    MainWindow window{windowContext()};
};

TEST_F(OriginalRecoveryInACatalogWindow, SearchPickApplyAndOneUndo)
{
    const std::string here = testing::qpath(directory / "here").toStdString();
    const std::string search = testing::qpath(directory / "search").toStdString();
    for (const char *file : {"here/kept.jpg", "here/also.jpg", "search/d1/IMG_0001.JPG", "search/d2/IMG_0001.JPG"})
        testing::writeBytes(directory / file);
    CatalogDocument catalog;
    // Two originals exist, two missing ones share a file name but come from different folders, and
    // the last has no match anywhere. The missing ones are items 2, 3 and 4, which the indexes
    // into the earlier items rely on.
    const std::pair<std::string, std::string> recorded[] = {{"kept.jpg", here + "/kept.jpg"},
                                                            {"also.jpg", here + "/also.jpg"},
                                                            {"IMG_0001.JPG", "/gone/cam1/IMG_0001.JPG"},
                                                            {"IMG_0001.JPG", "/gone/cam2/IMG_0001.JPG"},
                                                            {"beach.jpg", "/gone/trip/beach.jpg"}};
    for (const auto &[title, path] : recorded) {
        CatalogItem stored = testing::storedItem(title);
        stored.filePath = path;
        stored.subtitle = std::filesystem::path(path).parent_path().string();
        // The status is taken from the disk, so the files above must be written before this loop
        // runs.
        stored.originalStatus = std::filesystem::exists(path) ? CatalogOriginalStatus::available
                                                              : CatalogOriginalStatus::offline;
        catalog.items.push_back(std::move(stored));
    }
    const auto package = directory.path() / "Trip.plk";
    testing::writePackage(package, catalog);
    window.show();
    document().opening().openCatalog(QUrl::fromLocalFile(QString::fromStdString(package.string())));
    ASSERT_TRUE(waitUntil([&] { return document().session()->items().size() == 5; }));
    settleBackgroundWork();
    // A copy made before the recovery, against which both the apply and the undo are checked.
    const std::vector<BrowserItem> before = document().session()->items();

    // The toolbar's button, one of the three ways to the window's locate command.
    auto *toolbar = window.findChild<PondlarkToolbar *>();
    ASSERT_NE(toolbar, nullptr);
    ToolbarIconButton *locate = toolbar->iconButton(QStringLiteral("Relink Original Folder"));
    ASSERT_NE(locate, nullptr);
    // The button may become enabled some time after the catalog has loaded, and a click on a
    // disabled button would do nothing.
    ASSERT_TRUE(waitUntil([&] { return locate->isEnabled(); }));
    locate->click();
    ASSERT_EQ(OriginalRecoveryPresenter::openPresenters().size(), 1u);
    const Shown shown{OriginalRecoveryPresenter::openPresenters().begin()->second};
    shown.finish();
    // Only the three missing items of the five become rows.
    ASSERT_EQ(shown.model().rows().size(), 3u);

    shown.model().setFolderChooser([&](OriginalRecoveryDialogModel::Answer answer) {
        answer(QUrl::fromLocalFile(QString::fromStdString(search)));
    });
    shown.dialog().searchButton().click();
    shown.finish();
    // Both IMG_0001.JPG rows find the same two files, and neither d1 nor d2 resembles cam1 or
    // cam2, so nothing is selected for them; beach.jpg finds nothing at all.
    EXPECT_EQ(shown.model().selectedCount(), 0);
    // The two rows take different candidates, d1 and d2, so links applied to the wrong item would
    // show below.
    shown.pick(0, 1);
    shown.pick(1, 2);
    EXPECT_EQ(shown.dialog().countLabel().text(), "2 of 3 selected");
    const QImage image = testing::screenshot(*shown.presenter->window(), QStringLiteral("original-recovery"));
    EXPECT_TRUE(testing::drawsSomething(image));

    // The window may be destroyed during the wait, so it is watched through a QPointer, and hidden
    // or gone both count as closed. The handle above is not used after this.
    const QPointer<OriginalRecoveryWindow> recoveryWindow = shown.presenter->window();
    shown.dialog().applyButton().click();
    ASSERT_TRUE(waitUntil([&] { return !recoveryWindow || !recoveryWindow->isVisible(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(OriginalRecoveryPresenter::openPresenters().empty());

    const QString d1 = QString::fromStdString(search) + "/d1/IMG_0001.JPG";
    const QString d2 = QString::fromStdString(search) + "/d2/IMG_0001.JPG";
    EXPECT_EQ(item(before[2].id).fileURL, QUrl::fromLocalFile(d1));
    EXPECT_EQ(item(before[3].id).fileURL, QUrl::fromLocalFile(d2));
    EXPECT_EQ(item(before[2].id).originalStatus, BrowserItemOriginalStatus::available);
    EXPECT_EQ(item(before[3].id).originalStatus, BrowserItemOriginalStatus::available);
    // The row without a selection keeps its recorded link.
    EXPECT_EQ(item(before[4].id).fileURL, before[4].fileURL);

    UndoManager *undo = window.controllers().undo().manager();
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->canUndo());
    // A single step has to take back both links and both statuses; a second undo is never called.
    undo->undo();
    settleBackgroundWork();
    for (std::size_t index = 2; index < 4; ++index) {
        EXPECT_EQ(item(before[index].id).fileURL, before[index].fileURL);
        EXPECT_EQ(item(before[index].id).originalStatus, before[index].originalStatus);
    }
}

} // namespace
} // namespace pondlark
