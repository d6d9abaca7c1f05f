// Still images of video files for thumbnails and catalog previews: one frame near the start of
// the film, or a grey tile with the file's extension for files that cannot be decoded.
#pragma once

#include "platform/VideoFrameReader.h"

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace pondlark::VideoPreviewRenderer {

using Decodability = VideoDecodability;
using FrameOutcome = VideoFrameOutcome;

// Lower-cased: "mov", "mp4", "m4v", "avi", "wmv".
const QSet<QString> &videoExtensions();
// Extensions that are never decoded and always get the tile: "wmv".
const QSet<QString> &placeholderOnlyExtensions();

// Blocks for up to 3 + 3 + 8 + 8 seconds; never on the main thread. The tile counts as an image.
FrameOutcome frameImage(const QString &path, int maxPixelSize, const std::function<bool()> &shouldStop);
FrameOutcome frameImage(const QString &path, int maxPixelSize);

// JPEG of frameImage(path, maxPixelSize) at quality 0 to 1; none without an image.
std::optional<QByteArray> jpegData(const QString &path, int maxPixelSize, double quality);

// A square of at least 16 pixels, light grey, with the extension in upper case at its centre.
QImage placeholderImage(const QString &path, int size);
// The label's font size in pixels for a tile of that side.
double placeholderLabelPixelSize(int side);

// The time of the frame: a tenth of the duration, at most 1 second; 0.5 seconds when unknown.
double frameTime(std::optional<double> duration);

// The three waits on the video file, replaceable so that their outcomes can be chosen.
struct Steps {
    std::function<Decodability(std::chrono::milliseconds timeout)> decodability;
    std::function<std::optional<double>(std::chrono::milliseconds timeout)> duration;
    std::function<FrameOutcome(int maxPixelSize, double seconds, std::chrono::milliseconds timeout)> frame;
};

// frameImage over given steps; without shouldStop the stop tests are skipped.
FrameOutcome frameImage(const QString &path, int maxPixelSize, const std::function<bool()> *shouldStop,
                        const Steps &steps);

} // namespace pondlark::VideoPreviewRenderer
