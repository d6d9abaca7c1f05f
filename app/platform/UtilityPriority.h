// Background work the user may wait on but need not watch (verifying, re-reading, estimating
// originals): run on the shared pool with its thread lowered, so the window stays responsive.
#pragma once

#include <QThread>
#include <QThreadPool>

#include <utility>

namespace pondlark {

template <class Work> void startAtUtilityPriority(Work &&work)
{
    QThreadPool::globalInstance()->start([work = std::forward<Work>(work)]() mutable {
        // The pool's threads are reused: the next task gets the usual priority back.
        struct Lowered {
            Lowered() { QThread::currentThread()->setPriority(QThread::LowPriority); }
            ~Lowered() { QThread::currentThread()->setPriority(QThread::NormalPriority); }
        } lowered;
        work();
    });
}

} // namespace pondlark
