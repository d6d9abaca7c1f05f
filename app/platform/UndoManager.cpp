// Undo and redo steps of a window.
#include "platform/UndoManager.h"

#include <algorithm>

namespace pondlark {

UndoManager::UndoManager(QObject *parent) : QObject(parent) {}

UndoManager::Step &UndoManager::openStep()
{
    std::vector<Step> &stack = registrationStack();
    if (!hasOpenStep_ || stack.empty()) {
        stack.push_back({});
        hasOpenStep_ = groupingLevel_ > 0 || mode_ != Mode::normal;
    }
    return stack.back();
}

void UndoManager::registerUndo(const QObject *target, std::function<void()> handler)
{
    // A new action in normal use makes the redo steps meaningless.
    if (mode_ == Mode::normal)
        redoSteps_.clear();
    openStep().handlers.push_back({target, std::move(handler)});
    Q_EMIT changed();
}

void UndoManager::setActionName(const QString &name)
{
    std::vector<Step> &stack = registrationStack();
    if (!stack.empty())
        stack.back().actionName = name;
    Q_EMIT changed();
}

void UndoManager::beginUndoGrouping()
{
    if (groupingLevel_++ == 0 && mode_ == Mode::normal)
        hasOpenStep_ = false;
}

void UndoManager::endUndoGrouping()
{
    if (groupingLevel_ == 0)
        return;
    if (--groupingLevel_ == 0 && mode_ == Mode::normal)
        hasOpenStep_ = false;
}

void UndoManager::run(std::vector<Step> &from, Mode mode)
{
    if (from.empty() || mode_ != Mode::normal)
        return;
    Step step = std::move(from.back());
    from.pop_back();
    mode_ = mode;
    hasOpenStep_ = false;
    // The step's handlers, last registered first, register into one opposite step.
    for (auto handler = step.handlers.rbegin(); handler != step.handlers.rend(); ++handler)
        handler->run();
    std::vector<Step> &made = mode == Mode::undoing ? redoSteps_ : undoSteps_;
    if (hasOpenStep_ && !made.empty() && made.back().actionName.isEmpty())
        made.back().actionName = step.actionName;
    mode_ = Mode::normal;
    hasOpenStep_ = false;
    Q_EMIT changed();
}

void UndoManager::undo()
{
    run(undoSteps_, Mode::undoing);
}

void UndoManager::redo()
{
    // Registrations during a redo are undo steps, but must not clear the remaining redo steps.
    run(redoSteps_, Mode::redoing);
}

void UndoManager::removeAllActions()
{
    undoSteps_.clear();
    redoSteps_.clear();
    hasOpenStep_ = false;
    Q_EMIT changed();
}

void UndoManager::removeAllActions(const QObject *target)
{
    for (std::vector<Step> *stack : {&undoSteps_, &redoSteps_}) {
        for (Step &step : *stack)
            std::erase_if(step.handlers, [target](const Handler &handler) { return handler.target == target; });
        std::erase_if(*stack, [](const Step &step) { return step.handlers.empty(); });
    }
    Q_EMIT changed();
}

} // namespace pondlark
