// What stands in for the system's thumbnailer: a fresh thumbnail from the freedesktop.org
// thumbnail cache, PostScript drawn by the gs program, and PDF pages drawn by Qt PDF.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <chrono>
#include <optional>

namespace pondlark::FallbackThumbnailer {

using Clock = std::chrono::steady_clock;

// A thumbnail of the file under cacheRoot (by default $XDG_CACHE_HOME/thumbnails) whose recorded
// URI and modification time match the file now; larger sizes first once one covers maxPixelSize.
std::optional<QImage> cachedThumbnail(const QString &path, int maxPixelSize, const QString &cacheRoot = {});

// The first page of a PostScript or EPS file, cropped to its bounding box and drawn into exactly
// pixelSize at the given resolution (dots per inch) by a gs child process, which is killed at the
// deadline. The program is named for tests only.
std::optional<QImage> ghostscriptImage(const QString &path, QSize pixelSize, double resolution,
                                       Clock::time_point deadline,
                                       const QString &program = QStringLiteral("gs"));

// The first page of a PDF document, fitted into maxPixelSize and laid onto white. Nothing for
// documents above maximumBytes.
std::optional<QImage> pdfPageImage(const QString &path, int maxPixelSize, qint64 maximumBytes);
// The same of a document in memory.
std::optional<QImage> pdfPageImage(QByteArray bytes, int maxPixelSize);

} // namespace pondlark::FallbackThumbnailer
