// Watches the main thread from a background timer: pings it four times a second, logs stalls
// and hangs while they last and when they end, writes a ten-second summary of short stalls, and
// during a hang samples the process's stacks at most once a minute.
#pragma once

#include <chrono>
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

    // The process's watchdog, writing to the process's log and sampling with the system's tools.
    static MainThreadWatchdog &shared();

    // Starts the timer; later calls do nothing.
    void start();

    // On the main thread, around every alert the program presents: no pings, lines or summaries
    // while one is open.
    void beginModal();
    void endModal();

    // One timer fire: sends a ping when none is outstanding, else reports how long it has waited.
    // The timer calls it on its own thread; a test may call it directly.
    void tick();
    // The main thread's answer to the outstanding ping.
    void answerPing();

private:
    void logSummaryIfDue(Clock::time_point now);
    void sampleMainThread();

    ApplicationLog &log_;
    ProcessSampler &sampler_;
    const TimeSource now_;
    // Lives on the main thread; pings queued to it are dropped once the watchdog is gone.
    std::unique_ptr<QObject> mainThreadContext_;

    // Guards every field below. Taken before the log's lock, never after it.
    std::mutex lock_;
    std::unique_ptr<BackgroundTimer> timer_;
    std::optional<Clock::time_point> pingStartedAt_;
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
