// How a search text asks for a search by meaning: explicitly with "sem:", or implicitly when the
// user searches by meaning by default.
#pragma once

#include "records/Uuid.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

namespace SemanticQueryRanker {

struct ParsedQuery {
    // The words to search by meaning, without the filter words.
    QString text;
    bool isImplicitSemantic = false;
    friend bool operator==(const ParsedQuery &, const ParsedQuery &) = default;
};

// Nothing when the text asks for no search by meaning or leaves no words to search for.
std::optional<ParsedQuery> parseQuery(const QString &query, bool searchByMeaningByDefault);

// Which ranking put an item in a result.
enum class ResultProvenance { image, metadata, both };
QString rawValue(ResultProvenance provenance);
std::optional<ResultProvenance> resultProvenanceFromRawValue(const QString &text);

struct HybridResult {
    Uuid itemID;
    std::int64_t rank = 0;
    ResultProvenance provenance = ResultProvenance::image;
    friend bool operator==(const HybridResult &, const HybridResult &) = default;
};

struct ReciprocalRankScore {
    Uuid itemID;
    float score = 0;
    ResultProvenance provenance = ResultProvenance::image;
};

using RankMap = std::unordered_map<Uuid, std::int64_t>;

// A flat rank list is indexed like a list of items ascending by UUID text: entry i is the rank of
// item i, or noRank when that ranking did not place it.
inline constexpr std::int64_t noRank = -1;
using FlatRanks = std::vector<std::int64_t>;
// The flat list of the ranks a map gives items (ascending by UUID text, each once).
FlatRanks flatRanks(std::span<const Uuid> items, const RankMap &ranks);

// One score per item of the set: 1 / (rank + k) from each map that holds it, in single precision.
std::vector<ReciprocalRankScore> reciprocalRankScores(const std::unordered_set<Uuid> &items,
                                                      const RankMap &imageRanks, const RankMap &metadataRanks,
                                                      float k);
// Reciprocal-rank fusion with k = 60 of the allowed items of both maps, best first, at most limit.
std::vector<HybridResult> fuseHybrid(const RankMap &imageRanks, const RankMap &metadataRanks,
                                     const std::unordered_set<Uuid> &allowed, std::int64_t limit);
// The same fusion over flat rank lists of the allowed items (ascending by UUID text, each once);
// no item is looked up, so a search over a large catalog fuses in one pass.
std::vector<HybridResult> fuseHybrid(std::span<const Uuid> items, std::span<const std::int64_t> imageRanks,
                                     std::span<const std::int64_t> metadataRanks, std::int64_t limit);

} // namespace SemanticQueryRanker

} // namespace pondlark
