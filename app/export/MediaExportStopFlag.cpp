/*
 * Lock-guarded state for an export run: a stop flag that can also trip after a set number of
 * checks, and a limiter for progress texts.
 */
#include "export/MediaExportStopFlag.h"

namespace pondlark {

void MediaExportStopFlag::reset(std::optional<int> limit)
{
    const std::lock_guard guard(lock_);
    stopped_ = false;
    limit_ = limit;
    calls_ = 0;
}

void MediaExportStopFlag::requestStop()
{
    const std::lock_guard guard(lock_);
    stopped_ = true;
}

bool MediaExportStopFlag::shouldContinue()
{
    const std::lock_guard guard(lock_);
    ++calls_;
    // With a limit of 2 the third call stops the run; isStopped() does not count.
    if (limit_ && calls_ > *limit_) {
        stopped_ = true;
        return false;
    }
    return !stopped_;
}

bool MediaExportStopFlag::isStopped() const
{
    const std::lock_guard guard(lock_);
    return stopped_;
}

MediaExportProgressThrottle::MediaExportProgressThrottle(std::function<Clock::time_point()> now)
    : now_(std::move(now))
{
}

bool MediaExportProgressThrottle::shouldReport(int index, int total)
{
    const std::lock_guard guard(lock_);
    const auto now = now_();
    // The first and last files report regardless; others need 100 ms since the last report, not
    // the last call.
    if (index + 1 == total || !last_ || now - *last_ >= std::chrono::milliseconds(100)) {
        last_ = now;
        return true;
    }
    return false;
}

} // namespace pondlark
