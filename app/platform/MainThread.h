// The one way work done on another thread hands its result to the main thread: posted through
// the application object, which outlives every background task, at the main thread's next turn.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace pondlark {

// From any thread: the work runs on the main thread at its next turn.
template <class Work> void postToMainThread(Work &&work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<Work>(work), Qt::QueuedConnection);
}

// From any thread: work(receiver) runs on the main thread at its next turn, and not at all when
// the receiver is gone by then. The receiver is looked at only on the main thread, where it lives,
// so it may be destroyed while the background work still runs; posting to it directly could not
// promise that.
template <class Receiver, class Work> void postToMainThread(const QPointer<Receiver> &receiver, Work &&work)
{
    postToMainThread([receiver, work = std::forward<Work>(work)]() mutable {
        if (receiver)
            std::invoke(work, *receiver);
    });
}

} // namespace pondlark
