// Background work the user may wait on but need not watch (verifying, re-reading, estimating
// originals, the semantic passes): run on a pool with its thread's nice value raised, so that the
// window and the rest of the machine stay responsive. Beside it the one way any work is handed to a
// thread pool.
#pragma once

#include "platform/ThreadPriority.h"

#include <QThread>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define PONDLARK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PONDLARK_THREAD_SANITIZER 1
#endif
#endif

#if defined(PONDLARK_THREAD_SANITIZER)
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
#endif

namespace pondlark {

namespace UtilityPriority {

// The shared pool where the process may give a lowered thread its nice value back; otherwise a
// pool of its own for each priority, whose threads stay lowered and run nothing else.
QThreadPool &poolFor(QThread::Priority priority);

} // namespace UtilityPriority

namespace detail {

// A task's captures are written on the starting thread and read on the pool's. A pool thread that
// finishes one task takes the next from Qt's queue under Qt's own mutex, a futex ThreadSanitizer
// cannot see, so that it would call every read of a capture a race with its writing; the task is
// told to the sanitizer as handed over once it is made, before the pool has it.
struct PoolHandOff {
#if defined(PONDLARK_THREAD_SANITIZER)
    // Shared, as std::function copies what it holds.
    std::shared_ptr<char> token = std::make_shared<char>();
    void *address() const
    {
        return token.get();
    }
    static void handOver(void *address)
    {
        __tsan_release(address);
    }
    static void takeOver(void *address)
    {
        __tsan_acquire(address);
    }
#else
    void *address() const
    {
        return nullptr;
    }
    static void handOver(void *) {}
    static void takeOver(void *) {}
#endif
};

} // namespace detail

// Starts the work on the pool, queued at the priority given, told to ThreadSanitizer as handed over
// with all its captures, so that the threads the work starts in turn read them in order too (their
// stacks hold none of Qt's frames, which the suppressions leave to Qt).
template <class Work> void startOnPool(QThreadPool &pool, Work &&work, int priority = 0)
{
    detail::PoolHandOff handOff;
    void *const handOffAddress = handOff.address();
    std::function<void()> task = [handOff = std::move(handOff), work = std::forward<Work>(work)]() mutable {
        detail::PoolHandOff::takeOver(handOff.address());
        work();
    };
    // Every capture is in place now: std::function keeps a callable of this size where it made
    // it, and handing the function on moves only its pointer.
    detail::PoolHandOff::handOver(handOffAddress);
    pool.start(std::move(task), priority);
}

template <class Work> void startAtPriority(QThread::Priority priority, Work &&work)
{
    QThreadPool &pool = UtilityPriority::poolFor(priority);
    const bool shared = &pool == QThreadPool::globalInstance();
    startOnPool(pool, [priority, shared, work = std::forward<Work>(work)]() mutable {
        if (!shared) {
            // A pool of lowered threads alone: nothing to give back.
            ThreadPriority::lowerCurrentThread(priority);
            work();
            return;
        }
        // The shared pool's threads are reused: the next task gets the thread's nice value back.
        const ThreadPriority::LoweredWhileAlive lowered(priority);
        work();
    });
}

template <class Work> void startAtUtilityPriority(Work &&work)
{
    startAtPriority(QThread::LowPriority, std::forward<Work>(work));
}

} // namespace pondlark
