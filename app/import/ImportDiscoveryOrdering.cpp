// Each path is collated once into a sort key; the sort then compares bytes, and an index breaks
// ties, so the outcome does not hang on the sort's stability.
#include "import/ImportDiscoveryOrdering.h"

#include "records/UnicodeText.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>

namespace pondlark::ImportDiscoveryOrdering {
namespace {

constexpr std::size_t stride = 256;

} // namespace

std::optional<std::vector<CollectedMediaURL>> ordered(const std::vector<CollectedMediaURL> &collected,
                                                      const ImportIsCancelled &isCancelled)
{
    if (isCancelled())
        return std::nullopt;
    const std::size_t count = collected.size();
    std::vector<std::string> keys;
    keys.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        if (index % stride == 0 && isCancelled())
            return std::nullopt;
        keys.push_back(text::naturalSortKey(collected[index].url.toLocalFile().toStdString()));
    }
    if (isCancelled())
        return std::nullopt;

    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::size_t comparisons = 0;
    try {
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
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

    std::vector<CollectedMediaURL> result;
    result.reserve(count);
    for (std::size_t position = 0; position < count; ++position) {
        if (position % stride == 0 && isCancelled())
            return std::nullopt;
        result.push_back(collected[order[position]]);
    }
    if (isCancelled())
        return std::nullopt;
    return result;
}

} // namespace pondlark::ImportDiscoveryOrdering
