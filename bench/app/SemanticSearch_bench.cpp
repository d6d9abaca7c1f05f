// Search by meaning over a large catalog, each part against the bare work it cannot avoid,
// measured in the same run and alternated with it: the vector scan against one cblas_sgemv over
// the same matrix, hybrid fusion against a std::sort of as many (score, id) pairs, the cache load
// against a bare SQLite read of the same blobs, and the metadata ranker over folded texts against
// a plain substring scan of them (and once with folding included).
#include "../CatalogBenchSupport.h"
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "database/CatalogBulkWriter.h"
#include "database/CatalogConnection.h"
#include "database/CatalogPaths.h"
#include "search/PackageSideRows.h"
#include "search/SemanticImageIndexer.h"
#include "search/SemanticMetadataRanker.h"
#include "search/SemanticQueryRanker.h"
#include "search/SemanticSearchEmbeddingCache.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cblas.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <random>

namespace {

using namespace pondlark;
using Clock = std::chrono::steady_clock;
// The length of each vector here: the cached rows, the query, the columns of the sgemv and the
// rows saved to the package all have to agree on it.
constexpr std::int64_t dims = 768;

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Draws each component from a normal distribution and divides by the length, so all directions are
// equally likely and the dot product of two results is their cosine. For example (3, 4) has length
// 5 and becomes (0.6, 0.8).
std::vector<float> unitVector(std::mt19937 &random)
{
    std::normal_distribution<float> normal;
    std::vector<float> values(static_cast<std::size_t>(dims));
    for (float &value : values)
        value = normal(random);
    float sum = 0;
    for (const float value : values)
        sum += value * value;
    // The sum must be complete before this loop starts, since the loop overwrites the values it
    // was made from.
    for (float &value : values)
        value /= std::sqrt(sum);
    return values;
}

// Keeps one cache for each row count for the life of the process, so the argument sets with the
// same count share it and the returned reference stays valid. The count is also the seed, which
// makes the vectors repeatable; the ids are not drawn from that generator.
const SemanticSearchEmbeddingCache &cacheOf(std::int64_t rows)
{
    static std::map<std::int64_t, SharedSemanticEmbeddingCache> caches;
    // Looking up a new count inserts a null pointer, which the test below takes as the sign that
    // the cache still has to be made.
    SharedSemanticEmbeddingCache &cache = caches[rows];
    if (!cache) {
        std::mt19937 random(static_cast<std::uint32_t>(rows));
        auto made = std::make_shared<SemanticSearchEmbeddingCache>();
        made->packageURL = QUrl::fromLocalFile(QStringLiteral("/Bench.plk"));
        made->modelID = QString::fromLatin1(SemanticImageIndexer::modelID);
        made->dims = dims;
        for (std::int64_t row = 0; row < rows; ++row) {
            made->itemIDs.push_back(Uuid::random());
            const std::vector<float> vector = unitVector(random);
            // The rows lie end to end in one block, row r starting at float r * 768. The sgemv
            // relies on this layout; at 100,000 rows it is about 307 MB of floats.
            made->vectors.insert(made->vectors.end(), vector.begin(), vector.end());
        }
        // Only the ids are sorted, and the vectors stay where they are. As the vectors are random,
        // it makes no difference which id each one ends up with.
        std::sort(made->itemIDs.begin(), made->itemIDs.end());
        cache = std::move(made);
    }
    return *cache;
}

// Args: rows, threshold in hundredths (5 or -100), whether the allowed set names every item.
void BM_SearchAgainstSgemv(benchmark::State &state)
{
    const SemanticSearchEmbeddingCache &cache = cacheOf(state.range(0));
    // Cosines of random unit vectors in 768 dimensions spread around 0 with a deviation of about 1
    // / sqrt(768) = 0.036. A threshold of 0.05 therefore lets roughly 8 percent of the rows
    // through, while -1.00 is the lowest possible cosine and lets practically all of them through,
    // which gives the selection the most to do.
    const float threshold = float(state.range(1)) / 100;
    std::unordered_set<Uuid> allowed;
    if (state.range(2))
        allowed.insert(cache.itemIDs.begin(), cache.itemIDs.end());
    std::mt19937 random(7);
    const std::vector<float> query = unitVector(random);
    std::vector<float> scores(cache.itemIDs.size());
    double ours = 0, bound = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(SemanticSearchEmbeddingCache::search(query, cache, allowed, 240, threshold));
        ours += seconds(start);
        start = Clock::now();
        // One dot product for each row, written to scores[row], with no threshold, filter or
        // selection of the best 240. The factor 0 for the output means that scores from the last
        // iteration are not added in.
        cblas_sgemv(CblasRowMajor, CblasNoTrans, int(cache.itemIDs.size()), int(dims), 1.0F, cache.vectors.data(),
                    int(dims), query.data(), 1, 0.0F, scores.data(), 1);
        benchmark::DoNotOptimize(scores.data());
        bound += seconds(start);
    }
    state.counters["search_ms"] = 1e3 * ours / double(state.iterations());
    state.counters["sgemv_ms"] = 1e3 * bound / double(state.iterations());
    state.counters["ratio"] = ours / bound;
}
// Three row counts, two thresholds and two kinds of allowed set make twelve runs.
BENCHMARK(BM_SearchAgainstSgemv)
    ->Apply(bench::wholeProcess)
    ->ArgsProduct({{1'000, 10'000, 100'000}, {5, -100}, {0, 1}})
    ->ArgNames({"rows", "threshold", "allowed"})
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

// Ranks the same 100,000 ids in two unrelated orders and fuses them, once from flat lists and once
// from maps, beside a sort of equally many pairs. The allowed set holds every id, so nothing is
// filtered out and the fusion has to consider them all.
void BM_FusionAgainstSort(benchmark::State &state)
{
    constexpr std::size_t count = 100'000;
    std::vector<Uuid> ids(count);
    for (Uuid &id : ids)
        id = Uuid::random();
    std::unordered_set<Uuid> allowed(ids.begin(), ids.end());
    std::mt19937 random(3);
    SemanticQueryRanker::RankMap image, metadata;
    // Shuffled again before each map is filled, so an item's image rank says nothing about its
    // metadata rank. The position after the shuffle is the rank, with 0 the first.
    std::shuffle(ids.begin(), ids.end(), random);
    for (std::size_t rank = 0; rank < count; ++rank)
        image.emplace(ids[rank], std::int64_t(rank));
    std::shuffle(ids.begin(), ids.end(), random);
    for (std::size_t rank = 0; rank < count; ++rank)
        metadata.emplace(ids[rank], std::int64_t(rank));
    std::vector<std::pair<float, Uuid>> pairs;
    for (std::size_t index = 0; index < count; ++index)
        pairs.emplace_back(std::uniform_real_distribution<float>()(random), ids[index]);
    // What the browser hands over: the allowed items in UUID order and both halves as flat lists.
    std::vector<Uuid> items(allowed.begin(), allowed.end());
    std::sort(items.begin(), items.end());
    const SemanticQueryRanker::FlatRanks flatImage = SemanticQueryRanker::flatRanks(items, image);
    const SemanticQueryRanker::FlatRanks flatMetadata = SemanticQueryRanker::flatRanks(items, metadata);
    double ours = 0, byMaps = 0, bound = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(SemanticQueryRanker::fuseHybrid(items, flatImage, flatMetadata, 240));
        ours += seconds(start);
        // The sort works in place, so each iteration needs its own unsorted copy; otherwise later
        // ones would sort data already in order. The copy is made before the clock starts.
        std::vector<std::pair<float, Uuid>> sorted = pairs;
        start = Clock::now();
        // Higher scores come first and equal scores go by ascending id, which makes the order
        // complete: (0.5, A), (0.9, B), (0.5, C) becomes B, A, C.
        std::sort(sorted.begin(), sorted.end(), [](const auto &left, const auto &right) {
            return left.first != right.first ? left.first > right.first : left.second < right.second;
        });
        bound += seconds(start);
        benchmark::DoNotOptimize(sorted.data());
        // The same fusion from rank maps, which first turns them into flat lists.
        start = Clock::now();
        benchmark::DoNotOptimize(SemanticQueryRanker::fuseHybrid(image, metadata, allowed, 240));
        byMaps += seconds(start);
    }
    state.counters["fusion_ms"] = 1e3 * ours / double(state.iterations());
    state.counters["from_maps_ms"] = 1e3 * byMaps / double(state.iterations());
    state.counters["sort_ms"] = 1e3 * bound / double(state.iterations());
    // Compares the flat-list fusion with the sort; the time from maps has its own counter and does
    // not enter here.
    state.counters["ratio"] = ours / bound;
}
BENCHMARK(BM_FusionAgainstSort)->Apply(bench::wholeProcess)->Repetitions(5)->Unit(benchmark::kMillisecond);

// One package addressed in two ways: url for the code being measured, and database, the path of
// the catalog file inside it, for the bare SQLite read.
struct Package {
    QTemporaryDir folder;
    QUrl url;
    std::string database;
};

// There is one package for the process, filled with the row count of the first call, so the row
// count is ignored after that. The benchmark is registered with a single count, and its check of
// the loaded rows depends on that.
const Package &packageOf(std::int64_t rows)
{
    static Package package;
    if (package.url.isEmpty()) {
        const std::filesystem::path path = std::filesystem::path(package.folder.path().toStdString()) / "Bench.plk";
        std::filesystem::create_directories(path);
        package.database = CatalogPaths::databaseURL(path).string();
        CatalogConnection::openQueue(CatalogPaths::databaseURL(path), [](const CatalogWriteHandle &catalog) {
            CatalogBulkWriter::writeAll(CatalogDocument{}, {}, 1700000000, catalog);
        });
        package.url = QUrl::fromLocalFile(QString::fromStdString(path.string()));
        std::mt19937 random(11);
        std::vector<CatalogSemanticEmbedding> batch;
        for (std::int64_t row = 0; row < rows; ++row) {
            batch.push_back({Uuid::random(), SemanticImageIndexer::modelID, dims,
                             SemanticImageIndexer::encodeVector(unitVector(random)), "thumbnailData:x", 1});
            // Saves in batches so that the encoded vectors are not all held in memory at once. The
            // second condition flushes the remainder: 100,000 rows make 20 full batches, and
            // 12,000 would make 5000, 5000 and 2000.
            if (batch.size() == 5000 || row + 1 == rows) {
                PackageSideRows::saveSemanticEmbeddings(batch, package.url);
                batch.clear();
            }
        }
    }
    return package;
}

// The load with both speed switches on, without its block in huge pages, and with its rows
// decoded between the reads, alternated with a bare read of the same rows; peak_mb is how far
// resident memory rose during a load.
void BM_CacheLoadAgainstSQLite(benchmark::State &state)
{
    const Package &package = packageOf(state.range(0));
    const QString model = QString::fromLatin1(SemanticImageIndexer::modelID);
    double ours = 0, smallPages = 0, between = 0, bound = 0;
    std::int64_t peak = 0, peakSmallPages = 0, peakBetween = 0;
    // Runs one load with the given switches, adds its time to total and keeps the largest memory
    // rise in peakRise. The cache is released when the lambda returns, so it is gone before the
    // next load takes its baseline.
    const auto timedLoad = [&](bool hugePages, bool besideTheRead, double &total, std::int64_t &peakRise) {
        SemanticSearchEmbeddingCache::setMapsBlockInHugePages(hugePages);
        SemanticSearchEmbeddingCache::setDecodesBesideTheRead(besideTheRead);
        // The peak is reset before the baseline is read and both come before the clock starts, so
        // an earlier load's peak does not count towards this one and the bookkeeping is not timed.
        bench::resetPeakResident();
        const std::int64_t before = bench::residentBytes();
        const auto start = Clock::now();
        // The browser passes the catalog's item count, which bounds what is reserved.
        const SharedSemanticEmbeddingCache cache =
            SemanticSearchEmbeddingCache::load(package.url, model, dims, state.range(0));
        // Read while the cache is still alive, so freeing it is not part of the load time.
        total += seconds(start);
        peakRise = std::max(peakRise, bench::peakResidentBytes() - before);
        // A load that failed or returned fewer rows would look fast, so it is reported as an
        // error.
        if (!cache || std::int64_t(cache->itemIDs.size()) != state.range(0))
            state.SkipWithError("the cache did not load every row");
    };
    for (auto _ : state) {
        timedLoad(true, true, ours, peak);
        auto start = Clock::now();
        // The bare read opens its own connection and closes it again within the timed part, so
        // opening, preparing and closing all count towards it.
        sqlite3 *database = nullptr;
        sqlite3_open_v2(package.database.c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(database, "SELECT item_id, dims, vector FROM semantic_embeddings WHERE model_id = ?", -1,
                           &statement, nullptr);
        // SQLITE_STATIC tells SQLite not to copy the text, which is allowed because the model id
        // outlives the statement.
        sqlite3_bind_text(statement, 1, SemanticImageIndexer::modelID, -1, SQLITE_STATIC);
        std::size_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // The three columns are fetched for each row but neither decoded nor stored, so the
            // read pays for getting at the data and for nothing that is done with it afterwards.
            benchmark::DoNotOptimize(sqlite3_column_text(statement, 0));
            benchmark::DoNotOptimize(sqlite3_column_int64(statement, 1));
            benchmark::DoNotOptimize(sqlite3_column_blob(statement, 2));
            bytes += std::size_t(sqlite3_column_bytes(statement, 2));
        }
        // The statement has to be finalized first: sqlite3_close refuses to close a connection
        // that still has one.
        sqlite3_finalize(statement);
        sqlite3_close(database);
        bound += seconds(start);
        benchmark::DoNotOptimize(bytes);
        timedLoad(false, true, smallPages, peakSmallPages);
        timedLoad(true, false, between, peakBetween);
    }
    // The switches belong to the class and not to one load, and the last load above leaves
    // decoding beside the read off. Both are turned on again so that later loads in the process do
    // not inherit that.
    SemanticSearchEmbeddingCache::setMapsBlockInHugePages(true);
    SemanticSearchEmbeddingCache::setDecodesBesideTheRead(true);
    // Turns a total in seconds into milliseconds for one load: 0.5 s over 2 iterations is 250 ms.
    // The peaks below are maxima and not sums, so they are not divided by the iterations.
    const auto perLoad = [&](double total) { return 1e3 * total / double(state.iterations()); };
    state.counters["load_ms"] = perLoad(ours);
    state.counters["load_small_pages_ms"] = perLoad(smallPages);
    state.counters["load_decoded_between_ms"] = perLoad(between);
    state.counters["sqlite_ms"] = perLoad(bound);
    state.counters["ratio"] = ours / bound;
    state.counters["peak_mb"] = double(peak) / (1 << 20);
    state.counters["peak_small_pages_mb"] = double(peakSmallPages) / (1 << 20);
    state.counters["peak_decoded_between_mb"] = double(peakBetween) / (1 << 20);
}
BENCHMARK(BM_CacheLoadAgainstSQLite)
    ->Apply(bench::wholeProcess)
    ->Arg(100'000)
    ->ArgName("rows")
    ->Iterations(2)
    ->Repetitions(9)
    ->Unit(benchmark::kMillisecond);

// Builds 100,000 candidates with a fixed seed for the words, so the texts are the same on each
// run; the item ids are new each time.
std::vector<SemanticMetadataRanker::Candidate> candidates()
{
    // A vocabulary of a few hundred words, so that a two-word query matches a few percent of
    // the texts, as a search of a real catalog does.
    static const std::vector<QString> words = [] {
        // Capitals and accents give the folding something to do. Six names and 300 numbered words
        // make a vocabulary of 306.
        std::vector<QString> made{QStringLiteral("Red"),   QStringLiteral("Café"), QStringLiteral("Harbour"),
                                  QStringLiteral("Night"), QStringLiteral("Été"),  QStringLiteral("Car")};
        for (int index = 0; index < 300; ++index)
            made.push_back(QStringLiteral("Word%1").arg(index));
        return made;
    }();
    std::mt19937 random(5);
    const auto word = [&] { return words[random() % words.size()]; };
    std::vector<SemanticMetadataRanker::Candidate> made;
    for (int index = 0; index < 100'000; ++index) {
        SemanticMetadataRanker::Candidate candidate;
        candidate.itemID = Uuid::random();
        // Six words are drawn for each candidate: one here, one for the folder, two for the title
        // and two keywords. The chance that at least one is Red or Car is 1 - (304 / 306)^6, about
        // 4 percent. The index keeps file names distinct.
        candidate.fileName = word() + QStringLiteral("_") + QString::number(index) + QStringLiteral(".JPG");
        candidate.path = QStringLiteral("/Photos/") + word() + QStringLiteral("/") + candidate.fileName;
        candidate.title = word() + QStringLiteral(" ") + word();
        candidate.keywords = {word(), word()};
        made.push_back(std::move(candidate));
    }
    return made;
}

// Arg: whether the folded texts are cached.
void BM_MetadataRankerAgainstSubstringScan(benchmark::State &state)
{
    // Both lists are made once and kept. The folded list is built from the raw one, so it must be
    // declared after it.
    static const std::vector<SemanticMetadataRanker::Candidate> raw = candidates();
    static const std::vector<SemanticMetadataRanker::FoldedCandidate> folded = [] {
        std::vector<SemanticMetadataRanker::FoldedCandidate> result;
        for (const auto &candidate : raw)
            result.push_back(SemanticMetadataRanker::foldCandidate(candidate));
        return result;
    }();
    // The ranker takes pointers, and these stay valid because the folded list is not changed after
    // it is built.
    std::vector<const SemanticMetadataRanker::FoldedCandidate *> pointers;
    for (const auto &candidate : folded)
        pointers.push_back(&candidate);
    SearchRequest request;
    request.text = "red car";
    const QString query = QStringLiteral("red car");
    // Written in lower case and without accents, since the scan compares them directly with folded
    // texts.
    const QStringList tokens{QStringLiteral("red"), QStringLiteral("car")};
    double ours = 0, bound = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // With cached set, the ranker gets the texts already folded; otherwise it gets the raw
        // ones and folding them is part of its time. The limit equals the number of candidates, so
        // it cuts nothing off.
        if (state.range(0))
            benchmark::DoNotOptimize(SemanticMetadataRanker::rank(request, pointers, 100'000));
        else
            benchmark::DoNotOptimize(SemanticMetadataRanker::rank(request, raw, 100'000));
        ours += seconds(start);
        start = Clock::now();
        // The least any ranker does: look for the query and each token in every folded text.
        std::size_t hits = 0;
        // Each text is searched three times, for the query and for both tokens, so a folded title
        // "red car" adds 3 hits and "car red" adds 2. The scan reads folded texts in both modes,
        // so without the cache the ratio includes the cost of folding.
        for (const auto &candidate : folded) {
            for (const QStringList &texts : candidate.tierTexts) {
                for (const QString &text : texts) {
                    hits += text.contains(query);
                    for (const QString &token : tokens)
                        hits += text.contains(token);
                }
            }
        }
        bound += seconds(start);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["rank_ms"] = 1e3 * ours / double(state.iterations());
    state.counters["scan_ms"] = 1e3 * bound / double(state.iterations());
    state.counters["ratio"] = ours / bound;
}
BENCHMARK(BM_MetadataRankerAgainstSubstringScan)
    ->Apply(bench::wholeProcess)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("cached")
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Nothing here draws a picture, so the application object without a GUI is enough.
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
