// The two objects a running media export shares with its window: the stop request, and the
// throttle that lets at most one progress report through per tenth of a second.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace pondlark {

class MediaExportStopFlag {
public:
    // Clears the stop and the count; with a limit, at most that many items are processed.
    void reset(std::optional<int> limit = std::nullopt);
    void requestStop();
    // Asked before each planned file.
    bool shouldContinue();
    bool isStopped() const;

private:
    mutable std::mutex lock_;
    bool stopped_ = false;
    std::optional<int> limit_;
    int calls_ = 0;
};

class MediaExportProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;
    explicit MediaExportProgressThrottle(std::function<Clock::time_point()> now = Clock::now);

    // The first report and the last file's always pass; between them one per 0.1 seconds.
    bool shouldReport(int index, int total);

private:
    std::mutex lock_;
    std::function<Clock::time_point()> now_;
    std::optional<Clock::time_point> last_;
};

} // namespace pondlark
