// The kit's parallel work: results in the order of the jobs, the bound on jobs in flight, and
// failures passed on only once every worker has stopped.
#include "database/ParallelFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pondlark {
namespace {

TEST(ParallelFor, EveryIndexRunsOnceAndTheFirstFailureInOrderIsPassedOn)
{
    for (const unsigned workers : {0U, 1U, 3U, 64U}) {
        SCOPED_TRACE(workers);
        std::vector<std::atomic<int>> runs(1000);
        parallelFor(runs.size(), workers, [&](std::size_t index) { ++runs[index]; });
        EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const auto &count) { return count == 1; }));
    }
    parallelFor(0, 4, [](std::size_t) { FAIL() << "no index to run"; });

    std::atomic<int> finished = 0;
    try {
        parallelFor(100, 4, [&](std::size_t index) {
            if (index == 90 || index == 30)
                throw std::runtime_error(std::to_string(index));
            ++finished;
        });
        FAIL() << "a failing index should fail the call";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "30");
    }
    // Four slices of 25; the second stops after 25..29, the last after 75..89.
    EXPECT_EQ(finished, 25 + 5 + 25 + 15);
}

TEST(ParallelTransform, ResultsComeInJobOrderWithAtMostTheWorkersInFlight)
{
    for (const unsigned workers : {1U, 2U, 8U}) {
        SCOPED_TRACE(workers);
        int next = 0;
        std::atomic<unsigned> inFlight = 0;
        std::atomic<unsigned> mostInFlight = 0;
        const std::vector<int> results = parallelTransform(
            workers,
            [&]() -> std::optional<int> {
                if (next == 200)
                    return std::nullopt;
                ++inFlight;
                return next++;
            },
            [&](int job) {
                const unsigned seen = inFlight;
                unsigned most = mostInFlight;
                while (seen > most && !mostInFlight.compare_exchange_weak(most, seen)) {
                }
                --inFlight;
                return job * 2;
            });
        std::vector<int> expected(200);
        std::iota(expected.begin(), expected.end(), 0);
        for (int &value : expected)
            value *= 2;
        EXPECT_EQ(results, expected);
        // The jobs out, and the one the calling thread holds ready until a worker is free.
        EXPECT_LE(mostInFlight, workers + 1);
    }
}

TEST(ParallelTransform, AFailingProducerWaitsForTheJobsOutAndIsPassedOn)
{
    // The first jobs are held until the producer fails, so that some are out when it does.
    std::atomic<int> transformed = 0;
    std::atomic<int> running = 0;
    std::atomic<bool> failed = false;
    int produced = 0;
    EXPECT_THROW(parallelTransform(
                     4,
                     [&]() -> std::optional<int> {
                         if (produced == 10) {
                             failed = true;
                             failed.notify_all();
                             throw std::runtime_error("step failed");
                         }
                         return produced++;
                     },
                     [&](int job) {
                         ++running;
                         if (job < 3)
                             failed.wait(false);
                         ++transformed;
                         --running;
                         return job;
                     }),
                 std::runtime_error);
    // Nothing runs after the call returns: every job handed out was done or dropped by then.
    EXPECT_EQ(running, 0);
    const int settled = transformed;
    EXPECT_LE(settled, 10);

    EXPECT_THROW(
        parallelTransform(
            3, [n = 0]() mutable -> std::optional<int> { return n < 9 ? std::optional(n++) : std::nullopt; },
            [](int job) {
                if (job == 4)
                    throw std::logic_error("bad job");
                return job;
            }),
        std::logic_error);
    EXPECT_EQ(transformed, settled);
}

} // namespace
} // namespace pondlark

TEST(ParallelForUnlessStopped, RunsEveryIndexUnlessAStopIsSeenAtAStride)
{
    for (const std::size_t count : {std::size_t(100), std::size_t(20'000)}) {
        std::vector<std::atomic<int>> runs(count);
        EXPECT_TRUE(pondlark::parallelForUnlessStopped(count, 256, [] { return false; },
                                                       [&](std::size_t index) { ++runs[index]; }));
        for (const std::atomic<int> &run : runs)
            EXPECT_EQ(run.load(), 1);

        std::atomic<std::size_t> ran = 0;
        EXPECT_FALSE(pondlark::parallelForUnlessStopped(count, 256, [] { return true; },
                                                        [&](std::size_t) { ++ran; }));
        EXPECT_LT(ran.load(), count);
    }
}
