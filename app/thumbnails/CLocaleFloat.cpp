// strtof_l over a NUL-terminated copy of exactly the text.
#include "thumbnails/CLocaleFloat.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace pondlark {

std::optional<float> parseCLocaleFloat(std::string_view text)
{
    if (text.empty() || std::memchr(text.data(), '\0', text.size()))
        return std::nullopt;
    // strtof would skip leading spaces.
    const char first = text.front();
    if (first == ' ' || (first >= '\t' && first <= '\r'))
        return std::nullopt;
    char small[64];
    std::string large;
    const char *terminated = small;
    if (text.size() < sizeof small) {
        std::memcpy(small, text.data(), text.size());
        small[text.size()] = '\0';
    } else {
        large.assign(text);
        terminated = large.c_str();
    }
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    char *end = nullptr;
    const float result = strtof_l(terminated, &end, cLocale);
    if (end != terminated + text.size())
        return std::nullopt;
    return result;
}

} // namespace pondlark
