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

    // Adds a handler to the step being formed. Outside an explicit group, the registrations made
    // before control returns to the event loop form one step; while undoing (redoing) they form
    // the one redo (undo) step of the step being run. A registration in normal use drops Redo.
    void registerUndo(const QObject *target, std::function<void()> handler);
    // Names the step being formed (or, while undoing, the redo step being made); without one,
    // nothing is named.
    void setActionName(const QString &name);
    // Nested groups form one step, closed by the outermost end.
    void beginUndoGrouping();
    void endUndoGrouping();

    bool canUndo() const { return !undoSteps_.empty(); }
    bool canRedo() const { return !redoSteps_.empty(); }
    QString undoActionName() const { return undoSteps_.empty() ? QString() : undoSteps_.back().actionName; }
    QString redoActionName() const { return redoSteps_.empty() ? QString() : redoSteps_.back().actionName; }
    bool isUndoing() const { return mode_ == Mode::undoing; }
    bool isRedoing() const { return mode_ == Mode::redoing; }

    // Run the latest step's handlers, last registered first. A step that is being formed outside
    // an explicit group is closed first; inside an explicit group, or while a step runs, nothing
    // happens. A run whose handlers register nothing leaves nothing to redo (undo).
    void undo();
    void redo();
    // Forgets every step, or the handlers registered against the target and the steps left empty.
    // Asked while a step runs, it happens once the run is over, so the run's own registrations go too.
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
    void closeStep();
    void run(std::vector<Step> &from, Mode mode);
    void removeNow(const QObject *target, bool all);

    std::vector<Step> undoSteps_;
    std::vector<Step> redoSteps_;
    Mode mode_ = Mode::normal;
    int groupingLevel_ = 0;
    // The back of the registration stack is the step being formed.
    bool hasOpenStep_ = false;
    // A return to the event loop is awaited to close the step formed outside any group.
    bool closeIsQueued_ = false;
    // Removals asked for while a step ran.
    bool removesAllAfterRun_ = false;
    std::vector<const QObject *> targetsToRemoveAfterRun_;
};

// An explicit undo group for the length of a command, so that everything it registers undoes as
// one step whatever the event loop does meanwhile. A missing manager makes it do nothing.
class UndoGroupScope {
public:
    explicit UndoGroupScope(UndoManager *manager) : manager_(manager)
    {
        if (manager_)
            manager_->beginUndoGrouping();
    }
    ~UndoGroupScope()
    {
        if (manager_)
            manager_->endUndoGrouping();
    }
    UndoGroupScope(const UndoGroupScope &) = delete;
    UndoGroupScope &operator=(const UndoGroupScope &) = delete;

private:
    UndoManager *manager_;
};

} // namespace pondlark
