// The process's one plain-text log, indexing.log: timestamped lines appended from any thread.
#include "diagnostics/ApplicationLog.h"

#include "diagnostics/Elapsed.h"
#include "platform/StandardLocations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

// Halves away from zero.
std::int64_t rounded(double value)
{
    return static_cast<std::int64_t>(std::round(value));
}

// Groups the digits by the default locale, so 1000 reads "1,000" in an English one. Plain digits
// stand in if the locale yields an empty text.
QString countText(std::int64_t count)
{
    const QString grouped = QLocale().toString(static_cast<qlonglong>(count));
    return grouped.isEmpty() ? QString::number(count) : grouped;
}

} // namespace

ApplicationLog::ApplicationLog(QString filePath) : filePath_(std::move(filePath)) {}

ApplicationLog &ApplicationLog::shared()
{
    // Built on the first call. The language makes this initialisation thread-safe, so several
    // threads may race to log the first line.
    static ApplicationLog log(indexingLogURL());
    return log;
}

QString ApplicationLog::folderPath() const
{
    return QFileInfo(filePath_).absolutePath();
}

void ApplicationLog::append(const QString &message)
{
    // Taken before the clock is read, so lines stand in the file in the order in which their
    // timestamps were taken. It also keeps the open, write and close of two threads from
    // interleaving.
    std::lock_guard guard(lock_);
    // The C locale gives the same digits and form whatever the user's locale is.
    const QString timestamp =
        QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Built whole, so that the file gets the line in a single unbuffered write. The file is opened
    // without text mode, which keeps the newline one byte on every platform.
    const QByteArray line = (timestamp + QLatin1Char(' ') + message + QLatin1Char('\n')).toUtf8();
    QDir().mkpath(folderPath());
    // No handle is kept between lines, so a file removed meanwhile is simply created again.
    QFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    file.write(line);
    file.close();
}

void ApplicationLog::markFirstVisibleThumbnailStart(Clock::time_point now)
{
    std::lock_guard guard(markLock_);
    firstVisibleStart_ = now;
    // Cleared under the same lock that sets the new start, so no thread can pair the new start
    // with the old flag.
    firstVisibleLogged_ = false;
}

void ApplicationLog::logFirstVisibleThumbnail(Clock::time_point now)
{
    double seconds = 0;
    {
        // The test and the setting of the flag share one lock, so only one of several racing
        // threads logs the line for a mark. The block ends before append(), so markLock_ is never
        // held during file access or together with lock_.
        std::lock_guard guard(markLock_);
        if (firstVisibleLogged_ || !firstVisibleStart_)
            return;
        firstVisibleLogged_ = true;
        seconds = secondsSince(*firstVisibleStart_, now);
    }
    append(QStringLiteral("FIRST-VISIBLE-THUMB seconds=") + QString::number(seconds, 'f', 2));
}

QString indexingLogURL()
{
    // The lambda runs once, even when threads make the first call together; later calls return the
    // stored path.
    static const QString location = [] {
        if (StandardLocations::isTestHost())
            return StandardLocations::processTemporaryPath(QStringLiteral("pondlark-tests-%1-indexing.log"));
        return StandardLocations::logsFolder() + QStringLiteral("/indexing.log");
    }();
    return location;
}

void appendIndexingLog(const QString &message)
{
    ApplicationLog::shared().append(message);
}

void logIndexingError(const QString &context, const QString &catalogName, const QString &message)
{
    // A catalog named a"b appears as catalog="a\"b", so it stays clear where the name ends and the
    // message begins.
    appendIndexingLog(QStringLiteral("ERROR ") + context + QStringLiteral(" catalog=") +
                      quotedLogValue(catalogName) + QLatin1Char(' ') + message);
}

void logFirstVisibleThumbnail()
{
    ApplicationLog::shared().logFirstVisibleThumbnail();
}

void markFirstVisibleThumbnailStart()
{
    ApplicationLog::shared().markFirstVisibleThumbnailStart();
}

namespace {

// Backslash and control characters (\\ \n \r \t, others as \u and four hex digits), and the
// double quote when the value stands between quotes.
void appendEscapedLogValue(QString &out, const QString &text, bool escapesQuotes)
{
    // Goes by UTF-16 unit. The halves of a surrogate pair are not control characters, so both are
    // copied in turn and the pair stays intact.
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        switch (unit) {
        // Escaping the backslash itself keeps the result unambiguous: a real newline gives \n,
        // while a backslash followed by the letter n gives \\n.
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (unit == u'"' && escapesQuotes)
                out += QStringLiteral("\\\"");
            // C0 and C1 controls, DEL, and the Unicode line and paragraph separators.
            else if (character.category() == QChar::Other_Control || unit == 0x2028 || unit == 0x2029)
                out += QStringLiteral("\\u") +
                       QStringLiteral("%1").arg(static_cast<uint>(unit), 4, 16, QLatin1Char('0'));
            else
                out += character;
        }
    }
}

} // namespace

QString quotedLogValue(const QString &text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += QLatin1Char('"');
    appendEscapedLogValue(quoted, text, true);
    quoted += QLatin1Char('"');
    return quoted;
}

QString escapedLogValue(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    appendEscapedLogValue(escaped, text, false);
    return escaped;
}

QString indexingProgressText(const QString &label, std::int64_t done, std::int64_t total,
                             ApplicationLog::Clock::time_point startedAt,
                             ApplicationLog::Clock::time_point now)
{
    // A total below 1 shows 0% instead of dividing by zero.
    const std::int64_t percent =
        total < 1 ? 0 : rounded(static_cast<double>(done) / static_cast<double>(total) * 100.0);
    QString text = label + QLatin1Char(' ') + countText(done) + QStringLiteral(" / ") + countText(total);
    const double elapsed = secondsSince(startedAt, now);
    if (done > 0 && done < total && elapsed >= 5.0) {
        // Items left times the average time per finished item. With 250 of 1000 done after 10
        // seconds, that is 750 * 0.04 = 30 seconds. The test above guarantees that done is not
        // zero here.
        const double remaining = static_cast<double>(total - done) * (elapsed / static_cast<double>(done));
        const std::int64_t remainingSeconds = rounded(remaining);
        // The rounded seconds choose the unit: 59.4 gives "~59s left", while 59.6 rounds to 60 and
        // gives "~1m left". Minutes are rounded too, so 90 seconds read "~2m left". The lower
        // bound of 1 avoids "~0s left" while work remains.
        const QString eta =
            remainingSeconds > 59
                ? QLatin1Char('~') + QString::number(rounded(remaining / 60.0)) + QStringLiteral("m left")
                : QLatin1Char('~') + QString::number(std::max<std::int64_t>(remainingSeconds, 1)) +
                      QStringLiteral("s left");
        text +=
            QStringLiteral(" (") + QString::number(percent) + QStringLiteral("%, ") + eta + QLatin1Char(')');
    } else {
        text += QStringLiteral(" (") + QString::number(percent) + QStringLiteral("%)");
    }
    return text;
}

QString indexingElapsedText(ApplicationLog::Clock::time_point startedAt,
                            ApplicationLog::Clock::time_point now)
{
    // Rounded before it is split, so 59.6 seconds become "1m 0s" and never "60s". Hours are not
    // split off: 3725 seconds read "62m 5s".
    const std::int64_t seconds = rounded(secondsSince(startedAt, now));
    if (seconds > 59)
        return QString::number(seconds / 60) + QStringLiteral("m ") + QString::number(seconds % 60) +
               QLatin1Char('s');
    return QString::number(seconds) + QLatin1Char('s');
}

} // namespace pondlark
