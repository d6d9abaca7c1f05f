// Item metadata per item: encoding to the metadata_json text, decoding it back, and the parse alone.
#include "CatalogBenchSupport.h"
#include "database/CatalogScopedWriter.h"

#include <benchmark/benchmark.h>

namespace pondlark::bench {
namespace {

// The record and the encoder are made once before the loop, so a pass covers only building the
// JSON value with toJSON and rendering it as text.
void BM_EncodeMetadata(benchmark::State &state)
{
    // Seed 7 and item number 42 recur in the other benchmarks here; keep them equal, or the
    // figures no longer describe the same record.
    std::mt19937 random(7);
    const CatalogItemMetadata metadata = generatedMetadata(42, random);
    const CatalogJSONEncoder encoder = CatalogScopedWriter::makeJSONEncoder();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = encoder.text(metadata.toJSON(encoder));
        // The length is added up from each text, since it is known only once the pass has encoded
        // it; the decoding side has one fixed text and can multiply.
        bytes += text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_DecodeMetadata(benchmark::State &state)
{
    std::mt19937 random(7);
    const CatalogJSONEncoder encoder = CatalogScopedWriter::makeJSONEncoder();
    const std::string text = encoder.text(generatedMetadata(42, random).toJSON(encoder));
    const CatalogJSONDecoder decoder = CatalogJSONDecoder::catalog();
    for (auto _ : state) {
        // The parse sits inside the timed expression, so this figure contains the work of
        // BM_ParseMetadataJSON; the gap between the two is roughly what fromJSON costs.
        CatalogItemMetadata metadata = CatalogItemMetadata::fromJSON(parseCatalogJSON(text), {}, decoder);
        benchmark::DoNotOptimize(metadata);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The parse alone, the part of decoding that the JSON parser answers for.
void BM_ParseMetadataJSON(benchmark::State &state)
{
    std::mt19937 random(7);
    const CatalogJSONEncoder encoder = CatalogScopedWriter::makeJSONEncoder();
    const std::string text = encoder.text(generatedMetadata(42, random).toJSON(encoder));
    for (auto _ : state) {
        // The parsed value is destroyed at the end of each pass, so releasing it is timed as well.
        CatalogJSONValue value = parseCatalogJSON(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Packing a decoded record into the form an item holds, and unpacking it again.
void BM_PackMetadata(benchmark::State &state)
{
    std::mt19937 random(7);
    const CatalogItemMetadata metadata = generatedMetadata(42, random);
    for (auto _ : state) {
        // Built from a const record, which therefore stays intact for the next pass.
        CatalogItemMetadataHolder holder(metadata);
        benchmark::DoNotOptimize(holder);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_UnpackMetadata(benchmark::State &state)
{
    std::mt19937 random(7);
    // Packed once outside the loop, so only the unpacking is timed.
    const CatalogItemMetadataHolder holder(generatedMetadata(42, random));
    for (auto _ : state) {
        std::optional<CatalogItemMetadata> metadata = holder.unpackedCopy();
        benchmark::DoNotOptimize(metadata);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_EncodeMetadata);
BENCHMARK(BM_PackMetadata);
BENCHMARK(BM_UnpackMetadata);
BENCHMARK(BM_DecodeMetadata);
BENCHMARK(BM_ParseMetadataJSON);

} // namespace
} // namespace pondlark::bench

BENCHMARK_MAIN();
