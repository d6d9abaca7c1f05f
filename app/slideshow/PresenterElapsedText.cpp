#include "slideshow/PresenterElapsedText.h"

namespace pondlark {

QString presenterElapsedText(const QDateTime &startedAt, const QDateTime &now)
{
    // Whole seconds, truncated toward zero; a clock that went back shows zero.
    const qint64 elapsed = startedAt.msecsTo(now) / 1000;
    const qint64 seconds = elapsed >= 1 ? elapsed : 0;
    const qint64 minutes = seconds % 3600 / 60;
    if (seconds < 3600)
        return QString::asprintf("%02lld:%02lld", minutes, seconds % 60);
    return QString::asprintf("%lld:%02lld:%02lld", seconds / 3600, minutes, seconds % 60);
}

} // namespace pondlark
