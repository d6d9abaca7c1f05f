#include "platform/WindowPresenters.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace pondlark {

void centreWindow(QWidget &window, bool keyScreen)
{
    const QWidget *key = keyScreen ? QApplication::activeWindow() : nullptr;
    QScreen *screen =
        key && key != &window && key->screen() ? key->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame, once the window has one; before it is shown that is its own size.
    const QRect visible = screen->availableGeometry();
    const QSize frame = window.frameGeometry().size();
    window.move(visible.center().x() - frame.width() / 2, visible.center().y() - frame.height() / 2);
}

} // namespace pondlark
