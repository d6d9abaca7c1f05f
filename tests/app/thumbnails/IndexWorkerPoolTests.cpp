// The bounded job runner: how many jobs run at once, when the source and the stop check are
// asked, and that every started job's result is handled.
#include "thumbnails/IndexWorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace pondlark;
using namespace std::chrono_literals;

namespace {

// Jobs 0..count-1 from a list, counting how often the source is asked; records how many work
// calls ran at once.
struct JobRun {
    explicit JobRun(int count) : jobCount(count) {}

    int jobCount;
    int next = 0;
    int asked = 0;
    std::vector<int> handled;
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};

    std::function<std::optional<int>()> source()
    {
        return [this]() -> std::optional<int> {
            ++asked;
            if (next >= jobCount)
                return std::nullopt;
            return next++;
        };
    }
    std::function<int(int)> work(std::chrono::milliseconds duration = 5ms)
    {
        return [this, duration](int job) {
            const int now = ++running;
            int seen = mostRunning.load();
            while (now > seen && !mostRunning.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(duration);
            --running;
            return job;
        };
    }
    std::function<void(int &)> handler()
    {
        return [this](int &result) { handled.push_back(result); };
    }
};

const std::function<bool()> never = [] { return false; };

} // namespace

TEST(IndexWorkerPool, TenJobsOnFourWorkers)
{
    JobRun run(10);
    runIndexWorkerJobs<int, int>(run.source(), 4, QThread::LowPriority, run.work(), run.handler(), never);
    EXPECT_EQ(run.handled.size(), 10u);
    EXPECT_EQ(run.asked, 14);
    EXPECT_LE(run.mostRunning.load(), 4);
    std::vector<int> sorted = run.handled;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(IndexWorkerPool, NoWorkersOrFewerMeanOneAtATime)
{
    for (const int workers : {0, -3, 1}) {
        JobRun run(5);
        runIndexWorkerJobs<int, int>(run.source(), workers, QThread::LowPriority, run.work(2ms),
                                     run.handler(), never);
        EXPECT_EQ(run.mostRunning.load(), 1) << workers;
        EXPECT_EQ(run.handled, (std::vector<int>{0, 1, 2, 3, 4})) << workers;
    }
}

TEST(IndexWorkerPool, EmptySourceAndEarlyStopReturnAtOnce)
{
    JobRun empty(0);
    runIndexWorkerJobs<int, int>(empty.source(), 4, QThread::LowPriority, empty.work(), empty.handler(),
                                 never);
    EXPECT_EQ(empty.asked, 1);
    EXPECT_TRUE(empty.handled.empty());

    JobRun stopped(5);
    runIndexWorkerJobs<int, int>(stopped.source(), 4, QThread::LowPriority, stopped.work(), stopped.handler(),
                                 [] { return true; });
    EXPECT_EQ(stopped.asked, 0);
    EXPECT_TRUE(stopped.handled.empty());
}

TEST(IndexWorkerPool, FewerJobsThanWorkersAllStartAndTheSourceIsAskedAfterEachResult)
{
    JobRun run(2);
    runIndexWorkerJobs<int, int>(run.source(), 4, QThread::LowPriority, run.work(20ms), run.handler(), never);
    EXPECT_EQ(run.mostRunning.load(), 2);
    EXPECT_EQ(run.asked, 3 + 2);
}

TEST(IndexWorkerPool, ResultsArriveInTheOrderJobsFinish)
{
    std::atomic<bool> secondHandled{false};
    JobRun run(2);
    runIndexWorkerJobs<int, int>(
        run.source(), 2, QThread::LowPriority,
        [&](int job) {
            while (job == 0 && !secondHandled)
                std::this_thread::sleep_for(1ms);
            return job;
        },
        [&](int &result) {
            run.handled.push_back(result);
            secondHandled = secondHandled || result == 1;
        },
        never);
    EXPECT_EQ(run.handled, (std::vector<int>{1, 0}));
}

TEST(IndexWorkerPool, AStopWhileJobsRunStillHandlesTheirResults)
{
    JobRun run(10);
    bool stop = false;
    runIndexWorkerJobs<int, int>(
        run.source(), 3, QThread::LowPriority, run.work(10ms),
        [&](int &result) {
            run.handled.push_back(result);
            stop = true;
        },
        [&] { return stop; });
    EXPECT_EQ(run.handled.size(), 3u);
    EXPECT_EQ(run.asked, 3);
}

TEST(IndexWorkerPool, AnAnswerOfNoneGivesUpASlotForGood)
{
    // The source holds six jobs but answers none once after the first result.
    std::vector<std::optional<int>> answers{0, 1, 2, std::nullopt, 3, std::nullopt, std::nullopt, 4, 5};
    std::size_t nextAnswer = 0;
    int asked = 0;
    std::vector<int> handled;
    std::atomic<int> running{0};
    std::atomic<int> mostRunningAfterNone{0};
    std::atomic<bool> gaveNone{false};
    runIndexWorkerJobs<int, int>(
        [&]() -> std::optional<int> {
            ++asked;
            const auto answer = nextAnswer < answers.size() ? answers[nextAnswer++] : std::nullopt;
            if (!answer)
                gaveNone = true;
            return answer;
        },
        3, QThread::LowPriority,
        [&](int job) {
            const int now = ++running;
            if (gaveNone && now > mostRunningAfterNone)
                mostRunningAfterNone = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(5 + 5 * job));
            --running;
            return job;
        },
        [&](int &result) { handled.push_back(result); }, never);
    EXPECT_LE(mostRunningAfterNone.load(), 2);
    // Jobs 0, 1, 2 and 3 ran; three answers of none emptied the slots and 4 and 5 were never taken.
    std::sort(handled.begin(), handled.end());
    EXPECT_EQ(handled, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(asked, 7);
}

TEST(IndexWorkerPool, AFreedSlotIsRefilledOnlyAfterTheHandlerReturns)
{
    JobRun run(8);
    int mostRunningWhileHandling = 0;
    runIndexWorkerJobs<int, int>(
        run.source(), 3, QThread::LowPriority, run.work(4ms),
        [&](int &result) {
            // A slow handler: the work already running goes on, but nothing takes the freed slot.
            for (int i = 0; i < 10; ++i) {
                mostRunningWhileHandling = std::max(mostRunningWhileHandling, run.running.load());
                std::this_thread::sleep_for(1ms);
            }
            run.handled.push_back(result);
        },
        never);
    EXPECT_EQ(run.handled.size(), 8u);
    EXPECT_LE(mostRunningWhileHandling, 2);
}

TEST(IndexWorkerPool, UtilityWorkRunsOnLoweredThreadsAndLeavesTheCallerAlone)
{
    const int callerNice = ThreadPriority::currentNiceValue();
    JobRun run(4);
    std::atomic<int> leastNice{100};
    runIndexWorkerJobs<int, int>(
        run.source(), 2, QThread::LowPriority,
        [&](int job) {
            const int nice = ThreadPriority::currentNiceValue();
            int seen = leastNice.load();
            while (nice < seen && !leastNice.compare_exchange_weak(seen, nice)) {
            }
            return job;
        },
        run.handler(), never);
    EXPECT_GE(leastNice.load(), 10);
    EXPECT_EQ(ThreadPriority::currentNiceValue(), callerNice);
}
