// Loading decodes every half-float row once; a search is one dot product per cached item.
#include "search/SemanticSearchEmbeddingCache.h"

#include "items/BrowserText.h"
#include "search/PackageSideRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pondlark {

namespace {

float halfToFloat(std::uint16_t half)
{
    const std::uint32_t sign = std::uint32_t(half & 0x8000U) << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1FU;
    std::uint32_t mantissa = half & 0x3FFU;
    std::uint32_t bits = 0;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // Subnormal: normalise into a float exponent.
            int shift = 0;
            while ((mantissa & 0x400U) == 0) {
                mantissa <<= 1;
                ++shift;
            }
            mantissa &= 0x3FFU;
            bits = sign | std::uint32_t(127 - 15 - shift + 1) << 23 | mantissa << 13;
        }
    } else if (exponent == 0x1F) {
        bits = sign | 0x7F800000U | mantissa << 13;
    } else {
        bits = sign | (exponent + 127 - 15) << 23 | mantissa << 13;
    }
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

std::optional<std::vector<float>> decodeHalfFloatVector(const std::vector<std::uint8_t> &bytes, std::int64_t dims)
{
    if (dims <= 0 || bytes.size() != std::size_t(dims) * 2)
        return std::nullopt;
    std::vector<float> values(static_cast<std::size_t>(dims));
    for (std::size_t index = 0; index < values.size(); ++index)
        values[index] = halfToFloat(std::uint16_t(bytes[2 * index] | bytes[2 * index + 1] << 8));
    return values;
}

std::optional<SemanticSearchEmbeddingCache>
SemanticSearchEmbeddingCache::fromEmbeddings(const QUrl &packageURL, const QString &modelID, std::int64_t dims,
                                             const std::unordered_map<Uuid, CatalogSemanticEmbedding> &rows)
{
    if (rows.empty() || dims <= 0)
        return std::nullopt;
    SemanticSearchEmbeddingCache cache{packageURL, modelID, dims, {}, {}};
    cache.itemIDs.reserve(rows.size());
    cache.vectors.reserve(rows.size() * std::size_t(dims));
    std::vector<Uuid> ids;
    ids.reserve(rows.size());
    for (const auto &entry : rows)
        ids.push_back(entry.first);
    // Byte order of a UUID is the order of its upper-case text.
    std::sort(ids.begin(), ids.end());
    for (const Uuid &id : ids) {
        const CatalogSemanticEmbedding &row = rows.at(id);
        if (row.dims != dims)
            continue;
        const std::optional<std::vector<float>> values = decodeHalfFloatVector(row.vector, dims);
        if (!values)
            continue;
        cache.itemIDs.push_back(id);
        cache.vectors.insert(cache.vectors.end(), values->begin(), values->end());
    }
    if (cache.itemIDs.empty())
        return std::nullopt;
    return cache;
}

std::optional<SemanticSearchEmbeddingCache>
SemanticSearchEmbeddingCache::load(const QUrl &packageURL, const QString &modelID, std::int64_t dims)
{
    try {
        return fromEmbeddings(packageURL, modelID, dims,
                              PackageSideRows::readSemanticEmbeddings(utf8Text(modelID), packageURL));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::unordered_map<Uuid, std::int64_t> SemanticSearchEmbeddingCache::search(const std::vector<float> &query,
                                                                            const SemanticSearchEmbeddingCache &cache,
                                                                            const std::unordered_set<Uuid> &allowed,
                                                                            std::int64_t limit, float threshold)
{
    std::unordered_map<Uuid, std::int64_t> ranks;
    const auto dims = std::size_t(std::max<std::int64_t>(cache.dims, 0));
    if (cache.dims <= 0 || query.size() != dims || cache.itemIDs.empty() || limit <= 0 ||
        cache.vectors.size() != cache.itemIDs.size() * dims)
        return ranks;
    std::vector<std::pair<float, std::size_t>> kept;
    kept.reserve(std::min<std::size_t>(std::size_t(limit) * 2, cache.itemIDs.size()));
    for (std::size_t position = 0; position < cache.itemIDs.size(); ++position) {
        if (!allowed.empty() && !allowed.contains(cache.itemIDs[position]))
            continue;
        const float *vector = cache.vectors.data() + position * dims;
        float score = 0;
        for (std::size_t index = 0; index < dims; ++index)
            score += query[index] * vector[index];
        if (score >= threshold)
            kept.emplace_back(score, position);
    }
    // Equal scores keep the UUID-text order of the cache, which positions already follow.
    std::sort(kept.begin(), kept.end(), [](const auto &left, const auto &right) {
        return left.first != right.first ? left.first > right.first : left.second < right.second;
    });
    const std::size_t count = std::min<std::size_t>(kept.size(), std::size_t(limit));
    ranks.reserve(count);
    for (std::size_t rank = 0; rank < count; ++rank)
        ranks.emplace(cache.itemIDs[kept[rank].second], std::int64_t(rank));
    return ranks;
}

} // namespace pondlark
