/*
 * Turns a saved slideshow into what its slides need: ordered rows, the text for each row, and an
 * encoded picture. presentationSlideSources pairs entries with browser items,
 * PowerPointSlideInput::make flattens one pair into plain values, and PowerPointSlideImages::make
 * decodes, turns and encodes the picture from those values alone. The original is tried first and
 * the stored preview second, and the result records which one was used. Failures and cancellation
 * leave the picture step as exceptions.
 */
#include "export/PowerPointSlideInput.h"

#include "export/ExportPreviewSource.h"
#include "platform/CancellationError.h"
#include "platform/ImageThumbnailSource.h"
#include "presentations/PresentationOrderExporter.h"
#include "thumbnails/PreviewJPEG.h"
#include "thumbnails/ThumbnailDecoding.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <unordered_map>

namespace pondlark {

// Entries follow the normalized slideshow, then orderedPresentationRowsForExport sets the final
// order from the layout and the requested order. An entry whose item is not in the list gets no
// row and adds one to missingCount.
PresentationSlideSources presentationSlideSources(const SavedSlideshow &presentation,
                                                  const std::vector<BrowserItem> &items, MatrixExportOrder order)
{
    // Holds pointers into items, so the vector must stay unchanged while the map is in use. If two
    // items share an id, try_emplace keeps the first.
    std::unordered_map<Uuid, const BrowserItem *> byID;
    byID.reserve(items.size());
    for (const BrowserItem &item : items)
        byID.try_emplace(item.id, &item);
    const SavedSlideshow normalized = presentation.normalized();
    PresentationSlideSources result;
    for (const SavedSlideshowItem &entry : normalized.items) {
        const auto found = byID.find(entry.itemID);
        if (found == byID.end())
            ++result.missingCount;
        else
            result.sources.push_back({entry, *found->second});
    }
    result.sources = orderedPresentationRowsForExport(std::move(result.sources), normalized.layout, order);
    return result;
}

PowerPointSlideInput PowerPointSlideInput::make(const SavedSlideshowItem &entry, const BrowserItem &item)
{
    PowerPointSlideInput input;
    input.entryID = entry.id;
    input.title = item.title.trimmed();
    // A caption on the entry wins even when it is blank: it then trims to an empty string, and the
    // metadata caption is not consulted.
    if (entry.caption)
        input.caption = entry.caption->trimmed();
    else if (item.metadata && item.metadata->caption)
        input.caption = item.metadata->caption->trimmed();
    input.notes = item.notes ? item.notes->trimmed() : QString();
    input.rating = item.rating;
    input.label = PresentationOrderExporter::label(item);
    input.fileName = PresentationOrderExporter::fileName(item);
    // Without a path here, PowerPointSlideImages::make goes straight to the preview.
    if (item.originalStatus == BrowserItemOriginalStatus::available && item.fileURL)
        input.originalPath = item.fileURL.toLocalFile();
    // The preview fields are filled even when the original is available, because an original that
    // cannot be read or decoded falls back to them.
    if (item.thumbnailData)
        input.previewData = *item.thumbnailData;
    if (item.thumbnailFileURL)
        input.previewPath = item.thumbnailFileURL.toLocalFile();
    if (item.thumbnailByteRange)
        input.previewByteRange = *item.thumbnailByteRange;
    // Brings any angle into 0 to 359. The remainder of a negative number is negative in C++, hence
    // the added turn: -90 gives -90, then 270, then 270; 450 gives 90, then 450, then 90.
    input.rotationDegrees = int(((item.rotationDegrees % 360) + 360) % 360);
    input.isFlippedHorizontally = item.isFlippedHorizontally;
    input.isFlippedVertically = item.isFlippedVertically;
    return input;
}

QStringList PowerPointSlideInput::notesLines(const std::optional<QString> &statusNote) const
{
    QStringList lines{QStringLiteral("Title: ") + title, QStringLiteral("Caption: ") + caption};
    // A carriage return before a line feed stays with the line before it.
    const QStringList pieces = notes.split(u'\n');
    // split keeps empty parts, so empty notes still yield one piece and front() has an element.
    // Notes of "a", a line feed and "b" become "Notes: a" followed by a bare "b".
    lines.append(QStringLiteral("Notes: ") + pieces.front());
    lines.append(pieces.mid(1));
    lines.append(QStringLiteral("Rating: ") + QString::number(rating));
    lines.append(QStringLiteral("Label: ") + label);
    lines.append(QStringLiteral("File: ") + fileName);
    if (statusNote && !statusNote->isEmpty())
        lines.append(*statusNote);
    return lines;
}

namespace PowerPointSlideImages {

namespace {

// What the picture is decoded at when a header gives no size.
constexpr int unknownSizeDecode = 16'384;

std::optional<ImageThumbnailSource> previewSource(const PowerPointSlideInput &input)
{
    return exportPreviewSource(input.previewData, input.previewPath, input.previewByteRange);
}

// Whether any pixel of a 64 × 64 sample is not fully opaque.
bool hasVisibleTransparency(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return false;
    // The conversion fixes the byte order as red, green, blue, alpha, which is why alpha is read
    // at x * 4 + 3 below. Smooth scaling blends neighbouring pixels, so the cost of the scan stays
    // the same for any picture size.
    const QImage sample = image.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < sample.height(); ++y) {
        const uchar *row = sample.constScanLine(y);
        for (int x = 0; x < sample.width(); ++x)
            if (row[x * 4 + 3] < 255)
                return true;
    }
    return false;
}

std::optional<QByteArray> pngData(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace

// Limits the longest side without ever enlarging: with fit1920, 6000 gives 1920 and 1200 stays
// 1200. A side of zero or less counts as 1.
int maximumPixelSize(PowerPointExportOptions::ImageSize size, int longestSide)
{
    const int side = std::max(longestSide, 1);
    switch (size) {
    case PowerPointExportOptions::ImageSize::original:
        return side;
    case PowerPointExportOptions::ImageSize::fit3840:
        return std::min(side, 3840);
    case PowerPointExportOptions::ImageSize::fit1920:
        return std::min(side, 1920);
    }
    return side;
}

// Throws CancellationError when isCancelled reports true, and PowerPointSlideImageFailure, naming
// the file, when reading, decoding, turning or encoding fails. Cancellation is polled before
// reading and again after decoding, not during either. An empty isCancelled means the work cannot
// be cancelled.
PowerPointSlideImage make(const PowerPointSlideInput &input, PowerPointExportOptions::ImageSize size,
                          double jpegQuality, const std::function<bool()> &isCancelled, QImage *decodeBuffer)
{
    const auto checkCancelled = [&isCancelled] {
        if (isCancelled && isCancelled())
            throw CancellationError();
    };
    checkCancelled();
    bool usedPreview = false;
    std::optional<ImageThumbnailSource> source;
    if (input.originalPath)
        source = withImages(ImageThumbnailSource::fromFile(*input.originalPath));
    if (!source) {
        source = previewSource(input);
        usedPreview = true;
    }
    if (!source)
        throw PowerPointSlideImageFailure(QStringLiteral("Could not read ") + input.fileName + QStringLiteral("."));

    const ImageThumbnailSource::Header header = source->header();
    const QSize known = header.pixelSize;
    // With no usable size in the header, the assumed longest side still passes through the chosen
    // limit: original asks for 16384, fit3840 for 3840.
    const int maximum = known.isValid() && !known.isEmpty()
                            ? maximumPixelSize(size, std::max(known.width(), known.height()))
                            : maximumPixelSize(size, unknownSizeDecode);
    std::optional<QImage> decoded =
        source->thumbnail(maximum, ImageThumbnailSource::Creation::fromImageAlways, decodeBuffer);
    // A readable original that decodes to nothing (a video, say) still has its preview.
    if ((!decoded || decoded->isNull()) && !usedPreview) {
        // The limit is worked out anew from the preview's own size, which can differ from the
        // original's. decodeBuffer is passed to the first decode only.
        if (std::optional<ImageThumbnailSource> preview = previewSource(input)) {
            usedPreview = true;
            const QSize previewSize = preview->header().pixelSize;
            decoded = preview->thumbnail(
                maximumPixelSize(size, previewSize.isValid() ? std::max(previewSize.width(), previewSize.height())
                                                             : unknownSizeDecode),
                ImageThumbnailSource::Creation::fromImageAlways);
        }
    }
    if (!decoded || decoded->isNull())
        throw PowerPointSlideImageFailure(QStringLiteral("Could not decode ") + input.fileName + QStringLiteral("."));
    checkCancelled();

    QImage image = std::move(*decoded);
    // An upright, unflipped picture skips this step and keeps its decoded format.
    if (input.rotationDegrees != 0 || input.isFlippedHorizontally || input.isFlippedVertically) {
        QImage turned = applyThumbnailOrientation(input.rotationDegrees, input.isFlippedHorizontally,
                                                  input.isFlippedVertically, image,
                                                  QImage::Format_RGBA8888_Premultiplied);
        // The requested format doubles as the sign of success: a result in any other format is
        // treated as a failed turn.
        if (turned.format() != QImage::Format_RGBA8888_Premultiplied)
            throw PowerPointSlideImageFailure(QStringLiteral("Could not orient ") + input.fileName +
                                              QStringLiteral("."));
        image = std::move(turned);
    }

    // PNG is kept only where transparency shows in the sample; an opaque PNG becomes a JPEG, as
    // does a picture from any other format.
    const bool png = header.isPNG && hasVisibleTransparency(image);
    const std::optional<QByteArray> data = png ? pngData(image) : previewJPEGData(image, jpegQuality);
    if (!data)
        throw PowerPointSlideImageFailure(QStringLiteral("Could not encode ") + input.fileName + QStringLiteral("."));
    // The size is that of the encoded picture, after scaling and turning: a 1920 × 1080 decode
    // turned by 90 degrees reports 1080 × 1920.
    return {*data, png ? QStringLiteral("png") : QStringLiteral("jpg"), image.width(), image.height(), usedPreview};
}

} // namespace PowerPointSlideImages

} // namespace pondlark
