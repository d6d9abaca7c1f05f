// The application's windows: browser windows of the two window groups ("main-browser", and
// "main-browser-command" for windows that start by running a request's command), each with its
// number and request, and the one settings window. Owns the application's command dispatcher.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "document/PondlarkWindowCommand.h"
#endif

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QMainWindow;
class QWidget;

namespace pondlark {

class MainWindow;
class UserDefaults;

class WindowManager : public QObject, public WindowOpener {
    Q_OBJECT

public:
    // The settings its windows read and write, and where it keeps the window frame; none: the
    // program's own.
    explicit WindowManager(QObject *parent = nullptr, UserDefaults *defaults = nullptr);
    ~WindowManager() override;

    PondlarkWindowCommandDispatcher &dispatcher() { return dispatcher_; }
    // Gives every browser window made from now on its menu bar.
    void setMenuBarInstaller(std::function<void(QMainWindow &)> installer) { menuBarInstaller_ = std::move(installer); }

    // A "main-browser" window with an empty catalog.
    MainWindow *openMainBrowserWindow();
    // A window of the group; a command window without a request opens like a plain one.
    MainWindow *openBrowserWindow(const QString &windowGroup, const std::optional<PondlarkWindowRequest> &request);
    void openWindow(const QString &windowGroup, const PondlarkWindowRequest &request) override;
    // A command window restored from the request's stored form; one that no longer decodes opens
    // with no command.
    MainWindow *restoreCommandWindow(const QByteArray &storedRequest);

    // A launch that names no files: the focused browser window, else the newest, comes forward
    // (restored when minimised); with none open, a new "main-browser" window.
    MainWindow *bringBrowserWindowForward();

    // The browser windows open now, oldest first.
    QList<MainWindow *> windows() const;
    std::optional<int> windowNumber(const MainWindow *window) const;
    QString windowGroup(const MainWindow *window) const;
    std::optional<PondlarkWindowRequest> request(const MainWindow *window) const;

    // The one settings window, made on first use and brought back afterwards.
    QWidget &showSettingsWindow();

Q_SIGNALS:
    void windowOpened(MainWindow *window);
    // The last open browser window accepted its close.
    void lastWindowClosed();

private:
    struct Entry {
        QPointer<MainWindow> window;
        int number = 0;
        QString group;
        std::optional<PondlarkWindowRequest> request;
    };
    const Entry *entry(const MainWindow *window) const;
    UserDefaults &defaults() const;
    void rememberFrame(const MainWindow &window);

    UserDefaults *defaults_ = nullptr;
    PondlarkWindowCommandDispatcher dispatcher_;
    std::function<void(QMainWindow &)> menuBarInstaller_;
    QList<Entry> entries_;
    int nextNumber_ = 1;
    QPointer<QWidget> settingsWindow_;
};

} // namespace pondlark
