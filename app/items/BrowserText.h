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

// Natural order: case-insensitive, digit runs by value, never 0 for two different texts.
int naturalCompare(const QString &left, const QString &right);
inline bool naturalLess(const QString &left, const QString &right)
{
    return naturalCompare(left, right) < 0;
}
void sortNaturally(QStringList &texts);

} // namespace pondlark
