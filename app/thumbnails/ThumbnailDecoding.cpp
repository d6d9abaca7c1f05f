// Thumbnail decoding by file kind, byte ranges of catalog thumbnail files, and orientation.
#include "thumbnails/ThumbnailDecoding.h"

#include "platform/ImageProperties.h"
#include "platform/SecurityScopedBookmark.h"
#include "thumbnails/Model3DLoader.h"
#include "thumbnails/PreviewJPEG.h"
#include "thumbnails/VectorArtworkPreviewRenderer.h"
#include "thumbnails/VideoPreviewRenderer.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <limits>

namespace pondlark {

namespace {

constexpr double thumbnailJPEGQuality = 0.84;

bool cancelled(const ThumbnailCancellationTest &isCancelled)
{
    return isCancelled && isCancelled();
}

} // namespace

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
    const SecurityScopedBookmark::ScopedAccess access(path);
    const QString extension = QFileInfo(path).suffix().toLower();

    if (model3DExtensions().contains(extension)) {
        static const ThumbnailCancellationTest never = [] { return false; };
        return Model3DLoader::renderThumbnail(path, maxPixelSize, isCancelled ? isCancelled : never);
    }

    if (const auto source = ImageThumbnailSource::fromFile(path)) {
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
    if (frame.kind == VideoPreviewRenderer::FrameOutcome::Kind::image && !frame.image.isNull())
        return frame.image;
    return std::nullopt;
}

std::optional<QByteArray> readThumbnailByteRange(const QString &path, ThumbnailByteRange range)
{
    if (range.lowerBound < 0 || range.upperBound < range.lowerBound)
        return std::nullopt;
    const std::int64_t length = range.upperBound - range.lowerBound;
    // A range comes from the catalog database; one larger than the file reads what is there, and
    // one beyond what a QByteArray holds is refused rather than allocated.
    if (length > std::int64_t(std::numeric_limits<int>::max()))
        return std::nullopt;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (!file.seek(range.lowerBound))
        return std::nullopt;
    const qint64 available = std::max<qint64>(0, file.size() - range.lowerBound);
    QByteArray bytes(qsizetype(std::min<qint64>(length, available)), Qt::Uninitialized);
    const qint64 read = file.read(bytes.data(), bytes.size());
    if (read < 0)
        return std::nullopt;
    bytes.truncate(qsizetype(read));
    return bytes;
}

QImage applyThumbnailOrientation(int rotationDegrees, bool flipHorizontally, bool flipVertically,
                                 const QImage &image)
{
    int angle = rotationDegrees % 360;
    if (angle < 0)
        angle += 360;
    if ((angle == 0 && !flipHorizontally && !flipVertically) || image.width() <= 0 || image.height() <= 0)
        return image;
    const bool swapsSides = angle == 90 || angle == 270;
    const QSize canvas = swapsSides ? image.size().transposed() : image.size();
    QImage turned(canvas,
                  image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (turned.isNull())
        return image;
    turned.fill(Qt::transparent);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Qt's y axis points down, so a positive angle already turns clockwise on screen.
    QTransform transform;
    transform.translate(canvas.width() / 2.0, canvas.height() / 2.0);
    transform.rotate(angle);
    transform.scale(flipHorizontally ? -1 : 1, flipVertically ? -1 : 1);
    transform.translate(-image.width() / 2.0, -image.height() / 2.0);
    painter.setTransform(transform);
    painter.drawImage(0, 0, image);
    painter.end();
    return turned;
}

std::optional<QByteArray> encodeThumbnailJPEG(const QImage &image)
{
    return previewJPEGData(image, thumbnailJPEGQuality);
}

} // namespace pondlark
