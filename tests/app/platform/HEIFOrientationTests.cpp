// HEIC orientation written by our box code and judged by libheif's own programs: every orientation
// decodes turned the right way on a plain, a grid, a thumbnailed and an Exif-carrying file, the
// coded picture moves unchanged, and damaged files are refused without being touched.
#include "platform/HEIFOrientation.h"
#include "platform/OrientationTag.h"
#include "support/FileBytes.h"
#include "support/HEICPictures.h"

#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace pondlark {
namespace {

struct Orientation {
    int exifValue;
    int clockwise;
    bool mirrored;
};

const Orientation orientations[] = {{1, 0, false},  {2, 0, true},  {3, 180, false}, {4, 180, true},
                                    {5, 270, true}, {6, 90, false}, {7, 90, true},   {8, 270, false}};

// The picture as a viewer shows it for the orientation: mirrored left-right first, then turned.
QImage shownAs(const QImage &stored, const Orientation &orientation)
{
    const QImage mirrored = orientation.mirrored ? stored.mirrored(true, false) : stored;
    return mirrored.transformed(QTransform().rotate(orientation.clockwise));
}

int differingBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

struct Fixture {
    const char *name;
    QSize size;
    testing::HEICOptions options;
};

class HEIFOrientationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testing::haveHEIFTools()) << "scripts/setup installs libheif's programs"; }

    QString copyOf(const QByteArray &bytes, const QString &name)
    {
        const QString path = folder.filePath(name);
        testing::writeFile(path, bytes);
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(HEIFOrientationTest, EveryOrientationDecodesTurnedTheRightWay)
{
    const Fixture fixtures[] = {
        {"plain", {128, 64}, {}},
        // Sides that are not whole coding blocks: the encoder makes the primary a one-tile grid.
        {"grid", {64, 48}, {}},
        {"thumbnail", {128, 64}, {32, false}},
        {"exif", {128, 64}, {0, true}},
    };
    for (const Fixture &fixture : fixtures) {
        const QImage stored = testing::cornerPicture(fixture.size.width(), fixture.size.height());
        const QByteArray original = testing::encodedHEIC(stored, fixture.options);
        ASSERT_FALSE(original.isEmpty()) << fixture.name;
        // The thumbnail's sides are not whole blocks either: it is a grid of its own.
        if (std::string_view(fixture.name) != "thumbnail") {
            EXPECT_EQ(original.contains("grid"), std::string_view(fixture.name) == "grid") << fixture.name;
        }
        const QString source = copyOf(original, QStringLiteral("%1.heic").arg(QLatin1String(fixture.name)));
        EXPECT_EQ(OrientationTag::read(source), 1) << fixture.name;
        for (const Orientation &orientation : orientations) {
            SCOPED_TRACE(::testing::Message() << fixture.name << " orientation " << orientation.exifValue);
            const QString path = copyOf(original, QStringLiteral("%1-%2.heic")
                                                      .arg(QLatin1String(fixture.name))
                                                      .arg(orientation.exifValue));
            ASSERT_FALSE(OrientationTag::writeInCopy(path, orientation.exifValue));
            EXPECT_EQ(OrientationTag::read(path), orientation.exifValue);
            EXPECT_FALSE(OrientationTag::verify(path, orientation.exifValue));
            EXPECT_EQ(OrientationTag::imageCount(path), 1);

            const std::optional<QImage> decoded = testing::decodedHEIC(path);
            ASSERT_TRUE(decoded);
            const QImage expected = shownAs(stored, orientation);
            ASSERT_EQ(decoded->size(), expected.size());
            for (const bool right : {false, true})
                for (const bool bottom : {false, true})
                    EXPECT_EQ(testing::isRedAt(*decoded, right, bottom), testing::isRedAt(expected, right, bottom))
                        << "corner right " << right << " bottom " << bottom;

            const QByteArray written = testing::readFile(path);
            if (fixture.options.withExif) {
                // The Exif block sits in the coded data's box; only its orientation value changed.
                EXPECT_LE(differingBytes(testing::heicCodedData(written), testing::heicCodedData(original)), 1);
                QByteArray tag;
                ASSERT_TRUE(testing::runTool(QStringLiteral("exiftool"),
                                             {QStringLiteral("-s3"), QStringLiteral("-n"),
                                              QStringLiteral("-IFD0:Orientation"), path},
                                             &tag));
                EXPECT_EQ(tag.trimmed().toInt(), orientation.exifValue);
            } else {
                EXPECT_EQ(testing::heicCodedData(written), testing::heicCodedData(original));
            }
            if (fixture.options.thumbnailSize > 0) {
                // libheif reports a thumbnail's sides after its own transformations.
                const bool sideways = orientation.clockwise % 180 != 0;
                EXPECT_TRUE(testing::heifInfo(path).contains(sideways ? QStringLiteral("thumbnail: 16x32")
                                                                      : QStringLiteral("thumbnail: 32x16")))
                    << testing::heifInfo(path).toStdString();
            }
        }
    }
}

TEST_F(HEIFOrientationTest, RewritingReplacesTheTransformationsWithoutPilingThemUp)
{
    const QImage stored = testing::cornerPicture(128, 64);
    const QByteArray original = testing::encodedHEIC(stored);
    ASSERT_FALSE(original.isEmpty());
    const QString path = copyOf(original, QStringLiteral("again.heic"));
    ASSERT_FALSE(OrientationTag::writeInCopy(path, 7));
    const qint64 firstSize = testing::readFile(path).size();
    for (const int value : {3, 1, 8, 7}) {
        ASSERT_FALSE(OrientationTag::writeInCopy(path, value));
        EXPECT_EQ(OrientationTag::read(path), value);
    }
    EXPECT_EQ(testing::readFile(path).size(), firstSize);
    const std::optional<QImage> decoded = testing::decodedHEIC(path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), QSize(64, 128));
    EXPECT_TRUE(testing::isRedAt(*decoded, true, true));
    EXPECT_EQ(OrientationTag::verify(path, 6), QStringLiteral("orientation tag is 7, expected 6"));
}

TEST_F(HEIFOrientationTest, CodedDataRunningToTheEndOfTheFileIsMoved)
{
    QByteArray original = testing::encodedHEIC(testing::cornerPicture(128, 64));
    ASSERT_FALSE(original.isEmpty());
    // The last box, the coded data, says its size is "to the end of the file".
    const QByteArray tail = testing::heicCodedData(original);
    ASSERT_EQ(tail.mid(4, 4), "mdat");
    original.replace(original.size() - tail.size(), 4, QByteArray(4, '\0'));
    const QString path = copyOf(original, QStringLiteral("toend.heic"));
    ASSERT_FALSE(OrientationTag::writeInCopy(path, 6));
    const std::optional<QImage> decoded = testing::decodedHEIC(path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), QSize(64, 128));
    EXPECT_TRUE(testing::isRedAt(*decoded, true, false));
}

TEST_F(HEIFOrientationTest, DamagedFilesAreRefusedUntouched)
{
    const QByteArray original = testing::encodedHEIC(testing::cornerPicture(128, 64));
    ASSERT_FALSE(original.isEmpty());
    const qsizetype ipma = original.indexOf("ipma") - 4;
    const qsizetype iloc = original.indexOf("iloc") - 4;
    const qsizetype meta = original.indexOf("meta") - 4;
    ASSERT_GT(ipma, 0);
    ASSERT_GT(iloc, 0);
    const auto changed = [&](qsizetype at, const QByteArray &bytes) {
        QByteArray copy = original;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"cut in the type box", original.left(20)},
        {"cut in the meta box", original.left(meta + 120)},
        {"cut in the coded data", original.left(original.size() - 10)},
        {"meta larger than the file", changed(meta, QByteArray("\x7F\xFF\xFF\xF0", 4))},
        {"meta smaller than its header", changed(meta, QByteArray("\0\0\0\x04", 4))},
        {"association past the properties", changed(ipma + 8 + 4 + 4 + 2 + 1, QByteArray("\xFF", 1))},
        {"association count past the box", changed(ipma + 8 + 4 + 4 + 2, QByteArray("\xFF", 1))},
        {"entry count past the box", changed(ipma + 8 + 4, QByteArray("\xFF\xFF\xFF\xFF", 4))},
        {"offset field of three bytes", changed(iloc + 8 + 4, QByteArray("\x34", 1))},
        {"item count past the box", changed(iloc + 8 + 4 + 2, QByteArray("\xFF\xFF", 2))},
        {"no HEIF brand", changed(8, QByteArray("isom", 4)).replace("mif1", "isom").replace("heic", "isom")},
    };
    for (const auto &damaged : cases) {
        SCOPED_TRACE(damaged.name);
        const QString path = copyOf(damaged.bytes, QStringLiteral("damaged.heic"));
        const int descriptor = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        EXPECT_FALSE(HEIFOrientation::read(descriptor));
        const auto failure = HEIFOrientation::rewrite(descriptor, 6);
        ::close(descriptor);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, HEIFOrientation::Failure::Kind::unreadable) << failure->message.toStdString();
        EXPECT_EQ(testing::readFile(path), damaged.bytes);
    }
}

} // namespace
} // namespace pondlark
