// The meaning-search reading of a search text.
#include "search/SemanticQueryRanker.h"

#include "items/BrowserText.h"
#include "search/SearchRequest.h"

#include <algorithm>

namespace pondlark::SemanticQueryRanker {

std::optional<ParsedQuery> parseQuery(const QString &query, bool searchByMeaningByDefault)
{
    const QString trimmed = query.trimmed();
    const bool hasPrefix = trimmed.startsWith(QLatin1String("sem:"), Qt::CaseInsensitive);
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

// The fused score of one item from its places in the two maps (end when it has none there).
ReciprocalRankScore scoreOf(const Uuid &id, RankMap::const_iterator image, RankMap::const_iterator imageEnd,
                            RankMap::const_iterator metadata, RankMap::const_iterator metadataEnd, float k)
{
    const bool inImage = image != imageEnd;
    const bool inMetadata = metadata != metadataEnd;
    const float imagePart = inImage ? 1.0F / (float(image->second) + k) : 0.0F;
    const float metadataPart = inMetadata ? 1.0F / (float(metadata->second) + k) : 0.0F;
    const ResultProvenance provenance = inImage && inMetadata ? ResultProvenance::both
                                        : inImage             ? ResultProvenance::image
                                                              : ResultProvenance::metadata;
    return {id, imagePart + metadataPart, provenance};
}

} // namespace

std::vector<ReciprocalRankScore> reciprocalRankScores(const std::unordered_set<Uuid> &items,
                                                      const RankMap &imageRanks, const RankMap &metadataRanks,
                                                      float k)
{
    std::vector<ReciprocalRankScore> scores;
    scores.reserve(items.size());
    for (const Uuid &id : items)
        scores.push_back(scoreOf(id, imageRanks.find(id), imageRanks.end(), metadataRanks.find(id),
                                 metadataRanks.end(), k));
    return scores;
}

std::vector<HybridResult> fuseHybrid(const RankMap &imageRanks, const RankMap &metadataRanks,
                                     const std::unordered_set<Uuid> &allowed, std::int64_t limit)
{
    if (limit < 1)
        return {};
    // Each allowed item of either map once: those of the image map, then those only the
    // metadata map holds. No set of candidates is built; each lookup is needed for the score.
    constexpr float k = 60.0F;
    std::vector<ReciprocalRankScore> scores;
    scores.reserve(imageRanks.size() + metadataRanks.size());
    for (auto image = imageRanks.begin(); image != imageRanks.end(); ++image) {
        if (allowed.contains(image->first))
            scores.push_back(scoreOf(image->first, image, imageRanks.end(), metadataRanks.find(image->first),
                                     metadataRanks.end(), k));
    }
    for (auto metadata = metadataRanks.begin(); metadata != metadataRanks.end(); ++metadata) {
        if (!imageRanks.contains(metadata->first) && allowed.contains(metadata->first))
            scores.push_back(
                scoreOf(metadata->first, imageRanks.end(), imageRanks.end(), metadata, metadataRanks.end(), k));
    }
    // Ties by UUID make this a total order, so selecting the first limit equals sorting them all.
    const auto better = [](const ReciprocalRankScore &left, const ReciprocalRankScore &right) {
        return left.score != right.score ? left.score > right.score : left.itemID < right.itemID;
    };
    const std::size_t taken = std::min<std::size_t>(scores.size(), std::size_t(limit));
    std::partial_sort(scores.begin(), scores.begin() + std::ptrdiff_t(taken), scores.end(), better);
    std::vector<HybridResult> results;
    results.reserve(taken);
    for (std::size_t rank = 0; rank < taken; ++rank)
        results.push_back({scores[rank].itemID, std::int64_t(rank), scores[rank].provenance});
    return results;
}

} // namespace pondlark::SemanticQueryRanker
