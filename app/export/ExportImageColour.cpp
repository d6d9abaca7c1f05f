// libjpeg and libtiff hand out the ink values; Adobe's JPEG writers store them inverted, which the
// transform's pixel type accounts for. libtiff is opened with its own silent handlers and an
// allocation ceiling, so a hostile file neither writes to the terminal nor asks for gigabytes.
#include "export/ExportImageColour.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <csetjmp>
#include <limits>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <lcms2.h>
#include <tiffio.h>

namespace pondlark {

namespace {

// Lets unique_ptr close lcms2 handles, which are plain void pointers, on each early return of the
// functions below. A null handle never reaches the deleter.
struct ProfileDeleter {
    void operator()(void *profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileDeleter>;

// The manager must stay the first member: libjpeg hands back only a pointer to it, and jumpOut
// casts that pointer to the whole struct to find the jump buffer.
struct JumpingErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
};

// Takes the place of libjpeg's default error_exit, which would end the whole process. It must not
// return, since libjpeg cannot continue after a fatal error.
[[noreturn]] void jumpOut(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JumpingErrors *>(info->err)->jump, 1);
}

// Gives a null Profile for empty or unreadable bytes, so callers need one check for both cases.
// They also compare the profile's colour space, because a valid profile may describe another kind
// of image.
Profile openProfile(const QByteArray &bytes)
{
    return Profile(bytes.isEmpty() ? nullptr : cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size())));
}

// Decodes into rows of four ink bytes; false on any libjpeg error. Kept free of objects with
// destructors, since an error leaves it by longjmp.
bool decodeInks(std::FILE *file, int maxPixelSize, std::vector<unsigned char> &pixels, int &width, int &height,
                bool &inverted)
{
    jpeg_decompress_struct info{};
    JumpingErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOut;
    // The jump target has to be set before the first libjpeg call that can fail. It yields 0 on
    // this first pass; after an error, control comes back here with 1 and the decoder's memory is
    // released.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Only four-component files carry inks; grey and three-component JPEGs are turned away before
    // decoding.
    if (info.num_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Files stored as YCCK are converted to CMYK by libjpeg, so the rows hold inks either way.
    info.out_color_space = JCS_CMYK;
    // The DCT scales by eighths: the smallest size still at least as large as asked.
    const unsigned longest = std::max(info.image_width, info.image_height);
    info.scale_num = 1;
    info.scale_denom = 1;
    // With a longest side of 6000 and 1000 asked for, 6000 / 8 = 750 is too small and 6000 / 4 =
    // 1500 is enough, so the scale is 1/4. If no step fits, the image is decoded at full size.
    for (unsigned denom = 8; denom > 1; denom /= 2)
        if (longest / denom >= unsigned(maxPixelSize)) {
            info.scale_denom = denom;
            break;
        }
    jpeg_start_decompress(&info);
    // The output size is known only after jpeg_start_decompress has applied the scale, so the
    // buffer is sized from it and not from the image size in the header.
    width = int(info.output_width);
    height = int(info.output_height);
    inverted = info.saw_Adobe_marker;
    pixels.resize(std::size_t(width) * std::size_t(height) * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + std::size_t(info.output_scanline) * std::size_t(width) * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The reader's allocation limit in bytes, as Qt counts it (megabytes; 0 or less is no limit).
qint64 allocationLimitBytes()
{
    const int megabytes = QImageReader::allocationLimit();
    // Widened before multiplying, since 4096 megabytes in bytes no longer fits an int. "No limit"
    // becomes the largest value, so callers can compare without a special case.
    return megabytes > 0 ? qint64(megabytes) * 1024 * 1024 : std::numeric_limits<qint64>::max();
}

// A nonzero result tells libtiff that the message has been dealt with, so it does not go on to the
// global handler.
int silentTIFFHandler(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

struct TIFFDeleter {
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};
using TIFFFile = std::unique_ptr<TIFF, TIFFDeleter>;

TIFFFile openTIFF(const QString &path)
{
    std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), silentTIFFHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), silentTIFFHandler, nullptr);
    // The smaller of Qt's limit and 1 GiB: a limit of 256 megabytes gives 268435456 bytes, and no
    // limit at all still gives 1 GiB. It bounds each single allocation, not their sum.
    const qint64 ceiling = std::min<qint64>(allocationLimitBytes(), qint64(1) << 30);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(ceiling));
    return TIFFFile(TIFFOpenExt(QFile::encodeName(path).constData(), "r", options.get()));
}

// The first page's layout when it holds four ink samples per pixel, contiguous, in strips.
struct InkLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 0;
};

// The broad test, shared by the header query and the decoder; inkLayout adds the narrower
// conditions for files that can be read row by row.
bool storesInks(TIFF *tiff)
{
    std::uint16_t photometric = 0;
    return TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) && photometric == PHOTOMETRIC_SEPARATED;
}

std::optional<InkLayout> inkLayout(TIFF *tiff)
{
    std::uint16_t samples = 0;
    std::uint16_t bits = 0;
    std::uint16_t planar = 0;
    std::uint16_t inkSet = INKSET_CMYK;
    InkLayout layout;
    if (!storesInks(tiff))
        return std::nullopt;
    // The defaulted getter fills in the standard value when a tag is absent, such as contiguous
    // planes or the CMYK ink set. Width and height have no default, so a file lacking them is
    // refused below.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
    if (samples != 4 || (bits != 8 && bits != 16) || planar != PLANARCONFIG_CONTIG || inkSet != INKSET_CMYK
        || TIFFIsTiled(tiff) || !TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width)
        || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height) || layout.width == 0 || layout.height == 0)
        return std::nullopt;
    layout.bits = bits;
    return layout;
}

} // namespace

// Answers for any file with separated inks, including layouts the decoder refuses, such as tiled
// ones. An empty result means the file could not be opened or holds no inks.
std::optional<CMYKTIFFHeader> cmykTIFFHeader(const QString &path)
{
    const TIFFFile tiff = openTIFF(path);
    if (!tiff || !storesInks(tiff.get()))
        return std::nullopt;
    CMYKTIFFHeader header;
    std::uint16_t count = 0;
    std::uint16_t *kinds = nullptr;
    // Extra samples of an unspecified kind do not count as alpha. A file with four inks plus alpha
    // has five samples per pixel, so inkLayout rejects it.
    if (TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &count, &kinds) && kinds)
        for (std::uint16_t index = 0; index < count; ++index)
            header.hasAlpha = header.hasAlpha || kinds[index] == EXTRASAMPLE_ASSOCALPHA
                              || kinds[index] == EXTRASAMPLE_UNASSALPHA;
    return header;
}

// Refuses by returning nothing, and checks cheap facts first: profile, layout and size are settled
// before the image is allocated. Rows are converted one at a time, so the inks are never held in
// full, only the 8-bit result.
std::optional<QImage> decodeCMYKTIFFToSRGB(const QString &path, const QByteArray &profile, int maxPixelSize,
                                           qint64 pixelBudget)
{
    const Profile source = openProfile(profile);
    if (!source || cmsGetColorSpace(source.get()) != cmsSigCmykData || maxPixelSize <= 0)
        return std::nullopt;
    const TIFFFile tiff = openTIFF(path);
    if (!tiff)
        return std::nullopt;
    const std::optional<InkLayout> layout = inkLayout(tiff.get());
    if (!layout)
        return std::nullopt;
    const qint64 pixels = qint64(layout->width) * layout->height;
    // The result needs four bytes per pixel: 10000 x 8000 pixels take 320000000 bytes, which a
    // limit of 256 megabytes (268435456) refuses.
    if (pixels > pixelBudget || pixels * 4 > allocationLimitBytes())
        return std::nullopt;
    const tmsize_t rowBytes = TIFFScanlineSize(tiff.get());
    // The transform reads width * 4 samples from each row, so a shorter row buffer would be read
    // past its end. A 16-bit row of 4000 pixels needs 32000 bytes.
    if (rowBytes < tmsize_t(layout->width) * 4 * (layout->bits / 8))
        return std::nullopt;
    const Profile sRGB(cmsCreate_sRGBProfile());
    cmsHTRANSFORM transform = cmsCreateTransform(source.get(), layout->bits == 16 ? TYPE_CMYK_16 : TYPE_CMYK_8,
                                                 sRGB.get(), TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    if (!transform)
        return std::nullopt;
    QImage image(int(layout->width), int(layout->height), QImage::Format_RGB32);
    std::vector<unsigned char> row(static_cast<std::size_t>(rowBytes));
    // Failures from here on are gathered in this flag instead of returning at once, because the
    // transform is a raw handle that must be deleted first.
    bool complete = !image.isNull();
    if (complete)
        image.fill(Qt::white);
    // Rows are read in ascending order, as compressed strips require. One unreadable row discards
    // the whole image, so no partly filled picture is returned.
    for (std::uint32_t line = 0; complete && line < layout->height; ++line) {
        complete = TIFFReadScanline(tiff.get(), row.data(), line, 0) == 1;
        if (complete)
            cmsDoTransform(transform, row.data(), image.scanLine(int(line)), cmsUInt32Number(layout->width));
    }
    cmsDeleteTransform(transform);
    if (!complete)
        return std::nullopt;
    image.setColorSpace(QColorSpace::SRgb);
    // Only ever shrinks: 6000 x 4000 with a maximum of 1500 becomes 1500 x 1000, and a smaller
    // image keeps its size.
    if (std::max(image.width(), image.height()) > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Unlike the TIFF path, this holds all inks in memory before converting them, and the result can
// be larger than maxPixelSize because only the decoder's coarse scaling is applied.
std::optional<QImage> decodeCMYKJPEGToSRGB(const QString &path, const QByteArray &profile, int maxPixelSize)
{
    const Profile source = openProfile(profile);
    if (!source || cmsGetColorSpace(source.get()) != cmsSigCmykData)
        return std::nullopt;
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return std::nullopt;
    std::vector<unsigned char> inks;
    int width = 0;
    int height = 0;
    bool inverted = false;
    const bool decoded = decodeInks(file, maxPixelSize, inks, width, height, inverted);
    // Closed here for success and failure alike, since decodeInks reads the file but does not own
    // it.
    std::fclose(file);
    if (!decoded || width <= 0 || height <= 0)
        return std::nullopt;
    const Profile sRGB(cmsCreate_sRGBProfile());
    // With the reversed type a stored byte of 255 means no ink; with the plain type it means full
    // ink. Mixing them up would give a negative of the picture.
    cmsHTRANSFORM transform = cmsCreateTransform(source.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, sRGB.get(),
                                                 TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    if (!transform)
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        cmsDeleteTransform(transform);
        return std::nullopt;
    }
    // The transform leaves the fourth byte of each BGRA pixel untouched, so the fill is what sets
    // it to 255, the value Format_RGB32 expects.
    image.fill(Qt::white);
    for (int row = 0; row < height; ++row)
        cmsDoTransform(transform, inks.data() + std::size_t(row) * std::size_t(width) * 4, image.scanLine(row),
                       cmsUInt32Number(width));
    cmsDeleteTransform(transform);
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}

// Falls back to the image as it came when the profile is missing, is not a grey one or gives no
// transform, so the caller gets a picture in each of these cases.
QImage greyToSRGB(const QImage &image, const QByteArray &profile)
{
    const Profile source = openProfile(profile);
    if (!source || cmsGetColorSpace(source.get()) != cmsSigGrayData)
        return image;
    // One byte per pixel, matching TYPE_GRAY_8 below; deeper grey images are reduced to 8 bits
    // here.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const Profile sRGB(cmsCreate_sRGBProfile());
    cmsHTRANSFORM transform =
        cmsCreateTransform(source.get(), TYPE_GRAY_8, sRGB.get(), TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    if (!transform)
        return image;
    QImage converted(grey.size(), QImage::Format_RGB32);
    converted.fill(Qt::white);
    for (int row = 0; row < grey.height(); ++row)
        cmsDoTransform(transform, grey.constScanLine(row), converted.scanLine(row), cmsUInt32Number(grey.width()));
    cmsDeleteTransform(transform);
    // The values are sRGB now, so the tag must say so, or a later colour conversion would start
    // from the wrong space.
    converted.setColorSpace(QColorSpace::SRgb);
    return converted;
}

} // namespace pondlark
