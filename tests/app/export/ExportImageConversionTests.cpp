// Converted copies on generated originals: sizes, orientation, transparency per format, the
// originals that are refused, and the metadata a copy carries, read back with Exiv2.
#include "export/ExportImageConversion.h"

#include "platform/CancellationError.h"
#include "app/metadata/Exiv2Tagging.h"
#include "support/MultiPageTIFF.h"
#include "support/TemporaryDirectory.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <tiffio.h>

#include <array>
#include <cstdio>
#include <fstream>

namespace pondlark {
namespace {

using Format = ExportImageConversion::Format;

QString qPath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// A null format lets Qt choose by the file's suffix. Quality 95 keeps JPEG fixtures close to their
// flat colour. A failed save is recorded, but the name is returned all the same.
QString writeImage(const std::filesystem::path &path, const QImage &image, const char *format = nullptr)
{
    const QString name = qPath(path);
    EXPECT_TRUE(image.save(name, format, 95)) << path;
    return name;
}

// The default format has no alpha channel, so a transparent fill needs an alpha format passed in,
// as the transparency test does.
QImage solid(int width, int height, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

// Two frames of one pixel each.
void writeAnimatedGIF(const std::filesystem::path &path)
{
    const unsigned char frame[] = {0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00,
                                   0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00};
    const unsigned char head[] = {'G', 'I', 'F', '8', '9', 'a', 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF};
    std::ofstream out(path, std::ios::binary);
    // The order makes the file: the head once, the same frame block twice, then the closing byte.
    // Writing the block twice is what makes this more than a still image.
    out.write(reinterpret_cast<const char *>(head), sizeof head);
    out.write(reinterpret_cast<const char *>(frame), sizeof frame);
    out.write(reinterpret_cast<const char *>(frame), sizeof frame);
    out.put(0x3B);
}

// One colour all over; with a profile, embedded as libjpeg writes it (APP2 ICC_PROFILE).
void writeJPEG(const std::filesystem::path &path, int components, std::vector<JSAMPLE> pixel,
               const QByteArray &profile = {})
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // libjpeg's standard handler ends the process on a fatal error, so the calls below must be
    // made in the order the library demands.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    jpeg_stdio_dest(&info, file);
    info.image_width = 16;
    info.image_height = 8;
    info.input_components = components;
    // Anything but 4 components is treated as greyscale, so callers pass 1 or 4, and `pixel` must
    // hold that many samples.
    info.in_color_space = components == 4 ? JCS_CMYK : JCS_GRAYSCALE;
    // The defaults are derived from in_color_space, so that has to be set first; the colour space
    // stored in the file is then named explicitly.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, components == 4 ? JCS_CMYK : JCS_GRAYSCALE);
    jpeg_start_compress(&info, TRUE);
    // The profile goes in markers ahead of the image data, so it must be written after
    // jpeg_start_compress() and before the first scanline.
    if (!profile.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET *>(profile.constData()),
                               unsigned(profile.size()));
    // One row serves all eight lines: 16 pixels times the samples in `pixel`, so 64 bytes for CMYK
    // and 16 for grey.
    std::vector<JSAMPLE> row;
    for (int x = 0; x < 16; ++x)
        row.insert(row.end(), pixel.begin(), pixel.end());
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing writes out what libjpeg still buffers, so it has to come before the file is
    // closed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// One ink mix all over, 16 × 8, in strips of eight or sixteen bits a sample; with a profile,
// embedded in its TIFF tag, and an orientation tag.
void writeCMYKTIFF(const std::filesystem::path &path, int bits, std::array<std::uint16_t, 4> inks,
                   const QByteArray &profile = {}, std::uint16_t orientation = ORIENTATION_TOPLEFT)
{
    TIFF *tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_TRUE(tiff);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Eight lines at four to a strip make two strips, so a reader has to get beyond the first one.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    if (!profile.isEmpty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, std::uint32_t(profile.size()), profile.constData());
    // Both widths are built from the same inks and the one that fits `bits` is written below, so
    // `bits` must be 8 or 16.
    std::vector<std::uint8_t> row8;
    std::vector<std::uint16_t> row16;
    for (int x = 0; x < 16; ++x)
        for (const std::uint16_t ink : inks) {
            row8.push_back(std::uint8_t(ink));
            // 257 maps the 8-bit range exactly onto the 16-bit one: 255 becomes 65535 and 128
            // becomes 32896. Both depths thus describe the same ink, and the inks given must not
            // exceed 255.
            row16.push_back(std::uint16_t(ink * 257));
        }
    void *row = bits == 8 ? static_cast<void *>(row8.data()) : static_cast<void *>(row16.data());
    for (std::uint32_t line = 0; line < 8; ++line)
        TIFFWriteScanline(tiff, row, line, 0);
    TIFFClose(tiff);
}

// An empty result means that no failure was thrown, which is why tests compare isEmpty(). Other
// exceptions, CancellationError among them, are not caught here and would fail the test.
QString failureOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const CollectionExportFailure &failure) {
        return failure.message();
    }
    return {};
}

// gtest builds a new fixture for each test, so every test has its own folder and file names can
// only collide within one test.
struct Conversion : ::testing::Test {
    testing::TemporaryDirectory folder;
    QString out(const char *name) { return qPath(folder.path() / name); }
};

TEST_F(Conversion, RangesAreChecked)
{
    // A small opaque RGB original, acceptable in itself, so a refusal below comes from the
    // numbers.
    const QString source = writeImage(folder.path() / "a.png", solid(4, 4, Qt::red));
    struct Row {
        int edge;
        double quality;
        bool valid;
    };
    // The rows sit on the limits: the edge may be 1 to 65535 and the quality 0 to 1, ends
    // included. NaN has its own row because it compares false with everything, so a test for
    // "below 0 or above 1" alone would let it pass.
    for (const Row &row : {Row{0, 0.5, false}, Row{65536, 0.5, false}, Row{10, -0.1, false}, Row{10, 1.1, false},
                           Row{10, std::nan(""), false}, Row{1, 0.0, true}, Row{65535, 1.0, true}}) {
        ExportImageConversion conversion;
        conversion.longestEdge = row.edge;
        conversion.jpegQuality = row.quality;
        EXPECT_EQ(failureOf([&] { conversion.validate(source); }).isEmpty(), row.valid) << row.edge << " " << row.quality;
    }
}

TEST_F(Conversion, SizesRotationAndOrientation)
{
    const QString wide = writeImage(folder.path() / "wide.jpg", solid(1000, 500, Qt::blue));
    // Stored landscape, tagged to be shown turned a quarter clockwise.
    const QString tagged = writeImage(folder.path() / "tagged.jpg", solid(400, 200, Qt::green));
    // Orientation 6 makes the stored 400 × 200 pixels display as 200 × 400.
    fixtures::tagWithExiv2(tagged, {{"Exif.Image.Orientation", "6"}});
    struct Row {
        QString source;
        int edge;
        int rotation;
        QSize size;
    };
    // 1000 × 500 stays as it is under an edge of 2048, since copies are not enlarged, and shrinks
    // to 400 × 200 under 400. Turns of -90 and 450 swap the sides, as 450 is a full circle plus
    // 90, while 180 does not. The last row is turned by its tag alone.
    for (const Row &row : {Row{wide, 2048, 0, {1000, 500}}, Row{wide, 400, 0, {400, 200}}, Row{wide, 400, -90, {200, 400}},
                           Row{wide, 400, 450, {200, 400}}, Row{wide, 400, 180, {400, 200}},
                           Row{tagged, 2048, 0, {200, 400}}}) {
        ExportImageConversion conversion;
        conversion.longestEdge = row.edge;
        const QString target = out("out.jpg");
        // All rows write to one name, so the old copy goes first and a row can't be judged by the
        // output of the one before.
        QFile::remove(target);
        conversion.convert(row.source, target, row.rotation, false, false, {});
        QImageReader reader(target);
        // Reads the pixels as stored. With the transform on, a copy that merely carried the tag
        // would look just like one that was really turned.
        reader.setAutoTransform(false);
        EXPECT_EQ(reader.read().size(), row.size) << row.source.toStdString() << " " << row.rotation;
        auto image = Exiv2::ImageFactory::open(target.toStdString());
        image->readMetadata();
        // The turn is already in the pixels, so the tag must say 1; if 6 were kept, viewers would
        // turn the picture a second time.
        EXPECT_EQ(image->exifData()["Exif.Image.Orientation"].toLong(), 1);
    }
}

TEST_F(Conversion, TransparencyPerFormat)
{
    QImage clear = solid(8, 8, Qt::transparent, QImage::Format_ARGB32);
    const QString source = writeImage(folder.path() / "clear.png", clear);
    ExportImageConversion conversion;
    // The default format is JPEG, which has no alpha, and no background is chosen yet, so the
    // original is refused rather than given a colour silently.
    EXPECT_EQ(failureOf([&] { conversion.validate(source); }),
              QStringLiteral("Choose a JPEG background color for this transparent original."));
    conversion.background = ExportImageConversion::Background::black;
    conversion.convert(source, out("black.jpg"), 0, false, false, {});
    // In HSV the value is the largest of the three channels, so 0 here means pure black.
    EXPECT_EQ(QImage(out("black.jpg")).pixelColor(4, 4).value(), 0);
    // The black background is still set in this loop, so transparent results also show that PNG
    // and TIFF disregard it.
    for (const Format format : {Format::png, Format::tiff}) {
        conversion.format = format;
        const QString target = out(format == Format::png ? "kept.png" : "kept.tiff");
        conversion.convert(source, target, 0, false, false, {});
        EXPECT_EQ(QImage(target).pixelColor(4, 4).alpha(), 0) << target.toStdString();
    }
    // An opaque original needs no background choice: it gets white.
    ExportImageConversion plain;
    const QString opaque = writeImage(folder.path() / "opaque.png", solid(8, 8, Qt::red));
    EXPECT_TRUE(failureOf([&] { plain.validate(opaque); }).isEmpty());
}

TEST_F(Conversion, MultiPageAnimatedAndNonRGBOriginals)
{
    writeAnimatedGIF(folder.path() / "anim.gif");
    testing::writeMultiPageTIFF(folder.path() / "pages.tiff", 2);
    writeJPEG(folder.path() / "cmyk.jpg", 4, {128, 128, 128, 128});
    writeCMYKTIFF(folder.path() / "cmyk.tiff", 8, {128, 128, 128, 128});
    const QString grey = writeImage(folder.path() / "grey.jpg", solid(8, 8, Qt::gray, QImage::Format_Grayscale8));
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read. Its .jpg name shows that the content decides, not the suffix.
    std::ofstream(folder.path() / "text.jpg") << "not an image";
    ExportImageConversion conversion;
    const QString multi = QStringLiteral("Multi-page or animated originals require original-file export.");
    EXPECT_EQ(failureOf([&] { conversion.validate(qPath(folder.path() / "anim.gif")); }), multi);
    EXPECT_EQ(failureOf([&] { conversion.validate(qPath(folder.path() / "pages.tiff")); }), multi);
    EXPECT_EQ(failureOf([&] { conversion.validate(qPath(folder.path() / "text.jpg")); }),
              QStringLiteral("This original cannot be converted to an image."));
    // Each source is taken through both settings: refused while sRGB conversion is off, converted
    // once it is on. The same object is reused, so the flag has to be switched off again at the
    // start of each round.
    for (const QString &source : {qPath(folder.path() / "cmyk.jpg"), qPath(folder.path() / "cmyk.tiff"), grey}) {
        conversion.convertsToSRGB = false;
        EXPECT_EQ(failureOf([&] { conversion.validate(source); }),
                  QStringLiteral("Enable sRGB conversion for this non-RGB original."));
        conversion.convertsToSRGB = true;
        QFile::remove(out("colour.jpg"));
        conversion.convert(source, out("colour.jpg"), 0, false, false, {});
        // Only that a readable copy exists is checked here; the next test looks at the colours.
        EXPECT_FALSE(QImage(out("colour.jpg")).isNull());
    }
}

QByteArray linearGreyProfile()
{
    cmsToneCurve *linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    // The first call has no buffer and only reports the size; the second fills a buffer of that
    // size. The bytes are then independent of the profile and the curve, so both can be released.
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(linear);
    return bytes;
}

TEST_F(Conversion, GreyAndCMYKOriginalsWithProfilesThroughLittleCMS)
{
    // Linear mid grey is much lighter once encoded for sRGB.
    writeJPEG(folder.path() / "grey.jpg", 1, {128}, linearGreyProfile());
    ExportImageConversion conversion;
    conversion.format = Format::png;
    conversion.convert(qPath(folder.path() / "grey.jpg"), out("grey.png"), 0, false, false, {});
    // 128 of 255 is 0.502 in linear light, and the sRGB curve turns that into about 0.737, or 188
    // of 255. A copy that ignored the profile would stay near 128, far outside the tolerance of 6.
    EXPECT_NEAR(qRed(QImage(out("grey.png")).pixel(4, 4)), 188, 6);

    QFile cmykProfile(QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc"));
    // The skip returns from the test here, after the grey part has run, so a machine without this
    // profile still checks that part.
    if (!cmykProfile.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no CMYK profile on this machine";
    // Full cyan ink, stored inverted as the Adobe marker libjpeg writes says: red is absorbed,
    // green and blue stay.
    const QByteArray cmyk = cmykProfile.readAll();
    writeJPEG(folder.path() / "cyan.jpg", 4, {0, 255, 255, 255}, cmyk);
    conversion.convert(qPath(folder.path() / "cyan.jpg"), out("cyan.png"), 0, false, false, {});
    const QRgb cyan = QImage(out("cyan.png")).pixel(4, 4);
    // The bounds are wide because the exact colour depends on the profile installed on the
    // machine.
    EXPECT_LT(qRed(cyan), 80);
    EXPECT_GT(qBlue(cyan), 150);

    // The same ink in TIFFs (not inverted there), read by libtiff and converted with the profile;
    // each turned upright by its orientation tag, and scaled to the longest edge.
    conversion.longestEdge = 8;
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        const auto tiff = folder.path() / ("cyan" + std::to_string(bits) + ".tiff");
        writeCMYKTIFF(tiff, bits, {255, 0, 0, 0}, cmyk, ORIENTATION_RIGHTTOP);
        const QString target = out("cyan-tiff.png");
        // Both depths write to the same target, so the 8-bit result is removed before the 16-bit
        // one is made.
        QFile::remove(target);
        conversion.convert(qPath(tiff), target, 0, false, false, {});
        const QImage converted(target);
        // The stored 16 × 8 becomes 8 × 16 once upright, and a longest edge of 8 halves that to 4
        // × 8. Leaving out the turn would give 8 × 4.
        EXPECT_EQ(converted.size(), QSize(4, 8));
        const QRgb tiffCyan = converted.pixel(2, 4);
        EXPECT_LT(qRed(tiffCyan), 80);
        EXPECT_GT(qBlue(tiffCyan), 150);
        // The profile's cyan, not the naive inversion (0, 255, 255) a reader without it makes.
        EXPECT_GT(qGreen(tiffCyan), 120);
        EXPECT_LT(qGreen(tiffCyan), 235) << qRed(tiffCyan) << " " << qGreen(tiffCyan) << " " << qBlue(tiffCyan);
    }
}

TEST_F(Conversion, CopiesCarryOnlyTheChosenMetadata)
{
    // The source mixes fields that the copy is expected to drop (capture date, position, camera)
    // with fields it should keep (artist, keywords).
    const QString source = writeImage(folder.path() / "tagged.jpg", solid(64, 32, Qt::yellow));
    fixtures::tagWithExiv2(source, {{"Exif.Photo.DateTimeOriginal", "2020:01:02 03:04:05"},
                                    {"Exif.GPSInfo.GPSLatitude", "52/1 30/1 0/1"},
                                    {"Exif.Image.Make", "Example Camera Co"},
                                    {"Exif.Image.Model", "EX-1"},
                                    {"Exif.Photo.ExposureTime", "1/250"},
                                    {"Exif.Image.Artist", "Ann Example"},
                                    {"Iptc.Application2.Keywords", "Harbour"},
                                    {"Iptc.Application2.Keywords", "Boats"}});
    ExportImageConversion conversion;
    const auto read = [](const QString &path) {
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        return image;
    };
    // With both flags false and no overrides, the copy loses the date, position and camera fields
    // but keeps the artist and the keywords.
    conversion.convert(source, out("kept.jpg"), 0, false, false, {});
    auto kept = read(out("kept.jpg"));
    // Looked up with findKey() because operator[] on Exiv2's data adds a key that isn't there, so
    // it can't show that a field is absent.
    EXPECT_EQ(kept->exifData().findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal")), kept->exifData().end());
    EXPECT_EQ(kept->exifData().findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude")), kept->exifData().end());
    for (const char *camera : {"Exif.Image.Make", "Exif.Image.Model", "Exif.Photo.ExposureTime"})
        EXPECT_EQ(kept->exifData().findKey(Exiv2::ExifKey(camera)), kept->exifData().end()) << camera;
    EXPECT_EQ(kept->exifData()["Exif.Image.Artist"].toString(), "Ann Example");
    EXPECT_EQ(kept->iptcData().count(), 3u); // two keywords and the character set

    // The overrides cover a list, a text and a number. The list replaces the original's keywords
    // instead of adding to them: "Harbour" and "Boats" go, "Mer" alone remains.
    conversion.convert(source, out("overridden.jpg"), 0, false, false,
                       {{QStringLiteral("Iptc.Application2.Keywords"), QStringList{QStringLiteral("Mer")}},
                        {QStringLiteral("Iptc.Application2.ObjectName"), QStringLiteral("Île")},
                        {QStringLiteral("Xmp.xmp.Rating"), 4}});
    auto overridden = read(out("overridden.jpg"));
    // IPTC stores each keyword as an entry of its own under the same key, so all entries are
    // collected; reading a single one would not show leftovers.
    std::vector<std::string> keywords;
    for (const auto &datum : overridden->iptcData())
        if (datum.key() == "Iptc.Application2.Keywords")
            keywords.push_back(datum.toString());
    EXPECT_EQ(keywords, std::vector<std::string>{"Mer"});
    // The accented letter checks that non-ASCII text comes through IPTC as the same UTF-8 bytes.
    EXPECT_EQ(overridden->iptcData()["Iptc.Application2.ObjectName"].toString(), "Île");
    EXPECT_EQ(overridden->xmpData()["Xmp.xmp.Rating"].toString(), "4");
}

TEST_F(Conversion, HEICOnlyWithAnEncoder)
{
    const auto &formats = ExportImageConversion::writableCases();
    const bool offered = std::find(formats.begin(), formats.end(), Format::heic) != formats.end();
    // The list of formats must agree with libheif at run time, as the HEVC encoder is present on
    // some machines and not on others. JPEG is expected either way.
    EXPECT_EQ(offered, heif_have_encoder_for_format(heif_compression_HEVC) != 0);
    EXPECT_NE(std::find(formats.begin(), formats.end(), Format::jpeg), formats.end());
    if (!offered)
        GTEST_SKIP() << "no HEVC encoder on this machine";
    const QString source = writeImage(folder.path() / "a.png", solid(40, 20, Qt::red));
    ExportImageConversion conversion;
    conversion.format = Format::heic;
    // The rating gives the copy some XMP to carry, which is the one "mime" metadata block counted
    // below.
    conversion.convert(source, out("a.heic"), 0, false, false, {{QStringLiteral("Xmp.xmp.Rating"), 3}});
    heif_context *context = heif_context_alloc();
    ASSERT_EQ(heif_context_read_from_file(context, out("a.heic").toUtf8().constData(), nullptr).code, heif_error_Ok);
    heif_image_handle *handle = nullptr;
    ASSERT_EQ(heif_context_get_primary_image_handle(context, &handle).code, heif_error_Ok);
    // The width stays 40, as the default longest edge of 2048 does not enlarge.
    EXPECT_EQ(heif_image_handle_get_width(handle), 40);
    EXPECT_EQ(heif_image_handle_get_number_of_metadata_blocks(handle, "mime"), 1);
    // The handle belongs to the context, so it is released first.
    heif_image_handle_release(handle);
    heif_context_free(context);

    // A HEIC original decodes through libheif, opaque when stored without alpha, so a JPEG copy
    // needs no background.
    ExportImageConversion back;
    back.longestEdge = 20;
    back.convert(out("a.heic"), out("back.jpg"), 0, false, false, {});
    const QImage decoded(out("back.jpg"));
    // An edge of 20 halves the 40 × 20 original to 20 × 10. Red is only required to exceed 200,
    // since the colour has been through two lossy encodings.
    EXPECT_EQ(decoded.size(), QSize(20, 10));
    EXPECT_GT(qRed(decoded.pixel(10, 5)), 200);
}

TEST_F(Conversion, AStopInsideIsACancellation)
{
    const QString source = writeImage(folder.path() / "a.png", solid(4, 4, Qt::red));
    ExportImageConversion conversion;
    // The stop callback says yes from the first time it is asked. The result must be a
    // CancellationError and not a CollectionExportFailure, so that a cancelled export isn't
    // reported as a failed one.
    EXPECT_THROW(conversion.convert(source, out("a.jpg"), 0, false, false, {}, [] { return true; }), CancellationError);
    EXPECT_EQ(conversion.summary(),
              QStringLiteral("Converted to JPEG; longest edge 2048 px, no enlargement; sRGB; orientation applied"));
    // Encoding and decoding must give back an equal value, so a setting lost on the way would show
    // here.
    EXPECT_EQ(ExportImageConversion::decoded(conversion.encoded()), conversion);
    // An unknown format yields no conversion at all instead of falling back to JPEG.
    EXPECT_EQ(ExportImageConversion::decoded({{QStringLiteral("format"), QStringLiteral("gif")}}), std::nullopt);
}

} // namespace
} // namespace pondlark
