// Opt-in developer measurements: named pieces of work timed on any thread, the slow ones and
// running totals kept in memory, a diagnostics log file of their own, a probe of how quickly the
// main thread answers, and a text report for the log, a window or the clipboard.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QObject;

namespace pondlark {

class BackgroundTimer;
class UserDefaults;

class PerformanceDiagnostics {
public:
    // One slow event.
    struct Entry {
        QDateTime date;
        QString name;
        double durationMilliseconds = 0;
        std::optional<QString> details;
        QString thread;

        bool operator==(const Entry &) const = default;
    };

    // The running totals of one aggregate key.
    struct AggregateEntry {
        QString name;
        // The aggregation details, not the caller's.
        std::optional<QString> details;
        QString thread;
        std::int64_t count = 0;
        double totalMilliseconds = 0;
        double maxMilliseconds = 0;
        QDateTime lastDate;

        bool operator==(const AggregateEntry &) const = default;
    };

    // A copy of the measurements; aggregates in no particular order.
    struct Snapshot {
        std::vector<Entry> recentEntries;
        std::vector<AggregateEntry> aggregates;
        QDateTime sessionStart;
    };

    // Where the switches, the clock and the texts of the header come from.
    struct Sources {
        UserDefaults *userDefaults = nullptr;
        // The value of an environment variable, absent when it is not set.
        std::function<std::optional<QString>(const QString &name)> environment;
        // Monotonic seconds, the clock measurement sites read before their work.
        std::function<double()> uptime;
        QString versionText;
        // The launch arguments, the executable first.
        std::function<QStringList()> launchArguments;

        // The process's environment, user defaults, clock, version and arguments.
        static Sources process();
    };

    static constexpr QLatin1String enabledKey{"developmentPerformanceDiagnosticsEnabled"};
    static constexpr QLatin1String logPathKey{"developmentPerformanceDiagnosticsLogPath"};
    static constexpr QLatin1String reportIntervalKey{"developmentPerformanceDiagnosticsReportInterval"};

    static constexpr std::size_t recentEntryLimit = 400;
    static constexpr int aggregateLimit = 300;
    static constexpr std::size_t reportedEventLimit = 200;
    static constexpr std::size_t reportedAggregateLimit = 20;

    // Create on the main thread: it tells main-thread records apart and answers the probe there.
    explicit PerformanceDiagnostics(Sources sources);
    ~PerformanceDiagnostics();
    PerformanceDiagnostics(const PerformanceDiagnostics &) = delete;
    PerformanceDiagnostics &operator=(const PerformanceDiagnostics &) = delete;

    // The running application's diagnostics. Outside a running application (tests, tools) idle
    // ones over Sources::process() whose timers are never started.
    static PerformanceDiagnostics &shared();
    // Makes these the diagnostics shared() answers until they are destroyed; the application's
    // start-up calls it.
    void makeShared();

    // Seconds of the monotonic clock, for measurement sites to read before their work.
    static double currentUptime();

    // Asked before every measurement; switches are read at each call.
    bool isEnabled() const;
    bool isEnabledByEnvironment() const;

    // Times the work that began at startUptime; callable from any thread. Every record counts in
    // the totals; one that took at least the threshold is kept and logged as a slow event.
    void record(const QString &name, const std::optional<QString> &details, double startUptime,
                double thresholdSeconds);

    // The session header in the log file.
    void startSession();
    // Empties the measurements and notes it in the log file.
    void clear();
    // The probe of the main thread's answers: a timer that runs whether or not diagnostics are on.
    // Later calls do nothing.
    void startResponsivenessMonitor();
    // The timer of periodic reports, when diagnostics are on and a log file is configured.
    void schedulePeriodicReport();
    // Stops both timers for good, waiting for a running fire; neither can be started again. The
    // application calls it when it is about to quit, after the final report.
    void stop();
    // Whether each timer exists and has not been stopped.
    bool isProbeRunning() const;
    bool isPeriodicReportRunning() const;
    // Appends a report, headed with the reason, to the log file.
    void writeReport(const QString &reason);
    QString makeReport() const;

    std::optional<QString> logFileURL() const;
    double reportInterval() const;
    Snapshot snapshot() const;

    // One probe fire: queues a timed call onto the main thread unless one is still waiting.
    // The probe's timer calls it; a test may call it directly.
    void sendResponsivenessPing();

    // "500ms", "2m", "1.5h", "90": seconds; absent when the text is not such a positive interval.
    static std::optional<double> parseInterval(const QString &text);
    // The details under which a record is totalled, from its name and its caller's details.
    static std::optional<QString> aggregationDetails(const QString &name,
                                                     const std::optional<QString> &details);

private:
    void finishResponsivenessPing(double startUptime);
    void startPeriodicReportTimer(double intervalSeconds);
    void appendToLogFile(const QString &text, const QString &location);
    void appendLogMessage(const QString &message);
    bool isTrueSwitch(const QString &variable) const;
    bool isMainThread() const;

    const Sources sources_;
    std::unique_ptr<QObject> mainThreadContext_;

    // Guards the measurements and the creation of both timers; never held while writing the file
    // or formatting a report.
    mutable std::mutex stateLock_;
    std::deque<Entry> recentEntries_;
    QHash<QString, AggregateEntry> aggregates_;
    QDateTime sessionStart_;
    bool pingInFlight_ = false;
    bool stopped_ = false;
    std::unique_ptr<BackgroundTimer> responsivenessTimer_;
    std::unique_ptr<BackgroundTimer> reportTimer_;

    // Serialises appends to the log file.
    std::mutex logWriteLock_;
};

} // namespace pondlark
