// How a click on the matrix reaches its commands. A filled cell acts when the button is released;
// an empty cell or a column header waits the platform's double-click interval first, because a
// double click there must change nothing, and acting on its first click would already have
// moved the selection into the empty cell.
#pragma once

#include "presentations/views/PresentationMatrixCommands.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace pondlark {

// The cell gestures by precedence: Ctrl with or without Shift, or Shift alone, extends; Ctrl alone
// toggles; no modifier is a plain click. Ctrl stands where other platforms put Command.
void dispatchMatrixCellClick(PresentationMatrixCommands &commands, const PresentationMatrixCell &cell,
                             Qt::KeyboardModifiers modifiers);

// No signals of its own: the waiting action is the whole of its state.
class PresentationMatrixDeferredClick : public QObject {
public:
    using Action = std::function<void()>;

    explicit PresentationMatrixDeferredClick(QObject *parent = nullptr);

    // Runs the action now, or, when deferred, after the double-click interval; a newer click
    // replaces one still waiting.
    void click(bool deferred, Action action);
    // Drops the click still waiting, then runs the double click's own action.
    void doubleClick(const Action &action);
    void cancel();
    bool isPending() const { return timer_.isActive(); }

private:
    QTimer timer_;
    Action pending_;
};

} // namespace pondlark
