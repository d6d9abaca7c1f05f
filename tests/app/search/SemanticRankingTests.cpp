// The rankings behind a search by meaning: the image vectors' scan, the metadata tiers and their
// reciprocal-rank fusion.
#include "search/SemanticMetadataRanker.h"
#include "search/SemanticQueryRanker.h"
#include "search/SemanticSearchEmbeddingCache.h"

#include "app/catalog/CatalogPackageFixture.h"
#include "database/CatalogPaths.h"
#include "database/CatalogWriteGuard.h"
#include "search/PackageSideRows.h"
#include "search/SemanticImageIndexer.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <map>
#include <random>
#include <cstring>

namespace pondlark {
namespace {

// The result of the parse is dereferenced unchecked, so the text has to be a valid UUID.
Uuid idOf(const char *text)
{
    return *Uuid::parse(text);
}

std::vector<std::uint8_t> halfBytes(const std::vector<float> &values)
{
    // Only values a half float holds exactly are used here: 0, 1, 0.5, -2.
    std::vector<std::uint8_t> bytes;
    for (const float value : values) {
        // Zero needs no branch as its bits are all zero. A value that is not listed would also end
        // up as zero, so a test that needs another one has to add a branch for it here.
        std::uint16_t half = 0;
        if (value == 1.0F)
            half = 0x3C00;
        else if (value == 0.5F)
            half = 0x3800;
        else if (value == -2.0F)
            half = 0xC000;
        // The low byte goes first, whatever the byte order of the machine: 1.0 is 0x3C00 and is
        // stored as 00 3C.
        bytes.push_back(std::uint8_t(half & 0xFF));
        bytes.push_back(std::uint8_t(half >> 8));
    }
    return bytes;
}

// The items keep the order in which they are given. Callers pass them sorted by UUID, the order a
// loaded cache has, whenever ties matter.
SemanticSearchEmbeddingCache cacheOf(const std::vector<std::pair<Uuid, float>> &scores)
{
    // Two dimensions: the first holds the score against the query (1, 0).
    SemanticSearchEmbeddingCache cache{QUrl::fromLocalFile(QStringLiteral("/A.plk")), QStringLiteral("m"), 2, {}, {}, std::nullopt};
    for (const auto &[id, score] : scores) {
        cache.itemIDs.push_back(id);
        cache.vectors.insert(cache.vectors.end(), {score, 0});
    }
    return cache;
}

TEST(SemanticSearchEmbeddingCache, LoadKeepsRowsOfTheDimensionAndByteLengthInUUIDOrder)
{
    const Uuid first = idOf("0A000000-0000-4000-8000-000000000000");
    const Uuid second = idOf("A0000000-0000-4000-8000-000000000000");
    const Uuid shortRow = idOf("1B000000-0000-4000-8000-000000000000");
    const Uuid otherDims = idOf("9F000000-0000-4000-8000-000000000000");
    // At three dimensions a vector takes six bytes. shortRow has five and is damaged, while
    // otherDims is sound in itself but was made for two. The map gives its rows in no particular
    // order, so the order checked below must come from the load.
    std::unordered_map<Uuid, CatalogSemanticEmbedding> rows{
        {second, {second, "m", 3, halfBytes({0.5F, 1, -2}), "", 0}},
        {first, {first, "m", 3, halfBytes({1, 0, 0}), "", 0}},
        {shortRow, {shortRow, "m", 3, {0, 0, 0, 0, 0}, "", 0}},
        {otherDims, {otherDims, "m", 2, halfBytes({1, 0}), "", 0}}};
    const QUrl package = QUrl::fromLocalFile(QStringLiteral("/A.plk"));
    const auto cache = SemanticSearchEmbeddingCache::fromEmbeddings(package, QStringLiteral("m"), 3, rows);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->itemIDs, (std::vector<Uuid>{first, second}));
    // The vectors lie end to end without gaps, so item n starts at float 3 * n. This also shows
    // that the values are stored as they were, not scaled to unit length.
    EXPECT_EQ(cache->vectors, (std::vector<float>{1, 0, 0, 0.5F, 1, -2}));
    // When no row is usable there is no cache at all, rather than an empty one. The same holds
    // below when there are no rows to begin with.
    EXPECT_FALSE(SemanticSearchEmbeddingCache::fromEmbeddings(package, QStringLiteral("m"), 5, rows));
    EXPECT_FALSE(SemanticSearchEmbeddingCache::fromEmbeddings(package, QStringLiteral("m"), 3, {}));
    // Room is reserved for at most the catalog's items; rows beyond it still load.
    EXPECT_EQ(SemanticSearchEmbeddingCache::fromEmbeddings(package, QStringLiteral("m"), 3, rows, 1)->itemIDs.size(), 2U);

    testing::TemporaryDirectory folder;
    // The folder exists but holds no database. A load from it gives no cache.
    std::filesystem::create_directories(folder / "Unsaved.plk");
    EXPECT_FALSE(SemanticSearchEmbeddingCache::load(
        QUrl::fromLocalFile(QString::fromStdString((folder / "Unsaved.plk").string())), QStringLiteral("m"), 3));
}

// An empty catalog saved as a package, for embedding rows to be written to and loaded from.
struct SavedPackage {
    // Members are initialised in the order they are declared, and path reads folder, so folder has
    // to come first.
    testing::TemporaryDirectory folder;
    std::filesystem::path path = folder / "Trip.plk";
    QUrl url;

    SavedPackage()
    {
        testing::writePackage(path, CatalogDocument{});
        url = QUrl::fromLocalFile(QString::fromStdString(path.string()));
    }
};

TEST(SemanticSearchEmbeddingCache, RowsSavedAfterLoadingMakeTheHeldCacheStale)
{
    const SavedPackage saved;
    const QUrl &package = saved.url;
    const QString model = QString::fromLatin1(SemanticImageIndexer::modelID);
    // The dimension is taken from the number of values, so a row always agrees with itself until a
    // test changes it afterwards.
    const auto rowOf = [](const Uuid &id, std::vector<float> values) {
        return CatalogSemanticEmbedding{id, SemanticImageIndexer::modelID, std::int64_t(values.size()),
                                        SemanticImageIndexer::encodeVector(values), "thumbnailData:x", 1};
    };
    const Uuid first = Uuid::random();
    PackageSideRows::saveSemanticEmbeddings({rowOf(first, {1, 0})}, package);
    const SharedSemanticEmbeddingCache held = SemanticSearchEmbeddingCache::load(package, model, 2);
    ASSERT_TRUE(held);
    // A held cache may be used only if package, model, dimension and database stamp all match. The
    // next two checks pass the cache's own stamp, so that only the dimension or only the package
    // is wrong.
    EXPECT_TRUE(held->serves(package, model, 2, SemanticSearchEmbeddingCache::currentDatabaseStamp(package)));
    EXPECT_FALSE(held->serves(package, model, 3, held->databaseStamp));
    EXPECT_FALSE(held->serves(QUrl::fromLocalFile(QStringLiteral("/Other.plk")), model, 2, held->databaseStamp));

    const Uuid later = Uuid::random();
    PackageSideRows::saveSemanticEmbeddings({rowOf(later, {0, 1})}, package);
    // The save does not reach into the held cache. It is the stamp, read anew from the package,
    // that no longer matches and tells the caller to load again.
    EXPECT_FALSE(held->serves(package, model, 2, SemanticSearchEmbeddingCache::currentDatabaseStamp(package)));
    const SharedSemanticEmbeddingCache reloaded = SemanticSearchEmbeddingCache::load(package, model, 2);
    ASSERT_TRUE(reloaded);
    // The empty set means that all items are allowed. The first row is (1, 0) and scores 0 against
    // this query, below the threshold, so only the later row is ranked.
    EXPECT_EQ(SemanticSearchEmbeddingCache::search({0, 1}, *reloaded, {}, 240, 0.05F),
              (std::unordered_map<Uuid, std::int64_t>{{later, 0}}));

    // Rows read from the file land in UUID order with their own vectors, whatever order the
    // database gives them in; rows of other dims or a damaged length are left out.
    std::vector<CatalogSemanticEmbedding> more;
    // The map keeps its ids in UUID order, so walking it gives the order the cache must have. The
    // two rows saved earlier belong here too, since the next save adds to them.
    std::map<Uuid, std::vector<float>> expected{{first, {1, 0}}, {later, {0, 1}}};
    for (int index = 0; index < 40; ++index) {
        const Uuid id = Uuid::random();
        const float angle = float(index) / 10;
        more.push_back(rowOf(id, {std::cos(angle), std::sin(angle)}));
        // Most sines and cosines lose digits as half floats. The expected value is therefore the
        // encoded vector decoded again, because the original floats would not compare equal.
        expected[id] = *SemanticImageIndexer::decodeVector(more.back().vector, 2);
    }
    more.push_back(rowOf(Uuid::random(), {1, 0, 0}));
    // This row still claims two dimensions but keeps only three of its four bytes, so only the
    // length gives it away.
    CatalogSemanticEmbedding damaged = rowOf(Uuid::random(), {1, 0});
    damaged.vector.pop_back();
    more.push_back(damaged);
    PackageSideRows::saveSemanticEmbeddings(more, package);
    // Room is asked for 10 rows while 42 are usable, so the block has to grow during the load.
    const SharedSemanticEmbeddingCache all = SemanticSearchEmbeddingCache::load(package, model, 2, 10);
    ASSERT_TRUE(all);
    // The loop below indexes by position, so it must not run on a cache with fewer items.
    ASSERT_EQ(all->itemIDs.size(), expected.size());
    std::size_t position = 0;
    for (const auto &[id, vector] : expected) {
        EXPECT_EQ(all->itemIDs[position], id);
        // With two floats per item, the vector at position 3, for instance, is floats 6 and 7.
        EXPECT_EQ(std::vector<float>(all->vectors.begin() + std::ptrdiff_t(2 * position),
                                     all->vectors.begin() + std::ptrdiff_t(2 * position + 2)),
                  vector);
        ++position;
    }
}

// What a load must give: the usable rows in UUID order, of an item read twice the later one.
struct ExpectedCache {
    // The two lists belong together: vectors holds one run of dims floats per entry of itemIDs, in
    // the same order.
    std::vector<Uuid> itemIDs;
    std::vector<float> vectors;
};

// The rows come in a map and are thus already in UUID order. Each is decoded on its own by the
// indexer's decoder, which serves as the measure for the cache's faster ways of doing the same.
ExpectedCache expectedFrom(const std::map<Uuid, std::vector<std::uint8_t>> &rows, std::int64_t dims)
{
    ExpectedCache expected;
    for (const auto &[id, bytes] : rows) {
        // A row whose byte length does not fit the dimension decodes to nothing and leaves no
        // trace in either list.
        const std::optional<std::vector<float>> vector = SemanticImageIndexer::decodeVector(bytes, dims);
        if (!vector)
            continue;
        expected.itemIDs.push_back(id);
        expected.vectors.insert(expected.vectors.end(), vector->begin(), vector->end());
    }
    return expected;
}

// Every setting of the speed switches loads the same cache.
template <class Load> void expectEverySwitchSettingLoads(const ExpectedCache &expected, const Load &load)
{
    for (const bool hugePages : {false, true}) {
        for (const bool besideTheRead : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "huge pages " << hugePages << ", beside the read "
                                              << besideTheRead);
            // The switches are static and shared by all loads, so they are set before each load
            // and stay set after it.
            SemanticSearchEmbeddingCache::setMapsBlockInHugePages(hugePages);
            SemanticSearchEmbeddingCache::setDecodesBesideTheRead(besideTheRead);
            const SharedSemanticEmbeddingCache cache = load();
            ASSERT_TRUE(cache);
            // The lists can hold millions of floats. Compared inside EXPECT_TRUE, a mismatch
            // reports only that they differ and prints no elements. The comparison is exact, with
            // no tolerance for a different rounding.
            EXPECT_TRUE(cache->itemIDs == expected.itemIDs);
            EXPECT_TRUE(cache->vectors == expected.vectors);
        }
    }
    // The last round of the loops has already left both on. Setting them again keeps that true for
    // the tests that follow even if the loops are reordered.
    SemanticSearchEmbeddingCache::setMapsBlockInHugePages(true);
    SemanticSearchEmbeddingCache::setDecodesBesideTheRead(true);
}

// The result has two bytes per dimension. The values are rounded to half floats here, so
// expectations have to be built from these bytes and not from the floats.
std::vector<std::uint8_t> randomHalves(std::mt19937 &random, std::int64_t dims)
{
    std::uniform_real_distribution<float> value(-1, 1);
    std::vector<float> values(static_cast<std::size_t>(dims));
    for (float &each : values)
        each = value(random);
    return SemanticImageIndexer::encodeVector(values);
}

// The speed switches change nothing but the speed: a block reserved short of the rows (and
// grown), one that fits them, one reserved past them.
TEST(SemanticSearchEmbeddingCache, EverySwitchSettingBuildsTheSameCache)
{
    std::mt19937 random(104);
    const QUrl package = QUrl::fromLocalFile(QStringLiteral("/A.plk"));
    for (const std::int64_t dims : {2, 768}) {
        // The ids are not drawn from the seeded generator, so the order of the rows differs from
        // run to run even though the vectors are seeded.
        std::unordered_map<Uuid, CatalogSemanticEmbedding> rows;
        std::map<Uuid, std::vector<std::uint8_t>> usable;
        // This gives one very small block and one large one: 50 * 2 floats take 400 bytes, while
        // 12,000 * 768 floats take about 37 MB.
        const int count = dims == 2 ? 50 : 12'000;
        for (int index = 0; index < count; ++index) {
            const Uuid id = Uuid::random();
            rows[id] = {id, "m", dims, randomHalves(random, dims), "", 0};
            usable[id] = rows[id].vector;
        }
        const ExpectedCache expected = expectedFrom(usable, dims);
        // For 12,000 rows the room asked for is 6,000, then 12,000, then 36,000. The result must
        // not show which it was: neither lost rows in the first case nor unused room in the last.
        for (const std::int64_t reserved : {std::int64_t(count) / 2, std::int64_t(count), std::int64_t(count) * 3}) {
            SCOPED_TRACE(::testing::Message() << dims << " dims, room for " << reserved);
            expectEverySwitchSettingLoads(expected, [&] {
                return SemanticSearchEmbeddingCache::fromEmbeddings(package, QStringLiteral("m"), dims, rows,
                                                                    reserved);
            });
        }
    }
}

// Rows as a package made elsewhere may hold them, in the database's order: items stored twice
// (the later, lower-case text winning with another vector), rows of other dims and damaged
// lengths among them, enough of them that the blocks are large.
TEST(SemanticSearchEmbeddingCache, LoadOfDuplicatedAndDamagedRowsMatchesAMapOfThem)
{
    const SavedPackage saved;
    const QUrl &package = saved.url;
    const QString model = QString::fromLatin1(SemanticImageIndexer::modelID);
    constexpr std::int64_t dims = 768;
    std::mt19937 random(60);
    std::vector<CatalogSemanticEmbedding> rows;
    for (int index = 0; index < 7'000; ++index) {
        CatalogSemanticEmbedding row{Uuid::random(), SemanticImageIndexer::modelID, dims,
                                     randomHalves(random, dims), "thumbnailData:x", 1};
        // Of the 7,000 rows 73 lose a byte, index 0 among them. Another 78 are whole vectors of
        // 767 dimensions, since index 0 is the only multiple of both numbers here. That leaves
        // 6,849 usable rows.
        if (index % 97 == 0)
            row.vector.pop_back();
        else if (index % 89 == 0)
            row = {row.itemID, row.modelID, dims - 1, randomHalves(random, dims - 1), "thumbnailData:x", 1};
        rows.push_back(std::move(row));
    }
    ASSERT_TRUE(PackageSideRows::saveSemanticEmbeddings(rows, package));
    {
        // The duplicates are written with plain SQL, because a row built from a Uuid cannot say in
        // which letter case its id is to be stored.
        const std::string database = CatalogPaths::databaseURL(saved.path).string();
        sqlite3 *handle = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &handle), SQLITE_OK);
        // Each seventh row is copied with its id in lower case and with the dimension and vector
        // of the row after it. To the database the copy has a different id, but read back it is
        // the same item. With rowids from 1 to 7000 that makes 999 copies, as the last row has no
        // successor.
        constexpr const char *duplicate =
            "INSERT INTO semantic_embeddings\n"
            "SELECT lower(a.item_id), a.model_id, b.dims, b.vector, a.source_fingerprint, a.generated_at\n"
            "FROM semantic_embeddings a JOIN semantic_embeddings b ON b.rowid = a.rowid + 1\n"
            "WHERE a.rowid % 7 = 0";
        // The guard triggers ask what this writer can do: everything.
        sqlite3_create_function(
            handle, std::string(CatalogWriteGuard::capabilityFunctionName).c_str(), 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context *context, int, sqlite3_value **) { sqlite3_result_int64(context, 1'000'000); },
            nullptr, nullptr);
        // SQLite registers functions per connection, so the function the triggers call had to be
        // added to this handle before the insert runs.
        EXPECT_EQ(sqlite3_exec(handle, duplicate, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(handle);
    }
    // The expectation is built from the rows as the database really gives them, so it does not
    // assume where the copies come in that order.
    std::map<Uuid, std::vector<std::uint8_t>> asRead;
    std::size_t lowerCase = 0;
    const auto readRow = [&](const CatalogSemanticStore::EmbeddingRowView &row) {
        // An unusable row leaves what came before it.
        if (row.dims != dims || row.vector.size() != 2 * std::size_t(dims))
            return;
        // This has to come before the row is stored, or every row would count as seen. Despite the
        // name it counts the usable rows whose item already had one, whichever letter case came
        // first.
        lowerCase += asRead.contains(row.itemID);
        asRead.insert_or_assign(row.itemID, std::vector<std::uint8_t>(row.vector.begin(), row.vector.end()));
    };
    PackageSideRows::forEachSemanticEmbedding(SemanticImageIndexer::modelID, package, readRow);
    // Without enough real duplicates the comparison would pass and prove nothing. The count stays
    // below 999 because a pair is not counted if either of its rows is unusable.
    ASSERT_GT(lowerCase, 900U);
    const ExpectedCache expected = expectedFrom(asRead, dims);
    // A damaged row's item may still be here, if its copy brought a usable vector.
    ASSERT_GT(expected.itemIDs.size(), 6'000U);
    // The first size is too small for the usable items. The second equals the rows saved before
    // the copies were added, and the third sets no bound.
    for (const std::int64_t reserved :
         {std::int64_t(3'000), std::int64_t(7'000), SemanticSearchEmbeddingCache::unlimitedRows}) {
        SCOPED_TRACE(::testing::Message() << "room for " << reserved);
        expectEverySwitchSettingLoads(
            expected, [&] { return SemanticSearchEmbeddingCache::load(package, model, dims, reserved); });
    }
}

TEST(SemanticSearchEmbeddingCache, SearchKeepsTheThresholdOrdersTiesByUUIDAndLimits)
{
    const Uuid a = idOf("0A000000-0000-4000-8000-000000000000");
    const Uuid b = idOf("1B000000-0000-4000-8000-000000000000");
    const Uuid c = idOf("9F000000-0000-4000-8000-000000000000");
    const Uuid d = idOf("A0000000-0000-4000-8000-000000000000");
    // The last score lies just under the threshold used below, and a and c tie, so one cache
    // covers the cut and the tie.
    const auto cache = cacheOf({{a, 0.5F}, {b, 0.9F}, {c, 0.5F}, {d, 0.0499999F}});
    const std::vector<float> query{1, 0};
    auto ranks = SemanticSearchEmbeddingCache::search(query, cache, {}, 240, 0.05F);
    // b leads with 0.9. The tie at 0.5 goes to a, whose UUID is the lower one, and d falls below
    // the threshold.
    EXPECT_EQ(ranks, (std::unordered_map<Uuid, std::int64_t>{{b, 0}, {a, 1}, {c, 2}}));
    // A score equal to the threshold is kept.
    EXPECT_EQ(SemanticSearchEmbeddingCache::search(query, cacheOf({{a, 0.05F}}), {}, 240, 0.05F).size(), 1U);
    // Ranks are counted among the allowed items only, so c moves from 2 to 0. Being allowed does
    // not lift d over the threshold.
    EXPECT_EQ(SemanticSearchEmbeddingCache::search(query, cache, {c, d}, 240, 0.05F),
              (std::unordered_map<Uuid, std::int64_t>{{c, 0}}));
    // A set that holds only unknown items matches nothing. This is not the same as the empty set,
    // which allows everything.
    EXPECT_TRUE(SemanticSearchEmbeddingCache::search(query, cache, {Uuid::random()}, 240, 0.05F).empty());
    EXPECT_EQ(SemanticSearchEmbeddingCache::search(query, cache, {}, 1, 0.05F).size(), 1U);
    // A query whose length differs from the cache's dimension finds nothing, and so does a limit
    // of 0; neither is an error.
    EXPECT_TRUE(SemanticSearchEmbeddingCache::search({1, 0, 0}, cache, {}, 240, 0.05F).empty());
    EXPECT_TRUE(SemanticSearchEmbeddingCache::search(query, cache, {}, 0, 0.05F).empty());
    // One float is now missing at the end of the block. The search has to notice that the lists no
    // longer fit together instead of reading past the last float.
    auto broken = cache;
    broken.vectors.pop_back();
    EXPECT_TRUE(SemanticSearchEmbeddingCache::search(query, broken, {}, 240, 0.05F).empty());

    std::vector<std::pair<Uuid, float>> many;
    for (int index = 0; index < 1000; ++index)
        many.emplace_back(Uuid::random(), 0.5F);
    // Pairs compare by id first, and the ids are distinct, so this is UUID order. As all the
    // scores are equal, position i in the list must get rank i.
    std::sort(many.begin(), many.end());
    ranks = SemanticSearchEmbeddingCache::search(query, cacheOf(many), {}, 240, 0.05F);
    ASSERT_EQ(ranks.size(), 240U);
    EXPECT_EQ(ranks.at(many[0].first), 0);
    // This is the last item within the limit; the remaining 760 have the same score and lose only
    // by their UUID.
    EXPECT_EQ(ranks.at(many[239].first), 239);

    // A short list from many scores and a list of most of them agree with the order of the sort,
    // the allowed set asked either way.
    std::vector<std::pair<Uuid, float>> spread;
    std::unordered_set<Uuid> everyOther;
    for (int index = 0; index < 1000; ++index) {
        // There are 97 different scores, each shared by ten or eleven items, so ties are
        // everywhere. The lowest is 0.05 itself, which the threshold still lets through.
        spread.emplace_back(Uuid::random(), float(index % 97) / 97 + 0.05F);
        if (index % 2 == 0)
            everyOther.insert(spread.back().first);
    }
    // cacheOf does not sort, so the pairs are put in UUID order before the cache is built from
    // them.
    std::sort(spread.begin(), spread.end());
    std::vector<std::pair<Uuid, float>> expected;
    for (const auto &entry : spread) {
        if (everyOther.contains(entry.first))
            expected.push_back(entry);
    }
    // The entries are in UUID order already, and a stable sort keeps that order among equal
    // scores. That is exactly the tie rule expected of the search; a plain sort could mix them.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto &left, const auto &right) { return left.second > right.second; });
    // 500 items are allowed, so one limit keeps a small part of them and the other most.
    for (const std::int64_t limit : {10, 400}) {
        SCOPED_TRACE(limit);
        ranks = SemanticSearchEmbeddingCache::search(query, cacheOf(spread), everyOther, limit, 0.05F);
        ASSERT_EQ(ranks.size(), std::size_t(limit));
        for (std::int64_t rank = 0; rank < limit; ++rank)
            EXPECT_EQ(ranks.at(expected[std::size_t(rank)].first), rank);
    }
}

using SemanticMetadataRanker::Candidate;

// The other fields stay as they are by default, so a test sees matches only in the tiers it fills
// in itself.
Candidate candidate(const char *id, const QString &fileName)
{
    Candidate result;
    result.itemID = idOf(id);
    result.fileName = fileName;
    return result;
}

// The raw query and the text are the same here, as no filter is written into the query; tests set
// filters on the request directly.
SearchRequest requestFor(const char *text)
{
    SearchRequest request;
    request.rawQuery = text;
    request.text = text;
    request.semantic = true;
    return request;
}

TEST(SemanticMetadataRanker, FoldingAndGrades)
{
    using namespace SemanticMetadataRanker;
    // Case and accents are removed, and any run of spaces and punctuation becomes one space. At
    // the end of the text it becomes nothing.
    EXPECT_EQ(foldedSearchText(QStringLiteral("Caf\u00e9-Noir!!  2024")), QStringLiteral("cafe noir 2024"));
    // A letter outside the basic plane keeps both halves of its UTF-16 pair.
    EXPECT_EQ(foldedSearchText(QString::fromUtf8("\U00010400--x")), QString::fromUtf8("\U00010428 x"));
    // Lower grades are better. The query and its tokens are passed in folded form, while these
    // texts are raw. The extension leaves "cafe jpg", which contains the query but does not equal
    // it, so the grade is 1; the bare word below gets 0.
    EXPECT_EQ(matchGrade(QStringLiteral("cafe"), {QStringLiteral("cafe")}, {QStringLiteral("Caf\u00e9.jpg")}), 1);
    EXPECT_EQ(matchGrade(QStringLiteral("cafe"), {QStringLiteral("cafe")}, {QStringLiteral("Caf\u00e9")}), 0);
    // Grade 3 means that the words are all found but in different texts. The case below has both
    // in one text in another order, which is better and gives 2.
    EXPECT_EQ(matchGrade(QStringLiteral("red car"), {QStringLiteral("red"), QStringLiteral("car")},
                         {QStringLiteral("red"), QStringLiteral("sports car")}),
              3);
    EXPECT_EQ(matchGrade(QStringLiteral("red car"), {QStringLiteral("red"), QStringLiteral("car")},
                         {QStringLiteral("car, red")}),
              2);
    // Without texts there is no match and so no grade, which is different from a poor grade.
    EXPECT_FALSE(matchGrade(QStringLiteral("x"), {QStringLiteral("x")}, {}));
}

TEST(SemanticMetadataRanker, TiersAddReciprocalWeightsAndFiltersApply)
{
    Candidate both = candidate("0A000000-0000-4000-8000-000000000000", QStringLiteral("red.jpg"));
    both.keywords = {QStringLiteral("red")};
    Candidate nameOnly = candidate("1B000000-0000-4000-8000-000000000000", QStringLiteral("red-barn.jpg"));
    Candidate none = candidate("9F000000-0000-4000-8000-000000000000", QStringLiteral("blue.jpg"));
    // The candidates are listed worst first, so the right order cannot come from the input.
    const std::vector<Candidate> candidates{none, nameOnly, both};
    auto ranked = SemanticMetadataRanker::rank(requestFor("red"), candidates, 10);
    ASSERT_EQ(ranked.size(), 2U);
    EXPECT_EQ(ranked[0].itemID, both.itemID);
    // The query equals the first file name without its extension, so that item leads the file name
    // tier with 12/61. It is also alone in the keyword tier and adds 8/61, about 0.328 in all. The
    // other name merely contains the word and comes second with 12/62.
    EXPECT_DOUBLE_EQ(ranked[0].score, 12.0 / 61 + 8.0 / 61);
    EXPECT_DOUBLE_EQ(ranked[1].score, 12.0 / 62);
    EXPECT_TRUE(SemanticMetadataRanker::rank(requestFor("red"), candidates, 0).empty());

    // Nothing is left of this query after folding, so nothing can be matched. All candidates are
    // listed by file name instead, with scores that count down from their number: 3, 2, 1.
    ranked = SemanticMetadataRanker::rank(requestFor("--!!"), candidates, 10);
    ASSERT_EQ(ranked.size(), 3U);
    EXPECT_EQ(ranked[0].itemID, none.itemID);
    EXPECT_DOUBLE_EQ(ranked[0].score, 3);
    EXPECT_DOUBLE_EQ(ranked[2].score, 1);

    // Two candidates match the word, but none of them is marked as AI, so the filter leaves an
    // empty list.
    SearchRequest ai = requestFor("red");
    ai.aiRequirement = true;
    EXPECT_TRUE(SemanticMetadataRanker::rank(ai, candidates, 10).empty());
    SearchRequest jpg = requestFor("img");
    // The type jpg also takes in files named JPEG, in either letter case. Both names match the
    // query, so it is the missing extension that keeps the second candidate out.
    jpg.fileTypes = {"jpg"};
    Candidate jpeg = candidate("A0000000-0000-4000-8000-000000000000", QStringLiteral("IMG_0001.JPEG"));
    Candidate bare = candidate("A1000000-0000-4000-8000-000000000000", QStringLiteral("IMG_0002"));
    ranked = SemanticMetadataRanker::rank(jpg, {jpeg, bare}, 10);
    ASSERT_EQ(ranked.size(), 1U);
    EXPECT_EQ(ranked[0].itemID, jpeg.itemID);

    // The stop is requested before the call, so the ranking gives an empty list and not a partial
    // one.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(SemanticMetadataRanker::rank(requestFor("red"), candidates, 10, stop.get_token()).empty());
}

TEST(SemanticMetadataRanker, AccentsAndCaseFoldAndFoldedCandidatesRankTheSame)
{
    Candidate accented = candidate("0A000000-0000-4000-8000-000000000000", QStringLiteral("CAF\u00c9.jpg"));
    Candidate mixed = candidate("1B000000-0000-4000-8000-000000000000", QStringLiteral("Le Caf\u00e9 Noir.JPG"));
    mixed.path = QStringLiteral("/Photos/Paris/Le Caf\u00e9 Noir.JPG");
    mixed.keywords = {QStringLiteral("CAFE")};
    mixed.title = QStringLiteral("Caf\u00e9 at night");
    Candidate other = candidate("9F000000-0000-4000-8000-000000000000", QStringLiteral("beach.png"));
    other.path = QStringLiteral("/Photos/Coast/beach.png");
    const std::vector<Candidate> candidates{other, mixed, accented};

    const auto ranked = SemanticMetadataRanker::rank(requestFor("Caf\u00e9"), candidates, 10);
    ASSERT_EQ(ranked.size(), 2U);
    // Tier 1: "cafe" equals the bare name (grade 0), then "le cafe noir" (grade 1); the other
    // item adds tiers 2 and 3.
    EXPECT_EQ(ranked[0].itemID, mixed.itemID);
    // About 0.423 against 0.197: coming second by file name is more than made up for by leading
    // the keyword and title tiers.
    EXPECT_DOUBLE_EQ(ranked[0].score, 12.0 / 62 + 8.0 / 61 + 6.0 / 61);
    EXPECT_DOUBLE_EQ(ranked[1].score, 12.0 / 61);

    std::vector<SemanticMetadataRanker::FoldedCandidate> folded;
    for (const Candidate &each : candidates)
        folded.push_back(SemanticMetadataRanker::foldCandidate(each));
    // The pointers stay valid only while folded is left alone, so they are taken once it is
    // complete.
    std::vector<const SemanticMetadataRanker::FoldedCandidate *> pointers;
    for (const auto &each : folded)
        pointers.push_back(&each);
    // The queries cover an accented word, two words that no single candidate has both of, two that
    // fold to nothing, and a folder name in capitals.
    for (const char *query : {"caf\u00e9", "noir beach", "--!!", " ", "PARIS"}) {
        SCOPED_TRACE(query);
        SearchRequest request = requestFor(query);
        // The two overloads must agree in order and score, whether the caller folds the candidates
        // beforehand or leaves that to the ranking.
        EXPECT_EQ(SemanticMetadataRanker::rank(request, pointers, 10), SemanticMetadataRanker::rank(request, candidates, 10));
        // The filter is written in a different case from the stored path on purpose. The accented
        // candidate has no path and the beach lies in another folder.
        request.path = "/photos/PARIS";
        const auto inParis = SemanticMetadataRanker::rank(request, pointers, 10);
        EXPECT_EQ(inParis, SemanticMetadataRanker::rank(request, candidates, 10));
        for (const auto &each : inParis)
            EXPECT_NE(each.itemID, other.itemID) << "the path filter folds case and accents";
    }
    // Only spaces ranks like only punctuation: every candidate by folded file name.
    const auto blank = SemanticMetadataRanker::rank(requestFor("   "), candidates, 2);
    ASSERT_EQ(blank.size(), 2U);
    EXPECT_EQ(blank[0].itemID, other.itemID);
    // The score starts from the number of candidates, 3, and not from the limit of 2, so the cut
    // comes after scoring.
    EXPECT_DOUBLE_EQ(blank[0].score, 3);
}

TEST(SemanticQueryRanker, ParsingWithAndWithoutThePrefixAndTheDefault)
{
    using SemanticQueryRanker::ParsedQuery;
    using SemanticQueryRanker::parseQuery;
    // byDefault says whether text without the prefix counts as a search by meaning. No expected
    // value means that the text is not such a search.
    struct Case {
        const char *text;
        bool byDefault;
        std::optional<ParsedQuery> expected;
    };
    // The flag in the expected result is true only when the default, not the prefix, made it a
    // search by meaning. The prefix counts in any letter case but only at the start. Filters such
    // as type:jpg are taken out of the phrase, and if nothing is left after that, as with "sem:
    // is:ai", there is no search.
    const std::vector<Case> cases{
        {"sem: red car", false, ParsedQuery{QStringLiteral("red car"), false}},
        {"SEM:red car", true, ParsedQuery{QStringLiteral("red car"), false}},
        {"  beach  ", true, ParsedQuery{QStringLiteral("beach"), true}},
        {"  beach  ", false, std::nullopt},
        {"sem:", true, std::nullopt},
        {"sem:   ", true, std::nullopt},
        {"sem: is:ai", true, std::nullopt},
        {"red sem:car", true, ParsedQuery{QStringLiteral("red sem:car"), true}},
        {"red sem:car", false, std::nullopt},
        {"", true, std::nullopt},
        {" \t\n ", true, std::nullopt},
        {"sem: red type:jpg", false, ParsedQuery{QStringLiteral("red"), false}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(parseQuery(QString::fromUtf8(test.text), test.byDefault), test.expected);
    }
    // Punctuation alone is a phrase like any other; the parser never fails on it.
    EXPECT_TRUE(parseQuery(QStringLiteral("!!--??"), true));
}

TEST(SemanticQueryRanker, FusionScoresProvenanceAndLimits)
{
    using namespace SemanticQueryRanker;
    const Uuid a = idOf("0A000000-0000-4000-8000-000000000000");
    const Uuid b = idOf("1B000000-0000-4000-8000-000000000000");
    const Uuid outside = idOf("9F000000-0000-4000-8000-000000000000");
    // The outside item has a metadata rank but is not in the allowed set passed below, so it must
    // not appear in the result.
    const RankMap image{{a, 0}, {b, 5}};
    const RankMap metadata{{b, 0}, {outside, 1}};
    const auto fused = fuseHybrid(image, metadata, {a, b}, 240);
    ASSERT_EQ(fused.size(), 2U);
    // b has a rank in both lists and scores 1/65 + 1/60, about 0.032, while a has only its image
    // rank and scores 1/60, about 0.017. A poor second rank thus still beats a single first place.
    EXPECT_EQ(fused[0], (HybridResult{b, 0, ResultProvenance::both}));
    EXPECT_EQ(fused[1], (HybridResult{a, 1, ResultProvenance::image}));
    const auto scores = reciprocalRankScores({a, b}, image, metadata, 60);
    // Ranks start at 0 here, so the first place is worth 1/60; the metadata tiers count places
    // from 1 and start at 1/61. The scores are looked up by item, so the order in which they come
    // back does not matter.
    for (const ReciprocalRankScore &score : scores)
        EXPECT_FLOAT_EQ(score.score, score.itemID == a ? 1.0F / 60 : 1.0F / 60 + 1.0F / 65);
    // An empty allowed set allows nothing here. In the embedding search it means the opposite, no
    // filter at all, so a caller must not pass the one on as the other.
    EXPECT_TRUE(fuseHybrid(image, metadata, {}, 240).empty());
    EXPECT_TRUE(fuseHybrid(image, metadata, {a, b}, 0).empty());

    RankMap many;
    std::unordered_set<Uuid> allowed;
    for (int index = 0; index < 300; ++index) {
        const Uuid id = Uuid::random();
        many.emplace(id, index);
        allowed.insert(id);
    }
    // With only one map filled, the fused order is that map's own order, and the last item kept
    // has rank 239.
    const auto limited = fuseHybrid(many, {}, allowed, 240);
    ASSERT_EQ(limited.size(), 240U);
    EXPECT_EQ(limited.back().rank, 239);
    EXPECT_EQ(rawValue(ResultProvenance::metadata), QStringLiteral("metadata"));
    // A text that names no provenance gives no value instead of falling back to one of them.
    EXPECT_FALSE(resultProvenanceFromRawValue(QStringLiteral("text")));
}

} // namespace
} // namespace pondlark
