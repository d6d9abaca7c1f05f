// The flat-list fusion and the flat image ranks against the plain algorithms they replace,
// written out here as references, over many random inputs with ties.
#include "search/SemanticQueryRanker.h"
#include "search/SemanticSearchEmbeddingCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace pondlark {
namespace {

using namespace SemanticQueryRanker;

// Every allowed item of either map scored from lookups in both, best first, ties by UUID.
std::vector<HybridResult> referenceFusion(const RankMap &image, const RankMap &metadata,
                                          const std::unordered_set<Uuid> &allowed, std::int64_t limit)
{
    std::vector<ReciprocalRankScore> scores;
    for (const auto &[id, rank] : image) {
        if (allowed.contains(id))
            scores.push_back(reciprocalRankScores({id}, image, metadata, 60).front());
    }
    for (const auto &[id, rank] : metadata) {
        if (!image.contains(id) && allowed.contains(id))
            scores.push_back(reciprocalRankScores({id}, image, metadata, 60).front());
    }
    std::sort(scores.begin(), scores.end(), [](const auto &left, const auto &right) {
        return left.score != right.score ? left.score > right.score : left.itemID < right.itemID;
    });
    std::vector<HybridResult> results;
    for (std::size_t rank = 0; rank < scores.size() && std::int64_t(rank) < limit; ++rank)
        results.push_back({scores[rank].itemID, std::int64_t(rank), scores[rank].provenance});
    return results;
}

std::vector<Uuid> randomIDs(std::mt19937 &random, std::size_t count)
{
    std::vector<Uuid> ids;
    for (std::size_t index = 0; index < count; ++index) {
        std::array<std::uint8_t, 16> bytes{};
        for (std::uint8_t &byte : bytes)
            byte = std::uint8_t(random());
        ids.push_back(Uuid(bytes));
    }
    return ids;
}

TEST(SemanticRankingEquivalence, FlatFusionEqualsFusionByLookup)
{
    std::mt19937 random(60);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const std::size_t count = random() % 200;
        const std::vector<Uuid> ids = randomIDs(random, count);
        RankMap image, metadata;
        std::unordered_set<Uuid> allowed;
        // Ranks from a short range, so that many items tie on their fused score.
        const std::uint32_t spread = 1 + random() % (round % 2 ? 8 : 400);
        for (const Uuid &id : ids) {
            if (random() % 3)
                image.emplace(id, random() % spread);
            if (random() % 2)
                metadata.emplace(id, random() % spread);
            if (random() % 4)
                allowed.insert(id);
        }
        const std::int64_t limit = std::array<std::int64_t, 4>{1, 7, 240, 1000}[random() % 4];
        const std::vector<HybridResult> expected = referenceFusion(image, metadata, allowed, limit);
        EXPECT_EQ(fuseHybrid(image, metadata, allowed, limit), expected);
        std::vector<Uuid> items(allowed.begin(), allowed.end());
        std::sort(items.begin(), items.end());
        EXPECT_EQ(fuseHybrid(items, flatRanks(items, image), flatRanks(items, metadata), limit), expected);
    }
}

TEST(SemanticRankingEquivalence, FlatImageRanksEqualTheRankMap)
{
    std::mt19937 random(104);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::vector<Uuid> ids = randomIDs(random, random() % 300);
        std::sort(ids.begin(), ids.end());
        SemanticSearchEmbeddingCache cache{{}, QStringLiteral("m"), 3, ids, {}, std::nullopt};
        // Scores in steps of an eighth, so that ties are common and broken by UUID.
        for (std::size_t index = 0; index < ids.size(); ++index)
            cache.vectors.insert(cache.vectors.end(), {float(int(random() % 17) - 8) / 8, 0.5F, 0});
        std::vector<Uuid> items;
        for (const Uuid &id : ids) {
            if (random() % 3)
                items.push_back(id);
        }
        // Items the cache does not hold are allowed but never ranked.
        for (const Uuid &extra : randomIDs(random, random() % 5))
            items.push_back(extra);
        std::sort(items.begin(), items.end());
        const std::unordered_set<Uuid> allowed(items.begin(), items.end());
        const std::int64_t limit = std::array<std::int64_t, 4>{1, 3, 40, 1000}[random() % 4];
        const float threshold = std::array<float, 3>{-1.0F, 0.05F, 0.5F}[random() % 3];
        const std::vector<float> query{1, 0, 0};
        const auto ranks = SemanticSearchEmbeddingCache::search(query, cache, allowed, limit, threshold);
        EXPECT_EQ(SemanticSearchEmbeddingCache::searchItems(query, cache, items, limit, threshold),
                  items.empty() ? FlatRanks() : flatRanks(items, ranks));
    }
}

} // namespace
} // namespace pondlark
