// Unicode rules of the catalog: white space, folding for matching and the natural order of
// path lists. Matching always folds in the root locale, never the user's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pondlark::text {

// True for Unicode white space and line breaks (NBSP and U+3000 included).
bool isWhitespaceOrNewline(char32_t character);

// The text without leading and trailing white space and line breaks.
std::string trimmed(std::string_view text);

// The trimmed text, or absent when nothing is left (or nothing was given).
std::optional<std::string> trimmedOrAbsent(const std::optional<std::string> &text);

// True when the text holds nothing but white space and line breaks.
bool isBlank(std::string_view text);

// Case and diacritic folding in the root locale, then lower case: "Élan" and "ELAN" give "elan".
std::string folded(std::string_view text);
// Speed switch, on by default: text of ASCII alone is folded and lowered by lowering its letters,
// which is what the full folding and ICU's root lower case give it (no decomposition, no marks, case
// folding and lower case agree), lower case keeps the same shortcut across a middle dot, em dash or
// ellipsis, and an ASCII character is told white space from the six ICU counts as such, all without
// the round trip through ICU. Process-wide; benchmarks turn it off to measure what it gains.
void setFoldsASCIIDirectly(bool on);

// Case folding alone in the root locale (diacritics kept): "STRASSE" and "straße" give "strasse".
std::string caseFolded(std::string_view text);

// Lower case in the root locale (no diacritic folding).
std::string lowercased(std::string_view text);

// The natural order of file browsers: letter case and width ignored, digit runs by value,
// and a final tie-break so that two different texts never compare equal. Negative, zero, positive.
int naturalCompare(std::string_view left, std::string_view right);
inline bool naturalLess(std::string_view left, std::string_view right)
{
    return naturalCompare(left, right) < 0;
}
// Bytes whose order (unsigned, a prefix first) is naturalCompare's order before its tie-break, so
// a sort can collate each text once instead of once per comparison. Equal keys are decided by
// naturalTieBreak.
std::string naturalSortKey(std::string_view text);
// The last step of naturalCompare, for texts that collate alike: lower case, then the bytes.
int naturalTieBreak(std::string_view left, std::string_view right);
// naturalCompare of two texts from their sort keys.
int naturalCompareKeyed(std::string_view leftKey, std::string_view left, std::string_view rightKey,
                        std::string_view right);

// Splits UTF-8 into code points; invalid bytes become U+FFFD.
std::u32string codePoints(std::string_view text);
std::string utf8(std::u32string_view codePoints);

} // namespace pondlark::text

namespace pondlark {

// The text unchanged when it holds anything but white space and line breaks, otherwise absent.
std::optional<std::string> nonBlankText(const std::optional<std::string> &text);

} // namespace pondlark
