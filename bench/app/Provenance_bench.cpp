// Provenance readers against their targets, each with a reference measured in the same run: the
// parser on a typical generated PNG's texts and on hostile ones; the content fingerprint of 1 GiB
// against OpenSSL's SHA-256 of as many bytes in memory, alternated; the quick fingerprint of
// warm files; one run of the C2PA verifier with a double that exits at once.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "database/ParallelFor.h"
#include "metadata/AIProvenanceParser.h"
#include "metadata/C2PAProvenanceService.h"
#include "platform/SHA256.h"
#include "platform/TransformerEncoder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cblas.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <random>
#include <vector>

namespace {

using namespace pondlark;
using Clock = std::chrono::steady_clock;

// Two texts as a generator leaves them in a PNG: a settings block of a few lines and an XMP
// packet. The packet carries its source type in the opening element and is then padded with
// repeated keywords to just over 10,000 characters, so most of its text holds nothing about the
// origin.
std::vector<AIProvenanceParser::Payload> typicalPNG()
{
    const QString parameters = QStringLiteral(
        "masterpiece, a lighthouse on a cliff at dusk, volumetric light, highly detailed\n"
        "Negative prompt: blurry, lowres, watermark\n"
        "Steps: 30, Sampler: DPM++ 2M Karras, CFG scale: 7, Seed: 1234567890, Size: 768x512, "
        "Model hash: 6ce0161689, Model: v1-5-pruned-emaonly, Version: v1.7.0");
    QString xmp = QStringLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description "
                                 "Iptc4xmpExt:DigitalSourceType=\"http://cv.iptc.org/newscodes/digitalsourcetype/"
                                 "trainedAlgorithmicMedia\">");
    while (xmp.size() < 10'000)
        xmp += QStringLiteral("<dc:subject><rdf:Bag><rdf:li>lighthouse</rdf:li></rdf:Bag></dc:subject>\n");
    xmp += QStringLiteral("</rdf:Description></rdf:RDF></x:xmpmeta>");
    return {{"PNG/tEXt/parameters", parameters}, {"PNG/iTXt/XML:com.adobe.xmp", xmp}};
}

void BM_ParserTypicalGeneratedPNG(benchmark::State &state)
{
    const auto payloads = typicalPNG();
    for (auto _ : state)
        benchmark::DoNotOptimize(AIProvenanceParser::parseObservations(payloads, QStringLiteral("00042-1234.png")));
    // One iteration parses the texts of one file, so the rate of iterations is files per second.
    state.counters["files/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParserTypicalGeneratedPNG)->Apply(bench::wholeProcess);

// Four payloads of 1 MiB built to make each scan work hardest, the 4 MiB budget in full.
void BM_ParserAdversarialFile(benchmark::State &state)
{
    // 32,000 tags of 31 characters, 992,000 in all, opened and not closed. A scan that ran from
    // each opening to the end of the text in search of a closing bracket would cover about 16
    // billion characters.
    const QString openTags = QStringLiteral("<Iptc4xmpExt:DigitalSourceType ").repeated(32'000).left(1'000'000);
    // After the two keys come 330,000 groups of comma, no-break space and space: separators and
    // white space with no value between them.
    const QString settings = QStringLiteral("Steps: Seed:") + QStringLiteral(",\u00A0 ").repeated(330'000);
    // A run of 28,000 markers of 36 characters, 1,008,000 in all, so a possible match begins again
    // every 36 characters.
    const QString openAI = QStringLiteral("OpenAI--ImageGeneration--generation-").repeated(28'000);
    // This one tests depth rather than length: 1000 arrays inside one another in just 2,000
    // characters.
    QString graph = QStringLiteral("[").repeated(1000) + QStringLiteral("]").repeated(1000);
    QStringList wide;
    // The joined nodes come to about 4 million characters; the cut at 1,040,000 below leaves some
    // 15,700 of them.
    for (int index = 0; index < 60'000; ++index)
        wide.append(QStringLiteral(R"({"seed":%1,"class_type":"CLIPTextEncode","inputs":{"text":"p"}})").arg(index));
    const std::vector<AIProvenanceParser::Payload> payloads{
        {"a/Comment", openTags}, {"b/parameters", settings.left(1'000'000)}, {"c/Comment", openAI},
        {"d/prompt", ("[" + wide.join(',') + "]").left(1'040'000) + "]"}, {"e/workflow", graph}};
    for (auto _ : state)
        benchmark::DoNotOptimize(AIProvenanceParser::parseObservations(payloads, std::nullopt));
}
BENCHMARK(BM_ParserAdversarialFile)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);

// Alternates the file's fingerprint with SHA-256 of a 64 MiB buffer hashed 16 times.
void BM_ContentFingerprintAgainstSHA256(benchmark::State &state)
{
    constexpr qint64 block = 64 * 1024 * 1024;
    constexpr int blocks = 16;
    QTemporaryDir folder;
    const QString path = folder.filePath("gib.bin");
    std::vector<char> bytes(block);
    // The fixed seed gives the same bytes in every run.
    std::mt19937_64 random(3);
    std::generate(bytes.begin(), bytes.end(), [&] { return char(random()); });
    {
        // The inner scope closes the file, and so flushes it, before anything reads it back. Its
        // 16 copies of the buffer make 1 GiB, the same bytes the memory side hashes.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        for (int index = 0; index < blocks; ++index)
            file.write(bytes.data(), block);
    }
    // Warm the page cache: the target is about hashing, not the disk.
    C2PAProvenanceService::contentFingerprint(QUrl::fromLocalFile(path));
    std::vector<double> fileSeconds;
    std::vector<double> memorySeconds;
    SHA256Context context;
    for (auto _ : state) {
        // Each side is timed by hand, because the library's own time covers both together. Running
        // them back to back in one round exposes both to the same machine load.
        auto start = Clock::now();
        benchmark::DoNotOptimize(C2PAProvenanceService::contentFingerprint(QUrl::fromLocalFile(path)));
        fileSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        for (int index = 0; index < blocks; ++index)
            context.update(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(context.finish());
        memorySeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    // 64 MiB × 16 is 1 GiB, so this comes to 1.0 and follows the constants if they change.
    const double gib = double(block) * blocks / double(1 << 30);
    state.counters["file_GiB/s"] = gib / fileSeconds.back();
    state.counters["memory_GiB/s"] = gib / memorySeconds.back();
    // The file's rate as a share of the memory rate: 0.50 s in memory against 0.55 s for the file
    // gives 0.91, and 1.0 means reading the file costs nothing extra.
    state.counters["ratio"] = memorySeconds.back() / fileSeconds.back();
}
// With one iteration, the last entries read by the counters are the sole ones. Each repetition
// calls the function anew, writing the file again, and the library sums up the five results.
BENCHMARK(BM_ContentFingerprintAgainstSHA256)
    ->Apply(bench::wholeProcess)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kSecond);

void BM_QuickFingerprintWarm(benchmark::State &state)
{
    QTemporaryDir folder;
    std::vector<QUrl> files;
    // At 300 KiB a file is larger than the 128 KiB that get hashed, so the fingerprint covers a
    // part of it.
    const QByteArray bytes(300 * 1024, 'q');
    for (int index = 0; index < 1000; ++index) {
        const QString path = folder.filePath(QStringLiteral("IMG_%1.JPG").arg(index));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(bytes);
        files.push_back(QUrl::fromLocalFile(path));
    }
    // An untimed pass over all files brings what the fingerprint reads into the page cache.
    for (const QUrl &url : files)
        C2PAProvenanceService::provenanceQuickFingerprint(url);
    // The ceiling of one core: SHA-256 of the 128 KiB a fingerprint hashes, in memory.
    SHA256Context context;
    const auto start = Clock::now();
    for (std::size_t index = 0; index < files.size(); ++index) {
        // The same context serves all 1000 hashes, so this relies on finish() leaving it ready for
        // the next one.
        context.update(bytes.constData(), 128 * 1024);
        benchmark::DoNotOptimize(context.finish());
    }
    const double hashSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The ceiling above is measured on one thread whatever this is, so with 4 workers compare the
    // rate with four times the ceiling.
    const auto workers = unsigned(state.range(0));
    for (auto _ : state) {
        // The refresh and the import fingerprint from several workers at once.
        parallelFor(files.size(), workers, [&](std::size_t index) {
            benchmark::DoNotOptimize(C2PAProvenanceService::provenanceQuickFingerprint(files[index]));
        });
    }
    // An iteration covers all 1000 files, hence the product; the library divides it by the
    // measured time.
    state.counters["files/s"] =
        benchmark::Counter(double(state.iterations()) * double(files.size()), benchmark::Counter::kIsRate);
    state.counters["sha256_ceiling_files/s_per_core"] = double(files.size()) / hashSeconds;
}
BENCHMARK(BM_QuickFingerprintWarm)
    ->Apply(bench::wholeProcess)
    ->Arg(1)
    ->Arg(4)
    ->ArgName("workers")
    ->Unit(benchmark::kMillisecond);

// Measures what one verification costs around the tool itself: the double is a shell script that
// exits with 0 without reading its arguments.
void BM_VerifierRunImmediateExit(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString tool = folder.filePath("c2patool");
    {
        // The scope closes the script before it is run, since Linux refuses to execute a file
        // still open for writing. The owner needs read permission as well, because the shell has
        // to read the script.
        QFile file(tool);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write("#!/bin/sh\nexit 0\n");
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QString asset = folder.filePath("asset.jpg");
    QFile file(asset);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    // Four bytes that are no real image will do, as the double does not open the asset; hashing it
    // costs next to nothing.
    file.write("jpeg");
    file.close();
    C2PAProvenanceService service;
    service.verifierPath = tool;
    service.temporaryFolder = folder.path();
    // The second row passes settings of its own, leaving out the settings file every run writes.
    if (state.range(0) == 1)
        service.settingsPath = asset;
    // Declared before the loop and destroyed after it, so its lifetime spans all the verifier
    // runs.
    const bench::ChildrenCPU verifier(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(service.verify(QUrl::fromLocalFile(asset)));
}
BENCHMARK(BM_VerifierRunImmediateExit)
    ->Apply(bench::wholeProcess)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("given_settings")
    ->Unit(benchmark::kMillisecond);

// Weights of the classifier's shape (ViT-S/16 at 384: width 384, 6 heads, MLP 1536), random, with
// `depth` blocks, as a safetensors file in memory.
QByteArray classifierWeights(int depth)
{
    // The head count is stored as metadata because the shapes cannot tell it: the attention matrix
    // is 1152 × 384 for any number of heads.
    QJsonObject header{{"__metadata__", QJsonObject{{"num_heads", "6"}}}};
    QByteArray data;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-0.05f, 0.05f);
    // Appends one tensor of random floats and enters its type, shape and byte range in the header.
    // Ranges count from the start of the data, not of the file.
    const auto add = [&](const QString &name, std::vector<qint64> shape) {
        qint64 count = 1;
        QJsonArray dimensions;
        for (qint64 extent : shape) {
            count *= extent;
            dimensions.append(double(extent));
        }
        std::vector<float> values(static_cast<std::size_t>(count));
        std::generate(values.begin(), values.end(), [&] { return uniform(random); });
        // Must come before the append, since the current size of the data is the tensor's start.
        // The first weight, 384 × 3 × 16 × 16 floats, gets 0 to 1179648, and its bias follows up
        // to 1181184.
        header.insert(name, QJsonObject{{"dtype", "F32"}, {"shape", dimensions},
                                        {"data_offsets", QJsonArray{double(data.size()), double(data.size() + count * 4)}}});
        data.append(reinterpret_cast<const char *>(values.data()), qsizetype(count * 4));
    };
    const qint64 d = 384, m = 1536;
    add("patch_embed.proj.weight", {d, 3, 16, 16});
    add("patch_embed.proj.bias", {d});
    add("cls_token", {1, 1, d});
    // A 384-pixel side holds 24 patches of 16, so there are 24 × 24 = 576 patches and one class
    // token.
    add("pos_embed", {1, 577, d});
    for (int index = 0; index < depth; ++index) {
        const QString prefix = QStringLiteral("blocks.%1.").arg(index);
        for (const char *norm : {"norm1", "norm2"}) {
            add(prefix + norm + ".weight", {d});
            add(prefix + norm + ".bias", {d});
        }
        // One matrix yields query, key and value together, hence three times the width. Shapes are
        // given as outputs by inputs.
        add(prefix + "attn.qkv.weight", {3 * d, d});
        add(prefix + "attn.qkv.bias", {3 * d});
        add(prefix + "attn.proj.weight", {d, d});
        add(prefix + "attn.proj.bias", {d});
        add(prefix + "mlp.fc1.weight", {m, d});
        add(prefix + "mlp.fc1.bias", {m});
        add(prefix + "mlp.fc2.weight", {d, m});
        add(prefix + "mlp.fc2.bias", {d});
    }
    add("norm.weight", {d});
    add("norm.bias", {d});
    add("head.weight", {1, d});
    add("head.bias", {1});
    const QByteArray json = QJsonDocument(header).toJson(QJsonDocument::Compact);
    QByteArray bytes(8, '\0');
    const quint64 size = quint64(json.size());
    // The file begins with the length of the JSON header as 8 little-endian bytes, which copying
    // the integer gives on a little-endian machine. The tensor data starts right after the header.
    std::memcpy(bytes.data(), &size, 8);
    return bytes + json + data;
}

// The same matrix products one forward makes, alone, on buffers of their sizes.
void forwardGEMMs(int depth)
{
    const int tokens = 577, d = 384, m = 1536, heads = 6, headWidth = 64;
    // Sized for the largest operand of the products below and reused by all of them: the left side
    // and the result need at most 577 × 1536 floats, and the right side fits well within 1536 ×
    // 1536.
    static std::vector<float> a(std::size_t(tokens) * m, 0.01f), b(std::size_t(m) * m, 0.01f),
        c(std::size_t(tokens) * m);
    // Multiplies rows × inner by inner × columns. A transposed right side is stored as columns ×
    // inner, so its row stride is inner; otherwise it is columns. The factor 0 for the result
    // means old contents of c are overwritten, not added to.
    const auto gemm = [&](CBLAS_TRANSPOSE transposeB, int rows, int columns, int inner) {
        cblas_sgemm(CblasRowMajor, CblasNoTrans, transposeB, rows, columns, inner, 1.0f, a.data(), inner, b.data(),
                    transposeB == CblasTrans ? inner : columns, 0.0f, c.data(), columns);
    };
    // The patch embedding as one product: each of the 576 patches has 3 × 16 × 16 = 768 values.
    // The class token is not part of it, so there is one row fewer than in the blocks.
    gemm(CblasTrans, 576, d, 768);
    for (int layer = 0; layer < depth; ++layer) {
        gemm(CblasTrans, tokens, 3 * d, d);
        for (int head = 0; head < heads; ++head) {
            // Per head, the first product makes the 577 × 577 scores from queries and keys of
            // width 384 / 6 = 64; the second applies them to the values.
            gemm(CblasTrans, tokens, tokens, headWidth);
            gemm(CblasNoTrans, tokens, headWidth, tokens);
        }
        // Joins the heads again at full width; the two products after it widen to 1536 and return
        // to 384.
        gemm(CblasTrans, tokens, d, d);
        gemm(CblasTrans, tokens, m, d);
        gemm(CblasTrans, tokens, d, m);
    }
}

// Alternates one forward with its matrix products alone; the ratio is the share of the GEMMs'
// rate the whole forward keeps.
void BM_ClassifierForwardAgainstGEMMs(benchmark::State &state)
{
    const int depth = int(state.range(0));
    ModelWeights weights = ModelWeights::fromBytes(classifierWeights(depth));
    // The configuration has to be read before the next statement moves the weights into the
    // network.
    TransformerEncoder::Config config =
        TransformerEncoder::imageConfigFromWeights(weights, TransformerEncoder::Activation::erfGELU);
    const TransformerEncoder network(std::move(weights), config);
    // Three channels of 384 × 384, matching the 577 positions in the generated weights.
    std::vector<float> pixels(std::size_t(3) * 384 * 384, 0.1f);
    double forwardSeconds = 0;
    double gemmSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(network.runImage(pixels));
        forwardSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        forwardGEMMs(depth);
        gemmSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Times are summed over the rounds and divided here, so these two are seconds per forward; the
    // ratio needs no division, as both sums cover the same rounds.
    state.counters["forward_s"] = forwardSeconds / double(state.iterations());
    state.counters["gemms_s"] = gemmSeconds / double(state.iterations());
    state.counters["ratio"] = gemmSeconds / forwardSeconds;
}
BENCHMARK(BM_ClassifierForwardAgainstGEMMs)
    ->Apply(bench::wholeProcess)
    ->Arg(2)
    ->ArgName("depth")
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kSecond);

} // namespace

// Nothing here draws widgets, so a QCoreApplication is enough.
int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
