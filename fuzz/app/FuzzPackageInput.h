// Fuzz input read as lines for harnesses that build a catalog package from it: each line a name or
// path a row may hold, and the test of whether one may name a file laid in a package folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pondlark::fuzzing {

// At most maxLines + 1 lines.
inline std::vector<std::string> inputLines(const std::uint8_t *data, std::size_t size, std::size_t maxLines)
{
    std::vector<std::string> result(1);
    for (std::size_t index = 0; index < size && result.size() <= maxLines; ++index) {
        if (data[index] == '\n')
            result.emplace_back();
        else
            result.back().push_back(static_cast<char>(data[index]));
    }
    return result;
}

// Files are laid only under names that stay in their folder; the rows may name anything.
inline bool layable(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name.size() < 200;
}

} // namespace pondlark::fuzzing
