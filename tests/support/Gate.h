// A gate a test opens to let held work go on: work that stands for a long task waits at it
// rather than for a time, so the test decides when the task ends.
#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace pondlark::testing {

class Gate {
public:
    void open()
    {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

    bool isOpen() const
    {
        const std::lock_guard lock(mutex_);
        return open_;
    }

    // Until the gate opens or a stop is requested; whether it opened.
    bool wait(std::stop_token stop = {})
    {
        std::unique_lock lock(mutex_);
        return changed_.wait(lock, stop, [&] { return open_; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    bool open_ = false;
};

} // namespace pondlark::testing
