// The program as a user meets it, for the end-to-end tests of originals, maintenance, families and
// legacy catalogs: the running program's one catalog window as a test fixture, with what these
// tests do over it (a menu item chosen once the window's state enables it, a file panel answered
// around the action that shows it, the Edit menu's Undo and Redo by the titles they show, the
// catalog's items by their titles). On a failure every shown window is photographed.
#pragma once

#include "support/RecordingAlertPresenter.h"
#include "support/RunningProgram.h"
#include "support/TemporaryDirectory.h"

#include "browser/WindowStatusModel.h"
#include "window/CatalogWindowChromeHost.h"

#include <QPushButton>
#include <QTest>

#include <functional>
#include <unordered_set>

namespace pondlark::testing {

inline QString qpathOf(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// Does what shows a file panel, answering it with the path as the user's choice; true once the
// panel was answered and has gone.
inline bool answering(const QString &path, const std::function<void()> &act)
{
    FilePanelAnswer answer(path);
    act();
    if (!waitUntil([&] { return answer.answered(); }, std::chrono::seconds(10)))
        return false;
    return waitUntil([] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QFileDialog *>(widget) && widget->isVisible())
                return false;
        return true;
    });
}

// The top-level window of the title and kind, once one shows.
template <typename Window = QWidget>
Window *shownWindowTitled(const QString &title)
{
    return qobject_cast<Window *>(windowTitled(title));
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
    void TearDown() override
    {
        // Review and tool windows live in their presenters' tables: none outlives a passing test.
        // After a failure they stay for the program's screenshot of every window.
        if (HasFailure())
            return;
        for (QWidget *shown : QApplication::topLevelWidgets())
            if (shown->isVisible() && !qobject_cast<MainWindow *>(shown))
                shown->close();
        settleBackgroundWork();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The catalog window comes to the front, so that the menu bar acts on it.
    void bringForward() { RunningProgram::focus(*window); }

    // Chooses the menu item over the catalog window, once the window's state enables it; false
    // when it never is.
    bool choose(const QString &menuTitle, const QString &title)
    {
        bringForward();
        QAction *action = program.menuItem(menuTitle, {title});
        if (action && !waitUntil([&] { return program.menuItem(menuTitle, {title})->isEnabled(); }, std::chrono::seconds(20)))
            ADD_FAILURE() << menuTitle.toStdString() << " > " << title.toStdString() << " stays disabled";
        return program.choose(menuTitle, title);
    }

    // The Edit menu's first item (Undo) or second (Redo), whose title names the step it takes.
    QString undoTitle(int position = 0)
    {
        bringForward();
        settleBackgroundWork();
        for (QMenu *menu : program.commands().menus())
            if (menu->title() == QStringLiteral("Edit")) {
                program.commands().refreshItems();
                Q_EMIT menu->aboutToShow();
                return menu->actions().at(position)->text();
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
        bool chosen = false;
        if (!answering(path, [&] { chosen = choose(QStringLiteral("File"), QStringLiteral("Open Catalog...")); }) || !chosen)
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

    // A picture at the path, its folder made first.
    static void writePicture(const std::filesystem::path &path, QColor colour, QSize size = QSize(64, 48))
    {
        std::filesystem::create_directories(path.parent_path());
        testing::writePicture(qpathOf(path), colour, size);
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
    RunningProgram program;
    MainWindow *window = &program.window();
};

} // namespace pondlark::testing
