// Coalesced evaluation of a window region.
#include "window/WindowRegion.h"

#include "diagnostics/PerformanceDiagnostics.h"

namespace pondlark {

WindowRegion::WindowRegion(QString name, QWidget *parent)
    : QWidget(parent), renderEventName_(name.isEmpty() ? QString() : QStringLiteral("render.") + name)
{
}

WindowRegion::~WindowRegion()
{
    for (const QMetaObject::Connection &connection : connections_)
        QObject::disconnect(connection);
}

void WindowRegion::scheduleEvaluation()
{
    if (isEvaluationScheduled_)
        return;
    isEvaluationScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isEvaluationScheduled_)
                evaluateNow();
        },
        Qt::QueuedConnection);
}

void WindowRegion::evaluateNow()
{
    isEvaluationScheduled_ = false;
    ++evaluationCount_;
    // The start is taken just before the record: the event counts evaluations, it does not time them.
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    if (!renderEventName_.isEmpty() && diagnostics.isEnabled())
        diagnostics.record(renderEventName_, std::nullopt, PerformanceDiagnostics::currentUptime(), 0.02);
    evaluate();
}

} // namespace pondlark
