// The orientation a file's tag names counts only when it is what the decoder turned the pixels by:
// where the two differ (an XMP orientation, which no decoder applies, say), the decoder's word
// wins, so a picture that shows sideways is never called upright by its tag.
#include "maintenance/AutoRotateImageLoader.h"

#include "items/BrowserItem.h"
#include "platform/ImageProperties.h"
#include "platform/ImageThumbnailSource.h"

#include <QFileInfo>

#include <algorithm>

namespace pondlark::AutoRotateImageLoader {
namespace {

std::optional<QUrl> existingFile(const std::optional<QUrl> &url)
{
    // Remote URLs, folders and missing paths all give none. A URL that passes comes back with its
    // "." and ".." segments resolved, and that form is what later gets opened.
    if (!url || !url->isLocalFile())
        return std::nullopt;
    const QUrl standardized = url->adjusted(QUrl::NormalizePathSegments);
    const QFileInfo info(standardized.toLocalFile());
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return standardized;
}

// The tag of the file's first image: Exif's, else XMP's.
std::optional<int> orientationTag(const QString &path)
{
    const std::optional<QVariantMap> properties = ImageProperties::read(path);
    if (!properties)
        return std::nullopt;
    const QVariantMap tiff = properties->value(QString::fromLatin1(ImageProperties::tiffDictionary)).toMap();
    const QVariant value = tiff.value(QString::fromLatin1(ImageProperties::tiff::orientation));
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || number != double(int(number)))
        return std::nullopt;
    return int(number);
}

// With tag 6, a decoder that turned by 6 gives 6, and one that turned nothing gives 1. With no
// tag, an unturned picture gives none and a turned one gives the decoder's value. A result of 1 or
// none makes AutoRotateEXIFDetector abstain.
std::optional<int> appliedOrientation(const QString &path, const ImageThumbnailSource::Header &header)
{
    const int decoded = exifValueOfTransformation(int(header.transformation));
    const std::optional<int> tag = orientationTag(path);
    if (!tag)
        return decoded == 1 ? std::nullopt : std::optional<int>(decoded);
    return decoded == *tag ? tag : std::optional<int>(decoded);
}

std::optional<QImage> drawnAsCatalogShows(const QImage &thumbnail, const Source &source)
{
    return renderRotatedCandidate(thumbnail, source.target.currentRotation, source.flippedHorizontally,
                                  source.flippedVertically);
}

} // namespace

// The search runs the value-to-transformation mapping backwards over 2 to 8. The result 1 stands
// both for no transformation and for a number that matches none of them.
int exifValueOfTransformation(int transformations)
{
    for (int value = 2; value <= 8; ++value) {
        if (int(transformationOfEXIFOrientation(value)) == transformations)
            return value;
    }
    return 1;
}

Source sourceFor(const BrowserItem &item)
{
    Source source;
    // The target carries the two flips merged into one flag, which is enough for the detectors.
    // The separate flags set below are still needed to draw the picture.
    source.target = {item.id, item.title, item.rotationDegrees, item.isFlippedHorizontally || item.isFlippedVertically};
    source.isStillImage = !(item.isVideo() || item.isAudio() || item.is3DModel());
    // The disk is consulted for the original only when the catalog marks it available. Otherwise
    // originalURL stays empty and the preview is judged instead.
    if (item.originalStatus == BrowserItemOriginalStatus::available && item.fileURL)
        source.originalURL = existingFile(std::optional<QUrl>(*item.fileURL));
    if (item.thumbnailFileURL)
        source.thumbnailURL = existingFile(std::optional<QUrl>(*item.thumbnailFileURL));
    if (item.thumbnailData && !item.thumbnailData->isEmpty())
        source.thumbnailData = *item.thumbnailData;
    source.flippedHorizontally = item.isFlippedHorizontally;
    source.flippedVertically = item.isFlippedVertically;
    return source;
}

LoadOutcome loadAnalysisInput(const Source &source)
{
    if (!source.isStillImage)
        return AutoRotateSkipReason::notAStillImage();
    // The original comes first, and a preview is tried only if the original is absent or cannot be
    // opened. Once a source has opened there is no second choice: if its pixels then fail to
    // decode, the item is skipped as decodeFailed.
    std::optional<ImageThumbnailSource> opened;
    std::optional<int> exifOrientation;
    bool fromOriginal = false;
    if (source.originalURL) {
        opened = ImageThumbnailSource::fromFile(source.originalURL->toLocalFile());
        fromOriginal = opened.has_value();
    }
    if (!opened) {
        // A preview file that cannot be opened is not replaced by the catalog's bytes.
        if (source.thumbnailURL)
            opened = ImageThumbnailSource::fromFile(source.thumbnailURL->toLocalFile());
        else if (source.thumbnailData)
            opened = ImageThumbnailSource::fromData(*source.thumbnailData);
    }
    if (!opened)
        return AutoRotateSkipReason::noPixelSource();
    const ImageThumbnailSource::Header header = opened->header();
    // An orientation is reported for the original alone. For a preview it stays none, so the EXIF
    // detector has no say and the verdict is left to the detectors that look at pixels.
    if (fromOriginal) {
        exifOrientation = appliedOrientation(source.originalURL->toLocalFile(), header);
    } else {
        if (!header.pixelSize.isValid() || header.pixelSize.width() < 1 || header.pixelSize.height() < 1)
            return AutoRotateSkipReason::noPixelSource();
        // A 300×200 preview passes because its longer side reaches 256, while 200×150 is skipped
        // with both numbers in the reason. An original is never measured against this limit.
        const QSize size = header.pixelSize;
        if (std::max(size.width(), size.height()) < smallestPreviewSide)
            return AutoRotateSkipReason::previewTooSmall(size.width(), size.height());
    }
    const std::optional<QImage> thumbnail =
        opened->thumbnail(analysisPixelSize, ImageThumbnailSource::Creation::fromImageAlways);
    if (!thumbnail || thumbnail->isNull())
        return AutoRotateSkipReason::decodeFailed();
    std::optional<QImage> drawn = drawnAsCatalogShows(*thumbnail, source);
    if (!drawn)
        return AutoRotateSkipReason::decodeFailed();
    AutoRotateAnalysisInput input;
    input.itemID = source.target.itemID;
    input.currentRotation = source.target.currentRotation;
    input.hasFlip = source.target.hasFlip;
    input.image = std::move(*drawn);
    input.exifOrientation = exifOrientation;
    // True because exifOrientation, when set, describes a turn already present in the decoded
    // pixels. The EXIF detector then confirms the picture as upright; with false it would propose
    // the same turn a second time.
    input.exifAppliedByDecoder = true;
    return input;
}

// The order is the reverse of loadAnalysisInput, with the original last. Each source that fails to
// open gives way to the next, so unlike there, an unreadable preview file does fall back to the
// catalog's bytes.
std::optional<QImage> previewImage(const Source &source, int maxPixelSize)
{
    std::optional<ImageThumbnailSource> opened;
    if (source.thumbnailURL)
        opened = ImageThumbnailSource::fromFile(source.thumbnailURL->toLocalFile());
    if (!opened && source.thumbnailData)
        opened = ImageThumbnailSource::fromData(*source.thumbnailData);
    if (!opened && source.originalURL)
        opened = ImageThumbnailSource::fromFile(source.originalURL->toLocalFile());
    if (!opened)
        return std::nullopt;
    const std::optional<QImage> thumbnail =
        opened->thumbnail(maxPixelSize, ImageThumbnailSource::Creation::fromImageAlways);
    if (!thumbnail || thumbnail->isNull())
        return std::nullopt;
    return drawnAsCatalogShows(*thumbnail, source);
}

} // namespace pondlark::AutoRotateImageLoader
