// Opt-in developer measurements, their diagnostics log file and their report.
#include "diagnostics/PerformanceDiagnostics.h"

#include "diagnostics/BackgroundTimer.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QObject>
#include <QSaveFile>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

namespace pondlark {

namespace {

// Times pieces of work and turns them into running totals, a bounded list of slow events, log
// lines and a text report. A measurement site reads the clock, does its work and calls record(),
// which updates the totals and the list under stateLock_ and logs a slow event after releasing it.
// One background timer measures how long a call queued to the main thread waits, through that same
// record(); another appends a report built from a snapshot. Log writes have their own lock, so
// disk access never happens under stateLock_. After stop() neither timer can start again.
std::atomic<PerformanceDiagnostics *> sharedDiagnostics{nullptr};

const QString mainThreadName = QStringLiteral("main");
const QString backgroundThreadName = QStringLiteral("background");

// Uses the C locale, so the log reads the same whatever language the user's system is set to.
QString timestampText(const QDateTime &date)
{
    return QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd HH:mm:ss t"));
}

QString reportTimeText(const QDateTime &date)
{
    return QLocale::c().toString(date, QStringLiteral("HH:mm:ss.zzz"));
}

QString durationText(double milliseconds)
{
    return QString::number(milliseconds, 'f', 1);
}

// The caller formats the date: log lines carry the full date and zone, report lines the time of
// day with milliseconds. 123.44 ms on the main thread gives "<date> | 123.4 ms | main | <name>",
// and the details follow when there are any.
QString entryLine(const PerformanceDiagnostics::Entry &entry, const QString &dateText)
{
    QString line = dateText + QStringLiteral(" | ") + durationText(entry.durationMilliseconds) +
                   QStringLiteral(" ms | ") + entry.thread + QStringLiteral(" | ") + entry.name;
    if (entry.details)
        line += QStringLiteral(" | ") + *entry.details;
    return line;
}

// An unset variable gives nullopt and one set to nothing gives an empty string, so callers can
// tell the two apart.
std::optional<QString> processEnvironment(const QString &name)
{
    const QByteArray variable = name.toUtf8();
    if (!qEnvironmentVariableIsSet(variable.constData()))
        return std::nullopt;
    return qEnvironmentVariable(variable.constData());
}

std::chrono::milliseconds timerPeriod(double seconds)
{
    const double milliseconds = std::clamp(seconds * 1000.0, 1.0, double(std::numeric_limits<int>::max()));
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(milliseconds)));
}

} // namespace

PerformanceDiagnostics::Sources PerformanceDiagnostics::Sources::process()
{
    Sources sources;
    sources.userDefaults = &UserDefaults::shared();
    sources.environment = processEnvironment;
    sources.uptime = currentUptime;
    // The build identifier follows the short version; this build has no separate one.
    sources.versionText = QStringLiteral(PONDLARK_VERSION " (" PONDLARK_VERSION ")");
    // Asked for at each call, so the application object need not exist yet when the sources are
    // put together.
    sources.launchArguments = [] { return QCoreApplication::arguments(); };
    return sources;
}

PerformanceDiagnostics::PerformanceDiagnostics(Sources sources)
    : sources_(std::move(sources)), mainThreadContext_(std::make_unique<QObject>()),
      sessionStart_(QDateTime::currentDateTime())
{
    // The context object decides what counts as the main thread and where probe calls run. Without
    // an application object it stays on the constructing thread.
    if (QCoreApplication *application = QCoreApplication::instance())
        mainThreadContext_->moveToThread(application->thread());
}

// Gives up the shared place first, then stops the timers. Their handlers capture this, so they
// have to be gone before the members are destroyed.
PerformanceDiagnostics::~PerformanceDiagnostics()
{
    PerformanceDiagnostics *self = this;
    // Clears the pointer only if it still names this object; a later makeShared() by another
    // instance is left alone. The exchange overwrites its first argument on failure, hence the
    // local copy of this.
    sharedDiagnostics.compare_exchange_strong(self, nullptr);
    stop();
}

PerformanceDiagnostics &PerformanceDiagnostics::shared()
{
    if (PerformanceDiagnostics *running = sharedDiagnostics.load())
        return *running;
    // Built on the first call that finds no shared instance, and kept until the process ends.
    static PerformanceDiagnostics idle(Sources::process());
    return idle;
}

// The last caller wins. The pointer does not own the object; the destructor takes it back.
void PerformanceDiagnostics::makeShared()
{
    sharedDiagnostics.store(this);
}

void PerformanceDiagnostics::stop()
{
    std::unique_ptr<BackgroundTimer> responsivenessTimer;
    std::unique_ptr<BackgroundTimer> reportTimer;
    {
        std::lock_guard guard(stateLock_);
        // Set under the lock the start methods also take. A start that races with this either has
        // its timer moved out here or sees stopped_ and creates none.
        stopped_ = true;
        responsivenessTimer = std::move(responsivenessTimer_);
        reportTimer = std::move(reportTimer_);
    }
    // Their handlers take the lock, so they are stopped outside it.
    responsivenessTimer.reset();
    reportTimer.reset();
}

// The clock's zero point is arbitrary, so a value means something only as the difference from
// another reading.
double PerformanceDiagnostics::currentUptime()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool PerformanceDiagnostics::isTrueSwitch(const QString &variable) const
{
    const std::optional<QString> value = sources_.environment(variable);
    if (!value)
        return false;
    const QString word = value->toLower();
    // Letter case is ignored but white space is not: "YES" switches on, " yes" does not. Other
    // words count as off.
    return word == u"1" || word == u"true" || word == u"yes" || word == u"on";
}

bool PerformanceDiagnostics::isEnabledByEnvironment() const
{
    return isTrueSwitch(QStringLiteral("PONDLARK_PERF_DIAGNOSTICS")) ||
           isTrueSwitch(QStringLiteral("PONDLARK_PERF_ENABLED"));
}

// The two sources are joined with "or", so the environment can switch diagnostics on but cannot
// switch off what the user defaults enable; setting the variable to "0" leaves the stored value in
// charge.
bool PerformanceDiagnostics::isEnabled() const
{
    return isEnabledByEnvironment() || sources_.userDefaults->boolValue(enabledKey);
}

bool PerformanceDiagnostics::isMainThread() const
{
    return QThread::currentThread() == mainThreadContext_->thread();
}

// Chooses the part of the details that goes into the aggregate key. Details that differ from call
// to call would otherwise open a new total each time and push others out of the limited table.
std::optional<QString> PerformanceDiagnostics::aggregationDetails(const QString &name,
                                                                  const std::optional<QString> &details)
{
    if (!details || details->isEmpty())
        return std::nullopt;
    if (name == u"thumbnail.decode") {
        // At most two splits, empty pieces dropped before they count, each part trimmed afterwards.
        QStringList parts;
        qsizetype pieceStart = 0;
        // "a,b,c,d" yields "a", "b" and the unsplit rest "c,d", of which the first two give "a,
        // b". In ",a, b" the empty piece before the first comma is skipped, and the result is
        // again "a, b".
        for (qsizetype index = 0; index < details->size() && parts.size() < 2; ++index) {
            if (details->at(index) != u',')
                continue;
            if (index > pieceStart)
                parts.append(details->mid(pieceStart, index - pieceStart));
            pieceStart = index + 1;
        }
        if (pieceStart < details->size())
            parts.append(details->mid(pieceStart));
        // A single piece, as in "a" or "a,", is not enough for a label, so the record is totalled
        // by name and thread alone.
        if (parts.size() < 2)
            return std::nullopt;
        return parts.at(0).trimmed() + QStringLiteral(", ") + parts.at(1).trimmed();
    }
    if (name == u"thumbnail.diskCache" || name == u"main.thread.responsiveness")
        return details;
    if (name.startsWith(u"browser.displayedItems"))
        return QStringLiteral("current filter");
    if (name.startsWith(u"browser.sortItems"))
        return QStringLiteral("current sort");
    return std::nullopt;
}

// The duration ends at the clock reading here, so this belongs directly after the measured work.
// startUptime must come from the same clock as sources_.uptime().
void PerformanceDiagnostics::record(const QString &name, const std::optional<QString> &details,
                                    double startUptime, double thresholdSeconds)
{
    if (!isEnabled())
        return;
    const double elapsed = sources_.uptime() - startUptime;
    const QString &thread = isMainThread() ? mainThreadName : backgroundThreadName;
    const std::optional<QString> grouping = aggregationDetails(name, details);
    // The same work on the main thread and in the background gets separate totals. Absent grouping
    // leaves the last part of the key empty.
    const QString key = thread + QLatin1Char('|') + name + QLatin1Char('|') + grouping.value_or(QString());
    const Entry entry{QDateTime::currentDateTime(), name, elapsed * 1000.0, details, thread};

    {
        std::lock_guard guard(stateLock_);
        if (auto found = aggregates_.find(key); found != aggregates_.end()) {
            AggregateEntry &aggregate = found.value();
            aggregate.count += 1;
            aggregate.totalMilliseconds += entry.durationMilliseconds;
            aggregate.maxMilliseconds = std::max(aggregate.maxMilliseconds, entry.durationMilliseconds);
            aggregate.lastDate = entry.date;
        } else {
            // Keeps the table at its limit of 300 keys. QHash has no useful order, so the entry
            // that makes room is an arbitrary one, not the oldest, and its totals are lost.
            if (aggregates_.size() >= aggregateLimit)
                aggregates_.erase(aggregates_.begin());
            aggregates_.insert(key, AggregateEntry{name, grouping, thread, 1, entry.durationMilliseconds,
                                                   entry.durationMilliseconds, entry.date});
        }
        // The totals are already updated at this point. With a threshold of 0.08 s, 0.05 s ends
        // here, while exactly 0.08 s goes on to the list and the log.
        if (elapsed < thresholdSeconds)
            return;
        recentEntries_.push_back(entry);
        while (recentEntries_.size() > recentEntryLimit)
            recentEntries_.pop_front();
    }
    // Outside the lock, since this writes to disk; the line is built from the local entry, not
    // from the shared list.
    appendLogMessage(entryLine(entry, timestampText(entry.date)));
}

std::optional<QString> PerformanceDiagnostics::logFileURL() const
{
    std::vector<QString> candidates;
    if (std::optional<QString> fromEnvironment = sources_.environment(QStringLiteral("PONDLARK_PERF_LOG")))
        candidates.push_back(*fromEnvironment);
    if (std::optional<QString> fromDefaults = sources_.userDefaults->stringValue(logPathKey))
        candidates.push_back(*fromDefaults);
    // The environment comes before the user defaults, and a blank value does not block the next
    // candidate. "~/a.log" becomes the home folder plus "/a.log"; a form such as "~name/a.log" is
    // not expanded and counts as relative.
    for (const QString &candidate : candidates) {
        QString path = candidate.trimmed();
        if (path.isEmpty())
            continue;
        if (path == u"~")
            path = QDir::homePath();
        else if (path.startsWith(u"~/"))
            path = QDir::homePath() + path.mid(1);
        // Relative paths are resolved against the working directory at the time of the call, so a
        // change of directory would move the log.
        return QDir::cleanPath(QDir::current().absoluteFilePath(path));
    }
    return std::nullopt;
}

std::optional<double> PerformanceDiagnostics::parseInterval(const QString &text)
{
    QString value = text.trimmed().toLower();
    if (value.isEmpty())
        return std::nullopt;
    double multiplier = 1;
    // "ms" has to be tested before "s": "500ms" would otherwise lose just its "s", and the
    // remaining "500m" would fail as a number.
    if (value.endsWith(u"ms")) {
        multiplier = 0.001;
        value.chop(2);
    } else if (value.endsWith(u's')) {
        value.chop(1);
    } else if (value.endsWith(u'm')) {
        multiplier = 60;
        value.chop(1);
    } else if (value.endsWith(u'h')) {
        multiplier = 3600;
        value.chop(1);
    }
    // The whole rest must be a plain decimal number: no white space, no sign words, no "inf".
    const std::string number = value.toStdString();
    double parsed = 0;
    const char *end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, parsed);
    // stop != end rejects leftovers, so "5 s" fails on the space that remains after the unit is
    // removed. "inf" parses as a number and is caught by isfinite; zero and negative values fail
    // the last test.
    if (number.empty() || error != std::errc() || stop != end || !std::isfinite(parsed) || !(parsed > 0))
        return std::nullopt;
    // "500ms" gives 0.5, "2m" 120, "1.5h" 5400 and "90" 90 seconds. A very large number of hours
    // can overflow to infinity here, which timerPeriod() clamps.
    return parsed * multiplier;
}

// An environment text that does not parse is passed over in favour of the stored value. A stored
// value that is zero, negative or not a number gives 60 seconds.
double PerformanceDiagnostics::reportInterval() const
{
    if (std::optional<QString> text = sources_.environment(QStringLiteral("PONDLARK_PERF_REPORT_INTERVAL")))
        if (std::optional<double> interval = parseInterval(*text))
            return *interval;
    const double stored = sources_.userDefaults->doubleValue(reportIntervalKey);
    return stored > 0 ? stored : 60.0;
}

void PerformanceDiagnostics::appendToLogFile(const QString &text, const QString &location)
{
    // Held over the existence test and the write together, so two threads cannot both find the
    // file missing and replace each other's first text.
    std::lock_guard guard(logWriteLock_);
    const QString folder = QFileInfo(location).absolutePath();
    QString failure;
    if (!QDir().mkpath(folder)) {
        failure = QStringLiteral("could not create the folder ") + folder;
    } else {
        const QByteArray bytes = text.toUtf8();
        if (QFileInfo::exists(location)) {
            QFile file(location);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() ||
                !file.flush())
                failure = file.errorString();
        } else {
            // A new file appears whole or not at all.
            QSaveFile file(location);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
                failure = file.errorString();
        }
    }
    // A failed write is reported as a warning and the text is dropped; callers are not told and
    // carry on.
    if (!failure.isEmpty())
        qWarning().noquote() << QStringLiteral("Pondlark performance diagnostics could not write log: ") +
                                    failure;
}

void PerformanceDiagnostics::appendLogMessage(const QString &message)
{
    if (const std::optional<QString> location = logFileURL())
        appendToLogFile(message + QLatin1Char('\n'), *location);
}

void PerformanceDiagnostics::startSession()
{
    const std::optional<QString> location = logFileURL();
    // Needs just a log location, not enabled diagnostics: the header states whether they are on or
    // off.
    if (!location)
        return;
    const QStringList arguments = sources_.launchArguments ? sources_.launchArguments() : QStringList();
    // The leading newline sets the session apart from text already in the file. mid(1) leaves out
    // the executable and is harmless on an empty list.
    const QString header =
        QStringLiteral("\n---- Pondlark Performance Diagnostics session ----\nApp Version: ") +
        sources_.versionText + QStringLiteral("\nStarted: ") + timestampText(QDateTime::currentDateTime()) +
        QStringLiteral("\nDiagnostics: ") + (isEnabled() ? QStringLiteral("On") : QStringLiteral("Off")) +
        QStringLiteral("\nArguments: ") + arguments.mid(1).join(QLatin1Char(' ')) + QLatin1Char('\n');
    appendToLogFile(header, *location);
}

void PerformanceDiagnostics::clear()
{
    const QDateTime now = QDateTime::currentDateTime();
    {
        std::lock_guard guard(stateLock_);
        recentEntries_.clear();
        aggregates_.clear();
        pingInFlight_ = false;
        sessionStart_ = now;
    }
    // Written after the lock is released and with the same time that became the new session start.
    appendLogMessage(QStringLiteral("Performance diagnostics cleared at ") + timestampText(now));
}

void PerformanceDiagnostics::startResponsivenessMonitor()
{
    std::lock_guard guard(stateLock_);
    // Checked and created under one lock, so two simultaneous calls cannot start two probes.
    if (responsivenessTimer_ || stopped_)
        return;
    responsivenessTimer_ = std::make_unique<BackgroundTimer>(
        QStringLiteral("quelbrook.pondlark.performance-probe"), std::chrono::milliseconds(500),
        std::chrono::milliseconds(250), [this] { sendResponsivenessPing(); });
}

bool PerformanceDiagnostics::isProbeRunning() const
{
    std::lock_guard guard(stateLock_);
    return responsivenessTimer_ != nullptr;
}

bool PerformanceDiagnostics::isPeriodicReportRunning() const
{
    std::lock_guard guard(stateLock_);
    return reportTimer_ != nullptr;
}

void PerformanceDiagnostics::sendResponsivenessPing()
{
    if (!isEnabled())
        return;
    // Read before the call is queued, so the measured time includes the wait for the main thread's
    // event loop.
    const double start = sources_.uptime();
    {
        std::lock_guard guard(stateLock_);
        // With the main thread blocked for three seconds, later fires end here and one ping
        // reports the whole delay, instead of a row of queued pings each reporting part of it.
        if (pingInFlight_)
            return;
        pingInFlight_ = true;
    }
    // The context object puts the call on its thread; Qt discards the call if that object is
    // destroyed first.
    QMetaObject::invokeMethod(
        mainThreadContext_.get(), [this, start] { finishResponsivenessPing(start); }, Qt::QueuedConnection);
}

void PerformanceDiagnostics::finishResponsivenessPing(double startUptime)
{
    // Must come before the lock is taken: record() locks stateLock_ itself, and std::mutex cannot
    // be locked twice by one thread.
    record(QStringLiteral("main.thread.responsiveness"), QStringLiteral("dispatch ping"), startUptime, 0.08);
    std::lock_guard guard(stateLock_);
    // Cleared even when record() returned early because diagnostics were switched off meanwhile;
    // otherwise the probe would stay silent after they are switched on again.
    pingInFlight_ = false;
}

void PerformanceDiagnostics::schedulePeriodicReport()
{
    // Looked at just once, here. A log path or switch set later takes effect for periodic reports
    // when this is called again.
    if (!isEnabled() || !logFileURL())
        return;
    const double interval = reportInterval();
    if (interval > 0)
        startPeriodicReportTimer(interval);
}

void PerformanceDiagnostics::startPeriodicReportTimer(double intervalSeconds)
{
    std::lock_guard guard(stateLock_);
    if (reportTimer_ || stopped_)
        return;
    const std::chrono::milliseconds period = timerPeriod(intervalSeconds);
    reportTimer_ = std::make_unique<BackgroundTimer>(
        QStringLiteral("quelbrook.pondlark.performance-report"), period, period,
        [this] { writeReport(QStringLiteral("periodic snapshot")); });
}

void PerformanceDiagnostics::writeReport(const QString &reason)
{
    const std::optional<QString> location = logFileURL();
    if (!location)
        return;
    // makeReport() has finished, and released stateLock_, before the log lock is taken, so the two
    // locks are never nested here.
    appendToLogFile(QStringLiteral("\n---- Performance report: ") + reason + QStringLiteral(" ----\n") +
                        makeReport() + QLatin1Char('\n'),
                    *location);
}

// Copies everything under one lock, so the list, the totals and the session start belong to the
// same moment and can be formatted without holding up record().
PerformanceDiagnostics::Snapshot PerformanceDiagnostics::snapshot() const
{
    std::lock_guard guard(stateLock_);
    Snapshot copy;
    copy.recentEntries.assign(recentEntries_.begin(), recentEntries_.end());
    copy.aggregates.assign(aggregates_.cbegin(), aggregates_.cend());
    copy.sessionStart = sessionStart_;
    return copy;
}

QString PerformanceDiagnostics::makeReport() const
{
    Snapshot copy = snapshot();
    // The newest entries are at the back. With 400 held, the report shows the last 200, oldest of
    // them first.
    const std::size_t shown = std::min(copy.recentEntries.size(), reportedEventLimit);
    QStringList lines;
    lines << QStringLiteral("Pondlark Performance Diagnostics")
          << QStringLiteral("App Version: ") + sources_.versionText
          << QStringLiteral("Report Generated: ") + timestampText(QDateTime::currentDateTime())
          << QStringLiteral("Diagnostics: ") + (isEnabled() ? QStringLiteral("On") : QStringLiteral("Off"))
          << QStringLiteral("Session Started: ") + timestampText(copy.sessionStart)
          << QStringLiteral("Showing ") + QString::number(shown) +
                 (shown == 1 ? QStringLiteral(" slow event") : QStringLiteral(" slow events"))
          << QString();
    if (shown == 0) {
        lines << QStringLiteral("No slow events recorded yet.");
    } else {
        for (auto entry = copy.recentEntries.end() - static_cast<std::ptrdiff_t>(shown);
             entry != copy.recentEntries.end(); ++entry)
            lines << entryLine(*entry, reportTimeText(entry->date));
    }

    std::vector<AggregateEntry> &aggregates = copy.aggregates;
    // Drops single short measurements: one call of 12 ms goes, two calls of 3 ms stay, one call of
    // 45 ms stays.
    std::erase_if(aggregates, [](const AggregateEntry &aggregate) {
        return !(aggregate.count > 1 || aggregate.totalMilliseconds >= 40.0);
    });
    std::sort(aggregates.begin(), aggregates.end(),
              [](const AggregateEntry &left, const AggregateEntry &right) {
                  if (left.totalMilliseconds != right.totalMilliseconds)
                      return left.totalMilliseconds > right.totalMilliseconds;
                  return left.count > right.count;
              });
    // After the sort, so the 20 that remain have the largest totals.
    if (aggregates.size() > reportedAggregateLimit)
        aggregates.resize(reportedAggregateLimit);
    if (!aggregates.empty()) {
        lines << QString() << QStringLiteral("Aggregate Measured Work");
        for (const AggregateEntry &aggregate : aggregates) {
            // Three calls totalling 90 ms with a longest of 50 give "3x | total 90.0 ms | avg 30.0
            // ms | max 50.0 ms".
            const double average =
                aggregate.totalMilliseconds / double(std::max<std::int64_t>(aggregate.count, 1));
            QString line = QString::number(aggregate.count) + QStringLiteral("x | total ") +
                           durationText(aggregate.totalMilliseconds) + QStringLiteral(" ms | avg ") +
                           durationText(average) + QStringLiteral(" ms | max ") +
                           durationText(aggregate.maxMilliseconds) + QStringLiteral(" ms | ") +
                           aggregate.thread + QStringLiteral(" | ") + aggregate.name;
            if (aggregate.details)
                line += QStringLiteral(" | ") + *aggregate.details;
            lines << line;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace pondlark
