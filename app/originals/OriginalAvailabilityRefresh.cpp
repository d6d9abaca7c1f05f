// The availability refresh's progress line.
#include "originals/OriginalAvailabilityRefresh.h"

#include <QLocale>
#include <QThread>

#include <algorithm>

namespace pondlark::OriginalAvailabilityRefresh {

// The check is on the item count alone, so a short list never pays for starting threads.
unsigned workerCount(std::size_t itemCount)
{
    if (itemCount <= 256)
        return 1;
    // With 257 items, a processor reporting 4 threads gives 4 workers and one reporting 16 gives
    // 8.
    return static_cast<unsigned>(std::clamp(QThread::idealThreadCount(), 1, 8));
}

QString progressText(std::int64_t done, std::int64_t total)
{
    const QLocale locale;
    return QStringLiteral("Checking originals ") + locale.toString(qint64(done)) + QStringLiteral(" of ") +
           locale.toString(qint64(total));
}

} // namespace pondlark::OriginalAvailabilityRefresh
