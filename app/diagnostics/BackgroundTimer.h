// A repeating timer whose handler runs on a low-priority thread of its own, so that it keeps
// firing while the main thread is blocked.
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QThread;

namespace pondlark {

class BackgroundTimer {
public:
    // Fires first after firstFire, then every interval; fires that fall due while the handler
    // runs are merged into one. The timer may fire up to a few percent off to batch wake-ups.
    BackgroundTimer(const QString &name, std::chrono::milliseconds firstFire,
                    std::chrono::milliseconds interval, std::function<void()> handler);
    // Stops the timer and waits for a running handler to return.
    ~BackgroundTimer();
    BackgroundTimer(const BackgroundTimer &) = delete;
    BackgroundTimer &operator=(const BackgroundTimer &) = delete;

private:
    std::unique_ptr<QThread> thread_;
};

} // namespace pondlark
