// The viewport decoder's admission order: foreground, visible, nearby, the rest, oldest first,
// and every 33rd admission first-come.
#include "thumbnails/ViewportThumbnailDecoder.h"

#include "support/Gate.h"

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace pondlark;

namespace {

// Holds the decoder's single worker until released, so that the jobs queued meanwhile are
// admitted one by one afterwards in the decoder's order, which the log records.
class Harness {
public:
    // The limit goes straight to the decoder. The default of 1 gives a single worker, which makes
    // the log a strict sequence; with more, jobs could overlap and their order in the log would
    // prove nothing.
    explicit Harness(int limit = 1) : decoder(limit, viewport) {}

    // Returns once the blocker is running, not merely queued, so jobs queued afterwards have to
    // wait. A test that calls this must also call release(), or the worker waits forever.
    void block()
    {
        blocker = decoder.decode(QStringLiteral("blocker"), QUuid::createUuid(), 2, [this] {
            std::unique_lock lock(mutex);
            started = true;
            changed.notify_all();
            // The wait gives up the mutex, which lets block() see that the job has started and
            // lets release() set its flag.
            changed.wait(lock, [this] { return released; });
            return QString();
        });
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return started; });
    }

    // The job logs its name when it runs, not when it is queued. The name is also the key that
    // promote() takes.
    void queue(const QString &name, const QUuid &item, int rank = 2)
    {
        results.push_back(decoder.decode(name, item, rank, [this, name] {
            const std::lock_guard lock(mutex);
            order.push_back(name);
            return name;
        }));
    }

    // Lets the blocker end, waits for the queued jobs and returns the names in the order they ran.
    // The flag changes under the mutex, so the blocker cannot miss it between its check and its
    // wait.
    std::vector<QString> release()
    {
        {
            const std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
        blocker.get();
        // Every job has written its entry once its future is ready, so the log is complete when it
        // is copied.
        for (auto &result : results)
            result.get();
        const std::lock_guard lock(mutex);
        return order;
    }

    // Declared before the decoder because the decoder is constructed with it.
    ThumbnailViewportPriority viewport;
    ViewportThumbnailDecoder<QString> decoder;

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool released = false;
    std::future<QString> blocker;
    std::vector<std::future<QString>> results;
    std::vector<QString> order;
};

} // namespace

TEST(ViewportThumbnailDecoder, VisibleThenNearbyThenOffScreen)
{
    Harness harness;
    // The off-screen item appears in no demand, which alone puts it in the last tier.
    const QUuid offScreen = QUuid::createUuid(), visible = QUuid::createUuid(), nearby = QUuid::createUuid();
    harness.viewport.setDemand(QUuid::createUuid(), {{visible}, {nearby}});
    harness.block();
    // Queued in an order that differs from the expected one, so a plain first-come queue would
    // fail.
    harness.queue("off", offScreen);
    harness.queue("visible", visible);
    harness.queue("nearby", nearby);
    EXPECT_EQ(harness.release(), (std::vector<QString>{"visible", "nearby", "off"}));
}

TEST(ViewportThumbnailDecoder, APreviewJobGoesBeforeVisibleGridJobs)
{
    Harness harness;
    std::vector<QUuid> shown;
    for (int i = 0; i < 20; ++i)
        shown.push_back(QUuid::createUuid());
    harness.viewport.setDemand(QUuid::createUuid(), {shown, {}});
    harness.block();
    for (int i = 0; i < 20; ++i)
        harness.queue(QString::number(i), shown[std::size_t(i)]);
    // Rank 3 is above the 2 of the grid jobs. The job is queued last and its item is in no demand,
    // so only the rank can bring it to the front.
    harness.queue("preview", QUuid::createUuid(), 3);
    // With the blocker there are 22 admissions, too few to reach the 33rd, so the first-come turn
    // does not disturb the order.
    const auto order = harness.release();
    ASSERT_EQ(order.size(), 21u);
    EXPECT_EQ(order.front(), "preview");
    EXPECT_EQ(order[1], "0");
    EXPECT_EQ(order.back(), "19");
}

TEST(ViewportThumbnailDecoder, EveryThirtyThirdAdmissionIsFirstCome)
{
    Harness harness;
    const QUuid shownItem = QUuid::createUuid();
    harness.viewport.setDemand(QUuid::createUuid(), {{shownItem}, {}});
    // The blocker was admitted by tier: one of the 32.
    harness.block();
    harness.queue("oldest off screen", QUuid::createUuid());
    harness.queue("next off screen", QUuid::createUuid());
    // Forty visible jobs are enough to still have some waiting when the first-come turn arrives.
    for (int i = 0; i < 40; ++i)
        harness.queue(QString::number(i), shownItem);
    const auto order = harness.release();
    ASSERT_EQ(order.size(), 42u);
    // 31 more by tier, then the oldest, then by tier again.
    EXPECT_EQ(order[30], "30");
    // The blocker is admission 1 and order[0] to order[30] are admissions 2 to 32, so order[31] is
    // the 33rd and takes the oldest job whatever its tier.
    EXPECT_EQ(order[31], "oldest off screen");
    EXPECT_EQ(order[32], "31");
    // Only one off-screen job profits from the turn. The other waits for the nine visible jobs
    // left, "31" to "39", and ends as order[41]; the 43 admissions never reach a second first-come
    // turn.
    EXPECT_EQ(order.back(), "next off screen");
}

TEST(ViewportThumbnailDecoder, PromotionRaisesOnlyPendingJobs)
{
    Harness harness;
    harness.block();
    harness.queue("first", QUuid::createUuid());
    harness.queue("second", QUuid::createUuid());
    // Both jobs have rank 2 and would run in queue order; rank 3 puts the second one ahead.
    harness.decoder.promote("second", 3);
    // Neither the running job nor an unknown key changes anything.
    harness.decoder.promote("blocker", 3);
    harness.decoder.promote("unknown", 3);
    // A lower rank never lowers.
    harness.decoder.promote("second", 0);
    // Had the last call lowered the rank to 0, "first" would have come first.
    EXPECT_EQ(harness.release(), (std::vector<QString>{"second", "first"}));
}

TEST(ViewportThumbnailDecoder, ALimitOfZeroOrBelowRunsOneAtATime)
{
    for (const int limit : {0, -3}) {
        ThumbnailViewportPriority viewport;
        ViewportThumbnailDecoder<int> decoder(limit, viewport);
        std::mutex mutex;
        int running = 0, most = 0;
        // The first job runs until every job is queued, so that the rest wait while it runs.
        pondlark::testing::Gate allQueued;
        std::vector<std::future<int>> results;
        for (int i = 0; i < 8; ++i) {
            // The index is captured by value because the loop variable changes while jobs are
            // still waiting; the rest is shared by reference.
            results.push_back(decoder.decode(QString::number(i), QUuid::createUuid(), 2, [&, i] {
                {
                    // The lock covers only the counting. It is given up before the gate, so a
                    // second job admitted too early could still count itself and raise the maximum
                    // to 2.
                    const std::lock_guard lock(mutex);
                    most = std::max(most, ++running);
                }
                if (i == 0)
                    allQueued.wait();
                const std::lock_guard lock(mutex);
                --running;
                return 1;
            }));
        }
        allQueued.open();
        // Waits for all eight jobs, which use this iteration's locals by reference, and makes the
        // unlocked read of the maximum below sound.
        for (auto &result : results)
            EXPECT_EQ(result.get(), 1);
        EXPECT_EQ(most, 1) << limit;
    }
}

TEST(ViewportThumbnailDecoder, AThrowingJobDeliversAnEmptyResult)
{
    ThumbnailViewportPriority viewport;
    ViewportThumbnailDecoder<QString> decoder(2, viewport);
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    auto failed = decoder.decode("bad", QUuid::createUuid(), 2, []() -> QString { throw std::bad_alloc(); });
    EXPECT_EQ(failed.get(), QString());
    // A job after the failed one still runs, so the exception does not stop the decoder.
    EXPECT_EQ(decoder.decode("good", QUuid::createUuid(), 2, [] { return QStringLiteral("ok"); }).get(), "ok");
}

TEST(ViewportThumbnailDecoder, AShutdownFinishesTheRunningJobAndAnswersTheRestWithoutRunningThem)
{
    Harness harness;
    harness.block();
    std::atomic<int> ran{0};
    auto waiting = harness.decoder.decode("waiting", QUuid::createUuid(), 2, [&] {
        ++ran;
        return QStringLiteral("decoded");
    });
    // Shutdown needs its own thread: it waits for the blocker, which only this thread can release.
    std::thread stopper([&] { harness.decoder.shutdown(); });
    // The queued job is answered at once; the shutdown waits for the running one.
    EXPECT_EQ(waiting.get(), QString());
    // The log stays empty because the waiting job went directly to the decoder instead of through
    // queue(). This call is what lets the blocker, and with it the shutdown, finish.
    EXPECT_EQ(harness.release(), std::vector<QString>{});
    // After the join the shutdown is complete, so the next job meets a decoder that has already
    // stopped.
    stopper.join();
    auto later = harness.decoder.decode("later", QUuid::createUuid(), 2, [&] {
        ++ran;
        return QStringLiteral("decoded");
    });
    EXPECT_EQ(later.get(), QString());
    EXPECT_EQ(ran.load(), 0);
}

TEST(ThumbnailViewportPriority, DemandsOfSeveralViews)
{
    ThumbnailViewportPriority viewport;
    const QUuid grid = QUuid::createUuid(), list = QUuid::createUuid();
    const QUuid item = QUuid::createUuid(), other = QUuid::createUuid();
    viewport.setDemand(grid, {{item}, {other}});
    viewport.setDemand(list, {{item, other}, {item}});
    auto snapshot = viewport.snapshot();
    // The lists of both views are added up without removing duplicates: one visible item from the
    // grid and two from the list make 3, though the same item is in both.
    EXPECT_EQ(snapshot.visible.size(), 3u);
    EXPECT_EQ(snapshot.nearby.size(), 2u);
    viewport.removeDemand(grid);
    snapshot = viewport.snapshot();
    // What remains is the list's own demand in the order it was published, with the item still
    // both visible and nearby.
    EXPECT_EQ(snapshot.visible, (std::vector<QUuid>{item, other}));
    EXPECT_EQ(snapshot.nearby, (std::vector<QUuid>{item}));
    // Publishing again replaces the view's demand.
    viewport.setDemand(list, {{}, {}});
    EXPECT_TRUE(viewport.snapshot().visible.empty());
}
