// How long a presenter session has run, as the presenter's clock and the menu bar print it.
#pragma once

#include <QDateTime>
#include <QString>

namespace pondlark {

// "mm:ss" below an hour, "h:mm:ss" from then on; a start in the future reads "00:00".
QString presenterElapsedText(const QDateTime &startedAt, const QDateTime &now);

} // namespace pondlark
