// The bounded job runner: how many jobs run at once, when the source and the stop check are
// asked, and that every started job's result is handled.
#include "thumbnails/IndexWorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace pondlark;

namespace {

// Jobs 0..count-1 from a list, counting how often the source is asked; records how many work
// calls ran at once. A work call holds until as many run as the run has workers, or until the
// source has nothing left and every job it gave has started: a pool that ran more at once, or
// fewer, shows it without a job taking any time.
struct JobRun {
    JobRun(int count, int workers) : jobCount(count), workers(workers) {}

    int jobCount;
    int workers;
    int asked = 0;
    std::vector<int> handled;
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};

    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;
    int started = 0;
    int releasedUpTo = 0;
    bool exhausted = false;

    std::function<std::optional<int>()> source()
    {
        return [this]() -> std::optional<int> {
            const std::lock_guard lock(mutex);
            ++asked;
            if (next < jobCount)
                return next++;
            exhausted = true;
            releaseIfFull();
            return std::nullopt;
        };
    }
    std::function<int(int)> work()
    {
        return [this](int job) {
            std::unique_lock lock(mutex);
            const int ticket = ++started;
            const int now = ++running;
            mostRunning = std::max(mostRunning.load(), now);
            releaseIfFull();
            changed.wait(lock, [&] { return ticket <= releasedUpTo; });
            --running;
            return job;
        };
    }
    std::function<void(int &)> handler()
    {
        return [this](int &result) { handled.push_back(result); };
    }
    // Until every job the source gave has started its work.
    void waitUntilEveryGivenJobStarted()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started == next; });
    }

private:
    void releaseIfFull()
    {
        if (running >= workers || (exhausted && started == next))
            releasedUpTo = started;
        changed.notify_all();
    }
};

const std::function<bool()> never = [] { return false; };

} // namespace

TEST(IndexWorkerPool, TenJobsOnFourWorkers)
{
    JobRun run(10, 4);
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
        JobRun run(5, 1);
        runIndexWorkerJobs<int, int>(run.source(), workers, QThread::LowPriority, run.work(), run.handler(),
                                     never);
        EXPECT_EQ(run.mostRunning.load(), 1) << workers;
        EXPECT_EQ(run.handled, (std::vector<int>{0, 1, 2, 3, 4})) << workers;
    }
}

TEST(IndexWorkerPool, EmptySourceAndEarlyStopReturnAtOnce)
{
    JobRun empty(0, 4);
    runIndexWorkerJobs<int, int>(empty.source(), 4, QThread::LowPriority, empty.work(), empty.handler(),
                                 never);
    EXPECT_EQ(empty.asked, 1);
    EXPECT_TRUE(empty.handled.empty());

    JobRun stopped(5, 4);
    runIndexWorkerJobs<int, int>(stopped.source(), 4, QThread::LowPriority, stopped.work(), stopped.handler(),
                                 [] { return true; });
    EXPECT_EQ(stopped.asked, 0);
    EXPECT_TRUE(stopped.handled.empty());
}

TEST(IndexWorkerPool, FewerJobsThanWorkersAllStartAndTheSourceIsAskedAfterEachResult)
{
    JobRun run(2, 4);
    runIndexWorkerJobs<int, int>(run.source(), 4, QThread::LowPriority, run.work(), run.handler(), never);
    EXPECT_EQ(run.mostRunning.load(), 2);
    EXPECT_EQ(run.asked, 3 + 2);
}

TEST(IndexWorkerPool, ResultsArriveInTheOrderJobsFinish)
{
    std::atomic<bool> secondHandled{false};
    JobRun run(2, 2);
    runIndexWorkerJobs<int, int>(
        run.source(), 2, QThread::LowPriority,
        [&](int job) {
            if (job == 0)
                secondHandled.wait(false);
            return job;
        },
        [&](int &result) {
            run.handled.push_back(result);
            if (result == 1) {
                secondHandled = true;
                secondHandled.notify_all();
            }
        },
        never);
    EXPECT_EQ(run.handled, (std::vector<int>{1, 0}));
}

TEST(IndexWorkerPool, AStopWhileJobsRunStillHandlesTheirResults)
{
    JobRun run(10, 3);
    bool stop = false;
    runIndexWorkerJobs<int, int>(
        run.source(), 3, QThread::LowPriority, run.work(),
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
    // Job n finishes once n results were handled, so that jobs end in their order.
    std::atomic<int> handledCount{0};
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
            for (int seen = handledCount; seen < job; seen = handledCount)
                handledCount.wait(seen);
            --running;
            return job;
        },
        [&](int &result) {
            handled.push_back(result);
            ++handledCount;
            handledCount.notify_all();
        },
        never);
    EXPECT_LE(mostRunningAfterNone.load(), 2);
    // Jobs 0, 1, 2 and 3 ran; three answers of none emptied the slots and 4 and 5 were never taken.
    std::sort(handled.begin(), handled.end());
    EXPECT_EQ(handled, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(asked, 7);
}

TEST(IndexWorkerPool, AFreedSlotIsRefilledOnlyAfterTheHandlerReturns)
{
    JobRun run(8, 3);
    std::atomic<bool> handling{false};
    std::atomic<int> mostRunningWhileHandling{0};
    const auto noteRunning = [&](int now) {
        if (handling)
            mostRunningWhileHandling = std::max(mostRunningWhileHandling.load(), now);
    };
    const std::function<int(int)> work = run.work();
    runIndexWorkerJobs<int, int>(
        run.source(), 3, QThread::LowPriority,
        [&](int job) {
            noteRunning(run.running + 1);
            return work(job);
        },
        [&](int &result) {
            // A slow handler: the work already running goes on, but nothing takes the freed slot.
            // It lasts until every job handed out has started, one that took the slot included.
            handling = true;
            run.waitUntilEveryGivenJobStarted();
            noteRunning(run.running);
            handling = false;
            run.handled.push_back(result);
        },
        never);
    EXPECT_EQ(run.handled.size(), 8u);
    EXPECT_LE(mostRunningWhileHandling, 2);
}

TEST(IndexWorkerPool, UtilityWorkRunsOnLoweredThreadsAndLeavesTheCallerAlone)
{
    const int callerNice = ThreadPriority::currentNiceValue();
    JobRun run(4, 2);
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
