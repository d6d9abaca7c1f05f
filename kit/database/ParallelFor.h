// Splits a range of independent pieces of work over a few std::jthread workers and waits for them;
// the first failure, in index order, is passed on once every worker has stopped.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace pondlark {

// The physical cores of this machine (hyper-threads not counted), at least 1; what worker counts
// default to, since the kit's parallel work is bound by arithmetic, not by waiting.
unsigned physicalCoreCount();

// A count an option may leave at 0 for "as many as there are physical cores".
inline unsigned workerCountOrDefault(unsigned requested)
{
    return requested != 0 ? requested : physicalCoreCount();
}

// body(index) runs once for every index below count, on up to `workers` threads.
template <class Body> void parallelFor(std::size_t count, unsigned workers, const Body &body)
{
    workers = static_cast<unsigned>(std::min<std::size_t>(std::max(workers, 1U), count));
    if (workers <= 1) {
        for (std::size_t index = 0; index < count; ++index)
            body(index);
        return;
    }
    std::vector<std::exception_ptr> failures(workers);
    // Everything the workers read is declared before the threads, which are joined when their
    // vector goes out of scope: state declared after them would already be gone by then.
    const std::size_t slice = (count + workers - 1) / workers;
    {
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (unsigned worker = 0; worker < workers; ++worker) {
            threads.emplace_back([&, worker] {
                const std::size_t begin = worker * slice;
                const std::size_t end = std::min(count, begin + slice);
                try {
                    for (std::size_t index = begin; index < end; ++index)
                        body(index);
                } catch (...) {
                    failures[worker] = std::current_exception();
                }
            });
        }
    }
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

} // namespace pondlark
