// Descriptive labels for catalog items: which items keep their stored labels, which are classified
// again on the index workers, and the rows a scan leaves to be saved.
#pragma once

#include "database/CatalogSemanticStore.h"
#include "items/BrowserItem.h"
#include "records/Uuid.h"
#include "search/SemanticImageIndexer.h"

#include <QThread>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace pondlark::SemanticLabelScanner {

// Labels read the same image, in the same order of sources, as the embedding index.
using LabelInput = SemanticImageIndexer::EmbeddingInput;

inline constexpr std::int64_t requestRevision = 1;
inline constexpr double confidenceFloor = 0.3;
inline constexpr std::size_t maximumLabelsPerItem = 8;

struct LabelJob {
    std::int64_t index = 0;
    Uuid itemID;
    LabelInput input;
};

struct LabelResult {
    struct Skipped {
        friend bool operator==(const Skipped &, const Skipped &) = default;
    };
    std::int64_t index = 0;
    Uuid itemID;
    std::variant<std::vector<CatalogSemanticLabel>, Skipped> outcome;
};

struct ScanResult {
    // Reused and newly classified items; one classified without a label maps to an empty list.
    std::unordered_map<Uuid, std::vector<CatalogSemanticLabel>> labelsByItemID;
    // The new rows, by ascending job index, each item's highest confidence first.
    std::vector<CatalogSemanticLabel> labelsToPersist;
    // Classified in this scan, with or without labels, in job order.
    std::vector<Uuid> scannedItemIDs;
    std::int64_t checkedCount = 0;
    std::int64_t skippedCount = 0;
    std::int64_t generatedCount = 0;
    std::int64_t reusedCount = 0;
};

// (identifier, confidence) pairs in the classifier's order; throws when the image cannot be read or
// classified. Called from several workers at once.
using Classify = std::function<std::vector<std::pair<std::string, double>>(const LabelInput &)>;

std::optional<LabelInput> labelInput(const BrowserItem &item);

// True when the stored list is not empty and its first row carries the fingerprint of the item's
// image now and the current request revision; one scan writes all of an item's rows together.
bool storedLabelsAreCurrent(const std::vector<CatalogSemanticLabel> &stored, const LabelInput &input);

// Skipped when classify throws; otherwise the observations at or above the floor, highest first
// (ties in the classifier's order), at most eight, all stamped with one time.
LabelResult runLabelJob(const LabelJob &job, const Classify &classify);

// Walks items on the calling thread, classifies the stale ones on at most max(1, workerCount)
// index workers, and reports (processed, total) after each settled item.
ScanResult scan(const std::vector<BrowserItem> &items,
                const std::unordered_map<Uuid, std::vector<CatalogSemanticLabel>> &existingLabels,
                int workerCount, QThread::Priority priority, const std::function<bool()> &isCancelled,
                const std::function<void(std::int64_t, std::int64_t)> &progress, const Classify &classify);

} // namespace pondlark::SemanticLabelScanner
