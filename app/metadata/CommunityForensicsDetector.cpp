// The classifier's input and its line in an assessment.
#include "metadata/CommunityForensicsDetector.h"

#include "metadata/AIOriginAssessmentRules.h"
#include "platform/BundleResources.h"
#include "platform/ImageThumbnailSource.h"
#include "platform/SHA256.h"
#include "platform/TransformerEncoder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace pondlark {

namespace {

using Kind = CommunityForensicsDetector::DetectorError::Kind;

// The filter's taps for one output index along one axis: first source index and weights.
struct Taps {
    // Index of the first source pixel the filter looks at; weights[i] belongs to source pixel
    // first + i.
    int first = 0;
    // The weights are not normalised: they need not add up to 1, so whoever applies them must
    // divide by their sum.
    std::vector<double> weights;
};

// Maps one output pixel straight back to the source pixels it draws on, so no resized picture is
// ever built. For sourceSize 800, resizedSize 400, offset 0 and outputIndex 0, scale is 2, centre
// 0.5 and support 2, which gives first 0 and the weights 0.75, 0.75, 0.25 and 0.
Taps taps(int outputIndex, int offset, int sourceSize, int resizedSize)
{
    const double scale = double(sourceSize) / double(resizedSize);
    // The halves line up pixel centres rather than pixel corners; without them the sampled picture
    // would shift against the source.
    const double centre = (double(offset + outputIndex) + 0.5) * scale - 0.5;
    // The support widens with the reduction, so a shrink averages what it covers.
    const double support = std::max(scale, 1.0);
    // At the borders the window is cut to pixels that exist, so an edge pixel gets fewer taps
    // instead of reading outside the image.
    const int first = std::max(0, int(std::floor(centre - support)));
    const int last = std::min(sourceSize - 1, int(std::ceil(centre + support)));
    Taps result{first, {}};
    // Rounding the window outwards can put a pixel beyond the support at either end; max turns its
    // negative weight into 0, and it stays in the list.
    for (int index = first; index <= last; ++index)
        result.weights.push_back(std::max(0.0, 1.0 - std::abs(double(index) - centre) / support));
    return result;
}

} // namespace

// Members are initialised in the order the class declares them, and errorDescription() reads kind_
// and message_, so both must be declared ahead of description_.
CommunityForensicsDetector::DetectorError::DetectorError(Kind kind, QString message)
    : kind_(kind), message_(std::move(message)), description_(errorDescription().toStdString())
{
}

QString CommunityForensicsDetector::DetectorError::errorDescription() const
{
    // Only predictionFailed shows message_; the other kinds have fixed texts. The switch has no
    // default, so a compiler can warn when a new kind is left out.
    switch (kind_) {
    case Kind::predictionFailed:
        return QStringLiteral("Community Forensics inference failed: ") + message_;
    case Kind::resourceMissing:
        return QStringLiteral("The optional Community Forensics 384 model is not bundled.");
    case Kind::decodeFailed:
        return QStringLiteral("The selected original could not be decoded as an image.");
    case Kind::badOutput:
        break;
    }
    return QStringLiteral("The Community Forensics model returned an unexpected output.");
}

std::optional<QUrl> CommunityForensicsDetector::modelURL()
{
    return BundleResources::url(QLatin1String(modelResourceName), QStringLiteral("safetensors"));
}

bool CommunityForensicsDetector::isModelAvailable()
{
    // Tells only that the file is found. fromBundle() can still throw when the weights do not load
    // or do not fit.
    return modelURL().has_value();
}

std::optional<CommunityForensicsDetector> CommunityForensicsDetector::fromBundle()
{
    const std::optional<QUrl> url = modelURL();
    if (!url)
        return std::nullopt;
    // Load errors pass through; weights for another input or output are refused here, not at
    // the first prediction.
    ModelWeights weights = ModelWeights::fromFile(url->toLocalFile());
    // The configuration is read from the weights here because they are moved into the network
    // further down.
    TransformerEncoder::Config config =
        TransformerEncoder::imageConfigFromWeights(weights, TransformerEncoder::Activation::erfGELU);
    // These three values match what makeInput() produces, three planes of cropSize x cropSize, and
    // the single value predict() accepts.
    if (config.channels != 3 || config.imageSize != cropSize || config.outputs != 1)
        throw ModelRuntimeError("The Community Forensics weights do not take a 384 x 384 image to one logit");
    auto network = std::make_shared<const TransformerEncoder>(std::move(weights), config);
    // The lambda holds a shared pointer, so the network lives as long as any copy of the callable,
    // and the copies share one set of weights.
    return CommunityForensicsDetector([network](const std::vector<float> &pixels) { return network->runImage(pixels); });
}

CommunityForensicsDetector::Geometry CommunityForensicsDetector::geometry(int width, int height)
{
    // Scales the shorter side to resizedShorterSide and keeps the proportions. Both sides must be
    // at least 1, or this divides by zero; makeInput() checks that first.
    const double scale = double(resizedShorterSide) / double(std::min(width, height));
    Geometry result;
    result.resizedWidth = int(std::round(double(width) * scale));
    result.resizedHeight = int(std::round(double(height) * scale));
    // Centres the crop. Integer division drops the half of an odd excess: 57 spare columns give an
    // offset of 28 and leave 29 on the right.
    result.offsetX = (result.resizedWidth - cropSize) / 2;
    result.offsetY = (result.resizedHeight - cropSize) / 2;
    return result;
}

std::pair<int, int> CommunityForensicsDetector::sourceWindow(int outputIndex, int offset, int sourceSize,
                                                             int resizedSize)
{
    const Taps window = taps(outputIndex, offset, sourceSize, resizedSize);
    // Both ends are inclusive, and pixels with weight 0 count too: the four weights 0.75, 0.75,
    // 0.25 and 0 starting at 0 give {0, 3}.
    return {window.first, window.first + int(window.weights.size()) - 1};
}

QImage CommunityForensicsDetector::decodeImage(const QUrl &fileURL)
{
    // The thumbnail source checks the file and the image's size before anything is decoded.
    const std::optional<ImageThumbnailSource> source =
        fileURL.isLocalFile() ? ImageThumbnailSource::fromFile(fileURL.toLocalFile()) : std::nullopt;
    // Stays empty for a URL that is not local or a source that was refused, so those cases end in
    // the same decodeFailed as a failed decode.
    std::optional<QImage> image;
    if (source)
        image = source->thumbnail(maximumDecodedSide, ImageThumbnailSource::Creation::fromImageAlways);
    if (!image || image->isNull())
        throw DetectorError(Kind::decodeFailed);
    return *image;
}

std::vector<float> CommunityForensicsDetector::makeInput(const QImage &image)
{
    // Premultiplied bytes in the order red, green, blue, alpha: a transparent pixel counts as 0.
    const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixels.isNull() || pixels.width() < 1 || pixels.height() < 1)
        throw DetectorError(Kind::decodeFailed);
    const int width = pixels.width();
    const int height = pixels.height();
    const Geometry shape = geometry(width, height);
    // The filter is separable, so the taps are worked out once per column and once per row, not
    // for each of the cropSize x cropSize pixels.
    std::vector<Taps> columns;
    std::vector<Taps> rows;
    for (int index = 0; index < cropSize; ++index) {
        columns.push_back(taps(index, shape.offsetX, width, shape.resizedWidth));
        rows.push_back(taps(index, shape.offsetY, height, shape.resizedHeight));
    }
    constexpr int plane = cropSize * cropSize;
    // Planar layout: all red values, then all green, then all blue, each plane row by row.
    std::vector<float> values(std::size_t(3) * plane);
    for (int j = 0; j < cropSize; ++j) {
        const Taps &row = rows[std::size_t(j)];
        for (int k = 0; k < cropSize; ++k) {
            const Taps &column = columns[std::size_t(k)];
            double sums[3] = {0, 0, 0};
            double weightSum = 0;
            for (std::size_t y = 0; y < row.weights.size(); ++y) {
                const uchar *line = pixels.constScanLine(row.first + int(y));
                for (std::size_t x = 0; x < column.weights.size(); ++x) {
                    const double weight = row.weights[y] * column.weights[x];
                    const uchar *pixel = line + std::size_t(column.first + int(x)) * 4;
                    sums[0] += weight * pixel[0];
                    sums[1] += weight * pixel[1];
                    sums[2] += weight * pixel[2];
                    // Dividing by this sum makes up for weights that do not add up to 1. If both
                    // axes sum to 1.75, weightSum is 3.0625, and an even area of 200 sums to
                    // 612.5, which comes back as 200.
                    weightSum += weight;
                }
            }
            for (int channel = 0; channel < 3; ++channel) {
                // Rounds to a whole 8-bit level before normalising, as if a resized byte image had
                // been stored: 127.6 becomes 128, then 128 / 255.
                const double value = std::clamp(std::round(sums[channel] / weightSum), 0.0, 255.0);
                values[std::size_t(channel) * plane + std::size_t(j) * cropSize + std::size_t(k)] =
                    (float(value) / 255.0f - mean[std::size_t(channel)]) / standardDeviation[std::size_t(channel)];
            }
        }
    }
    return values;
}

QString CommunityForensicsDetector::sourceFingerprint(const QUrl &fileURL)
{
    const std::optional<RegularFileDigest> digest =
        fileURL.isLocalFile() ? regularFileSHA256(fileURL.toLocalFile(), 1 << 20) : std::nullopt;
    if (!digest)
        throw std::runtime_error("The original could not be read to its end.");
    return digest->sha256Hex;
}

CommunityForensicsDetector::Result CommunityForensicsDetector::predict(const QUrl &fileURL) const
{
    // Outside the try block, so a decodeFailed keeps its own kind; only what the network throws is
    // turned into predictionFailed.
    const std::vector<float> input = makeInput(decodeImage(fileURL));
    std::vector<float> output;
    try {
        output = network_(input);
    } catch (const std::exception &error) {
        throw DetectorError(Kind::predictionFailed, QString::fromUtf8(error.what()));
    }
    if (output.size() != 1)
        throw DetectorError(Kind::badOutput);
    Result result;
    result.logit = output.front();
    // The sigmoid: logit 0 gives 0.5 and logit 2 about 0.881. For a very negative logit exp
    // overflows to infinity and the result is 0, not NaN.
    result.probability = 1.0f / (1.0f + std::exp(-result.logit));
    // Comes after inference, so a file that fails to decode or classify is not hashed. A failed
    // read throws std::runtime_error here, not a DetectorError.
    result.sourceFingerprint = sourceFingerprint(fileURL);
    result.detectorVersion = QLatin1String(detectorVersion);
    return result;
}

AIOriginAssessment CommunityForensicsDetector::updatedAssessment(const std::optional<AIOriginAssessment> &existing,
                                                                 const Result &result)
{
    // With no earlier assessment the start is version 1 of kind unknown, without fingerprint,
    // status or override.
    const AIOriginAssessment start = existing.value_or(makeAIOriginAssessment(
        1, std::nullopt, std::nullopt, std::nullopt, AIOriginAssessment::Kind::unknown, std::nullopt, {}));
    // Written without the user's locale, so the line reads the same everywhere.
    const QString line = QStringLiteral("Community Forensics 384 experimental score %1 (sigmoid %2); "
                                        "uncalibrated, no automatic origin label")
                             .arg(QString::number(double(result.logit), 'f', 6),
                                  QString::number(double(result.probability), 'f', 6));
    const std::string fingerprint = result.sourceFingerprint.toStdString();
    // A verified status belongs to the bytes it was computed from.
    const bool otherBytes = start.sourceFingerprint && *start.sourceFingerprint != fingerprint;
    // The score enters only as a model evidence line. Kind and manual override are carried over
    // from start unchanged, so even a high score sets no verdict.
    AIOriginAssessment::Evidence added;
    added.model = {line.toStdString()};
    // Fingerprint and detector version are replaced by those of this result. The validation status
    // is dropped only if start names a different fingerprint; a start without one keeps its
    // status.
    return makeAIOriginAssessment(start.version.value_or(1), fingerprint, result.detectorVersion.toStdString(),
                                  otherBytes ? std::nullopt : start.validationStatus, start.kind, start.manualOverride,
                                  mergedOnto(added, start.evidence));
}

} // namespace pondlark
