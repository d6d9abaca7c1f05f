// Resident memory of an opened catalog per item: after open plus readDocument and after a full save
// of the opened document, with the heap of an item and of its metadata record measured apart.
#include "CatalogBenchSupport.h"
#include "database/CatalogReading.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

namespace pondlark::bench {
namespace {

// Bytes in use in the main arena; only allocations made on this thread show here.
std::int64_t heapBytes()
{
    return static_cast<std::int64_t>(mallinfo2().uordblks);
}

// Every figure in one iteration, in the order a session meets them, so that a figure never
// includes memory left over by another benchmark of the run.
void BM_ResidentMemory(benchmark::State &state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const auto database = benchFolder() / "memory.sqlite";
    std::filesystem::remove(database);
    // Made by a child process, so that none of its memory is resident here.
    if (const pid_t child = fork(); child == 0) {
        const CatalogDocument generated = generatedDocument(count);
        CatalogConnection::openQueue(
            database, [&](const auto &db) { CatalogBulkWriter::writeAll(generated, {}, 1700000000, db); });
        _exit(0);
    } else {
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the catalog could not be generated");
            return;
        }
    }
    const double items = count;
    for (auto _ : state) {
        malloc_trim(0);
        const std::int64_t before = residentBytes();

        auto document = std::make_unique<CatalogDocument>(CatalogConnection::open(
            database, [&](const auto &db) { return CatalogReading::readDocument(db, "x").document; }));
        state.counters["rss_per_item_after_open"] = static_cast<double>(residentBytes() - before) / items;

        CatalogConnection::openQueue(
            database, [&](const auto &db) { CatalogBulkWriter::writeAll(*document, {}, 1700000000, db); });
        state.counters["rss_per_item_after_save"] = static_cast<double>(residentBytes() - before) / items;
        // What of it is freed memory the allocator still holds.
        malloc_trim(0);
        state.counters["rss_per_item_trimmed"] = static_cast<double>(residentBytes() - before) / items;

        // Where the bytes of an item go: copies made on this thread, so that the main arena's
        // figures see them; vectors reserved beforehand, so that only the heap of each copy counts.
        {
            std::vector<std::optional<CatalogItemMetadata>> unpacked;
            unpacked.reserve(count);
            std::vector<CatalogItemMetadataHolder> packed;
            packed.reserve(count);
            const std::int64_t heapBefore = heapBytes();
            for (const CatalogItem &item : document->items)
                unpacked.push_back(item.metadata.unpackedCopy());
            const std::int64_t heapUnpacked = heapBytes();
            for (const auto &metadata : unpacked)
                packed.emplace_back(metadata);
            state.counters["heap_per_unpacked_metadata"] =
                static_cast<double>(heapUnpacked - heapBefore) / items + sizeof(CatalogItemMetadata);
            state.counters["heap_per_packed_metadata"] =
                static_cast<double>(heapBytes() - heapUnpacked) / items;
        }
        {
            std::vector<CatalogItem> bare;
            bare.reserve(count);
            const std::int64_t heapBefore = heapBytes();
            for (const CatalogItem &item : document->items) {
                bare.push_back(item);
                bare.back().metadata = std::nullopt;
            }
            state.counters["heap_per_item_without_metadata"] =
                static_cast<double>(heapBytes() - heapBefore) / items + sizeof(CatalogItem);
        }
        state.counters["sizeof_item"] = sizeof(CatalogItem);
        state.counters["sizeof_metadata"] = sizeof(CatalogItemMetadata);
        document.reset();
    }
}

BENCHMARK(BM_ResidentMemory)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace pondlark::bench

BENCHMARK_MAIN();
