// Large lists built once and filled at once: the kernel maps fresh memory a 4 KiB page at a time
// on first touch, and a list of a hundred thousand items takes tens of thousands of such faults
// on one thread. Asking for huge pages over the list's storage turns them into a few dozen.
#pragma once

#include "database/ParallelFor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace pondlark {

// A vector with room for count elements and none in it, its storage (when large) mapped in huge
// pages where the system allows them; a hint only, so a refusal changes nothing.
template <class T> std::vector<T> reservedLargeVector(std::size_t count)
{
    std::vector<T> list;
    list.reserve(count);
    constexpr std::size_t worthwhileBytes = std::size_t(8) << 20;
    const std::size_t bytes = count * sizeof(T);
    if (bytes < worthwhileBytes)
        return list;
    constexpr std::uintptr_t page = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(list.data()) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(list.data()) + bytes) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
    return list;
}

// Faults the whole pages of [begin, end) in, writable, on every core, so that the kernel clears
// them in parallel rather than one at a time under the first writer; what it cannot populate is
// faulted in by the first write as usual.
inline void populateInParallel(void *begin, void *end)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end) & ~(page - 1);
    if (last <= first)
        return;
    const std::uintptr_t chunk = 256 * page;
    parallelFor((last - first + chunk - 1) / chunk, physicalCoreCount(), [&](std::size_t index) {
        const std::uintptr_t from = first + index * chunk;
        ::madvise(reinterpret_cast<void *>(from), std::min(chunk, last - from), MADV_POPULATE_WRITE);
    });
}

} // namespace pondlark
