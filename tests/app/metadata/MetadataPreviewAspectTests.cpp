// The preview frame's ratio and height: the quick ratio from memory, the measured one from the
// thumbnail file, its byte range or the original, and every damaged or hostile input giving none.
#include "metadata/MetadataPreviewAspect.h"

#include "Exiv2Tagging.h"
#include "items/BrowserItemMetadata.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdint>
#include <limits>

namespace pondlark {
namespace {

namespace Aspect = MetadataPreviewAspect;

// The picture is one flat colour, because the tests read nothing from it but its width and height.
QByteArray encoded(int width, int height, const char *format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The QFile closes when it goes out of scope, so the bytes are on disk before the caller opens the
// returned path. A failed open is recorded as a test failure and the path is still returned.
QString written(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(MetadataPreviewAspect, HeightForKnownAndUnknownRatiosAndTheClamps)
{
    struct Case {
        double width;
        std::optional<double> ratio;
        double height;
    };
    // A known ratio gives width / ratio, held between 100 and 900: 300 / (4/3) = 225, 800 / 12 is
    // about 67 and becomes 100, 180 / 0.1 = 1800 becomes 900, and 180 / 0.2 lands exactly on 900.
    // A ratio of 0 also ends at the upper limit. NaN and infinity count as unknown: 180 / infinity
    // would be 0 and clamp to 100, but the expected height is the 120 of an unknown ratio.
    const std::vector<Case> cases{
        {300, 4000.0 / 3000.0, 225},
        {120, std::nullopt, 120},
        {300, std::nullopt, 200},
        {800, 12.0, 100},
        {180, 0.1, 900},
        {180, 0.2, 900},
        {180, 0.0, 900},
        {180, std::numeric_limits<double>::quiet_NaN(), 120},
        {180, std::numeric_limits<double>::infinity(), 120},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Aspect::previewHeight(c.width, c.ratio), c.height)
            << c.width << " " << c.ratio.value_or(-1);
}

TEST(MetadataPreviewAspect, QuickRatioFromMetadataThenThumbnailBytes)
{
    BrowserItem item;
    EXPECT_FALSE(Aspect::quickAspectRatio(item));
    BrowserItemMetadata metadata;
    metadata.pixelWidth = 4000;
    metadata.pixelHeight = 3000;
    item.metadata = metadata;
    EXPECT_DOUBLE_EQ(*Aspect::quickAspectRatio(item), 4000.0 / 3000.0);
    // Sizes of 0 fall through to the thumbnail bytes.
    metadata.pixelWidth = 0;
    // One zero side is enough to rule the stored size out; the height is still 3000 here. The 30 x
    // 60 thumbnail then gives 0.5.
    item.metadata = metadata;
    item.thumbnailData = encoded(30, 60);
    EXPECT_DOUBLE_EQ(*Aspect::quickAspectRatio(item), 0.5);
    item.thumbnailData = QByteArray("not an image");
    EXPECT_FALSE(Aspect::quickAspectRatio(item));
}

TEST(MetadataPreviewAspect, ByteRangesAreReadOnlyInsideTheFile)
{
    QTemporaryDir dir;
    // The file is 100 filler bytes, the encoded image, then 100 more, so with n image bytes the
    // image lies at 100 up to, but not including, 100 + n.
    const QByteArray thumbnail = encoded(80, 20);
    const QByteArray padding(100, 'x');
    const QString path = written(dir, QStringLiteral("shared.bin"), padding + thumbnail + padding);
    const std::int64_t start = padding.size();
    const std::int64_t end = start + thumbnail.size();
    const std::int64_t size = end + padding.size();
    struct Case {
        const char *name;
        BrowserItemByteRange range;
        std::optional<double> ratio;
    };
    // A range that doesn't fit the file is refused, not shortened: the one ending at size + 1
    // holds the whole image and still gives nothing. The last case is a valid range, but its 100
    // bytes are filler that doesn't decode.
    const std::vector<Case> cases{
        {"exactly the thumbnail", {start, end}, 4.0},
        {"beyond the end", {size + 10, size + 20}, std::nullopt},
        {"runs past the end", {start, size + 1}, std::nullopt},
        {"negative start", {-5, end}, std::nullopt},
        {"empty", {start, start}, std::nullopt},
        {"reversed", {end, start}, std::nullopt},
        {"huge", {0, std::numeric_limits<std::int64_t>::max()}, std::nullopt},
        {"not the image", {0, start}, std::nullopt},
    };
    // Comparing the optionals directly covers both outcomes in one check, and 80 / 20 is exactly
    // 4.0, so no tolerance is needed.
    for (const Case &c : cases)
        EXPECT_EQ(Aspect::imageAspectRatio(path, c.range), c.ratio) << c.name;
    // Without a range the path itself is measured; a file that was never written and a directory
    // both give no ratio.
    EXPECT_FALSE(Aspect::imageAspectRatio(dir.filePath(QStringLiteral("absent.bin")), std::nullopt));
    EXPECT_FALSE(Aspect::imageAspectRatio(dir.path(), std::nullopt));
}

TEST(MetadataPreviewAspect, MeasuredFromThumbnailFileThenOriginal)
{
    QTemporaryDir dir;
    BrowserItem item;
    item.title = QStringLiteral("heron");
    EXPECT_FALSE(Aspect::measuredAspectRatio(item));
    // A stored 4000 x 3000 picture tagged to be shown upright keeps the stored pixels' ratio.
    const QString original = written(dir, QStringLiteral("turned.jpg"), encoded(40, 30, "JPEG"));
    // Applying this tag would swap the sides and give 30 / 40 = 0.75, so the 40 / 30 expected
    // below shows that it is ignored.
    fixtures::tagWithExiv2(original, {{"Exif.Image.Orientation", "6"}});
    item.fileURL = QUrl::fromLocalFile(original);
    EXPECT_DOUBLE_EQ(*Aspect::measuredAspectRatio(item), 40.0 / 30.0);
    // A damaged thumbnail file falls through to the original; a good one wins.
    item.thumbnailFileURL =
        QUrl::fromLocalFile(written(dir, QStringLiteral("bad.jpg"), QByteArray(64, '\x01')));
    EXPECT_DOUBLE_EQ(*Aspect::measuredAspectRatio(item), 40.0 / 30.0);
    // The original is still readable and would give 4/3, so 0.5 can only come from the thumbnail
    // file.
    item.thumbnailFileURL = QUrl::fromLocalFile(written(dir, QStringLiteral("thumb.png"), encoded(10, 20)));
    EXPECT_DOUBLE_EQ(*Aspect::measuredAspectRatio(item), 0.5);
    // An offline original gives nothing and no message.
    item.thumbnailFileURL.reset();
    item.fileURL = QUrl::fromLocalFile(dir.filePath(QStringLiteral("offline/gone.jpg")));
    EXPECT_FALSE(Aspect::measuredAspectRatio(item));
}

} // namespace
} // namespace pondlark
