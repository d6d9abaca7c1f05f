// Dates in stored JSON are outside input: whatever the date reader accepts, the writer must put
// back as the same second, and no time may make the writer misbehave.
#include "records/CatalogISO8601.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (const auto date = CatalogISO8601::date(text)) {
        const auto written = CatalogISO8601::string(*date);
        if (!written || CatalogISO8601::date(*written) != std::floor(*date))
            __builtin_trap();
    }
    if (size >= sizeof(double)) {
        double time = 0;
        std::memcpy(&time, data, sizeof time);
        if (const auto written = CatalogISO8601::string(time)) {
            if (CatalogISO8601::date(*written) != std::floor(time))
                __builtin_trap();
        }
    }
    return 0;
}
