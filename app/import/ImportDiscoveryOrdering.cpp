// Each path is collated once into a sort key; the sort then compares bytes, and an index breaks
// ties, so the outcome does not hang on the sort's stability.
#include "import/ImportDiscoveryOrdering.h"

#include "database/ParallelFor.h"
#include "records/UnicodeText.h"

#include <algorithm>
#include <numeric>

namespace pondlark::ImportDiscoveryOrdering {
namespace {

constexpr std::size_t stride = 256;

} // namespace

std::string sortKey(std::string_view utf8Path)
{
    return text::naturalSortKey(utf8Path);
}

std::optional<std::vector<std::size_t>> order(const std::vector<std::string> &keys,
                                              const ImportIsCancelled &isCancelled)
{
    if (isCancelled())
        return std::nullopt;
    std::vector<std::size_t> positions(keys.size());
    std::iota(positions.begin(), positions.end(), std::size_t(0));
    std::size_t comparisons = 0;
    try {
        std::sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
            if (++comparisons % stride == 0 && isCancelled())
                throw Cancelled{};
            const int relation = keys[a].compare(keys[b]);
            return relation != 0 ? relation < 0 : a < b;
        });
    } catch (const Cancelled &) {
        return std::nullopt;
    }
    if (isCancelled())
        return std::nullopt;
    return positions;
}

std::optional<std::vector<CollectedMediaURL>> ordered(std::vector<CollectedMediaURL> collected,
                                                      const ImportIsCancelled &isCancelled)
{
    if (isCancelled())
        return std::nullopt;
    const std::size_t count = collected.size();
    // Collation is the costly part: each path is collated once, on several threads for a large
    // import (each thread has its own collator).
    std::vector<std::string> keys(count);
    if (!parallelForUnlessStopped(count, stride, isCancelled,
                                  [&](std::size_t index) {
                                      keys[index] = sortKey(collected[index].url.toLocalFile().toStdString());
                                  }) ||
        isCancelled())
        return std::nullopt;
    const std::optional<std::vector<std::size_t>> positions = order(keys, isCancelled);
    if (!positions)
        return std::nullopt;
    std::vector<CollectedMediaURL> result;
    result.reserve(count);
    for (std::size_t position = 0; position < count; ++position) {
        if (position % stride == 0 && isCancelled())
            return std::nullopt;
        result.push_back(std::move(collected[(*positions)[position]]));
    }
    if (isCancelled())
        return std::nullopt;
    return result;
}

} // namespace pondlark::ImportDiscoveryOrdering
