// The process's one plain-text log, indexing.log: timestamped lines appended from any thread,
// with the error and first-visible-thumbnail lines and the progress texts of background builds.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace pondlark {

// Lock order: a caller may hold the watchdog's lock while appending, never the other way round.
class ApplicationLog {
public:
    using Clock = std::chrono::steady_clock;

    // A log written to the given file; the folder and the file are created as lines arrive.
    explicit ApplicationLog(QString filePath);
    ApplicationLog(const ApplicationLog &) = delete;
    ApplicationLog &operator=(const ApplicationLog &) = delete;

    // The process's log at indexingLogURL().
    static ApplicationLog &shared();

    const QString &filePath() const { return filePath_; }
    QString folderPath() const;

    // Appends "yyyy-MM-dd HH:mm:ss" + " " + message + "\n" before returning. Never fails towards the
    // caller: a line that cannot be written is lost, and a removed folder or file is made again.
    void append(const QString &message);

    // Starts a new measurement for the first thumbnail that becomes visible and re-arms its line.
    void markFirstVisibleThumbnailStart(Clock::time_point now = Clock::now());
    // Logs "FIRST-VISIBLE-THUMB seconds=..." once per mark; nothing before the first mark.
    void logFirstVisibleThumbnail(Clock::time_point now = Clock::now());

private:
    const QString filePath_;
    std::mutex lock_;

    std::mutex markLock_;
    std::optional<Clock::time_point> firstVisibleStart_;
    bool firstVisibleLogged_ = false;
};

// The log's file: in a test host "pondlark-tests-<pid>-indexing.log" in the temporary folder,
// otherwise indexing.log in the logs folder. Fixed by the first call for the life of the process.
QString indexingLogURL();

void appendIndexingLog(const QString &message);

// Appends "ERROR <context> catalog="<name>" <message>", the name in its safe quoted form.
void logIndexingError(const QString &context, const QString &catalogName, const QString &message);

void logFirstVisibleThumbnail();
void markFirstVisibleThumbnailStart();

// A text in double quotes with backslash, quote and control characters escaped (\\ \" \n \r \t,
// others as \u followed by four hex digits), so a value from a file name or the user cannot end
// its line early or forge another.
QString quotedLogValue(const QString &text);
// The same escapes without the quotes (a double quote stays as it is), for a value that ends its
// line, such as a path.
QString escapedLogValue(const QString &text);

// "Embedding 250 / 1,000 (25%, ~30s left)": counts grouped in the user's locale; the estimate
// only while work remains and at least five seconds have passed.
QString indexingProgressText(const QString &label, std::int64_t done, std::int64_t total,
                             ApplicationLog::Clock::time_point startedAt,
                             ApplicationLog::Clock::time_point now = ApplicationLog::Clock::now());

// "1m 15s" or "42s".
QString indexingElapsedText(ApplicationLog::Clock::time_point startedAt,
                            ApplicationLog::Clock::time_point now = ApplicationLog::Clock::now());

} // namespace pondlark
