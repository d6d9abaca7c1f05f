// The transformer encoder's forward pass against references written from the published
// architectures in Python, over tiny models with random weights (the classifier's with a class
// token; both towers of search by meaning, F32 and F16), equal across workers and concurrent
// calls; weights that do not fit the network are refused.
#include "platform/TransformerEncoder.h"

#include "app/platform/ReferenceTransformers.h"
#include "database/ParallelFor.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#if defined(__SANITIZE_THREAD__)
// The references are written by a child process started while BLAS's and Qt's threads exist; the
// child only runs Python, so the workers started after it are safe.
extern "C" const char *__tsan_default_options()
{
    return "die_after_fork=0";
}
#endif

using namespace pondlark;
using namespace pondlark::reference;

TEST(TransformerEncoder, ClassifierLogitMatchesTheReference)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        GTEST_SKIP() << "Debian's python3 is not installed";
    QTemporaryDir folder;
    QProcess reference;
    reference.start(python, {QStringLiteral(PONDLARK_TEST_FIXTURES "/../app/platform/vision_transformer_reference.py"),
                             folder.path()});
    ASSERT_TRUE(reference.waitForFinished(60'000));
    ASSERT_EQ(reference.exitCode(), 0) << reference.readAllStandardError().toStdString();

    ModelWeights weights = ModelWeights::fromFile(folder.filePath("model.safetensors"));
    const TransformerEncoder::Config config =
        TransformerEncoder::imageConfigFromWeights(weights, TransformerEncoder::Activation::erfGELU);
    EXPECT_EQ(config.imageSize, 32);
    EXPECT_EQ(config.depth, 2);
    EXPECT_EQ(config.heads, 2);
    const TransformerEncoder network(std::move(weights), config);
    QFile input(folder.filePath("input.bin"));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    const QByteArray bytes = input.readAll();
    std::vector<float> pixels(std::size_t(bytes.size()) / sizeof(float));
    std::memcpy(pixels.data(), bytes.constData(), std::size_t(bytes.size()));
    QFile expectedFile(folder.filePath("logit.txt"));
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly));
    const double expected = expectedFile.readAll().toDouble();

    const std::vector<float> logit = network.runImage(pixels);
    ASSERT_EQ(logit.size(), 1u);
    EXPECT_LE(std::abs(double(logit[0]) - expected), 1e-4 * std::abs(expected)) << logit[0] << " vs " << expected;

    pixels.pop_back();
    EXPECT_THROW(network.runImage(pixels), ModelRuntimeError);
}

TEST(TransformerEncoder, RefusesWeightsOfAnotherShape)
{
    // A patch embedding alone: no position embedding, so no grid to derive.
    const char header[] = R"({"patch_embed.proj.weight":{"dtype":"F32","shape":[1,1,1,1],"data_offsets":[0,4]}})";
    QByteArray bytes(8, '\0');
    const std::uint64_t size = sizeof(header) - 1;
    std::memcpy(bytes.data(), &size, 8);
    bytes += QByteArray(header, qsizetype(size)) + QByteArray(4, '\0');
    EXPECT_THROW(TransformerEncoder::imageConfigFromWeights(ModelWeights::fromBytes(bytes),
                                                           TransformerEncoder::Activation::erfGELU),
                 ModelRuntimeError);
}

TEST_F(ReferenceModels, BothTowersAgreeWithTheReference)
{
    const auto pixels = readValues<float>(file(QStringLiteral("image.in")));
    const auto ids = readValues<std::int64_t>(file(QStringLiteral("text.in")));
    for (const auto &[suffix, tolerance] :
         {std::pair{QStringLiteral("f32"), 1e-4}, std::pair{QStringLiteral("f16"), 2e-3}}) {
        SCOPED_TRACE(suffix.toStdString());
        const auto image = network("image-" + suffix + ".safetensors", TransformerEncoder::Input::imagePatches);
        expectClose(image->runImage(pixels), readValues<double>(file("image-" + suffix + ".out")), tolerance);
        const auto text = network("text-" + suffix + ".safetensors", TransformerEncoder::Input::textTokens);
        expectClose(text->runText(ids), readValues<double>(file("text-" + suffix + ".out")), tolerance);
    }
}

TEST_F(ReferenceModels, WorkersAndConcurrentCallsGiveEqualVectors)
{
    const auto pixels = readValues<float>(file(QStringLiteral("image.in")));
    const auto ids = readValues<std::int64_t>(file(QStringLiteral("text.in")));
    const auto text = network(QStringLiteral("text-f16.safetensors"), TransformerEncoder::Input::textTokens);
    const auto image = network(QStringLiteral("image-f32.safetensors"), TransformerEncoder::Input::imagePatches);
    const std::vector<float> alone = text->runText(ids, 1);
    EXPECT_EQ(text->runText(ids, 8), alone);
    TransformerEncoder::setClaimsWork(false);
    EXPECT_EQ(text->runText(ids, 3), alone);
    TransformerEncoder::setClaimsWork(true);
    const std::vector<float> single = image->runImage(pixels);
    // Images and split texts at once on the kit's workers, as an index build and a search do.
    std::vector<std::vector<float>> concurrent(16);
    parallelFor(concurrent.size(), 8, [&](std::size_t index) {
        concurrent[index] = index % 2 ? image->runImage(pixels) : text->runText(ids, 2);
    });
    for (std::size_t index = 0; index < concurrent.size(); ++index)
        EXPECT_EQ(concurrent[index], index % 2 ? single : alone) << index;
}
