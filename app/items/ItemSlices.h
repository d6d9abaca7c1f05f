// Work over every item of a large catalog spread over the cores: the items split into contiguous
// slices of a few thousand, each slice one job.
#pragma once

#include "database/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace pondlark {

inline constexpr std::size_t itemsPerSlice = 4096;

namespace detail {
inline std::atomic<bool> spreadsItemWorkOverCores{true};
}

// Speed switch, on by default: off, every slice runs on the calling thread. Process-wide;
// benchmarks turn it off to measure what the cores gain.
inline void setSpreadsItemWorkOverCores(bool on)
{
    detail::spreadsItemWorkOverCores.store(on, std::memory_order_relaxed);
}
inline bool spreadsItemWorkOverCores()
{
    return detail::spreadsItemWorkOverCores.load(std::memory_order_relaxed);
}

// How many slices count items make; slice k begins at item k * itemsPerSlice.
inline std::size_t itemSliceCount(std::size_t count)
{
    return (count + itemsPerSlice - 1) / itemsPerSlice;
}

// Calls work(begin, end) once for every slice of the count items, on every core when there are
// at least two slices' worth (fewer would not pay for the threads), else on this thread alone,
// slice after slice. work must touch only its own slice's items, or what it guards itself.
template <class Work> void forEachItemSlice(std::size_t count, const Work &work)
{
    const std::size_t slices = itemSliceCount(count);
    if (count < 2 * itemsPerSlice || !spreadsItemWorkOverCores()) {
        for (std::size_t slice = 0; slice < slices; ++slice)
            work(slice * itemsPerSlice, std::min(count, (slice + 1) * itemsPerSlice));
        return;
    }
    parallelFor(slices, physicalCoreCount(), [&](std::size_t slice) {
        work(slice * itemsPerSlice, std::min(count, (slice + 1) * itemsPerSlice));
    });
}

} // namespace pondlark
