/*
 * Sorts matrix clicks by modifier and holds back those that may turn into a double click; one
 * timer and one pending action carry the wait, so at most one click is waiting.
 */
#include "presentations/views/PresentationMatrixClicks.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace pondlark {

void dispatchMatrixCellClick(PresentationMatrixCommands &commands, const PresentationMatrixCell &cell,
                             Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::ShiftModifier))
        commands.handleModifiedCellClick(cell, PresentationMatrixClickMode::extend);
    else if (modifiers.testFlag(Qt::ControlModifier))
        commands.handleModifiedCellClick(cell, PresentationMatrixClickMode::toggle);
    else
        commands.handleCellClick(cell);
}

PresentationMatrixDeferredClick::PresentationMatrixDeferredClick(QObject *parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Emptied before it runs, so an action that starts a new click does not have that one
        // wiped afterwards.
        const Action action = std::exchange(pending_, {});
        if (action)
            action();
    });
}

void PresentationMatrixDeferredClick::click(bool deferred, Action action)
{
    // An immediate click also drops the waiting one, which would otherwise act after it.
    cancel();
    if (!deferred) {
        if (action)
            action();
        return;
    }
    pending_ = std::move(action);
    timer_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void PresentationMatrixDeferredClick::doubleClick(const Action &action)
{
    cancel();
    if (action)
        action();
}

void PresentationMatrixDeferredClick::cancel()
{
    timer_.stop();
    pending_ = {};
}

} // namespace pondlark
