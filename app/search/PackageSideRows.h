// The feature-print and semantic rows of a saved package, read and written on a connection of
// their own, without a full load or save of the catalog.
#pragma once

#include "database/CatalogFeaturePrintStore.h"
#include "database/CatalogSemanticStore.h"
#include "records/Uuid.h"

#include <QUrl>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pondlark::PackageSideRows {

// A package without catalog.sqlite reads as empty and takes no writes (a save then answers false);
// database errors are thrown. Each save is one transaction.
std::unordered_map<Uuid, VisualFeaturePrintCacheRecord>
readVisualFeaturePrints(const std::vector<Uuid> &itemIDs, const QUrl &packageURL);
bool saveVisualFeaturePrints(const std::vector<VisualFeaturePrintCacheRecord> &records,
                             const QUrl &packageURL);
std::unordered_map<Uuid, CatalogSemanticEmbedding> readSemanticEmbeddings(const std::string &modelID,
                                                                          const QUrl &packageURL);
// The same rows handed on one at a time without copies, for a reader that keeps only some bytes.
void forEachSemanticEmbedding(const std::string &modelID, const QUrl &packageURL,
                              const std::function<void(const CatalogSemanticStore::EmbeddingRowView &)> &onRow);
std::unordered_map<Uuid, CatalogSemanticEmbeddingSignature>
readSemanticEmbeddingSignatures(const std::string &modelID, const QUrl &packageURL);
bool saveSemanticEmbeddings(const std::vector<CatalogSemanticEmbedding> &embeddings, const QUrl &packageURL);
std::unordered_map<Uuid, std::vector<CatalogSemanticLabel>>
readSemanticLabels(const std::vector<Uuid> &itemIDs, const QUrl &packageURL);
bool saveSemanticLabels(const std::vector<CatalogSemanticLabel> &labels, const QUrl &packageURL);
// Removes every stored label of the given items, then saves the given rows, in one transaction.
bool replaceSemanticLabels(const std::vector<Uuid> &itemIDs, const std::vector<CatalogSemanticLabel> &labels,
                           const QUrl &packageURL);
// Embedding rows deleted, label rows deleted; feature prints stay.
std::pair<std::int64_t, std::int64_t> deleteSemanticData(const QUrl &packageURL);
} // namespace pondlark::PackageSideRows
