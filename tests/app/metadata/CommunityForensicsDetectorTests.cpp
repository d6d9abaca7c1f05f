// The classifier's geometry and normalisation, transparent pixels, the network's output checks and
// the model line it adds to an assessment.
#include "metadata/CommunityForensicsDetector.h"
#include "platform/SHA256.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace pondlark;
using Detector = CommunityForensicsDetector;
using Kind = AIOriginAssessment::Kind;
using Status = AIOriginAssessment::ValidationStatus;

namespace {

// Number of values in one colour plane, 147,456. The network input holds its three channels one
// after another, so channel c of a pixel is found at c * plane + row * 384 + column.
constexpr int plane = 384 * 384;

// Expected input value for an 8-bit channel value: scaled to 0..1, then shifted and divided by the
// detector's own per-channel constants. A test built on this checks how the constants are applied,
// not their values.
float normalised(int value, int channel)
{
    return (float(value) / 255.0f - Detector::mean[std::size_t(channel)]) /
           Detector::standardDeviation[std::size_t(channel)];
}

} // namespace

// Each expected geometry reads as resized width, resized height, crop left, crop top. The shorter
// side becomes 440 and the 384 x 384 crop is centred: 1000 x 500 becomes 880 x 440, with offsets
// (880 - 384) / 2 = 248 and (440 - 384) / 2 = 28.
TEST(CommunityForensicsDetector, GeometryOfResizeAndCrop)
{
    struct Case {
        int width, height;
        Detector::Geometry geometry;
    };
    const Case cases[] = {
        {1000, 500, {880, 440, 248, 28}},
        {2048, 2048, {440, 440, 28, 28}},
        {300, 200, {660, 440, 138, 28}}, // enlarged
        {440, 1000, {440, 1000, 28, 308}},
    };
    for (const Case &testCase : cases)
        EXPECT_EQ(Detector::geometry(testCase.width, testCase.height), testCase.geometry) << testCase.width;
    // A reduction by 4.65 averages a window about 9 pixels wide; enlarging reads neighbours only.
    EXPECT_EQ(Detector::sourceWindow(0, 28, 2048, 440), std::make_pair(127, 137));
    // Offset 138 and width 660 come from the 300 x 200 case above. Output column 0 is resized
    // column 138, whose centre falls near source column 138.5 * 300 / 660 = 62.95, so at most
    // three source pixels are needed.
    const auto [first, last] = Detector::sourceWindow(0, 138, 300, 660);
    EXPECT_LE(last - first, 3);
}

TEST(CommunityForensicsDetector, NormalisationAndTransparentPixels)
{
    // 440 x 440: no resampling, so each output pixel is its source pixel.
    QImage image(440, 440, QImage::Format_RGBA8888);
    // The format is not premultiplied, so the transparent pixel set below still carries white in
    // its colour channels. Only the conversion to network input can turn it into zeros.
    image.fill(QColor(255, 128, 0, 255));
    image.setPixelColor(28, 28, QColor(255, 255, 255, 0)); // output (0, 0)
    image.setPixelColor(29, 28, QColor(10, 20, 30, 255));  // output (0, 1)
    const std::vector<float> input = Detector::makeInput(image);
    // An assertion rather than an expectation, because the indexing below would run past the end
    // of a shorter vector.
    ASSERT_EQ(input.size(), std::size_t(3 * plane));
    struct Case {
        std::size_t index;
        int channel;
        int value;
    };
    // The index counts pixels row by row inside one plane. The last case is the bottom right
    // output pixel, 383 * 384 + 383 = 147,455, which is source pixel (411, 411) and still has the
    // fill's green of 128.
    const Case cases[] = {
        {0, 0, 0}, {0, 1, 0}, {0, 2, 0}, // transparent: premultiplied to nothing
        {1, 0, 10}, {1, 1, 20}, {1, 2, 30},
        {2, 0, 255}, {2, 1, 128}, {2, 2, 0},
        {383 * 384 + 383, 1, 128},
    };
    for (const Case &testCase : cases)
        EXPECT_FLOAT_EQ(input[std::size_t(testCase.channel) * plane + testCase.index],
                        normalised(testCase.value, testCase.channel))
            << testCase.index << " " << testCase.channel;

    // A uniform image stays uniform through any reduction.
    QImage large(2048, 1024, QImage::Format_RGB32);
    // This holds only if the weights of each averaging window add up to one; otherwise the flat
    // colour would come out brighter or darker. One value is taken from the first row of the red
    // plane and one from the last row of the blue plane.
    large.fill(QColor(40, 80, 120));
    const std::vector<float> reduced = Detector::makeInput(large);
    EXPECT_FLOAT_EQ(reduced[5], normalised(40, 0));
    EXPECT_FLOAT_EQ(reduced[2 * plane + 383 * 384], normalised(120, 2));
}

TEST(CommunityForensicsDetector, PredictionChecksTheNetworksOutput)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("image.png");
    QImage image(500, 450, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(path));
    const QUrl url = QUrl::fromLocalFile(path);

    // The network is passed in as a function, so no model is needed. A raw output of 0 is the
    // sigmoid's midpoint, which makes the expected probability exactly 0.5.
    const Detector zero([](const std::vector<float> &input) {
        EXPECT_EQ(input.size(), std::size_t(3 * plane));
        return std::vector<float>{0.0f};
    });
    const Detector::Result result = zero.predict(url);
    EXPECT_EQ(result.probability, 0.5f);
    EXPECT_EQ(result.detectorVersion, QLatin1String(Detector::detectorVersion));
    // The fingerprint is the hash of the file's bytes, not of the decoded pixels.
    EXPECT_EQ(result.sourceFingerprint, regularFileSHA256(path)->sha256Hex);

    // Returns the message of a DetectorError, or a null string when predict succeeds. Any other
    // exception type leaves the lambda and fails the test, so errors thrown by the network must
    // arrive here already converted.
    const auto failure = [&](const Detector &detector, const QUrl &file) {
        try {
            detector.predict(file);
        } catch (const Detector::DetectorError &error) {
            return error.errorDescription();
        }
        return QString();
    };
    EXPECT_EQ(failure(Detector([](const std::vector<float> &) { return std::vector<float>{1, 2}; }), url),
              "The Community Forensics model returned an unexpected output.");
    EXPECT_EQ(failure(Detector([](const std::vector<float> &) -> std::vector<float> {
                          throw std::runtime_error("out of memory");
                      }),
                      url),
              "Community Forensics inference failed: out of memory");
    const QString notImage = folder.filePath("notes.png");
    // The temporary QFile creates an empty file and closes it at the end of the statement. The
    // name promises a PNG, but there are no bytes to decode.
    QFile(notImage).open(QIODevice::WriteOnly);
    EXPECT_EQ(failure(zero, QUrl::fromLocalFile(notImage)), "The selected original could not be decoded as an image.");

    // No weights are bundled: no detector, and nothing is loaded.
    EXPECT_FALSE(Detector::isModelAvailable());
    EXPECT_FALSE(Detector::fromBundle());
}

TEST(CommunityForensicsDetector, UpdatedAssessmentAddsOnlyAModelLine)
{
    // The score and probability belong together: sigmoid(1.5) = 1 / (1 + e^-1.5), about 0.817574.
    // Both appear in the evidence line with six decimals.
    const Detector::Result result{1.5f, 0.817574f, "new", Detector::detectorVersion};
    const std::string line =
        "Community Forensics 384 experimental score 1.500000 (sigmoid 0.817574); uncalibrated, no automatic "
        "origin label";

    // Without an earlier assessment the result starts from version 1 and an unknown kind. The
    // score alone must not set a kind or a validation status.
    const AIOriginAssessment fresh = Detector::updatedAssessment(std::nullopt, result);
    EXPECT_EQ(fresh.version, 1);
    EXPECT_EQ(fresh.kind, Kind::unknown);
    EXPECT_EQ(fresh.sourceFingerprint, "new");
    EXPECT_EQ(fresh.detectorVersion, Detector::detectorVersion);
    EXPECT_EQ(fresh.evidence.model, std::vector<std::string>{line});
    EXPECT_FALSE(fresh.validationStatus);

    // The stored fingerprint "old" differs from the result's "new", so the verified status, which
    // was about other bytes, is dropped. Kind, the user's override, version and signed evidence
    // carry over, and the new line goes after the earlier model line.
    AIOriginAssessment existing;
    existing.version = 2;
    existing.kind = Kind::generated;
    existing.manualOverride = Kind::nonAI;
    existing.validationStatus = Status::verified;
    existing.sourceFingerprint = "old";
    existing.evidence.signedEvidence = {"signed line"};
    existing.evidence.model = {"earlier score"};
    const AIOriginAssessment other = Detector::updatedAssessment(existing, result);
    EXPECT_FALSE(other.validationStatus); // other bytes
    EXPECT_EQ(other.kind, Kind::generated);
    EXPECT_EQ(other.manualOverride, Kind::nonAI);
    EXPECT_EQ(other.version, 2);
    EXPECT_EQ(other.evidence.signedEvidence, std::vector<std::string>{"signed line"});
    EXPECT_EQ(other.evidence.model, (std::vector<std::string>{"earlier score", line}));

    // With matching fingerprints the status still describes the same bytes and is kept.
    existing.sourceFingerprint = "new";
    EXPECT_EQ(Detector::updatedAssessment(existing, result).validationStatus, Status::verified);
}
