// The images a show warms ahead: which neighbours in which order for in-order, looping and
// random shows, the request for each kind of item and its size, and a repeated neighbourhood
// that starts no second job.
#include "slideshow/SlideshowController.h"

#include "SlideshowTestShows.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::makeShow;
using testing::RecordingLoader;
using testing::ShowOptions;
using testing::showStart;
using testing::SteppedClock;

// The titles of what the preheat loaded, in order.
QStringList loadedTitles(const RecordingLoader &loader)
{
    QStringList titles;
    for (const ThumbnailImageRequest &request : loader.loaded)
        titles.push_back(request.sourceDisplayName);
    return titles;
}

TEST(SlideshowPreheat, SlideOffsetsAroundTheCurrentSlide)
{
    EXPECT_EQ(preheatSlideIndices(5, 10, false), (std::vector<std::int64_t>{6, 7, 4, 8, 3, 9}));
    EXPECT_EQ(preheatSlideIndices(0, 10, false), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(preheatSlideIndices(9, 10, false), (std::vector<std::int64_t>{8, 7}));
    EXPECT_EQ(preheatSlideIndices(0, 10, true), (std::vector<std::int64_t>{1, 2, 9, 3, 8, 4}));
    // Three slides looping: the +3 offset wraps onto the current one.
    EXPECT_EQ(preheatSlideIndices(0, 3, true), (std::vector<std::int64_t>{1, 2, 0}));
    EXPECT_TRUE(preheatSlideIndices(0, 0, true).empty());
}

TEST(SlideshowPreheat, NeighboursInOrderForLinearLoopingAndRandomShows)
{
    struct Case {
        const char *name;
        ShowOptions options;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"linear near the end: only slides that exist", {6, 4}, {"p5.jpg", "p3.jpg", "p2.jpg"}},
        {"looping", {6, 0, false, true}, {"p1.jpg", "p2.jpg", "p5.jpg", "p3.jpg", "p4.jpg"}},
        {"three looping slides, the current one among them", {3, 0, false, true}, {"p1.jpg", "p2.jpg", "p0.jpg"}},
        // The random order keeps its start first and the rest ascending: the next four of it.
        {"random: what comes next in its order", {8, 5, false, false, true}, {"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg"}},
        // On the title page of a random show: the offsets around slide 0, title page skipped.
        {"the title page of a random show", {4, 0, true, true, true}, {"p0.jpg", "p1.jpg", "p3.jpg", "p2.jpg"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SteppedClock clock;
        RecordingLoader loader;
        auto show = makeShow(showStart(c.options), clock, loader);
        show->preheatNeighbours(2048);
        ASSERT_EQ(loader.jobs.size(), 1u);
        loader.runJobs();
        EXPECT_EQ(loadedTitles(loader), c.expected);
    }
}

TEST(SlideshowPreheat, ARepeatedNeighbourhoodStartsNoSecondJob)
{
    SteppedClock clock;
    RecordingLoader loader;
    auto show = makeShow(showStart({6}), clock, loader);
    show->preheatNeighbours(2048);
    show->preheatNeighbours(2048);
    EXPECT_EQ(loader.jobs.size(), 1u);
    EXPECT_TRUE(show->isPreheating());

    // Another size is another neighbourhood; the job it replaces stops before loading anything.
    show->preheatNeighbours(4096);
    ASSERT_EQ(loader.jobs.size(), 2u);
    loader.runJobs();
    ASSERT_EQ(loader.loaded.size(), 4u);
    EXPECT_EQ(loader.loaded.front().maxPixelSize, 4096);

    // A show without neighbours stores its empty signature and runs nothing.
    auto single = makeShow(showStart({1}), clock, loader);
    single->preheatNeighbours(2048);
    EXPECT_EQ(single->lastPreheatSignature(), QString());
    EXPECT_TRUE(loader.jobs.empty());
    EXPECT_FALSE(single->isPreheating());

    show->close();
    EXPECT_FALSE(show->isPreheating());
}

TEST(SlideshowPreheat, RequestsForEachKindOfItemAndTheirSizes)
{
    SteppedClock clock;
    RecordingLoader loader;
    auto show = makeShow(showStart({1}), clock, loader);
    const BrowserItem picture = testing::slideItem(QStringLiteral("a.jpg"));

    struct Size {
        int asked;
        int picture;
        int audio;
    };
    for (const Size &size : {Size{300, 1024, 1024}, Size{2880, 2880, 2048}, Size{10000, 8192, 2048}}) {
        EXPECT_EQ(show->slideImageRequest(picture, true, size.asked)->maxPixelSize, size.picture);
        EXPECT_EQ(show->slideImageRequest(testing::slideItem(QStringLiteral("a.m4a")), true, size.asked)->maxPixelSize,
                  size.audio);
    }
    EXPECT_FALSE(show->slideImageRequest(testing::slideItem(QStringLiteral("a.mov")), true, 2048));

    const ThumbnailImageRequest readable = *show->slideImageRequest(picture, true, 2048);
    EXPECT_TRUE(readable.prefersOriginalFile && readable.allowsOriginalFileFallback &&
                readable.originalFileIsAvailable);
    const ThumbnailImageRequest unreadable = *show->slideImageRequest(picture, false, 2048);
    EXPECT_FALSE(unreadable.prefersOriginalFile || unreadable.allowsOriginalFileFallback ||
                 unreadable.originalFileIsAvailable);
    EXPECT_FALSE(unreadable.enforcesPixelLimit);

    // Audio artwork never prefers the file, but the file may serve.
    const ThumbnailImageRequest audio = *show->slideImageRequest(testing::slideItem(QStringLiteral("a.mp3")), false, 2048);
    EXPECT_FALSE(audio.prefersOriginalFile);
    EXPECT_TRUE(audio.allowsOriginalFileFallback && audio.originalFileIsAvailable);
}

TEST(SlideshowPreheat, AnItemTheShowMayNotReadIsAskedForAsOffline)
{
    SteppedClock clock;
    RecordingLoader loader;
    SlideshowController::Start start = showStart({3});
    start.originalReadable = {0, 0, 1};
    auto show = makeShow(std::move(start), clock, loader);
    show->preheatNeighbours(1024);
    loader.runJobs();
    ASSERT_EQ(loader.loaded.size(), 2u);
    EXPECT_FALSE(loader.loaded[0].originalFileIsAvailable || loader.loaded[0].prefersOriginalFile ||
                 loader.loaded[0].allowsOriginalFileFallback);
    EXPECT_TRUE(loader.loaded[1].originalFileIsAvailable && loader.loaded[1].prefersOriginalFile);
}

TEST(SlideshowPreheat, AStillImageAssetIsDrawnFromItsFile)
{
    QTemporaryDir folder;
    const QString assetPath = folder.filePath(QStringLiteral("asset.jpg"));
    QFile asset(assetPath);
    ASSERT_TRUE(asset.open(QIODevice::WriteOnly));
    asset.write(QByteArray(1234, 'x'));
    asset.close();

    BrowserItem item = testing::slideItem(QStringLiteral("a.mov"), BrowserItemOriginalStatus::offline);
    item.thumbnailData = QByteArray("preview");
    item.presentationAssetRole = PresentationAssetRole::stillImage;
    item.presentationAssetFileURL = QUrl::fromLocalFile(assetPath);

    const BrowserItem drawn = SlideshowController::presentationAssetItem(item, *item.presentationAssetFileURL);
    EXPECT_EQ(drawn.fileURL->toLocalFile(), assetPath);
    EXPECT_FALSE(drawn.thumbnailData);
    EXPECT_EQ(drawn.originalStatus, BrowserItemOriginalStatus::available);
    ASSERT_TRUE(drawn.metadata);
    EXPECT_EQ(drawn.metadata->fileSizeBytes, 1234);
    EXPECT_EQ(QString(*drawn.metadata->sourcePath), assetPath);
    EXPECT_TRUE(drawn.filesystemModifiedAt);

    SteppedClock clock;
    RecordingLoader loader;
    auto show = makeShow(showStart({1}), clock, loader);
    const ThumbnailImageRequest request = *show->slideImageRequest(item, false, 2048);
    EXPECT_EQ(request.filePath, assetPath);
    EXPECT_TRUE(request.prefersOriginalFile && request.originalFileIsAvailable);
    EXPECT_EQ(request.originalFileByteCount, 1234);

    // A file that cannot be read leaves the copy as it is, still pointed at the asset.
    const BrowserItem missing =
        SlideshowController::presentationAssetItem(item, QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone.jpg"))));
    EXPECT_FALSE(missing.metadata);
    EXPECT_TRUE(missing.fileURL);
}

} // namespace
} // namespace pondlark
