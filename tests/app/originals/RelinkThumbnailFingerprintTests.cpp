// Picture fingerprints of candidates: bits of painted pictures, the ranking's limit and margin,
// unreadable pictures, the cache's remembered failures and a file's own orientation.
#include "originals/RelinkThumbnailFingerprint.h"

#include "support/TemporaryDirectory.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <bit>

namespace pondlark {
namespace {

// 9 × 8 grey pixels whose neighbour comparisons give exactly these bits.
QImage pictureWithBits(std::uint64_t bits)
{
    // Nine columns give eight neighbour pairs a row, and eight rows of them fill the 64 bits.
    QImage image(9, 8, QImage::Format_Grayscale8);
    for (int row = 0; row < 8; ++row) {
        uchar *line = image.scanLine(row);
        // Each row starts again at mid grey. Eight steps of 10 end at 208 or 48 at the furthest,
        // so a value never wraps in its uchar.
        int value = 128;
        line[0] = uchar(value);
        for (int column = 0; column < 8; ++column) {
            // The top bit belongs to the first pair of the top row and bit 0 to the last pair of
            // the bottom row. For 0x8000000000000001 only those two pairs grow brighter to the
            // right; the other 62 grow darker.
            const bool darkerOnTheLeft = (bits >> (63 - (row * 8 + column))) & 1U;
            value += darkerOnTheLeft ? 10 : -10;
            line[column + 1] = uchar(value);
        }
    }
    return image;
}

// PNG is the default because it is lossless: the grey steps, and so the bits, survive encoding.
// The JPEG used for orientation gives no such guarantee.
QByteArray encoded(const QImage &image, const char *format = "png",
                   QImageIOHandler::Transformations transformation = {})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // The transformation is stored beside the pixels as orientation; the pixels themselves are
    // written unturned.
    writer.setTransformation(transformation);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// Opening with WriteOnly truncates, so a second call with the same name replaces the picture. The
// file is closed on return, which puts all bytes on disk before the URL is read.
QUrl writeFile(const testing::TemporaryDirectory &directory, const std::string &name, const QByteArray &bytes)
{
    const QString path = QString::fromStdString((directory / name).string());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return QUrl::fromLocalFile(path);
}

TEST(RelinkThumbnailFingerprintTests, PaintedPicturesGiveTheirBitsRowByRowFromTheTop)
{
    // The first pattern alternates whole rows, the second marks the two outermost bits, and the
    // third has no symmetry, so a mirrored or reversed reading order would change it.
    for (const std::uint64_t bits : {0xFF00FF00FF00FF00ULL, 0x8000000000000001ULL, 0x0123456789ABCDEFULL}) {
        EXPECT_EQ(RelinkThumbnailFingerprint::fromImage(pictureWithBits(bits))->bits, bits);
        EXPECT_EQ(RelinkThumbnailFingerprint::fromData(encoded(pictureWithBits(bits)))->bits, bits);
    }
    // In a flat picture no neighbour is brighter than the other, and equal neighbours give 0
    // whatever the colour or size.
    QImage dark(90, 80, QImage::Format_RGB32);
    dark.fill(QColor(20, 20, 20));
    QImage light(30, 30, QImage::Format_RGB32);
    light.fill(QColor(220, 200, 180));
    EXPECT_EQ(RelinkThumbnailFingerprint::fromImage(dark)->bits, 0U);
    EXPECT_EQ(RelinkThumbnailFingerprint::fromImage(light)->bits, 0U);
    EXPECT_FALSE(RelinkThumbnailFingerprint::fromImage(QImage()));
    EXPECT_FALSE(RelinkThumbnailFingerprint::fromData("not a picture"));
}

TEST(RelinkThumbnailFingerprintTests, RankingPreselectsOnlyAClearCloseWinner)
{
    testing::TemporaryDirectory directory;
    const QByteArray reference = encoded(pictureWithBits(0));
    // The reference has no bits set, so a candidate's distance is its number of set bits: 6 gives
    // ~0 >> 58, which is 0x3F. Distance 0 is handled apart because shifting a 64-bit value by 64
    // is undefined.
    const auto candidate = [&](int distance, const std::string &name) {
        return writeFile(directory, name, encoded(pictureWithBits(distance == 0 ? 0 : (~0ULL >> (64 - distance)))));
    };
    struct Case {
        int best;
        std::optional<int> second;
        bool preselected;
    };
    // With a limit of 6 and a margin of 4, 6 against 10 just passes, 6 against 9 lacks the margin,
    // and 7 is over the limit however far the second is. A lone candidate needs only the limit,
    // and a tie at 0 has no winner.
    const std::vector<Case> cases{{6, 10, true}, {6, 9, false}, {7, 60, false}, {6, std::nullopt, true},
                                  {7, std::nullopt, false}, {0, 0, false}};
    int file = 0;
    for (const Case &c : cases) {
        std::vector<QUrl> candidates;
        if (c.second)
            candidates.push_back(candidate(*c.second, "z" + std::to_string(file++) + ".png"));
        // The best candidate goes in last, so finding it first in the ranking shows that the list
        // was sorted.
        candidates.push_back(candidate(c.best, "b" + std::to_string(file++) + ".png"));
        const RelinkThumbnailRanking ranking(reference, candidates, nullptr, 6, 4);
        ASSERT_EQ(ranking.scored.size(), candidates.size());
        EXPECT_EQ(ranking.scored[0].distance, c.best);
        // Equal distances keep path order: b… before z….
        EXPECT_EQ(ranking.scored[0].url, candidates.back());
        EXPECT_EQ(ranking.preselected.has_value(), c.preselected) << c.best;
    }
}

TEST(RelinkThumbnailFingerprintTests, UnreadablePicturesAndCachedFailures)
{
    testing::TemporaryDirectory directory;
    const QUrl good = writeFile(directory, "good.png", encoded(pictureWithBits(0xF0)));
    const QUrl text = writeFile(directory, "notes.png", "plain text");
    const QUrl missing = QUrl::fromLocalFile(QString::fromStdString((directory / "missing.png").string()));

    // Without a readable reference nothing can be compared, so even the good picture is listed as
    // unreadable, in the order given.
    const RelinkThumbnailRanking noReference("broken", {good, text, missing}, nullptr, 6, 4);
    EXPECT_TRUE(noReference.scored.empty());
    EXPECT_EQ(noReference.unreadable, (std::vector<QUrl>{good, text, missing}));
    EXPECT_FALSE(noReference.preselected);

    RelinkThumbnailFingerprintCache cache;
    const QByteArray reference = encoded(pictureWithBits(0xF0));
    // This call makes the cache remember the failure that the rankings below meet.
    EXPECT_FALSE(cache.fingerprint(text));
    const RelinkThumbnailRanking first(reference, {text, good}, &cache, 6, 4);
    EXPECT_EQ(first.unreadable, std::vector<QUrl>{text});
    ASSERT_EQ(first.scored.size(), 1U);
    // An unreadable candidate is no runner-up: the good picture wins as if it stood alone.
    EXPECT_EQ(first.preselected, good);

    // The file became a picture: scored from the file, while the cache keeps its failure.
    writeFile(directory, "notes.png", encoded(pictureWithBits(0xF1)));
    const RelinkThumbnailRanking second(reference, {text, good}, &cache, 6, 4);
    EXPECT_TRUE(second.unreadable.empty());
    ASSERT_EQ(second.scored.size(), 2U);
    // 0xF0 and 0xF1 differ in one bit, which puts the rewritten file second, behind the exact
    // match.
    EXPECT_EQ(second.scored[1], (RelinkThumbnailRanking::Scored{text, 1}));
    EXPECT_FALSE(cache.fingerprint(text));
}

TEST(RelinkThumbnailFingerprintTests, APictureIsFingerprintedAsItIsShown)
{
    // Bright at the top, dark at the bottom: rows are even, so its own bits are few; turned a
    // quarter clockwise the bright side is on the right and every pair grows brighter.
    QImage stored(160, 80, QImage::Format_RGB32);
    for (int row = 0; row < stored.height(); ++row) {
        // Grey runs from 250 in the top row to 13 in row 79, inside the range of a colour channel.
        const int grey = 250 - row * 3;
        for (int column = 0; column < stored.width(); ++column)
            stored.setPixel(column, row, qRgb(grey, grey, grey));
    }
    testing::TemporaryDirectory directory;
    const QUrl turned =
        writeFile(directory, "turned.jpg", encoded(stored, "jpeg", QImageIOHandler::TransformationRotate90));
    const auto print = RelinkThumbnailFingerprint::fromFile(turned.toLocalFile());
    ASSERT_TRUE(print);
    // Scaling and lossy JPEG may tip a few pairs, so both bounds leave room for eight of the 64.
    EXPECT_GE(std::popcount(print->bits), 56);
    EXPECT_LE(std::popcount(RelinkThumbnailFingerprint::fromImage(stored)->bits), 8);
}

} // namespace
} // namespace pondlark
