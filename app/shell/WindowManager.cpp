// Opening, numbering and placing browser windows, and the settings window.
#include "shell/WindowManager.h"

#include "platform/UserDefaults.h"
#include "settings/views/SettingsView.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QScreen>

#include <algorithm>

namespace pondlark {

namespace {

// The frame of the browser window closed last, with its maximised or full-screen state, in the
// form QWidget::saveGeometry writes.
const QString browserWindowFrameKey = QStringLiteral("mainBrowserWindowFrame");

} // namespace

WindowManager::WindowManager(QObject *parent, UserDefaults *defaults) : QObject(parent), defaults_(defaults) {}

WindowManager::~WindowManager()
{
    const QList<MainWindow *> open = windows();
    // A quit ends the program with its windows still open; the newest one's frame is the one the
    // next start shows.
    if (!open.isEmpty())
        rememberFrame(*open.last());
    entries_.clear();
    qDeleteAll(open);
    delete settingsWindow_.data();
}

MainWindow *WindowManager::openMainBrowserWindow()
{
    return openBrowserWindow(mainBrowserWindowGroup, std::nullopt);
}

void WindowManager::openWindow(const QString &windowGroup, const PondlarkWindowRequest &request)
{
    openBrowserWindow(windowGroup, request);
}

MainWindow *WindowManager::restoreCommandWindow(const QByteArray &storedRequest)
{
    std::optional<PondlarkWindowRequest> request;
    try {
        request = decodeWindowRequest(storedRequest);
    } catch (const WindowRequestDecodingError &) {
        request.reset();
    }
    return openBrowserWindow(mainBrowserCommandWindowGroup, request);
}

MainWindow *WindowManager::openBrowserWindow(const QString &windowGroup,
                                                const std::optional<PondlarkWindowRequest> &request)
{
    MainWindow::Context context;
    context.defaults = &defaults();
    context.dispatcher = &dispatcher_;
    context.opener = this;
    if (windowGroup == mainBrowserCommandWindowGroup && request)
        context.initialCommand = request->command;
    auto *window = new MainWindow(std::move(context));
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (menuBarInstaller_)
        menuBarInstaller_(*window);

    // Each new window steps down and right from the newest one still open. The first takes the
    // frame the last window had, maximised when that one was: the windows of a scene are put back
    // as they were left, and Linux keeps no frames for the program.
    const QList<MainWindow *> open = windows();
    if (!open.isEmpty()) {
        const QPoint from = open.last()->pos();
        window->move(from + QPoint(24, 24));
    } else if (const std::optional<QString> frame = defaults().stringValue(browserWindowFrameKey)) {
        window->restoreGeometry(QByteArray::fromBase64(frame->toLatin1()));
    }
    entries_.append(Entry{window, nextNumber_++, windowGroup,
                          windowGroup == mainBrowserCommandWindowGroup ? request : std::nullopt});
    connect(window, &QObject::destroyed, this, [this] {
        entries_.removeIf([](const Entry &each) { return each.window.isNull(); });
    });
    connect(window, &MainWindow::windowClosed, this, [this, window] {
        rememberFrame(*window);
        for (const Entry &each : entries_) {
            if (each.window && each.window != window && each.window->isVisible())
                return;
        }
        Q_EMIT lastWindowClosed();
    });
    window->show();
    Q_EMIT windowOpened(window);
    return window;
}

MainWindow *WindowManager::bringBrowserWindowForward()
{
    const QList<MainWindow *> open = windows();
    if (open.isEmpty())
        return openMainBrowserWindow();
    MainWindow *window = open.last();
    for (MainWindow *each : open)
        if (each->isActiveWindow())
            window = each;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QList<MainWindow *> WindowManager::windows() const
{
    QList<MainWindow *> open;
    for (const Entry &each : entries_)
        if (each.window)
            open.append(each.window.data());
    return open;
}

const WindowManager::Entry *WindowManager::entry(const MainWindow *window) const
{
    for (const Entry &each : entries_)
        if (each.window == window)
            return &each;
    return nullptr;
}

std::optional<int> WindowManager::windowNumber(const MainWindow *window) const
{
    const Entry *found = entry(window);
    return found ? std::optional<int>(found->number) : std::nullopt;
}

QString WindowManager::windowGroup(const MainWindow *window) const
{
    const Entry *found = entry(window);
    return found ? found->group : QString();
}

std::optional<PondlarkWindowRequest> WindowManager::request(const MainWindow *window) const
{
    const Entry *found = entry(window);
    return found ? found->request : std::nullopt;
}

QWidget &WindowManager::showSettingsWindow()
{
    if (!settingsWindow_) {
        auto *view = new SettingsView(defaults());
        view->setWindowTitle(QStringLiteral("Settings"));
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        settingsWindow_ = view;
    }
    // Over the window it was asked from, each time it opens: a new window the window system
    // places itself lands in a corner of the screen, away from where the user works.
    QWidget *over = QApplication::activeWindow();
    if (!over || over == settingsWindow_) {
        const QList<MainWindow *> open = windows();
        over = open.isEmpty() ? nullptr : open.back();
    }
    if (over && !settingsWindow_->isVisible()) {
        QRect frame(QPoint(), settingsWindow_->size());
        frame.moveCenter(over->frameGeometry().center());
        if (const QScreen *screen = over->screen()) {
            const QRect room = screen->availableGeometry();
            frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width())));
            frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height())));
        }
        settingsWindow_->move(frame.topLeft());
    }
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
    return *settingsWindow_;
}

UserDefaults &WindowManager::defaults() const
{
    return defaults_ ? *defaults_ : UserDefaults::shared();
}

void WindowManager::rememberFrame(const MainWindow &window)
{
    defaults().setString(browserWindowFrameKey, QString::fromLatin1(window.saveGeometry().toBase64()));
}

} // namespace pondlark
