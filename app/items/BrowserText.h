// The one bridge between QString and the kit's UTF-8 text rules: conversions, trimming, folding
// for matching and the natural order of lists.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pondlark {

inline std::string utf8Text(const QString &text)
{
    return text.toStdString();
}
inline QString qtText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline QString qtText(const std::string &text)
{
    return qtText(std::string_view(text));
}
std::optional<std::string> utf8Text(const std::optional<QString> &text);
std::optional<QString> qtText(const std::optional<std::string> &text);
std::vector<std::string> utf8Texts(const QStringList &texts);
QStringList qtTexts(const std::vector<std::string> &texts);

// Trimmed of white space and line breaks; absent when nothing is left.
std::optional<QString> trimmedOrAbsent(const std::optional<QString> &text);

// Case and diacritic folding in the root locale, then lower case.
QString foldedText(const QString &text);
// The same folded text as UTF-8, as the search caches hold it: half the memory of a QString for
// the mostly Latin texts of a catalog.
std::string foldedUTF8Text(const QString &text);
// Case folding alone in the root locale: the key of texts equal ignoring case.
QString caseFoldedText(const QString &text);
inline bool equalIgnoringCase(const QString &left, const QString &right)
{
    return left == right || caseFoldedText(left) == caseFoldedText(right);
}
// Lower case in the root locale.
QString lowercasedText(const QString &text);
// Whether the texts are equal once lower-cased, answered in place while both hold ASCII alone
// (their lower case then differs from them in ASCII letters only); none otherwise, and always none
// while the switch below is off.
std::optional<bool> asciiTextsEqualLowercased(QStringView left, QStringView right);

// Speed switch, on by default: set paths and names of ASCII alone are compared and tested against
// a set's tree in place, trimming levels and lowering letters as they are read, so that the
// distinct texts of a catalog's items are neither normalised, lower-cased nor looked up.
// Process-wide; benchmarks turn it off to measure what it gains.
void setReadsASCIISetPathsInPlace(bool on);
bool readsASCIISetPathsInPlace();

// Natural order: case-insensitive, digit runs by value, never 0 for two different texts.
int naturalCompare(const QString &left, const QString &right);
inline bool naturalLess(const QString &left, const QString &right)
{
    return naturalCompare(left, right) < 0;
}
void sortNaturally(QStringList &texts);

} // namespace pondlark
