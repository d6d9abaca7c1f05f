// The hang watchdog, driven tick by tick under a fake clock with a fake sampler; one test runs it
// on its real timer against a briefly blocked main thread.
#include "diagnostics/MainThreadWatchdog.h"

#include "LogReading.h"
#include "diagnostics/ApplicationLog.h"
#include "platform/ProcessSampler.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace pondlark {
namespace {

using Clock = MainThreadWatchdog::Clock;
using testing::logMessages;
using testing::messagesStartingWith;
using testing::waitUntil;

class FakeSampler final : public ProcessSampler {
public:
    std::optional<QString> sampleProcess(qint64 processId, const QString &outputFile) override
    {
        processIds.push_back(processId);
        files.push_back(outputFile);
        return failure;
    }

    std::vector<qint64> processIds;
    QStringList files;
    std::optional<QString> failure;
};

class MainThreadWatchdogTest : public ::testing::Test {
protected:
    // Runs the queued answer to the outstanding ping, as the main thread's event loop would.
    static void answerPings() { QCoreApplication::sendPostedEvents(); }

    void advance(double seconds)
    {
        now += std::chrono::round<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    // A ping sent now and answered after the given seconds, with one fire at the end of it.
    void blockMainThread(double seconds)
    {
        watchdog.tick();
        advance(seconds);
        watchdog.tick();
        answerPings();
    }

    QStringList messages() const { return logMessages(log.filePath()); }

    QTemporaryDir directory;
    ApplicationLog log{directory.filePath(QStringLiteral("indexing.log"))};
    FakeSampler sampler;
    Clock::time_point now = Clock::now();
    MainThreadWatchdog watchdog{log, sampler, [this] { return now; }};
};

TEST_F(MainThreadWatchdogTest, ShortStallIsLoggedOnceAndCountedInTheSummary)
{
    watchdog.tick();
    advance(0.3);
    watchdog.tick();
    watchdog.tick();
    answerPings();
    // A ping answered within 0.05 seconds is no stall.
    advance(0.2);
    watchdog.tick();
    advance(0.05);
    answerPings();
    advance(9.45);
    watchdog.tick();

    EXPECT_EQ(
        messages(),
        (QStringList{QStringLiteral("MAIN-THREAD-STALL stalled=0.30s (still waiting)"),
                     QStringLiteral("MAIN-STALL-SUMMARY window=10s stalls>=100ms count=1 totalMs=300")}));
    EXPECT_TRUE(sampler.files.isEmpty());

    // The next window starts empty, and the summary is written even then.
    answerPings();
    advance(10);
    watchdog.tick();
    EXPECT_EQ(messages().last(),
              QStringLiteral("MAIN-STALL-SUMMARY window=10s stalls>=100ms count=0 totalMs=0"));
}

TEST_F(MainThreadWatchdogTest, HangIsLoggedSampledAndRecovered)
{
    watchdog.tick();
    for (int fire = 0; fire < 10; ++fire) {
        advance(0.25);
        watchdog.tick();
    }
    answerPings();

    ASSERT_EQ(sampler.files.size(), 1);
    EXPECT_EQ(sampler.processIds.front(), QCoreApplication::applicationPid());
    EXPECT_TRUE(
        QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(directory.path()) +
                                                               R"(/hang-\d{8}-\d{6}\.txt)"))
            .match(sampler.files.front())
            .hasMatch())
        << sampler.files.front().toStdString();
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("MAIN-THREAD-STALL stalled=0.25s (still waiting)"),
                                       QStringLiteral("MAIN-THREAD-HANG stalled=1.0s (still waiting)"),
                                       QStringLiteral("MAIN-THREAD-HANG sample=") + sampler.files.front(),
                                       QStringLiteral("MAIN-THREAD-HANG recovered duration=2.50s")}));
}

TEST_F(MainThreadWatchdogTest, OneFireLogsTheStallBeforeTheHang)
{
    sampler.failure = QStringLiteral("no stack sampling tool found");
    blockMainThread(1.2);
    EXPECT_EQ(messages(),
              (QStringList{QStringLiteral("MAIN-THREAD-STALL stalled=1.20s (still waiting)"),
                           QStringLiteral("MAIN-THREAD-HANG stalled=1.2s (still waiting)"),
                           QStringLiteral("MAIN-THREAD-HANG sample-failed=no stack sampling tool found"),
                           QStringLiteral("MAIN-THREAD-HANG recovered duration=1.20s")}));
}

TEST_F(MainThreadWatchdogTest, SamplesAtMostOncePerMinute)
{
    blockMainThread(1.5); // sampled: the first hang of the process
    advance(30);
    blockMainThread(1.5); // 31.5 seconds after the sample
    advance(27);
    blockMainThread(1.5); // 60 seconds after it, sampled again
    advance(10);
    blockMainThread(1.5);
    EXPECT_EQ(sampler.files.size(), 2);
    EXPECT_EQ(messagesStartingWith(messages(), QStringLiteral("MAIN-THREAD-HANG recovered")).size(), 4);
    EXPECT_EQ(messagesStartingWith(messages(), QStringLiteral("MAIN-THREAD-HANG sample=")).size(), 2);
}

TEST_F(MainThreadWatchdogTest, AlertsPauseTheWatchdog)
{
    watchdog.tick();
    watchdog.beginModal();
    watchdog.beginModal();
    advance(5);
    watchdog.tick();
    // The answer to the ping dropped by the alert finds nothing to answer.
    answerPings();
    advance(10);
    watchdog.tick();
    watchdog.endModal();
    watchdog.tick();
    EXPECT_TRUE(messages().isEmpty());

    watchdog.endModal();
    watchdog.endModal(); // one too many: the depth stays at 0
    watchdog.tick();
    advance(0.3);
    watchdog.tick();
    answerPings();
    EXPECT_EQ(messages(),
              (QStringList{QStringLiteral("MAIN-STALL-SUMMARY window=15s stalls>=100ms count=0 totalMs=0"),
                           QStringLiteral("MAIN-THREAD-STALL stalled=0.30s (still waiting)")}));

    watchdog.beginModal();
    advance(5);
    blockMainThread(2);
    EXPECT_EQ(messages().size(), 2);
    EXPECT_TRUE(sampler.files.isEmpty());
}

TEST_F(MainThreadWatchdogTest, LateAnswerToADroppedPingLeavesTheNewerPingWaiting)
{
    watchdog.tick(); // ping 1, queued to the main thread
    watchdog.beginModal();
    // The main thread is still busy with the alert's caller when the alert has closed: the timer
    // sends ping 2 behind it, and the answer to ping 1 arrives first.
    QObject context;
    QMetaObject::invokeMethod(
        &context,
        [this] {
            advance(2);
            watchdog.tick();
        },
        Qt::QueuedConnection);
    watchdog.endModal();
    watchdog.tick(); // ping 2
    answerPings();

    ASSERT_EQ(sampler.files.size(), 1);
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("MAIN-THREAD-STALL stalled=2.00s (still waiting)"),
                                       QStringLiteral("MAIN-THREAD-HANG stalled=2.0s (still waiting)"),
                                       QStringLiteral("MAIN-THREAD-HANG sample=") + sampler.files.front(),
                                       QStringLiteral("MAIN-THREAD-HANG recovered duration=2.00s")}));
}

TEST_F(MainThreadWatchdogTest, StoppedWatchdogDropsItsPingAndStaysStopped)
{
    watchdog.start();
    EXPECT_TRUE(watchdog.isRunning());
    watchdog.tick();
    advance(0.5);
    watchdog.stop();
    EXPECT_FALSE(watchdog.isRunning());
    // A fire that was due as it stopped, and a main thread that takes long over quitting.
    advance(3);
    watchdog.tick();
    answerPings();
    advance(10);
    watchdog.tick();
    watchdog.start();
    EXPECT_FALSE(watchdog.isRunning());
    EXPECT_EQ(messages(), QStringList());
    EXPECT_TRUE(sampler.files.isEmpty());
}

TEST(MainThreadWatchdog, TimerPingsTheMainThreadFromItsOwnThread)
{
    QTemporaryDir directory;
    ApplicationLog log(directory.filePath(QStringLiteral("indexing.log")));
    FakeSampler sampler;
    // The real clock, with its reads counted by thread: the timer's fires read it on the timer's
    // thread, the answers to pings on the main thread.
    std::mutex mutex;
    std::condition_variable read;
    int fireReads = 0;
    int answerReads = 0;
    const auto counted = [&] {
        {
            const std::lock_guard lock(mutex);
            ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? answerReads : fireReads);
        }
        read.notify_all();
        return Clock::now();
    };
    const auto stallLines = [&] {
        return messagesStartingWith(logMessages(log.filePath()), QStringLiteral("MAIN-THREAD-STALL"));
    };
    const auto answers = [&] {
        const std::lock_guard lock(mutex);
        return answerReads;
    };
    {
        MainThreadWatchdog watchdog(log, sampler, counted);
        watchdog.start();
        watchdog.start();
        const int answersBefore = answers();
        ASSERT_TRUE(waitUntil([&] { return answers() >= answersBefore + 2; }));
        {
            // Blocked until a fire has found the ping unanswered past the stall's mark, which a
            // later fire's read tells, short of a hang; or, failing that, for a hang's worth of fires.
            std::unique_lock lock(mutex);
            const int blockedAt = fireReads;
            read.wait(lock, [&] {
                return (fireReads > blockedAt && !stallLines().isEmpty()) || fireReads >= blockedAt + 6;
            });
        }
        const int answersAfterTheBlock = answers();
        ASSERT_TRUE(waitUntil([&] { return answers() > answersAfterTheBlock; }));
    }
    const QStringList stalls = stallLines();
    ASSERT_FALSE(stalls.isEmpty());
    EXPECT_TRUE(stalls.front().endsWith(QStringLiteral("s (still waiting)")));
}

} // namespace
} // namespace pondlark
