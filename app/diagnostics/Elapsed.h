// Time gone by since a moment of the steady clock, in the units the log lines and meters show.
// A caller with a clock of its own (a fake one in tests) passes that clock's now.
#pragma once

#include <chrono>

namespace pondlark {

inline double secondsSince(std::chrono::steady_clock::time_point start,
                           std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now())
{
    return std::chrono::duration<double>(now - start).count();
}

inline double millisecondsSince(std::chrono::steady_clock::time_point start,
                                std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now())
{
    return std::chrono::duration<double, std::milli>(now - start).count();
}

} // namespace pondlark
