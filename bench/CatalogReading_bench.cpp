// Opening a catalog: the whole read, split into side tables, row stepping and decoding, beside a
// plain scan of the same rows through the SQLite wrapper.
#include "CatalogBenchSupport.h"
#include "database/CatalogItemRows.h"
#include "database/CatalogReading.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace pondlark::bench {
namespace {

void setItemsPerSecond(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

CatalogReading::ReadOptions optionsOf(const benchmark::State &state)
{
    return {static_cast<unsigned>(state.range(1))};
}

// Open plus readDocument, as the catalog store opens a package.
void BM_OpenAndReadDocument(benchmark::State &state)
{
    const auto database = cachedCatalog(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        auto document = std::make_unique<CatalogDocument>(
            CatalogConnection::open(database, [&](const CatalogReadHandle &db) {
                return CatalogReading::readDocument(db, "x", {}, optionsOf(state)).document;
            }));
        benchmark::DoNotOptimize(document);
        // An opened catalog stays open; freeing it is not part of the wait.
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    setItemsPerSecond(state);
}

// The side tables read into the overlays, as readDocument reads them.
void BM_ReadSideTables(benchmark::State &state)
{
    const auto database = cachedCatalog(static_cast<std::uint32_t>(state.range(0)));
    SQLiteDatabase db = SQLiteDatabase::open(database, SQLiteDatabase::OpenMode::readOnly);
    for (auto _ : state) {
        CatalogReading::ItemOverlays overlays = CatalogReading::readItemOverlays(db);
        benchmark::DoNotOptimize(overlays);
    }
    setItemsPerSecond(state);
}

// Stepping and copying the item rows on the reading thread, without decoding them.
void BM_StepItemRows(benchmark::State &state)
{
    const auto database = cachedCatalog(static_cast<std::uint32_t>(state.range(0)));
    SQLiteDatabase db = SQLiteDatabase::open(database, SQLiteDatabase::OpenMode::readOnly);
    for (auto _ : state) {
        SQLiteStatement rows = db.prepare("SELECT * FROM browser_items");
        rows.step();
        const auto columns = CatalogReading::ItemColumnIndexes::fromRow(rows);
        std::vector<CatalogReading::RawItemRow> raws;
        raws.reserve(static_cast<std::size_t>(state.range(0)));
        do {
            raws.push_back(CatalogReading::RawItemRow::fromRow(rows, *columns));
        } while (rows.step());
        benchmark::DoNotOptimize(raws);
    }
    setItemsPerSecond(state);
}

// The item rows stepped and decoded in parallel, overlays applied (readItems).
void BM_ReadItems(benchmark::State &state)
{
    const auto database = cachedCatalog(static_cast<std::uint32_t>(state.range(0)));
    SQLiteDatabase db = SQLiteDatabase::open(database, SQLiteDatabase::OpenMode::readOnly);
    const CatalogReading::ItemOverlays overlays = CatalogReading::readItemOverlays(db);
    for (auto _ : state) {
        std::vector<CatalogItem> items = CatalogReading::readItems(db, overlays, {}, optionsOf(state)).items;
        benchmark::DoNotOptimize(items);
    }
    setItemsPerSecond(state);
}

// The reference: SELECT * stepped with every column read in its declared type, nothing copied
// or decoded.
void BM_RawScan(benchmark::State &state)
{
    const auto database = cachedCatalog(static_cast<std::uint32_t>(state.range(0)));
    SQLiteDatabase db = SQLiteDatabase::open(database, SQLiteDatabase::OpenMode::readOnly);
    enum class Kind { text, integer, real };
    std::vector<Kind> kinds;
    {
        SQLiteStatement columns =
            db.prepare("SELECT type FROM pragma_table_info('browser_items') ORDER BY cid");
        while (columns.step()) {
            const std::string_view type = columns.textViewAt(0);
            kinds.push_back(type == "TEXT" ? Kind::text : type == "DOUBLE" ? Kind::real : Kind::integer);
        }
    }
    for (auto _ : state) {
        SQLiteStatement rows = db.prepare("SELECT * FROM browser_items");
        std::size_t bytes = 0;
        double sum = 0;
        while (rows.step()) {
            for (int column = 0; column < static_cast<int>(kinds.size()); ++column) {
                if (rows.isNull(column))
                    continue;
                switch (kinds[static_cast<std::size_t>(column)]) {
                case Kind::text:
                    bytes += rows.textViewAt(column).size();
                    break;
                case Kind::integer:
                    sum += static_cast<double>(rows.int64At(column));
                    break;
                case Kind::real:
                    sum += rows.doubleAt(column);
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(sum);
    }
    setItemsPerSecond(state);
}

// Arguments: item count, decoding workers (0: the physical cores).
void sizes(benchmark::internal::Benchmark *benchmark)
{
    for (const int count : {10'000, 100'000})
        benchmark->Args({count, 0});
    benchmark->Args({100'000, 8});
    benchmark->Args({100'000, 1});
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

void plainSizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Args({10'000, 0})->Args({100'000, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_OpenAndReadDocument)->Apply(sizes);
BENCHMARK(BM_ReadSideTables)->Apply(plainSizes);
BENCHMARK(BM_StepItemRows)->Apply(plainSizes);
BENCHMARK(BM_ReadItems)->Apply(sizes);
BENCHMARK(BM_RawScan)->Apply(plainSizes);

} // namespace
} // namespace pondlark::bench

BENCHMARK_MAIN();
