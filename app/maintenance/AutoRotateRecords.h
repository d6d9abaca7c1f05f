// What Auto-Rotate works with: the items it analyses, what a detector sees and answers, the
// outcome of a scan, its progress, and the one formatter of the counts its texts show. Rotations
// are catalog rotations, whole degrees clockwise; no media file is ever touched.
#pragma once

#include "records/Uuid.h"

#include <QByteArray>
#include <QImage>
#include <QLocale>
#include <QString>
#include <QUrl>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pondlark {

enum class AutoRotateDetectorKind { exif, vision, siglip };

namespace AutoRotateDetectorKinds {
inline constexpr std::array<AutoRotateDetectorKind, 3> allCases{
    AutoRotateDetectorKind::exif, AutoRotateDetectorKind::vision, AutoRotateDetectorKind::siglip};
// "exif", "vision", "siglip".
QString rawValue(AutoRotateDetectorKind kind);
std::optional<AutoRotateDetectorKind> fromRawValue(const QString &text);
// The judge the review names: "EXIF", "Faces" (or "Text", when the faces found nothing and the
// words decided), "Image content".
QString displayName(AutoRotateDetectorKind kind, bool readText = false);
} // namespace AutoRotateDetectorKinds

// A rotation in 0...359: the remainder, plus 360 when negative.
inline int normalizedAutoRotation(std::int64_t degrees)
{
    const auto remainder = int(degrees % 360);
    return remainder < 0 ? remainder + 360 : remainder;
}

// The one formatter of counts in the feature's texts: grouped as 1,234 in every locale.
const QLocale &autoRotateCountFormatter();
QString autoRotateCountText(std::int64_t count);

struct AutoRotateTarget {
    Uuid itemID;
    QString title;
    // The item's rotation when the run starts, as stored (not normalised).
    std::int64_t currentRotation = 0;
    bool hasFlip = false;
    bool operator==(const AutoRotateTarget &) const = default;
};

struct AutoRotateAnalysisInput {
    Uuid itemID;
    std::int64_t currentRotation = 0;
    bool hasFlip = false;
    // The item as the catalog displays it, at most 1024 pixels on its longer side.
    std::optional<QImage> image;
    // Of the media file, when the image was read from it; absent for a preview.
    std::optional<int> exifOrientation;
    // Whether the decoder already turned the pixels by exifOrientation.
    bool exifAppliedByDecoder = true;
    std::vector<int> candidateRotations{0, 90, 180, 270};
};

struct AutoRotateStageResult {
    // Clockwise degrees to add to the item's rotation; 0 means it already displays upright.
    int rotationNeeded = 0;
    double confidence = 0;
    AutoRotateDetectorKind detector = AutoRotateDetectorKind::exif;
    // The rotations the detector could not tell apart, for the detectors after it.
    std::optional<std::vector<int>> narrowedCandidates;
    // The faces and text detector decided by the words it read, not by faces.
    bool readText = false;
    bool operator==(const AutoRotateStageResult &) const = default;
};

struct AutoRotateThresholds {
    double exif = 1.0;
    double vision = 0.75;
    double siglip = 0.75;
    double minimumConfidence = 0.75;
    double of(AutoRotateDetectorKind kind) const;
};

struct AutoRotateProposal {
    Uuid itemID;
    QString title;
    std::int64_t currentRotation = 0;
    int rotationDelta = 0;
    double confidence = 0;
    AutoRotateDetectorKind detector = AutoRotateDetectorKind::exif;
    // Decided by recognised text rather than faces.
    bool readText = false;
    bool operator==(const AutoRotateProposal &) const = default;

    // The judge as the review's Detected by column names it.
    QString judgeText() const { return AutoRotateDetectorKinds::displayName(detector, readText); }

    // "Rotate right 90°", "Rotate 180°", "Rotate left 90°" or "No change".
    QString actionText() const;
    // The whole percentage, halves away from zero: "88%".
    QString confidenceText() const;
};

struct AutoRotateSkipReason {
    enum class Kind { previewTooSmall, notAStillImage, noPixelSource, decodeFailed };
    Kind kind = Kind::decodeFailed;
    // The preview's pixel size, for previewTooSmall.
    int width = 0;
    int height = 0;
    bool operator==(const AutoRotateSkipReason &) const = default;

    static AutoRotateSkipReason previewTooSmall(int width, int height) { return {Kind::previewTooSmall, width, height}; }
    static AutoRotateSkipReason notAStillImage() { return {Kind::notAStillImage, 0, 0}; }
    static AutoRotateSkipReason noPixelSource() { return {Kind::noPixelSource, 0, 0}; }
    static AutoRotateSkipReason decodeFailed() { return {Kind::decodeFailed, 0, 0}; }
    // What the review and the log say of it.
    QString text() const;
};

struct AutoRotateSkip {
    Uuid itemID;
    QString title;
    AutoRotateSkipReason reason;
    bool operator==(const AutoRotateSkip &) const = default;
};

struct AutoRotateScanResult {
    std::vector<AutoRotateProposal> proposals;
    std::int64_t alreadyUprightCount = 0;
    std::int64_t undecidedCount = 0;
    std::vector<AutoRotateSkip> skipped;
    bool wasCancelled = false;
    std::map<AutoRotateDetectorKind, std::int64_t> decidedByDetector;
    bool operator==(const AutoRotateScanResult &) const = default;

    static AutoRotateScanResult cancelledEmpty()
    {
        AutoRotateScanResult result;
        result.wasCancelled = true;
        return result;
    }
};

struct AutoRotateProgress {
    enum class Kind { preparing, analyzing, preparingReview };
    Kind kind = Kind::preparing;
    std::int64_t processed = 0;
    std::int64_t total = 0;
    bool operator==(const AutoRotateProgress &) const = default;

    static AutoRotateProgress preparing(std::int64_t total) { return {Kind::preparing, 0, total}; }
    static AutoRotateProgress analyzing(std::int64_t processed, std::int64_t total)
    {
        return {Kind::analyzing, processed, total};
    }
    static AutoRotateProgress preparingReview() { return {Kind::preparingReview, 0, 0}; }
    // The status text of the progress: "Analyzing 3 of 10".
    QString text() const;
};

// Every detector of the chain. One detector object serves every job of a scan, so evaluate must
// be safe to call from several worker threads at once. Answering none, or throwing, abstains.
class AutoRotateDetecting {
public:
    virtual ~AutoRotateDetecting() = default;
    virtual AutoRotateDetectorKind kind() const = 0;
    // A detector that chooses among rotations considers only the input's candidateRotations.
    virtual std::optional<AutoRotateStageResult> evaluate(const AutoRotateAnalysisInput &input) const = 0;
};

using AutoRotateDetectorChain = std::vector<std::shared_ptr<const AutoRotateDetecting>>;

// The file's own orientation: upright when the decoder turned the pixels as the camera recorded
// and the catalog has not changed them.
class AutoRotateEXIFDetector final : public AutoRotateDetecting {
public:
    explicit AutoRotateEXIFDetector(AutoRotateDetectorKind kind = AutoRotateDetectorKind::exif) : kind_(kind) {}
    AutoRotateDetectorKind kind() const override { return kind_; }
    std::optional<AutoRotateStageResult> evaluate(const AutoRotateAnalysisInput &input) const override;

private:
    AutoRotateDetectorKind kind_;
};

// The one drawing of a picture turned clockwise by rotation degrees (any whole number, taken
// into 0...359) with the flips applied in the picture's own axes first. The picture itself when
// there is nothing to turn or flip; none when the canvas cannot be made.
std::optional<QImage> renderRotatedCandidate(const QImage &image, std::int64_t rotation,
                                             bool flippedHorizontally = false, bool flippedVertically = false);

} // namespace pondlark
