// The flat-list fusion, the flat image ranks and the one-pass metadata tiers against the plain
// algorithms they replace, written out here as references, over many random inputs with ties.
#include "search/SemanticMetadataRanker.h"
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
    // Each item is scored by a call of its own with the constant 60, so nothing depends on how
    // fuseHybrid walks its lists.
    std::vector<ReciprocalRankScore> scores;
    for (const auto &[id, rank] : image) {
        if (allowed.contains(id))
            scores.push_back(reciprocalRankScores({id}, image, metadata, 60).front());
    }
    // Items with an image rank were scored above, with their metadata rank included, so they are
    // passed over here. Otherwise they would appear twice.
    for (const auto &[id, rank] : metadata) {
        if (!image.contains(id) && allowed.contains(id))
            scores.push_back(reciprocalRankScores({id}, image, metadata, 60).front());
    }
    // The ids are distinct, so score and then UUID give one fixed order, and the unspecified order
    // in which the maps are walked cannot show in the result.
    std::sort(scores.begin(), scores.end(), [](const auto &left, const auto &right) {
        return left.score != right.score ? left.score > right.score : left.itemID < right.itemID;
    });
    std::vector<HybridResult> results;
    // The new rank is the place in the fused list, counted from 0, and not either of the ranks
    // that went in.
    for (std::size_t rank = 0; rank < scores.size() && std::int64_t(rank) < limit; ++rank)
        results.push_back({scores[rank].itemID, std::int64_t(rank), scores[rank].provenance});
    return results;
}

// The bytes come from the caller's seeded generator, so a failing round comes out the same on the
// next run. A count of 0 gives an empty list.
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
        // The count runs from 0 to 199, so rounds with no items at all can occur.
        const std::size_t count = random() % 200;
        const std::vector<Uuid> ids = randomIDs(random, count);
        RankMap image, metadata;
        std::unordered_set<Uuid> allowed;
        // Ranks from a short range, so that many items tie on their fused score.
        const std::uint32_t spread = 1 + random() % (round % 2 ? 8 : 400);
        // Odd rounds draw the ranks from at most 8 values and even rounds from at most 400. The
        // three draws per item are independent, so there are items with both ranks, with one, with
        // none, and ranked items that are not allowed.
        for (const Uuid &id : ids) {
            if (random() % 3)
                image.emplace(id, random() % spread);
            if (random() % 2)
                metadata.emplace(id, random() % spread);
            if (random() % 4)
                allowed.insert(id);
        }
        // Limits 1 and 7 usually cut the list, while 240 and 1000 lie above the largest count and
        // never do.
        const std::int64_t limit = std::array<std::int64_t, 4>{1, 7, 240, 1000}[random() % 4];
        const std::vector<HybridResult> expected = referenceFusion(image, metadata, allowed, limit);
        EXPECT_EQ(fuseHybrid(image, metadata, allowed, limit), expected);
        // The flat form takes its items in UUID order with both rank lists laid out against that
        // same vector. A set is walked in no particular order, hence the sort.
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
        // The vectors are appended below, three floats per id in the order of the ids. The random
        // number there is cast to int before 8 is taken away, because an unsigned value below 8
        // would wrap to a huge one.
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
        // The extra ids were appended at the end, so the list has to be sorted again before
        // searchItems gets it.
        std::sort(items.begin(), items.end());
        const std::unordered_set<Uuid> allowed(items.begin(), items.end());
        const std::int64_t limit = std::array<std::int64_t, 4>{1, 3, 40, 1000}[random() % 4];
        // At -1 each held item passes, since no score is lower. At 0.5 the scores that are exactly
        // 0.5 still pass, which eighths can hit because a float holds them without rounding.
        const float threshold = std::array<float, 3>{-1.0F, 0.05F, 0.5F}[random() % 3];
        // This query picks out the first component, so the 0.5 in the second never counts. A draw
        // of 12, for example, gives (12 - 8) / 8 = 0.5.
        const std::vector<float> query{1, 0, 0};
        const auto ranks = SemanticSearchEmbeddingCache::search(query, cache, allowed, limit, threshold);
        // An empty allowed set tells search not to filter, while an empty item list gives
        // searchItems nothing to rank. The two differ only there, so that case is spelled out.
        EXPECT_EQ(SemanticSearchEmbeddingCache::searchItems(query, cache, items, limit, threshold),
                  items.empty() ? FlatRanks() : flatRanks(items, ranks));
    }
}

// Tier by tier over the folded candidates, each tier ordered by grade and UUID.
std::vector<SemanticMetadataRanker::RankedCandidate>
referenceRank(const QString &text, const std::vector<SemanticMetadataRanker::FoldedCandidate> &candidates,
              std::int64_t limit)
{
    // The weights stand in tier order, heaviest first; the first belongs to the file name, the
    // second to the keywords.
    constexpr std::array<double, SemanticMetadataRanker::tierCount> weights{12.0, 8.0, 6.0, 4.0, 2.0};
    const QString query = SemanticMetadataRanker::foldedSearchText(text);
    const QStringList tokens = query.split(u' ', Qt::SkipEmptyParts);
    // Both lists run parallel to the candidates. A flag of its own records a match, so that being
    // listed does not rest on comparing a double with zero.
    std::vector<double> scores(candidates.size(), 0.0);
    std::vector<bool> matched(candidates.size(), false);
    for (std::size_t tier = 0; tier < weights.size(); ++tier) {
        // The list starts afresh for each tier, so places are counted within a tier and a
        // candidate without a grade takes none.
        std::vector<std::pair<int, std::size_t>> graded;
        for (std::size_t position = 0; position < candidates.size(); ++position) {
            if (const auto grade = SemanticMetadataRanker::matchGrade(query, tokens, candidates[position].tierTexts[tier]))
                graded.emplace_back(*grade, position);
        }
        // A lower grade is the better match. Equal grades still get different places, settled by
        // UUID, so they add slightly different amounts.
        std::sort(graded.begin(), graded.end(), [&](const auto &left, const auto &right) {
            return left.first != right.first ? left.first < right.first
                                             : candidates[left.second].itemID < candidates[right.second].itemID;
        });
        for (std::size_t place = 0; place < graded.size(); ++place) {
            // Places count from 1: the best in the first tier adds 12/61 and the next 12/62. A
            // candidate that leads the first two tiers has 12/61 + 8/61, about 0.328. The tiers
            // are added heaviest first, because a sum of doubles can differ in its last bit when
            // the order changes.
            scores[graded[place].second] += weights[tier] / (60.0 + double(place + 1));
            matched[graded[place].second] = true;
        }
    }
    std::vector<SemanticMetadataRanker::RankedCandidate> ranked;
    for (std::size_t position = 0; position < candidates.size(); ++position) {
        if (matched[position])
            ranked.push_back({candidates[position].itemID, scores[position]});
    }
    std::sort(ranked.begin(), ranked.end(), [](const auto &left, const auto &right) {
        return left.score != right.score ? left.score > right.score : left.itemID < right.itemID;
    });
    // The cut comes after the sort, so the best candidates are the ones that stay.
    if (std::int64_t(ranked.size()) > limit)
        ranked.resize(std::size_t(limit));
    return ranked;
}

TEST(SemanticRankingEquivalence, OnePassTiersEqualTierByTierRanking)
{
    const QStringList words{QStringLiteral("Red"),    QStringLiteral("r\u00e9d"),   QStringLiteral("CAR"),
                            QStringLiteral("car-park"), QStringLiteral("Caf\u00e9"), QStringLiteral("cafe"),
                            QStringLiteral("Noir"),   QStringLiteral("red car"),   QStringLiteral("\u00c9t\u00e9"),
                            QStringLiteral("sports car"), QStringLiteral("x")};
    // The queries include both orders of the same two words, two that differ only in case, and one
    // that is in none of the words, for which the ranking must be empty.
    const QStringList queries{QStringLiteral("red"),  QStringLiteral("red car"), QStringLiteral("caf\u00e9 noir"),
                              QStringLiteral("car red"), QStringLiteral("e"),     QStringLiteral("Red CAR"),
                              QStringLiteral("zzz")};
    std::mt19937 random(105);
    // The size is signed and the random number unsigned, so the size is cast first. The remainder
    // stays below it and fits the index type.
    const auto word = [&] { return words[qsizetype(random() % std::uint32_t(words.size()))]; };
    const auto maybe = [&]() -> std::optional<QString> {
        if (random() % 2)
            return word();
        return std::nullopt;
    };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::vector<SemanticMetadataRanker::FoldedCandidate> folded;
        std::vector<Uuid> ids = randomIDs(random, random() % 120);
        for (const Uuid &id : ids) {
            SemanticMetadataRanker::Candidate candidate;
            candidate.itemID = id;
            candidate.fileName = word() + QStringLiteral("_") + word() + QStringLiteral(".jpg");
            // The number of keywords, 0 to 2, is drawn once before the loop. The same word may be
            // drawn twice.
            for (std::uint32_t keyword = random() % 3; keyword > 0; --keyword)
                candidate.keywords.push_back(word());
            candidate.title = maybe();
            candidate.caption = maybe();
            candidate.prompt = maybe();
            candidate.creator = maybe();
            folded.push_back(SemanticMetadataRanker::foldCandidate(candidate));
        }
        // The addresses are taken only after the last push_back, since a growing vector may move
        // its elements and leave earlier pointers dangling.
        std::vector<const SemanticMetadataRanker::FoldedCandidate *> pointers;
        for (const auto &candidate : folded)
            pointers.push_back(&candidate);
        const QString &text = queries[qsizetype(random() % std::uint32_t(queries.size()))];
        const std::int64_t limit = std::array<std::int64_t, 3>{1, 10, 1000}[random() % 3];
        SearchRequest request;
        request.rawQuery = text.toStdString();
        request.text = request.rawQuery;
        request.semantic = true;
        // The reference gets the unfolded text and folds it itself, so both sides start from what
        // a user would type.
        EXPECT_EQ(SemanticMetadataRanker::rank(request, pointers, limit), referenceRank(text, folded, limit));
    }
}

} // namespace
} // namespace pondlark
