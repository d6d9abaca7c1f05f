// The menu bar of every browser window. The actions are made once and shared by every window's
// bar; the items ask the command router for the focused window's record when they run, and the
// window-level commands open a new window when no window takes them.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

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

    // File, Edit, View, Window and Help, in that order.
    void installMenuBar(QMainWindow &window);

    // The items, by their titles, for the window-level commands and tests.
    QAction *action(const QString &title) const;
    // Their titles carry the name of the step they run.
    QAction *undoAction() const { return undo_; }
    QAction *redoAction() const { return redo_; }
    // Fills an Open Recent menu from the stored list: the catalogs, a rule and "Clear Menu", or the
    // disabled "No Recent Catalogs".
    void fillOpenRecentMenu(QMenu &menu);

    void newWindow();
    void newCatalog();
    void openCatalog(bool iViewCatalog);
    // The focused window's openCatalogIfAvailable when it takes the URL, else a command window.
    void openCatalogURL(const QUrl &url, const std::function<bool(const QUrl &)> &openCatalogIfAvailable);
    void importMedia();
    void clearRecentCatalogs();

private:
    // shortcuts: a standard key gives every binding the desktop has for it.
    QAction *addAction(const QString &title, const QList<QKeySequence> &shortcuts, std::function<void()> run);
    void refreshAppearanceChecks();
    void refreshUndoItems();

    WindowManager &windows_;
    CommandRouter &router_;
    UserDefaults &defaults_;
    QList<QAction *> actions_;
    QActionGroup *appearance_ = nullptr;
    QAction *undo_ = nullptr;
    QAction *redo_ = nullptr;
    QList<QMenu *> recentMenus_;
};

} // namespace pondlark
