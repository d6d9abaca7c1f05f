#include "comparison/ThumbnailFeaturePrintGenerator.h"

#include "platform/ImageProperties.h"
#include "platform/ImageThumbnailSource.h"
#include "thumbnails/ThumbnailDecoding.h"

#include <QFileInfo>

namespace pondlark {

namespace {

// Scaled decodes cost what their output does; the others decode every pixel first.
bool decodesScaled(const ImageThumbnailSource::Header &header)
{
    return header.format == "jpeg";
}

} // namespace

std::optional<QImage> ThumbnailFeaturePrintGenerator::decodedPicture(const FeaturePrintInput &input)
{
    std::optional<ImageThumbnailSource> source;
    bool isRaw = false;
    if (input.url) {
        const QString path = input.url->toLocalFile();
        source = ImageThumbnailSource::fromFile(path);
        isRaw = ImageProperties::isRawCameraExtension(QFileInfo(path).suffix().toLower());
    } else if (input.data) {
        source = ImageThumbnailSource::fromData(*input.data);
    }
    // Video and audio have no image reader; a document's page is no picture of the item.
    if (!source || source->isDocument())
        return std::nullopt;
    if (source->isQtReaderImage()) {
        const ImageThumbnailSource::Header header = source->header();
        if (!decodesScaled(header) &&
            (!header.pixelSize.isValid() ||
             qint64(header.pixelSize.width()) * header.pixelSize.height() > wholeDecodePixelBudget))
            return std::nullopt;
    }
    std::optional<QImage> picture;
    // A RAW file's embedded preview first, as its thumbnail does.
    if (isRaw)
        picture = decodeThumbnailImage(*source, decodedLongSide, ImageThumbnailSource::Creation::fromImageIfAbsent);
    if (!picture)
        picture = decodeThumbnailImage(*source, decodedLongSide, ImageThumbnailSource::Creation::fromImageAlways);
    if (!picture || picture->isNull())
        return std::nullopt;
    return picture;
}

std::optional<FeaturePrint> ThumbnailFeaturePrintGenerator::featurePrint(const FeaturePrintInput &input) const
{
    const std::optional<QImage> picture = decodedPicture(input);
    if (!picture)
        return std::nullopt;
    return FeaturePrintDescriptor::compute(*picture);
}

} // namespace pondlark
