// A window's undo and redo: handlers registered against a target under an action name, grouped
// so that one user action undoes as one step. Registrations made while undoing become redo steps,
// those made while redoing become undo steps, so an undo and its handler's own registration form
// an unbounded chain. Main thread only.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace pondlark {

class UndoManager : public QObject {
    Q_OBJECT

public:
    explicit UndoManager(QObject *parent = nullptr);

    // Adds a handler to the open group, or to a new step of its own when no group is open.
    void registerUndo(const QObject *target, std::function<void()> handler);
    // Names the step being registered (or, while undoing, the redo step being made).
    void setActionName(const QString &name);
    void beginUndoGrouping();
    void endUndoGrouping();

    bool canUndo() const { return !undoSteps_.empty(); }
    bool canRedo() const { return !redoSteps_.empty(); }
    QString undoActionName() const { return undoSteps_.empty() ? QString() : undoSteps_.back().actionName; }
    QString redoActionName() const { return redoSteps_.empty() ? QString() : redoSteps_.back().actionName; }
    bool isUndoing() const { return mode_ == Mode::undoing; }
    bool isRedoing() const { return mode_ == Mode::redoing; }

    void undo();
    void redo();
    // Forgets every step, or those registered against the target.
    void removeAllActions();
    void removeAllActions(const QObject *target);

Q_SIGNALS:
    void changed();

private:
    struct Handler {
        const QObject *target = nullptr;
        std::function<void()> run;
    };
    struct Step {
        QString actionName;
        std::vector<Handler> handlers;
    };
    enum class Mode { normal, undoing, redoing };

    std::vector<Step> &registrationStack() { return mode_ == Mode::undoing ? redoSteps_ : undoSteps_; }
    Step &openStep();
    void run(std::vector<Step> &from, Mode mode);

    std::vector<Step> undoSteps_;
    std::vector<Step> redoSteps_;
    Mode mode_ = Mode::normal;
    int groupingLevel_ = 0;
    // The step the open group (or the running undo or redo) registers into.
    bool hasOpenStep_ = false;
};

} // namespace pondlark
