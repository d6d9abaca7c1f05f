/*
 * Places a window in the middle of a screen's usable area, brings it to the front, and makes the
 * callback that closes it later.
 */
#include "platform/WindowPresenters.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace pondlark {

void centreWindow(QWidget &window, bool keyScreen)
{
    // Null while another program has the focus, since Qt knows only this application's windows;
    // the primary screen then serves.
    const QWidget *key = keyScreen ? QApplication::activeWindow() : nullptr;
    QScreen *screen =
        key && key != &window && key->screen() ? key->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame, once the window has one; before it is shown that is its own size.
    const QRect visible = screen->availableGeometry();
    // On an area spanning 0 to 1919 with a frame 800 wide, x becomes 959 - 400 = 559.
    const QSize frame = window.frameGeometry().size();
    window.move(visible.center().x() - frame.width() / 2, visible.center().y() - frame.height() / 2);
}

void bringWindowForward(QWidget &window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

void presentWindow(QWidget &window, bool keyScreen)
{
    centreWindow(window, keyScreen);
    bringWindowForward(window);
}

std::function<void()> windowCloser(QWidget &window)
{
    return [weak = QPointer<QWidget>(&window)] {
        if (weak)
            weak->close();
    };
}

} // namespace pondlark
