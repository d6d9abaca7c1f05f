// Meters how long named steps of long operations held the main thread.
#include "diagnostics/MainStallMeter.h"

#include "diagnostics/ApplicationLog.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace pondlark {

void MainStallLedger::add(const QString &label, double milliseconds)
{
    // A new label starts at zero in both maps. Adding to both here keeps their keys the same.
    totalsMilliseconds[label] += milliseconds;
    counts[label] += 1;
}

MainStallMeter::MainStallMeter(ApplicationLog &log) : log_(log) {}

MainStallMeter &MainStallMeter::shared()
{
    static MainStallMeter meter(ApplicationLog::shared());
    return meter;
}

void MainStallMeter::record(const QString &label, double milliseconds)
{
    {
        // Covers only the ledger update; the block ends before the log is written, so a slow disk
        // does not hold up other recording threads.
        std::lock_guard guard(lock_);
        ledger_.add(label, milliseconds);
    }
    if (milliseconds >= stallLineMilliseconds)
        log_.append(QStringLiteral("MAIN-STALL label=") + label + QStringLiteral(" ms=") +
                    QString::number(milliseconds, 'f', 0));
}

std::optional<QString> MainStallMeter::takeSummary(const QString &context)
{
    MainStallLedger taken;
    {
        std::lock_guard guard(lock_);
        // Reading and emptying the ledger are one step under the lock, so each recorded step lands
        // in exactly one summary, even if another thread records meanwhile.
        std::swap(taken, ledger_);
    }
    if (taken.counts.empty())
        return std::nullopt;
    QString line = summaryLine(context, taken.totalsMilliseconds, taken.counts);
    log_.append(line);
    return line;
}

QString MainStallMeter::summaryLine(const QString &context, const std::map<QString, double> &totals,
                                    const std::map<QString, std::int64_t> &counts)
{
    std::vector<std::pair<QString, double>> ranked(totals.begin(), totals.end());
    // Heaviest first. Equal totals go by label, so the same figures always give the same line.
    std::sort(ranked.begin(), ranked.end(), [](const auto &left, const auto &right) {
        if (left.second != right.second)
            return left.second > right.second;
        return left.first < right.first;
    });
    QStringList top;
    double total = 0;
    for (const auto &[label, milliseconds] : ranked) {
        // Only the list of names is cut at summaryTopCount; the total below still adds up every
        // label. Totals of a=120, b=120 and c=30 give total=270ms top=a:120ms,b:120ms,c:30ms.
        if (top.size() < summaryTopCount)
            top.append(label + QLatin1Char(':') + QString::number(milliseconds, 'f', 0) +
                       QStringLiteral("ms"));
        total += milliseconds;
    }
    // Counts single recordings, not labels: a label recorded three times adds three.
    std::int64_t steps = 0;
    for (const auto &[label, count] : counts)
        steps += count;
    return QStringLiteral("MAIN-STALL-SUMMARY context=") + context + QStringLiteral(" total=") +
           QString::number(total, 'f', 0) + QStringLiteral("ms steps=") + QString::number(steps) +
           QStringLiteral(" top=") + (top.isEmpty() ? QStringLiteral("none") : top.join(QLatin1Char(',')));
}

} // namespace pondlark
