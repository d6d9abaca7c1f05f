// Embedding rows come from a package database that may have been written elsewhere: whatever rows
// claim, loading keeps only rows of the asked dimension and exact byte length, in UUID order, and a
// search over what was kept ranks at most limit items, each once. The search text that goes with
// it is outside input too: parsing and folding it never fail.
//
// Input: byte 0 the dimension asked for (1 to 16), byte 1 the catalog's item count, byte 2 the
// limit; then rows, each a declared dims byte, a length byte and that many vector bytes; what a
// row cannot fill is the search text.
#include "search/SemanticImageIndexer.h"
#include "search/SemanticMetadataRanker.h"
#include "search/SemanticQueryRanker.h"
#include "search/SemanticSearchEmbeddingCache.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>

namespace {

using namespace pondlark;

Uuid idOf(std::size_t index)
{
    // Stable identifiers whose text order differs from the insertion order.
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = std::uint8_t((index * 37) & 0xFF);
    bytes[1] = std::uint8_t(index >> 8);
    bytes[15] = std::uint8_t(index & 0xFF);
    return Uuid(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::int64_t dims = 1 + data[0] % 16;
    const std::int64_t expectedRows = data[1];
    const std::int64_t limit = data[2] % 8;
    std::unordered_map<Uuid, CatalogSemanticEmbedding> rows;
    std::size_t offset = 3;
    std::size_t valid = 0;
    while (offset + 2 <= size) {
        const std::int64_t declared = data[offset] % 20;
        const std::size_t length = data[offset + 1];
        if (offset + 2 + length > size)
            break;
        const Uuid id = idOf(rows.size());
        std::vector<std::uint8_t> vector(data + offset + 2, data + offset + 2 + length);
        if (declared == dims && length == std::size_t(dims) * 2) {
            ++valid;
            // A half widened and narrowed again is the same half, NaNs aside.
            const std::optional<std::vector<float>> decoded = SemanticImageIndexer::decodeVector(vector, dims);
            if (!decoded)
                std::abort();
            if (std::none_of(decoded->begin(), decoded->end(), [](float value) { return std::isnan(value); }) &&
                SemanticImageIndexer::encodeHalves(*decoded) != vector)
                std::abort();
        } else if (length != std::size_t(declared) * 2 && SemanticImageIndexer::decodeVector(vector, declared)) {
            std::abort();
        }
        rows.emplace(id, CatalogSemanticEmbedding{id, "m", declared, std::move(vector), "fp", 0});
        offset += 2 + length;
    }
    const QUrl package = QUrl::fromLocalFile(QStringLiteral("/Fuzz.plk"));
    const SharedSemanticEmbeddingCache cache =
        SemanticSearchEmbeddingCache::fromEmbeddings(package, QStringLiteral("m"), dims, rows, expectedRows);
    if (bool(cache) != (valid > 0))
        std::abort();
    if (cache) {
        if (cache->itemIDs.size() != valid || cache->vectors.size() != valid * std::size_t(dims) ||
            !std::is_sorted(cache->itemIDs.begin(), cache->itemIDs.end()) ||
            std::adjacent_find(cache->itemIDs.begin(), cache->itemIDs.end()) != cache->itemIDs.end())
            std::abort();
        const std::vector<float> query(std::size_t(dims), 1.0F / std::sqrt(float(dims)));
        const auto ranks = SemanticSearchEmbeddingCache::search(query, *cache, {}, limit, -1.0F);
        if (ranks.size() > std::size_t(limit))
            std::abort();
        std::unordered_set<std::int64_t> seen;
        for (const auto &entry : ranks) {
            if (entry.second < 0 || entry.second >= std::int64_t(ranks.size()) || !seen.insert(entry.second).second)
                std::abort();
        }
    }

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + offset), qsizetype(size - offset));
    for (const bool byDefault : {false, true}) {
        if (const auto parsed = SemanticQueryRanker::parseQuery(text, byDefault); parsed && parsed->text.isEmpty())
            std::abort();
    }
    const QString folded = SemanticMetadataRanker::foldedSearchText(text);
    if (folded.contains(QStringLiteral("  ")) || folded != folded.trimmed())
        std::abort();
    return 0;
}
