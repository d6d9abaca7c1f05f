// The transformer encoder's forward pass against a reference written from the architecture in
// Python, over a tiny model with random weights; weights that do not fit the network are refused.
#include "platform/TransformerEncoder.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace pondlark;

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
