// Conversions of single image-property values into the typed fields of item metadata.
#include "metadata/ImagePropertyValues.h"

#include "metadata/MetadataText.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace pondlark {

namespace {

// Turns loosely typed QVariant values into optional typed results. Each reader checks the stored
// type before it converts, because QVariant's own conversions would accept more, such as the text
// "12" as a number. Absence is passed along instead of raised, so an optional result can go
// straight into the functions that take one, such as signedCoordinate or shutterSpeedText. Nothing
// here keeps state, so the order of calls does not matter.
bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

// Booleans and numeric texts are no numbers here, although QVariant could convert both.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QString> textValue(const QVariant &value)
{
    if (!isText(value))
        return std::nullopt;
    const QString text = value.toString();
    // The size is tested before trimming, so surrounding blanks count towards the limit.
    if (utf8Length(text, maximumPropertyTextBytes) > maximumPropertyTextBytes)
        return std::nullopt;
    QString trimmedText = text.trimmed();
    if (trimmedText.isEmpty())
        return std::nullopt;
    return trimmedText;
}

QStringList textList(const QVariant &value)
{
    if (isText(value)) {
        if (const auto text = textValue(value))
            return {*text};
        return {};
    }
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return {};
    const QVariantList list = value.toList();
    QStringList texts;
    // One element that is no text rejects the whole list, even when it stands past the entry
    // limit.
    for (const QVariant &element : list) {
        if (!isText(element))
            return {};
    }
    // The limit counts entries looked at, not texts kept: of 300 entries with 6 blank ones among
    // the first 256, 250 texts remain.
    for (qsizetype index = 0; index < std::min(list.size(), maximumPropertyListEntries); ++index) {
        if (const auto text = textValue(list[index]))
            texts.append(*text);
    }
    return texts;
}

std::optional<std::int64_t> integerValue(const QVariant &value)
{
    if (!isNumber(value))
        return std::nullopt;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        // A fraction is truncated; a number no integer can hold has no integer value.
        if (!std::isfinite(number) || number >= 9223372036854775808.0 || number < -9223372036854775808.0)
            return std::nullopt;
        // The cast is undefined for a double out of range, hence the test before it: 2^63 is just
        // too large, while -2^63 still fits. 2.9 gives 2 and -2.9 gives -2.
        return std::int64_t(number);
    }
    // Above INT64_MAX the conversion below would wrap to a negative number.
    if (value.typeId() == QMetaType::ULongLong && value.toULongLong() > quint64(INT64_MAX))
        return std::nullopt;
    return value.toLongLong();
}

std::optional<double> doubleValue(const QVariant &value)
{
    if (!isNumber(value))
        return std::nullopt;
    return value.toDouble();
}

// Later entries are not tried when the first is no number.
std::optional<std::int64_t> firstIntegerValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        if (list.isEmpty())
            return std::nullopt;
        return integerValue(list.first());
    }
    return integerValue(value);
}

std::optional<double> signedCoordinate(std::optional<double> coordinate,
                                       const std::optional<QString> &reference)
{
    if (!coordinate)
        return std::nullopt;
    if (reference) {
        // The absolute value keeps a coordinate that is already negative from flipping: -33.9 with
        // "s" stays -33.9. With another reference the sign stays as given.
        const QString upper = reference->toUpper();
        if (upper == QLatin1String("S") || upper == QLatin1String("W"))
            return -std::fabs(*coordinate);
    }
    return coordinate;
}

std::optional<QString> shutterSpeedText(std::optional<double> seconds)
{
    // Written as a negated comparison so that NaN fails it too.
    if (!seconds || !(*seconds > 0) || !std::isfinite(*seconds))
        return std::nullopt;
    if (*seconds < 1) {
        // 0.004 gives 250 and so "1/250 sec"; 0.3 gives 3.33, rounded to "1/3 sec".
        const double reciprocal = std::round(1.0 / *seconds);
        if (!std::isfinite(reciprocal) || reciprocal >= 9223372036854775808.0)
            return std::nullopt;
        return QStringLiteral("1/") + QString::number(std::int64_t(reciprocal)) + QStringLiteral(" sec");
    }
    return formattedDecimal(*seconds) + QStringLiteral(" sec");
}

QString formattedDecimal(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', 2);
    const QString decimalPoint = locale.decimalPoint();
    // Zeros are stripped only behind a decimal point: "2.50" becomes "2.5", and "100.00" becomes
    // "100." and then "100", as the loop stops at the point.
    if (text.contains(decimalPoint)) {
        while (text.endsWith(locale.zeroDigit()))
            text.chop(locale.zeroDigit().size());
        if (text.endsWith(decimalPoint))
            text.chop(decimalPoint.size());
    }
    if (text.isEmpty())
        return QString::number(value);
    return text;
}

std::optional<CatalogTime> parseMetadataDate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // The first format that gives a valid date wins.
    for (const QLatin1String format :
         {QLatin1String("yyyy:MM:dd HH:mm:ss"), QLatin1String("yyyy-MM-dd HH:mm:ss")}) {
        // Without a zone in the text, Qt reads it as local time.
        const QDateTime date = QDateTime::fromString(*text, format);
        if (date.isValid())
            return CatalogTime(date.toMSecsSinceEpoch()) / 1000.0;
    }
    return std::nullopt;
}

} // namespace pondlark
