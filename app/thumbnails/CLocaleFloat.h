// Numbers in model files are written in the C locale whatever the user's locale is.
#pragma once

#include <optional>
#include <string_view>

namespace pondlark {

// The whole text as the C library reads a float in the C locale (decimal, hexadecimal, inf, nan);
// leading or trailing spaces and any other character make it unreadable.
std::optional<float> parseCLocaleFloat(std::string_view text);

} // namespace pondlark
