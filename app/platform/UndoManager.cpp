// Undo and redo steps of a window.
#include "platform/UndoManager.h"

#include <algorithm>
#include <utility>

namespace pondlark {

// Keeps two stacks of steps, one to undo and one to redo, and run() plays back the latest step of
// either. A registration goes to the back of the stack that the mode selects, and hasOpenStep_
// tells whether the step there still takes more. A step closes when the event loop comes round, at
// the bounds of an outermost group, around a run and on a removal; the next registration then
// pushes a new one.
UndoManager::UndoManager(QObject *parent) : QObject(parent) {}

UndoManager::Step &UndoManager::openStep()
{
    std::vector<Step> &stack = registrationStack();
    if (!hasOpenStep_ || stack.empty()) {
        stack.push_back({});
        hasOpenStep_ = true;
        // Registrations of one turn of the event loop belong together unless a group says more.
        if (mode_ == Mode::normal && groupingLevel_ == 0 && !closeIsQueued_) {
            closeIsQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // By the time this call arrives a group may be open, and its step has to stay
                    // whole; the end of that group closes it instead.
                    closeIsQueued_ = false;
                    if (mode_ == Mode::normal && groupingLevel_ == 0)
                        closeStep();
                },
                Qt::QueuedConnection);
        }
    }
    return stack.back();
}

void UndoManager::closeStep()
{
    hasOpenStep_ = false;
}

void UndoManager::registerUndo(const QObject *target, std::function<void()> handler)
{
    if (mode_ == Mode::normal)
        redoSteps_.clear();
    openStep().handlers.push_back({target, std::move(handler)});
    Q_EMIT changed();
}

void UndoManager::setActionName(const QString &name)
{
    std::vector<Step> &stack = registrationStack();
    // A name needs an open step, so it has to follow the first registerUndo(); set earlier, it is
    // dropped.
    if (!hasOpenStep_ || stack.empty())
        return;
    stack.back().actionName = name;
    Q_EMIT changed();
}

void UndoManager::beginUndoGrouping()
{
    // A command's group starts a step of its own, apart from what this turn registered before.
    if (groupingLevel_++ == 0 && mode_ == Mode::normal)
        closeStep();
}

void UndoManager::endUndoGrouping()
{
    if (groupingLevel_ == 0)
        return;
    if (--groupingLevel_ == 0 && mode_ == Mode::normal)
        closeStep();
}

void UndoManager::run(std::vector<Step> &from, Mode mode)
{
    if (mode_ != Mode::normal || groupingLevel_ > 0)
        return;
    // Were a step left open, the first handler to register would join an older step of the other
    // stack instead of starting its own.
    closeStep();
    if (from.empty())
        return;
    Step step = std::move(from.back());
    from.pop_back();
    mode_ = mode;
    for (auto handler = step.handlers.rbegin(); handler != step.handlers.rend(); ++handler)
        handler->run();
    std::vector<Step> &made = mode == Mode::undoing ? redoSteps_ : undoSteps_;
    // hasOpenStep_ is true here only when a handler registered something, so made.back() is this
    // run's step and not an older one. It inherits the name unless a handler gave it another.
    if (hasOpenStep_ && !made.empty() && made.back().actionName.isEmpty())
        made.back().actionName = step.actionName;
    mode_ = Mode::normal;
    closeStep();
    if (removesAllAfterRun_)
        removeNow(nullptr, true);
    for (const QObject *target : std::exchange(targetsToRemoveAfterRun_, {}))
        removeNow(target, false);
    removesAllAfterRun_ = false;
    Q_EMIT changed();
}

void UndoManager::undo()
{
    run(undoSteps_, Mode::undoing);
}

void UndoManager::redo()
{
    run(redoSteps_, Mode::redoing);
}

void UndoManager::removeAllActions()
{
    if (mode_ != Mode::normal) {
        removesAllAfterRun_ = true;
        return;
    }
    removeNow(nullptr, true);
    Q_EMIT changed();
}

void UndoManager::removeAllActions(const QObject *target)
{
    if (mode_ != Mode::normal) {
        targetsToRemoveAfterRun_.push_back(target);
        return;
    }
    removeNow(target, false);
    Q_EMIT changed();
}

void UndoManager::removeNow(const QObject *target, bool all)
{
    if (all) {
        undoSteps_.clear();
        redoSteps_.clear();
    } else {
        for (std::vector<Step> *stack : {&undoSteps_, &redoSteps_}) {
            for (Step &step : *stack)
                std::erase_if(step.handlers, [target](const Handler &handler) { return handler.target == target; });
            std::erase_if(*stack, [](const Step &step) { return step.handlers.empty(); });
        }
    }
    // The open step may just have been erased. With steps A and B, B open and losing its last
    // handler, the next registration would otherwise join A.
    closeStep();
}

} // namespace pondlark
