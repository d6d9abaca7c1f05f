// Search and catalog texts are outside input: the ASCII shortcuts of folding, lower case and the
// white-space tests give exactly what the full Unicode path gives, for any bytes.
#include "records/UnicodeText.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const Results direct = resultsOf(text, true);
    const Results full = resultsOf(text, false);
    pondlark::text::setFoldsASCIIDirectly(true);
    if (!(direct == full))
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
