// The availability refresh's progress line.
#include "originals/OriginalAvailabilityRefresh.h"

#include <QLocale>

namespace pondlark::OriginalAvailabilityRefresh {

QString progressText(std::int64_t done, std::int64_t total)
{
    const QLocale locale;
    return QStringLiteral("Checking originals ") + locale.toString(qint64(done)) + QStringLiteral(" of ") +
           locale.toString(qint64(total));
}

} // namespace pondlark::OriginalAvailabilityRefresh
