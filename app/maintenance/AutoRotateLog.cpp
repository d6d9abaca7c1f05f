/*
 * Turns the counts and results of an Auto-Rotate run into single lines of key=value text. The
 * functions share no state and only return strings; writing them to the log is the caller's job,
 * as autoRotateDetectorChain does with the detectors line. Free text such as a status or an
 * explanation passes through quoted, so its spaces stay inside one value. Detector names come from
 * AutoRotateDetectorKinds::rawValue, which keeps them the same in every line that names them.
 */
#include "maintenance/AutoRotateLog.h"

#include "maintenance/AutoRotateReview.h"

#include <QStringList>

namespace pondlark::AutoRotateLog {

QString quoted(const QString &text)
{
    // The text rotate "all" comes out as "rotate 'all'", so the outer pair are the only double
    // quotes in the value.
    QString inner = text;
    inner.replace(QLatin1Char('"'), QLatin1Char('\''));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString startLine(std::int64_t targets, int workers, const QString &performance)
{
    // The free text is filled in last, because a later arg call would also replace a %1 or %2
    // found inside text already inserted.
    return QStringLiteral("AUTOROTATE START selected=%1 workers=%2 performance=%3")
        .arg(targets)
        .arg(workers)
        .arg(performance);
}

QString endLine(const AutoRotateScanResult &result, std::int64_t targets, double seconds)
{
    const auto proposed = std::int64_t(result.proposals.size());
    const auto skipped = std::int64_t(result.skipped.size());
    QStringList decided;
    // Walking allCases gives the kinds a fixed order, whatever order the map has. Kinds without an
    // entry are left out, as in exif:3,siglip:2, and no entries at all become "none".
    for (const AutoRotateDetectorKind kind : AutoRotateDetectorKinds::allCases) {
        const auto found = result.decidedByDetector.find(kind);
        if (found != result.decidedByDetector.end())
            decided.append(AutoRotateDetectorKinds::rawValue(kind) + QLatin1Char(':') + QString::number(found->second));
    }
    // The analyzed figure is the sum of the four outcomes, not the targets: 4 proposed, 10
    // upright, 3 undecided and 2 skipped make 19. If selected says 25, six items have no outcome.
    QString line = QStringLiteral("AUTOROTATE END   duration=") + QString::asprintf("%.1fs", seconds) +
                   QStringLiteral(" selected=%1 analyzed=%2 proposed=%3 upright=%4 undecided=%5 skipped=%6 "
                                  "cancelled=%7 decidedBy=%8")
                       .arg(targets)
                       .arg(proposed + result.alreadyUprightCount + result.undecidedCount + skipped)
                       .arg(proposed)
                       .arg(result.alreadyUprightCount)
                       .arg(result.undecidedCount)
                       .arg(skipped)
                       .arg(result.wasCancelled ? QStringLiteral("true") : QStringLiteral("false"))
                       .arg(decided.isEmpty() ? QStringLiteral("none") : decided.join(QLatin1Char(',')));
    if (skipped > 0)
        line += QStringLiteral(" skipReasons=") + quoted(AutoRotateReview::skipReasonsText(result.skipped));
    return line;
}

QString reviewShownLine(std::int64_t proposals, const std::optional<QString> &explanation)
{
    QString line = QStringLiteral("AUTOROTATE REVIEW shown proposed=%1").arg(proposals);
    // Without an explanation the key is missing altogether, whereas an empty explanation is
    // written as a pair of quotes.
    if (explanation)
        line += QStringLiteral(" explanation=") + quoted(*explanation);
    return line;
}

QString detectorsLine(const std::vector<AutoRotateDetectorKind> &chain, double seconds)
{
    QStringList kinds;
    bool hasSigLIP = false;
    for (const AutoRotateDetectorKind kind : chain) {
        kinds.append(AutoRotateDetectorKinds::rawValue(kind));
        hasSigLIP = hasSigLIP || kind == AutoRotateDetectorKind::siglip;
    }
    return QStringLiteral("AUTOROTATE DETECTORS chain=") + kinds.join(QLatin1Char(',')) + QStringLiteral(" siglip=") +
           (hasSigLIP ? QStringLiteral("loaded") : QStringLiteral("absent")) + QStringLiteral(" load=") +
           QString::asprintf("%.1fs", seconds);
}

QString applyLine(std::int64_t accepted, std::int64_t applied, std::int64_t stale)
{
    return QStringLiteral("AUTOROTATE APPLY accepted=%1 applied=%2 stale=%3").arg(accepted).arg(applied).arg(stale);
}

// The reason goes in bare, so it needs to be a single word for the line to split cleanly at
// spaces; the status may be a whole sentence.
QString abortLine(const QString &reason, const QString &status)
{
    return QStringLiteral("AUTOROTATE ABORT reason=") + reason + QStringLiteral(" status=") + quoted(status);
}

} // namespace pondlark::AutoRotateLog
