#include "metadata/MetadataPreviewAspect.h"

#include "diagnostics/PerformanceDiagnostics.h"
#include "platform/ImageProperties.h"
#include "platform/RegularFile.h"
#include "platform/SecurityScopedBookmark.h"
#include "thumbnails/ThumbnailDecoding.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace pondlark::MetadataPreviewAspect {

namespace {

std::optional<double> ratioOf(double width, double height)
{
    if (!(width > 0) || !(height > 0))
        return std::nullopt;
    const double ratio = width / height;
    if (!std::isfinite(ratio))
        return std::nullopt;
    return ratio;
}

std::optional<double> ratioOfProperties(const std::optional<QVariantMap> &properties)
{
    if (!properties)
        return std::nullopt;
    const QVariant width = properties->value(QLatin1String(ImageProperties::pixelWidth));
    const QVariant height = properties->value(QLatin1String(ImageProperties::pixelHeight));
    if (!width.isValid() || !height.isValid())
        return std::nullopt;
    return ratioOf(width.toDouble(), height.toDouble());
}

std::optional<double> measured(const BrowserItem &item)
{
    if (const auto quick = quickAspectRatio(item))
        return quick;
    if (item.thumbnailFileURL.has_value()) {
        std::optional<BrowserItemByteRange> range;
        if (item.thumbnailByteRange)
            range = *item.thumbnailByteRange;
        if (const auto ratio = imageAspectRatio(item.thumbnailFileURL.toLocalFile(), range))
            return ratio;
    }
    if (item.fileURL.has_value()) {
        const QString path = item.fileURL.toLocalFile();
        const SecurityScopedBookmark::ScopedAccess access(path);
        return imageAspectRatio(path, std::nullopt);
    }
    return std::nullopt;
}

// The ratio of the size an image reader finds in the header; the stored pixels' size, with no
// orientation tag applied.
std::optional<double> headerAspectRatio(QIODevice &device)
{
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    return ratioOf(size.width(), size.height());
}

} // namespace

double previewHeight(double previewWidth, std::optional<double> ratio)
{
    const double width = std::max(previewWidth, narrowestWidth);
    double framed = ratio && std::isfinite(*ratio) ? *ratio : fallbackRatio;
    framed = std::clamp(framed, smallestRatio, largestRatio);
    return width / framed;
}

std::optional<double> encodedImageAspectRatio(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return headerAspectRatio(buffer);
}

std::optional<double> quickAspectRatio(const BrowserItem &item)
{
    if (item.metadata && item.metadata->pixelWidth && item.metadata->pixelHeight) {
        if (const auto ratio =
                ratioOf(double(*item.metadata->pixelWidth), double(*item.metadata->pixelHeight)))
            return ratio;
    }
    if (item.thumbnailData)
        return encodedImageAspectRatio(*item.thumbnailData);
    return std::nullopt;
}

std::optional<double> imageAspectRatio(const QString &path, std::optional<BrowserItemByteRange> range)
{
    if (path.isEmpty())
        return std::nullopt;
    if (!range) {
        // The header alone, through the reader that decodes the file: the full metadata read
        // took several times the header's bytes.
        QFile file;
        if (!RegularFile::openInto(path, file, true))
            return std::nullopt;
        if (const auto ratio = headerAspectRatio(file))
            return ratio;
        // Formats Qt does not read (RAW, HEIF) give their sizes through the metadata readers.
        return ratioOfProperties(ImageProperties::read(path));
    }
    const std::optional<QByteArray> bytes =
        readThumbnailByteRange(path, ThumbnailByteRange{range->lowerBound, range->upperBound});
    // The reader clamps a range to the file's end; a range that runs past it names bytes the
    // file does not hold, so it is refused as a whole.
    if (!bytes || bytes->size() != range->upperBound - range->lowerBound)
        return std::nullopt;
    return encodedImageAspectRatio(*bytes);
}

std::optional<double> measuredAspectRatio(const BrowserItem &item)
{
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    if (!diagnostics.isEnabled())
        return measured(item);
    const double start = PerformanceDiagnostics::currentUptime();
    const std::optional<double> ratio = measured(item);
    diagnostics.record(QStringLiteral("metadata.previewAspect"), item.title, start, 0.015);
    return ratio;
}

} // namespace pondlark::MetadataPreviewAspect
