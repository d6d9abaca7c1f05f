// The date format of item texts: its pattern, its stored JSON form and the shared formatters.
#include "browser/BrowserMetadataDateFormat.h"

#include "items/BrowserText.h"
#include "platform/UserDefaults.h"
#include "records/CatalogError.h"
#include "records/CatalogJSON.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace pondlark {

namespace {

// One piece of a QDateTime pattern. The last token leaves the switch for the shared return, so a
// value outside the enumeration also prints as a four-digit year. With no default case the
// compiler can point out a token added without a piece.
QString patternPiece(BrowserMetadataDateToken token)
{
    switch (token) {
    case BrowserMetadataDateToken::month:
        return QStringLiteral("M");
    case BrowserMetadataDateToken::twoDigitMonth:
        return QStringLiteral("MM");
    case BrowserMetadataDateToken::day:
        return QStringLiteral("d");
    case BrowserMetadataDateToken::twoDigitDay:
        return QStringLiteral("dd");
    case BrowserMetadataDateToken::twoDigitYear:
        return QStringLiteral("yy");
    case BrowserMetadataDateToken::fourDigitYear:
        break;
    }
    return QStringLiteral("yyyy");
}

// Built like patternPiece: space is both the last case and the answer for a value outside the
// enumeration.
QChar separatorCharacter(BrowserMetadataDateSeparator separator)
{
    switch (separator) {
    case BrowserMetadataDateSeparator::slash:
        return u'/';
    case BrowserMetadataDateSeparator::period:
        return u'.';
    case BrowserMetadataDateSeparator::hyphen:
        return u'-';
    case BrowserMetadataDateSeparator::space:
        break;
    }
    return u' ';
}

} // namespace

QString BrowserDateFormatter::string(CatalogTime date) const
{
    // The date counts seconds since the epoch and Qt takes milliseconds. Rounding rather than
    // cutting off keeps 1.9996 s at 2000 ms instead of 1999.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(date * 1000)),
                                                            QTimeZone::systemTimeZone());
    // The C locale keeps the user's language settings out of the text.
    return QLocale::c().toString(moment, pattern_);
}

// Day, period, month, period and year in their two-digit and four-digit forms give "dd.MM.yyyy",
// which prints 31.05.2026. The tokens are not checked against each other, so a format may repeat
// one.
QString BrowserMetadataDateFormat::pattern() const
{
    return patternPiece(first) + separatorCharacter(firstSeparator) + patternPiece(second) +
           separatorCharacter(secondSeparator) + patternPiece(third);
}

// Built on the first call and kept, so the reference stays valid for the life of the process.
const QString &BrowserMetadataDateFormat::standardJSONString()
{
    static const QString text = standard().jsonString();
    return text;
}

// All or nothing: the fields are read into a local format, so one bad token among five good ones
// gives the whole standard format and never a mixture.
BrowserMetadataDateFormat BrowserMetadataDateFormat::fromJSONString(const std::optional<QString> &json)
{
    if (!json)
        return standard();
    try {
        const CatalogJSONValue value = parseCatalogJSON(utf8Text(*json));
        const JSONObjectReader reader(value, {}, CatalogJSONDecoder::catalog());
        BrowserMetadataDateFormat format;
        format.first =
            reader.requiredEnumeration<BrowserMetadataDateToken>("first", "BrowserMetadataDateToken");
        format.firstSeparator = reader.requiredEnumeration<BrowserMetadataDateSeparator>(
            "firstSeparator", "BrowserMetadataDateSeparator");
        format.second =
            reader.requiredEnumeration<BrowserMetadataDateToken>("second", "BrowserMetadataDateToken");
        format.secondSeparator = reader.requiredEnumeration<BrowserMetadataDateSeparator>(
            "secondSeparator", "BrowserMetadataDateSeparator");
        format.third =
            reader.requiredEnumeration<BrowserMetadataDateToken>("third", "BrowserMetadataDateToken");
        return format;
    } catch (const CatalogError &) {
        return standard();
    }
}

// The keys must stay the ones fromJSONString asks for, since it requires all five.
QString BrowserMetadataDateFormat::jsonString() const
{
    CatalogJSONObject object;
    object.emplace("first", CatalogJSONValue::string(std::string(storedText(first))));
    object.emplace("firstSeparator", CatalogJSONValue::string(std::string(storedText(firstSeparator))));
    object.emplace("second", CatalogJSONValue::string(std::string(storedText(second))));
    object.emplace("secondSeparator", CatalogJSONValue::string(std::string(storedText(secondSeparator))));
    object.emplace("third", CatalogJSONValue::string(std::string(storedText(third))));
    return qtText(serializeCatalogJSON(CatalogJSONValue::object(std::move(object)), false));
}

BrowserMetadataDateFormat BrowserMetadataDateFormat::stored(const UserDefaults &defaults)
{
    return fromJSONString(defaults.stringValue(qtText(settingsKey)));
}

void BrowserMetadataDateFormat::store(UserDefaults &defaults) const
{
    defaults.setString(qtText(settingsKey), jsonString());
}

// The lock covers lookup and creation. The returned reference is used without it, which holds
// because entries are never erased or replaced and a formatter does not change once built.
const BrowserDateFormatter &BrowserMetadataDateFormat::formatter(const QString &pattern)
{
    static std::mutex lock;
    static std::map<QString, std::unique_ptr<const BrowserDateFormatter>> cache;
    std::lock_guard guard(lock);
    // A new pattern gets a null entry here, filled just below; should building it throw, the null
    // stays and the next call tries again.
    auto &entry = cache[pattern];
    if (!entry)
        entry = std::make_unique<const BrowserDateFormatter>(pattern);
    return *entry;
}

CatalogTime BrowserMetadataDateFormat::previewDate()
{
    // Worked out once, so a later change of the system time zone does not move it. startOfDay
    // gives the first moment that exists on that day, even in a zone whose clocks skip midnight.
    static const CatalogTime date = [] {
        const QDate day(2026, 5, 31);
        if (!day.isValid())
            return CatalogTime(0);
        return static_cast<CatalogTime>(day.startOfDay(QTimeZone::systemTimeZone()).toSecsSinceEpoch());
    }();
    return date;
}

} // namespace pondlark
