// File sizes in decimal units, as a file manager shows them.
#include "platform/ByteCountFormatter.h"

#include <QLocale>

#include <array>
#include <cmath>
#include <cstdlib>

namespace pondlark::ByteCountFormatter {

// Scales a byte count by thousands into short text, dealing with zero and counts below 1000 before
// any unit is chosen. The locale is fixed, so the text does not follow the user's settings.
QString fileStyleText(std::int64_t byteCount)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (byteCount == 0)
        return QStringLiteral("Zero KB");
    // Widened to double first, because the lowest 64-bit integer has no positive counterpart.
    const double magnitude = std::abs(static_cast<double>(byteCount));
    if (magnitude < 1000)
        return english.toString(byteCount) +
               (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    static constexpr std::array<const char *, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(byteCount) / 1000;
    std::size_t unit = 0;
    // Stopping at 999.5 rather than 1000 keeps rounding from showing "1,000 KB": 999,500 bytes
    // become 0.9995 MB, printed as "1 MB".
    while (std::abs(value) >= 999.5 && unit + 1 < units.size()) {
        value /= 1000;
        ++unit;
    }
    // Kilobytes as whole numbers, megabytes with one decimal, larger units with two.
    const int decimals = unit == 0 ? 0 : (unit == 1 ? 1 : 2);
    QString number = english.toString(value, 'f', decimals);
    if (decimals > 0) {
        // The decimal point ends this loop, so zeros of the whole part survive: "100.0" becomes
        // "100." and then "100".
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(english.decimalPoint()))
            number.chop(english.decimalPoint().size());
    }
    return number + u' ' + QLatin1StringView(units[unit]);
}

} // namespace pondlark::ByteCountFormatter
