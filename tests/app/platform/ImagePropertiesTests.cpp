// Image properties of files written by the test: sizes, colour models, RAW sizes, and no
// properties for files that are no still images.
#include "app/metadata/MediaFixtures.h"
#include "platform/FileValues.h"
#include "platform/ImageProperties.h"

#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace pondlark;

namespace {

// Each test runs on a fresh object of this fixture, so the files one test writes are never seen by
// another, and the temporary directory is deleted with the object. The tests give it files of
// known content and compare what the readers return.
class ImagePropertiesTest : public ::testing::Test {
protected:
    // A failed write is recorded but the path is still returned: a fatal assertion would need a
    // function returning void.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = directory.filePath(name);
        EXPECT_TRUE(fixtures::writeFile(path, bytes));
        return path;
    }
    QTemporaryDir directory;
};

} // namespace

TEST_F(ImagePropertiesTest, SizesAndColourModels)
{
    // The sides differ, so width and height swapped by mistake would fail the test.
    QImage colour(40, 30, QImage::Format_RGB32);
    colour.fill(Qt::red);
    const QString jpeg = directory.filePath(QStringLiteral("colour.jpg"));
    ASSERT_TRUE(colour.save(jpeg));
    const auto properties = ImageProperties::read(jpeg);
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->value("PixelWidth"), qint64(40));
    EXPECT_EQ(properties->value("PixelHeight"), qint64(30));
    EXPECT_EQ(properties->value("ColorModel"), "RGB");

    // One channel of 8 bits, which PNG stores as gray, so the model comes from the file's own
    // pixel format.
    QImage gray(8, 4, QImage::Format_Grayscale8);
    gray.fill(128);
    const QString png = directory.filePath(QStringLiteral("gray.png"));
    ASSERT_TRUE(gray.save(png));
    EXPECT_EQ(ImageProperties::read(png)->value("ColorModel"), "Gray");

    // The raw image of a DNG, not its preview, gives the size.
    const auto dng = ImageProperties::read(file(QStringLiteral("tiny.dng"), fixtures::tinyDNG()));
    ASSERT_TRUE(dng);
    EXPECT_EQ(dng->value("PixelWidth"), qint64(64));
    EXPECT_EQ(dng->value("PixelHeight"), qint64(48));
    // Camera tags sit in a nested map under their own key, beside the plain size values.
    EXPECT_EQ(dng->value("{TIFF}").toMap().value("Make"), "Pondlark");
}

TEST_F(ImagePropertiesTest, NoPropertiesForFilesThatAreNoStillImages)
{
    // The lengths are passed because the bytes contain NULs, at which a plain literal would end.
    // The literals are split because a hex escape takes every hex digit after it: "\x20f" would
    // swallow the f of ftyp. The first box is 0x20 = 32 bytes long, the second is an 8-byte header
    // alone.
    const QByteArray movie = QByteArray("\0\0\0\x20"
                                        "ftypisom\0\0\x02\0isomiso2avc1mp41",
                                        32) +
                             QByteArray("\0\0\0\x08"
                                        "free",
                                        8);
    // Two of the files are called .jpg without holding a picture: one is empty, and one announces
    // a segment of 0xFFFF bytes but ends after 16 bytes in all.
    for (const auto &[name, bytes] : std::vector<std::pair<QString, QByteArray>>{
             {"movie.mp4", movie},
             {"paper.pdf", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n"},
             {"notes.txt", "plain words"},
             {"empty.jpg", {}},
             {"broken.jpg", QByteArray("\xff\xd8\xff\xe1\xff\xff"
                                       "Exif\0\0II*\0",
                                       16)},
             {"sidecar.xmp", "<x:xmpmeta xmlns:x='adobe:ns:meta/'></x:xmpmeta>"}}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(ImageProperties::read(file(name, bytes)));
    }
    // A path with no file and a path naming a directory also give an empty result.
    EXPECT_FALSE(ImageProperties::read(directory.filePath(QStringLiteral("missing.jpg"))));
    EXPECT_FALSE(ImageProperties::read(directory.path()));
}

TEST_F(ImagePropertiesTest, ManyThreadsReadAtOnce)
{
    // Called once on this thread, before any reader starts.
    ImageProperties::initialize();
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QStringList paths;
    for (int index = 0; index < 32; ++index) {
        // Odd numbers become JPEG and even ones PNG, p0.png and p1.jpg for example, so both
        // formats are read at the same time.
        paths.append(directory.filePath(QStringLiteral("p%1.%2").arg(index).arg(index % 2 ? "jpg" : "png")));
        ASSERT_TRUE(picture.save(paths.last()));
    }
    // Plain threads, whose joins the thread sanitizer sees, unlike the pools of the uninstrumented
    // Qt libraries.
    std::vector<char> sized(paths.size(), 0);
    {
        // The inner block ends the life of these threads, and a jthread joins when destroyed.
        // Every result is therefore written before the count below reads it.
        std::vector<std::jthread> readers;
        for (qsizetype index = 0; index < paths.size(); ++index) {
            readers.emplace_back([&sized, path = paths.at(index), index] {
                const auto properties = ImageProperties::read(path);
                // Each thread writes only its own element. The elements are char because
                // vector<bool> packs neighbours into shared words, where such writes would race.
                sized[std::size_t(index)] = properties && properties->value("PixelWidth") == qint64(16);
            });
        }
    }
    EXPECT_EQ(std::count(sized.begin(), sized.end(), 1), paths.size());
}

TEST_F(ImagePropertiesTest, FileValues)
{
    const QString path = file(QStringLiteral("values.bin"), QByteArray(1234, 'x'));
    const FileValues values = readFileValues(path);
    EXPECT_EQ(values.sizeBytes, 1234);
    ASSERT_TRUE(values.modifiedAt);
    // The time is in seconds since the epoch while Qt gives milliseconds, hence the division; 0.01
    // allows 10 ms of difference.
    EXPECT_NEAR(*values.modifiedAt, double(QFileInfo(path).lastModified().toMSecsSinceEpoch()) / 1000, 0.01);
    // A missing file gives the default values, not an error.
    EXPECT_EQ(readFileValues(directory.filePath(QStringLiteral("missing"))), FileValues{});
}
