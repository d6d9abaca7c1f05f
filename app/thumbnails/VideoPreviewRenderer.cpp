// The frame-time rule, the retry at the start of the film and the extension tile.
#include "thumbnails/VideoPreviewRenderer.h"

#include "platform/SecurityScopedBookmark.h"
#include "thumbnails/PreviewJPEG.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pondlark::VideoPreviewRenderer {

namespace {

using namespace std::chrono_literals;

// Decides whether a video path yields a decoded still or a drawn tile. The frameImage overload
// that takes Steps holds the whole decision; the others lead to it with steps over a single
// VideoFrameReader, and jpegData encodes the image that comes back. Control runs from the
// extension test through decodability and duration to the frame, with a second try at time 0. The
// stop callback is asked between steps and is not handed to them, so a wait under way is not cut
// short by it.
constexpr auto decodabilityTimeout = 3s;
constexpr auto durationTimeout = 3s;
constexpr auto frameTimeout = 8s;

QString lowerExtension(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

} // namespace

const QSet<QString> &videoExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v"),
                                          QStringLiteral("avi"), QStringLiteral("wmv")};
    return extensions;
}

const QSet<QString> &placeholderOnlyExtensions()
{
    // An entry here takes effect only if videoExtensions has it too, because frameImage tests that
    // set first.
    static const QSet<QString> extensions{QStringLiteral("wmv")};
    return extensions;
}

double frameTime(std::optional<double> duration)
{
    // The negated comparison also catches NaN, which joins zero, negative and infinite durations
    // at 0.5. Otherwise 4 seconds gives 0.4, and 60 seconds gives min(6, 1) = 1.
    if (!duration || !(*duration > 0) || !std::isfinite(*duration))
        return 0.5;
    return std::min(*duration * 0.1, 1.0);
}

FrameOutcome frameImage(const QString &path, int maxPixelSize, const std::function<bool()> *shouldStop,
                        const Steps &steps)
{
    // A null pointer means never stopped. A non-null one must point to a callable function, since
    // calling an empty std::function throws.
    const auto stopped = [&] { return shouldStop && (*shouldStop)(); };
    const QString extension = lowerExtension(path);
    if (!videoExtensions().contains(extension) || stopped())
        return FrameOutcome::noFrame();
    // As for other files that only get a tile, a file that is gone gets none, so that the
    // caller can tell it is missing.
    if (placeholderOnlyExtensions().contains(extension)) {
        if (!QFileInfo::exists(path))
            return FrameOutcome::noFrame();
        return FrameOutcome::ofImage(placeholderImage(path, maxPixelSize));
    }

    // Held until the function returns, so it spans the waits below.
    SecurityScopedBookmark::ScopedAccess access(path);
    // Only a definite undecodable verdict leads to the tile; other answers still try for a frame.
    // A missing file gets no tile here and goes on to the steps below.
    if (steps.decodability(decodabilityTimeout) == Decodability::undecodable && QFileInfo::exists(path))
        return FrameOutcome::ofImage(placeholderImage(path, maxPixelSize));
    if (stopped())
        return FrameOutcome::noFrame();

    const double seconds = frameTime(steps.duration(durationTimeout));
    FrameOutcome outcome = steps.frame(maxPixelSize, seconds, frameTimeout);
    if (outcome.kind != FrameOutcome::Kind::noFrame)
        return outcome;
    // The retry gets a full frame timeout of its own. It is skipped when the first try was already
    // at 0, as it would ask for the same frame again.
    if (seconds > 0 && !stopped())
        return steps.frame(maxPixelSize, 0, frameTimeout);
    return FrameOutcome::noFrame();
}

FrameOutcome frameImage(const QString &path, int maxPixelSize, const std::function<bool()> &shouldStop)
{
    VideoFrameReader reader(path);
    // The lambdas hold the reader by reference, so these steps must not outlive this call.
    const Steps steps{
        [&](std::chrono::milliseconds timeout) { return reader.decodability(timeout); },
        [&](std::chrono::milliseconds timeout) { return reader.duration(timeout); },
        [&](int size, double seconds, std::chrono::milliseconds timeout) {
            return reader.frame(size, seconds, timeout);
        },
    };
    // An empty function becomes a null pointer here, which keeps the stop test from calling it.
    return frameImage(path, maxPixelSize, shouldStop ? &shouldStop : nullptr, steps);
}

FrameOutcome frameImage(const QString &path, int maxPixelSize)
{
    return frameImage(path, maxPixelSize, std::function<bool()>());
}

std::optional<QByteArray> jpegData(const QString &path, int maxPixelSize, double quality)
{
    const FrameOutcome outcome = frameImage(path, maxPixelSize);
    if (outcome.kind != FrameOutcome::Kind::image)
        return std::nullopt;
    return previewJPEGData(outcome.image, quality);
}

double placeholderLabelPixelSize(int side)
{
    // The floor of 9 applies to sides up to 64: a side of 16 would give 2.24, while 480 gives
    // 67.2.
    return std::max(9.0, 0.14 * side);
}

QImage placeholderImage(const QString &path, int size)
{
    const int side = std::max(size, 16);
    QImage tile(side, side, QImage::Format_RGB32);
    tile.fill(QColor::fromRgbF(0.9f, 0.9f, 0.9f));
    const QString label = QFileInfo(path).suffix().toUpper();
    // A name without a suffix gets the plain grey square.
    if (label.isEmpty())
        return tile;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Pixel sizes are whole numbers in Qt; a point size through the tile's own resolution keeps
    // the fraction (67.2 at 480).
    font.setPointSizeF(placeholderLabelPixelSize(side) * 72.0 / tile.logicalDpiY());
    font.setWeight(QFont::DemiBold);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(0.62f, 0.62f, 0.62f));
    const QFontMetricsF metrics(font);
    const QSizeF text(metrics.horizontalAdvance(label), metrics.height());
    // A label wider than the tile gets a negative left offset, so it is cut equally on both sides.
    const QRectF box(QPointF((side - text.width()) * 0.5, (side - text.height()) * 0.5), text);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
    return tile;
}

} // namespace pondlark::VideoPreviewRenderer
