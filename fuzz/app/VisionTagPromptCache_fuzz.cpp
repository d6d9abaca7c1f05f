// The prompt vectors of the Vision-tag classifier are read back from the user's caches folder,
// where any program of the user can write: any bytes either give exactly the expected count of
// vectors of the expected length, all finite, which write back to the same bytes, or nothing.
#include "search/VisionTagPromptCache.h"

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    if (size < 2)
        return 0;
    const std::size_t count = data[0] % 16, dims = data[1] % 16;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const std::optional<VisionTagPromptCache::Entry> entry = VisionTagPromptCache::parse(bytes, count, dims);
    if (!entry)
        return 0;
    if (entry->promptVectors.size() != count || !std::isfinite(entry->logitScale) ||
        !std::isfinite(entry->logitBias))
        __builtin_trap();
    for (const std::vector<float> &vector : entry->promptVectors) {
        if (vector.size() != dims)
            __builtin_trap();
        for (const float value : vector)
            if (!std::isfinite(value))
                __builtin_trap();
    }
    // With no vector the length is not written back, so only a file with vectors round-trips.
    if (count > 0 && dims > 0 && VisionTagPromptCache::serialize(*entry) != bytes)
        __builtin_trap();
    return 0;
}
