// Keys, delays, descriptions and the size ladder of thumbnail requests.
#include "thumbnails/ThumbnailImageRequest.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <limits>
#include <vector>

using namespace pondlark;

namespace {

// Baseline that the tests below copy and then change a field or two of. It has an original file
// but neither a catalog thumbnail nor carried bytes. Expected texts elsewhere rest on its values:
// 320 ends a memory key, and a.jpg ends a description.
ThumbnailImageRequest originalOnly()
{
    ThumbnailImageRequest request;
    request.id = QUuid::fromString(QStringLiteral("{0f8e2b6c-1d3a-4e5f-9a7b-8c6d5e4f3a2b}"));
    request.filePath = QStringLiteral("/photos/a.jpg");
    request.originalFileIsAvailable = true;
    request.originalFileModifiedAt = 1700000000.0;
    request.originalFileByteCount = 4096;
    request.sourceDisplayName = QStringLiteral("a.jpg");
    request.maxPixelSize = 320;
    return request;
}

// The key as a list of parts joined by bars, the way it was first written: the key written into
// one buffer must give the same text for every kind of value.
QString joinedSourceKey(const ThumbnailImageRequest &request)
{
    // An unset value is written as a dash, while a set but empty path leaves nothing between its
    // bars, so the two give different keys: "|-|" against "||".
    const QString absent = QStringLiteral("-");
    const auto optional = [&](const std::optional<QString> &value) { return value ? *value : absent; };
    // Twelve parts in a fixed order. The pixel size, the strict limit, the display name and the
    // fallback flag are left out, so requests that differ only in those share one source key.
    const QStringList parts{
        request.id.toString(QUuid::WithoutBraces).toUpper(),
        optional(request.thumbnailFilePath),
        request.thumbnailRange ? QString::number(request.thumbnailRange->lowerBound) + QLatin1Char('-') +
                                     QString::number(request.thumbnailRange->upperBound)
                               : absent,
        optional(request.filePath),
        request.originalFileIsAvailable ? QStringLiteral("online") : QStringLiteral("offline"),
        request.originalFileModifiedAt ? shortestDoubleText(*request.originalFileModifiedAt) : absent,
        request.originalFileByteCount ? QString::number(*request.originalFileByteCount) : absent,
        request.prefersOriginalFile ? QStringLiteral("original-first") : QStringLiteral("preview-first"),
        QString::number(request.thumbnailData ? request.thumbnailData->size() : 0),
        QString::number(request.rotationDegrees),
        request.isFlippedHorizontally ? QStringLiteral("fh") : absent,
        request.isFlippedVertically ? QStringLiteral("fv") : absent,
    };
    return parts.join(QLatin1Char('|'));
}

} // namespace

TEST(ThumbnailImageRequest, SourceKeyWritesEveryPartInOrder)
{
    ThumbnailImageRequest request = originalOnly();
    request.thumbnailFilePath = QStringLiteral("/cat.plk/thumbnails/pack");
    request.thumbnailRange = ThumbnailByteRange{4096, 9216};
    request.thumbnailData = QByteArray(12, 'x');
    request.prefersOriginalFile = true;
    // The sign is kept: -90 appears in the key as it stands and is not turned into 270.
    request.rotationDegrees = -90;
    request.isFlippedVertically = true;
    request.originalFileModifiedAt = 1700000000.25;
    EXPECT_EQ(request.sourceCacheKey(),
              "0F8E2B6C-1D3A-4E5F-9A7B-8C6D5E4F3A2B|/cat.plk/thumbnails/pack|4096-9216|/photos/a.jpg|online|"
              "1700000000.25|4096|original-first|12|-90|-|fv");

    // With only an id and a size set, the optional parts become dashes, but absent bytes count as
    // 0 and the flags are still spelled out as offline and preview-first.
    ThumbnailImageRequest missing;
    missing.id = request.id;
    missing.maxPixelSize = 180;
    EXPECT_EQ(missing.sourceCacheKey(),
              "0F8E2B6C-1D3A-4E5F-9A7B-8C6D5E4F3A2B|-|-|-|offline|-|-|preview-first|0|0|-|-");
    EXPECT_TRUE(missing.sourceDescription().startsWith("missing source, "));
}

TEST(ThumbnailImageRequest, TheKeyWrittenInOneBufferEqualsTheJoinedParts)
{
    const auto with = [](auto change) {
        ThumbnailImageRequest request = originalOnly();
        change(request);
        return request;
    };
    // Keys are compared as text, so the NaN date can be checked too, although NaN never equals
    // itself as a number.
    const std::vector<ThumbnailImageRequest> requests{
        originalOnly(),
        ThumbnailImageRequest{},
        with([](auto &r) { r.id = QUuid::fromString(QStringLiteral("{ffffffff-abcd-ef01-a0b1-c2d3e4f5a6b7}")); }),
        with([](auto &r) { r.id = QUuid::createUuid(); }),
        with([](auto &r) {
            // A non-ASCII letter and a bar inside the path must reach the key unchanged. The range
            // below becomes "-1-9223372036854775807", where the minus sign and the separator are
            // the same character.
            r.thumbnailFilePath = QStringLiteral("/cat.plk/thumbnails/p\u00e4ck|1");
            r.thumbnailRange = ThumbnailByteRange{-1, std::numeric_limits<std::int64_t>::max()};
        }),
        with([](auto &r) { r.thumbnailFilePath = QString(); r.filePath = QString(); }),
        with([](auto &r) { r.filePath.reset(); r.originalFileIsAvailable = false; }),
        with([](auto &r) { r.originalFileModifiedAt = 1700000000.123456; }),
        with([](auto &r) { r.originalFileModifiedAt = -0.0; }),
        with([](auto &r) { r.originalFileModifiedAt = 1e-7; }),
        with([](auto &r) { r.originalFileModifiedAt = 3e17; }),
        with([](auto &r) { r.originalFileModifiedAt = std::numeric_limits<double>::infinity(); }),
        with([](auto &r) { r.originalFileModifiedAt = std::numeric_limits<double>::quiet_NaN(); }),
        with([](auto &r) { r.originalFileModifiedAt.reset(); r.originalFileByteCount.reset(); }),
        with([](auto &r) { r.originalFileByteCount = std::numeric_limits<std::int64_t>::min(); }),
        with([](auto &r) {
            r.prefersOriginalFile = true;
            r.thumbnailData = QByteArray(70000, 'x');
            r.rotationDegrees = -270;
            r.isFlippedHorizontally = true;
            r.isFlippedVertically = true;
        }),
        with([](auto &r) { r.maxPixelSize = 960; r.enforcesPixelLimit = true; }),
    };
    for (std::size_t index = 0; index < requests.size(); ++index) {
        const ThumbnailImageRequest &request = requests[index];
        const QString joined = joinedSourceKey(request);
        EXPECT_EQ(request.sourceCacheKey(), joined) << index;
        QString memoryKey = joined + QLatin1Char('|') + QString::number(request.maxPixelSize);
        if (request.enforcesPixelLimit)
            memoryKey += QStringLiteral("|strict-pixel-limit");
        EXPECT_EQ(request.memoryCacheKey(), memoryKey) << index;
        // The static form starts from a source key that is already built and must agree with the
        // member. The last entry ends in "|960|strict-pixel-limit" either way.
        EXPECT_EQ(ThumbnailImageRequest::memoryCacheKey(joined, request.maxPixelSize, request.enforcesPixelLimit),
                  memoryKey)
            << index;
    }
}

TEST(ThumbnailImageRequest, DatesAreWrittenAsTheShortestTextThatReadsBack)
{
    EXPECT_EQ(shortestDoubleText(1700000000.0), "1700000000.0");
    EXPECT_EQ(shortestDoubleText(0.0), "0.0");
    EXPECT_EQ(shortestDoubleText(0.1), "0.1");
    EXPECT_EQ(shortestDoubleText(-12.5), "-12.5");
    // Large values switch to an exponent, and that form gets no ".0", unlike the whole numbers
    // above.
    EXPECT_EQ(shortestDoubleText(1e20), "1e+20");
}

TEST(ThumbnailImageRequest, EmptyAndAbsentBytesGiveTheSameCountButDifferentRequests)
{
    ThumbnailImageRequest absent = originalOnly();
    ThumbnailImageRequest empty = originalOnly();
    // Assigning an empty array sets the optional, whereas in the other request it stays unset.
    // Both write 0 as the byte count, so the keys match, but equality and hash also see whether a
    // value is there.
    empty.thumbnailData = QByteArray();
    EXPECT_EQ(absent.sourceCacheKey(), empty.sourceCacheKey());
    EXPECT_NE(absent, empty);
    EXPECT_NE(qHash(absent), qHash(empty));
}

TEST(ThumbnailImageRequest, MemoryKeyAddsTheSizeAndTheStrictLimit)
{
    ThumbnailImageRequest loose = originalOnly();
    ThumbnailImageRequest strict = loose;
    strict.enforcesPixelLimit = true;
    EXPECT_EQ(loose.memoryCacheKey(), loose.sourceCacheKey() + "|320");
    EXPECT_EQ(strict.memoryCacheKey(), loose.memoryCacheKey() + "|strict-pixel-limit");

    ThumbnailImageRequest quarter = loose;
    quarter.rotationDegrees = 90;
    ThumbnailImageRequest fullAndQuarter = loose;
    // 450 is 360 plus 90 and turns a picture to the same position, yet the degrees are written
    // unreduced, so the two requests get separate keys.
    fullAndQuarter.rotationDegrees = 450;
    EXPECT_NE(quarter.memoryCacheKey(), fullAndQuarter.memoryCacheKey());
}

TEST(ThumbnailImageRequest, EqualRequestsHashAlikeAndEveryFieldCounts)
{
    const ThumbnailImageRequest base = originalOnly();
    EXPECT_EQ(qHash(base), qHash(ThumbnailImageRequest(base)));
    ThumbnailImageRequest fallback = base;
    fallback.allowsOriginalFileFallback = true;
    ThumbnailImageRequest renamed = base;
    renamed.sourceDisplayName = QStringLiteral("b.jpg");
    EXPECT_NE(base, fallback);
    EXPECT_NE(base, renamed);
    // Neither field names different pixels, so the keys stay the same.
    EXPECT_EQ(base.memoryCacheKey(), fallback.memoryCacheKey());
    // Four elements go in and three remain: the repeated base is dropped, while the other two stay
    // because equality looks at more than the keys do.
    EXPECT_EQ(QSet<ThumbnailImageRequest>({base, fallback, renamed, base}).size(), 3);
}

TEST(ThumbnailImageRequest, DelayIsShortWhenACatalogThumbnailCanServe)
{
    ThumbnailImageRequest request = originalOnly();
    // With the original as the only source the wait is 80 ms; either ready-made source below
    // brings it down to 8 ms.
    EXPECT_EQ(request.loadDelayNanoseconds(), 80'000'000u);
    request.thumbnailFilePath = QStringLiteral("/cat.plk/thumbnails/a.jpg");
    EXPECT_EQ(request.loadDelayNanoseconds(), 8'000'000u);
    // The path is cleared first so that the second short delay can come only from the carried
    // bytes.
    request.thumbnailFilePath.reset();
    request.thumbnailData = QByteArray("x");
    EXPECT_EQ(request.loadDelayNanoseconds(), 8'000'000u);
}

TEST(ThumbnailImageRequest, DescriptionNamesTheFirstSourceThatApplies)
{
    // Sources are added without removing earlier ones, so the texts show the ranking: an available
    // original that is preferred, then carried bytes, then the catalog thumbnail, then the plain
    // original.
    ThumbnailImageRequest request = originalOnly();
    EXPECT_EQ(request.sourceDescription(), "original, 320 px, a.jpg");
    request.thumbnailFilePath = QStringLiteral("/t.jpg");
    EXPECT_EQ(request.sourceDescription(), "catalog thumbnail, 320 px, a.jpg");
    request.thumbnailData = QByteArray("x");
    EXPECT_EQ(request.sourceDescription(), "embedded data, 320 px, a.jpg");
    request.prefersOriginalFile = true;
    EXPECT_EQ(request.sourceDescription(), "original preferred, 320 px, a.jpg");
    // The preference counts only while the original is available; without it the carried bytes win
    // again.
    request.originalFileIsAvailable = false;
    EXPECT_EQ(request.sourceDescription(), "embedded data, 320 px, a.jpg");
}

TEST(ThumbnailImageLoadPriority, DecodeRanks)
{
    using enum ThumbnailImageLoadPriority;
    EXPECT_EQ(ThumbnailImageLoadPriorities::decodeRank(grid), 2);
    EXPECT_EQ(ThumbnailImageLoadPriorities::decodeRank(preview), 3);
    EXPECT_EQ(ThumbnailImageLoadPriorities::decodeRank(backgroundPreview), 1);
    EXPECT_EQ(ThumbnailImageLoadPriorities::decodeRank(presentationPreheat), 0);
}

TEST(ThumbnailPixelSizeBuckets, DisplaySizesMapOntoTheLadder)
{
    // The step chosen has more pixels than the points asked for until the ladder ends: 133.3
    // points still get 180, and 133.4 already get 240. Zero and negative sizes take the lowest
    // step, oversized ones the highest. NaN fails ordinary comparisons, so its 960 depends on how
    // the checks are written.
    const struct {
        double points;
        int pixels;
    } cases[] = {{100, 180},
                 {200, 320},
                 {700, 960},
                 {10'000, 960},
                 {0, 180},
                 {-5, 180},
                 {133.3, 180},
                 {133.4, 240},
                 {std::numeric_limits<double>::quiet_NaN(), 960},
                 {std::numeric_limits<double>::infinity(), 960},
                 {-std::numeric_limits<double>::infinity(), 180}};
    for (const auto &c : cases)
        EXPECT_EQ(thumbnailPixelSizeBucket(c.points), c.pixels) << c.points;
}

TEST(ThumbnailPixelSizeBuckets, LargerAndSmallerSizes)
{
    EXPECT_TRUE(largerThumbnailPixelSizeBuckets(960).empty());
    EXPECT_TRUE(smallerThumbnailPixelSizeBuckets(180).empty());
    // 500 is not a step itself, so the ladder splits around it. Larger steps rise and smaller ones
    // fall, so both lists start with the nearest.
    EXPECT_EQ(largerThumbnailPixelSizeBuckets(500), (std::vector<int>{640, 800, 960}));
    EXPECT_EQ(smallerThumbnailPixelSizeBuckets(500), (std::vector<int>{480, 320, 240, 180}));
    // A size that is on the ladder is left out of its own list: from 320 the next is 480.
    EXPECT_EQ(largerThumbnailPixelSizeBuckets(320), (std::vector<int>{480, 640, 800, 960}));
}
