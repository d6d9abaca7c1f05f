// The image vectors of one catalog package and model, held in memory as one flat array, and the
// linear scan that ranks them against a query vector.
#pragma once

#include "database/CatalogSemanticStore.h"
#include "records/Uuid.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

struct SemanticSearchEmbeddingCache {
    QUrl packageURL;
    QString modelID;
    std::int64_t dims = 0;
    // Ascending by UUID text; each item once.
    std::vector<Uuid> itemIDs;
    // dims values per item, in itemIDs order.
    std::vector<float> vectors;

    // None when the package has no usable vectors for the model and dimension, or they cannot be
    // read (a read error counts as no index).
    static std::optional<SemanticSearchEmbeddingCache> load(const QUrl &packageURL, const QString &modelID,
                                                            std::int64_t dims);
    // The same from rows already read.
    static std::optional<SemanticSearchEmbeddingCache>
    fromEmbeddings(const QUrl &packageURL, const QString &modelID, std::int64_t dims,
                   const std::unordered_map<Uuid, CatalogSemanticEmbedding> &rows);

    // Item to rank (0 best) of the items scoring at least threshold, best first, at most limit;
    // an empty allowed set restricts nothing. Empty for a mismatched query or cache.
    static std::unordered_map<Uuid, std::int64_t> search(const std::vector<float> &query,
                                                         const SemanticSearchEmbeddingCache &cache,
                                                         const std::unordered_set<Uuid> &allowed,
                                                         std::int64_t limit, float threshold);

    friend bool operator==(const SemanticSearchEmbeddingCache &, const SemanticSearchEmbeddingCache &) = default;
};

// dims little-endian half floats widened to floats; none unless the bytes are exactly 2 x dims.
std::optional<std::vector<float>> decodeHalfFloatVector(const std::vector<std::uint8_t> &bytes, std::int64_t dims);

} // namespace pondlark
