// The user's choice of how item dates are printed under thumbnails and in list columns: three
// tokens with two separators, stored as one JSON object in the user defaults.
#pragma once

#include "records/CatalogTime.h"
#include "records/StoredText.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace pondlark {

class UserDefaults;

enum class BrowserMetadataDateToken { month, twoDigitMonth, day, twoDigitDay, twoDigitYear, fourDigitYear };
enum class BrowserMetadataDateSeparator { slash, period, hyphen, space };

template <> struct StoredTexts<BrowserMetadataDateToken> {
    static constexpr std::array<std::pair<BrowserMetadataDateToken, std::string_view>, 6> table{
        {{BrowserMetadataDateToken::month, "month"},
         {BrowserMetadataDateToken::twoDigitMonth, "twoDigitMonth"},
         {BrowserMetadataDateToken::day, "day"},
         {BrowserMetadataDateToken::twoDigitDay, "twoDigitDay"},
         {BrowserMetadataDateToken::twoDigitYear, "twoDigitYear"},
         {BrowserMetadataDateToken::fourDigitYear, "fourDigitYear"}}};
};
template <> struct StoredTexts<BrowserMetadataDateSeparator> {
    static constexpr std::array<std::pair<BrowserMetadataDateSeparator, std::string_view>, 4> table{
        {{BrowserMetadataDateSeparator::slash, "slash"},
         {BrowserMetadataDateSeparator::period, "period"},
         {BrowserMetadataDateSeparator::hyphen, "hyphen"},
         {BrowserMetadataDateSeparator::space, "space"}}};
};

// Prints dates with one fixed pattern, English digits and the system time zone.
class BrowserDateFormatter {
public:
    explicit BrowserDateFormatter(QString pattern) : pattern_(std::move(pattern)) {}
    QString string(CatalogTime date) const;
    const QString &pattern() const { return pattern_; }

private:
    QString pattern_;
};

struct BrowserMetadataDateFormat {
    BrowserMetadataDateToken first = BrowserMetadataDateToken::month;
    BrowserMetadataDateSeparator firstSeparator = BrowserMetadataDateSeparator::slash;
    BrowserMetadataDateToken second = BrowserMetadataDateToken::day;
    BrowserMetadataDateSeparator secondSeparator = BrowserMetadataDateSeparator::slash;
    BrowserMetadataDateToken third = BrowserMetadataDateToken::twoDigitYear;

    static constexpr std::string_view settingsKey = "browserMetadataDateFormat";

    // M/d/yy.
    static BrowserMetadataDateFormat standard() { return {}; }
    static const QString &standardJSONString();

    QString pattern() const;
    // Anything unreadable, a missing key or an unknown token gives the standard format.
    static BrowserMetadataDateFormat fromJSONString(const std::optional<QString> &json);
    QString jsonString() const;

    // The stored setting, read and written in canonical form.
    static BrowserMetadataDateFormat stored(const UserDefaults &defaults);
    void store(UserDefaults &defaults) const;

    // One formatter per pattern for the life of the process; any thread may ask.
    static const BrowserDateFormatter &formatter(const QString &pattern);
    // 31 May 2026 at the start of the day, shown beside the choice in the settings.
    static CatalogTime previewDate();

    friend bool operator==(const BrowserMetadataDateFormat &, const BrowserMetadataDateFormat &) = default;
};

} // namespace pondlark
