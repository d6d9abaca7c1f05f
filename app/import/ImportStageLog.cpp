// The catalog name comes from a file name: it is written in its quoted, escaped form so that no
// name can end its line early or forge another.
#include "import/ImportStageLog.h"

#include "diagnostics/ApplicationLog.h"

namespace pondlark {

QString importStageStartLine(const QString &stage, const QString &catalogName, std::int64_t items,
                             std::int64_t workers, const QString &performance)
{
    return QStringLiteral("START ") + stage + QStringLiteral(" catalog=") + quotedLogValue(catalogName) +
           QStringLiteral(" items=") + QString::number(items) + QStringLiteral(" workers=") +
           QString::number(workers) + QStringLiteral(" performance=") + performance;
}

QString importStageEndLine(const QString &stage, const QString &catalogName, double seconds, std::int64_t items,
                           std::int64_t workers, std::int64_t indexed, std::int64_t reused, std::int64_t skipped,
                           bool cancelled)
{
    return QStringLiteral("END   ") + stage + QStringLiteral(" catalog=") + quotedLogValue(catalogName) +
           QStringLiteral(" duration=") + QString::number(seconds, 'f', 1) + QStringLiteral("s items=") +
           QString::number(items) + QStringLiteral(" workers=") + QString::number(workers) +
           QStringLiteral(" indexed=") + QString::number(indexed) + QStringLiteral(" reused=") +
           QString::number(reused) + QStringLiteral(" skipped=") + QString::number(skipped) +
           QStringLiteral(" cancelled=") + (cancelled ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace pondlark
