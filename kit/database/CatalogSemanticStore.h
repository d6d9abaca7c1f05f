// The catalog's semantic index: image embeddings per item and model, and classification labels
// per item, kept apart from the catalog content and written only through a writer's connection.
#pragma once

#include "database/CatalogHandles.h"
#include "records/CatalogTime.h"
#include "records/Uuid.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pondlark {

struct CatalogSemanticEmbedding {
    Uuid itemID;
    std::string modelID;
    std::int64_t dims = 0;
    // dims half floats, little-endian, passed through unchanged.
    std::vector<std::uint8_t> vector;
    std::string sourceFingerprint;
    CatalogTime generatedAt = 0;

    friend bool operator==(const CatalogSemanticEmbedding &, const CatalogSemanticEmbedding &) = default;
};

struct CatalogSemanticLabel {
    Uuid itemID;
    std::string label;
    double confidence = 0;
    std::int64_t requestRevision = 0;
    std::string sourceFingerprint;
    CatalogTime generatedAt = 0;

    friend bool operator==(const CatalogSemanticLabel &, const CatalogSemanticLabel &) = default;
};

// What is stored for one item and model, without the vector.
struct CatalogSemanticEmbeddingSignature {
    std::string sourceFingerprint;
    std::int64_t dims = 0;

    friend bool operator==(const CatalogSemanticEmbeddingSignature &,
                           const CatalogSemanticEmbeddingSignature &) = default;
};

// The writing operations run the writer preparation first and belong inside the caller's write
// transaction; the reading operations skip rows whose item_id is not a UUID.
namespace CatalogSemanticStore {

// Identifiers bound per label query by default, well below SQLite's limit on host parameters.
inline constexpr std::size_t labelFetchChunkSize = 900;

void upsertEmbeddings(const std::vector<CatalogSemanticEmbedding> &embeddings,
                      const CatalogWriteHandle &catalog);
std::unordered_map<Uuid, CatalogSemanticEmbedding> fetchEmbeddings(std::string_view modelID,
                                                                   const CatalogReadHandle &catalog);
std::unordered_map<Uuid, CatalogSemanticEmbeddingSignature>
fetchEmbeddingSignatures(std::string_view modelID, const CatalogReadHandle &catalog);
void deleteEmbeddings(std::string_view modelID, const CatalogWriteHandle &catalog);
// The number of rows removed.
std::int64_t clearEmbeddings(const CatalogWriteHandle &catalog);

// Inserts or updates the given labels; an item's other labels stay.
void upsertLabels(const std::vector<CatalogSemanticLabel> &labels, const CatalogWriteHandle &catalog);
// Each identifier's labels once, however often it is asked for; items without labels are absent.
std::unordered_map<Uuid, std::vector<CatalogSemanticLabel>>
fetchLabels(const std::vector<Uuid> &itemIDs, const CatalogReadHandle &catalog,
            std::size_t chunkSize = labelFetchChunkSize);
void deleteLabels(const Uuid &itemID, const CatalogWriteHandle &catalog);
std::int64_t clearLabels(const CatalogWriteHandle &catalog);

} // namespace CatalogSemanticStore
} // namespace pondlark
