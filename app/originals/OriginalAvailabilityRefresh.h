// The progress of one availability refresh, shared by its workers, and its progress line.
#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

namespace pondlark::OriginalAvailabilityRefresh {

struct Progress {
    using Clock = std::chrono::steady_clock;
    std::mutex lock;
    std::int64_t done = 0;
    // The distant past, so that the first checked original always reports.
    Clock::time_point lastTick = Clock::time_point::min();
    Clock::duration interval = std::chrono::milliseconds(200);

    // Counts one checked original; the count to report when a tick is due, else nothing.
    std::optional<std::int64_t> noteDone(Clock::time_point now = Clock::now())
    {
        std::lock_guard guard(lock);
        ++done;
        if (lastTick != Clock::time_point::min() && now - lastTick < interval)
            return std::nullopt;
        lastTick = now;
        return done;
    }
};

// One worker for up to 256 items, else the processor's cores, at least 1 and at most 8.
unsigned workerCount(std::size_t itemCount);

// "Checking originals <done> of <total>", both grouped in the current locale's integer format.
QString progressText(std::int64_t done, std::int64_t total);

} // namespace pondlark::OriginalAvailabilityRefresh
