// The program as a user meets it, for the end-to-end tests: the window manager, the command router
// and the shared menu bar wired as at start-up, a browser window on screen, and the means to drive
// it through its menus, keys, panels and fields and to read what it shows. Every visible window is
// saved as a screenshot when a test fails.
#pragma once

#include "commands/PondlarkAppCommands.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindow.h"
#include "shell/WindowManager.h"
#include "platform/UserDefaultsChanges.h"
#include "grid/BrowserRowContentViews.h"
#include "grid/MediaGridController.h"
#include "grid/MediaGridView.h"
#include "sidebar/SidebarView.h"
#include "window/CatalogWindowChromeHost.h"
#include "window/MainStatusBarRegion.h"
#include "window/ToolbarSearchField.h"

#include "support/RecordingAlertPresenter.h"
#include "support/Screenshots.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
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
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace pondlark::testing {

// A JPEG photograph of one colour with a darker band, large enough for a real thumbnail.
inline void writePhoto(const std::filesystem::path &path, QColor colour, QSize size = {320, 240})
{
    std::filesystem::create_directories(path.parent_path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(0, size.height() / 3, size.width(), size.height() / 3, colour.darker(160));
    painter.end();
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "JPEG", 90)) << path;
}

inline QString pathText(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

class EndToEndProgram : public ::testing::Test {
public:
    EndToEndProgram()
    {
        windows.setMenuBarInstaller([this](QMainWindow &window) { commands.installMenuBar(window); });
    }

    void SetUp() override { window = openWindow(); }

    void TearDown() override
    {
        if (HasFailure())
            saveScreenshotsOfEveryWindow();
    }

    // A new browser window, shown and focused, with the menu bar following it.
    MainWindow *openWindow()
    {
        MainWindow *opened = windows.openMainBrowserWindow();
        focus(*opened);
        return opened;
    }

    void focus(QWidget &shown)
    {
        shown.show();
        shown.raise();
        shown.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&shown));
        // The router follows the focus itself; told again so that the menus read this window even
        // where the platform is slow to report the activation.
        router.follow(&shown);
        settle();
    }

    // A user works in the window in front; the offscreen platform does not give the focus back to
    // the window once a panel over it closed, as a window manager does.
    void bringForward()
    {
        if (QApplication::activeWindow() != window)
            focus(*window);
    }

    // A key pressed in the window, where its focus is.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        bringForward();
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(target, key, modifiers);
        settle();
    }

    // What the event loop and the pool still have to do after a step.
    static void settle() { settleBackgroundWork(); }

    // The item of that title in a menu of the bar, in a submenu as well ("File", "Open Recent"),
    // as the menu shows it when it opens.
    QAction *menuItem(const QString &menuTitle, const QString &title)
    {
        bringForward();
        for (QAction *menu : window->menuBar()->actions())
            if (menu->text() == menuTitle && menu->menu()) {
                Q_EMIT menu->menu()->aboutToShow();
                return findIn(*menu->menu(), title);
            }
        return nullptr;
    }

    // Chooses the menu item as a user does: it has to be there and enabled.
    void choose(const QString &menuTitle, const QString &title)
    {
        bringForward();
        QAction *item = menuItem(menuTitle, title);
        ASSERT_NE(item, nullptr) << "no item " << title.toStdString() << " in " << menuTitle.toStdString();
        // Work the window still does (the end of an import, a save) holds some items back a while.
        ASSERT_TRUE(waitUntil([&] { return item->isEnabled(); }, std::chrono::seconds(20)))
            << title.toStdString() << " stays disabled; status \"" << statusLine().toStdString() << "\"";
        item->trigger();
        settle();
    }

    bool isEnabled(const QString &menuTitle, const QString &title)
    {
        bringForward();
        QAction *item = menuItem(menuTitle, title);
        return item && item->isEnabled();
    }

    // The file panel on screen, once it shows.
    static QFileDialog *shownPanel(QFileDialog::AcceptMode mode)
    {
        QFileDialog *found = nullptr;
        waitUntil([&] {
            for (QWidget *widget : QApplication::allWidgets())
                if (auto *panel = qobject_cast<QFileDialog *>(widget);
                    panel && panel->isVisible() && panel->acceptMode() == mode)
                    found = panel;
            return found != nullptr;
        }, std::chrono::seconds(10));
        return found;
    }

    // Chooses these files or folders of one folder in the open panel, and presses its button.
    void answerOpenPanel(const std::filesystem::path &folder, const QStringList &names)
    {
        QFileDialog *panel = shownPanel(QFileDialog::AcceptOpen);
        ASSERT_NE(panel, nullptr) << "no open panel";
        panel->setDirectory(pathText(folder));
        QStringList quoted;
        for (const QString &name : names)
            quoted << u'"' + name + u'"';
        // Typed into the name field, as a user names several files at once.
        auto *nameField = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameField, nullptr);
        nameField->setText(names.size() == 1 ? names.front() : quoted.join(u' '));
        // The panel's own button runs accept.
        static_cast<QDialog *>(panel)->accept();
        settle();
    }

    // Names the file in the save panel, and presses Save.
    void answerSavePanel(const std::filesystem::path &path)
    {
        QFileDialog *panel = shownPanel(QFileDialog::AcceptSave);
        ASSERT_NE(panel, nullptr) << "no save panel";
        panel->setDirectory(pathText(path.parent_path()));
        auto *nameField = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameField, nullptr);
        nameField->setText(QString::fromStdString(path.filename().string()));
        // The panel's own button runs accept.
        static_cast<QDialog *>(panel)->accept();
        settle();
    }

    // Closes the window and opens a fresh one, as a program started anew shows.
    void startAfresh()
    {
        choose(QStringLiteral("File"), QStringLiteral("Close Window"));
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
            writePhoto(shoot / names[index].toStdString(), QColor::fromHsv(int(index * 97 % 360), 160, 200));
    }

    // Imports these files of one folder through File > Import..., and waits for the import's summary.
    void importMedia(const std::filesystem::path &from, const QStringList &names)
    {
        choose(QStringLiteral("File"), QStringLiteral("Import..."));
        answerOpenPanel(from, names);
        ASSERT_TRUE(showsStatus([](const QString &text) { return text.startsWith(QStringLiteral("Imported ")); },
                                "the import's summary"));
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

    // A part of the window by its object name.
    template <typename Part = QWidget>
    Part *part(const QString &name) const
    {
        return window->findChild<Part *>(name);
    }

    MainStatusBarRegion *statusBar() const { return window->findChild<MainStatusBarRegion *>(); }
    // The whole line, as the label tells assistive technology; the label itself may cut it short.
    QString statusLine() const { return statusBar() ? statusBar()->statusLabel()->accessibleName() : QString(); }
    QString countsText() const { return statusBar() ? statusBar()->countsLabel()->text() : QString(); }

    // Waits until the status bar shows that text, for the duration of a real import or save.
    ::testing::AssertionResult showsCounts(const QString &expected)
    {
        if (waitUntil([&] { return countsText() == expected; }, std::chrono::seconds(20)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "counts read \"" << countsText().toStdString() << "\", not \""
                                             << expected.toStdString() << "\" (status \""
                                             << statusLine().toStdString() << "\")";
    }
    ::testing::AssertionResult showsStatus(const std::function<bool(const QString &)> &matches,
                                           const char *what)
    {
        if (waitUntil([&] { return matches(statusLine()); }, std::chrono::seconds(20)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "status read \"" << statusLine().toStdString() << "\", not " << what;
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

    QString title() const { return displayedWindowTitle(*window); }

    // Presses the button of that title on the alert the program shows, once it shows one, with
    // the text typed into its field first where one is given.
    void pressAlertButton(const QString &messageStart, const QString &button,
                          const std::optional<QString> &typed = std::nullopt)
    {
        ASSERT_TRUE(waitUntil([&] {
            return !alerts->shown.empty() && !alerts->shown.back().alert->answered &&
                   alerts->shown.back().content.messageText.startsWith(messageStart);
        }, std::chrono::seconds(20)))
            << "no alert \"" << messageStart.toStdString() << "\"";
        const qsizetype position = alerts->shown.back().content.buttonTitles.indexOf(button);
        ASSERT_GE(position, 0) << "no button " << button.toStdString();
        if (typed)
            alerts->answer(alertFirstButtonReturn + int(position), *typed);
        else
            alerts->answer(alertFirstButtonReturn + int(position));
        settle();
    }

    // Into the build's screenshot folder where the run names one, else the temporary folder's.
    void saveScreenshotsOfEveryWindow() const
    {
        if (qEnvironmentVariableIsEmpty("PONDLARK_SCREENSHOT_DIR"))
            qputenv("PONDLARK_SCREENSHOT_DIR",
                    QFile::encodeName(QDir::temp().filePath(QStringLiteral("pondlark-endtoend-screenshots"))));
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString name = QString::fromUtf8(info->test_suite_name()) + u'.' + QString::fromUtf8(info->name());
        int index = 0;
        for (QWidget *shown : QApplication::topLevelWidgets())
            if (shown->isVisible())
                screenshot(*shown, name + u'-' + QString::number(index++));
        std::cerr << "Screenshots of " << index << " windows in "
                  << qEnvironmentVariable("PONDLARK_SCREENSHOT_DIR").toStdString() << "\n";
    }

    TemporaryDirectory folder;
    // Where the test's media are.
    const std::filesystem::path shoot = folder / "Shoot";
    // Alerts are recorded and answered by the test; none blocks the run.
    RecordingAlerts alerts;
    WindowManager windows;
    CommandRouter router;
    PondlarkAppCommands commands{windows, router, UserDefaultsChanges::shared()};
    MainWindow *window = nullptr;

private:
    static QAction *findIn(QMenu &menu, const QString &title)
    {
        for (QAction *action : menu.actions()) {
            if (action->text() == title)
                return action;
            if (action->menu())
                if (QAction *inner = findIn(*action->menu(), title))
                    return inner;
        }
        return nullptr;
    }
};

} // namespace pondlark::testing
