// The application log: whole lines from many threads, a removed folder made again, the texts of
// progress, elapsed time, errors and the first visible thumbnail, and its place in a test host.
#include "diagnostics/ApplicationLog.h"

#include "LogReading.h"
#include "platform/StandardLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace pondlark {
namespace {

using Clock = ApplicationLog::Clock;
using testing::logMessages;

// Rounds to the nearest clock tick. A number such as 1.234 has no exact binary form, and cutting
// it off could land one tick short.
Clock::time_point secondsAfter(Clock::time_point start, double seconds)
{
    return start + std::chrono::round<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Sets the user's locale for one test and puts the previous one back.
class ScopedLocale {
public:
    // The initializer runs before the body, so the previous default is saved before it is
    // replaced. Scopes may nest, as they are undone in reverse order.
    explicit ScopedLocale(const QLocale &locale) : previous_(QLocale()) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

class ApplicationLogTest : public ::testing::Test {
protected:
    // Must stay above logPath, whose initializer uses it. The folders Logs/Pondlark are not made
    // here, so the log has to make them itself.
    QTemporaryDir directory;
    QString logPath = directory.filePath(QStringLiteral("Logs/Pondlark/indexing.log"));
};

TEST_F(ApplicationLogTest, ConcurrentAppendsStayWholeLinesInAnyLocale)
{
    // A locale with its own digits must not reach the timestamp.
    ScopedLocale arabic(QLocale(QLocale::Arabic, QLocale::Egypt));
    ApplicationLog log(logPath);
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 200;
    // Long lines with multi-byte characters make a torn write visible.
    const QString filler = QString(QStringLiteral("é✓")).repeated(300);
    std::vector<std::thread> threads;
    // The thread number is captured by value, since the loop changes it while the threads run.
    for (int thread = 0; thread < threadCount; ++thread)
        threads.emplace_back([&, thread] {
            for (int line = 0; line < linesPerThread; ++line)
                log.append(QStringLiteral("TEST thread=%1 line=%2 ").arg(thread).arg(line) + filler);
        });
    for (std::thread &thread : threads)
        thread.join();

    const QStringList messages = logMessages(logPath);
    // 8 threads with 200 lines each make 1600. The set then shows that no line stands twice in
    // place of a lost one.
    ASSERT_EQ(messages.size(), threadCount * linesPerThread);
    std::set<QString> distinct(messages.begin(), messages.end());
    EXPECT_EQ(distinct.size(), std::size_t(threadCount * linesPerThread));
    std::vector<int> nextLine(threadCount, 0);
    for (const QString &message : messages) {
        ASSERT_TRUE(message.endsWith(filler));
        const QStringList words = message.split(QLatin1Char(' '));
        // The words are "TEST", "thread=N", "line=M" and the filler; mid(7) drops "thread=" and
        // leaves the number.
        const int thread = words.at(1).mid(7).toInt();
        // Each thread's lines keep the order in which it wrote them.
        EXPECT_EQ(words.at(2), QStringLiteral("line=%1").arg(nextLine[thread]++));
    }
}

TEST_F(ApplicationLogTest, RemovedFolderIsMadeAgainAndUnwritablePlaceIsQuiet)
{
    ApplicationLog log(logPath);
    log.append(QStringLiteral("FIRST line"));
    // The same log object is used before and after, so it must cope with its folder vanishing
    // between two appends. The first line goes with the folder.
    ASSERT_TRUE(QDir(directory.filePath(QStringLiteral("Logs"))).removeRecursively());
    log.append(QStringLiteral("SECOND line"));
    EXPECT_EQ(logMessages(logPath), QStringList{QStringLiteral("SECOND line")});

    // A regular file where the folder should be: the line is lost and nothing is thrown.
    QFile blocker(directory.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // No folder can be made at a path that runs through a regular file, so this fails whatever
    // rights the user has.
    ApplicationLog blocked(directory.filePath(QStringLiteral("blocker/indexing.log")));
    blocked.append(QStringLiteral("LOST line"));
    EXPECT_FALSE(QFile::exists(blocked.filePath()));
}

TEST_F(ApplicationLogTest, FirstVisibleThumbnailIsLoggedOncePerMark)
{
    ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    ApplicationLog log(logPath);
    const Clock::time_point start = Clock::now();
    // No start has been marked, so there is nothing to measure from and no line is written.
    log.logFirstVisibleThumbnail(start);
    EXPECT_TRUE(logMessages(logPath).isEmpty());

    log.markFirstVisibleThumbnailStart(start);
    // The first call uses up the mark, so the one at 2.0 seconds writes nothing. The second mark
    // counts from its own start: 10.5 - 10 gives 0.50, with a point despite the German locale.
    log.logFirstVisibleThumbnail(secondsAfter(start, 1.234));
    log.logFirstVisibleThumbnail(secondsAfter(start, 2.0));
    log.markFirstVisibleThumbnailStart(secondsAfter(start, 10.0));
    log.logFirstVisibleThumbnail(secondsAfter(start, 10.5));
    EXPECT_EQ(logMessages(logPath), (QStringList{QStringLiteral("FIRST-VISIBLE-THUMB seconds=1.23"),
                                                 QStringLiteral("FIRST-VISIBLE-THUMB seconds=0.50")}));
}

// One call and its expected text; elapsed is in seconds.
struct ProgressCase {
    std::int64_t done;
    std::int64_t total;
    double elapsed;
    const char *expected;
};

TEST(ApplicationLog, ProgressTextGivesCountsPercentAndEstimate)
{
    ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    // The time left is the elapsed time times what remains over what is done: 10 s × 750 / 250 =
    // 30 s. It is left out when nothing or everything is done, and early on, as at 4.9 s.
    // Percentages are rounded, so 1234 of 5000, or 24.68%, shows as 25%. From 59.5 s the estimate
    // turns to whole minutes, and 0.3 s is shown as 1 s, not 0.
    const ProgressCase cases[] = {
        {250, 1000, 10.0, "Embedding 250 / 1,000 (25%, ~30s left)"},
        {0, 0, 100.0, "Embedding 0 / 0 (0%)"},
        {1000, 1000, 100.0, "Embedding 1,000 / 1,000 (100%)"},
        {1, 2, 4.9, "Embedding 1 / 2 (50%)"},
        {1234, 5000, 1.0, "Embedding 1,234 / 5,000 (25%)"},
        // done = 1 of 2, so the remaining time equals the elapsed time.
        {1, 2, 59.4, "Embedding 1 / 2 (50%, ~59s left)"},
        {1, 2, 59.5, "Embedding 1 / 2 (50%, ~1m left)"},
        {1, 2, 89.0, "Embedding 1 / 2 (50%, ~1m left)"},
        {1, 2, 90.0, "Embedding 1 / 2 (50%, ~2m left)"},
        // 0.3 seconds remaining.
        {20, 21, 6.0, "Embedding 20 / 21 (95%, ~1s left)"},
    };
    const Clock::time_point start = Clock::now();
    for (const ProgressCase &c : cases)
        EXPECT_EQ(indexingProgressText(QStringLiteral("Embedding"), c.done, c.total, start,
                                       secondsAfter(start, c.elapsed)),
                  QString::fromUtf8(c.expected))
            << c.done << "/" << c.total << " after " << c.elapsed;

    // Unlike the log's timestamps and seconds, the counts follow the user's locale. No time has
    // passed, so there is no estimate.
    ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(indexingProgressText(QStringLiteral("Tags"), 1234, 5000, start, start),
              QStringLiteral("Tags 1.234 / 5.000 (25%)"));
}

TEST(ApplicationLog, ElapsedTextRoundsToWholeSeconds)
{
    // Rounding comes before the split into minutes and seconds: 59.5 becomes 60 and then "1m 0s",
    // where splitting first could give "60s".
    const std::pair<double, const char *> cases[] = {
        {42.0, "42s"}, {59.4, "59s"}, {59.5, "1m 0s"}, {75.0, "1m 15s"}, {125.0, "2m 5s"}};
    const Clock::time_point start = Clock::now();
    for (const auto &[elapsed, expected] : cases)
        EXPECT_EQ(indexingElapsedText(start, secondsAfter(start, elapsed)), QString::fromUtf8(expected))
            << elapsed;
}

TEST(ApplicationLog, QuotedValuesCannotBreakTheLine)
{
    // Quotes and backslashes are escaped so the end of the value stays clear. U+0085 and U+2028
    // are escaped too, as some readers take them for line breaks, while accented letters and
    // symbols stay as they are. A null string still gives a pair of quotes.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Holiday 2024"), QStringLiteral(R"("Holiday 2024")")},
        {QStringLiteral("Café ✓"), QStringLiteral(R"("Café ✓")")},
        {QStringLiteral(R"(say "hi" \ bye)"), QStringLiteral(R"("say \"hi\" \\ bye")")},
        {QStringLiteral("a\nb\rc\td"), QStringLiteral(R"("a\nb\rc\td")")},
        {QString(QChar(0x01)) + QChar(0x7F) + QChar(0x85) + QChar(0x2028),
         QStringLiteral(R"("\u0001\u007f\u0085\u2028")")},
        {QString(), QStringLiteral(R"("")")},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(quotedLogValue(text), expected) << text.toStdString();
}

TEST(ApplicationLog, ProcessLogLivesInTheTemporaryFolderOfATestHost)
{
    if (!StandardLocations::isTestHost())
        GTEST_SKIP() << "CTest marks every test as running in a test host";
    // The process id keeps test processes that run at the same time from writing to one file.
    const QString expected = QDir::tempPath() + QStringLiteral("/pondlark-tests-") +
                             QString::number(QCoreApplication::applicationPid()) +
                             QStringLiteral("-indexing.log");
    EXPECT_EQ(indexingLogURL(), expected);
    EXPECT_EQ(ApplicationLog::shared().filePath(), expected);

    // A catalog name with a line break stays on the error's line.
    const QStringList before = logMessages(expected);
    logIndexingError(QStringLiteral("embeddings"), QStringLiteral("Trip\n2024-01-01 00:00:00 ERROR forged"),
                     QStringLiteral("failed to persist 3 records: disk full"));
    const QStringList after = logMessages(expected);
    ASSERT_EQ(after.size(), before.size() + 1);
    // In the raw literal \n is a backslash and a letter, which is what the log must hold. A real
    // line break would add two lines, the second looking like an entry of its own.
    EXPECT_EQ(after.last(),
              QStringLiteral(R"(ERROR embeddings catalog="Trip\n2024-01-01 00:00:00 ERROR forged" )"
                             "failed to persist 3 records: disk full"));
    QFile::remove(expected);
}

} // namespace
} // namespace pondlark
