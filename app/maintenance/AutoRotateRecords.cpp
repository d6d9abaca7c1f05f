// The texts of the records and the one picture-turning helper both the loader and the detectors use.
#include "maintenance/AutoRotateRecords.h"

#include <QPainter>

#include <cmath>

namespace pondlark {

// These names appear in the log and are what fromRawValue matches, so changing one alters both.
// The return after the switch serves a value outside the enumeration.
QString AutoRotateDetectorKinds::rawValue(AutoRotateDetectorKind kind)
{
    switch (kind) {
    case AutoRotateDetectorKind::exif:
        return QStringLiteral("exif");
    case AutoRotateDetectorKind::vision:
        return QStringLiteral("vision");
    case AutoRotateDetectorKind::siglip:
        return QStringLiteral("siglip");
    }
    return {};
}

// The match is exact and case-sensitive: "exif" is found, while the display name "EXIF" gives
// none.
std::optional<AutoRotateDetectorKind> AutoRotateDetectorKinds::fromRawValue(const QString &text)
{
    for (const AutoRotateDetectorKind kind : allCases) {
        if (rawValue(kind) == text)
            return kind;
    }
    return std::nullopt;
}

// The vision detector judges by faces and by text, so its kind alone does not say which one
// decided; readText settles that and is ignored for the other kinds.
QString AutoRotateDetectorKinds::displayName(AutoRotateDetectorKind kind, bool readText)
{
    switch (kind) {
    case AutoRotateDetectorKind::exif:
        return QStringLiteral("EXIF");
    case AutoRotateDetectorKind::vision:
        return readText ? QStringLiteral("Text") : QStringLiteral("Faces");
    case AutoRotateDetectorKind::siglip:
        return QStringLiteral("Image content");
    }
    return {};
}

// The locale is fixed so that counts read alike on every system: 12345 becomes 12,345 even where
// the desktop uses another separator. The log lines do not use it and keep plain digits.
const QLocale &autoRotateCountFormatter()
{
    static const QLocale formatter(QLocale::English, QLocale::UnitedStates);
    return formatter;
}

QString autoRotateCountText(std::int64_t count)
{
    const QString text = autoRotateCountFormatter().toString(qlonglong(count));
    return text.isEmpty() ? QString::number(count) : text;
}

double AutoRotateThresholds::of(AutoRotateDetectorKind kind) const
{
    switch (kind) {
    case AutoRotateDetectorKind::exif:
        return exif;
    case AutoRotateDetectorKind::vision:
        return vision;
    case AutoRotateDetectorKind::siglip:
        return siglip;
    }
    return minimumConfidence;
}

// The delta is normalised first, so -90 and 270 both read as a left turn. Anything that does not
// come to 90, 180 or 270 reads as no change.
QString AutoRotateProposal::actionText() const
{
    switch (normalizedAutoRotation(rotationDelta)) {
    case 90:
        return QStringLiteral("Rotate right 90°");
    case 180:
        return QStringLiteral("Rotate 180°");
    case 270:
        return QStringLiteral("Rotate left 90°");
    default:
        return QStringLiteral("No change");
    }
}

// Rounding is to whole percents, so 0.875 shows as 88% and 0.996 as 100%, though it is short of
// certain.
QString AutoRotateProposal::confidenceText() const
{
    // std::round rounds halves away from zero.
    return QString::number(std::int64_t(std::round(confidence * 100.0))) + QLatin1Char('%');
}

QString AutoRotateSkipReason::text() const
{
    switch (kind) {
    case Kind::previewTooSmall:
        return QStringLiteral("original missing and preview too small (%1×%2)").arg(width).arg(height);
    case Kind::notAStillImage:
        return QStringLiteral("not a still image");
    case Kind::noPixelSource:
        return QStringLiteral("no preview or original to analyze");
    case Kind::decodeFailed:
        return QStringLiteral("image could not be decoded");
    }
    return {};
}

QString AutoRotateProgress::text() const
{
    switch (kind) {
    case Kind::preparing:
        return QStringLiteral("Preparing ") + autoRotateCountText(total) +
               (total == 1 ? QStringLiteral(" image") : QStringLiteral(" images")) + QStringLiteral(" for analysis");
    case Kind::analyzing:
        return QStringLiteral("Analyzing ") + autoRotateCountText(processed) + QStringLiteral(" of ") +
               autoRotateCountText(total);
    case Kind::preparingReview:
        return QStringLiteral("Preparing review");
    }
    return {};
}

std::optional<AutoRotateStageResult> AutoRotateEXIFDetector::evaluate(const AutoRotateAnalysisInput &input) const
{
    // Orientation 1 is treated like a missing tag: it gives no verdict and leaves the question to
    // the other detectors.
    if (!input.exifOrientation || *input.exifOrientation < 2 || *input.exifOrientation > 8)
        return std::nullopt;
    if (input.exifAppliedByDecoder) {
        // The decoder has already turned the pixels, so the picture is upright as long as the
        // catalog adds nothing: delta 0 at full confidence. A catalog rotation or flip on top
        // makes the tag say nothing about what is shown, hence no verdict.
        if (normalizedAutoRotation(input.currentRotation) == 0 && !input.hasFlip)
            return AutoRotateStageResult{0, 1.0, kind_, std::nullopt};
        return std::nullopt;
    }
    // Here the pixels are still as stored, and the delta is the clockwise turn the tag asks for,
    // such as 90 for 6. Values 2, 4, 5 and 7 involve a mirror, which no rotation can produce, so
    // they give none.
    switch (*input.exifOrientation) {
    case 3:
        return AutoRotateStageResult{180, 1.0, kind_, std::nullopt};
    case 6:
        return AutoRotateStageResult{90, 1.0, kind_, std::nullopt};
    case 8:
        return AutoRotateStageResult{270, 1.0, kind_, std::nullopt};
    default:
        return std::nullopt;
    }
}

std::optional<QImage> renderRotatedCandidate(const QImage &image, std::int64_t rotation, bool flippedHorizontally,
                                             bool flippedVertically)
{
    const int turn = normalizedAutoRotation(rotation);
    // With nothing to draw the input is returned as it is, in its own pixel format. This comes
    // before the null test, so a null image with no turn or flip comes back null rather than as
    // none; the loader tests for that beforehand.
    if (turn == 0 && !flippedHorizontally && !flippedVertically)
        return image;
    if (image.isNull())
        return std::nullopt;
    const int width = image.width();
    const int height = image.height();
    const bool swaps = turn == 90 || turn == 270;
    // A quarter turn exchanges the sides: 800×600 at 90 needs a 600×800 canvas. Allocation can
    // fail, which leaves a null image and is reported as none.
    QImage canvas(swaps ? height : width, swaps ? width : height, QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull())
        return std::nullopt;
    // A new QImage has undefined contents, so it must be cleared before a picture with transparent
    // parts is drawn over it.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Qt's y axis points down, so a positive angle turns clockwise as displayed; the flips are
    // scaled in before the turn, in the picture's own axes.
    painter.translate(canvas.width() / 2.0, canvas.height() / 2.0);
    // Painter transformations act on a point in the reverse of the call order: centre on the
    // origin, flip, turn, move to the canvas centre. For 800×600 at 90, corner (0,0) goes to
    // (-400,-300), then (300,-400), then (600,0), the top right of the canvas.
    painter.rotate(turn);
    painter.scale(flippedHorizontally ? -1 : 1, flippedVertically ? -1 : 1);
    painter.translate(-width / 2.0, -height / 2.0);
    painter.drawImage(QPointF(0, 0), image);
    // The painter would otherwise stay active until after the return value is made from canvas, so
    // painting is ended explicitly first.
    painter.end();
    return canvas;
}

} // namespace pondlark
