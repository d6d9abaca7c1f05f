// The stall meter: long steps logged at once, one summary per operation with its heaviest steps.
#include "diagnostics/MainStallMeter.h"

#include "LogReading.h"
#include "diagnostics/ApplicationLog.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pondlark {
namespace {

using testing::logMessages;

// Runs a stall meter over a real log file in a temporary directory and compares the summaries it
// returns with the lines read back through logMessages, which also checks each line's form. The
// fixture builds the directory, then the log, then the meter, and destroys them in reverse, so the
// log has a place to write and outlives the meter built on it.
class MainStallMeterTest : public ::testing::Test {
protected:
    QTemporaryDir directory;
    ApplicationLog log{directory.filePath(QStringLiteral("indexing.log"))};
    MainStallMeter meter{log};
};

TEST_F(MainStallMeterTest, StepsOfAHundredMillisecondsOrMoreAreLoggedAtOnce)
{
    // Printed as a whole number 99.9 would be 100, so the empty log shows that the limit is
    // applied to the unrounded value.
    meter.record(QStringLiteral("open.replace"), 99.9);
    EXPECT_TRUE(logMessages(log.filePath()).isEmpty());
    meter.record(QStringLiteral("open.replace"), 100);
    // Logged as 1235: the milliseconds are rounded, not cut off.
    meter.record(QStringLiteral("save.finish"), 1234.56);
    EXPECT_EQ(logMessages(log.filePath()),
              (QStringList{QStringLiteral("MAIN-STALL label=open.replace ms=100"),
                           QStringLiteral("MAIN-STALL label=save.finish ms=1235")}));
}

TEST_F(MainStallMeterTest, SummaryIsTakenOnceAndNamesTheFiveHeaviestLabels)
{
    EXPECT_EQ(meter.takeSummary(QStringLiteral("open")), std::nullopt);
    EXPECT_TRUE(logMessages(log.filePath()).isEmpty());

    // Seven labels; c and d tie and go in label order.
    const std::pair<const char *, double> records[] = {{"a", 10}, {"b", 35}, {"c", 30}, {"d", 30},
                                                       {"e", 50}, {"f", 5},  {"g", 40}, {"b", 35}};
    // Label b adds up to 70 ms and comes first. a and f drop out of the top five but stay in the
    // total: 10+70+30+30+50+5+40 = 235, over eight records.
    for (const auto &[label, milliseconds] : records)
        meter.record(QString::fromLatin1(label), milliseconds);
    const QString expected = QStringLiteral(
        "MAIN-STALL-SUMMARY context=open total=235ms steps=8 top=b:70ms,e:50ms,g:40ms,c:30ms,d:30ms");
    EXPECT_EQ(meter.takeSummary(QStringLiteral("open")), expected);
    // Taking the summary empties the meter, so a second call finds nothing and writes nothing.
    EXPECT_EQ(meter.takeSummary(QStringLiteral("open")), std::nullopt);
    EXPECT_EQ(logMessages(log.filePath()), QStringList{expected});
}

TEST_F(MainStallMeterTest, SummaryLineWithoutStepsSaysNone)
{
    EXPECT_EQ(MainStallMeter::summaryLine(QStringLiteral("save"), {}, {}),
              QStringLiteral("MAIN-STALL-SUMMARY context=save total=0ms steps=0 top=none"));
}

TEST_F(MainStallMeterTest, RecordsFromManyThreadsAreAllCounted)
{
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back([this] {
            for (int step = 0; step < 1000; ++step)
                meter.record(QStringLiteral("import.flush"), 1);
        });
    // The joins must come before the summary, or late records would miss it. A lost update would
    // show as less than 4 x 1000 x 1 ms.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(meter.takeSummary(QStringLiteral("import-finalize")),
              QStringLiteral("MAIN-STALL-SUMMARY context=import-finalize total=4000ms steps=4000 "
                             "top=import.flush:4000ms"));
}

} // namespace
} // namespace pondlark
