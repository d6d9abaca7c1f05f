// Work over a long range split into chunks on Qt's shared pool, the calling thread taking part.
#pragma once

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace pondlark {

// Runs work(begin, end) for each chunk of chunkSize of [0, count) and returns once all are done;
// a single chunk runs on the calling thread alone. Each chunk's work must write only its own part.
template <class Work> void forEachChunkOnPool(std::size_t count, std::size_t chunkSize, const Work &work)
{
    if (count == 0)
        return;
    if (count <= chunkSize) {
        work(std::size_t{0}, count);
        return;
    }
    std::vector<std::size_t> starts;
    starts.reserve((count + chunkSize - 1) / chunkSize);
    for (std::size_t start = 0; start < count; start += chunkSize)
        starts.push_back(start);
    // The pool's own hand-back is invisible to the race checker, which is not built into Qt; this
    // count states the same order in a form it can follow.
    std::atomic<std::size_t> finishedChunks{0};
    QtConcurrent::blockingMap(starts, [&](std::size_t start) {
        work(start, std::min(count, start + chunkSize));
        finishedChunks.fetch_add(1, std::memory_order_release);
    });
    [[maybe_unused]] const std::size_t finished = finishedChunks.load(std::memory_order_acquire);
}

} // namespace pondlark
