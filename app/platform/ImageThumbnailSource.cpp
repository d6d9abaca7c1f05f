// Still-image thumbnails through QImageReader, LibRaw and libheif.
#include "platform/ImageThumbnailSource.h"

#include "platform/FallbackThumbnailer.h"
#include "platform/HEIFOrientation.h"
#include "platform/ImageProperties.h"
#include "platform/PNGOrientation.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <libheif/heif.h>
#include <libraw/libraw.h>

#include <array>
#include <cmath>
#include <memory>
#include <type_traits>

namespace pondlark {

namespace {

// The comparison is exact, so the extension must already be lower case, as fromFile() passes it.
bool isHeifExtension(const QString &extension)
{
    return extension == QLatin1String("heic") || extension == QLatin1String("heif") ||
           extension == QLatin1String("hif") || extension == QLatin1String("avif");
}

// An ISO media file starts with a four-byte box size, then "ftyp", then its major brand, which is
// why 12 bytes are the least that can be judged. Only the major brand counts here; the compatible
// brands that follow it are not looked at.
bool looksLikeHeif(const QByteArray &head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    const QByteArray brand = head.mid(8, 4);
    return brand == "heic" || brand == "heix" || brand == "hevc" || brand == "hevx" || brand == "mif1" ||
           brand == "msf1" || brand == "heim" || brand == "heis" || brand == "avif" || brand == "avis";
}

// libheif turns the picture by the file's own mirror and rotation while it decodes; this is that
// turn, as Qt's readers report an applied EXIF orientation.
QImageIOHandler::Transformations heifTransformation(const QString &path)
{
    using T = QImageIOHandler::Transformation;
    // Indexed by the EXIF value minus one: 6 picks element 5, a quarter turn clockwise. The order
    // has to agree with transformationOfEXIFOrientation().
    static constexpr std::array<T, 8> byExifValue{T::TransformationNone,      T::TransformationMirror,
                                                  T::TransformationRotate180, T::TransformationFlip,
                                                  T::TransformationFlipAndRotate90, T::TransformationRotate90,
                                                  T::TransformationMirrorAndRotate90, T::TransformationRotate270};
    const std::optional<RegularFile> file = RegularFile::open(path);
    const std::optional<int> value = file ? HEIFOrientation::read(file->descriptor()) : std::nullopt;
    // An unopened file, a missing value and an out-of-range value all count as upright. The test
    // also keeps the index below within 0 to 7.
    if (!value || *value < 1 || *value > 8)
        return T::TransformationNone;
    return byExifValue[std::size_t(*value - 1)];
}

bool looksLikePDF(const QByteArray &head)
{
    return head.startsWith("%PDF");
}

// LibRaw's own allocation ceiling for one file, well above what a real camera file needs.
constexpr unsigned rawMemoryLimitMegabytes = 1024;

// Shrinks so that the longer side equals maxPixelSize and never enlarges; a limit of zero or less
// leaves the size alone. 4000 x 3000 with a limit of 1000 gives the scale 0.25 and so 1000 x 750.
QSize fittedSize(QSize size, int maxPixelSize)
{
    const int longest = std::max(size.width(), size.height());
    if (maxPixelSize <= 0 || longest <= maxPixelSize)
        return size;
    const double scale = double(maxPixelSize) / longest;
    // A very narrow picture would otherwise round to an empty size: 10000 x 3 at a limit of 100
    // has a height of 0.03, which becomes 1 instead of 0.
    return QSize(std::max(1, int(std::lround(size.width() * scale))),
                 std::max(1, int(std::lround(size.height() * scale))));
}

// Turns a null image into an empty optional, so that callers of the decoders have a single form of
// failure to test.
std::optional<QImage> fitted(QImage image, int maxPixelSize)
{
    if (image.isNull())
        return std::nullopt;
    const QSize size = fittedSize(image.size(), maxPixelSize);
    // The aspect ratio is already in the computed size; letting scaled() keep it again could move
    // a rounded side by a pixel.
    if (size != image.size())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// The reader decodes JPEG at the scaled size directly (libjpeg's scaled decode); other formats
// are decoded whole and scaled afterwards, within the reader's allocation limit.
std::optional<QImage> readScaled(QImageReader &reader, int maxPixelSize, bool autoTransform,
                                 QImage *decodeBuffer = nullptr)
{
    // Must be set before the read. Callers that turn the picture themselves pass false, or it
    // would be turned twice.
    reader.setAutoTransform(autoTransform);
    const QSize size = reader.size();
    if (size.isValid()) {
        // The product is taken in 64 bits and tested before any pixel is decoded. A reader that
        // cannot tell its size skips this test, which leaves Qt's allocation limit as the bound.
        if (qint64(size.width()) * size.height() > ImageThumbnailSource::maximumPixelCount)
            return std::nullopt;
        // This is the size before any orientation is applied. A quarter turn only swaps the sides,
        // so the longer one fits the limit either way.
        const QSize scaled = fittedSize(size, maxPixelSize);
        if (scaled != size)
            reader.setScaledSize(scaled);
    }
    QImage own;
    // Reading into the caller's image lets Qt reuse its memory when the next picture has the same
    // size and format.
    QImage &image = decodeBuffer ? *decodeBuffer : own;
    if (!reader.read(&image))
        return std::nullopt;
    // The caller keeps its buffer, so it is copied rather than moved from. The copy is shallow:
    // the pixels are shared until one of the two images is written to.
    return fitted(decodeBuffer ? QImage(image) : std::move(image), maxPixelSize);
}

std::optional<QImage> readScaled(const QByteArray &bytes, int maxPixelSize, bool autoTransform,
                                 QImage *decodeBuffer = nullptr)
{
    // The buffer is declared ahead of the reader because the reader works on it through a plain
    // pointer and must be destroyed first.
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    return readScaled(reader, maxPixelSize, autoTransform, decodeBuffer);
}

// LibRaw's flip code: 3 is a half turn, 5 a quarter turn anticlockwise, 6 a quarter turn clockwise.
QImage appliedRawFlip(const QImage &image, int flip)
{
    // QTransform turns clockwise for positive angles, so the anticlockwise quarter turn is written
    // as 270. Other codes, 0 among them, return the image as it is.
    switch (flip) {
    case 3:
        return image.transformed(QTransform().rotate(180));
    case 5:
        return image.transformed(QTransform().rotate(270));
    case 6:
        return image.transformed(QTransform().rotate(90));
    default:
        return image;
    }
}

QImage imageOfProcessed(const libraw_processed_image_t &processed)
{
    // Only packed 8-bit RGB matches the copy loop below. Anything else yields a null image, which
    // fitted() reports as no result.
    if (processed.type != LIBRAW_IMAGE_BITMAP || processed.colors != 3 || processed.bits != 8)
        return {};
    QImage image(processed.width, processed.height, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    // LibRaw's rows follow each other without padding, while QImage aligns its rows to four bytes.
    // At a width of 101 a source row has 303 bytes and a QImage row 304, so the picture cannot be
    // copied in one block.
    const qsizetype rowBytes = qsizetype(processed.width) * 3;
    for (int row = 0; row < processed.height; ++row)
        memcpy(image.scanLine(row), processed.data + row * rowBytes, size_t(rowBytes));
    return image;
}

// Takes the preview the camera stored in the file, without developing the sensor data. The file
// must already be open in raw.
std::optional<QImage> rawEmbeddedPreview(LibRaw &raw, int maxPixelSize)
{
    if (raw.unpack_thumb() != LIBRAW_SUCCESS)
        return std::nullopt;
    int error = 0;
    libraw_processed_image_t *processed = raw.dcraw_make_mem_thumb(&error);
    if (!processed)
        return std::nullopt;
    std::optional<QImage> image;
    // A JPEG preview goes through Qt and gains from its scaled decode; a bitmap preview is copied
    // row by row and scaled afterwards.
    if (processed->type == LIBRAW_IMAGE_JPEG) {
        // The array only points into LibRaw's block, so it may not be used after
        // dcraw_clear_mem(). The image decoded from it has pixels of its own.
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(processed->data),
                                                         qsizetype(processed->data_size));
        // The preview's own Exif rarely carries the camera's orientation; LibRaw's flip does.
        image = readScaled(QByteArray(bytes), maxPixelSize, false);
    } else {
        image = fitted(imageOfProcessed(*processed), maxPixelSize);
    }
    // Released before the result is tested, so that a preview that could not be decoded frees its
    // block as well.
    LibRaw::dcraw_clear_mem(processed);
    if (!image)
        return std::nullopt;
    // Turning comes after scaling, so only the small image is rotated, and its longer side still
    // meets the limit.
    return appliedRawFlip(*image, raw.imgdata.sizes.flip);
}

// Develops the sensor data itself, which costs far more than the embedded preview. The file must
// already be open in raw, since the dimensions tested first come from its header.
std::optional<QImage> rawDecoded(LibRaw &raw, int maxPixelSize)
{
    // Tested before unpack(), which is where the memory for the sensor data is taken.
    const qint64 pixels = qint64(raw.imgdata.sizes.raw_width) * raw.imgdata.sizes.raw_height;
    if (pixels <= 0 || pixels > ImageThumbnailSource::maximumPixelCount)
        return std::nullopt;
    // A thumbnail never needs more than half the sensor's resolution.
    raw.imgdata.params.half_size = 1;
    // Uses the white balance the camera recorded. Both parameters have to be set before
    // dcraw_process() runs.
    raw.imgdata.params.use_camera_wb = 1;
    // The order is fixed: dcraw_process() works on what unpack() loaded, and the short circuit
    // keeps it from running after a failed unpack.
    if (raw.unpack() != LIBRAW_SUCCESS || raw.dcraw_process() != LIBRAW_SUCCESS)
        return std::nullopt;
    int error = 0;
    libraw_processed_image_t *processed = raw.dcraw_make_mem_image(&error);
    if (!processed)
        return std::nullopt;
    // dcraw_make_mem_image has already turned the image by the file's flip.
    std::optional<QImage> image = fitted(imageOfProcessed(*processed), maxPixelSize);
    // Nothing in the result refers to this block any more, because imageOfProcessed() copied the
    // rows.
    LibRaw::dcraw_clear_mem(processed);
    return image;
}

// The creation mode selects one of two ways: fromImageIfAbsent uses the embedded preview, any
// other value develops the sensor data. If the chosen way fails the result is empty; the other is
// not tried.
std::optional<QImage> rawThumbnail(const QString &path, int maxPixelSize,
                                   ImageThumbnailSource::Creation creation)
{
    try {
        const auto file = RegularFile::open(path);
        if (!file)
            return std::nullopt;
        // One LibRaw object per call: it keeps the whole state of one file.
        auto raw = std::make_unique<LibRaw>();
        // Has to be in place before LibRaw starts to load the file.
        raw->imgdata.params.max_raw_memory_mb = rawMemoryLimitMegabytes;
        if (raw->open_file(file->reopenablePath().constData()) != LIBRAW_SUCCESS)
            return std::nullopt;
        if (creation == ImageThumbnailSource::Creation::fromImageIfAbsent)
            return rawEmbeddedPreview(*raw, maxPixelSize);
        return rawDecoded(*raw, maxPixelSize);
    } catch (...) {
        // LibRaw throws on allocation failures and damaged data.
        return std::nullopt;
    }
}

// These deleters let unique_ptr release libheif's objects on every early return and when an
// exception passes through. unique_ptr does not call them for null.
struct HeifContextDeleter {
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HeifHandleDeleter {
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct HeifImageDeleter {
    void operator()(heif_image *image) const { heif_image_release(image); }
};

// The primary image as libheif decodes it, with the file's rotation and mirroring applied, or why
// it could not be decoded.
struct HEIFDecoding {
    // Null when decoding failed, and then failure holds a text. On success failure stays empty.
    std::unique_ptr<heif_image, HeifImageDeleter> image;
    // Taken from the image handle, because the decoded picture is requested as RGBA in every case
    // and cannot tell by itself.
    bool hasAlpha = false;
    QString failure;
};

// The QString holds its own copy of the message, so the text stays valid after the context is
// freed.
QString heifFailure(const heif_error &error)
{
    return error.message && *error.message ? QString::fromUtf8(error.message) : QStringLiteral("libheif gave no reason");
}

// A non-empty path takes precedence and bytes is then ignored. Each failure returns at once with
// its reason and without an image, so callers need to test only the image.
HEIFDecoding decodedHEIF(const QString &path, const QByteArray &bytes)
{
    HEIFDecoding decoding;
    std::unique_ptr<heif_context, HeifContextDeleter> context(heif_context_alloc());
    if (!context) {
        decoding.failure = QStringLiteral("no memory for the decoder");
        return decoding;
    }
    // libheif checks each image's sides against the limit before it allocates.
    heif_context_set_maximum_image_size_limit(
        context.get(), int(std::sqrt(double(ImageThumbnailSource::maximumPixelCount))));
    heif_error error;
    if (!path.isEmpty()) {
        const auto file = RegularFile::open(path);
        if (!file) {
            decoding.failure = QStringLiteral("the file could not be opened");
            return decoding;
        }
        error = heif_context_read_from_file(context.get(), file->reopenablePath().constData(), nullptr);
    } else {
        // libheif reads straight from the array, so bytes must stay alive and unchanged until the
        // decoding below is done.
        error = heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                           size_t(bytes.size()), nullptr);
    }
    if (error.code != heif_error_Ok) {
        decoding.failure = heifFailure(error);
        return decoding;
    }
    heif_image_handle *rawHandle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    if (error.code != heif_error_Ok || !rawHandle) {
        decoding.failure = heifFailure(error);
        return decoding;
    }
    // Declared after the context, so the handle is released first.
    std::unique_ptr<heif_image_handle, HeifHandleDeleter> handle(rawHandle);
    // Widened to 64 bits before multiplying, so that two large sides cannot overflow. Unlike the
    // limit set on the context, this tests the actual pixel count of the primary image.
    const qint64 pixels =
        qint64(heif_image_handle_get_width(handle.get())) * heif_image_handle_get_height(handle.get());
    if (pixels <= 0 || pixels > ImageThumbnailSource::maximumPixelCount) {
        decoding.failure = QStringLiteral("the image is too large to decode");
        return decoding;
    }
    heif_image *rawImage = nullptr;
    // Interleaved RGBA puts everything into one plane of four bytes a pixel, the layout
    // heifThumbnailOf() expects. Without decoding options libheif keeps its defaults, under which
    // it applies the file's rotation and mirroring.
    error = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    if (error.code != heif_error_Ok || !rawImage) {
        // No unique_ptr owns the image yet, so this path releases it by hand.
        if (rawImage)
            heif_image_release(rawImage);
        decoding.failure = heifFailure(error);
        return decoding;
    }
    decoding.image.reset(rawImage);
    decoding.hasAlpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    return decoding;
}

// The thumbnail of a decoded primary image; none when its planes cannot make one.
std::optional<QImage> heifThumbnailOf(const HEIFDecoding &decoding, int maxPixelSize)
{
    // The image must not be null; both callers test it first.
    heif_image *image = decoding.image.get();
    int stride = 0;
    const uint8_t *data = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    // Rows may carry padding, so the stride can exceed the pixel bytes but must not fall short of
    // them: 100 pixels need at least 400 bytes, or the view would read past a row.
    if (!data || width <= 0 || height <= 0 || stride < width * 4)
        return std::nullopt;
    // A view without ownership: it is valid only as long as the decoded image lives.
    const QImage view(data, width, height, stride, QImage::Format_RGBA8888);
    // scaled() or a copy detaches from libheif's buffer before it is released; an image the file
    // stores without alpha comes without an alpha channel, so that it counts as opaque.
    const QSize size = fittedSize(view.size(), maxPixelSize);
    // The unchanged size needs its own copy(), since scaled() to the same size returns an image
    // that still shares the buffer.
    QImage detached = size == view.size() ? view.copy()
                                          : view.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!decoding.hasAlpha)
        detached = detached.convertToFormat(QImage::Format_RGB32);
    return detached;
}

// No orientation step follows, because the pixels arrive already turned.
std::optional<QImage> heifThumbnail(const QString &path, const QByteArray &bytes, int maxPixelSize)
{
    const HEIFDecoding decoding = decodedHEIF(path, bytes);
    if (!decoding.image)
        return std::nullopt;
    return heifThumbnailOf(decoding, maxPixelSize);
}

// The orientation value of a PNG's Exif, read from the file that is decoded; 1 for other content.
int pngOrientation(const RegularFile &file)
{
    return PNGOrientation::read(file).value_or(1);
}
int pngOrientation(const QByteArray &bytes)
{
    return PNGOrientation::read(bytes).value_or(1);
}

// What a PNG's Exif asks for, unless the reader, which Qt's PNG reader does not, applies a transform
// of its own.
QImageIOHandler::Transformations pngTransformation(QImageReader &reader, int exifValue)
{
    // Applying the Exif value on top would turn the picture twice: a value of 6 would end as a
    // half turn instead of a quarter turn.
    if (reader.transformation() != QImageIOHandler::TransformationNone)
        return QImageIOHandler::TransformationNone;
    return transformationOfEXIFOrientation(exifValue);
}

std::optional<QImage> qtReaderImage(QImageReader &reader, int maxPixelSize, QImage *decodeBuffer, int pngExifValue)
{
    // The reader names no format once it has read the image.
    const bool isPNG = reader.format() == "png";
    // Formats whose orientation Qt knows, such as JPEG, come back upright from this call; only PNG
    // needs the step further down.
    std::optional<QImage> image = readScaled(reader, maxPixelSize, true, decodeBuffer);
    if (!image || !isPNG)
        return image;
    // Asked after the read, so that a reader that applied the orientation itself says so.
    const QImageIOHandler::Transformations transformation = pngTransformation(reader, pngExifValue);
    if (transformation != QImageIOHandler::TransformationNone)
        image = orientedImage(std::move(*image), transformation);
    return image;
}

} // namespace

// A thumbnail size of 0 ends the check right after decoding, so no thumbnail is made.
std::optional<QString> heifDecodeFailure(const QString &path)
{
    return checkHEIFDecoding(path, 0).failure;
}

// Decodes the file once and uses that picture both for the verdict and for the thumbnail. A
// thumbnail that cannot be made leaves failure untouched, since the two answers are independent.
HEIFDecodeCheck checkHEIFDecoding(const QString &path, int thumbnailPixelSize)
{
    HEIFDecodeCheck check;
    HEIFDecoding decoding;
    try {
        decoding = decodedHEIF(path, {});
    } catch (...) {
        // libheif throws on allocation failures.
        check.failure = QStringLiteral("the decoder ran out of memory");
        return check;
    }
    if (!decoding.image) {
        check.failure = decoding.failure;
        return check;
    }
    if (thumbnailPixelSize <= 0)
        return check;
    // A file the source would hand to another reader has another thumbnail, or none.
    const std::optional<ImageThumbnailSource> source = ImageThumbnailSource::fromFile(path);
    // fromFile() judges a camera RAW extension before the content, for example, so a file libheif
    // can decode may still belong to LibRaw.
    if (!source || !source->isHEIF())
        return check;
    try {
        check.thumbnail = heifThumbnailOf(decoding, thumbnailPixelSize);
    } catch (...) {
        // As thumbnail() gives none when scaling runs out of memory; the picture decoded all the same.
    }
    return check;
}

void ImageThumbnailSource::allowLargeDecodes()
{
    // The initializer of a local static runs once even when several threads arrive together, so
    // repeated calls cost nothing. The limit it sets applies to the whole process.
    static const bool raised = [] {
        // Eight bytes cover four channels of 16 bits. With that, 2^27 pixels would come to 1024
        // megabytes.
        constexpr qint64 bytesPerPixel = 8;
        const qint64 megabytes = maximumPixelCount * bytesPerPixel / (1024 * 1024);
        // A limit already at or above the needed figure is kept.
        if (QImageReader::allocationLimit() < megabytes)
            QImageReader::setAllocationLimit(int(megabytes));
        return true;
    }();
    static_cast<void>(raised);
}

// Chooses the decoder without decoding. The order matters: many RAW formats are built on TIFF, so
// the extension has to decide before Qt's content test could claim them. The source keeps only the
// path, and header() and thumbnail() open the file anew.
std::optional<ImageThumbnailSource> ImageThumbnailSource::fromFile(const QString &path)
{
    auto file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    const QString extension = QFileInfo(path).suffix().toLower();
    if (ImageProperties::isRawCameraExtension(extension))
        return ImageThumbnailSource(Kind::raw, path, {});
    // Sixteen bytes suffice for both tests below: looksLikeHeif() needs 12, looksLikePDF() 4.
    const auto head = file->read(0, 16);
    if (!head)
        return std::nullopt;
    // Either sign is enough, so a file with a HEIF extension is accepted here whatever its
    // content; if it cannot be decoded, thumbnail() returns nothing.
    if (isHeifExtension(extension) || looksLikeHeif(*head))
        return ImageThumbnailSource(Kind::heif, path, {});
    if (looksLikePDF(*head))
        return ImageThumbnailSource(Kind::pdf, path, {});
    QFile device;
    if (!file->moveInto(device))
        return std::nullopt;
    QImageReader reader(&device);
    // The bytes decide rather than the name, so a PNG called .jpg is still recognised.
    reader.setDecideFormatFromContent(true);
    if (reader.format().isEmpty())
        return std::nullopt;
    return ImageThumbnailSource(Kind::qtReader, path, {});
}

// Bytes carry no file name, so camera RAW is never chosen here and a source of that kind always
// has a path.
std::optional<ImageThumbnailSource> ImageThumbnailSource::fromData(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (looksLikeHeif(bytes.left(16)))
        return ImageThumbnailSource(Kind::heif, {}, bytes);
    if (looksLikePDF(bytes))
        return ImageThumbnailSource(Kind::pdf, {}, bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (QImageReader(&buffer).format().isEmpty())
        return std::nullopt;
    return ImageThumbnailSource(Kind::qtReader, {}, bytes);
}

// For the Qt formats the reader itself is asked. The other kinds take their size from
// ImageProperties, which needs a path, so their header stays at its defaults when the source holds
// bytes.
ImageThumbnailSource::Header ImageThumbnailSource::header() const
{
    Header header;
    if (kind_ != Kind::qtReader) {
        if (path_.isEmpty())
            return header;
        const std::optional<QVariantMap> properties = ImageProperties::read(path_);
        if (properties) {
            const QSize size(properties->value(QLatin1String(ImageProperties::pixelWidth)).toInt(),
                             properties->value(QLatin1String(ImageProperties::pixelHeight)).toInt());
            // A missing property converts to 0, and Qt calls a 0 x 0 size valid, so isEmpty() is
            // needed to reject it.
            if (size.isValid() && !size.isEmpty())
                header.pixelSize = size;
        }
        if (kind_ == Kind::heif)
            header.transformation = heifTransformation(path_);
        return header;
    }
    // Both devices are declared before the reader, so they outlive it. Only one is used, depending
    // on whether the source has a path.
    QBuffer buffer;
    QFile device;
    std::optional<QImageReader> reader;
    int pngExifValue = 1;
    if (path_.isEmpty()) {
        buffer.setData(bytes_);
        if (!buffer.open(QIODevice::ReadOnly))
            return header;
        reader.emplace(&buffer);
        pngExifValue = pngOrientation(bytes_);
    } else {
        auto file = RegularFile::open(path_);
        if (!file)
            return header;
        // Read before moveInto(), which hands the open file over to the QFile.
        pngExifValue = pngOrientation(*file);
        if (!file->moveInto(device))
            return header;
        reader.emplace(&device);
        reader->setDecideFormatFromContent(true);
    }
    // Single-image formats report 0.
    header.imageCount = std::max(reader->imageCount(), 1);
    header.format = reader->format();
    header.isPNG = header.format == "png";
    header.pixelSize = reader->size();
    // Empty when the reader cannot name its format, and hasAlpha is then false.
    header.pixelFormat = knownImageFormat(*reader);
    header.hasAlpha = header.pixelFormat
                      && QImage::toPixelFormat(*header.pixelFormat).alphaUsage() == QPixelFormat::UsesAlpha;
    header.transformation =
        header.isPNG ? pngTransformation(*reader, pngExifValue) : QImageIOHandler::TransformationNone;
    // Reached with a transformation of none for other formats, and for a PNG when its Exif asks
    // for nothing or the reader has a transform of its own; the reader's answer then stands.
    if (header.transformation == QImageIOHandler::TransformationNone)
        header.transformation = reader->transformation();
    return header;
}

// The value 1 and everything outside 2 to 8 mean upright. In Qt's terms Mirror swaps left and
// right and Flip swaps top and bottom; the combined cases do that first and then turn clockwise.
QImageIOHandler::Transformations transformationOfEXIFOrientation(int value)
{
    using T = QImageIOHandler::Transformation;
    switch (value) {
    case 2:
        return T::TransformationMirror;
    case 3:
        return T::TransformationRotate180;
    case 4:
        return T::TransformationFlip;
    case 5:
        return T::TransformationFlipAndRotate90;
    case 6:
        return T::TransformationRotate90;
    case 7:
        return T::TransformationMirrorAndRotate90;
    case 8:
        return T::TransformationRotate270;
    default:
        return T::TransformationNone;
    }
}

QImage orientedImage(QImage image, QImageIOHandler::Transformations transformation)
{
    // Rotate270 has the mirror, flip and quarter-turn bits all set. The steps below would give the
    // same picture, but in two passes instead of one.
    if (transformation == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    // Rotate180 is mirror and flip together, so this step covers it completely.
    image = std::move(image).mirrored(transformation & QImageIOHandler::TransformationMirror,
                                      transformation & QImageIOHandler::TransformationFlip);
    // The turn must follow the mirroring. For EXIF value 5 the top left corner flips to the bottom
    // left and turns back to the top left; turning first would send it to the bottom right.
    if (transformation & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

std::optional<QImage::Format> knownImageFormat(QImageReader &reader)
{
    // Taken as a number straight from the call, so an unset value is never read as the enum.
    const auto raw = static_cast<std::underlying_type_t<QImage::Format>>(reader.imageFormat());
    // Format_Invalid and numbers beyond Qt's list both become an empty optional, so a returned
    // format can be passed to QImage::toPixelFormat().
    if (raw <= QImage::Format_Invalid || raw >= QImage::NImageFormats)
        return std::nullopt;
    return static_cast<QImage::Format>(raw);
}

// Hands the work to the decoder chosen when the source was made. Creation matters only for camera
// RAW and decodeBuffer only for the Qt formats; the other kinds ignore them.
std::optional<QImage> ImageThumbnailSource::thumbnail(int maxPixelSize, Creation creation,
                                                     QImage *decodeBuffer) const
{
    // The helpers treat a limit of zero or less as no limit at all, so it is turned away here.
    if (maxPixelSize <= 0)
        return std::nullopt;
    // Decoders throw on allocation failures and some damaged data; each call stands alone.
    try {
        switch (kind_) {
        case Kind::raw:
            return rawThumbnail(path_, maxPixelSize, creation);
        case Kind::heif:
            return heifThumbnail(path_, bytes_, maxPixelSize);
        case Kind::pdf:
            if (path_.isEmpty())
                return FallbackThumbnailer::pdfPageImage(bytes_, maxPixelSize);
            return FallbackThumbnailer::pdfPageImage(path_, maxPixelSize, maximumPDFBytes);
        case Kind::qtReader: {
            if (path_.isEmpty()) {
                QBuffer buffer;
                buffer.setData(bytes_);
                if (!buffer.open(QIODevice::ReadOnly))
                    return std::nullopt;
                QImageReader reader(&buffer);
                return qtReaderImage(reader, maxPixelSize, decodeBuffer, pngOrientation(bytes_));
            }
            auto file = RegularFile::open(path_);
            if (!file)
                return std::nullopt;
            // As in header(), the orientation is read while the file object still holds the file.
            const int pngExifValue = pngOrientation(*file);
            QFile device;
            if (!file->moveInto(device))
                return std::nullopt;
            QImageReader reader(&device);
            // Has to match fromFile(), or a file accepted there by its content could be refused
            // here.
            reader.setDecideFormatFromContent(true);
            return qtReaderImage(reader, maxPixelSize, decodeBuffer, pngExifValue);
        }
        }
    } catch (...) {
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace pondlark
