// The program as a user meets it, for the end-to-end tests: the window manager, the command router
// and the shared menu bar wired as at start-up, a browser window on screen, and the means to drive
// it through its menus, keys, panels and fields and to read what it shows. A RunningProgram is one
// such program (a test may start a second one); EndToEndProgram is the test fixture that runs one
// with its alerts recorded. Every visible window is saved as a screenshot when a test fails.
#pragma once

#include "app/catalog/CatalogPackageFixture.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "commands/PondlarkAppCommands.h"
#include "database/CatalogPaths.h"
#include "document/CatalogDocumentController.h"
#include "grid/BrowserRowContentViews.h"
#include "grid/MediaGridController.h"
#include "grid/MediaGridView.h"
#include "platform/UserDefaultsChanges.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"
#include "shell/WindowManager.h"
#include "sidebar/SidebarView.h"
#include "window/CatalogWindowChromeHost.h"
#include "window/MainStatusBarRegion.h"
#include "window/ToolbarSearchField.h"

#include "support/RecordingAlertPresenter.h"
#include "support/Screenshots.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark::testing {

inline QString pathText(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// A JPEG photograph of one colour with a darker band across its top, large enough for a real
// thumbnail; pictures of different colours differ, and each shows its colour at its centre.
inline void writePicture(const std::filesystem::path &path, QColor colour, QSize size = {320, 240})
{
    std::filesystem::create_directories(path.parent_path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width(), size.height() / 3, colour.darker(160));
    painter.end();
    ASSERT_TRUE(image.save(pathText(path), "JPEG", 90)) << path;
}

// The first visible widget of the type whose text reads so, under the root.
template <class Widget> Widget *widgetReading(const QWidget &root, const QString &text)
{
    for (Widget *widget : root.findChildren<Widget *>())
        if (widget->text() == text && widget->isVisibleTo(root.window()))
            return widget;
    return nullptr;
}

// Every text the window shows in a label now.
inline QStringList shownTexts(const QWidget &window)
{
    QStringList texts;
    for (const QLabel *label : window.findChildren<QLabel *>())
        if (label->isVisibleTo(&window) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// The visible top-level window of the type and that title now, if any.
template <class Window = QWidget> Window *windowTitledNow(const QString &title)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible() && window->windowTitle() == title)
            return window;
    return nullptr;
}

// The same, once one shows (none after a while).
template <class Window = QWidget>
Window *windowTitled(const QString &title, std::chrono::milliseconds timeout = eventTimeout)
{
    Window *found = nullptr;
    waitUntil([&] { return (found = windowTitledNow<Window>(title)) != nullptr; }, timeout);
    return found;
}

// Clicks the button once the window's state enables it; false when there is none or it stays off.
inline bool clickOnceEnabled(QAbstractButton *button)
{
    if (!button || !waitUntil([&] { return button->isEnabled(); }))
        return false;
    button->click();
    QCoreApplication::processEvents();
    return true;
}

// The user types into the panel's name field (a whole path, or several quoted names of the folder
// it shows) and presses its button (Open, Save, Choose).
inline bool typeIntoFilePanel(QFileDialog &panel, const QString &typed)
{
    auto *name = panel.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!name)
        return false;
    name->setText(typed);
    // QFileDialog's own accept, which QDialog makes public.
    static_cast<QDialog &>(panel).accept();
    return true;
}

// The file panel on screen, once one shows.
inline QFileDialog *shownFilePanel()
{
    QFileDialog *found = nullptr;
    waitUntil([&] {
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *panel = qobject_cast<QFileDialog *>(widget); panel && panel->isVisible())
                found = panel;
        return found != nullptr;
    });
    return found;
}

// Answers the file panel on screen with the path typed into it; true once it closed.
inline bool answerFilePanel(const QString &path)
{
    QFileDialog *panel = shownFilePanel();
    if (!panel) {
        ADD_FAILURE() << "no file panel";
        return false;
    }
    const QPointer<QFileDialog> shown(panel);
    if (!typeIntoFilePanel(*panel, path))
        return false;
    return waitUntil([&] { return !shown || !shown->isVisible(); });
}

// Chooses these files or folders of one folder in the panel on screen, as a user names several
// files at once.
inline bool answerFilePanel(const std::filesystem::path &folder, const QStringList &names)
{
    if (names.size() == 1)
        return answerFilePanel(pathText(folder / names.front().toStdString()));
    QFileDialog *panel = shownFilePanel();
    if (!panel) {
        ADD_FAILURE() << "no file panel";
        return false;
    }
    const QPointer<QFileDialog> shown(panel);
    panel->setDirectory(pathText(folder));
    QStringList quoted;
    for (const QString &name : names)
        quoted << u'"' + name + u'"';
    if (!typeIntoFilePanel(*panel, quoted.join(u' ')))
        return false;
    return waitUntil([&] { return !shown || !shown->isVisible(); });
}

// Answers the next file panel the program shows with the path, once it is on screen: for a panel
// that runs its own loop inside the click that opens it.
class FilePanelAnswer : public QObject {
public:
    explicit FilePanelAnswer(QString path) : path_(std::move(path)) { qApp->installEventFilter(this); }
    ~FilePanelAnswer() override { qApp->removeEventFilter(this); }
    bool answered() const { return answered_; }
    // The panel's title, as it was shown.
    const QString &title() const { return title_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *panel = qobject_cast<QFileDialog *>(watched);
        if (!panel || event->type() != QEvent::Show || answered_)
            return false;
        answered_ = true;
        title_ = panel->windowTitle();
        QPointer<QFileDialog> shown(panel);
        QMetaObject::invokeMethod(
            panel,
            [shown, path = path_] {
                if (shown)
                    typeIntoFilePanel(*shown, path);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QString path_;
    QString title_;
    bool answered_ = false;
};

// Does what shows a file panel, answering it with the path as the user's choice; true once the
// panel was answered and has gone.
inline bool answering(const QString &path, const std::function<void()> &act)
{
    FilePanelAnswer answer(path);
    act();
    if (!waitUntil([&] { return answer.answered(); }))
        return false;
    return waitUntil([] {
        for (QWidget *widget : QApplication::allWidgets())
            if (qobject_cast<QFileDialog *>(widget) && widget->isVisible())
                return false;
        return true;
    });
}

// Every visible window (menus aside), into the run's screenshot folder, else one beside the test
// program; each named by its test and its window's class.
inline void screenshotEveryWindow()
{
    if (qEnvironmentVariableIsEmpty("PONDLARK_SCREENSHOT_DIR"))
        qputenv("PONDLARK_SCREENSHOT_DIR",
                QFile::encodeName(QCoreApplication::applicationFilePath() + QStringLiteral("-screenshots")));
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString prefix = test ? QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name())
                                : QStringLiteral("end-to-end");
    int index = 0;
    for (QWidget *shown : QApplication::topLevelWidgets())
        if (shown->isVisible() && !qobject_cast<QMenu *>(shown))
            screenshot(*shown, prefix + u'-' + QString::number(++index) + u'-' +
                                   QString::fromLatin1(shown->metaObject()->className()).section(u':', -1));
    std::cerr << "Screenshots of " << index << " windows in "
              << qEnvironmentVariable("PONDLARK_SCREENSHOT_DIR").toStdString() << "\n";
}

class RunningProgram {
public:
    RunningProgram()
    {
        windows.setMenuBarInstaller([this](QMainWindow &bar) { commands.installMenuBar(bar); });
        window = windows.openMainBrowserWindow();
        window->resize(1280, 800);
        focus(*window);
    }

    ~RunningProgram()
    {
        if (::testing::Test::HasFailure())
            screenshotEveryWindow();
        settleBackgroundWork();
        // Review and tool windows live in their presenters' tables: none outlives its program.
        for (QWidget *shown : QApplication::topLevelWidgets())
            if (shown->isVisible() && !qobject_cast<MainWindow *>(shown))
                shown->close();
        for (QWidget *shown : QApplication::topLevelWidgets())
            if (shown->isVisible())
                shown->hide();
        for (MainWindow *each : windows.windows())
            delete each;
        settleBackgroundWork();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;

    // Makes the window the active one, as a click on it would, so that the menus act on it.
    void focus(QWidget &shown)
    {
        shown.show();
        shown.raise();
        shown.activateWindow();
        QApplication::setActiveWindow(&shown);
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &shown; }));
        // The router follows the focus itself; told again so that the menus read this window even
        // where the platform is slow to report the activation.
        router.follow(&shown);
        settle();
    }

    // A user works in the catalog window in front; the offscreen platform does not give the focus
    // back to the window once a panel over it closed, as a window manager does.
    void bringForward()
    {
        if (QApplication::activeWindow() != window)
            focus(*window);
        else
            router.follow(window);
    }

    // What the event loop and the pool still have to do after a step.
    static void settle() { settleBackgroundWork(); }

    // Chooses Quit once the program's event loop runs, then does what the user does while the
    // program asks; whether the loop then ended.
    ::testing::AssertionResult quits(const std::function<void()> &whileAsked = {})
    {
        QTimer::singleShot(0, [this, whileAsked] {
            choose(QStringLiteral("File"), QStringLiteral("Quit Pondlark"));
            if (whileAsked)
                whileAsked();
        });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        giveUp.start(eventTimeout);
        if (QApplication::exec() == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the program did not quit; status \"" << statusLine().toStdString()
                                             << "\"";
    }

    // A key pressed in the window, where its focus is.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        bringForward();
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(target, key, modifiers);
        settle();
    }

    // The menu item by its menu's title and its own (an item of a submenu: the submenu's title
    // first), brought up to date with the window as a menu is when it opens. A single title is
    // found in the submenus too ("File", "Trip.plk" of Open Recent).
    QAction *menuItem(const QString &menuTitle, const QStringList &itemPath)
    {
        bringForward();
        commands.refreshItems();
        QMenu *menu = nullptr;
        for (QAction *top : window->menuBar()->actions())
            if (top->menu() && top->menu()->title() == menuTitle)
                menu = top->menu();
        if (menu && itemPath.size() == 1) {
            Q_EMIT menu->aboutToShow();
            return findIn(*menu, itemPath.front());
        }
        for (qsizetype step = 0; menu && step < itemPath.size(); ++step) {
            Q_EMIT menu->aboutToShow();
            QAction *found = nullptr;
            for (QAction *action : menu->actions())
                if (action->isVisible() && action->text() == itemPath[step])
                    found = action;
            if (!found || step + 1 == itemPath.size())
                return found;
            menu = found->menu();
        }
        return nullptr;
    }
    QAction *menuItem(const QString &menuTitle, const QString &title) { return menuItem(menuTitle, QStringList{title}); }

    // Chooses the item as the user does: it has to be there, and enabled once the window's work
    // (the end of an import, a save) lets it be; false, with a failure, when it is not.
    bool choose(const QString &menuTitle, const QStringList &itemPath)
    {
        QAction *item = menuItem(menuTitle, itemPath);
        const std::string named = menuTitle.toStdString() + " > " + itemPath.join(QStringLiteral(" > ")).toStdString();
        if (!item) {
            ADD_FAILURE() << "no menu item " << named;
            return false;
        }
        if (!waitUntil([&] { return item->isEnabled(); })) {
            ADD_FAILURE() << named << " stays disabled; status \"" << statusLine().toStdString() << "\"";
            return false;
        }
        item->trigger();
        settle();
        return true;
    }
    bool choose(const QString &menuTitle, const QString &title) { return choose(menuTitle, QStringList{title}); }

    bool isEnabled(const QString &menuTitle, const QString &title)
    {
        QAction *item = menuItem(menuTitle, title);
        settle();
        return item && item->isEnabled();
    }

    // The Edit menu's first item (Undo) or second (Redo), whose title names the step it takes.
    QString undoTitle(int position = 0)
    {
        bringForward();
        for (QAction *top : window->menuBar()->actions())
            if (top->menu() && top->menu()->title() == QStringLiteral("Edit")) {
                Q_EMIT top->menu()->aboutToShow();
                settle();
                return top->menu()->actions().at(position)->text();
            }
        return {};
    }
    // Chooses Edit's Undo (Redo), whatever step its title names; the title it had.
    QString chooseUndo()
    {
        const QString shown = undoTitle();
        return choose(QStringLiteral("Edit"), shown) ? shown : QString();
    }
    QString chooseRedo()
    {
        const QString shown = undoTitle(1);
        return choose(QStringLiteral("Edit"), shown) ? shown : QString();
    }

    // Closes the window and opens a fresh one, as a program started anew shows.
    void startAfresh()
    {
        ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Close Window")));
        ASSERT_TRUE(waitUntil([&] { return windows.windows().isEmpty(); })) << "the window stays open";
        commands.action(QStringLiteral("New Window"))->trigger();
        ASSERT_EQ(windows.windows().size(), 1);
        window = windows.windows().front();
        focus(*window);
        EXPECT_EQ(window->emptyStateText(), QStringLiteral("No catalog loaded"));
    }

    // Photographs of these names in the shoot folder, each of its own colour.
    void writePhotos(const QStringList &names) const
    {
        for (qsizetype index = 0; index < names.size(); ++index)
            writePicture(shoot / names[index].toStdString(), QColor::fromHsv(int(index * 97 % 360), 160, 200));
    }

    // Imports these files of one folder through File > Import..., and waits for the import's summary.
    void importMedia(const std::filesystem::path &from, const QStringList &names)
    {
        ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Import...")));
        ASSERT_TRUE(answerFilePanel(from, names));
        ASSERT_TRUE(showsStatus([](const QString &text) { return text.startsWith(QStringLiteral("Imported ")); },
                                "the import's summary"));
    }

    // A catalog package in the test's folder that names the originals, each where it is now (or
    // was); with thumbnails, each picture's as an import leaves it.
    std::filesystem::path writeCatalogOf(const std::vector<std::filesystem::path> &originals,
                                         const std::string &name = "Trip.plk", bool withThumbnails = false) const
    {
        const std::filesystem::path package = folder / name;
        CatalogDocument catalog;
        for (const std::filesystem::path &original : originals) {
            CatalogItem stored = storedItem(original.filename().string());
            stored.filePath = original.string();
            stored.subtitle = original.parent_path().string();
            stored.sortIndex = std::int64_t(catalog.items.size());
            stored.originalStatus = std::filesystem::exists(original) ? CatalogOriginalStatus::available
                                                                       : CatalogOriginalStatus::offline;
            if (withThumbnails) {
                stored.thumbnailFilename = CatalogPaths::thumbnailFilename(stored.id);
                const QImage picture(pathText(original));
                const std::filesystem::path thumbnail =
                    CatalogPaths::thumbnailsDirectoryURL(package) / *stored.thumbnailFilename;
                std::filesystem::create_directories(thumbnail.parent_path());
                EXPECT_TRUE(picture.scaled(160, 120).save(pathText(thumbnail), "JPEG")) << thumbnail;
            }
            catalog.items.push_back(std::move(stored));
        }
        writePackage(package, catalog);
        return package;
    }

    // Writes a catalog of pictures, one of each colour, with their thumbnails, and opens it through
    // File > Open Catalog…; waits until its grid holds them all.
    void openCatalogOfPictures(const QString &name, const std::vector<QColor> &colours)
    {
        std::vector<std::filesystem::path> pictures;
        for (std::size_t index = 0; index < colours.size(); ++index) {
            pictures.push_back(folder / ("picture" + std::to_string(index + 1) + ".jpg"));
            writePicture(pictures.back(), colours[index]);
        }
        const std::filesystem::path package = writeCatalogOf(pictures, name.toStdString() + ".plk", true);
        ASSERT_TRUE(openCatalog(pathText(package))) << "windows: " << windowTitles().toStdString();
        ASSERT_EQ(items().size(), colours.size());
    }

    // File > Open Catalog… with the path typed into the panel; true once the window shows it.
    bool openCatalog(const QString &path)
    {
        if (!choose(QStringLiteral("File"), QStringLiteral("Open Catalog...")) || !answerFilePanel(path))
            return false;
        return finishOpening();
    }

    bool finishOpening()
    {
        // What the open starts after it (availability, previews) ends too: a command refuses
        // while the window works, as it would for a user who did not wait.
        const bool ended = waitUntil([&] {
            return !document().opening().openingCatalog() && !items().empty() &&
                   !window->controllers().status().isWorking();
        });
        settle();
        bringForward();
        return ended;
    }

    // Selects every item through Edit > Select All Items.
    void selectAll()
    {
        ASSERT_TRUE(choose(QStringLiteral("Edit"), QStringLiteral("Select All Items")));
        ASSERT_TRUE(waitUntil([&] { return browser().selection().selectedItemIDs().size() == items().size(); }));
    }

    // Selects the items the titles name, as clicks in the grid would.
    void select(const QStringList &titles)
    {
        std::unordered_set<Uuid> ids;
        std::optional<Uuid> first;
        for (const QString &each : titles)
            if (const BrowserItem *item = itemTitled(each)) {
                ids.insert(item->id);
                if (!first)
                    first = item->id;
            }
        browser().selection().setSelectedItemIDs(ids);
        if (first)
            browser().selection().setSelectedItemID(*first);
        settle();
    }

    // The window's grid of items, once it shows.
    MediaGridController *grid() const
    {
        for (QWidget *child : window->findChildren<QWidget *>()) {
            auto *host = dynamic_cast<BrowserRowContentView *>(child);
            if (host && host->isVisible() && host->collectionGrid())
                return &host->collectionGrid()->controller();
        }
        return nullptr;
    }

    // Clicks the grid's cell at that position, with the keys held; twice opens it.
    void clickItem(std::int64_t index, Qt::KeyboardModifiers modifiers = {}, bool twice = false)
    {
        bringForward();
        MediaGridController *shown = grid();
        ASSERT_NE(shown, nullptr) << "no grid";
        ASSERT_LT(index, shown->numberOfItems());
        QWidget *viewport = shown->collectionView()->viewport();
        const QPoint centre = shown->currentMetrics().itemFrame(index).center().toPoint();
        QTest::mouseClick(viewport, Qt::LeftButton, modifiers, centre);
        if (twice)
            QTest::mouseDClick(viewport, Qt::LeftButton, modifiers, centre);
        settle();
    }

    // The sidebar's row of that title, or -1.
    int sidebarRow(const QString &title) const
    {
        auto *list = part<QListView>(QStringLiteral("sidebarList"));
        if (!list)
            return -1;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (list->model()->index(row, 0).data().toString() == title)
                return row;
        return -1;
    }
    void clickSidebarRow(const QString &title)
    {
        bringForward();
        auto *list = part<QListView>(QStringLiteral("sidebarList"));
        ASSERT_NE(list, nullptr);
        const int row = sidebarRow(title);
        ASSERT_GE(row, 0) << "no sidebar row " << title.toStdString();
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        settle();
    }
    // Chooses the item of the menu a right click on the sidebar's row shows.
    void chooseInSidebarMenu(const QString &rowTitle, const QString &title)
    {
        bringForward();
        auto *sidebar = part<SidebarView>(QStringLiteral("sidebarView"));
        ASSERT_NE(sidebar, nullptr);
        const int row = sidebarRow(rowTitle);
        ASSERT_GE(row, 0) << "no sidebar row " << rowTitle.toStdString();
        const std::unique_ptr<QMenu> menu = sidebar->menuForRow(row, sidebar);
        ASSERT_TRUE(menu) << "no menu on " << rowTitle.toStdString();
        QAction *item = findIn(*menu, title);
        ASSERT_NE(item, nullptr) << "no item " << title.toStdString() << " on " << rowTitle.toStdString();
        ASSERT_TRUE(item->isEnabled()) << title.toStdString() << " is disabled";
        item->trigger();
        settle();
    }

    // Types a search into the toolbar's field and presses Return.
    void search(const QString &words)
    {
        bringForward();
        auto *field = window->findChild<ToolbarSearchField *>();
        ASSERT_NE(field, nullptr);
        QLineEdit *edit = field->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, words);
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
    }

    // A part of the window by its object name.
    template <typename Part = QWidget>
    Part *part(const QString &name) const
    {
        return window->findChild<Part *>(name);
    }

    // The window's parts redraw what they were told to show on the event loop's next turn, before
    // a user could read them: what the window shows is read once they did.
    static void drawPending() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

    MainStatusBarRegion *statusBar() const
    {
        drawPending();
        return window->findChild<MainStatusBarRegion *>();
    }
    // The whole line, as the label tells assistive technology; the label itself may cut it short.
    QString statusLine() const
    {
        const MainStatusBarRegion *bar = statusBar();
        return bar ? bar->statusLabel()->accessibleName() : QString();
    }
    QString countsText() const
    {
        const MainStatusBarRegion *bar = statusBar();
        return bar ? bar->countsLabel()->text() : QString();
    }

    // Waits until the status bar shows that text, for the duration of a real import or save.
    ::testing::AssertionResult showsCounts(const QString &expected)
    {
        if (waitUntil([&] { return countsText() == expected; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "counts read \"" << countsText().toStdString() << "\", not \""
                                             << expected.toStdString() << "\" (status \""
                                             << statusLine().toStdString() << "\")";
    }
    ::testing::AssertionResult showsStatus(const std::function<bool(const QString &)> &matches,
                                           const char *what)
    {
        if (waitUntil([&] { return matches(statusLine()); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "status read \"" << statusLine().toStdString() << "\", not " << what;
    }

    QString title() const
    {
        drawPending();
        return displayedWindowTitle(*window);
    }
    // The titles of the browser windows open now, for failure messages.
    QString windowTitles() const
    {
        QStringList titles;
        for (const MainWindow *each : windows.windows())
            titles << each->windowTitle();
        return titles.join(QStringLiteral(", "));
    }

    CatalogDocumentController &document() const { return window->controllers().document(); }
    CatalogBrowserModel &browser() const { return window->controllers().browser(); }
    const std::vector<BrowserItem> &items() const { return document().session()->items(); }
    const BrowserItem *itemTitled(const QString &itemTitle) const
    {
        for (const BrowserItem &item : items())
            if (item.title == itemTitle)
                return &item;
        return nullptr;
    }

    // A file of the test's folder.
    QString path(const QString &name) const { return pathText(folder / name.toStdString()); }

    TemporaryDirectory folder;
    // Where the test's media are.
    const std::filesystem::path shoot = folder / "Shoot";
    WindowManager windows;
    CommandRouter router;
    PondlarkAppCommands commands{windows, router, UserDefaultsChanges::shared()};
    MainWindow *window = nullptr;

private:
    // The menu's own item of that title before one of its submenus'.
    static QAction *findIn(QMenu &menu, const QString &title)
    {
        for (QAction *action : menu.actions())
            if (action->isVisible() && action->text() == title)
                return action;
        for (QAction *action : menu.actions())
            if (action->menu())
                if (QAction *inner = findIn(*action->menu(), title))
                    return inner;
        return nullptr;
    }
};

// Alerts are recorded and answered by the test, none blocks the run; they are recorded from
// before the program starts until after it ends.
struct RecordedAlerts {
    RecordingAlerts alerts;

    // Presses the button of that title on the alert the program shows, once it shows one, with
    // the text typed into its field first where one is given.
    void pressAlertButton(const QString &messageStart, const QString &button,
                          const std::optional<QString> &typed = std::nullopt)
    {
        ASSERT_TRUE(waitUntil([&] {
            return !alerts->shown.empty() && !alerts->shown.back().alert->answered &&
                   alerts->shown.back().content.messageText.startsWith(messageStart);
        })) << "no alert \""
            << messageStart.toStdString() << "\"";
        const qsizetype position = alerts->shown.back().content.buttonTitles.indexOf(button);
        ASSERT_GE(position, 0) << "no button " << button.toStdString();
        if (typed)
            alerts->answer(alertFirstButtonReturn + int(position), *typed);
        else
            alerts->answer(alertFirstButtonReturn + int(position));
        settleBackgroundWork();
    }
};

// A new presentation of the whole catalog through the Presentations menu's item, titled as the
// user types it into the program's question; it becomes the current one.
inline void newPresentation(RunningProgram &program, RecordingAlerts &alerts, const QString &item, const QString &title)
{
    program.selectAll();
    const std::size_t asked = alerts->shown.size();
    const std::size_t before = program.document().session()->savedSlideshows().size();
    ASSERT_TRUE(program.choose(QStringLiteral("Presentations"), item));
    ASSERT_EQ(alerts->shown.size(), asked + 1);
    alerts->answer(alertFirstButtonReturn, title);
    ASSERT_TRUE(waitUntil([&] { return program.document().session()->savedSlideshows().size() == before + 1; }));
    ASSERT_TRUE(waitUntil([&] {
        const QAction *play = program.menuItem(QStringLiteral("Presentations"), QStringLiteral("Play Current Presentation"));
        return play && play->isEnabled();
    })) << "the new presentation is not the current one";
}

// The test fixture: one program, started with the test, its alerts recorded.
class EndToEndProgram : public ::testing::Test, public RecordedAlerts, public RunningProgram {};

} // namespace pondlark::testing
