/*
 * Hands out one shared zoom animation and marks it as running while a change callback executes, so
 * that code reached from the callback can look it up.
 */
#include "preview/ZoomCommandAnimation.h"

#include <QPointF>

#include <utility>

namespace pondlark {

namespace {
const ZoomCommandAnimation *runningAnimation = nullptr;
} // namespace

ZoomCommandAnimation::ZoomCommandAnimation() : curve_(QEasingCurve::BezierSpline)
{
    // The standard ease-out timing: control points (0, 0) and (0.58, 1).
    curve_.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
}

const ZoomCommandAnimation &ZoomCommandAnimation::shared()
{
    static const ZoomCommandAnimation animation;
    return animation;
}

const ZoomCommandAnimation *ZoomCommandAnimation::current()
{
    return runningAnimation;
}

void ZoomCommandAnimation::run(const std::function<void()> &change) const
{
    // The destructor restores the outer value, so a nested run() or a throwing change() leaves
    // current() as it was.
    struct Scope {
        const ZoomCommandAnimation *outer;
        ~Scope() { runningAnimation = outer; }
    } scope{std::exchange(runningAnimation, this)};
    change();
}

} // namespace pondlark
