// Waiting for work started with QtConcurrent::run: its result, or the very exception it threw.
// Qt hands a thrown std::exception back wrapped in QUnhandledException; callers catch the kit's
// and the store's own error types, so the wrapper is taken off here.
#pragma once

#include <QFuture>
#include <QUnhandledException>

#include <exception>
#include <type_traits>

namespace pondlark {

// Waits for the work (running it on the calling thread when the pool has not started it yet),
// then returns its result or rethrows its exception. Once only per future.
template <class T> T takeConcurrentResult(QFuture<T> &future)
{
    try {
        if constexpr (std::is_void_v<T>)
            future.waitForFinished();
        else
            return future.takeResult();
    } catch (const QUnhandledException &wrapped) {
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}

} // namespace pondlark
