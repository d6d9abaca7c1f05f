// Hands a run's progress from the scanner's thread to the window at most about eight times a
// second; the report that completes the run always goes through.
#pragma once

#include "maintenance/AutoRotateRecords.h"

#include <chrono>
#include <functional>
#include <mutex>

namespace pondlark {

class AutoRotateProgressPublisher {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Publish = std::function<void(const AutoRotateProgress &, std::optional<double> fraction)>;

    static constexpr std::chrono::milliseconds interval{125};

    AutoRotateProgressPublisher(Clock clock, Publish publish) : clock_(std::move(clock)), publish_(std::move(publish)) {}

    // From any thread.
    void report(std::int64_t processed, std::int64_t total)
    {
        const auto now = clock_();
        {
            const std::lock_guard lock(mutex_);
            if (processed != total && lastPublished_ && now - *lastPublished_ < interval)
                return;
            lastPublished_ = now;
        }
        publish_(AutoRotateProgress::analyzing(processed, total),
                 total > 0 ? std::optional<double>(double(processed) / double(total)) : std::nullopt);
    }

private:
    Clock clock_;
    Publish publish_;
    std::mutex mutex_;
    // None stands for the distant past.
    std::optional<std::chrono::steady_clock::time_point> lastPublished_;
};

} // namespace pondlark
