// Search by meaning in a window's browser: the ranks of the current query, the semantic labels of
// the items and the caches the ranking reuses. One part of CatalogBrowserModel, which owns it;
// main thread only.
#pragma once

#include "browser/BrowserModelPart.h"
#include "presentations/PresentationBrowserItem.h"
#include "search/SemanticMetadataRanker.h"
#include "search/SemanticQueryRanker.h"
#include "search/SemanticSearchEmbeddingCache.h"
#include "search/SemanticTextEncoderBox.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

class CatalogDocumentSession;
class UserDefaults;
class WindowStatusModel;
struct BrowserSearchPlan;
struct SearchRequest;

class BrowserSemanticRanks : public BrowserModelPart {
    // The model starts, resets and ends the part it owns.
    friend class CatalogBrowserModel;

public:
    // The candidates' folded metadata of one items revision, kept between searches so that a
    // search folds only the items that changed.
    struct FoldedCandidates {
        std::int64_t itemsRevision = -1;
        std::unordered_map<Uuid, SemanticMetadataRanker::FoldedCandidate> byItemID;
    };
    // Why a search ranked no images; a hybrid search then ranks by metadata alone.
    enum class ImageSide { ranked, modelUnavailable, noIndex };
    // Semantic ranks.
    struct SemanticSearchOutcome {
        std::unordered_map<Uuid, std::int64_t> rankByItemID;
        // Items the embedding cache holds; 0: the catalog has no usable semantic index.
        std::int64_t consideredCount = 0;
        SharedSemanticEmbeddingCache cache;
        std::unordered_map<Uuid, SemanticQueryRanker::ResultProvenance> provenanceByItemID;
        // The folded candidates a hybrid search used; none when it used none.
        std::shared_ptr<const FoldedCandidates> foldedCandidates;
        ImageSide imageSide = ImageSide::ranked;
    };
    enum class SearchMode { keyword, semantic, hybrid };
    // What one search task works on, all copies.
    struct SemanticSearchInputs {
        QString text;
        QUrl packageURL;
        QString modelID;
        std::unordered_set<Uuid> candidateIDs;
        std::vector<BrowserItem> candidates;
        std::shared_ptr<SemanticTextEncoderBox> encoderBox;
        SharedSemanticEmbeddingCache cache;
        SearchMode mode = SearchMode::semantic;
        // The catalog's item count: no load reserves room for more rows than that.
        std::int64_t catalogItemCount = SemanticSearchEmbeddingCache::unlimitedRows;
        std::int64_t itemsRevision = 0;
        std::shared_ptr<const FoldedCandidates> foldedCandidates;
    };
    explicit BrowserSemanticRanks(CatalogBrowserModel &model);
    // Search by meaning and the search defaults.
    const std::unordered_map<Uuid, QStringList> &cachedSemanticLabelsByItemID() const
    {
        return cachedSemanticLabelsByItemID_;
    }
    void setCachedSemanticLabelsByItemID(std::unordered_map<Uuid, QStringList> labels);
    const std::unordered_map<Uuid, std::int64_t> &semanticRankByItemID() const
    {
        return semanticRankByItemID_;
    }
    const std::optional<QString> &semanticRankQueryText() const { return semanticRankQueryText_; }
    void setSemanticRanks(std::unordered_map<Uuid, std::int64_t> ranks, std::optional<QString> queryText);
    const QString &lastSemanticRequestKey() const { return lastSemanticRequestKey_; }
    void setLastSemanticRequestKey(QString key) { lastSemanticRequestKey_ = std::move(key); }
    bool lastSearchByMeaningByDefault() const { return lastSearchByMeaningByDefault_; }
    const QString &lastObservedSearchMode() const { return lastObservedSearchMode_; }
    // Asks for the search by meaning of the current query to run again.
    void runSemanticSearch();
    QStringList cachedSemanticLabels(const Uuid &id) const;
    static constexpr std::int64_t semanticImageRankLimit = 240;
    static constexpr std::int64_t semanticHybridRankLimit = 240;
    static constexpr float semanticMinimumImageScore = 0.05F;
    // None: the encoder did not load or could not encode the text.
    static std::optional<SemanticSearchOutcome> computeSemanticOutcome(const SemanticSearchInputs &inputs,
                                                                       std::stop_token stop = {});
    // The held folded texts when they belong to itemsRevision and cover the candidates; otherwise
    // a new set that folds only what is missing.
    static std::shared_ptr<const FoldedCandidates>
    foldedCandidatesFor(const std::vector<BrowserItem> &candidates, std::int64_t itemsRevision,
                        std::shared_ptr<const FoldedCandidates> held);
    // The metadata ranks of the items (ascending by UUID text, each once) as a flat list.
    static SemanticQueryRanker::FlatRanks semanticMetadataRanks(const QStringList &terms,
                                                                const FoldedCandidates &folded,
                                                                std::span<const Uuid> items,
                                                                std::stop_token stop = {});
    void applySemanticOutcome(std::optional<SemanticSearchOutcome> outcome, const QString &text,
                              bool isImplicitSemantic, std::int64_t generation);
    void clearSemanticRanks();
    const std::unordered_map<Uuid, SemanticQueryRanker::ResultProvenance> &semanticRankProvenanceByItemID() const
    {
        return semanticRankProvenanceByItemID_;
    }
    const std::optional<QString> &semanticSearchStatus() const { return semanticSearchStatus_; }
    std::int64_t semanticSearchGeneration() const { return semanticSearchGeneration_; }
    bool hasSemanticSearchTask() const { return semanticSearchTask_ != nullptr; }
    const SharedSemanticEmbeddingCache &semanticEmbeddingCache() const
    {
        return semanticEmbeddingCache_;
    }
    // The search caches' invalidation drops the held cache with this.
    void setSemanticEmbeddingCache(SharedSemanticEmbeddingCache cache);
    // A new box, so that the next search loads from this source.
    void setSemanticTextEncoderSource(std::shared_ptr<const SemanticTextEncoderSource> source);
    // MARK: label caches and matrix cells
    void mergeSemanticLabels(const std::unordered_map<Uuid, QStringList> &labels);

private:
    void handleDefaultsChanged();
    std::unordered_map<Uuid, QStringList> cachedSemanticLabelsByItemID_;
    std::unordered_map<Uuid, std::int64_t> semanticRankByItemID_;
    QString lastSemanticRequestKey_;
    std::optional<QString> semanticRankQueryText_;
    bool lastSearchByMeaningByDefault_ = false;
    std::shared_ptr<void> searchByMeaningObserver_;
    QString lastObservedSearchMode_;
    // Semantic ranks.
    void refuseSemanticSearch(std::optional<QString> status);
    SearchMode currentSearchMode() const;
    std::unordered_map<Uuid, SemanticQueryRanker::ResultProvenance> semanticRankProvenanceByItemID_;
    std::optional<QString> semanticSearchStatus_;
    std::shared_ptr<std::stop_source> semanticSearchTask_;
    std::int64_t semanticSearchGeneration_ = 0;
    SharedSemanticEmbeddingCache semanticEmbeddingCache_;
    std::shared_ptr<const FoldedCandidates> foldedCandidates_;
    std::shared_ptr<SemanticTextEncoderBox> semanticTextEncoderBox_ =
        std::make_shared<SemanticTextEncoderBox>(SemanticTextEncoderSource::installed());
};

} // namespace pondlark
