// Times in records are seconds since 1970 (fractional), as stored in the catalog database.
#pragma once

#include <chrono>

namespace pondlark {

using CatalogTime = double;

// Seconds between 1970-01-01 and 2001-01-01, the reference date of the default date coding.
inline constexpr double secondsFrom1970To2001 = 978307200.0;

inline CatalogTime catalogNow()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace pondlark
