// The embedding pass's reuse check over a package whose rows are all current (signatures read,
// each item's image source and fingerprint chosen, nothing embedded or written) against a bare
// read of the same signatures, alternated in one run. The embedding pass over generated 240-pixel
// JPEG thumbnails with the full-size image tower of random weights against the same number of
// bare forward passes on as many concurrent workers, and the label scan that follows it over the
// stored vectors against the pass, also alternated.
//
// PONDLARK_BENCH_REUSE_ITEMS (default 100000) items, each with its own thumbnail bytes;
// PONDLARK_BENCH_EMBED_ITEMS (default 1000) thumbnails for the embedding pass.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "database/CatalogBulkWriter.h"
#include "database/CatalogConnection.h"
#include "database/CatalogPaths.h"
#include "database/ParallelFor.h"
#include "platform/BundleResources.h"
#include "search/PackageSideRows.h"
#include "search/SemanticIndexPasses.h"
#include "search/SemanticLabelClassifier.h"
#include "search/SigLIP2Encoders.h"
#include "support/GeneratedPictures.h"
#include "support/RandomModelWeights.h"

#include <QGuiApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace {

using namespace pondlark;
using Clock = std::chrono::steady_clock;

// The reuse check's input: items and the package whose stored rows were computed from those same
// items. The folder is held here because QTemporaryDir deletes its directory when destroyed, and
// url points inside it.
struct ReusePackage {
    QTemporaryDir folder;
    QUrl url;
    std::vector<BrowserItem> items;
};

// Takes a positive count from the environment and falls back for anything else. atoi gives 0 for
// text that does not start with a number, so an unset variable, "abc", "0" and "-5" all yield the
// fallback, while "2500" yields 2500.
int environmentCount(const char *name, int fallback)
{
    const char *text = std::getenv(name);
    return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// Makes the package directory under folder and writes an empty document as its catalog, so side
// rows can be stored in it before it holds any items. The caller must keep folder alive for as
// long as it uses the returned URL.
QUrl emptyPackage(const QTemporaryDir &folder, const QString &name)
{
    const std::filesystem::path path = folder.filePath(name).toStdString();
    std::filesystem::create_directories(path);
    CatalogConnection::openQueue(CatalogPaths::databaseURL(path), [](const CatalogWriteHandle &catalog) {
        CatalogBulkWriter::writeAll(CatalogDocument{}, {}, 1700000000, catalog);
    });
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// Built on the first call and kept for the whole process, so repetitions share one package. The
// benchmark asks for it before its timed loop, which keeps the set-up out of the figures.
const ReusePackage &reusePackage()
{
    static const ReusePackage *package = [] {
        auto *result = new ReusePackage;
        const int count = environmentCount("PONDLARK_BENCH_REUSE_ITEMS", 100000);
        result->url = emptyPackage(result->folder, QStringLiteral("Reuse.plk"));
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

// Times two things in each iteration: reading the signatures alone, then the whole path of reading
// them, choosing candidates and matching each against its row. The second contains the first kind
// of work, so the ratio shows what the choosing and matching add.
void BM_ReuseCheckAgainstSignatureRead(benchmark::State &state)
{
    const ReusePackage &package = reusePackage();
    SemanticIndexPasses::EmbeddingWork work;
    work.packageURL = package.url;
    work.workerCount = 6;
    // A current row needs no encoding, so an empty vector is enough here. Were a row not reused,
    // the count checked after the pass would show it.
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
        // A single item that is not reused would mean the pass did other work than the one being
        // measured, so the run is reported as an error instead of as a time.
        if (counts.reused != std::int64_t(package.items.size()))
            state.SkipWithError("not every row was reused");
    }
    state.counters["reuse_ms"] = 1e3 * ours / double(state.iterations());
    state.counters["read_ms"] = 1e3 * bare / double(state.iterations());
    // Both totals cover the same iterations, so the count cancels out: 300 ms against 200 ms gives
    // 1.5.
    state.counters["ratio"] = ours / bare;
}
BENCHMARK(BM_ReuseCheckAgainstSignatureRead)
    ->Apply(bench::wholeProcess)
    ->Iterations(2)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

// What the embedding benchmark reads but does not change: one network shared by the pass and the
// bare runs, the thumbnails as items, and the vocabulary for the label scan.
struct EmbeddingFixture {
    QTemporaryDir folder;
    std::shared_ptr<const TransformerEncoder> network;
    std::vector<BrowserItem> items;
    std::shared_ptr<const SemanticLabelClassifier::Vocabulary> vocabulary;
};

// Built once for the process, as loading the tower and drawing the thumbnails would otherwise be
// repeated for each repetition. The packages written to are not part of it, because each round
// needs an empty one.
const EmbeddingFixture &embeddingFixture()
{
    static const EmbeddingFixture *fixture = [] {
        auto *result = new EmbeddingFixture;
        blasSelfCheckPasses();
        const QString weights = testing::writeRandomModelWeights(result->folder.filePath("image.safetensors"),
                                                                 SigLIP2ImageEncoder::modelConfig());
        result->network = std::make_shared<const TransformerEncoder>(ModelWeights::fromFile(weights),
                                                                     SigLIP2ImageEncoder::modelConfig());
        const int count = environmentCount("PONDLARK_BENCH_EMBED_ITEMS", 1000);
        for (int index = 0; index < count; ++index) {
            BrowserItem item;
            item.id = Uuid::random();
            item.thumbnailData = testing::generatedThumbnailJPEG(index);
            result->items.push_back(std::move(item));
        }
        // The installed words with random unit prompts: the scan's cost does not depend on them.
        const std::optional<QUrl> words =
            BundleResources::url(QLatin1String(SemanticLabelClassifier::vocabularyResourceName), QStringLiteral("txt"));
        QFile file(words ? words->toLocalFile() : QString());
        file.open(QIODevice::ReadOnly);
        auto vocabulary = std::make_shared<SemanticLabelClassifier::Vocabulary>();
        vocabulary->words = SemanticLabelClassifier::parseVocabulary(file.readAll());
        // A fixed seed gives the same prompts on each run with the same standard library.
        std::mt19937 random(7);
        std::normal_distribution<float> normal;
        for (std::size_t word = 0; word < vocabulary->words.size(); ++word) {
            std::vector<float> prompt(SemanticImageIndexer::dims);
            for (float &value : prompt)
                value = normal(random);
            // Prompts are appended in the order of the words, so promptVectors[i] belongs to
            // words[i] and both lists have the same length.
            vocabulary->promptVectors.push_back(l2Normalized(std::move(prompt)));
        }
        vocabulary->logitScale = 112;
        vocabulary->logitBias = -16.5f;
        result->vocabulary = vocabulary;
        return result;
    }();
    return *fixture;
}

// W workers: the pass into an empty package and the label scan over its rows, against W
// concurrent bare forward passes over as many images; alternated, a new package each time.
void BM_EmbeddingPassAgainstForward(benchmark::State &state)
{
    const EmbeddingFixture &fixture = embeddingFixture();
    const int workers = int(state.range(0));
    // The encoder wraps the very network that the bare passes run, so the two sides differ in the
    // work around the forward pass and not in the weights.
    const auto encoder = std::make_shared<const SigLIP2ImageEncoder>(fixture.network);
    const std::vector<float> pixels(std::size_t(3) * 224 * 224, 0.1f);
    const SemanticIndexPasses::PassStore store = SemanticIndexPasses::PassStore::package();
    std::vector<Uuid> itemIDs;
    for (const BrowserItem &item : fixture.items)
        itemIDs.push_back(item.id);
    double pass = 0, bare = 0, labels = 0;
    int round = 0;
    for (auto _ : state) {
        // A fresh package each round: in a package already filled, the second round would find
        // current rows and reuse them instead of embedding. It is made before either clock starts.
        QTemporaryDir folder;
        const QUrl url = emptyPackage(folder, QStringLiteral("Embed%1.plk").arg(round));
        const auto runBare = [&] {
            const auto start = Clock::now();
            parallelFor(fixture.items.size(), unsigned(workers),
                        [&](std::size_t) { benchmark::DoNotOptimize(fixture.network->runImage(pixels)); });
            bare += std::chrono::duration<double>(Clock::now() - start).count();
        };
        // Odd rounds run the bare passes first and even rounds run them last. With two iterations
        // each order occurs once, so a machine that slows down or warms up does not always favour
        // the same side.
        if (round % 2 == 1)
            runBare();
        // The clock starts before the signatures are read, so the pass is charged for reading them
        // and choosing candidates as well as for embedding and storing.
        auto start = Clock::now();
        SemanticIndexPasses::EmbeddingWork work;
        work.packageURL = url;
        work.workerCount = workers;
        work.encode = [encoder](const SemanticImageIndexer::EmbeddingInput &input) {
            return encoder->embed(input.url, input.data);
        };
        work.isCancelled = [] { return false; };
        work.store = store;
        const auto stored = SemanticIndexPasses::readSignatures(store, url);
        const auto candidates =
            SemanticIndexPasses::embeddingCandidates(fixture.items, SemanticIndexPasses::BuildReason::manual, stored);
        const SemanticIndexPasses::PassCounts counts = SemanticIndexPasses::embedCandidates(candidates, stored, work);
        pass += std::chrono::duration<double>(Clock::now() - start).count();
        // The package began empty, so every item has to be indexed; a lower count would make the
        // images per second too high.
        if (counts.indexed != std::int64_t(fixture.items.size()))
            state.SkipWithError("not every item was embedded");

        // The label scan is timed apart from the pass, and its time includes reading the vectors
        // back and persisting the labels.
        start = Clock::now();
        const auto classify = SemanticLabelClassifier::classifier(
            [](const SemanticImageIndexer::EmbeddingInput &) -> std::vector<float> {
                // The classifier is given an encoder that throws, so an item whose stored vector
                // is not found cannot be quietly embedded again and counted as scan time.
                throw std::runtime_error("the scan reads stored vectors only");
            },
            fixture.vocabulary, SemanticIndexPasses::readImageVectors(store, url, itemIDs));
        const SemanticLabelScanner::ScanResult scan = SemanticLabelScanner::scan(
            fixture.items, store.readLabels(itemIDs, url), workers, QThread::LowPriority, [] { return false; },
            [](std::int64_t, std::int64_t) {}, classify);
        SemanticIndexPasses::persistLabels(scan, url, QStringLiteral("Embed.plk"), store);
        labels += std::chrono::duration<double>(Clock::now() - start).count();
        if (scan.generatedCount != std::int64_t(fixture.items.size()))
            state.SkipWithError("not every item was classified from its row");
        if (round % 2 == 0)
            runBare();
        ++round;
    }
    const double images = double(fixture.items.size()) * double(state.iterations());
    state.counters["pass_images/s"] = images / pass;
    state.counters["bare_images/s"] = images / bare;
    // Both sides handle the same number of images, so bare time over pass time is the pass's rate
    // as a share of the bare rate: 45 s bare against 50 s gives 0.9.
    state.counters["ratio"] = bare / pass;
    // The scan's time is not part of pass, so this is relative to the pass and not a share of the
    // total: 2 s after a 50 s pass gives 0.04.
    state.counters["label_share"] = labels / pass;
}
BENCHMARK(BM_EmbeddingPassAgainstForward)
    ->Apply(bench::wholeProcess)
    ->Arg(6)
    ->ArgName("workers")
    ->Iterations(2)
    ->Repetitions(3)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // The pass prepares its image input with QPainter, which needs a GUI application.
    return pondlark::bench::runQtBenchmarks<QGuiApplication>(argc, argv);
}
