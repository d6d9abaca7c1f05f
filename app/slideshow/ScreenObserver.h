// Watches the screens: a screen plugged or unplugged, a new primary screen, a screen moved or
// resized. Changes come in bursts (an unplug moves the other screens too), so every burst gives
// one call, one turn of the event loop later. Main thread only.
#pragma once

#include <QObject>

#include <functional>

class QScreen;

namespace pondlark {

class ScreenObserver : public QObject {
    Q_OBJECT

public:
    explicit ScreenObserver(std::function<void()> onChange, QObject *parent = nullptr);

    // What every screen signal lands in; tests call it to stand for a change Xvfb cannot make.
    void noteChange();

private:
    void watch(QScreen *screen);

    std::function<void()> onChange_;
    bool pending_ = false;
};

} // namespace pondlark
