// The image vectors of one catalog package and model, held in memory as one flat array, and the
// linear scan that ranks them against a query vector.
#pragma once

#include "database/CatalogSemanticStore.h"
#include "records/CatalogEnumerations.h"
#include "records/Uuid.h"
#include "search/SemanticQueryRanker.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

struct SemanticSearchEmbeddingCache;
// A loaded cache is never changed, so searches and the window share one and nothing copies it.
using SharedSemanticEmbeddingCache = std::shared_ptr<const SemanticSearchEmbeddingCache>;

struct SemanticSearchEmbeddingCache {
    QUrl packageURL;
    QString modelID;
    std::int64_t dims = 0;
    // Ascending by UUID text; each item once.
    std::vector<Uuid> itemIDs;
    // dims values per item, in itemIDs order.
    std::vector<float> vectors;
    // The package database as it was just before the rows were read; none without one.
    std::optional<CatalogFileStamp> databaseStamp;

    static constexpr std::int64_t unlimitedRows = std::numeric_limits<std::int64_t>::max();

    // None when the package has no usable vectors for the model and dimension, or they cannot be
    // read (a read error counts as no index). Room is reserved for at most expectedRows rows, the
    // catalog's item count, whatever the database claims.
    static SharedSemanticEmbeddingCache load(const QUrl &packageURL, const QString &modelID, std::int64_t dims,
                                             std::int64_t expectedRows = unlimitedRows);
    // Speed switch, on by default: a load reserves its block in huge pages, so that the kernel
    // clears it in a few hundred faults rather than tens of thousands under the decoding.
    // Process-wide; benchmarks turn it off to measure what it gains.
    static void setMapsBlockInHugePages(bool on);
    // Speed switch, on by default: a large load decodes its rows on a thread of its own while
    // the next rows are read, rather than between the reads. Process-wide, like the one above.
    static void setDecodesBesideTheRead(bool on);
    // The same from rows already read; rows of other dims or a damaged length are left out.
    static SharedSemanticEmbeddingCache
    fromEmbeddings(const QUrl &packageURL, const QString &modelID, std::int64_t dims,
                   const std::unordered_map<Uuid, CatalogSemanticEmbedding> &rows,
                   std::int64_t expectedRows = unlimitedRows);
    // The package database as it is now, to compare with a held cache's stamp.
    static std::optional<CatalogFileStamp> currentDatabaseStamp(const QUrl &packageURL);

    // Whether a search of this package, model and query length may use this cache: the same
    // package, model and dims, and no write to the database since it was read.
    bool serves(const QUrl &package, const QString &model, std::int64_t queryDims,
                const std::optional<CatalogFileStamp> &stampNow) const;

    // Item to rank (0 best) of the items scoring at least threshold, best first (ties by UUID
    // text), at most limit; an empty allowed set restricts nothing. Empty for a mismatched query
    // or cache.
    static std::unordered_map<Uuid, std::int64_t> search(const std::vector<float> &query,
                                                         const SemanticSearchEmbeddingCache &cache,
                                                         const std::unordered_set<Uuid> &allowed,
                                                         std::int64_t limit, float threshold);
    // The same ranks as a flat list over items (ascending by UUID text, each once), which are
    // the allowed set: entry i is the rank of items[i], or noRank.
    static SemanticQueryRanker::FlatRanks searchItems(const std::vector<float> &query,
                                                      const SemanticSearchEmbeddingCache &cache,
                                                      std::span<const Uuid> items, std::int64_t limit,
                                                      float threshold);

    friend bool operator==(const SemanticSearchEmbeddingCache &, const SemanticSearchEmbeddingCache &) = default;
};

} // namespace pondlark
