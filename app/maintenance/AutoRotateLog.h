// The "AUTOROTATE" lines of the application log. Numbers are plain digits; a quoted text has its
// double quotes turned into apostrophes.
#pragma once

#include "maintenance/AutoRotateRecords.h"

namespace pondlark::AutoRotateLog {

QString quoted(const QString &text);
QString startLine(std::int64_t targets, int workers, const QString &performance);
QString endLine(const AutoRotateScanResult &result, std::int64_t targets, double seconds);
QString reviewShownLine(std::int64_t proposals, const std::optional<QString> &explanation);
QString detectorsLine(const std::vector<AutoRotateDetectorKind> &chain, double seconds);
QString applyLine(std::int64_t accepted, std::int64_t applied, std::int64_t stale);
QString abortLine(const QString &reason, const QString &status);

} // namespace pondlark::AutoRotateLog
