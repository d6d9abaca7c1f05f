// The kit's one way of spreading work over threads: a few std::jthread workers fed with jobs from
// the calling thread, with a bound on the jobs in flight; parallelFor splits a range of indexes
// over them. The first failure, in job order, is passed on once every worker stopped.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace pondlark {

// The physical cores of this machine (hyper-threads not counted), at least 1; what worker counts
// default to, since the kit's parallel work is bound by arithmetic, not by waiting.
unsigned physicalCoreCount();

// The cores listed in a CPU topology folder laid out as /sys/devices/system/cpu: one per distinct
// (physical package, core) pair, so SMT siblings count once. 0 when the folder lists none.
unsigned physicalCoreCountInTopology(const std::filesystem::path &cpuFolder);

// The processors this process may run on (its affinity mask), at least 1.
unsigned activeProcessorCount();

// A count an option may leave at 0 for "as many as there are physical cores".
inline unsigned workerCountOrDefault(unsigned requested)
{
    return requested != 0 ? requested : physicalCoreCount();
}

// Runs transform on every job that produce() gives (produce answers none when there are no
// more) on up to `workers` threads and returns the results in the order the jobs came. produce
// runs on the calling thread, which waits with the next job while `workers` jobs are out, so
// the memory in flight stays bounded. When produce throws, the jobs not yet started are dropped,
// the running ones are waited for, and its error is passed on.
template <class Produce, class Transform>
auto parallelTransform(unsigned workers, Produce &&produce, const Transform &transform)
{
    using Job = typename std::invoke_result_t<Produce &>::value_type;
    using Result = std::invoke_result_t<const Transform &, Job &&>;
    std::vector<Result> results;
    workers = std::max(workers, 1U);
    if (workers == 1) {
        while (std::optional<Job> job = produce())
            results.push_back(transform(std::move(*job)));
        return results;
    }

    // Everything the workers touch is declared before the threads, which are joined when their
    // vector goes out of scope: state declared after them would already be gone by then.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<std::size_t, Job>> queue;
    std::vector<std::optional<Result>> done;
    std::vector<std::exception_ptr> failures;
    std::size_t outstanding = 0;
    std::size_t idle = 0;
    bool closed = false;
    std::exception_ptr producerFailure;
    {
        std::vector<std::jthread> threads;
        const auto work = [&] {
            std::unique_lock lock(mutex);
            for (;;) {
                ++idle;
                changed.wait(lock, [&] { return !queue.empty() || closed; });
                --idle;
                if (queue.empty())
                    return;
                auto [index, job] = std::move(queue.front());
                queue.pop_front();
                lock.unlock();
                std::optional<Result> result;
                std::exception_ptr failure;
                try {
                    result.emplace(transform(std::move(job)));
                } catch (...) {
                    failure = std::current_exception();
                }
                lock.lock();
                done[index] = std::move(result);
                failures[index] = std::move(failure);
                --outstanding;
                changed.notify_all();
            }
        };
        try {
            for (std::size_t index = 0;; ++index) {
                // The next job is made while the workers are busy, and handed out once one of
                // them is free.
                std::optional<Job> job = produce();
                if (!job)
                    break;
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return outstanding < workers; });
                queue.emplace_back(index, std::move(*job));
                done.emplace_back();
                failures.emplace_back();
                ++outstanding;
                if (idle < queue.size() && threads.size() < workers)
                    threads.emplace_back(work);
                changed.notify_all();
            }
        } catch (...) {
            producerFailure = std::current_exception();
        }
        std::lock_guard lock(mutex);
        if (producerFailure)
            queue.clear();
        closed = true;
        changed.notify_all();
    }
    if (producerFailure)
        std::rethrow_exception(producerFailure);
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    results.reserve(done.size());
    for (std::optional<Result> &result : done)
        results.push_back(std::move(*result));
    return results;
}

// body(index) runs once for every index below count, on up to `workers` threads, each taking one
// contiguous slice.
template <class Body> void parallelFor(std::size_t count, unsigned workers, const Body &body)
{
    workers = static_cast<unsigned>(std::min<std::size_t>(std::max(workers, 1U), count));
    if (workers == 0)
        return;
    const std::size_t slice = (count + workers - 1) / workers;
    std::size_t begin = 0;
    parallelTransform(
        workers,
        [&]() -> std::optional<std::pair<std::size_t, std::size_t>> {
            if (begin >= count)
                return std::nullopt;
            const std::size_t end = std::min(count, begin + slice);
            return std::pair{std::exchange(begin, end), end};
        },
        [&](std::pair<std::size_t, std::size_t> range) {
            for (std::size_t index = range.first; index < range.second; ++index)
                body(index);
            return true;
        });
}

// parallelFor for long loops that a stop may end: before every index that is a multiple of
// stride, isStopped() is asked (by whichever worker reaches it) and, once it answered true, no
// further body runs. Large counts (from parallelFrom) go to up to eight workers, smaller ones run
// on the calling thread. Returns false when stopped, with some bodies not run.
template <class IsStopped, class Body>
bool parallelForUnlessStopped(std::size_t count, std::size_t stride, const IsStopped &isStopped, const Body &body,
                              std::size_t parallelFrom = 4096)
{
    std::atomic<bool> stopped = false;
    const unsigned workers = count >= parallelFrom ? std::min(8U, physicalCoreCount()) : 1U;
    parallelFor(count, workers, [&](std::size_t index) {
        if (stopped.load(std::memory_order_relaxed))
            return;
        if (index % stride == 0 && isStopped()) {
            stopped = true;
            return;
        }
        body(index);
    });
    return !stopped;
}

} // namespace pondlark
