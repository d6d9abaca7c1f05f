// One hook for the whole process: writes run on worker threads as well as the main one.
#include "platform/WriteCheckpoint.h"

#include <atomic>

namespace pondlark::WriteCheckpoints {
namespace {

std::atomic<Hook> installed{nullptr};

} // namespace

void setHook(Hook hook)
{
    installed.store(hook, std::memory_order_release);
}

void reach(WriteCheckpoint step)
{
    if (const Hook hook = installed.load(std::memory_order_acquire))
        hook(step);
}

} // namespace pondlark::WriteCheckpoints
