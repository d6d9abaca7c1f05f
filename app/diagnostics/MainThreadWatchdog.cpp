// Watches the main thread from a background timer and logs its stalls and hangs.
#include "diagnostics/MainThreadWatchdog.h"

#include "diagnostics/ApplicationLog.h"
#include "diagnostics/BackgroundTimer.h"
#include "diagnostics/Elapsed.h"
#include "platform/ProcessSampler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QObject>
#include <QThread>

#include <algorithm>

namespace pondlark {

namespace {

// What shared() hands out, without owning it; null until makeShared() is called. Atomic because it
// is read and changed without a lock.
std::atomic<MainThreadWatchdog *> sharedWatchdog{nullptr};


} // namespace

MainThreadWatchdog::MainThreadWatchdog(ApplicationLog &log, ProcessSampler &sampler, TimeSource now)
    : log_(log), sampler_(sampler), now_(std::move(now)), mainThreadContext_(std::make_unique<QObject>())
{
    // Answers run on the thread this object belongs to, so it is moved to the application's
    // thread. Without an application it stays on the creating thread.
    if (QCoreApplication *application = QCoreApplication::instance())
        mainThreadContext_->moveToThread(application->thread());
    lastSummaryAt_ = now_();
}

MainThreadWatchdog::~MainThreadWatchdog()
{
    MainThreadWatchdog *self = this;
    // Clears the pointer only if it still names this watchdog; another one made shared since then
    // stays in place.
    sharedWatchdog.compare_exchange_strong(self, nullptr);
    stop();
}

MainThreadWatchdog &MainThreadWatchdog::shared()
{
    if (MainThreadWatchdog *running = sharedWatchdog.load())
        return *running;
    // Declared before the idle watchdog, which keeps a reference to it: statics are destroyed in
    // reverse order, so the sampler outlives its user.
    static SystemProcessSampler idleSampler;
    static MainThreadWatchdog idle(ApplicationLog::shared(), idleSampler);
    return idle;
}

void MainThreadWatchdog::makeShared()
{
    sharedWatchdog.store(this);
}

void MainThreadWatchdog::start()
{
    std::lock_guard guard(lock_);
    if (timer_ || stopped_)
        return;
    const auto period = std::chrono::milliseconds(static_cast<int>(interval * 1000));
    timer_ = std::make_unique<BackgroundTimer>(QStringLiteral("quelbrook.pondlark.watchdog"), period, period,
                                               [this] { tick(); });
}

void MainThreadWatchdog::stop()
{
    std::unique_ptr<BackgroundTimer> timer;
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
        // Moved out so that the timer is destroyed after the lock is released. Destroying it under
        // the lock would deadlock with a tick waiting for that lock. On a second stop() the
        // pointer is null and nothing happens.
        timer = std::move(timer_);
        pingStartedAt_.reset();
        reportedCurrentStall_ = false;
        loggedCurrentStall_ = false;
    }
    // Waits for a running tick, which may need the lock.
    timer.reset();
}

bool MainThreadWatchdog::isRunning() const
{
    std::lock_guard guard(lock_);
    return timer_ != nullptr;
}

void MainThreadWatchdog::beginModal()
{
    std::lock_guard guard(lock_);
    // A depth rather than a flag, so that closing an inner alert does not resume the watch while
    // an outer one is still open.
    modalDepth_ += 1;
    pingStartedAt_.reset();
    reportedCurrentStall_ = false;
    loggedCurrentStall_ = false;
}

void MainThreadWatchdog::endModal()
{
    std::lock_guard guard(lock_);
    modalDepth_ = std::max(modalDepth_ - 1, 0);
}

void MainThreadWatchdog::tick()
{
    std::unique_lock guard(lock_);
    // A fire that was already due when stop() began finds the watchdog stopped.
    if (stopped_ || modalDepth_ > 0)
        return;
    const Clock::time_point now = now_();
    // Comes before the ping handling, which may release the lock; the summary counters need it
    // held.
    logSummaryIfDue(now);

    // The ping is queued to the main thread's event loop, so it is answered only once that thread
    // gets back to its events. Until then later ticks find pingStartedAt_ set and measure the
    // wait. Left unanswered, a ping sent at 0 s brings the stall line at about 0.25 s and the hang
    // line at about 1 s.
    if (!pingStartedAt_) {
        pingStartedAt_ = now;
        const std::uint64_t ping = ++pingNumber_;
        guard.unlock();
        QMetaObject::invokeMethod(
            mainThreadContext_.get(), [this, ping] { answerPing(ping); }, Qt::QueuedConnection);
        return;
    }

    const double stalled = secondsSince(*pingStartedAt_, now);
    if (stalled >= logThreshold && !loggedCurrentStall_) {
        loggedCurrentStall_ = true;
        log_.append(QStringLiteral("MAIN-THREAD-STALL stalled=") + QString::number(stalled, 'f', 2) +
                    QStringLiteral("s (still waiting)"));
    }
    if (stalled >= threshold && !reportedCurrentStall_) {
        reportedCurrentStall_ = true;
        // The cooldown spans hangs: one that begins 30 seconds after the last sample still gets
        // its hang line, but no new sample.
        const bool sampleDue = !lastSampleAt_ || secondsSince(*lastSampleAt_, now) >= sampleCooldown;
        if (sampleDue)
            lastSampleAt_ = now;
        // Released before the sampling, which may take long; otherwise answerPing() would block
        // the main thread on this lock and prolong the hang.
        guard.unlock();
        log_.append(QStringLiteral("MAIN-THREAD-HANG stalled=") + QString::number(stalled, 'f', 1) +
                    QStringLiteral("s (still waiting)"));
        if (sampleDue)
            sampleMainThread();
    }
}

void MainThreadWatchdog::answerPing(std::uint64_t ping)
{
    std::unique_lock guard(lock_);
    // If an alert dropped ping 7 and ping 8 is now waiting, a late answer to 7 fails the number
    // test. With no ping waiting, the first test ends it.
    if (!pingStartedAt_ || ping != pingNumber_)
        return;
    const double duration = secondsSince(*pingStartedAt_, now_());
    // Kept before the flags are reset, because the recovery line is written after the lock is
    // released.
    const bool wasReported = reportedCurrentStall_;
    // A stall is counted when it ends, so a long one belongs to the summary window in which the
    // answer arrives.
    if (duration >= summaryMinimum) {
        stallCount_ += 1;
        stallTotalSeconds_ += duration;
    }
    pingStartedAt_.reset();
    reportedCurrentStall_ = false;
    loggedCurrentStall_ = false;
    guard.unlock();
    if (wasReported)
        log_.append(QStringLiteral("MAIN-THREAD-HANG recovered duration=") +
                    QString::number(duration, 'f', 2) + QLatin1Char('s'));
}

// The caller holds lock_, which guards the counters read and reset here.
void MainThreadWatchdog::logSummaryIfDue(Clock::time_point now)
{
    const double window = secondsSince(lastSummaryAt_, now);
    if (window < summaryInterval)
        return;
    // Written even when the count is 0. The window is the measured time and can exceed ten
    // seconds, since no summaries are written while an alert is open.
    log_.append(QStringLiteral("MAIN-STALL-SUMMARY window=") + QString::number(window, 'f', 0) +
                QStringLiteral("s stalls>=") + QString::number(summaryMinimum * 1000, 'f', 0) +
                QStringLiteral("ms count=") + QString::number(stallCount_) + QStringLiteral(" totalMs=") +
                QString::number(stallTotalSeconds_ * 1000, 'f', 0));
    lastSummaryAt_ = now;
    stallCount_ = 0;
    stallTotalSeconds_ = 0;
}

void MainThreadWatchdog::sampleMainThread()
{
    const QString stamp =
        QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyyMMdd-HHmmss"));
    const QString folder = log_.folderPath();
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/hang-") + stamp + QStringLiteral(".txt");
    // A returned value is the failure text; an empty optional means the sample was taken. This
    // runs without lock_, on the thread that called tick().
    if (const std::optional<QString> failure =
            sampler_.sampleProcess(QCoreApplication::applicationPid(), file))
        log_.append(QStringLiteral("MAIN-THREAD-HANG sample-failed=") + *failure);
    else
        log_.append(QStringLiteral("MAIN-THREAD-HANG sample=") + file);
}

} // namespace pondlark
