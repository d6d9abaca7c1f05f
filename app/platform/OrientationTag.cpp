// Exiv2 opens files by name: every call here is given a regular file, never a FIFO or a link
// swapped in, through RegularFile's reopenable path of a descriptor opened first.
#include "platform/OrientationTag.h"

#include "platform/FileMoves.h"
#include "platform/HEIFOrientation.h"
#include "platform/ImageProperties.h"
#include "platform/ImageThumbnailSource.h"
#include "platform/PNGOrientation.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QImageReader>

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace pondlark::OrientationTag {
namespace {

const char *const exifOrientationKey = "Exif.Image.Orientation";
const char *const xmpOrientationKey = "Xmp.tiff.Orientation";

bool isWritableType(int type)
{
    return type == Exiv2::ImageType::jpeg || type == Exiv2::ImageType::tiff;
}

// The opened image with its metadata read, or none when it is no image the library knows.
Exiv2::Image::AutoPtr openImage(const QString &path)
{
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
        if (!image.get())
            return Exiv2::Image::AutoPtr();
        image->readMetadata();
        return image;
    } catch (const std::exception &) {
        return Exiv2::Image::AutoPtr();
    }
}

std::optional<int> orientationOf(Exiv2::Image &image)
{
    Exiv2::ExifData &exif = image.exifData();
    const auto exifTag = exif.findKey(Exiv2::ExifKey(exifOrientationKey));
    if (exifTag != exif.end() && exifTag->count() > 0)
        return int(exifTag->toLong(0));
    Exiv2::XmpData &xmp = image.xmpData();
    const auto xmpTag = xmp.findKey(Exiv2::XmpKey(xmpOrientationKey));
    if (xmpTag != xmp.end() && xmpTag->count() > 0) {
        const long value = xmpTag->toLong(0);
        if (xmpTag->value().ok())
            return int(value);
    }
    return std::nullopt;
}

// ---- PNG, through our own chunk writer

bool isPNG(const RegularFile &file)
{
    const std::optional<QByteArray> head = file.read(0, 8);
    return head && PNGOrientation::hasSignature(*head);
}

std::optional<WriteError> writePNGInCopy(const QString &path, int exifValue)
{
    const std::optional<QByteArray> bytes = RegularFile::readWhole(path);
    if (!bytes)
        return WriteError{WriteFailure::unreadable, {}};
    PNGOrientation::Rewritten rewritten = PNGOrientation::withOrientation(*bytes, exifValue);
    if (rewritten.damaged)
        return WriteError{WriteFailure::unreadable, {}};
    if (rewritten.bytes.isEmpty())
        return WriteError{WriteFailure::writeFailed, rewritten.problem};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(rewritten.bytes) != rewritten.bytes.size() || !file.flush())
        return WriteError{WriteFailure::writeFailed, file.errorString()};
    return std::nullopt;
}

// A PNG is checked as the program shows it: its tag as our chunk reader, which the decoders turn
// it by, finds it (the metadata library reads further than that reader looks), and its header as
// Qt's PNG reader takes it.
std::optional<QString> verifyPNG(RegularFile file, int exifValue)
{
    const std::optional<int> found = PNGOrientation::read(file);
    if (!found)
        return QStringLiteral("the file could not be opened as an image");
    if (*found != exifValue)
        return QStringLiteral("orientation tag is %1, expected %2").arg(*found).arg(exifValue);
    QFile device;
    if (!file.moveInto(device))
        return QStringLiteral("the file could not be opened as an image");
    QImageReader reader(&device, "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QStringLiteral("the image header could not be decoded");
    return std::nullopt;
}

// ---- HEIF: the format's own transformations, read and written by our box code; libheif, which
// decodes by them, checks what was written.

bool isHEIF(const RegularFile &file)
{
    const std::optional<QByteArray> head = file.read(0, 64);
    return head && HEIFOrientation::looksLikeHEIF(*head);
}

struct HEIFHeader {
    int topLevelImages = 0;
    int primaryWidth = 0;
    int primaryHeight = 0;
    // The deeper of the primary image's luma and chroma; 0 when the file does not say.
    int bitsPerChannel = 0;
};

std::optional<HEIFHeader> heifHeader(const RegularFile &file)
{
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    if (!context || heif_context_read_from_file(context.get(), file.reopenablePath().constData(), nullptr).code !=
                        heif_error_Ok)
        return std::nullopt;
    HEIFHeader header;
    header.topLevelImages = heif_context_get_number_of_top_level_images(context.get());
    heif_image_handle *handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code == heif_error_Ok && handle) {
        header.primaryWidth = heif_image_handle_get_width(handle);
        header.primaryHeight = heif_image_handle_get_height(handle);
        header.bitsPerChannel = std::max(heif_image_handle_get_luma_bits_per_pixel(handle),
                                         heif_image_handle_get_chroma_bits_per_pixel(handle));
        heif_image_handle_release(handle);
    }
    return header;
}

std::optional<WriteError> writeHEIFInCopy(const QString &path, int exifValue)
{
    int descriptor = -1;
    do {
        descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return WriteError{WriteFailure::writeFailed, errorNumberDescription(errno)};
    const std::optional<HEIFOrientation::Failure> failure = HEIFOrientation::rewrite(descriptor, exifValue);
    ::close(descriptor);
    if (!failure)
        return std::nullopt;
    if (failure->kind == HEIFOrientation::Failure::Kind::unreadable)
        return WriteError{WriteFailure::unreadable, failure->message};
    return WriteError{WriteFailure::writeFailed, failure->message};
}

std::optional<QString> verifyHEIF(const RegularFile &file, int exifValue)
{
    const std::optional<int> found = HEIFOrientation::read(file.descriptor());
    if (!found)
        return QStringLiteral("the file could not be opened as an image");
    if (*found != exifValue)
        return QStringLiteral("orientation tag is %1, expected %2").arg(*found).arg(exifValue);
    const std::optional<HEIFHeader> header = heifHeader(file);
    if (!header || header->primaryWidth <= 0 || header->primaryHeight <= 0)
        return QStringLiteral("the image header could not be decoded");
    return std::nullopt;
}

// libheif applies a HEIF file's mirror and rotation while it decodes and refuses some of them (a
// mirror of image data deeper than 8 bits) with a header that reads well: only a decode by the
// decoder that shows the file tells.
std::optional<QString> verifyHEIFDecoding(const RegularFile &file, int exifValue, int thumbnailPixelSize,
                                          std::optional<QImage> &thumbnail)
{
    if (const std::optional<QString> failure = verifyHEIF(file, exifValue))
        return failure;
    HEIFDecodeCheck check = checkHEIFDecoding(QFile::decodeName(file.reopenablePath()), thumbnailPixelSize);
    if (check.failure)
        return QStringLiteral("the image could not be decoded: ") + *check.failure;
    thumbnail = std::move(check.thumbnail);
    return std::nullopt;
}

} // namespace

bool isWritableExtension(const QString &extension)
{
    return extension == QLatin1String("jpg") || extension == QLatin1String("jpeg") ||
           extension == QLatin1String("jpe") || extension == QLatin1String("tif") ||
           extension == QLatin1String("tiff") || extension == QLatin1String("png") ||
           extension == QLatin1String("heic") || extension == QLatin1String("heif");
}

std::optional<int> read(const QString &path)
{
    ImageProperties::initialize();
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    if (isPNG(*file))
        return PNGOrientation::read(*file);
    if (isHEIF(*file))
        return HEIFOrientation::read(file->descriptor());
    Exiv2::Image::AutoPtr image = openImage(QFile::decodeName(file->reopenablePath()));
    if (!image.get())
        return std::nullopt;
    try {
        return orientationOf(*image).value_or(1);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<WriteError> writeInCopy(const QString &path, int exifValue)
{
    ImageProperties::initialize();
    // The copy is the caller's own new file; Exiv2 rewrites it under its name.
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return WriteError{WriteFailure::unreadable, {}};
    if (isPNG(*file))
        return writePNGInCopy(path, exifValue);
    if (isHEIF(*file))
        return writeHEIFInCopy(path, exifValue);
    Exiv2::Image::AutoPtr image = openImage(path);
    if (!image.get())
        return WriteError{WriteFailure::unreadable, {}};
    if (!isWritableType(image->imageType()))
        return WriteError{WriteFailure::unsupportedType, {}};
    try {
        image->exifData()[exifOrientationKey] = static_cast<std::uint16_t>(exifValue);
        Exiv2::XmpData &xmp = image->xmpData();
        const auto xmpTag = xmp.findKey(Exiv2::XmpKey(xmpOrientationKey));
        if (xmpTag != xmp.end())
            xmpTag->setValue(std::to_string(exifValue));
        image->writeMetadata();
    } catch (const std::exception &error) {
        return WriteError{WriteFailure::writeFailed, QString::fromUtf8(error.what())};
    }
    return std::nullopt;
}

namespace {

std::optional<QString> verifyFile(const QString &path, int exifValue, Check check, int thumbnailPixelSize,
                                  std::optional<QImage> &thumbnail)
{
    ImageProperties::initialize();
    std::optional<RegularFile> file = RegularFile::open(path);
    if (file && isPNG(*file))
        return verifyPNG(std::move(*file), exifValue);
    if (file && isHEIF(*file))
        return check == Check::decoding ? verifyHEIFDecoding(*file, exifValue, thumbnailPixelSize, thumbnail)
                                        : verifyHEIF(*file, exifValue);
    Exiv2::Image::AutoPtr image;
    if (file)
        image = openImage(QFile::decodeName(file->reopenablePath()));
    if (!image.get())
        return QStringLiteral("the file could not be opened as an image");
    int found = 1;
    try {
        found = orientationOf(*image).value_or(1);
    } catch (const std::exception &) {
        return QStringLiteral("the file could not be opened as an image");
    }
    if (found != exifValue)
        return QStringLiteral("orientation tag is %1, expected %2").arg(found).arg(exifValue);
    if (image->pixelWidth() <= 0 || image->pixelHeight() <= 0)
        return QStringLiteral("the image header could not be decoded");
    return std::nullopt;
}

} // namespace

std::optional<QString> verify(const QString &path, int exifValue, Check check)
{
    std::optional<QImage> unused;
    return verifyFile(path, exifValue, check, 0, unused);
}

std::optional<QString> verify(const QString &path, int exifValue, int thumbnailPixelSize,
                              std::optional<QImage> &thumbnail)
{
    thumbnail.reset();
    return verifyFile(path, exifValue, Check::decoding, thumbnailPixelSize, thumbnail);
}

bool canShowMirrored(const QString &path)
{
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file || !isHEIF(*file))
        return true;
    const std::optional<HEIFHeader> header = heifHeader(*file);
    return !header || header->bitsPerChannel <= 8;
}

int imageCount(const QString &path)
{
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return 0;
    if (isHEIF(*file)) {
        const std::optional<HEIFHeader> header = heifHeader(*file);
        return header ? header->topLevelImages : 0;
    }
    // A JPEG holds one image; its reader knows it by the first two bytes alone, and setting one
    // up for each file costs more than the rest of the count.
    if (const std::optional<QByteArray> head = file->read(0, 2); head && *head == QByteArrayLiteral("\xFF\xD8"))
        return 1;
    QImageReader reader(QFile::decodeName(file->reopenablePath()));
    if (!reader.canRead())
        return 0;
    // A reader that cannot count (JPEG) holds one image.
    return std::max(reader.imageCount(), 1);
}

} // namespace pondlark::OrientationTag
