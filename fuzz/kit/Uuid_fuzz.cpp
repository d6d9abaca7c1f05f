// Identifiers read from a catalog file are outside input: whatever text the parser accepts is
// exactly the hyphenated form, and it writes back as the same text in upper case.
#include "records/Uuid.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool isCanonicalForm(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const bool hyphen = index == 8 || index == 13 || index == 18 || index == 23;
        if (hyphen ? text[index] != '-' : !std::isxdigit(static_cast<unsigned char>(text[index])))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::optional<Uuid> parsed = Uuid::parse(text);
    if (parsed.has_value() != isCanonicalForm(text))
        __builtin_trap();
    if (parsed) {
        std::string upper(text);
        for (char &character : upper)
            character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
        if (parsed->uuidString() != upper || Uuid::parse(upper) != parsed)
            __builtin_trap();
    }
    return 0;
}
