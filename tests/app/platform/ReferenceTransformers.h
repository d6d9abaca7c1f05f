// The tiny random image and text towers that tests/app/platform/siglip2_reference.py writes
// with its NumPy reference outputs, shared by the tests of the runtime and of the encoders.
#pragma once

#include "platform/TransformerEncoder.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace pondlark::reference {

// The file is taken as raw values in this machine's own byte order, so T must be a type that can
// be filled by memcpy. The division drops trailing bytes that do not make up a whole value: 10
// bytes read as float give 2 values. A file that cannot be opened is recorded as a failure and
// yields an empty vector, and the test runs on.
template <class T> inline std::vector<T> readValues(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    std::vector<T> values(std::size_t(bytes.size()) / sizeof(T));
    std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(T));
    return values;
}

// These shapes must agree with the weights loaded beside them. An image of 32 with patches of 8
// makes 4 x 4 = 16 patches, and a width of 32 over 4 heads leaves 8 per head. Fields not set here
// keep the defaults of Config.
inline TransformerEncoder::Config tinyConfig(TransformerEncoder::Input input)
{
    TransformerEncoder::Config config;
    config.input = input;
    config.activation = TransformerEncoder::Activation::tanhGELU;
    config.width = 32;
    config.depth = 2;
    config.heads = 4;
    config.mlpWidth = 64;
    if (input == TransformerEncoder::Input::imagePatches) {
        config.pooling = TransformerEncoder::Pooling::attentionProbe;
        config.channels = 3;
        config.imageSize = 32;
        config.patchSize = 8;
    } else {
        config.pooling = TransformerEncoder::Pooling::lastPosition;
        config.vocabulary = 50;
        config.sequenceLength = 64;
        config.outputs = 768;
    }
    return config;
}

// Written once for each test program by the reference script.
class ReferenceModels : public ::testing::Test {
protected:
    // GoogleTest runs this once before the first test of a suite. The outcome is stored, not
    // asserted, so that SetUp can report it for the test at hand.
    static void SetUpTestSuite()
    {
        folder_ = new QTemporaryDir;
        QProcess reference;
        reference.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(PONDLARK_TEST_FIXTURES "/../app/platform/siglip2_reference.py"), folder_->path()});
        // Allows two minutes. The exit code is looked at only once the script has finished.
        ready_ = reference.waitForFinished(120'000) && reference.exitCode() == 0;
        failure_ = reference.readAllStandardError().toStdString();
    }
    // Deleting the QTemporaryDir also removes the folder with the models in it.
    static void TearDownTestSuite() { delete folder_; }

    void SetUp() override
    {
        // Has to come before the check of ready_: without the interpreter the script never
        // started, ready_ is false, and the tests would fail where they should be skipped.
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            GTEST_SKIP() << "Debian's python3 is not installed";
        ASSERT_TRUE(ready_) << failure_;
    }

    static QString file(const QString &name) { return folder_->filePath(name); }
    // The same input selects both the kept names and the shape, so the two cannot disagree. A text
    // tower names its token table; an image tower passes an empty set.
    static std::shared_ptr<const TransformerEncoder> network(const QString &name, TransformerEncoder::Input input)
    {
        std::set<std::string, std::less<>> kept;
        if (input == TransformerEncoder::Input::textTokens)
            kept.insert(TransformerEncoder::tokenTableName);
        return std::make_shared<const TransformerEncoder>(ModelWeights::fromFile(file(name), kept), tinyConfig(input));
    }

    static inline QTemporaryDir *folder_ = nullptr;
    static inline bool ready_ = false;
    static inline std::string failure_;
};

// The tolerance is relative to the largest magnitude in the reference, so values near zero are not
// held to their own tiny size. With a reference of {0.001, -2} and a tolerance of 0.01, either
// value may be off by 0.02. An all-zero reference demands exact equality, and a NaN fails. The
// lengths are compared first because the loop indexes both vectors.
inline void expectClose(const std::vector<float> &ours, const std::vector<double> &reference, double tolerance)
{
    ASSERT_EQ(ours.size(), reference.size());
    double largest = 0;
    for (const double value : reference)
        largest = std::max(largest, std::abs(value));
    for (std::size_t index = 0; index < ours.size(); ++index)
        ASSERT_LE(std::abs(double(ours[index]) - reference[index]), tolerance * largest)
            << index << ": " << ours[index] << " vs " << reference[index];
}

} // namespace pondlark::reference
