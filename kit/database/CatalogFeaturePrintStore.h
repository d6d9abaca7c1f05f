// Cached image feature prints per item, kept so that the similar-images scan does not analyse an
// unchanged image again; read and written beside the catalog content, not by a full save.
#pragma once

#include "database/CatalogHandles.h"
#include "records/CatalogTime.h"
#include "records/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace pondlark {

struct VisualFeaturePrintCacheRecord {
    Uuid itemID;
    std::string sourceFingerprint;
    std::int64_t requestRevision = 0;
    std::vector<std::uint8_t> featureData;
    CatalogTime generatedAt = 0;

    friend bool operator==(const VisualFeaturePrintCacheRecord &,
                           const VisualFeaturePrintCacheRecord &) = default;
};

namespace CatalogFeaturePrintStore {

// Identifiers bound per query by default, well below SQLite's limit on host parameters.
inline constexpr std::size_t fetchChunkSize = 900;

// The stored prints of the given items; items without one are absent, as are rows whose item_id
// is not a UUID or that lack a value.
std::unordered_map<Uuid, VisualFeaturePrintCacheRecord>
fetchFeaturePrints(const std::vector<Uuid> &itemIDs, const CatalogReadHandle &catalog,
                   std::size_t chunkSize = fetchChunkSize);
// Replaces the stored print of each record's item; prints of other items stay. Runs the writer
// preparation first and belongs inside the caller's write transaction.
void upsertFeaturePrints(const std::vector<VisualFeaturePrintCacheRecord> &records,
                         const CatalogWriteHandle &catalog);

} // namespace CatalogFeaturePrintStore
} // namespace pondlark
