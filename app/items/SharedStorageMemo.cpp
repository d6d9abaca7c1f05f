/*
 * Keeps the process-wide atomic flag that SharedStorageMemo checks in both find and remember,
 * whatever its key type.
 */
#include "items/SharedStorageMemo.h"

#include <atomic>

namespace pondlark {

namespace {
std::atomic<bool> remembersByStorage{true};
} // namespace

void setRemembersBySharedStorage(bool on)
{
    remembersByStorage.store(on, std::memory_order_relaxed);
}

bool remembersBySharedStorage()
{
    return remembersByStorage.load(std::memory_order_relaxed);
}

} // namespace pondlark
