// Utility work runs at a raised nice value, and the shared pool's threads it ran on are as urgent
// as before for the work that follows; a process that could not give them back keeps utility work
// off them.
#include "platform/UtilityPriority.h"

#include "database/ParallelFor.h"
#include "support/UnprivilegedChild.h"
#include "support/WaitUntil.h"

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <map>
#include <mutex>
#include <unordered_map>

namespace pondlark {
namespace {

TEST(UtilityPriority, WorkRunsLoweredAndTheSharedThreadsComeBack)
{
    if (!ThreadPriority::mayRaiseBack())
        GTEST_SKIP() << "this process may not raise a lowered thread again";
    QThreadPool &shared = *QThreadPool::globalInstance();
    const int callerNice = ThreadPriority::currentNiceValue();
    std::atomic<int> utilityNice{-100};
    std::atomic<QThread *> utilityThread{nullptr};
    startAtUtilityPriority([&] {
        utilityNice = ThreadPriority::currentNiceValue();
        utilityThread = QThread::currentThread();
    });
    startAtPriority(QThread::LowestPriority, [] {});
    // Not waitForDone: it ends the pool's threads, and the check below needs the same ones.
    ASSERT_TRUE(testing::waitUntil([&] { return shared.activeThreadCount() == 0; }, std::chrono::seconds(60)));
    EXPECT_GE(utilityNice.load(), ThreadPriority::niceValue(QThread::LowPriority));

    // As many tasks as the pool has threads, each held until all have started, so that every
    // thread of the pool, the one the utility work had included, shows its nice value.
    const int threads = shared.maxThreadCount();
    std::latch everyThread(threads);
    std::mutex mutex;
    std::map<QThread *, int> niceValues;
    for (int task = 0; task < threads; ++task)
        shared.start([&] {
            {
                const std::lock_guard lock(mutex);
                niceValues[QThread::currentThread()] = ThreadPriority::currentNiceValue();
            }
            everyThread.arrive_and_wait();
        });
    ASSERT_TRUE(testing::waitUntil([&] { return shared.activeThreadCount() == 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(int(niceValues.size()), threads);
    EXPECT_TRUE(niceValues.count(utilityThread.load()));
    for (const auto &[thread, nice] : niceValues)
        EXPECT_EQ(nice, callerNice);
}

// A task that waits in the pool's queue is taken from it by a thread that finishes another, under
// Qt's own mutex, unseen by ThreadSanitizer; what the task then reads on the threads it starts
// must still be seen as made before, or the sanitizer reports a race that is none.
TEST(UtilityPriority, ATaskTakenFromTheQueueHandsItsCapturesOverVisibly)
{
    QThreadPool &shared = *QThreadPool::globalInstance();
    shared.waitForDone();
    const int threads = shared.maxThreadCount();
    shared.setMaxThreadCount(1);
    // Held by Qt's semaphore, which the sanitizer does not see either, until the next task queues.
    QSemaphore gate;
    shared.start([&gate] { gate.acquire(); });
    std::unordered_map<int, int> titles;
    for (int key = 0; key < 64; ++key)
        titles.emplace(key, key * 2);
    std::atomic<int> sum{0};
    startAtUtilityPriority([titles = std::move(titles), &sum] {
        parallelFor(titles.size(), 2, [&](std::size_t index) { sum += titles.at(int(index)); });
    });
    gate.release();
    shared.waitForDone();
    shared.setMaxThreadCount(threads);
    EXPECT_EQ(sum.load(), 63 * 64);
}

TEST(UtilityPriority, WithoutTheRightToRaiseAThreadWorkKeepsOffTheSharedPool)
{
    // An ordinary user's process, which may lower a thread but never raise it again. No thread is
    // started in the forked child, which holds only the thread that forked.
    testing::runUnprivileged([] {
        EXPECT_FALSE(ThreadPriority::mayRaiseBack());
        QThreadPool &low = UtilityPriority::poolFor(QThread::LowPriority);
        EXPECT_NE(&low, QThreadPool::globalInstance());
        EXPECT_EQ(&UtilityPriority::poolFor(QThread::LowPriority), &low);
        EXPECT_NE(&UtilityPriority::poolFor(QThread::LowestPriority), &low);
    });
}

} // namespace
} // namespace pondlark
