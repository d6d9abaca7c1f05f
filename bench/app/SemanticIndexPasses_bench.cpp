// The embedding pass's reuse check over a package whose rows are all current (signatures read,
// each item's image source and fingerprint chosen, nothing embedded or written) against a bare
// read of the same signatures, alternated in one run.
//
// PONDLARK_BENCH_REUSE_ITEMS (default 100000) items, each with its own thumbnail bytes.
#include "QtBenchmarkMain.h"
#include "database/CatalogBulkWriter.h"
#include "database/CatalogConnection.h"
#include "database/CatalogPaths.h"
#include "search/PackageSideRows.h"
#include "search/SemanticIndexPasses.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using namespace pondlark;
using Clock = std::chrono::steady_clock;

struct ReusePackage {
    QTemporaryDir folder;
    QUrl url;
    std::vector<BrowserItem> items;
};

const ReusePackage &reusePackage()
{
    static const ReusePackage *package = [] {
        auto *result = new ReusePackage;
        const char *text = std::getenv("PONDLARK_BENCH_REUSE_ITEMS");
        const int count = text && std::atoi(text) > 0 ? std::atoi(text) : 100000;
        const std::filesystem::path path = result->folder.filePath(QStringLiteral("Reuse.plk")).toStdString();
        std::filesystem::create_directories(path);
        CatalogConnection::openQueue(CatalogPaths::databaseURL(path), [](const CatalogWriteHandle &catalog) {
            CatalogBulkWriter::writeAll(CatalogDocument{}, {}, 1700000000, catalog);
        });
        result->url = QUrl::fromLocalFile(QString::fromStdString(path.string()));
        std::vector<CatalogSemanticEmbedding> rows;
        for (int i = 0; i < count; ++i) {
            BrowserItem item;
            item.id = Uuid::random();
            item.thumbnailData = QByteArray("thumbnail-") + QByteArray::number(i);
            const auto input = SemanticImageIndexer::embeddingInput(item);
            // The reuse check reads only the fingerprint and dims, so a short vector keeps the file small.
            rows.push_back({item.id, SemanticImageIndexer::modelID, SemanticImageIndexer::dims, {0, 0},
                            input->sourceFingerprint.toStdString(), 1700000000});
            result->items.push_back(std::move(item));
        }
        PackageSideRows::saveSemanticEmbeddings(rows, result->url);
        return result;
    }();
    return *package;
}

void BM_ReuseCheckAgainstSignatureRead(benchmark::State &state)
{
    const ReusePackage &package = reusePackage();
    SemanticIndexPasses::EmbeddingWork work;
    work.packageURL = package.url;
    work.workerCount = 6;
    work.encode = [](const SemanticImageIndexer::EmbeddingInput &) { return std::vector<float>(); };
    work.isCancelled = [] { return false; };
    work.store = SemanticIndexPasses::PassStore::package();
    double ours = 0, bare = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const auto signatures =
            PackageSideRows::readSemanticEmbeddingSignatures(SemanticImageIndexer::modelID, package.url);
        benchmark::DoNotOptimize(signatures.size());
        bare += std::chrono::duration<double>(Clock::now() - start).count();

        start = Clock::now();
        const auto stored = SemanticIndexPasses::readSignatures(work.store, package.url);
        const auto candidates =
            SemanticIndexPasses::embeddingCandidates(package.items, SemanticIndexPasses::BuildReason::manual, stored);
        const SemanticIndexPasses::PassCounts counts = SemanticIndexPasses::embedCandidates(candidates, stored, work);
        ours += std::chrono::duration<double>(Clock::now() - start).count();
        if (counts.reused != std::int64_t(package.items.size()))
            state.SkipWithError("not every row was reused");
    }
    state.counters["reuse_ms"] = 1e3 * ours / double(state.iterations());
    state.counters["read_ms"] = 1e3 * bare / double(state.iterations());
    state.counters["ratio"] = ours / bare;
}
BENCHMARK(BM_ReuseCheckAgainstSignatureRead)->Iterations(2)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
