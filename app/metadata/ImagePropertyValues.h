// Typed values from the loosely typed image properties: a value of the wrong shape gives an
// absent result, never an error. An invalid QVariant stands for a missing property.
#pragma once

#include "records/CatalogTime.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace pondlark {

inline constexpr qsizetype maximumPropertyTextBytes = 1'048'576;
inline constexpr qsizetype maximumPropertyListEntries = 256;

std::optional<QString> textValue(const QVariant &value);
QStringList textList(const QVariant &value);
std::optional<std::int64_t> integerValue(const QVariant &value);
std::optional<double> doubleValue(const QVariant &value);
std::optional<std::int64_t> firstIntegerValue(const QVariant &value);
std::optional<double> signedCoordinate(std::optional<double> coordinate,
                                       const std::optional<QString> &reference);
// "1/250 sec" below a second, "2.5 sec" from a second up; absent for no time, a time not above
// zero, or one whose reciprocal has no 64-bit whole number.
std::optional<QString> shutterSpeedText(std::optional<double> seconds);
// The current locale's plain number with at most two fraction digits and no grouping.
QString formattedDecimal(double value);
// "yyyy:MM:dd HH:mm:ss", else "yyyy-MM-dd HH:mm:ss", read as the local time of this machine.
std::optional<CatalogTime> parseMetadataDate(const std::optional<QString> &text);

} // namespace pondlark
