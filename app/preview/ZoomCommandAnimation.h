// The one animation the zoom changes run in: ease-out over 0.12 seconds, made once per process.
// A zoom change made inside run() is published while current() names the animation, so that the
// view drawing the zoom animates to the new value; other changes are drawn at once.
#pragma once

#include <QEasingCurve>

#include <functional>

namespace pondlark {

class ZoomCommandAnimation {
public:
    static constexpr int durationMilliseconds = 120;

    static const ZoomCommandAnimation &shared();
    // The animation a change being published now runs in; none outside run().
    static const ZoomCommandAnimation *current();

    const QEasingCurve &curve() const { return curve_; }
    void run(const std::function<void()> &change) const;

private:
    ZoomCommandAnimation();
    QEasingCurve curve_;
};

} // namespace pondlark
