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

// Processes events until the condition holds or the timeout passes; returns the condition's last
// answer. Another thread may make the condition true without posting an event, so a short timer
// wakes the loop as well as every event does.
inline bool waitUntil(const std::function<bool()> &condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60))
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
