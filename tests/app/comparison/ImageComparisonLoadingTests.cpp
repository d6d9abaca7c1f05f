// A pane's pair of requests, the shared gate and the loader, over a source the test answers.
#include "app/items/EditMetadata.h"
#include "comparison/ImageComparisonImageLoader.h"
#include "originals/OriginalLocations.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QFile>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace pondlark {
namespace {

using Source = ImageComparisonImageLoader::Source;

// An empty path leaves the file URL unset. The thumbnail bytes are the same for each item, so
// items made here differ by id, path and status.
BrowserItem itemAt(const QString &path, BrowserItemOriginalStatus status)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QStringLiteral("Title");
    if (!path.isEmpty())
        item.fileURL = QUrl::fromLocalFile(path);
    item.originalStatus = status;
    item.thumbnailData = QByteArray("thumb");
    return item;
}

TEST(ImageComparisonLoadingTests, RequestsFollowTheTables)
{
    BrowserItem item = itemAt(QStringLiteral("/Photos/dusk.tif"), BrowserItemOriginalStatus::available);
    // Set apart from the metadata's 200 to show which time wins: the request takes the metadata's,
    // and the filesystem's serves only when the metadata has none, as with the 7 further down.
    item.filesystemModifiedAt = 100;
    editMetadata(item, [](BrowserItemMetadata &metadata) {
        metadata.modifiedAt = 200;
        metadata.fileSizeBytes = 4096;
    });
    const ImageComparisonImageRequest request(item);
    // Stops the test here, because the next line dereferences the optional.
    ASSERT_TRUE(request.original);
    const ThumbnailImageRequest &original = *request.original;
    EXPECT_EQ(original.filePath, QStringLiteral("/Photos/dusk.tif"));
    EXPECT_TRUE(original.originalFileIsAvailable && original.prefersOriginalFile && original.allowsOriginalFileFallback);
    // The pixel limit is fixed by the request. It happens to equal the byte count below, which
    // comes from the item's metadata.
    EXPECT_EQ(original.maxPixelSize, 4096);
    EXPECT_TRUE(original.enforcesPixelLimit);
    EXPECT_EQ(original.originalFileModifiedAt, 200.0);
    EXPECT_EQ(original.originalFileByteCount, 4096);
    EXPECT_EQ(original.sourceDisplayName, QStringLiteral("dusk.tif"));
    const ThumbnailImageRequest &preview = request.preview;
    // All three flags must be off, so the preview cannot turn into a second read of the original.
    // It still carries the path and the thumbnail bytes.
    EXPECT_FALSE(preview.originalFileIsAvailable || preview.prefersOriginalFile || preview.allowsOriginalFileFallback);
    EXPECT_EQ(preview.maxPixelSize, 1600);
    EXPECT_TRUE(preview.enforcesPixelLimit);
    EXPECT_EQ(preview.filePath, original.filePath);
    EXPECT_EQ(preview.thumbnailData, QByteArray("thumb"));

    // No original without a file location or an available original.
    for (const auto &[path, status] : {std::pair{QStringLiteral("/Photos/dusk.tif"), BrowserItemOriginalStatus::offline},
                                       std::pair{QStringLiteral("/Photos/dusk.tif"), BrowserItemOriginalStatus::unknown},
                                       std::pair{QString(), BrowserItemOriginalStatus::available}}) {
        const ImageComparisonImageRequest without(itemAt(path, status));
        EXPECT_FALSE(without.original);
    }
    BrowserItem bare = itemAt(QString(), BrowserItemOriginalStatus::unknown);
    bare.filesystemModifiedAt = 7;
    EXPECT_EQ(ImageComparisonImageRequest(bare).preview.sourceDisplayName, QStringLiteral("Title"));
    EXPECT_EQ(ImageComparisonImageRequest(bare).preview.originalFileModifiedAt, 7.0);

    // A field the pair reads changes it and its hash; one it does not read leaves it equal.
    BrowserItem keyworded = item;
    keyworded.keywords = {QStringLiteral("dusk")};
    keyworded.rating = 4;
    // The keyworded copy keeps the id, so keywords and rating are the only differences, and
    // neither may cause an image to be loaded again.
    EXPECT_EQ(ImageComparisonImageRequest(keyworded), request);
    EXPECT_EQ(qHash(ImageComparisonImageRequest(keyworded)), qHash(request));
    const std::function<void(BrowserItem &)> changes[] = {
        [](BrowserItem &changed) { changed.rotationDegrees = 90; },
        [](BrowserItem &changed) { changed.isFlippedVertically = true; },
        [](BrowserItem &changed) { changed.thumbnailData = QByteArray("other"); },
        [](BrowserItem &changed) { changed.fileURL = QUrl::fromLocalFile(QStringLiteral("/Photos/dawn.tif")); },
        [](BrowserItem &changed) { changed.originalStatus = BrowserItemOriginalStatus::offline; },
    };
    for (const auto &change : changes) {
        // Each change starts from a fresh copy, so one field alone has to make the difference.
        BrowserItem changed = item;
        change(changed);
        EXPECT_NE(ImageComparisonImageRequest(changed), request);
        // Unequal requests may share a hash in general. Demanding different ones for these fixed
        // changes checks that the changed fields reach the hash.
        EXPECT_NE(qHash(ImageComparisonImageRequest(changed)), qHash(request));
    }
}

// Decodes the test answers one by one, recording what was asked and the permits held then.
struct FakeSource {
    // A decode that has been asked for and not yet answered. The loader waits until its completion
    // is called.
    struct Call {
        ThumbnailImageRequest request;
        ImageComparisonImageLoader::Completion completion;
    };
    // Shared by the loaders made from one source, which is what makes them compete for permits.
    // Loaders keep a pointer to it, so the source has to be declared before them and outlive them.
    ImageComparisonLoadGate gate;
    // Unanswered calls, oldest first; answering removes them.
    std::deque<Call> calls;
    // Requests in the order they came, kept after their calls are answered.
    std::vector<ThumbnailImageRequest> asked;

    // Without resolving, paths reach the source as recorded, so tests can use files that do not
    // exist.
    ImageComparisonImageLoader::Services services(bool resolving = false)
    {
        ImageComparisonImageLoader::Services services;
        if (resolving)
            services.resolvePath = [](const QString &path) {
                return OriginalLocations::existingFilePath(path);
            };
        // Completes nothing by itself: the decode stays open, and its permit in use, until the
        // test answers.
        services.imageSource = [this](const ThumbnailImageRequest &request, ImageComparisonImageLoader::Completion done) {
            asked.push_back(request);
            calls.push_back({request, std::move(done)});
        };
        services.gate = &gate;
        return services;
    }

    // Counts the calls still open, not those asked in total, so after an answer the same number
    // waits for a replacement.
    void waitForCalls(std::size_t count)
    {
        ASSERT_TRUE(testing::waitUntil([&] { return calls.size() >= count; }));
    }
    // Answers the oldest call, optionally with a picture.
    void answer(bool withImage)
    {
        ASSERT_FALSE(calls.empty());
        // Taken out of the queue before completing, because the completion may lead to a new
        // request that is added to the same queue.
        Call call = std::move(calls.front());
        calls.pop_front();
        std::optional<QImage> image;
        if (withImage) {
            image = QImage(8, 6, QImage::Format_RGB32);
            image->fill(Qt::green);
        }
        // An empty optional reports a failed decode.
        call.completion(image);
    }
};

TEST(ImageComparisonLoadingTests, PreviewOnlyAndUnavailable)
{
    FakeSource source;
    ImageComparisonImageLoader loader(source.services());
    EXPECT_EQ(loader.source(), Source::loading);
    // The status says available, but without a path there is no original to ask for, so the
    // preview is the first and only call.
    const ImageComparisonImageRequest request(itemAt(QString(), BrowserItemOriginalStatus::available));
    loader.load(request);
    source.waitForCalls(1);
    EXPECT_EQ(source.asked.back(), request.preview);
    source.answer(true);
    ASSERT_TRUE(testing::waitUntil([&] { return loader.source() != Source::loading; }));
    EXPECT_EQ(loader.source(), Source::preview);
    EXPECT_TRUE(loader.image());
    EXPECT_EQ(source.gate.permitsInUse(), 0);

    // Loading the same request again drops the picture and returns to loading at once, before the
    // source has answered.
    loader.load(request);
    EXPECT_FALSE(loader.image());
    EXPECT_EQ(loader.source(), Source::loading);
    source.waitForCalls(1);
    source.answer(false);
    ASSERT_TRUE(testing::waitUntil([&] { return loader.source() != Source::loading; }));
    EXPECT_EQ(loader.source(), Source::unavailable);
    EXPECT_FALSE(loader.image());
    EXPECT_EQ(source.gate.permitsInUse(), 0);
}

TEST(ImageComparisonLoadingTests, AFailedOriginalFallsToThePreviewUnderTheSamePermit)
{
    FakeSource source;
    ImageComparisonImageLoader first(source.services()), second(source.services()), third(source.services());
    // All three loaders share one request, so asked[0] is the same whichever of them came first.
    const ImageComparisonImageRequest request(itemAt(QStringLiteral("/nowhere/a.jpg"), BrowserItemOriginalStatus::available));
    first.load(request);
    second.load(request);
    third.load(request);
    source.waitForCalls(2);
    EXPECT_EQ(source.asked[0], *request.original);
    // Two permits are out, so the third load has not reached the source.
    EXPECT_EQ(source.gate.waiterCount(), 1u);
    source.answer(false);
    // One call was answered and one is still open, so a count of two means that the follow-up
    // request has arrived.
    source.waitForCalls(2);
    // The preview of the first load, not the third load's original: the permit stayed.
    EXPECT_EQ(source.asked.back(), request.preview);
    EXPECT_EQ(source.gate.waiterCount(), 1u);
    EXPECT_EQ(source.gate.permitsInUse(), 2);
    source.answer(true); // second's original
    source.answer(true); // first's preview
    ASSERT_TRUE(testing::waitUntil([&] { return first.source() == Source::preview && second.source() == Source::original; }));
    // The third original is asked for only now, after a finished load has given its permit back.
    source.waitForCalls(1);
    source.answer(true);
    ASSERT_TRUE(testing::waitUntil([&] { return third.source() == Source::original; }));
    EXPECT_EQ(source.gate.permitsInUse(), 0);
}

TEST(ImageComparisonLoadingTests, PanesBeyondTwoRunInArrivalOrder)
{
    FakeSource source;
    std::vector<std::unique_ptr<ImageComparisonImageLoader>> loaders;
    std::vector<BrowserItem> items;
    for (int index = 0; index < 5; ++index) {
        // No path and an unknown status leave one preview per item, so one answer completes one
        // load.
        items.push_back(itemAt(QString(), BrowserItemOriginalStatus::unknown));
        loaders.push_back(std::make_unique<ImageComparisonImageLoader>(source.services()));
        loaders.back()->load(ImageComparisonImageRequest(items.back()));
    }
    for (int index = 0; index < 5; ++index) {
        source.waitForCalls(1);
        // Only upper bounds can be checked, as the next waiter's call may not have arrived yet.
        EXPECT_LE(source.calls.size(), 2u);
        // The oldest open call must belong to the loader of the same index. After the first
        // answer, for example, the queue starts with the second load and the third follows.
        EXPECT_EQ(source.calls.front().request.id, ImageComparisonImageRequest(items[std::size_t(index)]).preview.id);
        EXPECT_LE(source.gate.permitsInUse(), 2);
        source.answer(true);
        // Waits for the picture to be published before the next round, so the final permit count
        // is read after the last load has finished.
        ASSERT_TRUE(testing::waitUntil([&] { return loaders[std::size_t(index)]->source() == Source::preview; }));
    }
    EXPECT_EQ(source.gate.permitsInUse(), 0);
}

TEST(ImageComparisonLoadingTests, OnlyTheNewestLoadPublishesAndCancelledWaitersPassTheirTurn)
{
    FakeSource source;
    ImageComparisonImageLoader pane(source.services());
    const BrowserItem earlier = itemAt(QString(), BrowserItemOriginalStatus::unknown);
    const BrowserItem newer = itemAt(QString(), BrowserItemOriginalStatus::unknown);
    pane.load(ImageComparisonImageRequest(earlier));
    pane.load(ImageComparisonImageRequest(newer));
    // Counts the loads of this pane, which lets a late answer be told from the current one.
    EXPECT_EQ(pane.generation(), 2);
    // A newer load does not take back the earlier request: both are open at the source.
    source.waitForCalls(2);
    // The newer answers first; the earlier, slow one comes back afterwards and is dropped.
    FakeSource::Call slow = std::move(source.calls.front());
    source.calls.pop_front();
    source.answer(true);
    ASSERT_TRUE(testing::waitUntil([&] { return pane.source() == Source::preview; }));
    // The key identifies the image's contents, so an unchanged key proves that the late 4 by 4
    // picture did not replace the one shown.
    const qint64 shown = pane.image()->cacheKey();
    slow.completion(QImage(4, 4, QImage::Format_RGB32));
    // A dropped answer changes nothing that could be waited for, so pending work has to run out
    // before the check means anything.
    testing::settleBackgroundWork();
    EXPECT_EQ(pane.image()->cacheKey(), shown);
    EXPECT_EQ(source.gate.permitsInUse(), 0);

    // Two loads hold the permits; a cancelled waiter and a destroyed one let the last one in.
    ImageComparisonImageLoader a(source.services()), b(source.services()), last(source.services());
    auto gone = std::make_unique<ImageComparisonImageLoader>(source.services());
    ImageComparisonImageLoader cancelled(source.services());
    // The order matters: a and b take the permits, then gone, cancelled and last wait in that
    // order.
    for (ImageComparisonImageLoader *loader : {&a, &b, gone.get(), &cancelled, &last})
        loader->load(ImageComparisonImageRequest(earlier));
    source.waitForCalls(2);
    EXPECT_EQ(source.gate.waiterCount(), 3u);
    // Both waiters ahead of last leave before a permit is free. The next answer frees one, and it
    // must go to last instead of getting lost with them.
    cancelled.cancel();
    gone.reset();
    source.answer(true);
    // One call is b's, still open, and the other is last's, newly let in.
    source.waitForCalls(2);
    EXPECT_EQ(source.gate.waiterCount(), 0u);
    source.answer(true);
    source.answer(true);
    ASSERT_TRUE(testing::waitUntil([&] { return last.source() == Source::preview; }));
    // Cancelling publishes nothing, so the state set by load stays.
    EXPECT_EQ(cancelled.source(), Source::loading);
    EXPECT_EQ(source.gate.permitsInUse(), 0);

    // A load cancelled while it decodes gives its permit back at once.
    a.load(ImageComparisonImageRequest(earlier));
    source.waitForCalls(1);
    EXPECT_EQ(source.gate.permitsInUse(), 1);
    a.cancel();
    // Read without waiting and before the decode is answered: the permit comes back through cancel
    // itself, not through the completion.
    EXPECT_EQ(source.gate.permitsInUse(), 0);
    // The answer still arrives after the cancel and must not publish its picture.
    source.answer(true);
    testing::settleBackgroundWork();
    EXPECT_EQ(a.source(), Source::loading);
}

TEST(ImageComparisonLoadingTests, AnOriginalUnderItsTwinExtensionIsLoadedByItsOwnName)
{
    testing::TemporaryDirectory folder;
    const QString onDisk = QString::fromStdString((folder / "scan.tiff").string());
    QFile file(onDisk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is given because the fourth byte is zero, which would end the text if it were
    // written as a plain string. These bytes are the signature of a little-endian TIFF; the fake
    // source never decodes them.
    file.write("II*\0", 4);
    file.close();
    FakeSource source;
    // Turns on the lookup of existing files, which the other tests leave out.
    ImageComparisonImageLoader pane(source.services(true));
    // No file has this name. Only its twin with the longer extension is on disk.
    const QString recorded = QString::fromStdString((folder / "scan.tif").string());
    const ImageComparisonImageRequest request(itemAt(recorded, BrowserItemOriginalStatus::available));
    pane.load(request);
    source.waitForCalls(1);
    ASSERT_TRUE(source.asked.back().filePath);
    // The request must carry the name found on disk, and the display name follows it instead of
    // the recorded one.
    EXPECT_EQ(*source.asked.back().filePath, onDisk);
    EXPECT_EQ(source.asked.back().sourceDisplayName, QStringLiteral("scan.tiff"));
    EXPECT_TRUE(QFile::exists(*source.asked.back().filePath));
    source.answer(true);
    ASSERT_TRUE(testing::waitUntil([&] { return pane.source() == Source::original; }));
}

} // namespace
} // namespace pondlark
