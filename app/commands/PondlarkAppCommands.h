// The menu bar of every browser window. The menus and their actions are made once and shared by
// every window's bar; each item is enabled, checked and titled from the focused window's
// command-actions record and runs one of its closures, and the window-level commands open a new
// window when no window takes them.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "shell/PondlarkCommandActions.h"
#endif

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QMainWindow;
class QKeySequence;
class QMenu;

namespace pondlark {

class CommandRouter;
class UserDefaults;
class UserDefaultsChanges;
class WindowManager;

class PondlarkAppCommands : public QObject {
    Q_OBJECT

public:
    PondlarkAppCommands(WindowManager &windows, CommandRouter &router, UserDefaultsChanges &settings,
                        QObject *parent = nullptr);
    ~PondlarkAppCommands() override;

    // File, Edit, View, Find, Image, Presentations, Action, Metadata, Development, Window and Help.
    void installMenuBar(QMainWindow &window);
    // The shared menus, in the bar's order.
    const QList<QMenu *> &menus() const { return menus_; }

    // The first item of that title, for the window-level commands and tests.
    QAction *action(const QString &title) const;
    // Their titles carry the name of the step they run.
    QAction *undoAction() const { return undo_; }
    QAction *redoAction() const { return redo_; }
    // Fills an Open Recent menu from the stored list: the catalogs, a rule and "Clear Menu", or the
    // disabled "No Recent Catalogs".
    void fillOpenRecentMenu(QMenu &menu);

    // Every item's enabled state, checkmark, title and presence from the focused record and the
    // settings, at once. Changes of the record and the settings ask for it, coalesced.
    void refreshItems();

    void newWindow();
    void newCatalog();
    void openCatalog(bool iViewCatalog);
    // The focused window's openCatalogIfAvailable when it takes the URL, else a command window.
    void openCatalogURL(const QUrl &url, const std::function<bool(const QUrl &)> &openCatalogIfAvailable);
    void importMedia();
    void clearRecentCatalogs();
    // Stores the switch, empties the measurements and starts the report timer if none runs.
    void setPerformanceDiagnosticsEnabled(bool enabled);

    using Record = PondlarkCommandActions;
    // Whether an item can run for the record (none: no catalog window focused).
    using Enabling = std::function<bool(const Record *)>;
    // What the item does with the record current when it is chosen.
    using Run = std::function<void(const Record *)>;

private:
    struct Settings;
    // Brings the item's checkmark, title or presence up to date.
    using Update = std::function<void(QAction &, const Record *, const Settings &)>;
    struct Item {
        QAction *action = nullptr;
        Enabling enabled;
        Update update;
    };

    QAction *addItem(QMenu *menu, const QString &title, const QList<QKeySequence> &shortcuts, Enabling enabled,
                     Run run, Update update = {});
    QMenu *addMenu(const QString &title);
    void buildFileMenu();
    void buildEditMenu();
    void buildViewMenu();
    void buildFindMenu();
    void buildImageMenu();
    void buildPresentationsMenu();
    void buildActionMenu();
    void buildMetadataMenu();
    void buildDevelopmentMenu();
    void buildWindowMenu();
    void buildHelpMenu();
    void scheduleRefresh();
    // The focused text field, whose own cut, copy, paste and select-all the standard items run.
    QObject *focusedTextTarget() const;

    WindowManager &windows_;
    CommandRouter &router_;
    UserDefaults &defaults_;
    std::vector<Item> items_;
    QList<QMenu *> menus_;
    QActionGroup *appearance_ = nullptr;
    QAction *undo_ = nullptr;
    QAction *redo_ = nullptr;
    QMenu *recent_ = nullptr;
    // A submenu of the saved presentations, filled from the focused record when it opens; its
    // entries act through the record of the window they were built for.
    struct PresentationList {
        QMenu *menu = nullptr;
        std::function<void(const Uuid &)> Record::Actions::*run = nullptr;
        SavedSlideshowList built;
        std::shared_ptr<const Record::Actions> actions;
        bool isBuilt = false;
    };
    void fillPresentationList(PresentationList &list);
    PresentationList openPresentation_;
    PresentationList playPresentation_;
    QTimer refreshTimer_;
};

} // namespace pondlark
