// The towers of search by meaning at full size with random weights, each against the rate its
// matrix products allow, measured in the same run at the same shapes and worker count and
// alternated with it: the image forward pass at 1, 6 and 8 concurrent workers, embed on 240-pixel
// JPEG thumbnails against the bare forward pass, and a text query on one core and split over all
// of them. Loading both towers reports its time and the resident memory it adds.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "database/ParallelFor.h"
#include "platform/TransformerEncoder.h"
#include "search/SigLIP2Encoders.h"
#include "support/GeneratedPictures.h"
#include "support/RandomModelWeights.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cblas.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace pondlark;
using Clock = std::chrono::steady_clock;
using Config = TransformerEncoder::Config;

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The matrix products of one forward pass: rows, columns, inner size, and whether the second
// operand is transposed (a weight) or not (the attention's values).
struct Product {
    int rows, columns, inner;
    bool transposed;
};

std::vector<Product> products(const Config &c)
{
    const int t = c.tokens(), d = c.width, m = c.mlpWidth, hw = d / c.heads;
    std::vector<Product> list;
    if (c.input == TransformerEncoder::Input::imagePatches)
        list.push_back({c.positions(), d, c.channels * c.patchSize * c.patchSize, true});
    const auto attention = [&](int queries) {
        for (int head = 0; head < c.heads; ++head) {
            list.push_back({queries, t, hw, true});
            list.push_back({queries, hw, t, false});
        }
    };
    for (int layer = 0; layer < c.depth; ++layer) {
        list.push_back({t, 3 * d, d, true});
        attention(t);
        list.push_back({t, d, d, true});
        list.push_back({t, m, d, true});
        list.push_back({t, d, m, true});
    }
    if (c.pooling == TransformerEncoder::Pooling::attentionProbe) {
        list.push_back({1, d, d, true});
        list.push_back({t, 2 * d, d, true});
        attention(1);
        list.push_back({1, d, d, true});
        list.push_back({1, m, d, true});
        list.push_back({1, d, m, true});
    } else {
        list.push_back({1, c.outputs, d, true});
    }
    return list;
}

double flops(const std::vector<Product> &list)
{
    double total = 0;
    for (const Product &p : list)
        total += 2.0 * p.rows * p.columns * p.inner;
    return total;
}

// The products alone on buffers of their sizes; with workers > 1 each weight product is split
// by output columns as the text query splits it.
void runProducts(const std::vector<Product> &list, unsigned workers)
{
    // The weights are shared by every worker, as the network's are; inputs and outputs are each
    // call's own.
    static const std::vector<float> b(std::size_t(3072) * 3072, 0.01f);
    std::vector<float> a(std::size_t(256) * 3072, 0.01f), c(std::size_t(256) * 3072);
    for (const Product &p : list) {
        const int slices = workers > 1 ? int(std::min<unsigned>(workers, unsigned(std::max(1, p.columns / 64)))) : 1;
        const int step = (p.columns + slices - 1) / slices;
        parallelFor(std::size_t(slices), unsigned(slices), [&](std::size_t slice) {
            const int first = int(slice) * step, count = std::min(p.columns - first, step);
            if (count > 0)
                cblas_sgemm(CblasRowMajor, CblasNoTrans, p.transposed ? CblasTrans : CblasNoTrans, p.rows, count,
                            p.inner, 1.0f, a.data(), p.inner, b.data(), p.transposed ? p.inner : p.columns, 0.0f,
                            c.data() + first, p.columns);
        });
    }
}

struct Towers {
    QTemporaryDir folder;
    std::shared_ptr<const TransformerEncoder> image, text;
    double imageLoadSeconds = 0, textLoadSeconds = 0, imageResidentMB = 0, textResidentMB = 0;
};

double residentMB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

Towers &towers()
{
    static Towers *made = [] {
        auto *result = new Towers;
        blasSelfCheckPasses();
        const QString image = testing::writeRandomModelWeights(result->folder.filePath("image.safetensors"), SigLIP2ImageEncoder::modelConfig());
        const QString text = testing::writeRandomModelWeights(result->folder.filePath("text.safetensors"), SigLIP2TextEncoder::modelConfig());
        double before = residentMB();
        auto start = Clock::now();
        result->image = std::make_shared<const TransformerEncoder>(ModelWeights::fromFile(image),
                                                                   SigLIP2ImageEncoder::modelConfig());
        result->imageLoadSeconds = seconds(start);
        result->imageResidentMB = residentMB() - before;
        before = residentMB();
        start = Clock::now();
        result->text = std::make_shared<const TransformerEncoder>(
            ModelWeights::fromFile(text, {TransformerEncoder::tokenTableName}), SigLIP2TextEncoder::modelConfig());
        result->textLoadSeconds = seconds(start);
        result->textResidentMB = residentMB() - before;
        // The towers are never freed, so their folder would outlive the program; the weights are
        // mapped, and the mappings keep them once their names are gone.
        result->folder.remove();
        return result;
    }();
    return *made;
}

void BM_LoadBothTowers(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(towers().image.get());
    state.counters["image_load_s"] = towers().imageLoadSeconds;
    state.counters["image_rss_MB"] = towers().imageResidentMB;
    state.counters["text_load_s"] = towers().textLoadSeconds;
    state.counters["text_rss_MB"] = towers().textResidentMB;
}
BENCHMARK(BM_LoadBothTowers)->Apply(bench::wholeProcess)->Iterations(1)->Unit(benchmark::kSecond);

// W workers each run forward passes, then each runs the same products alone; alternated.
void BM_ImageForwardAgainstProducts(benchmark::State &state)
{
    const unsigned workers = unsigned(state.range(0));
    const TransformerEncoder &network = *towers().image;
    const std::vector<Product> list = products(network.config());
    const std::vector<float> pixels(std::size_t(3) * 224 * 224, 0.1f);
    const std::size_t passes = 2 * workers;
    double forward = 0, bound = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        parallelFor(passes, workers, [&](std::size_t) { benchmark::DoNotOptimize(network.runImage(pixels)); });
        forward += seconds(start);
        start = Clock::now();
        parallelFor(passes, workers, [&](std::size_t) { runProducts(list, 1); });
        bound += seconds(start);
    }
    const double count = double(passes) * double(state.iterations());
    state.counters["images/s"] = count / forward;
    state.counters["bound_images/s"] = count / bound;
    state.counters["GFLOP/s"] = flops(list) * count / bound / 1e9;
    state.counters["ratio"] = bound / forward;
}
BENCHMARK(BM_ImageForwardAgainstProducts)
    ->Apply(bench::wholeProcess)
    ->Arg(1)
    ->Arg(6)
    ->Arg(8)
    ->ArgName("workers")
    ->Iterations(2)
    ->Repetitions(5)
    ->Unit(benchmark::kSecond);

// embed on JPEG thumbnails (decode, input, forward, normalise) against the bare forward pass.
void BM_EmbedThumbnailsAgainstForward(benchmark::State &state)
{
    const unsigned workers = unsigned(state.range(0));
    const SigLIP2ImageEncoder encoder(towers().image);
    std::vector<QByteArray> thumbnails;
    for (int index = 0; index < 16; ++index)
        thumbnails.push_back(testing::generatedThumbnailJPEG(index));
    const std::vector<float> pixels(std::size_t(3) * 224 * 224, 0.1f);
    const std::size_t passes = 2 * workers;
    double embedded = 0, bare = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        parallelFor(passes, workers, [&](std::size_t index) {
            benchmark::DoNotOptimize(encoder.embed(std::nullopt, thumbnails[index % thumbnails.size()]));
        });
        embedded += seconds(start);
        start = Clock::now();
        parallelFor(passes, workers, [&](std::size_t) { benchmark::DoNotOptimize(towers().image->runImage(pixels)); });
        bare += seconds(start);
    }
    state.counters["embeds/s"] = double(passes) * double(state.iterations()) / embedded;
    state.counters["ratio"] = bare / embedded;
}
BENCHMARK(BM_EmbedThumbnailsAgainstForward)
    ->Apply(bench::wholeProcess)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("workers")
    ->Iterations(2)
    ->Repetitions(5)
    ->Unit(benchmark::kSecond);

// A text query against the time its products need at the single-core rate measured beside it:
// on one core, and split over all of them (the bound then divides by the core count). The split
// query also runs with each worker's fixed share of every step and a barrier after it instead of
// claimed units, alternated with the query and the products.
void BM_TextQueryAgainstProducts(benchmark::State &state)
{
    const TransformerEncoder &network = *towers().text;
    // The encoder uses at most one worker a head.
    const unsigned workers = std::min(state.range(0) == 0 ? physicalCoreCount() : unsigned(state.range(0)),
                                      unsigned(network.config().heads));
    const std::vector<Product> list = products(network.config());
    std::vector<std::int64_t> ids(64, 1);
    for (std::size_t index = 0; index < 10; ++index)
        ids[index] = std::int64_t(1000 + 7919 * index);
    // A split query that is faster only because it computes something else is no figure.
    const std::vector<float> alone = network.runText(ids, 1);
    TransformerEncoder::setClaimsWork(false);
    const bool shared = network.runText(ids, workers) == alone;
    TransformerEncoder::setClaimsWork(true);
    if (!shared || network.runText(ids, workers) != alone) {
        state.SkipWithError("the split query gave another vector than one worker");
        return;
    }
    double query = 0, fixedShares = 0, single = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(network.runText(ids, workers));
        query += seconds(start);
        if (workers > 1) {
            TransformerEncoder::setClaimsWork(false);
            start = Clock::now();
            benchmark::DoNotOptimize(network.runText(ids, workers));
            fixedShares += seconds(start);
            TransformerEncoder::setClaimsWork(true);
        }
        start = Clock::now();
        runProducts(list, 1);
        single += seconds(start);
    }
    const double iterations = double(state.iterations()), bound = single / workers;
    state.counters["query_ms"] = 1e3 * query / iterations;
    state.counters["bound_ms"] = 1e3 * bound / iterations;
    state.counters["workers"] = workers;
    state.counters["times_bound"] = query / bound;
    if (workers > 1)
        state.counters["fixed_shares_times_bound"] = fixedShares / bound;
}
BENCHMARK(BM_TextQueryAgainstProducts)
    ->Apply(bench::wholeProcess)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("workers")
    ->Iterations(5)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // QPainter draws the image input, which needs a GUI application.
    return pondlark::bench::runQtBenchmarks<QGuiApplication>(argc, argv);
}
