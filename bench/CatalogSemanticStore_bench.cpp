// The semantic index: fetching the labels of 100,000 items, and storing 100,000 embeddings of
// 768 dimensions in one write access.
#include "CatalogBenchSupport.h"
#include "database/CatalogSemanticStore.h"

#include <benchmark/benchmark.h>

namespace pondlark::bench {
namespace {

constexpr std::uint32_t itemCount = 100'000;
// An embedding below takes two bytes per dimension: 768 dimensions make a vector of 1,536 bytes.
constexpr std::int64_t dimensions = 768;

// Labelling and fetching both take their ids from here, so the fetch asks for the very items that
// were labelled. This relies on itemUuid giving the same id for the same number.
std::vector<Uuid> itemIDs()
{
    std::vector<Uuid> ids;
    ids.reserve(itemCount);
    for (std::uint32_t n = 0; n < itemCount; ++n)
        ids.push_back(itemUuid(n));
    return ids;
}

// A catalog whose items carry three labels each, made once.
std::filesystem::path labelledCatalog()
{
    const auto database = benchFolder() / "labels.sqlite";
    // Existence is the only test, so a file already there is used as it stands: after a change to
    // the labels or to itemCount, delete it to have it made again.
    if (!std::filesystem::exists(database)) {
        // Three labels for each of 100,000 items, 300,000 in all, collected first and written in
        // one call.
        std::vector<CatalogSemanticLabel> labels;
        for (const Uuid &id : itemIDs()) {
            for (const char *label : {"tram", "street", "evening"})
                labels.push_back({id, label, 0.8, 3, "fingerprint-" + id.uuidString(), 1700000000});
        }
        CatalogConnection::openQueue(database,
                                     [&](const auto &db) { CatalogSemanticStore::upsertLabels(labels, db); });
    }
    return database;
}

void BM_FetchLabels(benchmark::State &state)
{
    const auto database = labelledCatalog();
    const std::vector<Uuid> ids = itemIDs();
    for (auto _ : state) {
        // Each pass opens the catalog anew, so the cost of opening is part of the figure.
        auto labels = CatalogConnection::open(
            database, [&](const auto &db) { return CatalogSemanticStore::fetchLabels(ids, db); });
        benchmark::DoNotOptimize(labels);
    }
    state.SetItemsProcessed(state.iterations() * itemCount);
}

void BM_UpsertEmbeddings(benchmark::State &state)
{
    // Built once and only read by the passes; the vectors alone hold about 154 MB.
    std::vector<CatalogSemanticEmbedding> embeddings;
    embeddings.reserve(itemCount);
    std::mt19937 random(3);
    for (const Uuid &id : itemIDs()) {
        std::vector<std::uint8_t> vector(static_cast<std::size_t>(dimensions) * 2);
        for (std::uint8_t &byte : vector)
            byte = static_cast<std::uint8_t>(random());
        embeddings.push_back(
            {id, "clip-vit-l-14", dimensions, std::move(vector), "fp-" + id.uuidString(), 1700000000});
    }
    const auto database = benchFolder() / "embeddings.sqlite";
    for (auto _ : state) {
        // With the clock stopped, the old file is removed and a new database is opened once with
        // an empty callback. Each timed pass thus inserts into a database without embeddings from
        // the pass before, and does not pay for the first opening.
        state.PauseTiming();
        std::filesystem::remove(database);
        CatalogConnection::openQueue(database, [](const auto &) {});
        state.ResumeTiming();
        CatalogConnection::openQueue(
            database, [&](const auto &db) { CatalogSemanticStore::upsertEmbeddings(embeddings, db); });
    }
    state.SetItemsProcessed(state.iterations() * itemCount);
}

BENCHMARK(BM_FetchLabels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpsertEmbeddings)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace pondlark::bench

BENCHMARK_MAIN();
