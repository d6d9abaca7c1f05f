// Search and catalog texts are outside input: the ASCII shortcuts of folding, lower case and the
// white-space tests give exactly what the full Unicode path gives, for any bytes, and trimming what a
// plain forward read of the code points gives.
#include "records/UnicodeText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

struct Results {
    std::string folded;
    std::string caseFolded;
    std::string lowercased;
    std::string trimmed;
    bool blank;
    bool operator==(const Results &) const = default;
};

Results resultsOf(std::string_view text, bool shortcuts)
{
    pondlark::text::setFoldsASCIIDirectly(shortcuts);
    return {pondlark::text::folded(text), pondlark::text::caseFolded(text), pondlark::text::lowercased(text),
            pondlark::text::trimmed(text), pondlark::text::isBlank(text)};
}

// Trimming as a plain forward read of every code point gives it: from the first character that is
// no white space to the end of the last one, a broken byte counting as a character.
std::string plainlyTrimmed(std::string_view text)
{
    std::size_t start = text.size();
    std::size_t end = 0;
    for (int32_t offset = 0; offset < static_cast<int32_t>(text.size());) {
        const int32_t before = offset;
        UChar32 character = 0;
        U8_NEXT(reinterpret_cast<const std::uint8_t *>(text.data()), offset, static_cast<int32_t>(text.size()),
                character);
        if (character < 0 || !u_isUWhiteSpace(character)) {
            start = std::min(start, static_cast<std::size_t>(before));
            end = static_cast<std::size_t>(offset);
        }
    }
    return start < end ? std::string(text.substr(start, end - start)) : std::string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const Results direct = resultsOf(text, true);
    const Results full = resultsOf(text, false);
    pondlark::text::setFoldsASCIIDirectly(true);
    if (!(direct == full) || direct.trimmed != plainlyTrimmed(text))
        __builtin_trap();
    for (const char32_t character : pondlark::text::codePoints(text)) {
        if (character < 0x80) {
            pondlark::text::setFoldsASCIIDirectly(false);
            const bool slow = pondlark::text::isWhitespaceOrNewline(character);
            pondlark::text::setFoldsASCIIDirectly(true);
            if (pondlark::text::isWhitespaceOrNewline(character) != slow)
                __builtin_trap();
        }
    }
    return 0;
}
