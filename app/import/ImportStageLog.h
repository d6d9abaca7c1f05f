// The START and END lines every long stage of an import writes to the application log, with
// fields lined up so that the two lines of one stage read as a pair.
#pragma once

#include <QString>

#include <cstdint>

namespace pondlark {

// "START <stage> catalog="<name>" items=<n> workers=<n> performance=<word>".
QString importStageStartLine(const QString &stage, const QString &catalogName, std::int64_t items,
                             std::int64_t workers, const QString &performance);
// "END   <stage> catalog="<name>" duration=<s.s>s items=... workers=... indexed=... reused=...
// skipped=... cancelled=true|false".
QString importStageEndLine(const QString &stage, const QString &catalogName, double seconds, std::int64_t items,
                           std::int64_t workers, std::int64_t indexed, std::int64_t reused, std::int64_t skipped,
                           bool cancelled);

} // namespace pondlark
