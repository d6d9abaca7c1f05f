// Opening a catalog: the whole read, split into side tables, row stepping and decoding, beside a
// single-connection scan of the same rows that copies every column (the open's reference).
#include "CatalogBenchSupport.h"
#include "WholeProcessTime.h"
#include "database/CatalogItemRows.h"
#include "database/CatalogReading.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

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

// The open's reference: one connection, in one read transaction, steps every row readDocument
// reads (the item rows, their catalog-set and term rows, and the catalog-wide tables) and copies
// every column into an owned value: texts and blobs into strings, numbers as numbers. Nothing is
// decoded, sorted or joined; the copies are kept until the timed read ends, as a document is.
void BM_CopyingScan(benchmark::State &state)
{
    const auto database = cachedCatalog(static_cast<std::uint32_t>(state.range(0)));
    SQLiteDatabase db = SQLiteDatabase::open(database, SQLiteDatabase::OpenMode::readOnly);
    struct Table {
        std::string select;
        std::size_t cells = 0;
    };
    std::vector<Table> tables;
    for (const char *name : {"browser_items", "browser_item_catalog_sets", "browser_item_terms",
                             "catalog_metadata", "catalog_sets", "catalog_folders", "volumes", "slideshows",
                             "slideshow_items", "original_folder_access_grants", "smart_catalog_sets"}) {
        if (db.int64Value("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", name)
                .value_or(0) == 0)
            continue;
        Table table{std::string("SELECT * FROM ") + name};
        SQLiteStatement rows = db.prepare(table.select);
        const auto columns = static_cast<std::size_t>(rows.columnCount());
        const auto count = db.int64Value(std::string("SELECT count(*) FROM ") + name);
        table.cells = columns * static_cast<std::size_t>(count.value_or(0));
        tables.push_back(std::move(table));
    }
    using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
    using Kind = SQLiteStatement::StorageClass;
    for (auto _ : state) {
        std::vector<std::vector<Value>> copies;
        copies.reserve(tables.size());
        db.executeScript("BEGIN");
        for (const Table &table : tables) {
            std::vector<Value> &cells = copies.emplace_back();
            cells.reserve(table.cells);
            SQLiteStatement rows = db.prepare(table.select);
            const int columns = rows.columnCount();
            while (rows.step()) {
                for (int column = 0; column < columns; ++column) {
                    switch (rows.storageClassAt(column)) {
                    case Kind::null:
                        cells.emplace_back();
                        break;
                    case Kind::integer:
                        cells.emplace_back(rows.int64At(column));
                        break;
                    case Kind::real:
                        cells.emplace_back(rows.doubleAt(column));
                        break;
                    case Kind::text:
                    case Kind::blob:
                        cells.emplace_back(std::string(rows.textViewAt(column)));
                        break;
                    }
                }
            }
        }
        db.executeScript("COMMIT");
        benchmark::DoNotOptimize(copies);
        state.PauseTiming();
        copies = {};
        state.ResumeTiming();
    }
    setItemsPerSecond(state);
}

// Not the open's reference (that is BM_CopyingScan): SELECT * over the item rows alone, every
// column read as a view in its declared type, nothing copied and no side table read.
void BM_ViewScanOfItemRows(benchmark::State &state)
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
    benchmark->Apply(wholeProcess)->Unit(benchmark::kMillisecond);
}

void plainSizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Args({10'000, 0})->Args({100'000, 0})->Apply(wholeProcess)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OpenAndReadDocument)->Apply(sizes);
BENCHMARK(BM_ReadSideTables)->Apply(plainSizes);
BENCHMARK(BM_StepItemRows)->Apply(plainSizes);
BENCHMARK(BM_ReadItems)->Apply(sizes);
BENCHMARK(BM_CopyingScan)->Apply(plainSizes);
BENCHMARK(BM_ViewScanOfItemRows)->Apply(plainSizes);

} // namespace
} // namespace pondlark::bench

BENCHMARK_MAIN();
