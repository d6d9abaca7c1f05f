// Unicode rules of the catalog, backed by ICU.
#include "records/UnicodeText.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace pondlark::text {

namespace {

icu::UnicodeString toUnicode(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString &text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

// Decodes one code point at offset, advancing it; returns false at the end.
bool nextCodePoint(std::string_view text, std::size_t &offset, char32_t &character)
{
    if (offset >= text.size())
        return false;
    int32_t index = static_cast<int32_t>(offset);
    UChar32 value = 0;
    U8_NEXT(reinterpret_cast<const uint8_t *>(text.data()), index, static_cast<int32_t>(text.size()), value);
    offset = static_cast<std::size_t>(index);
    character = value < 0 ? U'\uFFFD' : static_cast<char32_t>(value);
    return true;
}

std::atomic<bool> handlesASCIIDirectly{true};

bool isASCII(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// ASCII, perhaps with the middle dot, em dash and ellipsis the catalog's own texts join pieces
// with: they have no case, so root lower case keeps them and, with no sigma present, has no context
// rule that could look at them.
bool isASCIIWithCaselessMarks(std::string_view text)
{
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte < 0x80)
            continue;
        const std::string_view rest = text.substr(index);
        if (rest.starts_with("\u00B7")) {
            index += 1;
        } else if (rest.starts_with("\u2014") || rest.starts_with("\u2026")) {
            index += 2;
        } else {
            return false;
        }
    }
    return true;
}

std::string asciiLowered(std::string_view text)
{
    std::string lowered(text);
    for (char &byte : lowered) {
        if (byte >= 'A' && byte <= 'Z')
            byte = static_cast<char>(byte - 'A' + 'a');
    }
    return lowered;
}

} // namespace

void setFoldsASCIIDirectly(bool on)
{
    handlesASCIIDirectly.store(on, std::memory_order_relaxed);
}

bool isWhitespaceOrNewline(char32_t character)
{
    // Tab, line feed, vertical tab, form feed, carriage return and space: the ASCII White_Space.
    if (character < 0x80 && handlesASCIIDirectly.load(std::memory_order_relaxed))
        return character == U' ' || (character >= U'\t' && character <= U'\r');
    return u_isUWhiteSpace(static_cast<UChar32>(character)) != 0;
}

std::string trimmed(std::string_view text)
{
    std::size_t offset = 0;
    std::size_t start = text.size();
    std::size_t end = 0;
    char32_t character = 0;
    while (true) {
        const std::size_t before = offset;
        if (!nextCodePoint(text, offset, character))
            break;
        if (!isWhitespaceOrNewline(character)) {
            start = before;
            end = offset;
            break;
        }
    }
    if (start >= end)
        return {};
    // The end is found from the back while the bytes there are ASCII, each a whole character;
    // behind any other byte the characters are read forwards from the start.
    std::size_t back = text.size();
    while (back > end && static_cast<unsigned char>(text[back - 1]) < 0x80 &&
           isWhitespaceOrNewline(char32_t(static_cast<unsigned char>(text[back - 1]))))
        --back;
    if (back == end || static_cast<unsigned char>(text[back - 1]) < 0x80) {
        end = back;
    } else {
        while (nextCodePoint(text, offset, character))
            if (!isWhitespaceOrNewline(character))
                end = offset;
    }
    return std::string(text.substr(start, end - start));
}

std::optional<std::string> trimmedOrAbsent(const std::optional<std::string> &value)
{
    if (!value)
        return std::nullopt;
    std::string result = trimmed(*value);
    if (result.empty())
        return std::nullopt;
    return result;
}

bool isBlank(std::string_view text)
{
    std::size_t offset = 0;
    char32_t character = 0;
    while (nextCodePoint(text, offset, character)) {
        if (!isWhitespaceOrNewline(character))
            return false;
    }
    return true;
}

std::string folded(std::string_view text)
{
    if (handlesASCIIDirectly.load(std::memory_order_relaxed) && isASCII(text))
        return asciiLowered(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
        return lowercased(text);
    icu::UnicodeString decomposed = nfd->normalize(toUnicode(text), status);
    if (U_FAILURE(status))
        return lowercased(text);
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 character = decomposed.char32At(i);
        if (u_getCombiningClass(character) == 0 && u_charType(character) != U_NON_SPACING_MARK)
            stripped.append(character);
        i += U16_LENGTH(character);
    }
    stripped.foldCase(U_FOLD_CASE_DEFAULT);
    stripped.toLower(icu::Locale::getRoot());
    return toUtf8(stripped);
}

std::string caseFolded(std::string_view text)
{
    icu::UnicodeString value = toUnicode(text);
    value.foldCase(U_FOLD_CASE_DEFAULT);
    return toUtf8(value);
}

std::string lowercased(std::string_view text)
{
    if (handlesASCIIDirectly.load(std::memory_order_relaxed) && isASCIIWithCaselessMarks(text))
        return asciiLowered(text);
    icu::UnicodeString value = toUnicode(text);
    value.toLower(icu::Locale::getRoot());
    return toUtf8(value);
}

namespace {

// A collator cannot be shared between threads while it is used, so each thread keeps its own.
icu::Collator *naturalCollator()
{
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // A C or POSIX environment maps to en_US_POSIX, whose collation orders by code point with
        // capitals first; that would break case-insensitive order, so it falls back to the root.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX")
            locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !made)
            return std::unique_ptr<icu::Collator>();
        // Secondary strength ignores case and width (tertiary differences); numeric collation
        // compares digit runs by value.
        made->setStrength(icu::Collator::SECONDARY);
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return made;
    }();
    return collator.get();
}

} // namespace

int naturalCompare(std::string_view left, std::string_view right)
{
    if (icu::Collator *collator = naturalCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result =
            collator->compareUTF8(icu::StringPiece(left.data(), static_cast<int32_t>(left.size())),
                                  icu::StringPiece(right.data(), static_cast<int32_t>(right.size())), status);
        if (U_SUCCESS(status) && result != UCOL_EQUAL)
            return result == UCOL_LESS ? -1 : 1;
    }
    return naturalTieBreak(left, right);
}

int naturalTieBreak(std::string_view left, std::string_view right)
{
    if (left == right)
        return 0;
    const int folded = lowercased(left).compare(lowercased(right));
    if (folded != 0)
        return folded < 0 ? -1 : 1;
    const int exact = left.compare(right);
    return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
}

std::string naturalSortKey(std::string_view text)
{
    icu::Collator *collator = naturalCollator();
    if (!collator)
        return {};
    const icu::UnicodeString unicode = toUnicode(text);
    std::string key(std::max<std::size_t>(32, 4 * text.size()), '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int32_t length = collator->getSortKey(unicode, reinterpret_cast<uint8_t *>(key.data()),
                                                    static_cast<int32_t>(key.size()));
        if (length <= 0)
            return {};
        if (static_cast<std::size_t>(length) <= key.size()) {
            // Without its terminating zero a key that is a prefix of another still sorts first.
            key.resize(static_cast<std::size_t>(length) - 1);
            return key;
        }
        key.resize(static_cast<std::size_t>(length));
    }
    return {};
}

int naturalCompareKeyed(std::string_view leftKey, std::string_view left, std::string_view rightKey,
                        std::string_view right)
{
    const int collated = leftKey.compare(rightKey);
    if (collated != 0)
        return collated < 0 ? -1 : 1;
    return naturalTieBreak(left, right);
}

std::u32string codePoints(std::string_view text)
{
    std::u32string result;
    result.reserve(text.size());
    std::size_t offset = 0;
    char32_t character = 0;
    while (nextCodePoint(text, offset, character))
        result.push_back(character);
    return result;
}

std::string utf8(std::u32string_view points)
{
    std::string result;
    result.reserve(points.size());
    for (const char32_t point : points) {
        uint8_t buffer[4];
        int32_t length = 0;
        UBool error = false;
        U8_APPEND(buffer, length, 4, static_cast<UChar32>(point), error);
        if (error)
            continue;
        result.append(reinterpret_cast<const char *>(buffer), static_cast<std::size_t>(length));
    }
    return result;
}

} // namespace pondlark::text

namespace pondlark {

std::optional<std::string> nonBlankText(const std::optional<std::string> &value)
{
    if (!value || text::isBlank(*value))
        return std::nullopt;
    return value;
}

} // namespace pondlark
