// The weekly check's settings.
#include "settings/UpdateWeeklyCheckPolicy.h"

#include "platform/UserDefaults.h"

namespace pondlark {

// Decides from two stored settings whether the weekly check should run: a switch that is off wins,
// a missing or unreadable date counts as due, and otherwise the age of the stored date decides.
bool UpdateWeeklyCheckPolicy::isDue(const QDateTime &now) const
{
    if (!defaults_.boolValue(weeklyCheckKey(), false))
        return false;
    const std::optional<QDateTime> last = lastCheck();
    if (!last)
        return true;
    // Both sides are milliseconds: 604,800 seconds become 604,800,000, and an age of exactly that
    // is due.
    return last->msecsTo(now) >= weekSeconds * 1000;
}

std::optional<QDateTime> UpdateWeeklyCheckPolicy::lastCheck() const
{
    const std::optional<QString> text = defaults_.stringValue(lastCheckKey());
    if (!text)
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

void UpdateWeeklyCheckPolicy::storeLastCheck(const QDateTime &when)
{
    defaults_.setString(lastCheckKey(), when.toUTC().toString(Qt::ISODateWithMs));
}

} // namespace pondlark
