// Turning files and bytes into thumbnail images by the file's kind, and turning the result by a
// request's rotation and flips.
#pragma once

#include "platform/ImageThumbnailSource.h"
#include "thumbnails/ThumbnailImageRequest.h"

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pondlark {

using ThumbnailCancellationTest = std::function<bool()>;

// Lower-cased: "psd", "psb"; they get the extension tile when no reader can decode them.
const QSet<QString> &photoshopDocumentExtensions();

// Lower-cased: "mp3", "m4a", "aif", "aiff", "wav", "flac".
const QSet<QString> &audioThumbnailExtensions();

// A thumbnail of any file by its kind: 3D models, still images and PDF documents (a RAW file's
// embedded preview first), the extension tile for Photoshop documents, vector artwork, video
// frames, then audio waveforms. Files of other kinds, and a cancelled test, give none.
std::optional<QImage> decodeFileThumbnail(const QString &path, int maxPixelSize,
                                          const ThumbnailCancellationTest &isCancelled);

std::optional<QImage> decodeThumbnailImage(const ImageThumbnailSource &source, int maxPixelSize,
                                           ImageThumbnailSource::Creation creation);

// Ranges come from the catalog, which may be hostile: one is read only when 0 ≤ lower < upper,
// the lower bound lies inside the file and the range, clamped to the file's end, holds at most
// this many bytes.
constexpr std::int64_t maximumThumbnailRangeBytes = 64 * 1024 * 1024;

// The bytes of the range, clamped to the end of the file; none when the range is refused, or the
// path is no regular file or cannot be read.
std::optional<QByteArray> readThumbnailByteRange(const QString &path, ThumbnailByteRange range);

// Mirrors first, then turns clockwise by rotationDegrees (taken modulo 360); right angles swap
// the canvas sides, other angles turn about the centre on an unchanged canvas, leaving the corners
// transparent on a canvas with alpha. The canvas is canvasFormat when given, else premultiplied
// ARGB for images with alpha and RGB32 for the rest. The image unchanged when the canvas cannot
// be made.
QImage applyThumbnailOrientation(int rotationDegrees, bool flipHorizontally, bool flipVertically,
                                 const QImage &image, std::optional<QImage::Format> canvasFormat = std::nullopt);

// JPEG at quality 0.84; none for a null image.
std::optional<QByteArray> encodeThumbnailJPEG(const QImage &image);

// By extension (audioThumbnailExtensions) or by the type registered for the extension.
bool isAudioFile(const QString &path);
// A square waveform of size × size pixels: the loudest sample around each of 72 to 360 points
// of the file, normalised; the synthetic wave when the file cannot be read. None for files that
// are not audio and when cancelled.
std::optional<QImage> audioWaveformThumbnail(const QString &path, int size,
                                             const ThumbnailCancellationTest &isCancelled);
// Levels run from 0 to 1; no levels draws the synthetic wave.
QImage drawAudioWaveformImage(const std::vector<double> &levels, int size);

} // namespace pondlark
