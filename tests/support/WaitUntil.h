// Waiting in a test for what the event loop or another thread brings about.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <functional>

namespace pondlark::testing {

// How long a test waits for what it expects before it fails: long enough for a sanitizer build on
// a machine loaded several times over, so that only a fault, never the machine's speed, runs it out.
inline constexpr std::chrono::milliseconds eventTimeout = std::chrono::seconds(60);
// The same bound for Qt's waits, which count milliseconds in an int.
inline constexpr int eventTimeoutMilliseconds = int(eventTimeout.count());

// Processes events until the condition holds or the timeout passes; returns the condition's last
// answer. Another thread may make the condition true without posting an event, so a short timer
// wakes the loop as well as every event does.
inline bool waitUntil(const std::function<bool()> &condition,
                      std::chrono::milliseconds timeout = eventTimeout)
{
    const QDeadlineTimer deadline(timeout);
    QTimer wake;
    wake.start(1);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop until a timer of the test's own, due after the delay, has fired. Timers fire
// in the order they come due, so by then every timer of the program due earlier has fired too,
// however slow the machine: what a test runs before it checks that such a timer did nothing.
inline bool runTimersDueWithin(std::chrono::milliseconds delay)
{
    QObject context;
    bool fired = false;
    QTimer::singleShot(delay, Qt::PreciseTimer, &context, [&fired] { fired = true; });
    return waitUntil([&] { return fired; });
}

// Until the shared pool is idle and nothing posted to the main thread is left: what a test runs
// before it checks that a result did not arrive.
inline void settleBackgroundWork()
{
    for (int round = 0; round < 20; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

} // namespace pondlark::testing
