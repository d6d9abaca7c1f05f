// The base of the catalog window's regions: a widget that evaluates itself again once per turn of
// the event loop after any observed model announced a change, counting each evaluation as its
// "render." event, and a small helper for follow-up work that runs only when a watched value moved.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace pondlark {

class WindowRegion : public QWidget {
    Q_OBJECT

public:
    // name: what follows "render." in the region's performance event, such as "grid"; a part of a
    // region (a cover, a bar) passes none and records nothing.
    explicit WindowRegion(QString name, QWidget *parent = nullptr);
    ~WindowRegion() override;

    const QString &renderEventName() const { return renderEventName_; }

    // Every emission of the signal asks for one evaluation on a later turn; any number of
    // emissions before that turn give one evaluation. The models announce before they change, so
    // the evaluation reads the state after the change.
    template <class Sender, class Signal> void observe(const Sender *sender, Signal signal)
    {
        connections_.push_back(QObject::connect(sender, signal, this, [this] { scheduleEvaluation(); }));
    }
    void scheduleEvaluation();
    bool isEvaluationScheduled() const { return isEvaluationScheduled_; }
    // Runs a scheduled (or an unscheduled) evaluation at once; tests and benchmarks call it.
    void evaluateNow();
    std::int64_t evaluationCount() const { return evaluationCount_; }

protected:
    // Brings the widget in line with the models. Main thread; must not block.
    virtual void evaluate() = 0;

private:
    QString renderEventName_;
    std::vector<QMetaObject::Connection> connections_;
    bool isEvaluationScheduled_ = false;
    std::int64_t evaluationCount_ = 0;
};

// The last value seen of something a region watches, so that a follow-up runs after a change and
// not when the region first looks.
template <class T> class WatchedValue {
public:
    // True when a value was seen before and differs from this one; the value is remembered.
    bool changed(const T &value)
    {
        if (!last_) {
            last_ = value;
            return false;
        }
        if (*last_ == value)
            return false;
        last_ = value;
        return true;
    }
    const std::optional<T> &last() const { return last_; }
    void reset() { last_.reset(); }

private:
    std::optional<T> last_;
};

} // namespace pondlark
