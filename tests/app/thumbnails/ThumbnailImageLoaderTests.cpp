// Choosing a thumbnail's source, decoding stills, turning the result and the disk cache of
// thumbnails made from originals.
#include "thumbnails/ThumbnailImageLoader.h"

#include "platform/OrientationTag.h"
#include "platform/SHA256.h"
#include "support/HEICPictures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <limits>

#include <sys/stat.h>
#include <unistd.h>

using namespace pondlark;

namespace {

QString text(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// Four quadrants of distinct colours, so that a turn or a mirror shows where each went.
QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Integer halves: with an odd side the middle row or column belongs to the bottom or
            // right, so a height of 45 gives 22 rows above and 23 below.
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            image.setPixel(x, y,
                           !right && !bottom  ? qRgb(255, 0, 0)
                           : right && !bottom ? qRgb(0, 255, 0)
                           : !right           ? qRgb(0, 0, 255)
                                              : qRgb(255, 255, 0));
        }
    }
    return image;
}

// The transformation is written as the file's orientation tag; the pixels are stored as given, so
// a reader that ignores the tag sees them unturned.
QByteArray jpegBytes(const QImage &image, QImageIOHandler::Transformations transformation = {})
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.setTransformation(transformation);
    writer.write(image);
    return buffer.data();
}

// Replaces the content of an existing file. The file closes on return, so the bytes are on disk
// for the next step. A failed ASSERT leaves only this helper, which must return void for it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// JPEG shifts colours a little, so each channel may differ by less than 60. The quadrant colours
// differ by 255 in at least one channel and cannot be confused.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 60 && std::abs(qGreen(a) - qGreen(b)) < 60 &&
           std::abs(qBlue(a) - qBlue(b)) < 60;
}

// The disk cache folder is the same for every test, not part of the temporary folder. It is
// removed before each test, in case an aborted run left files, and again afterwards.
class ThumbnailImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { QDir(*ThumbnailImageLoader::diskCacheDirectory()).removeRecursively(); }
    void TearDown() override { QDir(*ThumbnailImageLoader::diskCacheDirectory()).removeRecursively(); }

    // Reads the byte count from the disk at once, so the file must be written first if the count
    // is to be right. The modification time is a fixed value, which keeps the cache file's name
    // predictable.
    ThumbnailImageRequest originalRequest(const QString &path, int size = 180)
    {
        ThumbnailImageRequest request;
        request.id = QUuid::createUuid();
        request.filePath = path;
        request.originalFileIsAvailable = true;
        request.originalFileByteCount = QFileInfo(path).size();
        request.originalFileModifiedAt = 1700000000.5;
        request.maxPixelSize = size;
        return request;
    }

    pondlark::testing::TemporaryDirectory folder;
};

} // namespace

TEST_F(ThumbnailImageLoaderTest, StillsAreScaledToTheLongestSideAndNeverEnlarged)
{
    const QString large = text(folder / "large.jpg");
    const QString small = text(folder / "small.png");
    writeFile(large, jpegBytes(quadrants(1200, 800)));
    quadrants(60, 30).save(small);
    const auto image = ThumbnailImageLoader::defaultDecodeImage(originalRequest(large, 480));
    ASSERT_TRUE(image);
    // 480 / 1200 = 0.4, and 800 x 0.4 = 320.
    EXPECT_EQ(image->size(), QSize(480, 320));
    const auto tiny = ThumbnailImageLoader::defaultDecodeImage(originalRequest(small, 480));
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->size(), QSize(60, 30));
}

TEST_F(ThumbnailImageLoaderTest, TheFilesOwnOrientationIsApplied)
{
    const QString path = text(folder / "turned.jpg");
    // Stored as 400x200 but shown as 200x400, so a limit of 240 on the longest side gives 120x240.
    writeFile(path, jpegBytes(quadrants(400, 200), QImageIOHandler::TransformationRotate90));
    const auto image = ThumbnailImageLoader::defaultDecodeImage(originalRequest(path, 240));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(120, 240));
    // A quarter turn clockwise brings the bottom-left (blue) quadrant to the top left.
    EXPECT_TRUE(near(image->pixel(10, 10), qRgb(0, 0, 255)));
}

// A HEIC written with a quarter turn shows turned once, in thumbnails and in the larger previews
// the single-item view asks the same loader for; the catalog's own turn goes on top.
TEST_F(ThumbnailImageLoaderTest, AHEICsOwnTurnIsAppliedOnce)
{
    const QString path = text(folder / "turned.heic");
    const QByteArray heic = pondlark::testing::encodedHEIC(pondlark::testing::cornerPicture(128, 64));
    ASSERT_FALSE(heic.isEmpty()) << "scripts/setup installs libheif's programs";
    writeFile(path, heic);
    // Orientation 6 means a quarter turn clockwise for display. It takes the red corner from the
    // top left to the top right, which is what the checks below look for.
    ASSERT_FALSE(OrientationTag::writeInCopy(path, 6));
    // 60 makes the decoder scale down, while 1024 exceeds the picture's 128 and must give its full
    // size; the turn has to be right on both ways.
    for (const int size : {60, 1024}) {
        const auto image = ThumbnailImageLoader::defaultDecodeImage(originalRequest(path, size));
        ASSERT_TRUE(image) << size;
        EXPECT_EQ(image->size(), size == 60 ? QSize(30, 60) : QSize(64, 128));
        EXPECT_TRUE(pondlark::testing::isRedAt(*image, true, false)) << size;
        // Red still at the top left would mean that the turn was ignored.
        EXPECT_FALSE(pondlark::testing::isRedAt(*image, false, false)) << size;
    }
    // The file's turn gives 64x128 with red at the top right; the request's quarter turn then
    // makes it 128x64 with red at the bottom right.
    ThumbnailImageRequest turned = originalRequest(path, 128);
    turned.rotationDegrees = 90;
    const auto image = ThumbnailImageLoader::defaultDecodeImage(turned);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(128, 64));
    EXPECT_TRUE(pondlark::testing::isRedAt(*image, true, true));
}

TEST_F(ThumbnailImageLoaderTest, ASmallerPreviewOfAnOriginalLeavesTheCatalogsSizeInTheDiskCache)
{
    const QString path = text(folder / "a.jpg");
    writeFile(path, jpegBytes(quadrants(1200, 600)));
    const ThumbnailImageRequest request = originalRequest(path, 240);
    ThumbnailImageRequest catalogSize = request;
    catalogSize.maxPixelSize = 480;
    // The names come from the request's fields, so they stay valid while the files themselves are
    // moved and removed below.
    const QString ownFile = *ThumbnailImageLoader::diskCacheURL(request);
    const QString keptFile = *ThumbnailImageLoader::diskCacheURL(catalogSize);

    // One decode gives both sizes.
    ASSERT_TRUE(ThumbnailImageLoader::cacheOriginalAlsoAt(request, 480, {}));
    EXPECT_EQ(QImage(keptFile).size(), QSize(480, 240));
    EXPECT_EQ(QImage(ownFile).size(), QSize(240, 120));

    // With the original away, the request's own size is made from the kept one.
    ASSERT_TRUE(QFile::remove(ownFile));
    // Only the kept 480 file is left as a source, so success proves that the smaller size was
    // scaled from it.
    ASSERT_TRUE(QFile::rename(path, text(folder / "away.jpg")));
    ASSERT_TRUE(ThumbnailImageLoader::cacheOriginalAlsoAt(request, 480, {}));
    EXPECT_EQ(QImage(ownFile).size(), QSize(240, 120));

    // Nothing to do: the size asked for is the catalog's, or its own file is there already; a
    // cancelled or failed decode says so.
    ASSERT_TRUE(QFile::remove(keptFile));
    // Succeeds although neither the original nor a 480 file exists, so true does not promise that
    // the catalog's size is on disk.
    EXPECT_TRUE(ThumbnailImageLoader::cacheOriginalAlsoAt(catalogSize, 480, {}));
    // The request's own file is enough to stop early, and the missing catalog size is not made up
    // for.
    EXPECT_TRUE(ThumbnailImageLoader::cacheOriginalAlsoAt(request, 480, {}));
    EXPECT_FALSE(QFileInfo::exists(keptFile));
    ASSERT_TRUE(QFile::remove(ownFile));
    // The original and both cache files are now gone, so there is nothing to decode from.
    EXPECT_FALSE(ThumbnailImageLoader::cacheOriginalAlsoAt(request, 480, {}));
    // The original is back, so the next failure can come only from the cancellation.
    ASSERT_TRUE(QFile::rename(text(folder / "away.jpg"), path));
    EXPECT_FALSE(ThumbnailImageLoader::cacheOriginalAlsoAt(request, 480, [] { return true; }));
    // The cancelled decode leaves no file of either size behind.
    EXPECT_EQ(QDir(*ThumbnailImageLoader::diskCacheDirectory()).entryList(QDir::Files).size(), 0);
}

TEST_F(ThumbnailImageLoaderTest, OriginalsAreCachedUnturnedUnderADigestName)
{
    const QString path = text(folder / "a.jpg");
    writeFile(path, jpegBytes(quadrants(600, 300)));
    ThumbnailImageRequest request = originalRequest(path, 240);
    request.rotationDegrees = 90;
    const auto first = ThumbnailImageLoader::defaultDecodeImage(request);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(120, 240));

    const auto cacheFile = ThumbnailImageLoader::diskCacheURL(request);
    ASSERT_TRUE(cacheFile);
    // The digest covers the path, byte count, modification time, turn and size, joined by bars. A
    // changed original therefore gets a new name and its old cache file is no longer found.
    EXPECT_EQ(*cacheFile, *ThumbnailImageLoader::diskCacheDirectory() + "/" +
                              sha256Hex((path + "|" + QString::number(*request.originalFileByteCount) +
                                         "|1700000000.5|90|-|-|240")
                                            .toUtf8()) +
                              ".jpg");
    // The stored picture is 240x120 though the request asks for a quarter turn: the turn is part
    // of the name but is applied only after reading.
    EXPECT_EQ(QImage(*cacheFile).size(), QSize(240, 120));
    EXPECT_EQ(QDir(*ThumbnailImageLoader::diskCacheDirectory()).entryList(QDir::Files).size(), 1);

    ThumbnailImageRequest flipped = request;
    flipped.isFlippedHorizontally = true;
    // A flip changes the name as well, even though it is not in the stored pixels.
    EXPECT_NE(ThumbnailImageLoader::diskCacheURL(flipped), cacheFile);

    // With the original gone the cached file still serves, and is turned again.
    QFile::remove(path);
    const auto again = ThumbnailImageLoader::defaultDecodeImage(request);
    ASSERT_TRUE(again);
    // Were the file stored already turned, a second turn would give 240x120 here.
    EXPECT_EQ(again->size(), QSize(120, 240));
}

TEST_F(ThumbnailImageLoaderTest, ALargerCachedSizeStandsInUnlessTheLimitIsStrict)
{
    const QString path = text(folder / "gone.jpg");
    writeFile(path, jpegBytes(quadrants(1000, 500)));
    const ThumbnailImageRequest large = originalRequest(path, 480);
    // Run only to fill the disk cache with the 480x240 file.
    ASSERT_TRUE(ThumbnailImageLoader::defaultDecodeImage(large));
    // Without the original, any answer below must come from the cache.
    QFile::remove(path);

    ThumbnailImageRequest smaller = large;
    smaller.maxPixelSize = 320;
    const auto standIn = ThumbnailImageLoader::diskCachedImage(smaller);
    ASSERT_TRUE(standIn);
    // The larger file is handed out as it is, not scaled down to 320.
    EXPECT_EQ(standIn->size(), QSize(480, 240));
    smaller.enforcesPixelLimit = true;
    EXPECT_FALSE(ThumbnailImageLoader::diskCachedImage(smaller));
    // The strict request may not use the 480 file and has no original to decode, so it ends with
    // nothing.
    EXPECT_FALSE(ThumbnailImageLoader::defaultDecodeImage(smaller));
}

TEST_F(ThumbnailImageLoaderTest, OnlyThumbnailsOfOriginalsHaveACacheFile)
{
    // No file is written here; naming the cache file does not need one.
    ThumbnailImageRequest request = originalRequest(text(folder / "a.jpg"));
    EXPECT_TRUE(ThumbnailImageLoader::diskCacheURL(request));
    request.thumbnailFilePath = text(folder / "thumb.jpg");
    // A request served from a thumbnail file gets no cache file, unless it prefers the original.
    EXPECT_FALSE(ThumbnailImageLoader::diskCacheURL(request));
    request.prefersOriginalFile = true;
    EXPECT_TRUE(ThumbnailImageLoader::diskCacheURL(request));
    // Without a path there is no original to name a cache file after, whatever the preference.
    request.filePath.reset();
    EXPECT_FALSE(ThumbnailImageLoader::diskCacheURL(request));
}

TEST_F(ThumbnailImageLoaderTest, CarriedBytesThatDoNotDecodeNeverFallBackToTheOriginal)
{
    const QString path = text(folder / "a.jpg");
    writeFile(path, jpegBytes(quadrants(300, 300)));
    ThumbnailImageRequest request = originalRequest(path);
    request.thumbnailData = QByteArray("not an image at all");
    // The original is present and readable, so an empty answer shows that carried bytes rule it
    // out as a source.
    EXPECT_FALSE(ThumbnailImageLoader::defaultDecodeImage(request));
    request.thumbnailData = jpegBytes(quadrants(100, 50));
    const auto image = ThumbnailImageLoader::defaultDecodeImage(request);
    ASSERT_TRUE(image);
    // The carried 100x50 picture is below the limit of 180 and keeps its size; the original would
    // have come out square.
    EXPECT_EQ(image->size(), QSize(100, 50));
    // The fixture removed the folder beforehand, so its absence shows that carried thumbnails are
    // not cached on disk.
    EXPECT_FALSE(QDir(*ThumbnailImageLoader::diskCacheDirectory()).exists());
}

TEST_F(ThumbnailImageLoaderTest, ByteRangesOfAThumbnailPackFallBackToTheWholeFileThenTheOriginal)
{
    const QByteArray inner = jpegBytes(quadrants(90, 45));
    const QString pack = text(folder / "pack.bin");
    // The zero bytes around the picture keep the pack from decoding as a whole, so only the right
    // range gives the 90x45 image.
    writeFile(pack, QByteArray(100, '\0') + inner + QByteArray(7, '\0'));
    const QString original = text(folder / "original.jpg");
    writeFile(original, jpegBytes(quadrants(400, 100)));

    ThumbnailImageRequest request = originalRequest(original);
    request.thumbnailFilePath = pack;
    // The upper bound is exclusive: one past the last byte of the picture.
    request.thumbnailRange = ThumbnailByteRange{100, 100 + inner.size()};
    auto image = ThumbnailImageLoader::defaultDecodeImage(request);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(90, 45));

    // The pack cannot be read: the whole thumbnail file is tried, then the original.
    request.thumbnailFilePath = text(folder / "missing.bin");
    image = ThumbnailImageLoader::defaultDecodeImage(request);
    ASSERT_TRUE(image);
    // 400x100 scaled to 180 gives 180x45, which tells the original apart from the 90x45 thumbnail.
    EXPECT_EQ(image->size(), QSize(180, 45));
    // With the last source ruled out, the same request has nothing left to fall back to.
    request.originalFileIsAvailable = false;
    EXPECT_FALSE(ThumbnailImageLoader::defaultDecodeImage(request));
}

TEST(ThumbnailByteRange, ReadsWhatIsThereAndRefusesHostileRanges)
{
    pondlark::testing::TemporaryDirectory folder;
    const QString path = text(folder / "f.bin");
    writeFile(path, "0123456789");
    // The lower bound is included and the upper is not: bytes 2, 3 and 4.
    EXPECT_EQ(readThumbnailByteRange(path, {2, 5}), QByteArray("234"));
    EXPECT_EQ(readThumbnailByteRange(path, {0, 10}), QByteArray("0123456789"));
    // A range past the end is clamped to the file.
    EXPECT_EQ(readThumbnailByteRange(path, {8, 50}), QByteArray("89"));
    // The largest possible upper bound must be clamped like any other and must not overflow.
    EXPECT_EQ(readThumbnailByteRange(path, {8, std::numeric_limits<std::int64_t>::max()}), QByteArray("89"));
    // Inverted, empty, negative, starting exactly at the end (10 in a file of 10 bytes) and
    // starting beyond it. A range that starts at the end is refused, not answered with empty
    // bytes.
    const std::vector<ThumbnailByteRange> refused{
        {5, 2}, {5, 5}, {-1, 2}, {std::numeric_limits<std::int64_t>::min(), 4}, {10, 12}, {20, 30}};
    for (const ThumbnailByteRange range : refused)
        EXPECT_FALSE(readThumbnailByteRange(path, range)) << range.lowerBound << "-" << range.upperBound;
    EXPECT_FALSE(readThumbnailByteRange(text(folder / "none.bin"), {0, 2}));
    // The path names a folder, which is refused like a missing file.
    EXPECT_FALSE(readThumbnailByteRange(text(folder / "."), {0, 2}));

    // Beyond 64 MiB a range is no thumbnail, however large the file (sparse here).
    const QString large = text(folder / "large.bin");
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The extra 4096 bytes let both ranges below lie wholly inside the file, so clamping plays
        // no part in either answer.
        ASSERT_TRUE(file.resize(maximumThumbnailRangeBytes + 4096));
    }
    EXPECT_EQ(readThumbnailByteRange(large, {4096, 4096 + maximumThumbnailRangeBytes})->size(),
              maximumThumbnailRangeBytes);
    // Starts one byte earlier and so is one byte over the limit. It is refused outright, not cut
    // to the permitted length.
    EXPECT_FALSE(readThumbnailByteRange(large, {4095, 4096 + maximumThumbnailRangeBytes}));
}

TEST_F(ThumbnailImageLoaderTest, AnInvertedRangeFallsBackToTheWholeFileThenTheOriginal)
{
    const QString pack = text(folder / "pack.bin");
    // The leading zeros stop the whole file from decoding, so after the bad range the original
    // must answer.
    writeFile(pack, QByteArray(100, '\0') + jpegBytes(quadrants(90, 45)));
    const QString original = text(folder / "original.jpg");
    writeFile(original, jpegBytes(quadrants(400, 100)));
    ThumbnailImageRequest request = originalRequest(original);
    request.thumbnailFilePath = pack;
    // The lower bound is above the upper, so the length would be negative.
    request.thumbnailRange = ThumbnailByteRange{900, 100};
    const auto image = ThumbnailImageLoader::defaultDecodeImage(request);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(180, 45));
    request.originalFileIsAvailable = false;
    EXPECT_FALSE(ThumbnailImageLoader::defaultDecodeImage(request));
}

TEST_F(ThumbnailImageLoaderTest, AnUnreadableCacheFileFallsThroughToTheOriginal)
{
    const QString path = text(folder / "a.jpg");
    writeFile(path, jpegBytes(quadrants(600, 300)));
    const ThumbnailImageRequest request = originalRequest(path, 240);
    ASSERT_TRUE(ThumbnailImageLoader::defaultDecodeImage(request));
    const QString cacheFile = *ThumbnailImageLoader::diskCacheURL(request);
    // Overwrites the good cache file under the same name, so the next decode meets it first.
    writeFile(cacheFile, "not a jpeg");
    const auto image = ThumbnailImageLoader::defaultDecodeImage(request);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(240, 120));
    // The bad file was replaced, not just skipped, so later requests can use the cache again.
    EXPECT_EQ(QImage(cacheFile).size(), QSize(240, 120));
}

TEST_F(ThumbnailImageLoaderTest, TheCacheFolderIsPrivateAndNeverALinkOrAnotherUsersFolder)
{
    const QString path = text(folder / "a.jpg");
    writeFile(path, jpegBytes(quadrants(600, 300)));
    const ThumbnailImageRequest request = originalRequest(path, 240);
    const QString cache = *ThumbnailImageLoader::diskCacheDirectory();
    const QByteArray encoded = QFile::encodeName(cache);

    // A folder made loose by someone is narrowed again when a file is written.
    ASSERT_TRUE(QDir().mkpath(cache));
    ASSERT_EQ(::chmod(encoded.constData(), 0755), 0);
    ASSERT_TRUE(ThumbnailImageLoader::defaultDecodeImage(request));
    struct stat status {};
    // lstat looks at the entry itself and would not follow a link to another folder.
    ASSERT_EQ(::lstat(encoded.constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_TRUE(QFileInfo::exists(*ThumbnailImageLoader::diskCacheURL(request)));

    // A link in its place is neither written through nor read.
    QDir(cache).removeRecursively();
    const QString elsewhere = text(folder / "elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, cache));
    // A refused cache folder costs only the caching: the picture still comes from the original.
    ASSERT_TRUE(ThumbnailImageLoader::defaultDecodeImage(request));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    // A readable picture under the expected name: if the link were followed, this would be found,
    // so an empty answer shows the link itself is refused.
    writeFile(elsewhere + "/" + QFileInfo(*ThumbnailImageLoader::diskCacheURL(request)).fileName(),
              jpegBytes(quadrants(60, 30)));
    EXPECT_FALSE(ThumbnailImageLoader::diskCachedImage(request));
    // Removes the link and leaves its target, so that the next decode can create a real folder.
    QFile::remove(cache);

    // Another user's folder is refused.
    ASSERT_TRUE(ThumbnailImageLoader::defaultDecodeImage(request));
    // Shows that the cache answers while the folder is the user's own, so the refusal below is due
    // to the owner alone.
    ASSERT_TRUE(ThumbnailImageLoader::diskCachedImage(request));
    // Giving a folder to another user needs root, so this last part is skipped for everyone else.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(encoded.constData(), 65534, 65534), 0);
        EXPECT_FALSE(ThumbnailImageLoader::diskCachedImage(request));
    }
}

TEST(ThumbnailOrientation, TurnsAndMirrors)
{
    const QImage image = quadrants(40, 20);
    const QImage same = applyThumbnailOrientation(360, false, false, image);
    // A full turn hands back the same image: an equal cache key means that no pixels were copied
    // or redrawn.
    EXPECT_EQ(same.cacheKey(), image.cacheKey());

    const QImage minusQuarter = applyThumbnailOrientation(-90, false, false, image);
    EXPECT_EQ(minusQuarter.size(), QSize(20, 40));
    // Negative turns count as their clockwise equal, so -90 is 270.
    EXPECT_EQ(minusQuarter, applyThumbnailOrientation(270, false, false, image));
    // 270 clockwise brings the top-right (green) quadrant to the top left.
    EXPECT_EQ(minusQuarter.pixel(2, 2), qRgb(0, 255, 0));

    // Mirrored first (red goes top right), then turned a quarter clockwise (to the bottom right).
    const QImage mirroredThenTurned = applyThumbnailOrientation(90, true, false, image);
    EXPECT_EQ(mirroredThenTurned.size(), QSize(20, 40));
    EXPECT_EQ(mirroredThenTurned.pixel(17, 37), qRgb(255, 0, 0));
    // Yellow goes from the bottom right to the bottom left by the mirror, then to the top left by
    // the turn. In the other order blue would be here.
    EXPECT_EQ(mirroredThenTurned.pixel(2, 2), qRgb(255, 255, 0));

    const QImage upsideDown = applyThumbnailOrientation(0, false, true, image);
    EXPECT_EQ(upsideDown.size(), image.size());
    // The vertical mirror swaps top and bottom only, so the bottom-left blue comes to the top
    // left.
    EXPECT_EQ(upsideDown.pixel(2, 2), qRgb(0, 0, 255));

    // 45 is not a quarter turn, and the picture keeps its size instead of growing to hold a
    // slanted one.
    const QImage slanted = applyThumbnailOrientation(45, false, false, image);
    EXPECT_EQ(slanted.size(), image.size());
}

TEST(ThumbnailFileDecoding, HostileAndUnknownFilesGiveNothing)
{
    pondlark::testing::TemporaryDirectory folder;
    const QString damaged = text(folder / "damaged.jpg");
    // The first 40 bytes still begin like a JPEG but hold no complete picture.
    writeFile(damaged, jpegBytes(quadrants(200, 200)).left(40));
    const QString fifo = text(folder / "pipe.jpg");
    // A plain open for reading would wait for a writer that never comes, so the test also checks
    // that decoding returns at all.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString raw = text(folder / "noise.cr2");
    writeFile(raw, QByteArray(4096, 'x'));
    const QString heif = text(folder / "noise.heic");
    // The literal is split because the f that follows would otherwise be read as part of the hex
    // escape. The length is given because the text holds zero bytes, at which a plain C string
    // would end.
    writeFile(heif, QByteArray("\0\0\0\x18"
                               "ftypheic",
                               12) +
                        QByteArray(200, 'x'));
    for (const QString &path : {damaged, fifo, raw, heif, text(folder / "absent.png")})
        EXPECT_FALSE(decodeFileThumbnail(path, 180, {})) << path.toStdString();
    EXPECT_FALSE(decodeFileThumbnail(damaged, 180, [] { return true; }));
}

TEST(ThumbnailFileDecoding, PhotoshopDocumentsNoReaderKnowsGetTheExtensionTile)
{
    pondlark::testing::TemporaryDirectory folder;
    const QString path = text(folder / "layers.psd");
    // The bytes are no valid document, so the picture can only be the tile, which is square at the
    // size asked for.
    writeFile(path, QByteArray(64, 'z'));
    const auto image = decodeFileThumbnail(path, 240, {});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(240, 240));
}
