// Raster previews of PostScript, EPS and Illustrator artwork: the platform thumbnailer's image
// when it answers in time, else our own drawing of the path operators in the page body.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace pondlark::VectorArtworkPreviewRenderer {

// Lower-cased: "ai", "ait", "eps", "epsf", "ps".
const QSet<QString> &supportedExtensions();

// Files above this are never drawn by the own renderer.
constexpr qint64 maximumFileBytes = 8'000'000;

std::optional<QImage> renderedImage(const QString &path, int maxPixelSize);
std::optional<QImage> previewImage(const QString &path, int maxPixelSize);
// JPEG at quality 0.84 of previewImage.
std::optional<QByteArray> jpegData(const QString &path, int maxPixelSize);

// The thumbnailer's stand-in, given until the deadline; an answer after it is dropped.
using Thumbnailer = std::function<std::optional<QImage>(const QString &path, int maxPixelSize,
                                                        std::chrono::steady_clock::time_point deadline)>;
constexpr std::chrono::milliseconds thumbnailerWait{900};
// The stand-in given wait (thumbnailerWait unless a test on a loaded machine gives more).
std::optional<QImage> thumbnailerImage(const QString &path, int maxPixelSize,
                                       std::chrono::milliseconds wait = thumbnailerWait);
std::optional<QImage> previewImage(const QString &path, int maxPixelSize, const Thumbnailer &thumbnailer);

// The own renderer, of a file and of its bytes.
std::optional<QImage> renderCGImage(const QString &path, int maxPixelSize);
std::optional<QImage> renderCGImage(const QByteArray &bytes, int maxPixelSize);
// The same image drawn in that many horizontal bands at once (1: in one piece, 0: as many as
// the input and the machine call for). Bands differ from one piece only in antialiasing rounding.
std::optional<QImage> renderCGImage(const QByteArray &bytes, int maxPixelSize, int bands);

// The steps of the own renderer.
std::optional<QRectF> boundingBox(QStringView text);
QSize pixelSize(int maxPixelSize, double width, double height);
QStringView artworkBody(QStringView text);
std::vector<QStringView> tokens(QStringView body);
QColor cmykColor(double cyan, double magenta, double yellow, double black);
// Draws into the painter's current transform, in which y grows upwards.
void drawArtwork(const std::vector<QStringView> &tokens, QPainter &painter);

} // namespace pondlark::VectorArtworkPreviewRenderer
