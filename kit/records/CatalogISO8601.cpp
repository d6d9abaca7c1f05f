// ISO 8601 dates of the catalog's JSON texts.
#include "records/CatalogISO8601.h"

#include <cmath>
#include <cstdint>

namespace pondlark::CatalogISO8601 {

namespace {

// Year 0 counts as a leap year, because 0 divides by 400; 1900 does not and 2000 does.
bool isLeapYear(long long year)
{
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

// The month must already lie in 1 to 12, as it indexes the table. Both parsers test the month
// earlier in the same condition, so short-circuiting keeps a month of 0 or 13 from getting here.
int daysInMonth(long long year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 in the proleptic Gregorian calendar.
long long daysFromCivil(long long year, int month, int day)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls last, where it shifts no other month.
    const long long y = month <= 2 ? year - 1 : year;
    // Division truncates toward zero, so negative years are shifted first to round down: January
    // of year 0 gives y = -1, era -1 and yoe 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 moves the origin from 0000-03-01 to
    // 1970-01-01. For 1970-01-01, era 4 and doe 135080 give 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil, by the same March-based eras. Day 0 gives era 4, yoe 369, doy 306 and
// mp 10, hence 1970-01-01.
void civilFromDays(long long days, long long &year, int &month, int &day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    // The leap days are taken out before dividing by 365. The last term matters on the final day
    // of an era: for doe 146096 it gives 145999 / 365 = 399, where 146000 would give year 400.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

// Takes exactly count ASCII digits, with no sign or space allowed. A span running past the end
// fails before anything is read; after a failure value may hold a partial number.
bool readDigits(std::string_view text, std::size_t offset, std::size_t count, int &value)
{
    if (offset + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = offset; i < offset + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

std::optional<CatalogTime> fastDate(std::string_view text)
{
    // The length is tested first, so the fixed positions after it exist.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, 0, 4, year) || !readDigits(text, 5, 2, month) || !readDigits(text, 8, 2, day) ||
        !readDigits(text, 11, 2, hour) || !readDigits(text, 14, 2, minute) ||
        !readDigits(text, 17, 2, second))
        return std::nullopt;
    // Years before 1600 are left to generalDate, which accepts the same shape. What passes here
    // lies within 1600 to 9999 in UTC, so date() needs no isWritable test for it.
    if (year < 1600 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    // Seconds since 1970-01-01 UTC: 2024-03-05T14:07:09Z is day 19787, so 19787 * 86400 + 50829 =
    // 1709647629.
    return static_cast<double>(daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second);
}

// The general form: date with "-", "T", time with ":", optional fractional seconds, then "Z" or
// an offset with or without a colon. Calendar-invalid dates and leap seconds are refused.
std::optional<CatalogTime> generalDate(std::string_view text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (text.size() < 20 || !readDigits(text, 0, 4, year) || text[4] != '-' ||
        !readDigits(text, 5, 2, month) || text[7] != '-' || !readDigits(text, 8, 2, day) || text[10] != 'T' ||
        !readDigits(text, 11, 2, hour) || text[13] != ':' || !readDigits(text, 14, 2, minute) ||
        text[16] != ':' || !readDigits(text, 17, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    std::size_t offset = 19;
    double fraction = 0.0;
    // Any number of fractional digits is taken, but a dot with none after it refuses the text.
    if (offset < text.size() && text[offset] == '.') {
        ++offset;
        double scale = 0.1;
        const std::size_t start = offset;
        while (offset < text.size() && text[offset] >= '0' && text[offset] <= '9') {
            fraction += (text[offset] - '0') * scale;
            scale /= 10.0;
            ++offset;
        }
        if (offset == start)
            return std::nullopt;
    }
    if (offset >= text.size())
        return std::nullopt;
    int zoneSeconds = 0;
    if (text[offset] == 'Z') {
        ++offset;
    } else if (text[offset] == '+' || text[offset] == '-') {
        const int sign = text[offset] == '-' ? -1 : 1;
        ++offset;
        int zoneHours = 0, zoneMinutes = 0;
        if (!readDigits(text, offset, 2, zoneHours))
            return std::nullopt;
        offset += 2;
        // Both "+02:00" and "+0200" pass; "+02" fails at the minutes.
        if (offset < text.size() && text[offset] == ':')
            ++offset;
        if (!readDigits(text, offset, 2, zoneMinutes))
            return std::nullopt;
        offset += 2;
        if (zoneHours > 23 || zoneMinutes > 59)
            return std::nullopt;
        zoneSeconds = sign * (zoneHours * 3600 + zoneMinutes * 60);
    } else {
        return std::nullopt;
    }
    // Anything left after the zone refuses the whole text.
    if (offset != text.size())
        return std::nullopt;
    const double local =
        static_cast<double>(daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second);
    // The offset is subtracted to reach UTC: 14:07:09+02:00 becomes 12:07:09Z. The fraction counts
    // forward even before 1970, so 1969-12-31T23:59:59.5Z is -0.5.
    return local - zoneSeconds + fraction;
}

// The four-digit year of the written form spans 0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
bool isWritable(CatalogTime time)
{
    static const double first = static_cast<double>(daysFromCivil(0, 1, 1) * 86400);
    static const double end = static_cast<double>(daysFromCivil(10000, 1, 1) * 86400);
    // NaN and infinities are refused here, which string() relies on before converting to an
    // integer. The end is exclusive, so 9999-12-31T23:59:59.9 still passes.
    return std::isfinite(time) && std::floor(time) >= first && std::floor(time) < end;
}

} // namespace

std::optional<CatalogTime> date(std::string_view text)
{
    if (const auto fast = fastDate(text))
        return fast;
    // An offset can carry a date past either end of the years the written form holds; such a
    // date would be written back as another one.
    if (const auto general = generalDate(text); general && isWritable(*general))
        return general;
    return std::nullopt;
}

// A well-formed date outside the writable years fails with the same error as malformed text, since
// date() returns nothing for both.
CatalogTime decodeDate(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    const std::string text = json::decodeString(value, path);
    if (const auto parsed = date(text))
        return *parsed;
    throw CatalogDecodingError(CatalogDecodingError::Case::dataCorrupted, path,
                               "Expected date string to be ISO8601-formatted.");
}

std::optional<std::string> string(CatalogTime time)
{
    if (!isWritable(time))
        return std::nullopt;
    // Floor, not truncation, keeps times before 1970 in their own second: -0.5 becomes -1, written
    // as 1969-12-31T23:59:59Z.
    const double whole = std::floor(time);
    const long long seconds = static_cast<long long>(whole);
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Integer division leaves a negative remainder before 1970: -1 second gives day 0, rest -1,
    // corrected to day -1, rest 86399.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    long long year = 0;
    int month = 0, day = 0;
    civilFromDays(days, year, month, day);
    char buffer[32];
    // Fills digits from the right and pads with zeros, so month 3 becomes "03". The value must not
    // be negative, and digits beyond the width would be lost; isWritable keeps the year to four.
    auto put = [&](std::size_t offset, long long value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            buffer[offset + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    };
    put(0, year, 4);
    buffer[4] = '-';
    put(5, month, 2);
    buffer[7] = '-';
    put(8, day, 2);
    buffer[10] = 'T';
    put(11, rest / 3600, 2);
    buffer[13] = ':';
    put(14, (rest / 60) % 60, 2);
    buffer[16] = ':';
    put(17, rest % 60, 2);
    buffer[19] = 'Z';
    // The buffer has no terminating zero, so the length is given explicitly.
    return std::string(buffer, 20);
}

} // namespace pondlark::CatalogISO8601
