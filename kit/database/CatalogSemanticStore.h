// The catalog's semantic index: image embeddings per item and model, and classification labels
// per item, kept apart from the catalog content and written only through a writer's connection.
#pragma once

#include "database/CatalogHandles.h"
#include "records/CatalogTime.h"
#include "records/Uuid.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pondlark {

class SQLiteStatement;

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
// transaction; the reading operations skip rows whose item_id is not a UUID or that lack a value.
namespace CatalogSemanticStore {

// Identifiers bound per label query by default, well below SQLite's limit on host parameters.
inline constexpr std::size_t labelFetchChunkSize = 900;

void upsertEmbeddings(const std::vector<CatalogSemanticEmbedding> &embeddings,
                      const CatalogWriteHandle &catalog);
std::unordered_map<Uuid, CatalogSemanticEmbedding> fetchEmbeddings(std::string_view modelID,
                                                                   const CatalogReadHandle &catalog);
// One stored row of a model as the database holds it; the views last only for the callback.
struct EmbeddingRowView {
    Uuid itemID;
    std::string_view modelID;
    std::int64_t dims = 0;
    std::span<const std::uint8_t> vector;
    std::string_view sourceFingerprint;
    CatalogTime generatedAt = 0;
};
// The rows fetchEmbeddings reads, in the database's order and without copies; an item stored
// twice (its identifier written in two letter cases) comes twice, the later one winning.
void forEachEmbedding(std::string_view modelID, const CatalogReadHandle &catalog,
                      const std::function<void(const EmbeddingRowView &)> &onRow);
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
// Runs the query, which ends in "IN (", once per chunk of at most chunkSize of the identifier texts,
// bound in order, and hands on each row whose first column is a UUID and no column is NULL.
void forEachRowOfItems(const CatalogReadHandle &catalog, std::string_view query,
                       const std::vector<std::string> &itemTexts, std::size_t chunkSize,
                       const std::function<void(const Uuid &, const SQLiteStatement &)> &onRow);
void deleteLabels(const Uuid &itemID, const CatalogWriteHandle &catalog);
std::int64_t clearLabels(const CatalogWriteHandle &catalog);

} // namespace CatalogSemanticStore
} // namespace pondlark
