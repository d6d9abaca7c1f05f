// Originals are read through the image-source layer (Qt's readers, libheif, LibRaw), CMYK ones
// with libjpeg or libtiff; copies are encoded with QImageWriter, HEIC through libheif, which Qt
// cannot write. The colour model is read from the file's header, so validating a large selection
// decodes nothing.
#include "export/ExportImageConversion.h"

#include "export/ExportDestination.h"
#include "export/ExportImageColour.h"
#include "export/ExportImageMetadata.h"
#include "export/ExportPreviewSource.h"
#include "platform/CancellationError.h"
#include "platform/ImageThumbnailSource.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>

#include <libheif/heif.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace pondlark {

namespace {

// The value rgb is also the answer when neither a file header nor a pixel format says otherwise.
// The other two are what validate refuses while sRGB conversion is off.
enum class ColourModel { rgb, grey, cmyk };

const QString rangeMessage = QStringLiteral("Use a longest edge of 1–65535 pixels and JPEG quality from 0 to 1.");
// Shared by validate, which judges the header, and convert, which judges the decoded pixels, so
// the user reads the same text whichever step notices. The background text below is shared in the
// same way.
const QString nonRGBMessage = QStringLiteral("Enable sRGB conversion for this non-RGB original.");
const QString backgroundMessage = QStringLiteral("Choose a JPEG background color for this transparent original.");

// The component count of a JPEG's frame header: 1 grey, 4 CMYK (or YCCK), else colour.
std::optional<ColourModel> jpegColourModel(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Metadata segments can push the frame header far into the file, hence the generous read. When
    // the header lies beyond it the answer is none, and colourModel falls back to the reader's
    // pixel format.
    const QByteArray head = file.read(256 * 1024);
    // Positions past the end read as 0, so an empty or very short file fails the signature test
    // instead of running off the buffer.
    const auto byte = [&](qsizetype at) { return at < head.size() ? std::uint8_t(head[at]) : 0; };
    if (byte(0) != 0xFF || byte(1) != 0xD8)
        return std::nullopt;
    // Ten bytes are needed from a marker on: two of marker, two of length, one of precision, four
    // of height and width, then the component count at offset 9.
    for (qsizetype at = 2; at + 9 < head.size();) {
        if (byte(at) != 0xFF)
            return std::nullopt;
        const std::uint8_t marker = byte(at + 1);
        // Extra 0xFF bytes may pad the space before a marker, so one byte is skipped and the next
        // pair is tried.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const int length = (byte(at + 2) << 8) | byte(at + 3);
        // C4, C8 and CC lie inside the frame range but do not start a frame (C4 holds Huffman
        // tables, for one). Taking their tenth byte for a component count would give a meaningless
        // model.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            const int components = byte(at + 9);
            return components == 1 ? ColourModel::grey : components == 4 ? ColourModel::cmyk : ColourModel::rgb;
        }
        // The length counts its own two bytes but not the marker. A first segment at offset 2 with
        // length 16 therefore leads to the next marker at 2 + 2 + 16 = 20.
        at += 2 + length;
    }
    return std::nullopt;
}

bool isGreyFormat(QImage::Format format)
{
    // One-bit images count as grey. Palette images do not, even if their entries happen to be
    // grey.
    return format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16
           || format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

// An original through the image-source layer with what its header says, the TIFF's own header
// for a CMYK TIFF among it.
struct Original {
    ImageThumbnailSource source;
    ImageThumbnailSource::Header header;
    std::optional<CMYKTIFFHeader> cmykTIFF;

    // None when no reader takes the file.
    static std::optional<Original> read(const QString &path)
    {
        auto source = withImages(ImageThumbnailSource::fromFile(path));
        if (!source)
            return std::nullopt;
        // Copied before the source is moved into the result, because the move must not come before
        // the last use of it here.
        const ImageThumbnailSource::Header header = source->header();
        return Original{std::move(*source), header, header.format == "tiff" ? cmykTIFFHeader(path) : std::nullopt};
    }
    // A CMYK TIFF's own header wins over the reader's, which reports such a page as possibly
    // transparent and would make validate ask for a background without need.
    bool hasAlpha() const { return cmykTIFF ? cmykTIFF->hasAlpha : header.hasAlpha; }
};

ColourModel colourModel(const QString &path, const Original &original)
{
    // The order matters: the JPEG's component count is asked first, then the TIFF's ink header,
    // and the reader's pixel format decides only when neither has answered. A reader that gives no
    // pixel format leads to rgb.
    if (original.header.format == "jpeg")
        if (const auto model = jpegColourModel(path))
            return *model;
    if (original.cmykTIFF)
        return ColourModel::cmyk;
    return isGreyFormat(original.header.pixelFormat.value_or(QImage::Format_Invalid)) ? ColourModel::grey
                                                                                      : ColourModel::rgb;
}

QByteArray writerFormat(ExportImageConversion::Format format)
{
    // These strings serve as the writer's format name, as the stored raw value and as the tail of
    // the MIME type. Changing one would make settings that were stored earlier undecodable.
    switch (format) {
    case ExportImageConversion::Format::jpeg: return "jpeg";
    case ExportImageConversion::Format::png: return "png";
    case ExportImageConversion::Format::tiff: return "tiff";
    case ExportImageConversion::Format::heic: return "heic";
    }
    return {};
}

bool hasHEVCEncoder()
{
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

// Write callback for libheif. It appends, so the file stays whole and in order even if it arrives
// in several pieces.
heif_error appendToBytes(heif_context *, const void *data, size_t size, void *bytes)
{
    static_cast<QByteArray *>(bytes)->append(static_cast<const char *>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

QByteArray encodeHEIC(const QImage &source, double quality, const QByteArray &xmp)
{
    const QString failed = QStringLiteral("Could not finish converted image.");
    // An alpha plane only for an image that has one, so an opaque copy reads back as opaque.
    const bool alpha = source.hasAlphaChannel();
    // The interleaved libheif plane below takes 8-bit samples in R, G, B (and A) order, and these
    // two Qt formats have exactly that layout in memory, so rows can be copied as bytes.
    const QImage image = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const std::size_t bytesPerPixel = alpha ? 4 : 3;
    // The libheif objects are held by owners with their own release functions, so the throws below
    // leak nothing.
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    heif_encoder *encoderValue = nullptr;
    if (!context || heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoderValue).code
                        != heif_error_Ok)
        throw CollectionExportFailure(QStringLiteral("Could not create converted image."));
    std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(encoderValue, heif_encoder_release);
    // Rounded, not cut: 0.29 * 100 is slightly below 29 in floating point and a plain cast would
    // give 28.
    heif_encoder_set_lossy_quality(encoder.get(), int(std::lround(quality * 100)));
    heif_image *pictureValue = nullptr;
    if (heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &pictureValue).code
        != heif_error_Ok)
        throw CollectionExportFailure(QStringLiteral("Could not allocate converted image."));
    std::unique_ptr<heif_image, decltype(&heif_image_release)> picture(pictureValue, heif_image_release);
    if (heif_image_add_plane(picture.get(), heif_channel_interleaved, image.width(), image.height(), 8).code
        != heif_error_Ok)
        throw CollectionExportFailure(QStringLiteral("Could not allocate converted image."));
    int stride = 0;
    std::uint8_t *plane = heif_image_get_plane(picture.get(), heif_channel_interleaved, &stride);
    // Copied row by row because the two sides pad their rows differently. An RGB row of 5 pixels
    // has 15 bytes of samples, but Qt's scan line takes 16, and libheif reports its own stride.
    for (int row = 0; row < image.height(); ++row)
        std::memcpy(plane + qsizetype(row) * stride, image.constScanLine(row),
                    std::size_t(image.width()) * bytesPerPixel);
    // The handle is kept past encoding only to attach the XMP packet to this image, which has to
    // happen before the context is written. It is released by hand, with no throw in between.
    heif_image_handle *handle = nullptr;
    if (heif_context_encode_image(context.get(), picture.get(), encoder.get(), nullptr, &handle).code != heif_error_Ok)
        throw CollectionExportFailure(failed);
    // An empty packet means that no XMP could be built; the copy is then written without it.
    if (!xmp.isEmpty())
        heif_context_add_XMP_metadata(context.get(), handle, xmp.constData(), int(xmp.size()));
    heif_image_handle_release(handle);
    heif_writer writer{1, appendToBytes};
    QByteArray bytes;
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok)
        throw CollectionExportFailure(failed);
    return bytes;
}

} // namespace

const std::vector<ExportImageConversion::Format> &ExportImageConversion::allFormats()
{
    static const std::vector<Format> formats{Format::jpeg, Format::png, Format::tiff, Format::heic};
    return formats;
}

QString ExportImageConversion::rawValue(Format format)
{
    return QString::fromLatin1(writerFormat(format));
}

std::optional<ExportImageConversion::Format> ExportImageConversion::formatFromRawValue(const QString &text)
{
    // Goes through rawValue, so both directions agree by construction. The match is exact: "jpeg"
    // is found, while "jpg" and "JPEG" give none.
    for (const Format format : allFormats())
        if (rawValue(format) == text)
            return format;
    return std::nullopt;
}

QString ExportImageConversion::rawValue(Background background)
{
    return background == Background::white ? QStringLiteral("white") : QStringLiteral("black");
}

std::optional<ExportImageConversion::Background> ExportImageConversion::backgroundFromRawValue(const QString &text)
{
    for (const Background background : {Background::white, Background::black})
        if (rawValue(background) == text)
            return background;
    return std::nullopt;
}

QString ExportImageConversion::fileExtension(Format format)
{
    // Only JPEG has an extension that differs from its raw value.
    return format == Format::jpeg ? QStringLiteral("jpg") : rawValue(format);
}

QString ExportImageConversion::mimeType(Format format)
{
    return QStringLiteral("image/") + rawValue(format);
}

const std::vector<ExportImageConversion::Format> &ExportImageConversion::writableCases()
{
    // The lambda runs on the first call and its result is kept for the process, so an encoder that
    // turns up later is not noticed. HEIC is asked of libheif, since QImageWriter does not write
    // it.
    static const std::vector<Format> formats = [] {
        const QList<QByteArray> supported = QImageWriter::supportedMimeTypes();
        std::vector<Format> result;
        for (const Format format : allFormats()) {
            const bool writable = format == Format::heic
                                      ? hasHEVCEncoder()
                                      : supported.contains(mimeType(format).toLatin1());
            if (writable)
                result.push_back(format);
        }
        return result;
    }();
    return formats;
}

void ExportImageConversion::validate(const QString &sourcePath) const
{
    // The quality test is written as a negated range so that NaN, for which both comparisons are
    // false, is refused too.
    if (longestEdge < 1 || longestEdge > 65535 || !(jpegQuality >= 0.0 && jpegQuality <= 1.0))
        throw CollectionExportFailure(rangeMessage);
    const auto original = Original::read(sourcePath);
    if (!original)
        throw CollectionExportFailure(QStringLiteral("This original cannot be converted to an image."));
    if (original->header.imageCount > 1)
        throw CollectionExportFailure(QStringLiteral("Multi-page or animated originals require original-file export."));
    // With sRGB conversion on, the colour model is not looked up at all, which spares a second
    // read of a JPEG's head.
    if (!convertsToSRGB && colourModel(sourcePath, *original) != ColourModel::rgb)
        throw CollectionExportFailure(nonRGBMessage);
    // Other formats keep the alpha channel, so a missing background matters for JPEG alone.
    if (format == Format::jpeg && !background && original->hasAlpha())
        throw CollectionExportFailure(backgroundMessage);
}

namespace {

std::optional<QImage> decodeOriginal(const QString &sourcePath, const Original &original, int maxPixelSize)
{
    if (maxPixelSize <= 0)
        return std::nullopt;
    const ImageThumbnailSource::Header &header = original.header;
    const QSize size = header.pixelSize;
    // Multiplied in 64 bits: 65535 x 65535 is 4,294,836,225, which does not fit an int. An unknown
    // size passes this test and is left to the decoders' own limits.
    if (size.isValid() && qint64(size.width()) * size.height() > exportPixelBudget)
        return std::nullopt;
    // Qt reads CMYK without its profile; with one, Little CMS makes the colours.
    std::optional<QImage> inks;
    // A failed or profile-less CMYK decode leaves inks empty, and the general reader below then
    // takes over instead of the export failing.
    if (header.format == "jpeg" && jpegColourModel(sourcePath) == ColourModel::cmyk)
        inks = decodeCMYKJPEGToSRGB(sourcePath, embeddedICCProfile(sourcePath), maxPixelSize);
    else if (original.cmykTIFF)
        inks = decodeCMYKTIFFToSRGB(sourcePath, embeddedICCProfile(sourcePath), maxPixelSize, exportPixelBudget);
    QImage image;
    if (inks) {
        // The CMYK decoders leave the orientation tag unapplied, so it is applied here.
        image = orientedImage(std::move(*inks), header.transformation);
        // libjpeg scales by eighths only.
        if (std::max(image.width(), image.height()) > maxPixelSize)
            image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else {
        auto decoded = original.source.thumbnail(maxPixelSize, ImageThumbnailSource::Creation::fromImageAlways);
        if (!decoded || decoded->isNull())
            return std::nullopt;
        image = std::move(*decoded);
        // Qt reads every CMYK TIFF as if it could be transparent.
        if (original.cmykTIFF && !original.cmykTIFF->hasAlpha && image.hasAlphaChannel())
            image = image.convertToFormat(QImage::Format_RGB32);
        if (isGreyFormat(image.format()))
            image = greyToSRGB(image, embeddedICCProfile(sourcePath));
    }
    return image;
}

} // namespace

std::optional<QImage> decodeOriginalForExport(const QString &sourcePath, int maxPixelSize)
{
    // Nothing is validated on this path: a file with several pages is not refused, and failures
    // come back as none instead of being thrown.
    const auto original = Original::read(sourcePath);
    if (!original)
        return std::nullopt;
    return decodeOriginal(sourcePath, *original, maxPixelSize);
}

void ExportImageConversion::convert(const QString &sourcePath, const QString &destinationPath, int rotationDegrees,
                                    bool flippedHorizontally, bool flippedVertically,
                                    const QVariantMap &iptcOverrides, const std::function<bool()> &shouldStop) const
{
    // Checked again even if the caller has validated before, so bad settings or an unsuitable
    // original are reported before the costly decode.
    validate(sourcePath);
    if (shouldStop && shouldStop())
        throw CancellationError();
    const QString fileName = QFileInfo(sourcePath).fileName();
    const auto original = Original::read(sourcePath);
    if (!original)
        throw CollectionExportFailure(QStringLiteral("Could not decode ") + fileName + u'.');
    // Never enlarged: the image-source layer only ever scales down.
    auto decoded = decodeOriginal(sourcePath, *original, longestEdge);
    if (!decoded)
        throw CollectionExportFailure(QStringLiteral("Could not render ") + fileName + u'.');
    QImage image = std::move(*decoded);
    if (convertsToSRGB) {
        // An image without a valid colour space cannot be converted; it is left as it is and
        // labelled sRGB below.
        if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
            image.convertToColorSpace(QColorSpace::SRgb);
    } else if (isGreyFormat(image.format())) {
        // The header may not have named a pixel format, in which case validate took the original
        // for RGB. The decoded pixels settle it.
        throw CollectionExportFailure(nonRGBMessage);
    }
    if (!image.colorSpace().isValid())
        image.setColorSpace(QColorSpace::SRgb);

    // Brings any angle into 0 to 359, since % keeps the sign in C++: -90 gives -90 + 360 = 270,
    // and 450 gives 90.
    const int turn = ((rotationDegrees % 360) + 360) % 360;
    // Flips come before the turn. The order is part of the result: a horizontal flip followed by a
    // quarter turn is not the same picture as the turn followed by the flip.
    if (flippedHorizontally || flippedVertically)
        image = image.mirrored(flippedHorizontally, flippedVertically);
    if (turn != 0)
        image = image.transformed(QTransform().rotate(turn), Qt::SmoothTransformation);

    if (format == Format::jpeg) {
        // Asked again after decoding and turning, because the image to be encoded decides here and
        // not what the header announced.
        const bool transparent = image.hasAlphaChannel();
        if (transparent && !background)
            throw CollectionExportFailure(backgroundMessage);
        QImage canvas(image.size(), QImage::Format_RGB32);
        if (canvas.isNull())
            throw CollectionExportFailure(QStringLiteral("Could not allocate converted image."));
        // The canvas takes over the image's colour space, so the flattened pixels keep their
        // meaning when encoded.
        canvas.setColorSpace(image.colorSpace());
        // White also stands in when no background is set. That is reached only by an opaque image,
        // which covers the canvas entirely.
        canvas.fill(background == Background::black ? Qt::black : Qt::white);
        // The painter is a temporary that ends with this statement; painting must be over before
        // the canvas is moved.
        QPainter(&canvas).drawImage(0, 0, image);
        image = std::move(canvas);
    } else if (image.format() != QImage::Format_ARGB32 && image.hasAlphaChannel()) {
        // Transparent images go to the encoders as 8-bit ARGB with unmultiplied colours.
        image = image.convertToFormat(QImage::Format_ARGB32);
    }
    // Catches a scaling, turning or format conversion that gave back a null image.
    if (image.isNull())
        throw CollectionExportFailure(QStringLiteral("Could not create converted image."));

    // Encoded in memory and written in one checked step: a full disk or a read-only folder fails
    // with its own reason and leaves no part of a copy behind.
    QByteArray bytes;
    if (format == Format::heic) {
        // HEIC receives its metadata while it is encoded; the other formats are encoded first and
        // then have their bytes rewritten by withExportMetadata.
        bytes = encodeHEIC(image, jpegQuality, exportXMPPacket(sourcePath, iptcOverrides));
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, writerFormat(format));
        writer.setQuality(int(std::lround(jpegQuality * 100)));
        if (!writer.write(image))
            throw CollectionExportFailure(QStringLiteral("Could not finish converted image."));
        // Closed before the array it writes into is read and replaced.
        buffer.close();
        bytes = withExportMetadata(sourcePath, bytes, iptcOverrides);
    }
    // The last stop before anything touches the destination.
    if (shouldStop && shouldStop())
        throw CancellationError();
    writeNewExportFile(destinationPath, bytes);
    if (shouldStop && shouldStop())
        throw CancellationError();
}

QString ExportImageConversion::summary() const
{
    // With the default settings this reads "Converted to JPEG; longest edge 2048 px, no
    // enlargement; sRGB; orientation applied".
    return QStringLiteral("Converted to ") + rawValue(format).toUpper() + QStringLiteral("; longest edge ")
           + QString::number(longestEdge) + QStringLiteral(" px, no enlargement; ")
           + (convertsToSRGB ? QStringLiteral("sRGB") : QStringLiteral("source color space"))
           + QStringLiteral("; orientation applied");
}

QVariantMap ExportImageConversion::encoded() const
{
    QVariantMap values{{QStringLiteral("format"), rawValue(format)},
                       {QStringLiteral("longestEdge"), longestEdge},
                       {QStringLiteral("jpegQuality"), jpegQuality},
                       {QStringLiteral("convertsToSRGB"), convertsToSRGB}};
    if (background)
        values.insert(QStringLiteral("background"), rawValue(*background));
    return values;
}

std::optional<ExportImageConversion> ExportImageConversion::decoded(const QVariantMap &values)
{
    for (const char *key : {"format", "longestEdge", "jpegQuality", "convertsToSRGB"})
        if (!values.contains(QString::fromLatin1(key)))
            return std::nullopt;
    ExportImageConversion conversion;
    const auto format = formatFromRawValue(values.value(QStringLiteral("format")).toString());
    if (!format)
        return std::nullopt;
    conversion.format = *format;
    // Ranges are not checked here. Text that is no number becomes 0, which is accepted now and
    // refused later by validate.
    conversion.longestEdge = values.value(QStringLiteral("longestEdge")).toInt();
    conversion.jpegQuality = values.value(QStringLiteral("jpegQuality")).toDouble();
    conversion.convertsToSRGB = values.value(QStringLiteral("convertsToSRGB")).toBool();
    if (values.contains(QStringLiteral("background"))) {
        // An unknown background fails the whole decoding; dropping it would silently turn a stored
        // choice into none.
        conversion.background = backgroundFromRawValue(values.value(QStringLiteral("background")).toString());
        if (!conversion.background)
            return std::nullopt;
    }
    return conversion;
}

} // namespace pondlark
