// The program as it starts, for the end-to-end tests: the window manager, the command router and
// the menu bar over the first browser window, driven by menu titles, with a catalog of small
// generated pictures opened through File > Open Catalog's own panel. A failed test leaves a
// screenshot of every window it had open.
#pragma once

#include "app/catalog/CatalogPackageFixture.h"
#include "commands/PondlarkAppCommands.h"
#include "document/CatalogDocumentController.h"
#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "platform/UserDefaultsChanges.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"
#include "shell/WindowManager.h"
#include "window/MainStatusBarRegion.h"
#include "support/Screenshots.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace pondlark::testing {

// A JPEG of one colour with a darker square in a corner, so that each picture differs.
inline void writePicture(const QString &path, QColor colour, QSize size = {320, 240})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    for (int y = 0; y < size.height() / 3; ++y)
        for (int x = 0; x < size.width() / 3; ++x)
            image.setPixelColor(x, y, colour.darker(200));
    ASSERT_TRUE(image.save(path, "JPEG"));
}

// The first visible widget of the type whose text reads so, under the root.
template <class Widget> Widget *widgetReading(const QWidget &root, const QString &text)
{
    for (Widget *widget : root.findChildren<Widget *>())
        if (widget->text() == text && widget->isVisibleTo(root.window()))
            return widget;
    return nullptr;
}

// Answers the next file panel the program shows (a sheet, or a modal panel that runs its own
// loop) with the path, as the user's choice, once it is on screen.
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
                if (!shown)
                    return;
                // The user types the whole path into the name field and presses the panel's
                // button (Open, Save, Choose).
                auto *name = shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                if (name)
                    name->setText(path);
                else
                    shown->selectFile(path);
                // QFileDialog's own accept, which QDialog makes public.
                static_cast<QDialog *>(shown.data())->accept();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QString path_;
    QString title_;
    bool answered_ = false;
};

// Every text the window shows in a label now.
inline QStringList shownTexts(const QWidget &window)
{
    QStringList texts;
    for (const QLabel *label : window.findChildren<QLabel *>())
        if (label->isVisibleTo(&window) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// The visible top-level window of that title now, if any.
inline QWidget *windowTitledNow(const QString &title)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == title)
            return widget;
    return nullptr;
}

// The same, once one shows (none after a few seconds).
inline QWidget *windowTitled(const QString &title)
{
    QWidget *found = nullptr;
    waitUntil([&] { return (found = windowTitledNow(title)) != nullptr; }, std::chrono::seconds(10));
    return found;
}

// The status line at the foot of the browser window, as it is drawn.
inline QString statusLine(const QWidget &window)
{
    const auto *bar = window.findChild<MainStatusBarRegion *>();
    return bar ? bar->shownStatusLine() : QString();
}

class RunningProgram {
public:
    RunningProgram()
    {
        windows_.setMenuBarInstaller([this](QMainWindow &window) { commands_.installMenuBar(window); });
        window_ = windows_.openMainBrowserWindow();
        focus(*window_);
    }

    ~RunningProgram()
    {
        if (::testing::Test::HasFailure())
            screenshotEveryWindow();
        settleBackgroundWork();
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                widget->hide();
        for (MainWindow *window : windows_.windows())
            delete window;
        settleBackgroundWork();
    }

    MainWindow &window() { return *window_; }
    WindowManager &windows() { return windows_; }
    PondlarkAppCommands &commands() { return commands_; }
    CatalogDocumentController &document() { return window_->controllers().document(); }
    CatalogBrowserModel &browser() { return window_->controllers().browser(); }
    const QString &folder() const { return folderPath_; }
    QString path(const QString &name) const { return QDir(folderPath_).filePath(name); }

    // Makes the window the active one, as a click on it would, so that the menus act on it.
    static void focus(QWidget &window)
    {
        window.raise();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }, std::chrono::seconds(5)));
    }

    // The menu item by its menu's title and its own (an item of a submenu: the submenu's title
    // first), brought up to date with the focused window as a menu is when it opens.
    QAction *menuItem(const QString &menuTitle, const QStringList &itemPath)
    {
        commands_.refreshItems();
        QMenu *menu = nullptr;
        for (QMenu *each : commands_.menus())
            if (each->title() == menuTitle)
                menu = each;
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

    // Chooses the item as the user would; false (with a failure) when it is missing or disabled.
    bool choose(const QString &menuTitle, const QStringList &itemPath)
    {
        QAction *action = menuItem(menuTitle, itemPath);
        if (!action) {
            ADD_FAILURE() << "no menu item " << menuTitle.toStdString() << " > " << itemPath.join(" > ").toStdString();
            return false;
        }
        if (!action->isEnabled()) {
            ADD_FAILURE() << "disabled: " << menuTitle.toStdString() << " > " << itemPath.join(" > ").toStdString();
            return false;
        }
        action->trigger();
        QCoreApplication::processEvents();
        return true;
    }
    bool choose(const QString &menuTitle, const QString &item) { return choose(menuTitle, QStringList{item}); }

    // Writes a catalog of pictures, one of each colour, each with its thumbnail as an import
    // leaves it, and opens it through File > Open Catalog…; waits until its grid holds them all.
    void openCatalogOfPictures(const QString &name, const std::vector<QColor> &colours)
    {
        const QString package = path(name + QStringLiteral(".plk"));
        const std::filesystem::path thumbnails = CatalogPaths::thumbnailsDirectoryURL(package.toStdString());
        std::filesystem::create_directories(thumbnails);
        CatalogDocument catalog;
        for (std::size_t index = 0; index < colours.size(); ++index) {
            const QString file = QStringLiteral("picture%1.jpg").arg(index + 1);
            writePicture(path(file), colours[index]);
            CatalogItem item = storedItem(file.toStdString());
            item.filePath = path(file).toStdString();
            item.subtitle = folderPath_.toStdString();
            item.sortIndex = std::int64_t(index);
            item.thumbnailFilename = CatalogPaths::thumbnailFilename(item.id);
            writePicture(QString::fromStdString((thumbnails / *item.thumbnailFilename).string()), colours[index], {160, 120});
            catalog.items.push_back(std::move(item));
        }
        writePackage(package.toStdString(), catalog);
        openCatalog(package, colours.size());
    }

    // Opens the package through File > Open Catalog…; waits until its grid holds that many items.
    void openCatalog(const QString &package, std::size_t itemCount)
    {
        FilePanelAnswer answer(package);
        ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Open Catalog...")));
        ASSERT_TRUE(waitUntil([&] { return answer.answered(); }, std::chrono::seconds(10))) << "no file panel";
        ASSERT_TRUE(waitUntil([&] {
            return document().session()->items().size() == itemCount && !document().opening().openingCatalog();
        }, std::chrono::seconds(20))) << "the catalog did not open; windows: " << windowTitles().toStdString();
        settleBackgroundWork();
        focus(*window_);
    }

    // Selects every item through Edit > Select All Items.
    void selectAll()
    {
        ASSERT_TRUE(choose(QStringLiteral("Edit"), QStringLiteral("Select All Items")));
        ASSERT_TRUE(waitUntil([&] {
            return browser().selection().selectedItemIDs().size() == document().session()->items().size();
        }));
    }

    // The titles of the browser windows open now, for failure messages.
    QString windowTitles() const
    {
        QStringList titles;
        for (const MainWindow *window : windows_.windows())
            titles << window->windowTitle();
        return titles.join(QStringLiteral(", "));
    }

    static void screenshotEveryWindow()
    {
        const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString prefix = test ? QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name())
                                    : QStringLiteral("end-to-end");
        // Offscreen runs name no folder: beside the test program, as the display's tests have.
        if (qEnvironmentVariableIsEmpty("PONDLARK_SCREENSHOT_DIR"))
            qputenv("PONDLARK_SCREENSHOT_DIR",
                    QFile::encodeName(QCoreApplication::applicationFilePath() + QStringLiteral("-screenshots")));
        int index = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                screenshot(*widget, prefix + QStringLiteral("-failed-%1").arg(++index));
    }

private:
    QTemporaryDir folderHolder_;
    QString folderPath_ = QFileInfo(folderHolder_.path()).canonicalFilePath();
    // The program's own settings, as it runs them in a test host.
    WindowManager windows_;
    CommandRouter router_;
    PondlarkAppCommands commands_{windows_, router_, UserDefaultsChanges::shared()};
    MainWindow *window_ = nullptr;
};

} // namespace pondlark::testing
