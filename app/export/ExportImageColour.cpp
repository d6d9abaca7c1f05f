// libjpeg hands out the ink values; Adobe's writers store them inverted, which the transform's
// pixel type accounts for.
#include "export/ExportImageColour.h"

#include <QColorSpace>
#include <QFile>

#include <cstdio>
#include <csetjmp>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <lcms2.h>

namespace pondlark {

namespace {

struct ProfileDeleter {
    void operator()(void *profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileDeleter>;

struct JumpingErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
};

[[noreturn]] void jumpOut(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JumpingErrors *>(info->err)->jump, 1);
}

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
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (info.num_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_CMYK;
    // The DCT scales by eighths: the smallest size still at least as large as asked.
    const unsigned longest = std::max(info.image_width, info.image_height);
    info.scale_num = 1;
    info.scale_denom = 1;
    for (unsigned denom = 8; denom > 1; denom /= 2)
        if (longest / denom >= unsigned(maxPixelSize)) {
            info.scale_denom = denom;
            break;
        }
    jpeg_start_decompress(&info);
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

} // namespace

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
    std::fclose(file);
    if (!decoded || width <= 0 || height <= 0)
        return std::nullopt;
    const Profile sRGB(cmsCreate_sRGBProfile());
    cmsHTRANSFORM transform = cmsCreateTransform(source.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, sRGB.get(),
                                                 TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    if (!transform)
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        cmsDeleteTransform(transform);
        return std::nullopt;
    }
    image.fill(Qt::white);
    for (int row = 0; row < height; ++row)
        cmsDoTransform(transform, inks.data() + std::size_t(row) * std::size_t(width) * 4, image.scanLine(row),
                       cmsUInt32Number(width));
    cmsDeleteTransform(transform);
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}

QImage greyToSRGB(const QImage &image, const QByteArray &profile)
{
    const Profile source = openProfile(profile);
    if (!source || cmsGetColorSpace(source.get()) != cmsSigGrayData)
        return image;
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
    converted.setColorSpace(QColorSpace::SRgb);
    return converted;
}

} // namespace pondlark
