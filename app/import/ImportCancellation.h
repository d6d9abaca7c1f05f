// The stop flag of one import run, shared by the run's tasks: set once on the main thread, read
// from any thread.
#pragma once

#include <mutex>

namespace pondlark {

class ImportCancellation {
public:
    void stop()
    {
        const std::lock_guard guard(lock_);
        stopped_ = true;
    }
    bool isStopped() const
    {
        const std::lock_guard guard(lock_);
        return stopped_;
    }

private:
    mutable std::mutex lock_;
    bool stopped_ = false;
};

} // namespace pondlark
