// The meaning-search reading of a search text.
#include "search/SemanticQueryRanker.h"

#include "items/BrowserText.h"
#include "search/SearchRequest.h"

#include <algorithm>

namespace pondlark::SemanticQueryRanker {

// The flag in the result tells the two readings apart: false for a text with the "sem:" prefix,
// true for one read by meaning only because that is the default.
std::optional<ParsedQuery> parseQuery(const QString &query, bool searchByMeaningByDefault)
{
    const QString trimmed = query.trimmed();
    const bool hasPrefix = trimmed.startsWith(QLatin1String("sem:"), Qt::CaseInsensitive);
    // The prefix counts only with something after it. A bare "sem:" goes on to the implicit
    // reading below, and gives none when that is switched off.
    if (hasPrefix && !trimmed.mid(4).trimmed().isEmpty()) {
        // An explicit prefix never falls back to the implicit reading.
        const QString text = qtText(SearchRequest::parse(utf8Text(trimmed), false).text);
        if (text.isEmpty())
            return std::nullopt;
        return ParsedQuery{text, false};
    }
    if (!searchByMeaningByDefault || trimmed.isEmpty())
        return std::nullopt;
    const QString text = qtText(SearchRequest::parse(utf8Text(trimmed), true).text);
    if (text.isEmpty())
        return std::nullopt;
    return ParsedQuery{text, true};
}

QString rawValue(ResultProvenance provenance)
{
    switch (provenance) {
    case ResultProvenance::image:
        return QStringLiteral("image");
    case ResultProvenance::metadata:
        return QStringLiteral("metadata");
    case ResultProvenance::both:
        return QStringLiteral("both");
    }
    return {};
}

// Comparing against rawValue keeps both directions in step. The match is exact, including case,
// and a new enumerator must be added to this list to be read back.
std::optional<ResultProvenance> resultProvenanceFromRawValue(const QString &text)
{
    for (const ResultProvenance provenance :
         {ResultProvenance::image, ResultProvenance::metadata, ResultProvenance::both}) {
        if (rawValue(provenance) == text)
            return provenance;
    }
    return std::nullopt;
}

namespace {

// The fused score of one item from its ranks in the two lists (noRank where it has none).
float fusedScore(std::int64_t imageRank, std::int64_t metadataRank, float k)
{
    // noRank is tested first so that it never enters the sum as a rank. With k = 60, image rank 0
    // and metadata rank 3 give 1/60 + 1/63, about 0.0325, while image rank 0 alone gives about
    // 0.0167. An item in both lists therefore tends to rise above one that leads a single list.
    const float imagePart = imageRank != noRank ? 1.0F / (float(imageRank) + k) : 0.0F;
    const float metadataPart = metadataRank != noRank ? 1.0F / (float(metadataRank) + k) : 0.0F;
    return imagePart + metadataPart;
}

// With a rank in neither list this answers metadata, so a caller that cares has to rule that case
// out first, as fuseHybrid does.
ResultProvenance provenanceOf(std::int64_t imageRank, std::int64_t metadataRank)
{
    return imageRank != noRank && metadataRank != noRank ? ResultProvenance::both
           : imageRank != noRank                         ? ResultProvenance::image
                                                         : ResultProvenance::metadata;
}

std::int64_t rankIn(const RankMap &ranks, const Uuid &id)
{
    const auto found = ranks.find(id);
    return found == ranks.end() ? noRank : found->second;
}

} // namespace

// The scores come in the set's iteration order, unsorted. An item without any rank is kept, with
// score 0.
std::vector<ReciprocalRankScore> reciprocalRankScores(const std::unordered_set<Uuid> &items,
                                                      const RankMap &imageRanks, const RankMap &metadataRanks,
                                                      float k)
{
    std::vector<ReciprocalRankScore> scores;
    scores.reserve(items.size());
    for (const Uuid &id : items) {
        const std::int64_t image = rankIn(imageRanks, id);
        const std::int64_t metadata = rankIn(metadataRanks, id);
        scores.push_back({id, fusedScore(image, metadata, k), provenanceOf(image, metadata)});
    }
    return scores;
}

// Slot i belongs to items[i], which lets fuseHybrid read ranks by index instead of looking up each
// ID again.
FlatRanks flatRanks(std::span<const Uuid> items, const RankMap &ranks)
{
    FlatRanks flat(items.size(), noRank);
    if (ranks.empty())
        return flat;
    for (std::size_t index = 0; index < items.size(); ++index)
        flat[index] = rankIn(ranks, items[index]);
    return flat;
}

std::vector<HybridResult> fuseHybrid(const RankMap &imageRanks, const RankMap &metadataRanks,
                                     const std::unordered_set<Uuid> &allowed, std::int64_t limit)
{
    if (limit < 1 || allowed.empty())
        return {};
    std::vector<Uuid> items(allowed.begin(), allowed.end());
    // The overload called below breaks ties by index, so the items must be in ascending ID order;
    // the set itself promises no order.
    std::sort(items.begin(), items.end());
    return fuseHybrid(items, flatRanks(items, imageRanks), flatRanks(items, metadataRanks), limit);
}

std::vector<HybridResult> fuseHybrid(std::span<const Uuid> items, std::span<const std::int64_t> imageRanks,
                                     std::span<const std::int64_t> metadataRanks, std::int64_t limit)
{
    // The three spans are read with one shared index, so differing lengths give an empty result
    // instead of a read past the end.
    if (limit < 1 || imageRanks.size() != items.size() || metadataRanks.size() != items.size())
        return {};
    constexpr float k = 60.0F;
    struct Scored {
        float score;
        std::uint32_t index;
    };
    std::vector<Scored> scores;
    scores.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        // Items that neither list ranked are dropped here, so fewer than limit results may come
        // back.
        if (imageRanks[index] != noRank || metadataRanks[index] != noRank)
            scores.push_back({fusedScore(imageRanks[index], metadataRanks[index], k), std::uint32_t(index)});
    }
    // Indices follow UUID-text order, so ties by index are ties by UUID: a total order, and
    // selecting the first limit equals sorting them all.
    const auto better = [](const Scored &left, const Scored &right) {
        return left.score != right.score ? left.score > right.score : left.index < right.index;
    };
    const std::size_t taken = std::min<std::size_t>(scores.size(), std::size_t(limit));
    // This moves the best entries to the front in no particular order, and the sort then orders
    // just those: with 10000 scores and a limit of 50, only 50 are fully sorted. When everything
    // is taken there is nothing to select.
    if (taken < scores.size())
        std::nth_element(scores.begin(), scores.begin() + std::ptrdiff_t(taken), scores.end(), better);
    std::sort(scores.begin(), scores.begin() + std::ptrdiff_t(taken), better);
    std::vector<HybridResult> results;
    results.reserve(taken);
    for (std::size_t rank = 0; rank < taken; ++rank) {
        const std::uint32_t index = scores[rank].index;
        // The rank handed out starts at 0 and follows the fused order; the score itself is not
        // passed on.
        results.push_back({items[index], std::int64_t(rank), provenanceOf(imageRanks[index], metadataRanks[index])});
    }
    return results;
}

} // namespace pondlark::SemanticQueryRanker
