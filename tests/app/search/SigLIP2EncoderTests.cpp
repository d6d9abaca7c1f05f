// The encoders over tiny random towers (a converted checkpoint runs as the reference, unit length,
// an output of another size), the image input without a model, and what missing or damaged
// model files leave behind.
#include "search/SigLIP2Encoders.h"

#include "diagnostics/ApplicationLog.h"
#include "platform/BundleResources.h"
#include "search/SemanticTextEncoder.h"

#include "app/platform/ReferenceTransformers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace pondlark;
using namespace pondlark::reference;

// The converter's output is checked three ways: the image network, the text network and the
// tokenizer file. The fixture supplies the checkpoint, the inputs and the expected outputs, and
// the converter writes into the fixture folder's models directory, from which the later steps
// load.
TEST_F(ReferenceModels, ConvertedCheckpointRunsAsTheReference)
{
    // The same weights under the published checkpoint's names, through the converter.
    QProcess converter;
    converter.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(PONDLARK_TEST_FIXTURES "/../../scripts/convert-models"), QStringLiteral("siglip2"),
                     file(QStringLiteral("checkpoint.safetensors")), file(QStringLiteral("tokenizer.json")),
                     file(QStringLiteral("models")), QStringLiteral("--dtype"), QStringLiteral("f32")});
    // This also returns false if the interpreter could not be started. Both checks are assertions
    // because everything below reads files the converter has to have written.
    ASSERT_TRUE(converter.waitForFinished(120'000));
    ASSERT_EQ(converter.exitCode(), 0) << converter.readAllStandardError().toStdString();
    expectClose(network(QStringLiteral("models/SigLIP2ImageModel.safetensors"), TransformerEncoder::Input::imagePatches)
                    ->runImage(readValues<float>(file(QStringLiteral("image.in")))),
                readValues<double>(file(QStringLiteral("image-f32.out"))), 1e-4);
    // The token table is written in half precision.
    expectClose(network(QStringLiteral("models/SigLIP2TextModel.safetensors"), TransformerEncoder::Input::textTokens)
                    ->runText(readValues<std::int64_t>(file(QStringLiteral("text.in")))),
                readValues<double>(file(QStringLiteral("text-f32.out"))), 2e-3);

    // The search folder is the parent of models, not models itself. The override is process-wide,
    // so it is cleared before the assertion below: a failed assertion returns at once and would
    // otherwise leave later tests searching this folder.
    BundleResources::setSearchFoldersForTesting({folder_->path()});
    const auto tokenizer = SigLIP2TextTokenizer::loadFromBundle();
    BundleResources::setSearchFoldersForTesting({});
    ASSERT_TRUE(tokenizer);
    const auto ids = tokenizer->encodeForModel(QStringLiteral("a cat é")).inputIDs;
    // Compares the first seven ids and says nothing about the rest of the sequence. The iterator
    // arithmetic relies on there being at least seven.
    EXPECT_EQ(std::vector<std::int64_t>(ids.begin(), ids.begin() + 7), (std::vector<std::int64_t>{8, 12, 6, 4, 5, 1, 0}));
}

TEST_F(ReferenceModels, TextEmbeddingsHaveUnitLength)
{
    const auto text = network(QStringLiteral("text-f16.safetensors"), TransformerEncoder::Input::textTokens);
    // One token "a"; end 1, padding 2, unknown 3.
    const QByteArray tokenizerBytes("STOK\x01\0\0\0\0\0\0\0\x01\0\0\0\x02\0\0\0\x03\0\0\0\x01\0\0\0\x01\0a\0\0\0\0", 35);
    SigLIP2TextEncoder encoder(text, std::make_shared<const SigLIP2TextTokenizer>(SigLIP2TextTokenizer::parse(tokenizerBytes)), 4);
    const std::vector<float> vector = encoder.embedding(QStringLiteral("a a"));
    // Summed in double so that adding up many small squares does not eat into the 1e-5 tolerance.
    double sum = 0;
    for (const float value : vector)
        sum += double(value) * value;
    EXPECT_NEAR(sum, 1.0, 1e-5);
    // Exact comparison, with no tolerance: both entry points have to give the same floats for the
    // same text.
    EXPECT_EQ(encoder.encode(QStringLiteral("a a")), vector);
}

TEST_F(ReferenceModels, AnOutputOfAnotherSizeIsABadOutput)
{
    // The tiny image tower gives 32 values, not 768.
    const SigLIP2ImageEncoder encoder(network(QStringLiteral("image-f32.safetensors"), TransformerEncoder::Input::imagePatches));
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::gray);
    // A try block rather than EXPECT_THROW, because the kind carried by the error is checked too.
    // An encode that returns normally reaches ADD_FAILURE; an exception of another type escapes
    // and GoogleTest reports it as a failure.
    try {
        encoder.encode(image);
        ADD_FAILURE() << "encoded";
    } catch (const SigLIP2ImageEncoder::EncoderError &error) {
        EXPECT_EQ(error.kind(), SigLIP2ImageEncoder::EncoderError::Kind::badOutput);
    }
}

TEST(SigLIP2Normalization, UnitLengthExceptNearZero)
{
    // The length of (3, 4) is 5, which gives 0.6 and 0.8. A zero vector has no direction and must
    // come back unchanged; dividing by its length would fill it with NaN, which compares unequal
    // even to itself.
    const std::vector<float> scaled = l2Normalized({3, 4});
    EXPECT_FLOAT_EQ(scaled[0], 0.6f);
    EXPECT_FLOAT_EQ(scaled[1], 0.8f);
    EXPECT_EQ(l2Normalized(std::vector<float>(768, 0.0f)), std::vector<float>(768, 0.0f));
}

namespace {

// The value of one channel at one pixel of the pixel values.
float pixel(const std::vector<float> &values, int size, int channel, int x, int y)
{
    // Planes follow one another, rows within a plane. At size 224, channel 2, x 10, y 111 the
    // index is 2 * 50176 + 111 * 224 + 10 = 125226. Nothing is range-checked, so callers first
    // make sure of the vector's size or pass coordinates below size.
    return values[std::size_t(channel) * std::size_t(size * size) + std::size_t(y * size + x)];
}

// Builds a picture split down the middle. The default format has an alpha channel, which the
// transparency test needs; the JPEG test asks for an opaque one. With an odd width the extra
// column goes to the right colour.
QImage halves(int width, int height, QColor left, QColor right, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(width, height, format);
    image.fill(right);
    QPainter painter(&image);
    // Source mode replaces the pixels, alpha included. Under the default blending, painting a
    // fully transparent left colour would leave the right colour showing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, width / 2, height, left);
    return image;
}

} // namespace

TEST(SigLIP2ImageInput, PlanesStretchAndTransparency)
{
    // Channels in their own planes, scaled to [-1, 1]; a panorama is squeezed, not cropped.
    const auto panorama = SigLIP2ImageEncoder::makePixelValues(halves(4000, 1000, Qt::red, Qt::blue), 224);
    ASSERT_EQ(panorama.size(), std::size_t(3 * 224 * 224));
    // The top and bottom rows are included because bars added to keep the proportions would show
    // there. The colours meet at column 112, so columns 10 and 213 lie well away from any blending
    // at the seam. Full red becomes 1, -1, -1 across the three channels.
    for (const int y : {0, 111, 223}) {
        EXPECT_FLOAT_EQ(pixel(panorama, 224, 0, 10, y), 1.0f);
        EXPECT_FLOAT_EQ(pixel(panorama, 224, 2, 10, y), -1.0f);
        EXPECT_FLOAT_EQ(pixel(panorama, 224, 0, 213, y), -1.0f);
        EXPECT_FLOAT_EQ(pixel(panorama, 224, 2, 213, y), 1.0f);
        EXPECT_FLOAT_EQ(pixel(panorama, 224, 1, 10, y), -1.0f);
    }
    // A transparent half ends up black, whatever colour its transparent pixels carry.
    const auto transparent =
        SigLIP2ImageEncoder::makePixelValues(halves(100, 100, QColor(255, 255, 255, 0), Qt::white), 224);
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_FLOAT_EQ(pixel(transparent, 224, channel, 20, 100), -1.0f);
        EXPECT_FLOAT_EQ(pixel(transparent, 224, channel, 200, 100), 1.0f);
    }
}

TEST(SigLIP2ImageInput, DecodingAppliesOrientationAndRefusesWhatIsNoImage)
{
    // Left red, right blue, stored turned a quarter: upright, red is at the top.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // The turn is recorded as orientation metadata, so the decoder has to apply it: 600 by 400 as
    // stored becomes 400 by 600 upright.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(halves(600, 400, Qt::red, Qt::blue, QImage::Format_RGB32)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("turned.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(buffer.data());
    // Closing flushes the file before the decoder opens it by path.
    file.close();
    const QImage image = SigLIP2ImageEncoder::decodeThumbnail(QUrl::fromLocalFile(path), std::nullopt);
    EXPECT_EQ(image.height(), 448);
    // 400 * 448 / 600 is 298.67, so either way of rounding passes.
    EXPECT_NEAR(image.width(), 299, 1);
    const auto values = SigLIP2ImageEncoder::makePixelValues(image, 224);
    // JPEG is lossy, so the colours are tested against thresholds rather than exact values.
    EXPECT_GT(pixel(values, 224, 0, 112, 10), 0.9f);
    EXPECT_LT(pixel(values, 224, 0, 112, 213), -0.9f);
    // The same picture handed over as bytes instead of a URL has to come out at the same size.
    EXPECT_EQ(SigLIP2ImageEncoder::decodeThumbnail(std::nullopt, buffer.data()).size(), image.size());

    // No source at all, bytes that are no image, and a file that does not exist: all three must
    // end in the same error. The first pair is spelled out because the element type is deduced
    // from it; the braced ones after it cannot supply one.
    for (const auto &[url, bytes] : {std::pair<std::optional<QUrl>, std::optional<QByteArray>>{std::nullopt, std::nullopt},
                                     {std::nullopt, QByteArray("not an image")},
                                     {QUrl::fromLocalFile(folder.filePath(QStringLiteral("absent.jpg"))), std::nullopt}}) {
        try {
            SigLIP2ImageEncoder::decodeThumbnail(url, bytes);
            ADD_FAILURE() << "decoded";
        } catch (const SigLIP2ImageEncoder::EncoderError &error) {
            EXPECT_EQ(error.kind(), SigLIP2ImageEncoder::EncoderError::Kind::imageDecodeFailed);
            EXPECT_STREQ(error.what(), "Could not decode the image for semantic embedding");
        }
    }
}

// Gives each test an empty models directory as the place where bundled files are looked up, and
// removes that override afterwards so it does not reach other tests.
class InstalledModelFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("models")));
        BundleResources::setSearchFoldersForTesting({folder.path()});
    }
    void TearDown() override { BundleResources::setSearchFoldersForTesting({}); }

    // Opening for writing truncates, so a second call with the same name replaces the file. The
    // file closes on return, which puts the bytes in place before a load. A failed assertion here
    // leaves this helper, not the calling test.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(folder.filePath(QStringLiteral("models/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Gives an empty string when the log cannot be opened. The fixture does not clear the log, so
    // it may hold lines from earlier loads.
    static QString log()
    {
        QFile file(indexingLogURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir folder;
};

TEST_F(InstalledModelFiles, NoFilesMeansNoEncoders)
{
    EXPECT_FALSE(SemanticTextEncoderSource::installed()->isBundled());
    EXPECT_EQ(SemanticTextEncoderSource::installed()->load(), nullptr);
    EXPECT_FALSE(SigLIP2ImageEncoder::isBundled());
    EXPECT_EQ(SigLIP2ImageEncoder::loadFromBundle(), nullptr);
}

TEST_F(InstalledModelFiles, TextModelWithoutTokenizerOrWithADamagedOne)
{
    write(QStringLiteral("SigLIP2TextModel.safetensors"), QByteArray(64, '\0'));
    // Weights alone do not count as bundled; the tokenizer has to be there as well.
    EXPECT_FALSE(SigLIP2TextEncoder::isBundled());
    EXPECT_EQ(SigLIP2TextEncoder::loadFromBundle(), nullptr);

    write(QStringLiteral("siglip2_tokenizer.bin"), QByteArray("STOK\x02\0\0\0", 8));
    // Being bundled is about the files being present, not about their contents: the same files
    // then fail to load, and the reason goes to the log.
    EXPECT_TRUE(SemanticTextEncoderSource::installed()->isBundled());
    EXPECT_EQ(SemanticTextEncoderSource::installed()->load(), nullptr);
    EXPECT_TRUE(log().contains(QStringLiteral("ERROR semantic-model file=\"siglip2_tokenizer.bin\" "
                                              "siglip2_tokenizer.bin is malformed: unsupported version 2")));
}

TEST_F(InstalledModelFiles, DamagedWeightsLeaveTheEncoderAbsentWithOneErrorLine)
{
    // A header size far beyond the file.
    QByteArray damaged(16, '\0');
    // The file starts with the header length as a 64-bit little-endian number, so a 1 in byte 5
    // means 2^40 bytes, in a file of 16.
    damaged[5] = 1;
    write(QStringLiteral("SigLIP2ImageModel.safetensors"), damaged);
    // Remembers where the log ends, so that the count below covers just the lines this load adds.
    const qsizetype logged = log().size();
    EXPECT_TRUE(SigLIP2ImageEncoder::isBundled());
    EXPECT_EQ(SigLIP2ImageEncoder::loadFromBundle(), nullptr);
    EXPECT_EQ(log().mid(logged).count(QStringLiteral("ERROR semantic-model file=\"SigLIP2ImageModel.safetensors\" Model weights are "
                                         "damaged: the header is longer than allowed or than the file")),
              1);
    // Well-formed weights of another network: refused by their shapes.
    write(QStringLiteral("SigLIP2ImageModel.safetensors"),
          QByteArray("\x02\0\0\0\0\0\0\0{}", 10));
    // The header is now valid JSON of the stated two bytes but names no tensors, so loading gets
    // past the header check and stops at the first missing weights.
    EXPECT_EQ(SigLIP2ImageEncoder::loadFromBundle(), nullptr);
    EXPECT_TRUE(log().contains(QStringLiteral("file=\"SigLIP2ImageModel.safetensors\" Model weights lack")));
}

TEST(SigLIP2InstalledWeights, EncodeWhenInstalled)
{
    // Only with converted weights installed beside the program or in the source tree.
    const auto image = SigLIP2ImageEncoder::loadFromBundle();
    const auto text = SigLIP2TextEncoder::loadFromBundle();
    if (!image || !text)
        GTEST_SKIP() << "no converted weights are installed";
    QImage red(300, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    const std::vector<float> picture = image->encode(red);
    // An assertion, because this size bounds the loop that indexes the text vector below.
    ASSERT_EQ(picture.size(), 768u);
    // The dot product of the picture and a phrase. The picture is the same for both phrases, so
    // the results can be ranked against each other.
    const auto match = [&](const QString &phrase) {
        const std::vector<float> vector = text->embedding(phrase);
        float sum = 0;
        for (std::size_t index = 0; index < picture.size(); ++index)
            sum += picture[index] * vector[index];
        return sum;
    };
    // Tests the order of the two scores, not their values, which keeps the check independent of
    // how high the scores of a given set of weights run.
    EXPECT_GT(match(QStringLiteral("a red image")), match(QStringLiteral("a photo of a dog")));
}
