// The shared loader over an injected decode and clock: memory lookups by size, shared loads,
// raised priorities, failure records and the cache's limits.
#include "thumbnails/ThumbnailImageLoader.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

using namespace pondlark;

namespace {

// The pixel format is fixed at four bytes a pixel, which the cost check in LimitsByCountAndCost
// counts on.
QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A decode that counts its calls, records their order and, while held, waits to be let go.
class FakeDecode {
public:
    // Counts and records the call before it waits, so a test can see that a decode has begun while
    // it is still held. The answer is half as high as wide: a request for 320 gives 320x160, so
    // its width shows which size was decoded.
    std::optional<QImage> operator()(const ThumbnailImageRequest &request)
    {
        std::unique_lock lock(mutex);
        ++calls;
        order.push_back(request.sourceDisplayName);
        changed.notify_all();
        // The predicate lets a decode that was never held pass straight through, and guards
        // against spurious wakeups.
        changed.wait(lock, [this] { return !held; });
        if (failing)
            return std::nullopt;
        return filled(request.maxPixelSize, request.maxPixelSize / 2, Qt::red);
    }

    // Takes effect only for decodes that have not yet passed their wait, so tests call it before
    // the first load.
    void hold()
    {
        const std::lock_guard lock(mutex);
        held = true;
    }
    void release()
    {
        {
            // The inner scope gives the lock up before the notify, so a woken decode can take it
            // at once.
            const std::lock_guard lock(mutex);
            held = false;
        }
        changed.notify_all();
    }
    // Returns once at least this many decodes have begun, not finished. If they already have, it
    // does not wait.
    void waitForCalls(int count)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return calls >= count; });
    }
    int callCount()
    {
        const std::lock_guard lock(mutex);
        return calls;
    }

    std::mutex mutex;
    // Serves both directions: decodes wait on it for release and tests wait on it for calls. Hence
    // notify_all, as waking a single waiter could pick the wrong one.
    std::condition_variable changed;
    bool held = false;
    bool failing = false;
    int calls = 0;
    std::vector<QString> order;
};

// The loader's decode and clock lambdas reach back into this fixture. The members they use are
// declared before the loader, so they are built before it and outlive it; moving the loader up
// would break that.
class ThumbnailLoaderServiceTest : public ::testing::Test {
protected:
    ThumbnailLoaderServiceTest()
        : loader(workers(), viewport, [this](const ThumbnailImageRequest &request) { return decode(request); },
                 [this] { return now.load(); }, 16ull << 30)
    {
    }
    // With a single worker one held decode keeps later jobs pending, which makes the decode order
    // predictable.
    virtual int workers() const { return 1; }

    // Without an id each call makes a new item, even for the same name. Tests that want one item
    // at several sizes therefore copy a request instead of calling this twice.
    static ThumbnailImageRequest request(const QString &name, int size = 320, QUuid id = {})
    {
        ThumbnailImageRequest request;
        request.id = id.isNull() ? QUuid::createUuid() : id;
        // The path need not exist, since FakeDecode never opens it.
        request.filePath = "/photos/" + name + ".jpg";
        request.originalFileIsAvailable = true;
        request.sourceDisplayName = name;
        request.maxPixelSize = size;
        return request;
    }

    ThumbnailViewportPriority viewport;
    FakeDecode decode;
    // Stands still until a test stores a new time, so expiry is tested without sleeping. It is
    // atomic because the loader may read it from another thread.
    std::atomic<std::chrono::steady_clock::time_point> now{std::chrono::steady_clock::time_point{} +
                                                           std::chrono::hours(1)};
    ThumbnailImageLoader loader;
};

} // namespace

TEST_F(ThumbnailLoaderServiceTest, ConcurrentLoadsOfOneKeyDecodeOnce)
{
    const auto wanted = request("a");
    // Held before the first load, so that all three callbacks are registered while the decode is
    // unfinished.
    decode.hold();
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<std::optional<QImage>> answers;
    for (int i = 0; i < 3; ++i) {
        // The callback captures locals by reference and may run on another thread, so it locks,
        // and the test must not end before all three have run.
        loader.image(wanted, ThumbnailImageLoadPriority::grid, [&](std::optional<QImage> image) {
            const std::lock_guard lock(mutex);
            answers.push_back(std::move(image));
            answered.notify_all();
        });
    }
    decode.waitForCalls(1);
    decode.release();
    // A blocking caller joins the same load or finds its image in the memory cache.
    const auto waited = loader.image(wanted, ThumbnailImageLoadPriority::preview);
    ASSERT_TRUE(waited);
    EXPECT_EQ(decode.callCount(), 1);
    // The blocking caller may find the image in the memory cache before the others are told.
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return answers.size() == 3; });
    // Equal cache keys mean that the callers share one image, not merely equal pixels.
    for (const auto &answer : answers)
        EXPECT_EQ(answer->cacheKey(), waited->cacheKey());
}

TEST_F(ThumbnailLoaderServiceTest, AHigherPriorityRaisesThePendingJob)
{
    decode.hold();
    // Occupies the only worker, so the two loads that follow stay pending and can still change
    // places.
    const auto blocker = loader.inFlightTask(request("blocker"), ThumbnailImageLoadPriority::grid);
    decode.waitForCalls(1);
    const auto earlier = request("earlier");
    const auto later = request("later");
    const auto earlierLoad = loader.inFlightTask(earlier, ThumbnailImageLoadPriority::grid);
    const auto laterLoad = loader.inFlightTask(later, ThumbnailImageLoadPriority::grid);
    // Asking again returns the task already in flight and raises its priority; no second job is
    // queued.
    EXPECT_EQ(loader.inFlightTask(later, ThumbnailImageLoadPriority::preview), laterLoad);
    EXPECT_EQ(loader.inFlightPriority(later), ThumbnailImageLoadPriority::preview);
    loader.inFlightTask(later, ThumbnailImageLoadPriority::grid);
    EXPECT_EQ(loader.inFlightPriority(later), ThumbnailImageLoadPriority::preview);
    // A lower rank changes nothing either.
    loader.inFlightTask(earlier, ThumbnailImageLoadPriority::presentationPreheat);
    EXPECT_EQ(loader.inFlightPriority(earlier), ThumbnailImageLoadPriority::grid);

    decode.release();
    // The earlier load is decoded last, so once it is done all three are, and the order can be
    // read.
    ASSERT_TRUE(earlierLoad->wait());
    // The later request was queued second but had been raised to preview, so it overtakes the one
    // left at grid.
    EXPECT_EQ(decode.order, (std::vector<QString>{"blocker", "later", "earlier"}));
    EXPECT_EQ(decode.callCount(), 3);
    EXPECT_FALSE(loader.inFlightPriority(later));
}

TEST_F(ThumbnailLoaderServiceTest, AFailureIsNotTriedAgainForThirtySeconds)
{
    decode.failing = true;
    const auto wanted = request("broken");
    EXPECT_FALSE(loader.image(wanted, ThumbnailImageLoadPriority::grid));
    // Answered from the failure record of the first try, which is why the count stays at 1.
    EXPECT_FALSE(loader.image(wanted, ThumbnailImageLoadPriority::grid));
    EXPECT_EQ(decode.callCount(), 1);
    now = now.load() + std::chrono::seconds(29);
    EXPECT_FALSE(loader.image(wanted, ThumbnailImageLoadPriority::grid));
    EXPECT_EQ(decode.callCount(), 1);
    // A larger cached size still answers within the thirty seconds.
    auto larger = wanted;
    larger.maxPixelSize = 480;
    // The request for 320 finds this 480 in memory, so the failure record does not hide a usable
    // image.
    loader.storeImage(filled(480, 240, Qt::blue), larger);
    EXPECT_TRUE(loader.image(wanted, ThumbnailImageLoadPriority::grid));

    // A new item is needed here, because the first one now has an image in memory and would never
    // reach the decode.
    const auto other = request("other");
    EXPECT_FALSE(loader.image(other, ThumbnailImageLoadPriority::grid));
    EXPECT_EQ(decode.callCount(), 2);
    // This item failed at 29 seconds on the test's clock, which now moves to 60: 31 seconds after
    // that failure, so a new try is allowed.
    now = now.load() + std::chrono::seconds(31);
    decode.failing = false;
    EXPECT_TRUE(loader.image(other, ThumbnailImageLoadPriority::grid));
    EXPECT_EQ(decode.callCount(), 3);
}

TEST_F(ThumbnailLoaderServiceTest, MemoryLookupsTryLargerThenSmallerSizes)
{
    // 500 is never stored itself, so each answer below comes from a neighbouring size.
    const auto base = request("a", 500);
    const auto at = [&](int size) {
        auto copy = base;
        copy.maxPixelSize = size;
        return copy;
    };
    EXPECT_FALSE(loader.cachedImage(base, true));
    loader.storeImage(filled(180, 90, Qt::green), at(180));
    // Only 180 is held, and without the flag a smaller size is not accepted.
    EXPECT_FALSE(loader.cachedImage(base, false));
    EXPECT_EQ(loader.cachedImage(base, true)->width(), 180);
    loader.storeImage(filled(480, 240, Qt::green), at(480));
    // Both 180 and 480 are held; the nearest smaller one wins.
    EXPECT_EQ(loader.cachedImage(base, true)->width(), 480);
    loader.storeImage(filled(960, 480, Qt::green), at(960));
    // A larger size goes before a smaller one, even though 480 is much closer to 500 than 960 is.
    EXPECT_EQ(loader.cachedImage(base, true)->width(), 960);
    loader.storeImage(filled(640, 320, Qt::green), at(640));
    // Of the larger sizes, 640 and 960, the smallest is taken.
    EXPECT_EQ(loader.cachedImage(base, false)->width(), 640);

    // A strict request takes no larger size, and its smaller sizes keep the strict suffix.
    auto strict = base;
    strict.enforcesPixelLimit = true;
    // 640 and 960 exceed the limit, and 180 and 480 were stored by requests that were not strict,
    // so they do not count either.
    EXPECT_FALSE(loader.cachedImage(strict, true));
    auto strictSmall = at(320);
    strictSmall.enforcesPixelLimit = true;
    loader.storeImage(filled(320, 160, Qt::green), strictSmall);
    EXPECT_EQ(loader.cachedImage(strict, true)->width(), 320);
}

TEST_F(ThumbnailLoaderServiceTest, NearbyRecordedSizesAnswerUnlessStrict)
{
    auto recorded = request("a", 400);
    loader.storeImage(filled(400, 200, Qt::green), recorded);
    auto wanted = recorded;
    wanted.maxPixelSize = 320;
    EXPECT_EQ(loader.cachedNearbyImage(wanted)->width(), 400);
    // The full load takes the nearby image too; the decode count of 0 checked further down proves
    // it.
    EXPECT_EQ(loader.image(wanted, ThumbnailImageLoadPriority::grid)->width(), 400);
    // 100 has the limit max(150, 612): 400 answers, 960 does not.
    wanted.maxPixelSize = 100;
    EXPECT_TRUE(loader.cachedNearbyImage(wanted));
    // A separate item, so that the 400 stored above cannot answer for it.
    auto far = request("b", 960);
    loader.storeImage(filled(960, 480, Qt::green), far);
    far.maxPixelSize = 100;
    EXPECT_FALSE(loader.cachedNearbyImage(far));

    wanted.maxPixelSize = 320;
    wanted.enforcesPixelLimit = true;
    EXPECT_FALSE(loader.cachedNearbyImage(wanted));
    EXPECT_EQ(decode.callCount(), 0);
    // The stored 400 would break the strict limit of 320, so this is the test's first decode.
    EXPECT_EQ(loader.image(wanted, ThumbnailImageLoadPriority::grid)->width(), 320);
    EXPECT_EQ(decode.callCount(), 1);
}

TEST_F(ThumbnailLoaderServiceTest, ALateFinishLeavesANewerLoadsRecord)
{
    decode.hold();
    const auto wanted = request("a");
    const auto load = loader.inFlightTask(wanted, ThumbnailImageLoadPriority::grid);
    decode.waitForCalls(1);
    EXPECT_EQ(gridThumbnailDecodeCount(), 1);
    // A random id matches no running load, as when a load that was already replaced reports its
    // end. The key alone must not be enough to remove the record.
    loader.finishInFlightTask(wanted.memoryCacheKey(), QUuid::createUuid());
    EXPECT_EQ(loader.inFlightPriority(wanted), ThumbnailImageLoadPriority::grid);
    decode.release();
    ASSERT_TRUE(load->wait());
    EXPECT_FALSE(loader.inFlightPriority(wanted));
    EXPECT_EQ(gridThumbnailDecodeCount(), 0);
}

TEST_F(ThumbnailLoaderServiceTest, AStoppedCallerDropsOnlyItsOwnWait)
{
    decode.hold();
    const auto wanted = request("a");
    std::optional<QImage> other;
    std::atomic<bool> answered{false};
    // This caller has no stop token and must get its image whatever happens to the other two.
    loader.image(wanted, ThumbnailImageLoadPriority::grid, [&](std::optional<QImage> image) {
        other = std::move(image);
        answered = true;
    });
    decode.waitForCalls(1);
    std::stop_source stop;
    bool droppedCalled = false;
    loader.image(wanted, ThumbnailImageLoadPriority::grid, [&](std::optional<QImage>) { droppedCalled = true; },
                 stop.get_token());
    // The blocking overload needs its own thread, since the decode is held and the call would
    // otherwise stall the test.
    std::thread waiter(
        [&] { EXPECT_FALSE(loader.image(wanted, ThumbnailImageLoadPriority::grid, stop.get_token())); });
    // Stop and join come before the release: the waiter can then only return because of the stop,
    // not because the decode ended.
    stop.request_stop();
    waiter.join();
    decode.release();
    // The flag is set after the image is stored, so once it reads true the image can be read
    // without a lock.
    while (!answered)
        std::this_thread::yield();
    EXPECT_TRUE(other);
    EXPECT_FALSE(droppedCalled);
    EXPECT_EQ(decode.callCount(), 1);
}

TEST(ThumbnailMemoryCache, LimitsByCountAndCost)
{
    constexpr std::uint64_t gib = 1ull << 30;
    // The limits fit an eighth of the memory, kept between 1 and 1.5 GiB: 16 / 8 = 2 is cut to
    // 1.5, 10 / 8 gives 1.25, and 4 / 8 = 0.5 is lifted to 1.
    EXPECT_EQ(thumbnailMemoryCacheCostLimit(16 * gib), std::int64_t(gib * 3 / 2));
    EXPECT_EQ(thumbnailMemoryCacheCostLimit(12 * gib), std::int64_t(gib * 3 / 2));
    EXPECT_EQ(thumbnailMemoryCacheCostLimit(10 * gib), std::int64_t(gib * 5 / 4));
    EXPECT_EQ(thumbnailMemoryCacheCostLimit(8 * gib), std::int64_t(gib));
    EXPECT_EQ(thumbnailMemoryCacheCostLimit(4 * gib), std::int64_t(gib));
    // 30 x 20 pixels at 4 bytes each.
    EXPECT_EQ(thumbnailImageCost(filled(30, 20, Qt::red)), 2400);
    EXPECT_EQ(thumbnailImageCost(QImage()), 1);

    // The first limit is the entry count, the second the total cost; 0 turns a limit off.
    ThumbnailMemoryCache<int> byCount(3, 0);
    for (int i = 0; i < 3; ++i)
        byCount.insert(QString::number(i), i, 1);
    EXPECT_EQ(byCount.value("0"), 0); // now the most recently used
    byCount.insert("3", 3, 1);
    EXPECT_FALSE(byCount.value("1"));
    EXPECT_EQ(byCount.value("0"), 0);
    EXPECT_EQ(byCount.count(), 3);

    // 60 + 30 + 30 = 120 exceeds 100, so the oldest entry goes and 60 remains.
    ThumbnailMemoryCache<int> byCost(0, 100);
    byCost.insert("a", 1, 60);
    byCost.insert("b", 2, 30);
    byCost.insert("c", 3, 30);
    EXPECT_FALSE(byCost.value("a"));
    EXPECT_EQ(byCost.totalCost(), 60);
    byCost.insert("b", 4, 0); // replaced, and a cost below 1 counts as 1
    EXPECT_EQ(byCost.value("b"), 4);
    EXPECT_EQ(byCost.totalCost(), 31);
    // An entry dearer than the whole limit is not kept, and it does not push out the two that are
    // there.
    byCost.insert("huge", 5, 101);
    EXPECT_FALSE(byCost.value("huge"));
    EXPECT_EQ(byCost.count(), 2);

    ThumbnailViewportPriority viewport;
    // Nothing is loaded through it, so an empty decode and clock will do.
    const ThumbnailImageLoader small(1, viewport, {}, {}, 4 * gib);
    EXPECT_EQ(small.memoryCacheCostLimit(), std::int64_t(gib));
}

TEST(ThumbnailJPEGData, DiskThenMemoryThenADecodeOnTheCallersThread)
{
    pondlark::testing::TemporaryDirectory folder;
    // The cache folder does not belong to one loader, so it is emptied first; a file left from
    // before could answer the first lookup.
    QDir(*ThumbnailImageLoader::diskCacheDirectory()).removeRecursively();
    ThumbnailViewportPriority viewport;
    ThumbnailImageLoader loader(1, viewport);
    const QString path = QString::fromStdString((folder / "a.jpg").string());
    ASSERT_TRUE(filled(800, 400, Qt::red).save(path, "JPEG"));
    ThumbnailImageRequest request;
    request.id = QUuid::createUuid();
    request.filePath = path;
    request.originalFileIsAvailable = true;
    request.maxPixelSize = 240;

    EXPECT_FALSE(loader.cachedJPEGData(request, false));
    // The predicate reports a cancellation at once, so the preload fails.
    EXPECT_FALSE(loader.preloadImage(request, [] { return true; }));
    const auto bytes = loader.jpegData(request, false);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(QImage::fromData(*bytes).size(), QSize(240, 120));
    // The decode went through the disk cache, whose file now answers as it is on disk.
    QFile cached(*ThumbnailImageLoader::diskCacheURL(request));
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    // The bytes equal the file exactly, so the answer is not encoded anew.
    EXPECT_EQ(loader.cachedJPEGData(request, false), cached.readAll());
    EXPECT_TRUE(loader.cachedImage(request, false));

    // Without the disk file the memory cache is encoded.
    QDir(*ThumbnailImageLoader::diskCacheDirectory()).removeRecursively();
    ASSERT_TRUE(loader.cachedJPEGData(request, false));
    auto smaller = request;
    smaller.maxPixelSize = 180;
    // With a new id the 240 image in memory is another item's, and the disk folder is gone, so
    // nothing can answer before the preload.
    smaller.id = QUuid::createUuid();
    EXPECT_FALSE(loader.cachedJPEGData(smaller, true));
    EXPECT_TRUE(loader.preloadImage(smaller, {}));
    EXPECT_EQ(loader.cachedImage(smaller, false)->size(), QSize(180, 90));
    QDir(*ThumbnailImageLoader::diskCacheDirectory()).removeRecursively();
}
