// Metadata records read from fixture media: tagged JPEGs and TIFFs, a tiny DNG, PNGs with text
// chunks, damaged PNGs and files that are no images.
#include "app/metadata/Exiv2Tagging.h"
#include "app/metadata/MediaFixtures.h"
#include "metadata/BrowserItemMetadataLoading.h"

#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pondlark;
using namespace pondlark::fixtures;

namespace {

// The fixture is built anew for each test, so every test has its own temporary directory. File
// names may repeat between tests, and the files disappear with the fixture.
class MetadataLoadingTest : public ::testing::Test {
protected:
    // The picture is saved before the tags are written, because tagging works on an existing file.
    // The checks are non-fatal ones, as GoogleTest's fatal assertions cannot be used in a function
    // that returns a value.
    QString image(const QString &name, const char *format, const Tags &tags = {})
    {
        const QString path = directory.filePath(name);
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        EXPECT_TRUE(picture.save(path, format));
        if (!tags.empty())
            tagWithExiv2(path, tags);
        return path;
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = directory.filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    QTemporaryDir directory;
};

// A QDateTime built without a zone is local time, so the expected seconds follow the zone of the
// machine. This suits the date tags used here, which name no zone.
double localTime(int year, int month, int day, int hour)
{
    return double(QDateTime(QDate(year, month, day), QTime(hour, 0)).toSecsSinceEpoch());
}

// The order and the repeated keys matter: two by-lines and four keywords have to reach the file as
// separate entries. The blank caption, the blank keyword and the lower-case "w" are deliberate
// edge cases.
const Tags cameraTags{
    {"Exif.Image.Make", "Pondlark Cameras"},
    {"Exif.Image.Model", "PL-1"},
    {"Exif.Image.Software", "Firmware 1.2"},
    {"Exif.Image.DateTime", "2022:02:02 08:00:00"},
    {"Exif.Photo.DateTimeOriginal", "2021:06:01 12:00:00"},
    {"Exif.Photo.LensModel", "50mm F1.8"},
    {"Exif.Photo.FocalLength", "50/1"},
    {"Exif.Photo.FNumber", "28/10"},
    {"Exif.Photo.ExposureTime", "1/250"},
    {"Exif.Photo.ISOSpeedRatings", "400"},
    {"Exif.Photo.UserComment", "charset=Ascii A quiet morning"},
    {"Exif.GPSInfo.GPSLatitudeRef", "S"},
    {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 0/1"},
    {"Exif.GPSInfo.GPSLongitudeRef", "w"},
    {"Exif.GPSInfo.GPSLongitude", "2/1 21/1 0/1"},
    {"Iptc.Application2.ObjectName", "Harbour"},
    {"Iptc.Application2.Headline", "Morning at the harbour"},
    {"Iptc.Application2.Caption", "   "},
    {"Iptc.Application2.Byline", "Ann"},
    {"Iptc.Application2.Byline", "Ben"},
    {"Iptc.Application2.Copyright", "(c) Ann"},
    {"Iptc.Application2.City", "Brest"},
    {"Iptc.Application2.CountryName", "France"},
    {"Iptc.Application2.Keywords", "sea"},
    {"Iptc.Application2.Keywords", "boats"},
    {"Iptc.Application2.Keywords", "  "},
    {"Iptc.Application2.Keywords", "dawn"},
    {"Iptc.Application2.Credit", "Agency"},
};

} // namespace

TEST_F(MetadataLoadingTest, TaggedJPEGFillsTheCameraDescriptionAndGPSFields)
{
    // Fixes the default locale so that number and text formatting during the read cannot vary with
    // the machine. The setting is process-wide, so the end of the test puts the system locale
    // back.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString path = image(QStringLiteral("harbour.jpg"), "JPEG", cameraTags);
    const BrowserItemMetadata metadata = scanEmbeddedMetadata(path);
    EXPECT_EQ(metadata.sourcePath, path);
    EXPECT_EQ(metadata.fileSizeBytes, QFileInfo(path).size());
    EXPECT_TRUE(metadata.modifiedAt);
    EXPECT_EQ(metadata.pixelWidth, 64);
    EXPECT_EQ(metadata.pixelHeight, 48);
    EXPECT_EQ(metadata.colorSpace, "RGB");
    EXPECT_EQ(metadata.cameraMake, "Pondlark Cameras");
    EXPECT_EQ(metadata.cameraModel, "PL-1");
    EXPECT_EQ(metadata.lens, "50mm F1.8");
    EXPECT_EQ(metadata.focalLengthMillimeters, 50.0);
    // Rational tags are divided out: 28/10 becomes 2.8, just as 50/1 became 50.
    EXPECT_EQ(metadata.aperture, 2.8);
    EXPECT_EQ(metadata.shutterSpeed, "1/250 sec");
    EXPECT_EQ(metadata.iso, 400);
    // The original date of 2021 wins over Exif.Image.DateTime, which says 2022.
    EXPECT_EQ(metadata.captureDate, localTime(2021, 6, 1, 12));
    ASSERT_TRUE(metadata.gpsLatitude);
    // Degrees and minutes combine to 48 + 51/60 = 48.85, and the reference "S" makes it negative.
    // The tolerance absorbs rounding in the division.
    EXPECT_NEAR(*metadata.gpsLatitude, -48.85, 1e-9);
    ASSERT_TRUE(metadata.gpsLongitude);
    // 2 + 21/60 = 2.35, negative for west; the lower-case reference "w" has to count like "W".
    EXPECT_NEAR(*metadata.gpsLongitude, -2.35, 1e-9);
    EXPECT_EQ(metadata.title, "Harbour");
    EXPECT_EQ(metadata.headline, "Morning at the harbour");
    // A caption of nothing but spaces is treated as absent, not as an empty text.
    EXPECT_FALSE(metadata.caption);
    EXPECT_FALSE(metadata.creator) << "a by-line given as a list is no single text";
    EXPECT_EQ(metadata.copyright, "(c) Ann");
    EXPECT_EQ(metadata.city, "Brest");
    EXPECT_EQ(metadata.country, "France");
    // The blank keyword is dropped and the others keep their order in the file.
    EXPECT_EQ(metadata.keywords, (QStringList{"sea", "boats", "dawn"}));
    EXPECT_EQ(metadata.credit, "Agency");
    EXPECT_EQ(metadata.software, "Firmware 1.2");
    // The "charset=Ascii" prefix names the encoding and must not show up in the comment's text.
    EXPECT_EQ(metadata.userComment, "A quiet morning");
    // The full read fills both provenance fields even for an ordinary camera file. Finding nothing
    // is expressed by the kind unknown, not by a missing assessment.
    ASSERT_TRUE(metadata.provenanceImport);
    ASSERT_TRUE(metadata.aiOriginAssessment);
    EXPECT_EQ(metadata.aiOriginAssessment->kind, AIOriginAssessment::Kind::unknown);

    // The basic read returns the camera and the capture date but leaves out lens, keywords and
    // provenance. Callers cannot take an empty field here as proof that the file lacks it.
    const BrowserItemMetadata basic = readBasicMetadata(path);
    EXPECT_EQ(basic.cameraMake, "Pondlark Cameras");
    EXPECT_EQ(basic.captureDate, metadata.captureDate);
    EXPECT_FALSE(basic.lens);
    EXPECT_TRUE(basic.keywords.isEmpty());
    EXPECT_FALSE(basic.provenanceImport);
    QLocale::setDefault(QLocale::system());
}

TEST_F(MetadataLoadingTest, CaptureDateFallsBackToTheTIFFDate)
{
    EXPECT_EQ(scanEmbeddedMetadata(image("a.jpg", "JPEG", {{"Exif.Image.DateTime", "2021:06:01 12:00:00"}}))
                  .captureDate,
              localTime(2021, 6, 1, 12));
    // Dashes between the date parts are accepted like colons. Slashes, below, are not, and the
    // result is then no date at all instead of a guessed one.
    EXPECT_EQ(
        scanEmbeddedMetadata(image("b.jpg", "JPEG", {{"Exif.Photo.DateTimeOriginal", "2020-01-02 03:00:00"}}))
            .captureDate,
        localTime(2020, 1, 2, 3));
    EXPECT_FALSE(
        scanEmbeddedMetadata(image("c.jpg", "JPEG", {{"Exif.Photo.DateTimeOriginal", "2020/01/02 03:00:00"}}))
            .captureDate);
}

TEST_F(MetadataLoadingTest, TIFFAndDNG)
{
    // The same fields have to come out of a TIFF as out of a JPEG, including the rational
    // aperture, 4/1 = 4.0.
    const BrowserItemMetadata tiff = scanEmbeddedMetadata(
        image("scan.tif", "TIFF", {{"Exif.Image.Make", "Scanner Co"}, {"Exif.Photo.FNumber", "4/1"}}));
    EXPECT_EQ(tiff.pixelWidth, 64);
    EXPECT_EQ(tiff.cameraMake, "Scanner Co");
    EXPECT_EQ(tiff.aperture, 4.0);

    const BrowserItemMetadata dng = scanEmbeddedMetadata(file("raw.dng", tinyDNG()));
    EXPECT_EQ(dng.pixelWidth, 64);
    EXPECT_EQ(dng.pixelHeight, 48);
    EXPECT_EQ(dng.cameraMake, "Pondlark");
    EXPECT_EQ(dng.cameraModel, "Test Camera");
}

TEST_F(MetadataLoadingTest, EmbeddedProvenanceOfAPNGAndAnXMPPacket)
{
    const QByteArray parameters =
        "a red fox in snow\nNegative prompt: blur\nSteps: 20, Seed: 42, Model: sd15";
    // The text chunk's keyword, "parameters", becomes the key by which the parser reads the
    // settings. A prompt together with a model is what makes the verdict generated below.
    const BrowserItemMetadata png =
        scanEmbeddedMetadata(file("fox.png", minimalPNG(textChunk("parameters", parameters))));
    EXPECT_EQ(png.pixelWidth, 1);
    EXPECT_EQ(png.aiPrompt, "a red fox in snow");
    EXPECT_EQ(png.aiGenerator, "Stable Diffusion parameters");
    EXPECT_EQ(png.aiMetadataSource, "Source-attributed embedded metadata");
    EXPECT_EQ(png.aiOriginAssessment->kind, AIOriginAssessment::Kind::generated);

    const QString trained =
        QStringLiteral("http://cv.iptc.org/newscodes/digitalsourcetype/trainedAlgorithmicMedia");
    // The prefix editors write, not the one the metadata library would choose.
    const std::string packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:Iptc4xmpExt=\"http://iptc.org/std/Iptc4xmpExt/2008-02-29/\" "
        "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" Iptc4xmpExt:DigitalSourceType=\"" +
        trained.toStdString() + "\" photoshop:Credit=\"Studio\"/></rdf:RDF></x:xmpmeta>";
    // The packet is handed over whole, so the prefix written in it is what the read has to cope
    // with. The credit comes from the same packet, through the photoshop namespace.
    const BrowserItemMetadata jpeg = scanEmbeddedMetadata(image("gen.jpg", "JPEG", {{"XmpPacket", packet}}));
    EXPECT_EQ(jpeg.digitalSourceType, trained);
    EXPECT_EQ(jpeg.credit, "Studio");
    EXPECT_EQ(jpeg.aiOriginAssessment->kind, AIOriginAssessment::Kind::generated);
}

// The IPTC extension namespace is known by its URI under any prefix. The packets are laid out one
// attribute a line, so that the binding of a prefix and its use reach the reader as separate texts.
TEST_F(MetadataLoadingTest, DigitalSourceTypeUnderAnyPrefixBoundToTheIPTCExtension)
{
    const std::string trained = "http://cv.iptc.org/newscodes/digitalsourcetype/trainedAlgorithmicMedia";
    // The prefix goes into both the binding and the attribute, so the two always match and the URI
    // alone decides whether the property is the IPTC one.
    const auto packet = [&](const std::string &prefix, const std::string &uri) {
        return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n <rdf:RDF "
               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n  <rdf:Description rdf:about=\"\"\n"
               "    xmlns:" + prefix + "=\"" + uri + "\"\n   " + prefix + ":DigitalSourceType=\"" + trained +
               "\"/>\n </rdf:RDF>\n</x:xmpmeta>";
    };
    const std::string iptcExtension = "http://iptc.org/std/Iptc4xmpExt/2008-02-29/";
    const struct {
        const char *name;
        Tags tags;
        bool recognised;
    } cases[] = {
        // First: the metadata library keeps the prefixes of the packets it has read, process-wide.
        {"the packet Exiv2 writes itself", {{"Xmp.iptcExt.DigitalSourceType", trained}}, true},
        {"standard prefix", {{"XmpPacket", packet("Iptc4xmpExt", iptcExtension)}}, true},
        {"Exiv2's prefix", {{"XmpPacket", packet("iptcExt", iptcExtension)}}, true},
        {"arbitrary prefix", {{"XmpPacket", packet("ns7", iptcExtension)}}, true},
        {"Exiv2's prefix bound to another namespace",
         {{"XmpPacket", packet("iptcExt", "http://example.com/ns/iptcExt/1.0/")}}, false},
    };
    int index = 0;
    // The running index gives each case a file of its own, so tags from one case cannot remain in
    // the next.
    for (const auto &[name, tags, recognised] : cases) {
        SCOPED_TRACE(name);
        const BrowserItemMetadata metadata =
            scanEmbeddedMetadata(image(QStringLiteral("source%1.jpg").arg(index++), "JPEG", tags));
        ASSERT_TRUE(metadata.aiOriginAssessment);
        if (recognised) {
            EXPECT_EQ(metadata.digitalSourceType, QString::fromStdString(trained));
            EXPECT_EQ(metadata.aiOriginAssessment->kind, AIOriginAssessment::Kind::generated);
        } else {
            // Only the mention look-up finds the line, whole; no observation is made of it.
            EXPECT_NE(metadata.digitalSourceType, QString::fromStdString(trained));
            EXPECT_NE(metadata.aiOriginAssessment->kind, AIOriginAssessment::Kind::generated);
        }
    }
}

TEST_F(MetadataLoadingTest, FlaggedPNGsTakeTheSafetyFallback)
{
    // The PNG itself is complete and its text chunk intact; the bytes after the end chunk are what
    // gets it flagged.
    const QString path = file("damaged.png", minimalPNG(textChunk("parameters", "a fox")) + "trailing");
    // Both reads take the same fallback. Width and file size are still filled, but the prompt is
    // left out although the chunk is there. The basic read, which otherwise sets no provenance
    // import, does so here to carry the diagnostics.
    for (const BrowserItemMetadata &metadata : {scanEmbeddedMetadata(path), readBasicMetadata(path)}) {
        EXPECT_EQ(metadata.pixelWidth, 1);
        EXPECT_TRUE(metadata.fileSizeBytes);
        EXPECT_FALSE(metadata.aiPrompt);
        ASSERT_TRUE(metadata.provenanceImport);
        EXPECT_EQ(metadata.provenanceImport->diagnostics,
                  (std::vector<std::string>{
                      "Malformed PNG end chunk or trailing data",
                      "PNG metadata safety limit: native metadata decoding was skipped. Origin "
                      "remains unknown."}));
        EXPECT_EQ(metadata.aiOriginAssessment->kind, AIOriginAssessment::Kind::unknown);
    }
}

TEST_F(MetadataLoadingTest, FilesWithoutImagePropertiesFailTheFullReadOnly)
{
    const QString path = file("notes.txt", "just some words");
    // The failure line is reached only when nothing was thrown. The handler then checks that the
    // error carries both the kind and the file as a URL, since callers get no record to look at.
    try {
        scanEmbeddedMetadata(path);
        ADD_FAILURE() << "expected unreadableImage";
    } catch (const BrowserItemMetadataError &error) {
        EXPECT_EQ(error.kind(), BrowserItemMetadataError::Kind::unreadableImage);
        EXPECT_EQ(error.url(), QUrl::fromLocalFile(path));
    }
    // The basic read does not throw for the same file. It returns what the file system knows, with
    // 15 bytes as the length of "just some words", and leaves the image size empty.
    const BrowserItemMetadata basic = readBasicMetadata(path);
    EXPECT_EQ(basic.fileSizeBytes, 15);
    EXPECT_TRUE(basic.modifiedAt);
    EXPECT_FALSE(basic.pixelWidth);
}
