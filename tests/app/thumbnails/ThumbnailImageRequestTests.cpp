// Keys, delays, descriptions and the size ladder of thumbnail requests.
#include "thumbnails/ThumbnailImageRequest.h"

#include <gtest/gtest.h>

#include <QSet>

#include <limits>

using namespace pondlark;

namespace {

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

} // namespace

TEST(ThumbnailImageRequest, SourceKeyWritesEveryPartInOrder)
{
    ThumbnailImageRequest request = originalOnly();
    request.thumbnailFilePath = QStringLiteral("/cat.plk/thumbnails/pack");
    request.thumbnailRange = ThumbnailByteRange{4096, 9216};
    request.thumbnailData = QByteArray(12, 'x');
    request.prefersOriginalFile = true;
    request.rotationDegrees = -90;
    request.isFlippedVertically = true;
    request.originalFileModifiedAt = 1700000000.25;
    EXPECT_EQ(request.sourceCacheKey(),
              "0F8E2B6C-1D3A-4E5F-9A7B-8C6D5E4F3A2B|/cat.plk/thumbnails/pack|4096-9216|/photos/a.jpg|online|"
              "1700000000.25|4096|original-first|12|-90|-|fv");

    ThumbnailImageRequest missing;
    missing.id = request.id;
    missing.maxPixelSize = 180;
    EXPECT_EQ(missing.sourceCacheKey(),
              "0F8E2B6C-1D3A-4E5F-9A7B-8C6D5E4F3A2B|-|-|-|offline|-|-|preview-first|0|0|-|-");
    EXPECT_TRUE(missing.sourceDescription().startsWith("missing source, "));
}

TEST(ThumbnailImageRequest, DatesAreWrittenAsTheShortestTextThatReadsBack)
{
    EXPECT_EQ(shortestDoubleText(1700000000.0), "1700000000.0");
    EXPECT_EQ(shortestDoubleText(0.0), "0.0");
    EXPECT_EQ(shortestDoubleText(0.1), "0.1");
    EXPECT_EQ(shortestDoubleText(-12.5), "-12.5");
    EXPECT_EQ(shortestDoubleText(1e20), "1e+20");
}

TEST(ThumbnailImageRequest, EmptyAndAbsentBytesGiveTheSameCountButDifferentRequests)
{
    ThumbnailImageRequest absent = originalOnly();
    ThumbnailImageRequest empty = originalOnly();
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
    EXPECT_EQ(QSet<ThumbnailImageRequest>({base, fallback, renamed, base}).size(), 3);
}

TEST(ThumbnailImageRequest, DelayIsShortWhenACatalogThumbnailCanServe)
{
    ThumbnailImageRequest request = originalOnly();
    EXPECT_EQ(request.loadDelayNanoseconds(), 80'000'000u);
    request.thumbnailFilePath = QStringLiteral("/cat.plk/thumbnails/a.jpg");
    EXPECT_EQ(request.loadDelayNanoseconds(), 8'000'000u);
    request.thumbnailFilePath.reset();
    request.thumbnailData = QByteArray("x");
    EXPECT_EQ(request.loadDelayNanoseconds(), 8'000'000u);
}

TEST(ThumbnailImageRequest, DescriptionNamesTheFirstSourceThatApplies)
{
    ThumbnailImageRequest request = originalOnly();
    EXPECT_EQ(request.sourceDescription(), "original, 320 px, a.jpg");
    request.thumbnailFilePath = QStringLiteral("/t.jpg");
    EXPECT_EQ(request.sourceDescription(), "catalog thumbnail, 320 px, a.jpg");
    request.thumbnailData = QByteArray("x");
    EXPECT_EQ(request.sourceDescription(), "embedded data, 320 px, a.jpg");
    request.prefersOriginalFile = true;
    EXPECT_EQ(request.sourceDescription(), "original preferred, 320 px, a.jpg");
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
    EXPECT_EQ(largerThumbnailPixelSizeBuckets(500), (std::vector<int>{640, 800, 960}));
    EXPECT_EQ(smallerThumbnailPixelSizeBuckets(500), (std::vector<int>{480, 320, 240, 180}));
    EXPECT_EQ(largerThumbnailPixelSizeBuckets(320), (std::vector<int>{480, 640, 800, 960}));
}
