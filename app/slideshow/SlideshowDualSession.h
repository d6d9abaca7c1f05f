// A presenter session across two displays: the audience display and the floating control panel
// that the presenter keeps in front of the window.
#pragma once

#include <QPointer>
#include <QWidget>

namespace pondlark {

class SlideshowDualSession {
public:
    // The floating control panel, while it is up.
    QPointer<QWidget> hud;
};

} // namespace pondlark
