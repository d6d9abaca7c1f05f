/*
 * Funnels Qt's screen signals into one queued callback: the first signal raises a flag, and later
 * ones return early until the queued call lowers it.
 */
#include "slideshow/ScreenObserver.h"

#include <QGuiApplication>
#include <QScreen>

namespace pondlark {

ScreenObserver::ScreenObserver(std::function<void()> onChange, QObject *parent)
    : QObject(parent), onChange_(std::move(onChange))
{
    auto *application = qGuiApp;
    connect(application, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        // The loop below covers the screens present at construction; a later one needs its own
        // geometry connection.
        watch(screen);
        noteChange();
    });
    connect(application, &QGuiApplication::screenRemoved, this, &ScreenObserver::noteChange);
    connect(application, &QGuiApplication::primaryScreenChanged, this, &ScreenObserver::noteChange);
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
}

void ScreenObserver::watch(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &ScreenObserver::noteChange);
}

void ScreenObserver::noteChange()
{
    if (pending_)
        return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before the callback runs, so a change noted inside onChange_ queues another
            // call.
            pending_ = false;
            if (onChange_)
                onChange_();
        },
        Qt::QueuedConnection);
}

} // namespace pondlark
