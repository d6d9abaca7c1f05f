// Performance diagnostics over a temporary settings file, a given environment and a fake uptime
// clock: switches, intervals, the limits of what is kept, the report and the diagnostics log file.
#include "diagnostics/PerformanceDiagnostics.h"

#include "platform/UserDefaults.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace pondlark {
namespace {

using testing::waitUntil;

// Checks the diagnostics from outside, through their snapshot, report text and log file, with
// settings, environment and uptime supplied by the fixture. The environment and the clock are
// reached by callbacks into the fixture, so a test can change either after make() and the same
// object sees the change. record() sets the clock to a chosen duration after a fixed start, which
// makes the measured milliseconds predictable. Wall-clock stamps are not faked, so withoutTimes
// replaces them before texts are compared. Pings are answered when a test calls sendPostedEvents,
// while periodic reports are awaited on their real timer.
QString readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so the polling in the periodic report test
    // counts no headings until the log exists.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Timestamps vary from run to run: "<date>" for the full form, "<time>" for the report's form.
QString withoutTimes(QString text)
{
    // The pattern also takes the word after the seconds, so a stamp without such a word would be
    // left as it is.
    static const QRegularExpression date(QStringLiteral(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \S+)"));
    // With (?m) the caret matches at the start of each line, so a time inside a line's text is
    // kept. The space after the stamp is part of the match and is put back by the replacement.
    static const QRegularExpression time(QStringLiteral(R"((?m)^\d\d:\d\d:\d\d\.\d{3} )"));
    text.replace(date, QStringLiteral("<date>"));
    text.replace(time, QStringLiteral("<time> "));
    return text;
}

// Each test has its own settings file and starts with an empty environment, so no switch or path
// carries over from one test to the next.
class PerformanceDiagnosticsTest : public ::testing::Test {
protected:
    // Each call gives a new object with no records, over the same settings, environment and clock.
    // The sources hold a pointer to defaults and callbacks that capture this, so the object must
    // not outlive the fixture.
    std::unique_ptr<PerformanceDiagnostics> make()
    {
        PerformanceDiagnostics::Sources sources;
        sources.userDefaults = &defaults;
        sources.environment = [this](const QString &name) -> std::optional<QString> {
            const auto found = environment.find(name);
            // An unset variable gives nullopt, which is distinct from one set to blanks; the log
            // path test relies on having both.
            if (found == environment.end())
                return std::nullopt;
            return found->second;
        };
        sources.uptime = [this] { return uptime.load(); };
        sources.versionText = QStringLiteral("1.2 (34)");
        // The first argument is the program's path; the session header in the log is expected to
        // show the rest, "--flag x".
        sources.launchArguments = [] {
            return QStringList{QStringLiteral("/usr/bin/pondlark"), QStringLiteral("--flag"),
                               QStringLiteral("x")};
        };
        return std::make_unique<PerformanceDiagnostics>(std::move(sources));
    }

    // A record whose work took the given milliseconds by the fake clock.
    void record(PerformanceDiagnostics &diagnostics, const QString &name,
                const std::optional<QString> &details, double milliseconds, double threshold)
    {
        // The clock must be set before the call, which takes the end time from it. The start and
        // the threshold are in seconds: 25 ms puts the clock at 100.025 against a start of 100,
        // and a threshold of 0.02 makes that slow. Halves and quarters of a second are exact in
        // binary, so 500 and 250 ms can be compared with EXPECT_EQ.
        uptime = 100.0 + milliseconds / 1000.0;
        diagnostics.record(name, details, 100.0, threshold);
    }

    // Also works on an object already made, since the switch is looked up again when it is used.
    void enable() { environment[QStringLiteral("PONDLARK_PERF_DIAGNOSTICS")] = QStringLiteral("1"); }

    QTemporaryDir directory;
    // Declared after directory, whose path it needs while it is being built.
    UserDefaults defaults{directory.filePath(QStringLiteral("defaults.ini"))};
    std::map<QString, QString> environment;
    // Atomic because record() also runs on a second thread in one test.
    std::atomic<double> uptime{0};
};

TEST_F(PerformanceDiagnosticsTest, SwitchesFollowTheEnvironmentAndTheUserDefault)
{
    struct Case {
        std::map<QString, QString> environment;
        bool enabled;
    };
    // Letter case does not matter, but the value is not trimmed, so " 1" stays off, and "enabled"
    // is not an accepted word. A "0" in the first variable does not stop the second from switching
    // on.
    const Case cases[] = {
        {{}, false},
        {{{QStringLiteral("PONDLARK_PERF_DIAGNOSTICS"), QStringLiteral("TRUE")}}, true},
        {{{QStringLiteral("PONDLARK_PERF_DIAGNOSTICS"), QStringLiteral(" 1")}}, false},
        {{{QStringLiteral("PONDLARK_PERF_DIAGNOSTICS"), QStringLiteral("enabled")}}, false},
        {{{QStringLiteral("PONDLARK_PERF_DIAGNOSTICS"), QStringLiteral("0")},
          {QStringLiteral("PONDLARK_PERF_ENABLED"), QStringLiteral("yes")}},
         true},
        {{{QStringLiteral("PONDLARK_PERF_ENABLED"), QStringLiteral("On")}}, true},
    };
    for (const Case &c : cases) {
        // The whole map is replaced, so a variable from the case before cannot decide this one.
        environment = c.environment;
        EXPECT_EQ(make()->isEnabledByEnvironment(), c.enabled);
        EXPECT_EQ(make()->isEnabled(), c.enabled);
    }

    // The environment cannot switch off what the user default switches on.
    environment = {{QStringLiteral("PONDLARK_PERF_DIAGNOSTICS"), QStringLiteral("0")}};
    defaults.setBool(PerformanceDiagnostics::enabledKey, true);
    // The environment's own answer leaves the user default out; isEnabled is on if either of the
    // two is.
    EXPECT_FALSE(make()->isEnabledByEnvironment());
    EXPECT_TRUE(make()->isEnabled());
}

TEST_F(PerformanceDiagnosticsTest, LogFileComesFromTheFirstNonBlankPath)
{
    auto diagnostics = make();
    EXPECT_EQ(diagnostics->logFileURL(), std::nullopt);

    // The space and the newline around the stored path are expected to be trimmed.
    defaults.setString(PerformanceDiagnostics::logPathKey, QStringLiteral(" /var/tmp/perf.log\n"));
    // A variable holding nothing but blanks counts as no path, so the user default is used instead
    // of an empty file name.
    environment[QStringLiteral("PONDLARK_PERF_LOG")] = QStringLiteral("   ");
    EXPECT_EQ(diagnostics->logFileURL(), QStringLiteral("/var/tmp/perf.log"));

    // Once it is not blank, the variable wins over the user default. The tilde has to be expanded
    // by the diagnostics, as no shell has seen this value.
    environment[QStringLiteral("PONDLARK_PERF_LOG")] = QStringLiteral("~/perf/diagnostics.log");
    EXPECT_EQ(diagnostics->logFileURL(), QDir::homePath() + QStringLiteral("/perf/diagnostics.log"));

    environment[QStringLiteral("PONDLARK_PERF_LOG")] = QStringLiteral("logs/perf.log");
    // A relative path is taken from the process's current directory, not from the settings file's
    // directory.
    EXPECT_EQ(diagnostics->logFileURL(), QDir::currentPath() + QStringLiteral("/logs/perf.log"));
}

TEST_F(PerformanceDiagnosticsTest, IntervalsParseWithTheirUnits)
{
    // Units ignore case, so "2M" is two minutes, 120 seconds. A number without a unit is in
    // seconds, and blanks around the whole text are ignored.
    const std::pair<const char *, double> valid[] = {
        {"500ms", 0.5}, {"2M", 120}, {"1.5h", 5400}, {"90", 90}, {" 5s\n", 5}};
    for (const auto &[text, seconds] : valid)
        EXPECT_EQ(PerformanceDiagnostics::parseInterval(QString::fromLatin1(text)), seconds) << text;
    // Zero and negative values are refused, as are a blank before the unit and a unit without a
    // number. "1e999" is too large for a double and is refused like "inf".
    for (const char *text : {"0", "-5", "abc", "5 m", "ms", "", "inf", "1e999"})
        EXPECT_EQ(PerformanceDiagnostics::parseInterval(QString::fromLatin1(text)), std::nullopt) << text;

    auto diagnostics = make();
    EXPECT_EQ(diagnostics->reportInterval(), 60);
    defaults.setDouble(PerformanceDiagnostics::reportIntervalKey, 30);
    // This text does not parse, so the stored 30 is used; a bad variable does not lead straight to
    // the built-in 60.
    environment[QStringLiteral("PONDLARK_PERF_REPORT_INTERVAL")] = QStringLiteral("5 m");
    EXPECT_EQ(diagnostics->reportInterval(), 30);
    environment[QStringLiteral("PONDLARK_PERF_REPORT_INTERVAL")] = QStringLiteral("2m");
    EXPECT_EQ(diagnostics->reportInterval(), 120);
    environment.clear();
    // A stored interval must be positive too; with the environment cleared, -1 falls through to
    // 60.
    defaults.setDouble(PerformanceDiagnostics::reportIntervalKey, -1);
    EXPECT_EQ(diagnostics->reportInterval(), 60);
}

TEST_F(PerformanceDiagnosticsTest, AggregationDetailsDependOnTheName)
{
    struct Case {
        const char *name;
        std::optional<QString> details;
        std::optional<QString> expected;
    };
    // For thumbnail.decode the empty parts are skipped and the first two others are joined, so
    // ",,jpeg,,512px" gives "jpeg, 512px"; a single part gives nothing. Sorting and filtering swap
    // their text for a fixed phrase, so different sort orders yield the same details. A null
    // string counts as no details, and a name without a rule of its own, such as sidebar.facets,
    // drops them.
    const Case cases[] = {
        {"thumbnail.decode", QStringLiteral("a, b, c, d"), QStringLiteral("a, b")},
        {"thumbnail.decode", QStringLiteral("a"), std::nullopt},
        {"thumbnail.decode", QStringLiteral(",,jpeg,,512px"), QStringLiteral("jpeg, 512px")},
        {"thumbnail.diskCache", QStringLiteral(" hit "), QStringLiteral(" hit ")},
        {"browser.sortItems", std::nullopt, std::nullopt},
        {"browser.sortItems", QString(), std::nullopt},
        {"browser.sortItems", QStringLiteral("by date"), QStringLiteral("current sort")},
        {"browser.displayedItemsRebuild", QStringLiteral("rating>3"), QStringLiteral("current filter")},
        {"main.thread.responsiveness", QStringLiteral("dispatch ping"), QStringLiteral("dispatch ping")},
        {"sidebar.facets", QStringLiteral("people"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PerformanceDiagnostics::aggregationDetails(QString::fromLatin1(c.name), c.details),
                  c.expected)
            << c.name << " " << c.details.value_or(QStringLiteral("<none>")).toStdString();
}

TEST_F(PerformanceDiagnosticsTest, RecordsKeepSlowEventsAndTotalEveryCall)
{
    auto diagnostics = make();
    record(*diagnostics, QStringLiteral("render.grid"), std::nullopt, 500, 0.5);
    EXPECT_TRUE(diagnostics->snapshot().aggregates.empty()) << "off: nothing is measured";

    // The record made while off is not caught up later: the count of 2 below covers just the two
    // render.grid calls that follow.
    enable();
    // Exactly the threshold is slow; just under it is only totalled.
    record(*diagnostics, QStringLiteral("render.grid"), std::nullopt, 500, 0.5);
    record(*diagnostics, QStringLiteral("render.grid"), std::nullopt, 250, 0.5000001);
    // A thread other than the main one is needed to get the "background" label. Joining at once
    // puts its entry after render.grid and lets the snapshot be taken with no other thread
    // recording.
    std::thread([&] {
        record(*diagnostics, QStringLiteral("thumbnail.decode"), QStringLiteral("a,b,c"), 50, 0.04);
    }).join();

    const PerformanceDiagnostics::Snapshot snapshot = diagnostics->snapshot();
    ASSERT_EQ(snapshot.recentEntries.size(), 2u);
    EXPECT_EQ(snapshot.recentEntries[0].name, QStringLiteral("render.grid"));
    EXPECT_EQ(snapshot.recentEntries[0].durationMilliseconds, 500);
    EXPECT_EQ(snapshot.recentEntries[0].thread, QStringLiteral("main"));
    EXPECT_EQ(snapshot.recentEntries[1].thread, QStringLiteral("background"));
    // The slow event keeps its details whole, while the aggregate of the same call holds the
    // shortened "a, b".
    EXPECT_EQ(snapshot.recentEntries[1].details, QStringLiteral("a,b,c"));
    ASSERT_EQ(snapshot.aggregates.size(), 2u);
    // Aggregates are looked up by name because the snapshot's order is not something the test
    // relies on.
    for (const PerformanceDiagnostics::AggregateEntry &aggregate : snapshot.aggregates) {
        if (aggregate.name == u"render.grid") {
            EXPECT_EQ(aggregate.count, 2);
            // 500 + 250: the faster call counts here although it left no entry among the slow
            // events.
            EXPECT_EQ(aggregate.totalMilliseconds, 750);
            EXPECT_EQ(aggregate.maxMilliseconds, 500);
            EXPECT_EQ(aggregate.details, std::nullopt);
        } else {
            EXPECT_EQ(aggregate.thread, QStringLiteral("background"));
            EXPECT_EQ(aggregate.details, QStringLiteral("a, b"));
        }
    }

    diagnostics->clear();
    EXPECT_TRUE(diagnostics->snapshot().recentEntries.empty());
    EXPECT_TRUE(diagnostics->snapshot().aggregates.empty());
}

TEST_F(PerformanceDiagnosticsTest, MemoryStaysWithinTheLimits)
{
    enable();
    auto diagnostics = make();
    // That is 401 events with 401 different names, one over the limit for entries. The oldest, e0,
    // is dropped, so e1 is in front, while the aggregates stop at 300.
    for (int event = 0; event <= 400; ++event)
        record(*diagnostics, QStringLiteral("render.e%1").arg(event), std::nullopt, 50, 0.02);
    PerformanceDiagnostics::Snapshot snapshot = diagnostics->snapshot();
    ASSERT_EQ(snapshot.recentEntries.size(), 400u);
    EXPECT_EQ(snapshot.recentEntries.front().name, QStringLiteral("render.e1"));
    EXPECT_EQ(snapshot.aggregates.size(), 300u);

    const QStringList report = diagnostics->makeReport().split(QLatin1Char('\n'));
    EXPECT_EQ(report[5], QStringLiteral("Showing 200 slow events"));
    EXPECT_TRUE(report[7].endsWith(QStringLiteral(" | render.e201")));
    EXPECT_TRUE(report[206].endsWith(QStringLiteral(" | render.e400")));
    EXPECT_EQ(report[207], QString());
    EXPECT_EQ(report[208], QStringLiteral("Aggregate Measured Work"));
    EXPECT_EQ(report.size(), 209 + 20);

    // An existing key only adds up; a new key at the limit pushes one old aggregate out. (The other
    // order could evict the existing key first, since which one goes is the table's choice.)
    record(*diagnostics, QStringLiteral("render.e400"), std::nullopt, 1, 1);
    record(*diagnostics, QStringLiteral("render.new"), std::nullopt, 1, 1);
    snapshot = diagnostics->snapshot();
    EXPECT_EQ(snapshot.aggregates.size(), 300u);
    // The test asks for the new key alone, as it cannot tell which old one made room.
    EXPECT_TRUE(std::any_of(snapshot.aggregates.begin(), snapshot.aggregates.end(),
                            [](const auto &aggregate) { return aggregate.name == u"render.new"; }));
}

TEST_F(PerformanceDiagnosticsTest, ReportListsSlowEventsAndHeavyAggregates)
{
    auto diagnostics = make();
    // A report can be made while diagnostics are off. With nothing measured it ends in a plain
    // sentence, without the aggregate section or a closing newline.
    EXPECT_EQ(withoutTimes(diagnostics->makeReport()), QStringLiteral("Pondlark Performance Diagnostics\n"
                                                                      "App Version: 1.2 (34)\n"
                                                                      "Report Generated: <date>\n"
                                                                      "Diagnostics: Off\n"
                                                                      "Session Started: <date>\n"
                                                                      "Showing 0 slow events\n"
                                                                      "\n"
                                                                      "No slow events recorded yet."));

    enable();
    // One slow event checks the singular wording; the reports with 0 and 2 events check the
    // plural.
    record(*diagnostics, QStringLiteral("browser.sortItems"), QStringLiteral("by name"), 25, 0.02);
    EXPECT_TRUE(diagnostics->makeReport().contains(QStringLiteral("\nShowing 1 slow event\n")));
    // The probe's example: 240 pings, 912.5 ms in all, the longest 96 ms.
    for (int ping = 0; ping < 199; ++ping)
        record(*diagnostics, QStringLiteral("main.thread.responsiveness"), QStringLiteral("dispatch ping"),
               3.5, 0.08);
    // 199 x 3.5 + 40 x 3 + 96 = 912.5 ms over 240 pings, an average of 3.80. Of these, the 96 ms
    // ping alone reaches the 80 ms threshold and is listed as slow.
    for (int ping = 0; ping < 40; ++ping)
        record(*diagnostics, QStringLiteral("main.thread.responsiveness"), QStringLiteral("dispatch ping"), 3,
               0.08);
    record(*diagnostics, QStringLiteral("main.thread.responsiveness"), QStringLiteral("dispatch ping"), 96,
           0.08);
    // Single records count from 40 ms on.
    record(*diagnostics, QStringLiteral("sidebar.facets"), std::nullopt, 40, 1);
    // Just under the 40 ms limit, so it is missing from the aggregates below. The single sort of
    // 25 ms is missing there for the same reason, though it is listed as a slow event.
    record(*diagnostics, QStringLiteral("metadata.panel"), std::nullopt, 39.9, 1);

    EXPECT_EQ(withoutTimes(diagnostics->makeReport()),
              QStringLiteral(
                  "Pondlark Performance Diagnostics\n"
                  "App Version: 1.2 (34)\n"
                  "Report Generated: <date>\n"
                  "Diagnostics: On\n"
                  "Session Started: <date>\n"
                  "Showing 2 slow events\n"
                  "\n"
                  "<time> | 25.0 ms | main | browser.sortItems | by name\n"
                  "<time> | 96.0 ms | main | main.thread.responsiveness | dispatch ping\n"
                  "\n"
                  "Aggregate Measured Work\n"
                  "240x | total 912.5 ms | avg 3.8 ms | max 96.0 ms | main | main.thread.responsiveness | "
                  "dispatch ping\n"
                  "1x | total 40.0 ms | avg 40.0 ms | max 40.0 ms | main | sidebar.facets"));
}

TEST_F(PerformanceDiagnosticsTest, LogFileReceivesHeaderEventsAndReports)
{
    auto diagnostics = make();
    diagnostics->startSession();
    diagnostics->clear();
    diagnostics->writeReport(QStringLiteral("application terminated"));
    // The settings share this directory and may have been written to disk, so their file is taken
    // out of the list before it is checked.
    QStringList written = QDir(directory.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    written.removeAll(QStringLiteral("defaults.ini"));
    EXPECT_TRUE(written.isEmpty()) << "no log location: no file";

    enable();
    // The perf directory does not exist yet; the log can be written only if the diagnostics create
    // it.
    const QString logPath = directory.filePath(QStringLiteral("perf/diagnostics.log"));
    environment[QStringLiteral("PONDLARK_PERF_LOG")] = logPath;
    diagnostics->startSession();
    diagnostics->clear();
    // An empty string is still given as details, so the line keeps its last separator with nothing
    // after it. The next record has none and its line ends at the name.
    record(*diagnostics, QStringLiteral("metadata.previewAspect"), QString(), 20, 0.015);
    record(*diagnostics, QStringLiteral("render.sidebar"), std::nullopt, 30, 0.02);
    // 1 ms is under the 20 ms threshold, so no line is written for it.
    record(*diagnostics, QStringLiteral("render.quick"), std::nullopt, 1, 0.02);
    diagnostics->writeReport(QStringLiteral("application terminated"));

    // Made after the written report with no record in between, so the two differ at most in their
    // times, which are removed before comparing.
    const QString report = diagnostics->makeReport();
    EXPECT_EQ(withoutTimes(readFile(logPath)),
              QStringLiteral("\n---- Pondlark Performance Diagnostics session ----\n"
                             "App Version: 1.2 (34)\n"
                             "Started: <date>\n"
                             "Diagnostics: On\n"
                             "Arguments: --flag x\n"
                             "Performance diagnostics cleared at <date>\n"
                             "<date> | 20.0 ms | main | metadata.previewAspect | \n"
                             "<date> | 30.0 ms | main | render.sidebar\n"
                             "\n---- Performance report: application terminated ----\n") +
                  withoutTimes(report) + QLatin1Char('\n'));
}

TEST_F(PerformanceDiagnosticsTest, FailedLogWriteGoesToTheSystemLogAndKeepsTheMeasurements)
{
    // Static because Qt takes the message handler as a plain function pointer, so the lambda
    // cannot capture a local. Static data also survives a repeated run of the test, hence the
    // clear.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { warnings << message; });
    // A plain file stands where the log path needs a directory, so opening blocker/perf.log fails
    // whatever rights the user has.
    QFile blocker(directory.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    enable();
    environment[QStringLiteral("PONDLARK_PERF_LOG")] = directory.filePath(QStringLiteral("blocker/perf.log"));
    auto diagnostics = make();
    record(*diagnostics, QStringLiteral("render.grid"), std::nullopt, 30, 0.02);
    record(*diagnostics, QStringLiteral("render.grid"), std::nullopt, 30, 0.02);
    // Put back before the checks below, since a failing ASSERT_EQ returns from the test at once
    // and would leave the handler in place for later tests.
    qInstallMessageHandler(previous);

    // One warning for each record: a failed write does not stop the next one from being tried.
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(
        warnings.front().startsWith(QStringLiteral("Pondlark performance diagnostics could not write log: ")))
        << warnings.front().toStdString();
    EXPECT_EQ(diagnostics->snapshot().recentEntries.size(), 2u);
}

TEST_F(PerformanceDiagnosticsTest, ResponsivenessProbeKeepsOnePingWaiting)
{
    auto diagnostics = make();
    diagnostics->sendResponsivenessPing();
    // Delivers whatever is queued to the main thread now, without an event loop, so a ping sent by
    // mistake would show up as an aggregate.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(diagnostics->snapshot().aggregates.empty()) << "off: no ping";

    enable();
    uptime = 10.0;
    diagnostics->sendResponsivenessPing();
    // Ignored, because the first ping is still unanswered. If it were queued as well, the count
    // below would be 3.
    diagnostics->sendResponsivenessPing();
    // The clock moves before the queued ping is delivered, so its wait is measured as 10.1 - 10.0
    // s, about 100 ms.
    uptime = 10.1;
    QCoreApplication::sendPostedEvents();
    // The answer has freed the probe, so this ping is sent; the clock stands still until it is
    // answered, which gives a wait of 0.
    diagnostics->sendResponsivenessPing();
    QCoreApplication::sendPostedEvents();

    const PerformanceDiagnostics::Snapshot snapshot = diagnostics->snapshot();
    ASSERT_EQ(snapshot.aggregates.size(), 1u);
    EXPECT_EQ(snapshot.aggregates.front().name, QStringLiteral("main.thread.responsiveness"));
    EXPECT_EQ(snapshot.aggregates.front().details, QStringLiteral("dispatch ping"));
    EXPECT_EQ(snapshot.aggregates.front().thread, QStringLiteral("main"));
    EXPECT_EQ(snapshot.aggregates.front().count, 2);
    // The first ping waited 0.1 s, over the probe's 0.08 s; the second none.
    ASSERT_EQ(snapshot.recentEntries.size(), 1u);
}

TEST_F(PerformanceDiagnosticsTest, PeriodicReportRunsOnlyWhenOnAndConfigured)
{
    const QString logPath = directory.filePath(QStringLiteral("perf.log"));
    environment[QStringLiteral("PONDLARK_PERF_LOG")] = logPath;
    environment[QStringLiteral("PONDLARK_PERF_REPORT_INTERVAL")] = QStringLiteral("50ms");
    auto off = make();
    off->schedulePeriodicReport();
    EXPECT_FALSE(off->isPeriodicReportRunning());
    // Destroyed before the next object is made, so that a timer of this one could not write to the
    // log path they share.
    off.reset();

    enable();
    // Diagnostics are on and an interval is set, so the missing log path is the sole reason for
    // the timer not to start.
    environment.erase(QStringLiteral("PONDLARK_PERF_LOG"));
    auto unconfigured = make();
    unconfigured->schedulePeriodicReport();
    EXPECT_FALSE(unconfigured->isPeriodicReportRunning());
    unconfigured.reset();

    environment[QStringLiteral("PONDLARK_PERF_LOG")] = logPath;
    auto diagnostics = make();
    diagnostics->schedulePeriodicReport();
    // A second call must be harmless and leave the report running.
    diagnostics->schedulePeriodicReport();
    EXPECT_TRUE(diagnostics->isPeriodicReportRunning());
    const QString heading = QStringLiteral("---- Performance report: periodic snapshot ----");
    // Two headings are awaited because one would not show that the timer repeats.
    EXPECT_TRUE(waitUntil([&] { return readFile(logPath).count(heading) >= 2; }));
    // Checked again with both numbers, so that a wait that ran out reports how many headings were
    // written.
    EXPECT_GE(readFile(logPath).count(heading), 2);

    // Stopped for good: neither timer can be started again.
    diagnostics->stop();
    EXPECT_FALSE(diagnostics->isPeriodicReportRunning());
    // The switch, the path and the interval are still set, so a refusal here can come only from
    // stop().
    diagnostics->schedulePeriodicReport();
    diagnostics->startResponsivenessMonitor();
    EXPECT_FALSE(diagnostics->isPeriodicReportRunning());
    EXPECT_FALSE(diagnostics->isProbeRunning());
}

} // namespace
} // namespace pondlark
