// The pieces of one show across two displays: the presenter's model, the two displays, the
// catalog window that stays the presenter's view, the floating control panel and the screen
// watch. The presenter owns it while the show runs and takes it apart when the show ends.
#pragma once

#include "slideshow/PresenterDisplay.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pondlark {

class PresenterSessionModel;
class ScreenObserver;

class PresenterDualDisplaySession {
public:
    PresenterDualDisplaySession();
    ~PresenterDualDisplaySession();
    PresenterDualDisplaySession(const PresenterDualDisplaySession &) = delete;
    PresenterDualDisplaySession &operator=(const PresenterDualDisplaySession &) = delete;

    std::unique_ptr<PresenterSessionModel> model;
    PresenterDisplay audience;
    PresenterDisplay presenterDisplay;
    // The catalog window that was active when the show started; it gets the keyboard back.
    QPointer<QWidget> presenterWindow;
    // Told once when the session ends, with a message when the end was forced.
    std::function<void(std::optional<QString> message)> onEnded;
    // The floating control panel, while it is up.
    QPointer<QWidget> hud;
    std::unique_ptr<ScreenObserver> screenObserver;
};

} // namespace pondlark
