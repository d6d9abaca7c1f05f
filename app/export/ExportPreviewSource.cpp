/*
 * Turns an item's stored bytes, its preview file, a byte range of that file or its original into
 * an image source. Each candidate passes through withImages, so a caller gets a source with an
 * image or nullopt, never an empty source. The item overload of exportPreviewSource only gathers
 * what the item holds; the three-part overload chooses between the pieces. Nothing is kept between
 * calls.
 */
#include "export/ExportPreviewSource.h"

#include "thumbnails/ThumbnailDecoding.h"
#include "thumbnails/ThumbnailImageRequest.h"
#include "thumbnails/ThumbnailPreviewBuilder.h"

#include <QFileInfo>

namespace pondlark {

std::optional<ImageThumbnailSource> withImages(std::optional<ImageThumbnailSource> source)
{
    if (source && source->header().imageCount >= 1)
        return source;
    return std::nullopt;
}

std::optional<ImageThumbnailSource> exportPreviewSource(const std::optional<QByteArray> &data,
                                                        const std::optional<QString> &path,
                                                        const std::optional<BrowserItemByteRange> &range)
{
    // Bytes that give no image do not end the search: control falls through to the path, so a file
    // can still supply the preview.
    if (data)
        if (auto source = withImages(ImageThumbnailSource::fromData(*data)))
            return source;
    if (!path)
        return std::nullopt;
    if (range) {
        // The upper bound is exclusive, so it may equal the size: in a file of 1000 bytes, 200 to
        // 1000 passes here and 200 to 1001 gives none.
        if (range->upperBound > QFileInfo(*path).size())
            return std::nullopt;
        const std::optional<QByteArray> bytes = readThumbnailByteRange(*path, {range->lowerBound, range->upperBound});
        if (!bytes)
            return std::nullopt;
        // A range without an image ends the search; the whole file is not tried instead, as its
        // other contents need not be this item's picture.
        return withImages(ImageThumbnailSource::fromData(*bytes));
    }
    return withImages(ImageThumbnailSource::fromFile(*path));
}

std::optional<ImageThumbnailSource> exportPreviewSource(const BrowserItem &item)
{
    // A new catalog's items have no catalog preview before the first save: the picture the
    // program already made of the item stands in (the grid's, from the shared loader's memory),
    // else one made now from the original, at the size a save would keep.
    if (!ThumbnailPreviewBuilder::hasCatalogPreview(item)) {
        std::optional<QByteArray> made = ThumbnailPreviewBuilder::cachedPreviewJPEGData(item, catalogThumbnailPixelSize);
        if (!made)
            made = ThumbnailPreviewBuilder::previewJPEGData(item, catalogThumbnailPixelSize);
        return exportPreviewSource(made, std::nullopt, std::nullopt);
    }
    std::optional<QByteArray> data;
    if (item.thumbnailData)
        data = *item.thumbnailData;
    std::optional<QString> path;
    if (item.thumbnailFileURL)
        path = item.thumbnailFileURL.toLocalFile();
    std::optional<BrowserItemByteRange> range;
    if (item.thumbnailByteRange)
        range = *item.thumbnailByteRange;
    return exportPreviewSource(data, path, range);
}

std::optional<ImageThumbnailSource> exportOriginalSource(const BrowserItem &item)
{
    if (!item.fileURL || !item.fileURL.isLocalFile())
        return std::nullopt;
    const QString path = item.fileURL.toLocalFile();
    // A missing file counts as unreadable too, so it ends here before a decoder is asked to open
    // it.
    if (!QFileInfo(path).isReadable())
        return std::nullopt;
    return withImages(ImageThumbnailSource::fromFile(path));
}

} // namespace pondlark
