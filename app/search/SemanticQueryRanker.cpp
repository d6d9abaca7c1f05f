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

std::vector<ReciprocalRankScore> reciprocalRankScores(const std::unordered_set<Uuid> &items,
                                                      const RankMap &imageRanks, const RankMap &metadataRanks,
                                                      float k)
{
    std::vector<ReciprocalRankScore> scores;
    scores.reserve(items.size());
    for (const Uuid &id : items) {
        const auto image = imageRanks.find(id);
        const auto metadata = metadataRanks.find(id);
        const bool inImage = image != imageRanks.end();
        const bool inMetadata = metadata != metadataRanks.end();
        const float imagePart = inImage ? 1.0F / (float(image->second) + k) : 0.0F;
        const float metadataPart = inMetadata ? 1.0F / (float(metadata->second) + k) : 0.0F;
        const ResultProvenance provenance = inImage && inMetadata ? ResultProvenance::both
                                            : inImage             ? ResultProvenance::image
                                                                  : ResultProvenance::metadata;
        scores.push_back({id, imagePart + metadataPart, provenance});
    }
    return scores;
}

std::vector<HybridResult> fuseHybrid(const RankMap &imageRanks, const RankMap &metadataRanks,
                                     const std::unordered_set<Uuid> &allowed, std::int64_t limit)
{
    if (limit < 1)
        return {};
    std::unordered_set<Uuid> candidates;
    for (const RankMap *ranks : {&imageRanks, &metadataRanks}) {
        for (const auto &entry : *ranks) {
            if (allowed.contains(entry.first))
                candidates.insert(entry.first);
        }
    }
    std::vector<ReciprocalRankScore> scores = reciprocalRankScores(candidates, imageRanks, metadataRanks, 60.0F);
    std::sort(scores.begin(), scores.end(), [](const ReciprocalRankScore &left, const ReciprocalRankScore &right) {
        return left.score != right.score ? left.score > right.score : left.itemID < right.itemID;
    });
    if (scores.size() > std::size_t(limit))
        scores.resize(std::size_t(limit));
    std::vector<HybridResult> results;
    results.reserve(scores.size());
    for (std::size_t rank = 0; rank < scores.size(); ++rank)
        results.push_back({scores[rank].itemID, std::int64_t(rank), scores[rank].provenance});
    return results;
}

} // namespace pondlark::SemanticQueryRanker
