// Prompt words by Unicode's grapheme clusters and ICU's root lower case, and the file-name signals.
#include "families/ImageFamilySignals.h"

#include "records/UnicodeText.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace pondlark {

namespace {

std::atomic<bool> splitsASCIIDirectly{true};

struct Word {
    std::string text;
    std::size_t characters = 0;
    bool onlyNumbers = true;
};

struct Words {
    std::vector<Word> words;
    // Nothing of the text was cut: it has at most the limits' characters and words.
    bool complete = true;
};

bool isNumber(UChar32 scalar)
{
    return u_getIntPropertyValue(scalar, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Appends one character to the words: a letter or number extends the current word (or begins
// one), anything else ends it. False when the character would begin a word past the limit.
class WordBuilder {
public:
    explicit WordBuilder(Words &into) : into_(into) {}

    bool add(std::string_view character, bool isLetter, bool isNumeric)
    {
        if (!isLetter && !isNumeric) {
            inWord_ = false;
            return true;
        }
        if (!inWord_) {
            if (into_.words.size() == ImageFamilySignals::maxPromptWords)
                return false;
            into_.words.emplace_back();
            inWord_ = true;
        }
        Word &word = into_.words.back();
        word.text.append(character);
        ++word.characters;
        word.onlyNumbers = word.onlyNumbers && isNumeric;
        return true;
    }

private:
    Words &into_;
    bool inWord_ = false;
};

// Every byte of ASCII is a character of its own except a CR LF pair, and lower case changes only
// the capitals. None when the text leaves ASCII within what would be read.
std::optional<Words> asciiWords(std::string_view text)
{
    Words result;
    WordBuilder builder(result);
    std::size_t characters = 0;
    for (std::size_t index = 0; index < text.size();) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte >= 0x80)
            return std::nullopt;
        if (characters == ImageFamilySignals::maxPromptCharacters) {
            result.complete = false;
            break;
        }
        ++characters;
        const std::size_t length = (byte == '\r' && index + 1 < text.size() && text[index + 1] == '\n') ? 2 : 1;
        char lowered = static_cast<char>(byte);
        if (byte >= 'A' && byte <= 'Z')
            lowered = static_cast<char>(byte - 'A' + 'a');
        const bool isLetter = (lowered >= 'a' && lowered <= 'z');
        const bool isDigit = byte >= '0' && byte <= '9';
        if (!builder.add(std::string_view(&lowered, 1), isLetter, isDigit)) {
            result.complete = false;
            break;
        }
        index += length;
    }
    return result;
}

// Calls visit(start, end) with the byte range of each grapheme cluster of UTF-8 text until it
// answers false. A break iterator is costly to make and may not be shared, so each thread keeps one.
template <class Visit> void forEachCharacter(std::string_view text, Visit &&visit)
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    if (!iterator || text.empty())
        return;
    UErrorCode status = U_ZERO_ERROR;
    UText *utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status))
        return;
    iterator->setText(utext, status);
    if (U_SUCCESS(status)) {
        std::int32_t start = iterator->first();
        for (std::int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
            if (!visit(static_cast<std::size_t>(start), static_cast<std::size_t>(end)))
                break;
        }
    }
    // The iterator works on its own shallow copy, which it reads no more before its next text.
    utext_close(utext);
}

UChar32 firstScalar(std::string_view text, std::size_t start)
{
    std::int32_t offset = static_cast<std::int32_t>(start);
    UChar32 scalar = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t *>(text.data()), offset, static_cast<std::int32_t>(text.size()),
            scalar);
    return scalar < 0 ? 0xFFFD : scalar;
}

bool isLetterOrNumber(UChar32 scalar)
{
    return (U_GET_GC_MASK(scalar) & U_GC_L_MASK) != 0 || isNumber(scalar);
}

Words unicodeWords(std::string_view text)
{
    // First the raw text is walked only as far as the limits reach, so that a long prompt is
    // neither lowered nor split past them. The cut keeps the first character of a word past the
    // limit: lower case looks at what follows a final letter.
    Words result;
    std::size_t cut = text.size();
    std::size_t characters = 0;
    std::size_t wordCount = 0;
    bool inWord = false;
    forEachCharacter(text, [&](std::size_t start, std::size_t end) {
        if (characters == ImageFamilySignals::maxPromptCharacters) {
            result.complete = false;
            cut = start;
            return false;
        }
        ++characters;
        const bool counts = isLetterOrNumber(firstScalar(text, start));
        if (counts && !inWord && ++wordCount > ImageFamilySignals::maxPromptWords) {
            result.complete = false;
            cut = end;
            return false;
        }
        inWord = counts;
        return true;
    });
    const std::string lowered = text::lowercased(text.substr(0, cut));
    WordBuilder builder(result);
    forEachCharacter(lowered, [&](std::size_t start, std::size_t end) {
        const UChar32 scalar = firstScalar(lowered, start);
        const bool isLetter = (U_GET_GC_MASK(scalar) & U_GC_L_MASK) != 0;
        return builder.add(std::string_view(lowered).substr(start, end - start), isLetter, isNumber(scalar));
    });
    return result;
}

Words wordsOf(std::string_view text)
{
    if (splitsASCIIDirectly.load(std::memory_order_relaxed)) {
        if (std::optional<Words> words = asciiWords(text))
            return std::move(*words);
    }
    return unicodeWords(text);
}

std::string joined(const std::vector<std::string_view> &words)
{
    std::string text;
    for (std::string_view word : words) {
        if (!text.empty())
            text += ' ';
        text.append(word);
    }
    return text;
}

bool isSeparator(char character)
{
    return character == '_' || character == '-';
}

} // namespace

void setSplitsASCIIPromptsDirectly(bool on)
{
    splitsASCIIDirectly.store(on, std::memory_order_relaxed);
}

std::vector<std::string> ImageFamilySignals::normalizedWords(std::string_view text)
{
    Words words = wordsOf(text);
    std::vector<std::string> result;
    result.reserve(words.words.size());
    for (Word &word : words.words)
        result.push_back(std::move(word.text));
    return result;
}

std::optional<std::size_t> ImageFamilySignals::upscalePrefixLength(std::string_view stem)
{
    constexpr std::string_view start = "magnific";
    constexpr std::string_view upscale = "upscale";
    constexpr std::size_t shortestJob = 12;
    if (!stem.starts_with(start))
        return std::nullopt;
    std::size_t index = start.size();
    if (index < stem.size() && stem[index] == 's')
        ++index;
    if (index >= stem.size() || !isSeparator(stem[index]))
        return std::nullopt;
    ++index;
    if (stem.substr(index, upscale.size()) != upscale)
        return std::nullopt;
    index += upscale.size();
    if (index >= stem.size() || !isSeparator(stem[index]))
        return std::nullopt;
    ++index;
    const std::size_t job = index;
    while (index < stem.size() &&
           ((stem[index] >= 'a' && stem[index] <= 'z') || (stem[index] >= '0' && stem[index] <= '9')))
        ++index;
    if (index - job < shortestJob || index >= stem.size() || !isSeparator(stem[index]))
        return std::nullopt;
    return index + 1;
}

std::string_view ImageFamilySignals::stemOf(std::string_view filename)
{
    while (filename.size() > 1 && filename.back() == '/')
        filename.remove_suffix(1);
    if (const std::size_t slash = filename.rfind('/'); slash != std::string_view::npos && filename.size() > 1)
        filename.remove_prefix(slash + 1);
    // A name that starts with its only dot (".profile") has no extension.
    const std::size_t dot = filename.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == filename.size())
        return filename;
    return filename.substr(0, dot);
}

ImageFamilySignals::ImageFamilySignals(ImageFamilyFeatures features) : item(std::move(features))
{
    if (item.prompt) {
        Words words = wordsOf(*item.prompt);
        promptIsComplete = words.complete;
        for (const Word &word : words.words) {
            if (!prompt.empty())
                prompt += ' ';
            prompt += word.text;
            if (word.characters > 2)
                tokens.push_back(word.text);
        }
        std::sort(tokens.begin(), tokens.end());
        tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
    }

    stem = text::lowercased(stemOf(item.filename));
    identifier = text::trimmedOrAbsent(item.recordedIdentifier);
    parentIdentifier = text::trimmedOrAbsent(item.recordedParentIdentifier);
    if (const std::optional<std::size_t> prefix = upscalePrefixLength(stem))
        filenameParent = stem.substr(*prefix);

    const Words stemWords = wordsOf(stem);
    std::vector<std::string_view> distinctive;
    std::size_t onlyWordCharacters = 0;
    for (const Word &word : stemWords.words) {
        if (word.onlyNumbers || word.characters < 3 ||
            std::find(stageWords.begin(), stageWords.end(), word.text) != stageWords.end())
            continue;
        distinctive.push_back(word.text);
        onlyWordCharacters = word.characters;
    }
    // One word alone must be long to tell a family apart.
    if (distinctive.size() >= 2 || (distinctive.size() == 1 && onlyWordCharacters >= 10))
        family = joined(distinctive);
}

} // namespace pondlark
