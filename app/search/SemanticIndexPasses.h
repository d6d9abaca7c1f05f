// The background work of the two semantic index builds of a window, without the window: which
// items a pass walks, what it reuses, what it computes on the index workers, and how its rows
// reach the package in batches. The window's controller owns the hand-overs to the main thread.
#pragma once

#include "database/CatalogSemanticStore.h"
#include "items/BrowserItem.h"
#include "records/Uuid.h"
#include "search/SemanticImageIndexer.h"
#include "search/SemanticLabelClassifier.h"
#include "search/SemanticLabelScanner.h"

#include <QString>
#include <QThread>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark::SemanticIndexPasses {

// Why an embedding pass runs; the values are the ones the window's commands pass on.
enum class BuildReason { open = 0, import = 1, manual = 2 };

inline constexpr std::size_t persistenceBatchSize = 200;

// The package rows a pass reads and writes. A save answers false when the package has no
// database and so kept nothing, and throws when the database refused the rows.
struct PassStore {
    std::function<std::unordered_map<Uuid, CatalogSemanticEmbeddingSignature>(const QUrl &)> readSignatures;
    std::function<bool(const std::vector<CatalogSemanticEmbedding> &, const QUrl &)> saveEmbeddings;
    std::function<std::unordered_map<Uuid, std::vector<CatalogSemanticLabel>>(const std::vector<Uuid> &,
                                                                              const QUrl &)>
        readLabels;
    // Replaces every stored label of the given items with the given rows.
    std::function<bool(const std::vector<Uuid> &, const std::vector<CatalogSemanticLabel> &, const QUrl &)>
        replaceLabels;
    // The stored image rows of the given items, for the label pass to classify without the tower.
    std::function<SemanticLabelClassifier::StoredImageVectors(const QUrl &, const std::unordered_set<Uuid> &)>
        readImageVectors;

    // The package's own catalog.sqlite.
    static PassStore package();
};

// What the passes of a window work with. A loader answers none when its model is not installed.
struct PassServices {
    PassStore store;
    // Whether the image tower is installed, asked before an automatic pass is scheduled.
    std::function<bool()> encoderInstalled;
    std::function<SemanticImageIndexer::Encode()> loadEncoder;
    // Given the stored image rows of the items to classify, which it may use in place of the tower.
    std::function<SemanticLabelScanner::Classify(std::shared_ptr<const SemanticLabelClassifier::StoredImageVectors>)>
        loadClassifier;

    // The package's database and the installed image tower and label classifier.
    static PassServices standard();
};

// What a pass did, for its END line and its status text.
struct PassCounts {
    std::int64_t items = 0;
    std::int64_t indexed = 0;
    std::int64_t reused = 0;
    std::int64_t skipped = 0;
    std::int64_t failed = 0;
    // The package had no database, so whatever the pass computed was not kept.
    bool noDatabase = false;
};

// Stored signatures, or none when they cannot be read.
std::unordered_map<Uuid, CatalogSemanticEmbeddingSignature> readSignatures(const PassStore &store,
                                                                           const QUrl &packageURL);
// The stored image rows of the given items; none when they cannot be read, or the store reads none.
std::shared_ptr<const SemanticLabelClassifier::StoredImageVectors>
readImageVectors(const PassStore &store, const QUrl &packageURL, const std::vector<Uuid> &itemIDs);

// The given items a pass embeds, in their order: all of them by hand; after an open only when the
// package already holds embeddings, after an import only when it holds some of other items, and
// then only the items without a row.
std::vector<BrowserItem> embeddingCandidates(const std::vector<BrowserItem> &items, BuildReason reason,
                                             const std::unordered_map<Uuid, CatalogSemanticEmbeddingSignature> &stored);

struct EmbeddingWork {
    QUrl packageURL;
    QString catalogName;
    int workerCount = 1;
    QThread::Priority priority = QThread::LowPriority;
    SemanticImageIndexer::Encode encode;
    std::function<bool()> isCancelled;
    // (settled, total), at most once per 250 settled items and once at the end.
    std::function<void(std::int64_t, std::int64_t)> progress;
    PassStore store;
};

// Reuses current rows, embeds the rest, saves the new rows in batches and logs a failed save.
PassCounts embedCandidates(const std::vector<BrowserItem> &candidates,
                           const std::unordered_map<Uuid, CatalogSemanticEmbeddingSignature> &stored,
                           const EmbeddingWork &work);

// Saves the labels of every classified item in batches that close once they hold 200 rows or more,
// each batch replacing all stored labels of its items; a failed save is logged.
PassCounts persistLabels(const SemanticLabelScanner::ScanResult &scan, const QUrl &packageURL,
                         const QString &catalogName, const PassStore &store);

// Throttles progress to once per 250 settled items and the last one.
class ProgressThrottle {
public:
    bool shouldReport(std::int64_t done, std::int64_t total);

private:
    std::int64_t lastReported_ = 0;
};

// "<title>: 3 indexed, 1 reused, 0 skipped in 4s", with the failed-save suffix, or the plain
// statement that nothing was stored when the package had no database for the rows.
QString completionText(const QString &title, const QString &indexedWord, const PassCounts &counts,
                       const QString &elapsed);
// " — 200 rows FAILED to save; rerun the build", or nothing.
QString failedSaveSuffix(std::int64_t failed);

// The label texts per item, in stored order, for the browser's word search.
std::unordered_map<Uuid, QStringList>
labelTexts(const std::unordered_map<Uuid, std::vector<CatalogSemanticLabel>> &labels);

} // namespace pondlark::SemanticIndexPasses
