// Thumbnail decoding by file kind, byte ranges of catalog thumbnail files, and orientation.
#include "thumbnails/ThumbnailDecoding.h"

#include "platform/AudioSampleReader.h"
#include "platform/ImageProperties.h"
#include "platform/RegularFile.h"
#include "platform/SecurityScopedBookmark.h"
#include "thumbnails/Model3DLoader.h"
#include "thumbnails/PreviewJPEG.h"
#include "thumbnails/VectorArtworkPreviewRenderer.h"
#include "thumbnails/VideoPreviewRenderer.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <chrono>

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

// Produces an upright, untransformed picture from a file by trying one reader after another, and
// holds the helpers that turn, encode and partly read thumbnails. decodeFileThumbnail picks the
// reader by extension where that settles the matter, and otherwise lets each reader in turn refuse
// the file, with the audio waveform last. The cancellation test is asked between the costly steps,
// and an empty result stands both for cancelled and for undecodable. Orientation is a separate
// step that the caller applies to the decoded image.
constexpr double thumbnailJPEGQuality = 0.84;

// An empty std::function means the work can't be cancelled; calling it without this check would
// throw std::bad_function_call.
bool cancelled(const ThumbnailCancellationTest &isCancelled)
{
    return isCancelled && isCancelled();
}

// A waveform never waits longer than this on one file, however slow its reads.
constexpr std::chrono::seconds audioReadLimit{5};
// Frames examined around the centre of each bar. The peak comes from this window and not from the
// whole stretch the bar stands for, so a long file costs no more reads than a short one.
constexpr std::int64_t audioWindowFrames = 512;

} // namespace

const QSet<QString> &audioThumbnailExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aif"),
                                          QStringLiteral("aiff"), QStringLiteral("wav"), QStringLiteral("flac")};
    return extensions;
}

const QSet<QString> &photoshopDocumentExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("psd"), QStringLiteral("psb")};
    return extensions;
}

std::optional<QImage> decodeThumbnailImage(const ImageThumbnailSource &source, int maxPixelSize,
                                           ImageThumbnailSource::Creation creation)
{
    return source.thumbnail(maxPixelSize, creation);
}

std::optional<QImage> decodeFileThumbnail(const QString &path, int maxPixelSize,
                                          const ThumbnailCancellationTest &isCancelled)
{
    if (cancelled(isCancelled))
        return std::nullopt;
    // Every reader below opens the path by itself; none of them may meet a FIFO or a device.
    if (!RegularFile::open(path))
        return std::nullopt;
    // Lives until the function returns, so it spans every reader below.
    const SecurityScopedBookmark::ScopedAccess access(path);
    const QString extension = QFileInfo(path).suffix().toLower();

    // The extension decides alone here: when the model can't be rendered, the empty result is
    // final and no other reader is tried.
    if (model3DExtensions().contains(extension)) {
        static const ThumbnailCancellationTest never = [] { return false; };
        return Model3DLoader::renderThumbnail(path, maxPixelSize, isCancelled ? isCancelled : never);
    }

    if (const auto source = ImageThumbnailSource::fromFile(path)) {
        // A RAW file gets two attempts: first with an embedded preview accepted, then, if that
        // gives nothing, with the thumbnail made from the full image. Other files go straight to
        // the second.
        const bool isRaw = ImageProperties::isRawCameraExtension(extension);
        std::optional<QImage> image;
        if (isRaw)
            image = decodeThumbnailImage(*source, maxPixelSize,
                                         ImageThumbnailSource::Creation::fromImageIfAbsent);
        if (!image)
            image =
                decodeThumbnailImage(*source, maxPixelSize, ImageThumbnailSource::Creation::fromImageAlways);
        if (image)
            return image;
    }

    // Reached when the image source gave no picture, so a Photoshop file that does decode shows
    // its content and not the tile.
    if (photoshopDocumentExtensions().contains(extension) && QFileInfo::exists(path))
        return VideoPreviewRenderer::placeholderImage(path, maxPixelSize);

    if (cancelled(isCancelled))
        return std::nullopt;
    if (auto artwork = VectorArtworkPreviewRenderer::previewImage(path, maxPixelSize))
        return artwork;

    if (cancelled(isCancelled))
        return std::nullopt;
    const auto frame = isCancelled ? VideoPreviewRenderer::frameImage(path, maxPixelSize, isCancelled)
                                   : VideoPreviewRenderer::frameImage(path, maxPixelSize);
    // An outcome of another kind, or a null image, isn't final: a file with sound but no picture
    // still gets its waveform below.
    if (frame.kind == VideoPreviewRenderer::FrameOutcome::Kind::image && !frame.image.isNull())
        return frame.image;
    return audioWaveformThumbnail(path, maxPixelSize, isCancelled);
}

std::optional<QByteArray> readThumbnailByteRange(const QString &path, ThumbnailByteRange range)
{
    if (range.lowerBound < 0 || range.upperBound <= range.lowerBound)
        return std::nullopt;
    const auto file = RegularFile::open(path);
    if (!file || range.lowerBound >= file->size())
        return std::nullopt;
    // The clamp comes before the size test, so a range reaching far past the end is judged by what
    // the file really holds. In a file of 100 bytes, 90 to 200 reads 10 bytes, while 100 to 200
    // was already refused above.
    const std::int64_t length = std::min(range.upperBound, std::int64_t(file->size())) - range.lowerBound;
    if (length > maximumThumbnailRangeBytes)
        return std::nullopt;
    return file->read(range.lowerBound, length);
}

QImage applyThumbnailOrientation(int rotationDegrees, bool flipHorizontally, bool flipVertically,
                                 const QImage &image, std::optional<QImage::Format> canvasFormat)
{
    // The remainder keeps the sign of the dividend in C++: -90 stays -90 and becomes 270 below,
    // while 450 becomes 90.
    int angle = rotationDegrees % 360;
    if (angle < 0)
        angle += 360;
    // With nothing to turn, the image goes back in its own format, even when canvasFormat names
    // another.
    if ((angle == 0 && !flipHorizontally && !flipVertically) || image.width() <= 0 || image.height() <= 0)
        return image;
    const bool swapsSides = angle == 90 || angle == 270;
    const QSize canvas = swapsSides ? image.size().transposed() : image.size();
    QImage turned(canvas, canvasFormat.value_or(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                        : QImage::Format_RGB32));
    if (turned.isNull())
        return image;
    // A new QImage has uninitialised pixels, and angles other than right ones leave corners that
    // the drawing doesn't cover.
    turned.fill(Qt::transparent);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode copies the pixels with their alpha instead of blending them onto the canvas.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Qt's y axis points down, so a positive angle already turns clockwise on screen.
    QTransform transform;
    // The calls take effect on a point in reverse order: centre to the origin, mirror, rotate,
    // then out to the canvas centre. For 400 × 300 turned by 90, the canvas is 300 × 400 and the
    // corner (0, 0) goes to (-200, -150), (150, -200) and at last (300, 0), the top right.
    transform.translate(canvas.width() / 2.0, canvas.height() / 2.0);
    transform.rotate(angle);
    transform.scale(flipHorizontally ? -1 : 1, flipVertically ? -1 : 1);
    transform.translate(-image.width() / 2.0, -image.height() / 2.0);
    painter.setTransform(transform);
    painter.drawImage(0, 0, image);
    // Painting has to end before the image is handed on.
    painter.end();
    return turned;
}

std::optional<QByteArray> encodeThumbnailJPEG(const QImage &image)
{
    return previewJPEGData(image, thumbnailJPEGQuality);
}

bool isAudioFile(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension.isEmpty())
        return false;
    if (audioThumbnailExtensions().contains(extension))
        return true;
    static const QMimeDatabase types;
    // MatchExtension judges the made-up name alone, so the file isn't opened.
    const QMimeType type = types.mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
    if (type.name().startsWith(QLatin1String("audio/")))
        return true;
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(),
                       [](const QString &name) { return name.startsWith(QLatin1String("audio/")); });
}

std::optional<QImage> audioWaveformThumbnail(const QString &path, int size,
                                             const ThumbnailCancellationTest &isCancelled)
{
    if (!isAudioFile(path) || cancelled(isCancelled))
        return std::nullopt;
    const SecurityScopedBookmark::ScopedAccess access(path);
    // One point in time for the whole file, not a fresh allowance for each bar.
    const auto reader = AudioSampleReader::open(path, std::chrono::steady_clock::now() + audioReadLimit);
    const std::int64_t length = reader ? reader->lengthInFrames() : 0;
    // An audio file that can't be opened or holds no frames still gets a picture, the synthetic
    // wave.
    if (length < 1)
        return drawAudioWaveformImage({}, size);
    const int bars = std::clamp(size, 72, 360);
    // At least 1, so a file with fewer frames than bars still advances. For 1,000,000 frames and
    // size 200 there are 200 bars with a step of 5000; bar 0 is centred on frame 2500 and reads
    // 512 frames from 2244.
    const std::int64_t step = std::max<std::int64_t>(1, length / bars);
    std::vector<double> levels(std::size_t(bars), 0.0);
    double loudest = 0;
    for (int bar = 0; bar < bars; ++bar) {
        if (cancelled(isCancelled))
            return std::nullopt;
        const auto centre = std::int64_t((bar + 0.5) * double(step));
        // Kept between 0 and the last frame, so count below is at least 1 even where the centre
        // lies past the end of a very short file.
        const std::int64_t start = std::max<std::int64_t>(0, std::min(centre - audioWindowFrames / 2, length - 1));
        const std::int64_t count = std::min(length - start, audioWindowFrames);
        // A window that can't be read leaves its bar at 0 and the loop goes on.
        if (const auto level = reader->peak(start, count))
            levels[std::size_t(bar)] = std::min(1.0, double(*level));
        loudest = std::max(loudest, levels[std::size_t(bar)]);
    }
    // Scales the loudest bar to 1, so quiet recordings fill the height too. The test avoids
    // dividing by zero for silence.
    if (loudest > 0) {
        for (double &level : levels)
            level = std::min(1.0, level / loudest);
    }
    return drawAudioWaveformImage(levels, size);
}

QImage drawAudioWaveformImage(const std::vector<double> &levels, int size)
{
    const int side = std::max(size, 1);
    const double s = side;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor::fromRgbF(0.9f, 0.9f, 0.9f));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 200 the inset is 24, which leaves an area 152 wide and 104 high, centred on 100.
    const double inset = std::max(0.12 * s, 14.0);
    const QRectF area(inset, 0.24 * s, s - 2 * inset, 0.52 * s);
    const double middle = area.center().y();
    painter.setPen(QPen(QColor::fromRgbF(0.78f, 0.78f, 0.78f), 1.0));
    painter.drawLine(QPointF(area.left(), middle), QPointF(area.right(), middle));

    std::vector<double> drawn = levels;
    if (drawn.empty()) {
        drawn.resize(96);
        for (std::size_t i = 0; i < drawn.size(); ++i)
            drawn[i] = std::fabs(std::sin(0.24 * double(i))) * 0.55 + 0.2;
    }
    const double step = area.width() / double(std::max<std::size_t>(drawn.size(), 1));
    const double barWidth = std::clamp(0.64 * step, 1.0, 4.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.2f, 0.42f, 0.62f, 0.88f));
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        // The floor of 0.05 keeps silent stretches visible as short bars.
        const double level = std::clamp(drawn[i], 0.05, 1.0);
        const double height = std::max(area.height() * level, 2.0);
        const double x = area.left() + double(i) * step + (step - barWidth) / 2;
        painter.drawRoundedRect(QRectF(x, middle - height / 2, barWidth, height), barWidth / 2, barWidth / 2);
    }
    painter.end();
    return image;
}

} // namespace pondlark
