// Loading decodes every half-float row once into one block; a search is one matrix-vector product
// over that block, then a partial selection of the best scores.
#include "search/SemanticSearchEmbeddingCache.h"

#include "items/BrowserText.h"
#include "search/PackageSideRows.h"
#include "search/SemanticImageIndexer.h"

#include <cblas.h>

#include <algorithm>
#include <filesystem>

namespace pondlark {

namespace {

bool usable(const CatalogSemanticEmbedding &row, std::int64_t dims)
{
    return row.dims == dims && row.vector.size() == std::size_t(dims) * 2;
}

std::shared_ptr<SemanticSearchEmbeddingCache> build(const QUrl &packageURL, const QString &modelID,
                                                    std::int64_t dims,
                                                    const std::unordered_map<Uuid, CatalogSemanticEmbedding> &rows,
                                                    std::int64_t expectedRows)
{
    if (rows.empty() || dims <= 0)
        return nullptr;
    // The row count and each row's claims come from a file that may have been made elsewhere:
    // only rows that will be kept count, and never more than the catalog has items.
    std::vector<const std::pair<const Uuid, CatalogSemanticEmbedding> *> kept;
    kept.reserve(std::min<std::size_t>(rows.size(), std::size_t(std::max<std::int64_t>(expectedRows, 0))));
    for (const auto &entry : rows) {
        if (usable(entry.second, dims))
            kept.push_back(&entry);
    }
    if (kept.empty())
        return nullptr;
    // Byte order of a UUID is the order of its upper-case text.
    std::sort(kept.begin(), kept.end(), [](const auto *left, const auto *right) { return left->first < right->first; });
    auto cache = std::make_shared<SemanticSearchEmbeddingCache>();
    cache->packageURL = packageURL;
    cache->modelID = modelID;
    cache->dims = dims;
    cache->itemIDs.reserve(kept.size());
    cache->vectors.resize(kept.size() * std::size_t(dims));
    float *next = cache->vectors.data();
    for (const auto *row : kept) {
        SemanticImageIndexer::decodeVectorInto(row->second.vector, std::span<float>(next, std::size_t(dims)));
        cache->itemIDs.push_back(row->first);
        next += dims;
    }
    return cache;
}

} // namespace

SharedSemanticEmbeddingCache
SemanticSearchEmbeddingCache::fromEmbeddings(const QUrl &packageURL, const QString &modelID, std::int64_t dims,
                                             const std::unordered_map<Uuid, CatalogSemanticEmbedding> &rows,
                                             std::int64_t expectedRows)
{
    return build(packageURL, modelID, dims, rows, expectedRows);
}

std::optional<CatalogFileStamp> SemanticSearchEmbeddingCache::currentDatabaseStamp(const QUrl &packageURL)
{
    return CatalogFileStamp::ofDatabase(std::filesystem::path(packageURL.toLocalFile().toStdString()));
}

SharedSemanticEmbeddingCache SemanticSearchEmbeddingCache::load(const QUrl &packageURL, const QString &modelID,
                                                                std::int64_t dims, std::int64_t expectedRows)
{
    // Stamped before reading, so that a write during the read makes the next search read again.
    const std::optional<CatalogFileStamp> stamp = currentDatabaseStamp(packageURL);
    try {
        std::shared_ptr<SemanticSearchEmbeddingCache> cache =
            build(packageURL, modelID, dims, PackageSideRows::readSemanticEmbeddings(utf8Text(modelID), packageURL),
                  expectedRows);
        if (cache)
            cache->databaseStamp = stamp;
        return cache;
    } catch (const std::exception &) {
        return nullptr;
    }
}

bool SemanticSearchEmbeddingCache::serves(const QUrl &package, const QString &model, std::int64_t queryDims,
                                          const std::optional<CatalogFileStamp> &stampNow) const
{
    return packageURL == package && modelID == model && dims == queryDims && databaseStamp == stampNow;
}

std::unordered_map<Uuid, std::int64_t> SemanticSearchEmbeddingCache::search(const std::vector<float> &query,
                                                                            const SemanticSearchEmbeddingCache &cache,
                                                                            const std::unordered_set<Uuid> &allowed,
                                                                            std::int64_t limit, float threshold)
{
    std::unordered_map<Uuid, std::int64_t> ranks;
    const auto dims = std::size_t(std::max<std::int64_t>(cache.dims, 0));
    const std::size_t count = cache.itemIDs.size();
    if (cache.dims <= 0 || query.size() != dims || count == 0 || limit <= 0 || cache.vectors.size() != count * dims)
        return ranks;
    std::vector<float> scores(count);
    cblas_sgemv(CblasRowMajor, CblasNoTrans, int(count), int(dims), 1.0F, cache.vectors.data(), int(dims),
                query.data(), 1, 0.0F, scores.data(), 1);
    std::vector<std::pair<float, std::uint32_t>> kept;
    kept.reserve(std::min<std::size_t>(std::size_t(limit) * 2, count));
    for (std::size_t position = 0; position < count; ++position) {
        // A score that is not a number fails the comparison and is never kept.
        if (scores[position] >= threshold)
            kept.emplace_back(scores[position], std::uint32_t(position));
    }
    // Positions follow UUID-text order, so this is a total order and a partial selection gives
    // exactly the head of the full sort.
    const auto better = [](const auto &left, const auto &right) {
        return left.first != right.first ? left.first > right.first : left.second < right.second;
    };
    const auto isAllowed = [&](const std::pair<float, std::uint32_t> &entry) {
        return allowed.empty() || allowed.contains(cache.itemIDs[entry.second]);
    };
    if (!allowed.empty() && std::size_t(limit) * 4 < kept.size()) {
        // A short list from many scores: take the best one at a time and ask the allowed set only
        // about those, rather than about every score above the threshold.
        const auto worse = [&](const auto &left, const auto &right) { return better(right, left); };
        std::make_heap(kept.begin(), kept.end(), worse);
        auto end = kept.end();
        ranks.reserve(std::size_t(limit));
        while (std::int64_t(ranks.size()) < limit && end != kept.begin()) {
            std::pop_heap(kept.begin(), end, worse);
            --end;
            if (isAllowed(*end))
                ranks.emplace(cache.itemIDs[end->second], std::int64_t(ranks.size()));
        }
        return ranks;
    }
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const auto &entry) { return !isAllowed(entry); }),
               kept.end());
    const std::size_t taken = std::min<std::size_t>(kept.size(), std::size_t(limit));
    std::partial_sort(kept.begin(), kept.begin() + std::ptrdiff_t(taken), kept.end(), better);
    ranks.reserve(taken);
    for (std::size_t rank = 0; rank < taken; ++rank)
        ranks.emplace(cache.itemIDs[kept[rank].second], std::int64_t(rank));
    return ranks;
}

} // namespace pondlark
