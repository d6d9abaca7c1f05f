// Watches the main thread from a background timer: pings it four times a second, logs stalls
// and hangs while they last and when they end, writes a ten-second summary of short stalls, and
// during a hang samples the process's stacks at most once a minute.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QObject;

namespace pondlark {

class ApplicationLog;
class BackgroundTimer;
class ProcessSampler;

class MainThreadWatchdog {
public:
    using Clock = std::chrono::steady_clock;
    using TimeSource = std::function<Clock::time_point()>;

    // Seconds after which an outstanding ping is a hang.
    static constexpr double threshold = 1.0;
    // Seconds after which an outstanding ping is logged as a stall.
    static constexpr double logThreshold = 0.25;
    // Seconds a ping must take to count as a stall in the summary.
    static constexpr double summaryMinimum = 0.1;
    static constexpr double summaryInterval = 10.0;
    // Seconds between two timer fires.
    static constexpr double interval = 0.25;
    // Minimum seconds between two samples.
    static constexpr double sampleCooldown = 60.0;

    // Lines go to the log, samples beside it. Create on the main thread: pings are answered there.
    MainThreadWatchdog(ApplicationLog &log, ProcessSampler &sampler, TimeSource now = Clock::now);
    ~MainThreadWatchdog();
    MainThreadWatchdog(const MainThreadWatchdog &) = delete;
    MainThreadWatchdog &operator=(const MainThreadWatchdog &) = delete;

    // The running application's watchdog. Outside a running application (tests, tools) an idle one
    // that is never started, so that alerts may open anywhere.
    static MainThreadWatchdog &shared();
    // Makes this the watchdog shared() answers until it is destroyed; the application's start-up
    // calls it.
    void makeShared();

    // Starts the timer; later calls do nothing, and so do calls after stop().
    void start();
    // Stops the timer for good, waiting for a running fire, and drops the outstanding ping: once the
    // application is about to quit, its main thread is busy with ending, not stalled.
    void stop();
    bool isRunning() const;

    // On the main thread, around every alert the program presents: no pings, lines or summaries
    // while one is open.
    void beginModal();
    void endModal();

    // One timer fire: sends a ping when none is outstanding, else reports how long it has waited.
    // The timer calls it on its own thread; a test may call it directly.
    void tick();

private:
    // The main thread's answer to the numbered ping; an answer to a ping that is no longer the
    // outstanding one (dropped by an alert) must not end a later ping's wait.
    void answerPing(std::uint64_t ping);
    void logSummaryIfDue(Clock::time_point now);
    void sampleMainThread();

    ApplicationLog &log_;
    ProcessSampler &sampler_;
    const TimeSource now_;
    // Lives on the main thread; pings queued to it are dropped once the watchdog is gone.
    std::unique_ptr<QObject> mainThreadContext_;

    // Guards every field below. Taken before the log's lock, never after it.
    mutable std::mutex lock_;
    std::unique_ptr<BackgroundTimer> timer_;
    bool stopped_ = false;
    std::optional<Clock::time_point> pingStartedAt_;
    // The number of the latest ping sent; the outstanding one while pingStartedAt_ is set.
    std::uint64_t pingNumber_ = 0;
    bool reportedCurrentStall_ = false;
    bool loggedCurrentStall_ = false;
    int stallCount_ = 0;
    double stallTotalSeconds_ = 0;
    Clock::time_point lastSummaryAt_;
    // Absent: no sample yet, so the first hang is always sampled.
    std::optional<Clock::time_point> lastSampleAt_;
    int modalDepth_ = 0;
};

} // namespace pondlark
