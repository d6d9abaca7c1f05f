// The program as a user meets it, for the end-to-end tests: the window manager, the command router
// and the menu bar wired as the program wires them, one catalog window, and the ways a user acts on
// them (a menu item by its titles, a file panel answered with a path, a key). On a failure every
// shown window is photographed into the screenshot folder.
#pragma once

#include "app/catalog/CatalogPackageFixture.h"
#include "support/RecordingAlertPresenter.h"
#include "support/Screenshots.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "commands/PondlarkAppCommands.h"
#include "document/CatalogDocumentController.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsChanges.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"
#include "shell/WindowManager.h"
#include "window/CatalogWindowChromeHost.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace pondlark::testing {

inline QString qpathOf(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// The shown file panel, once one shows.
inline QFileDialog *shownFilePanel()
{
    QFileDialog *shown = nullptr;
    waitUntil([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *panel = qobject_cast<QFileDialog *>(widget); panel && panel->isVisible())
                shown = panel;
        return shown != nullptr;
    });
    return shown;
}

// Types the path into the shown file panel and presses its Open, as a user would.
inline bool answerFilePanel(const QString &path)
{
    QFileDialog *panel = shownFilePanel();
    if (!panel)
        return false;
    const QPointer<QFileDialog> open(panel);
    auto *typed = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!typed)
        return false;
    typed->setText(path);
    // The panel's own Open, whichever dialog class it is.
    static_cast<QDialog *>(panel)->accept();
    return waitUntil([&] { return !open || !open->isVisible(); });
}

// The top-level window with the title, once one shows.
template <typename Window = QWidget>
Window *shownWindowTitled(const QString &title)
{
    Window *shown = nullptr;
    waitUntil([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible() && window->windowTitle() == title)
                shown = window;
        return shown != nullptr;
    });
    return shown;
}

// The push button of the window with the text.
inline QPushButton *buttonTitled(QWidget &window, const QString &text)
{
    for (QPushButton *button : window.findChildren<QPushButton *>())
        if (button->text() == text && button->isVisible())
            return button;
    return nullptr;
}

// Clicks the button once the window's state enables it; false when there is none or it stays off.
inline bool clickOnceEnabled(QAbstractButton *button)
{
    if (!button || !waitUntil([&] { return button->isEnabled(); }, std::chrono::seconds(20)))
        return false;
    button->click();
    QCoreApplication::processEvents();
    return true;
}

class EndToEndProgram : public ::testing::Test {
protected:
    EndToEndProgram()
    {
        windows.setMenuBarInstaller([this](QMainWindow &bar) { commands.installMenuBar(bar); });
        window = windows.openMainBrowserWindow();
        window->resize(1280, 800);
        window->show();
        bringForward();
    }

    void TearDown() override
    {
        if (HasFailure()) {
            // Beside the program in the build tree, unless the run names a folder.
            if (qEnvironmentVariableIsEmpty("PONDLARK_SCREENSHOT_DIR"))
                qputenv("PONDLARK_SCREENSHOT_DIR",
                        QFile::encodeName(QCoreApplication::applicationFilePath() + QStringLiteral("-screenshots")));
            const QString test = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
            int index = 0;
            for (QWidget *shown : QApplication::topLevelWidgets())
                if (shown->isVisible() && !qobject_cast<QMenu *>(shown))
                    screenshot(*shown, test + u'-' + QString::number(index++) + u'-' +
                                           QString::fromLatin1(shown->metaObject()->className()).section(u':', -1));
        }
        // Review and tool windows live in their presenters' tables: none outlives its test.
        for (QWidget *shown : QApplication::topLevelWidgets())
            if (shown->isVisible() && !qobject_cast<MainWindow *>(shown))
                shown->close();
        settleBackgroundWork();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The catalog window comes to the front, so that the menu bar acts on it.
    void bringForward()
    {
        window->raise();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        router.follow(window);
        QCoreApplication::processEvents();
    }

    // The menu bar's item under the menu's title; a submenu's item is named with its path.
    QAction *menuItem(const QString &menuTitle, const QString &title) const
    {
        for (QAction *top : window->menuBar()->actions()) {
            if (!top->menu() || top->menu()->title() != menuTitle)
                continue;
            for (QAction *action : top->menu()->actions())
                if (action->text() == title)
                    return action;
        }
        return nullptr;
    }

    // Chooses the menu item over the catalog window, once the window's state enables it; false
    // when it never is.
    bool choose(const QString &menuTitle, const QString &title)
    {
        bringForward();
        QAction *action = menuItem(menuTitle, title);
        if (!action) {
            ADD_FAILURE() << "no menu item " << menuTitle.toStdString() << " > " << title.toStdString();
            return false;
        }
        // The menus reread the window's record as they open.
        for (QAction *top : window->menuBar()->actions())
            if (top->menu() && top->menu()->title() == menuTitle)
                Q_EMIT top->menu()->aboutToShow();
        if (!waitUntil([&] { return action->isEnabled(); }, std::chrono::seconds(20))) {
            ADD_FAILURE() << menuTitle.toStdString() << " > " << title.toStdString() << " stays disabled";
            return false;
        }
        action->trigger();
        QCoreApplication::processEvents();
        return true;
    }

    // The menu item's enabling as the open menu shows it.
    bool enabled(const QString &menuTitle, const QString &title)
    {
        bringForward();
        for (QAction *top : window->menuBar()->actions())
            if (top->menu() && top->menu()->title() == menuTitle)
                Q_EMIT top->menu()->aboutToShow();
        settleBackgroundWork();
        QAction *action = menuItem(menuTitle, title);
        return action && action->isEnabled();
    }

    // The Edit menu's first item (Undo) or second (Redo), whose title names the step it takes.
    QString undoTitle(int position = 0)
    {
        bringForward();
        for (QAction *top : window->menuBar()->actions())
            if (top->menu() && top->menu()->title() == QStringLiteral("Edit")) {
                Q_EMIT top->menu()->aboutToShow();
                settleBackgroundWork();
                return top->menu()->actions().at(position)->text();
            }
        return {};
    }

    // Chooses Edit's Undo, whatever step its title names; the title it had.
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
            return !document().opening().openingCatalog() && !document().session()->items().empty() &&
                   !window->controllers().status().isWorking();
        });
        settleBackgroundWork();
        return ended;
    }

    // A small JPEG of one colour at the path.
    static void writePicture(const std::filesystem::path &path, QColor colour, QSize size = QSize(64, 48))
    {
        std::filesystem::create_directories(path.parent_path());
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        image.save(qpathOf(path), "JPEG");
    }

    // A catalog package beside the originals that names them, each where it is now (or was).
    std::filesystem::path writeCatalogOf(const std::vector<std::filesystem::path> &originals,
                                         const char *name = "Trip.plk")
    {
        CatalogDocument catalog;
        for (const std::filesystem::path &original : originals) {
            CatalogItem stored;
            stored.id = Uuid::random();
            stored.title = original.filename().string();
            stored.filePath = original.string();
            stored.subtitle = original.parent_path().string();
            stored.originalStatus = std::filesystem::exists(original) ? CatalogOriginalStatus::available
                                                                       : CatalogOriginalStatus::offline;
            catalog.items.push_back(std::move(stored));
        }
        const std::filesystem::path package = directory.path() / name;
        writePackage(package, catalog);
        return package;
    }

    CatalogDocumentController &document() { return window->controllers().document(); }
    const std::vector<BrowserItem> &items() { return document().session()->items(); }
    QString statusText() { return window->controllers().status().statusText(); }
    QString title() const { return displayedWindowTitle(*window); }
    const BrowserItem *itemTitled(const QString &itemTitle)
    {
        for (const BrowserItem &item : items())
            if (item.title == itemTitle)
                return &item;
        return nullptr;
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
        CatalogBrowserModel &browser = window->controllers().browser();
        browser.selection().setSelectedItemIDs(ids);
        if (first)
            browser.selection().setSelectedItemID(*first);
        settleBackgroundWork();
    }

    // A key pressed over the window's content, where the browser's keys are read.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        bringForward();
        window->centralWidget()->setFocus();
        QTest::keyClick(window, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }

    TemporaryDirectory directory;
    RecordingAlerts alerts;
    QTemporaryDir settingsFolder;
    UserDefaults defaults{settingsFolder.filePath(QStringLiteral("defaults.ini"))};
    UserDefaultsChanges settings{defaults};
    WindowManager windows{nullptr, &defaults};
    CommandRouter router;
    PondlarkAppCommands commands{windows, router, settings};
    MainWindow *window = nullptr;
};

} // namespace pondlark::testing
