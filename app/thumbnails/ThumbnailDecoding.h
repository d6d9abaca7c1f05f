// Turning files and bytes into thumbnail images by the file's kind, and turning the result by a
// request's rotation and flips.
#pragma once

#include "platform/ImageThumbnailSource.h"
#include "thumbnails/ThumbnailImageRequest.h"

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace pondlark {

using ThumbnailCancellationTest = std::function<bool()>;

// Lower-cased: "psd", "psb"; they get the extension tile when no reader can decode them.
const QSet<QString> &photoshopDocumentExtensions();

// A thumbnail of any file by its kind: 3D models, still images (a RAW file's embedded preview
// first), the extension tile for Photoshop documents, vector artwork, then video frames. Files of
// other kinds, and a cancelled test, give none.
std::optional<QImage> decodeFileThumbnail(const QString &path, int maxPixelSize,
                                          const ThumbnailCancellationTest &isCancelled);

std::optional<QImage> decodeThumbnailImage(const ImageThumbnailSource &source, int maxPixelSize,
                                           ImageThumbnailSource::Creation creation);

// At most (upper − lower) bytes from the lower bound; none when the file cannot be opened, the
// range is inverted or negative, or seeking or reading fails.
std::optional<QByteArray> readThumbnailByteRange(const QString &path, ThumbnailByteRange range);

// Mirrors first, then turns clockwise by rotationDegrees (taken modulo 360); right angles swap
// the canvas sides, other angles turn about the centre on an unchanged canvas.
QImage applyThumbnailOrientation(int rotationDegrees, bool flipHorizontally, bool flipVertically,
                                 const QImage &image);

// JPEG at quality 0.84; none for a null image.
std::optional<QByteArray> encodeThumbnailJPEG(const QImage &image);

} // namespace pondlark
