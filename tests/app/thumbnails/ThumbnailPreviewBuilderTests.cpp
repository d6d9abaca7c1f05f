// The catalog preview build with fake loaders: which items count, the order jobs are picked in,
// the video limit, reuse, slow and missing items, cancellation and the pace of progress.
#include "thumbnails/ThumbnailPreviewBuilder.h"

#include "app/diagnostics/LogReading.h"
#include "diagnostics/ApplicationLog.h"
#include "support/TemporaryDirectory.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stop_token>

using namespace pondlark;
using namespace std::chrono_literals;

namespace {

// Puts the number into the last two bytes, high byte first, so that numberOf can read it back from
// a request id. 1000 becomes the bytes 3 and 232. Two bytes hold up to 65535; larger numbers would
// repeat earlier ids.
Uuid numberedID(int number)
{
    Uuid::Bytes bytes{};
    bytes[14] = static_cast<std::uint8_t>(number >> 8);
    bytes[15] = static_cast<std::uint8_t>(number);
    // The high half of byte 6 is the version field of a UUID, here version 4. numberOf does not
    // look at it.
    bytes[6] = 0x40;
    return Uuid(bytes);
}

// Asks previewRequest for the id instead of converting the Uuid here, so that viewport lists hold
// the very ids the builder gives its jobs. The lists are matched in builds at 320, so the tests
// rely on the id not depending on the 180 used here.
QUuid requestIDOf(int number)
{
    BrowserItem item;
    item.id = numberedID(number);
    item.thumbnailData = QByteArray("x");
    return ThumbnailPreviewBuilder::previewRequest(item, 180).id;
}

// The inverse of numberedID. The casts matter where char is signed: 200 would otherwise widen to a
// negative number and the OR would set all the upper bits.
int numberOf(const QUuid &id)
{
    const QByteArray bytes = id.toRfc4122();
    return (static_cast<unsigned char>(bytes[14]) << 8) | static_cast<unsigned char>(bytes[15]);
}

// Only describes an original and creates nothing on disk; tests that need the file make it
// themselves. The title differs from the file name, so a test can tell which of the two was used.
BrowserItem fileItem(int number, const QString &path,
                     BrowserItemOriginalStatus status = BrowserItemOriginalStatus::available)
{
    BrowserItem item;
    item.id = numberedID(number);
    item.title = QStringLiteral("item %1").arg(number);
    item.fileURL = QUrl::fromLocalFile(path);
    item.originalStatus = status;
    return item;
}

// Ids run from 1 to count in list order, so an expected job order can be written as plain numbers.
// The fake loaders never open these paths.
std::vector<BrowserItem> fileItems(int count, const QString &extension = QStringLiteral("jpg"))
{
    std::vector<BrowserItem> items;
    for (int number = 1; number <= count; ++number)
        items.push_back(fileItem(number, QStringLiteral("/nowhere/%1.%2").arg(number).arg(extension)));
    return items;
}

// A loader that makes every preview at once and remembers in which order it was asked. With
// holdUntilRunning set, each preview waits until that many run at once, or until holdStop is
// requested, so that jobs are in flight together without taking any time.
struct RecordingLoader {
    // Guards order, started and releasedUpTo. The two counters are changed under it as well, but
    // are atomic so that a test can read them without it.
    std::mutex lock;
    // The _any variant is needed because only it has a wait that takes a stop token.
    std::condition_variable_any changed;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};
    // At 0 every job releases itself at once, since running is at least 1 by the time it is
    // compared.
    int holdUntilRunning = 0;
    std::stop_token holdStop;
    int started = 0;
    // The highest ticket allowed to leave; a job waits while its own ticket is above it.
    int releasedUpTo = 0;
    // What every job returns; false makes each of them a failed item.
    bool answer = true;

    // Starts from the standard services and replaces two of them. The functions hold a pointer to
    // this loader, so it must outlive every build that uses them.
    ThumbnailPreviewServices services()
    {
        ThumbnailPreviewServices services = ThumbnailPreviewServices::standard();
        // No cache path means no item can be taken as reused, so each candidate reaches generate.
        services.diskCacheURL = [](const ThumbnailImageRequest &) { return std::optional<QString>(); };
        services.generate = [this](const ThumbnailImageRequest &request, const ThumbnailCancellationTest &) {
            std::unique_lock guard(lock);
            order.push_back(numberOf(request.id));
            const int ticket = ++started;
            const int now = ++running;
            mostRunning = std::max(mostRunning.load(), now);
            // With holdUntilRunning at 3, tickets 1 and 2 wait; ticket 3 sees three running, sets
            // releasedUpTo to 3 and wakes them all.
            if (now >= holdUntilRunning) {
                releasedUpTo = ticket;
                changed.notify_all();
            }
            // The wait gives up the lock, which lets further jobs enter and be counted. It tests
            // the ticket and not running, because running falls as released jobs leave and a job
            // slow to wake would then be held again. A stop ends the wait whatever the ticket; the
            // default token can never be stopped.
            changed.wait(guard, holdStop, [&] { return ticket <= releasedUpTo; });
            --running;
            return answer;
        };
        return services;
    }
};

// Holds the arguments of one progress callback in the order they arrive, so that whole sequences
// can be compared with ==.
struct ProgressCall {
    std::int64_t processed, total, ready, failed;
    friend bool operator==(const ProgressCall &, const ProgressCall &) = default;
};

} // namespace

TEST(ThumbnailPreviewBuilder, CandidatesNeedAnImageSourceAndCountOncePerID)
{
    RecordingLoader loader;
    std::vector<BrowserItem> items = fileItems(3);
    items.push_back(items[1]); // the same id again
    // Has neither a file nor embedded thumbnail bytes, so it must not be counted. The total of 4
    // is items 1, 2 and 3 plus the embedded one.
    BrowserItem bare;
    bare.id = numberedID(9);
    items.push_back(bare);
    BrowserItem embedded;
    embedded.id = numberedID(10);
    embedded.thumbnailData = QByteArray("jpeg");
    items.push_back(embedded);
    std::vector<ProgressCall> calls;
    const auto result = ThumbnailPreviewBuilder::build(
        items, 320, 2, QThread::LowPriority, {}, loader.services(),
        [&](std::int64_t processed, std::int64_t total, std::int64_t ready, std::int64_t failed) {
            calls.push_back({processed, total, ready, failed});
        });
    EXPECT_EQ(result.totalItems, 4);
    EXPECT_EQ(result.processedItems, 4);
    EXPECT_EQ(result.readyItems, 4);
    EXPECT_FALSE(result.wasCancelled);
    EXPECT_EQ(calls.front(), (ProgressCall{0, 4, 0, 0}));
    EXPECT_EQ(calls.back(), (ProgressCall{4, 4, 4, 0}));

    calls.clear();
    // With no candidates the result stays at its defaults and not even the opening call with 0
    // processed is made.
    const auto none = ThumbnailPreviewBuilder::build({bare}, 320, 2, QThread::LowPriority, {}, loader.services(),
                                                     [&](auto...) { calls.push_back({}); });
    EXPECT_EQ(none, ThumbnailPreviewBuildResult{});
    EXPECT_TRUE(calls.empty());
}

TEST(ThumbnailPreviewBuilder, ViewportItemsJumpAheadForAStreakOfThirtyTwo)
{
    // A single worker makes the order of jobs the order of picking, so it can be compared exactly.
    RecordingLoader loader;
    ThumbnailPreviewServices services = loader.services();
    ThumbnailViewportPriority::Snapshot lists;
    for (int number = 40; number <= 60; ++number)
        lists.visible.push_back(requestIDOf(number));
    for (int number = 61; number <= 80; ++number)
        lists.nearby.push_back(requestIDOf(number));
    // The lists stay the same during the whole build, so ids already done keep appearing in them.
    // The expected order names each id once, so the builder has to pass over those.
    services.viewportSnapshot = [&lists] { return lists; };
    const auto result =
        ThumbnailPreviewBuilder::build(fileItems(1000), 320, 1, QThread::LowPriority, {}, services);
    EXPECT_EQ(result.readyItems, 1000);

    // The streak takes the 21 visible items, 40 to 60, and then 11 nearby ones, 61 to 71, which
    // makes 32. One item from the ordinary order follows, number 1, then a new streak takes the 9
    // nearby items left. After that the list order goes on from 2, without 40 to 80.
    std::vector<int> expected;
    for (int number = 40; number <= 71; ++number)
        expected.push_back(number);
    expected.push_back(1);
    for (int number = 72; number <= 80; ++number)
        expected.push_back(number);
    for (int number = 2; number <= 1000; ++number) {
        if (number < 40 || number > 80)
            expected.push_back(number);
    }
    EXPECT_EQ(loader.order, expected);
}

TEST(ThumbnailPreviewBuilder, VideosAreHeldToTheirLimitAndStillAllRun)
{
    // Pairs of worker count and the number of videos expected at once: one worker allows one, four
    // allow two.
    for (const auto &[workers, limit] : {std::pair{1, 1}, std::pair{4, 2}}) {
        RecordingLoader loader;
        ThumbnailPreviewServices services = loader.services();
        // A video waits until as many videos run as the limit lets, or until it is the last one.
        constexpr int videoCount = 8;
        std::mutex videoLock;
        std::condition_variable videoChanged;
        int videosStarted = 0;
        int videosReleasedUpTo = 0;
        std::atomic<int> videos{0};
        std::atomic<int> mostVideos{0};
        // Kept as a copy because the member is replaced next; the wrapper calls this copy and
        // would call itself if it went through services.
        const auto generate = services.generate;
        services.generate = [&, generate](const ThumbnailImageRequest &request, const ThumbnailCancellationTest &stop) {
            const bool video = request.filePath->endsWith(QStringLiteral(".MP4"));
            if (video) {
                // Held only inside this block, so it is free again before the inner generate runs;
                // videos stays raised until that call returns.
                std::unique_lock guard(videoLock);
                const int ticket = ++videosStarted;
                const int now = ++videos;
                mostVideos = std::max(mostVideos.load(), now);
                // With a limit of 2 the first video waits and the second releases both. The check
                // for the eighth is needed because its partner may already have left, and then no
                // other video would come to release it.
                if (now >= limit || videosStarted == videoCount) {
                    videosReleasedUpTo = ticket;
                    videoChanged.notify_all();
                }
                videoChanged.wait(guard, [&] { return ticket <= videosReleasedUpTo; });
            }
            const bool ready = generate(request, stop);
            if (video)
                --videos;
            return ready;
        };
        // Only videos in view, and videos last, so that in the end only held-back videos remain.
        std::vector<BrowserItem> items = fileItems(4);
        ThumbnailViewportPriority::Snapshot lists;
        for (int number = 5; number < 5 + videoCount; ++number) {
            items.push_back(fileItem(number, QStringLiteral("/nowhere/%1.MP4").arg(number)));
            lists.visible.push_back(requestIDOf(number));
        }
        services.viewportSnapshot = [&lists] { return lists; };
        const auto result = ThumbnailPreviewBuilder::build(items, 320, workers, QThread::LowPriority, {}, services);
        // The 4 images and 8 videos must all be processed, so a video held back at the limit is
        // put off and not dropped.
        EXPECT_EQ(result.processedItems, 12) << workers;
        // Equality checks both sides: the limit is never exceeded, and it is actually reached.
        EXPECT_EQ(mostVideos.load(), limit) << workers;
        EXPECT_LE(loader.mostRunning.load(), workers);
    }
}

TEST(ThumbnailPreviewBuilder, ItemsWithTheirDiskCacheFileAreReusedWithoutAJob)
{
    pondlark::testing::TemporaryDirectory folder;
    const QString cacheFile = QString::fromStdString((folder / "cached.jpg").string());
    // Creates an empty file. Being there is enough for reuse, as the contents are never valid
    // image data.
    QFile(cacheFile).open(QIODevice::WriteOnly);
    RecordingLoader loader;
    ThumbnailPreviewServices services = loader.services();
    services.diskCacheURL = [&](const ThumbnailImageRequest &request) -> std::optional<QString> {
        // Items from 4 on get a path with no file behind it, which must lead to a job just as
        // having no path does.
        return numberOf(request.id) <= 3 ? cacheFile : cacheFile + QStringLiteral(".absent");
    };
    std::vector<ProgressCall> calls;
    const auto record = [&](std::int64_t processed, std::int64_t total, std::int64_t ready, std::int64_t failed) {
        calls.push_back({processed, total, ready, failed});
    };
    const auto allReused =
        ThumbnailPreviewBuilder::build(fileItems(3), 320, 4, QThread::LowPriority, {}, services, record);
    EXPECT_EQ(allReused.totalItems, 3);
    EXPECT_EQ(allReused.processedItems, 3);
    EXPECT_EQ(allReused.readyItems, 3);
    EXPECT_EQ(allReused.reusedItems, 3);
    EXPECT_EQ(allReused.failedItems, 0);
    // When everything is reused only the opening call comes, with 0 processed, although the result
    // counts all 3.
    EXPECT_EQ(calls, (std::vector<ProgressCall>{{0, 3, 0, 0}}));
    EXPECT_TRUE(loader.order.empty());

    calls.clear();
    const auto some = ThumbnailPreviewBuilder::build(fileItems(5), 320, 1, QThread::LowPriority, {}, services, record);
    EXPECT_EQ(some.reusedItems, 3);
    EXPECT_EQ(some.readyItems, 5);
    EXPECT_EQ(loader.order, (std::vector<int>{4, 5}));
    // The 3 reused items get no call of their own but are included in the next one, so the first
    // finished job reports 4 and not 1.
    EXPECT_EQ(calls, (std::vector<ProgressCall>{{0, 5, 0, 0}, {4, 5, 4, 0}, {5, 5, 5, 0}}));
}

TEST(ThumbnailPreviewBuilder, SlowAfterFiveSecondsAndStoppedAfterTheBudget)
{
    // A clock that only the fake loader moves: each item takes exactly the time given for it.
    std::atomic<std::uint64_t> clock{1'000'000'000};
    // Nanoseconds per item. Exactly 5 s is not yet slow, 5.01 s is slow but finishes, and 9 s is
    // past the budget, so its stop test turns true.
    const std::map<int, std::uint64_t> durations{
        {1, 5'000'000'000}, {2, 5'010'000'000}, {3, 100'000'000}, {4, 9'000'000'000}};
    std::map<int, bool> stoppedAtEnd;
    ThumbnailPreviewServices services = ThumbnailPreviewServices::standard();
    services.diskCacheURL = [](const ThumbnailImageRequest &) { return std::optional<QString>(); };
    services.uptimeNanoseconds = [&clock] { return clock.load(); };
    services.generate = [&](const ThumbnailImageRequest &request, const ThumbnailCancellationTest &stop) {
        const int number = numberOf(request.id);
        // The budget counts from the start of each job and not of the build. Item 4 begins after
        // 10.11 s of earlier work, more than its own 9 s, and must still start unstopped.
        EXPECT_FALSE(stop());
        clock += durations.at(number);
        // Written without a lock, which works because this build has one worker.
        stoppedAtEnd[number] = stop();
        return !stoppedAtEnd[number];
    };
    std::vector<BrowserItem> items = fileItems(3);
    // The name contains a line break followed by text shaped like a log message. The log must show
    // the break as a backslash and an n, so that one item stays one message.
    items.push_back(fileItem(4, QStringLiteral("/nowhere/line\nSLOW-PREVIEW 99.0s forged.jpg")));
    const auto result = ThumbnailPreviewBuilder::build(items, 320, 1, QThread::LowPriority, {}, services);
    // Being slow is separate from the outcome: item 2 is ready and item 4 failed, yet both are
    // listed.
    EXPECT_EQ(result.slowItemIDs, (std::set<Uuid>{numberedID(2), numberedID(4)}));
    EXPECT_EQ(result.readyItems, 3);
    EXPECT_EQ(result.failedItems, 1);
    EXPECT_EQ(stoppedAtEnd, (std::map<int, bool>{{1, false}, {2, false}, {3, false}, {4, true}}));

    const QStringList slow = pondlark::testing::messagesStartingWith(
        pondlark::testing::logMessages(indexingLogURL()), QStringLiteral("SLOW-PREVIEW"));
    // Only the last two messages are compared, since the log may hold earlier ones. With one
    // worker, item 2 is logged before item 4, and its 5.01 s is shown as 5.0.
    ASSERT_GE(slow.size(), 2);
    EXPECT_EQ(slow[slow.size() - 2], QStringLiteral("SLOW-PREVIEW 5.0s ext=jpg path=/nowhere/2.jpg"));
    EXPECT_EQ(slow.back(), QStringLiteral("SLOW-PREVIEW 9.0s ext=jpg path=/nowhere/line\\nSLOW-PREVIEW 99.0s forged.jpg"));
}

TEST(ThumbnailPreviewBuilder, MissingOriginalsTakeTheAlternativeExtensionAndOnlyAvailableOnes)
{
    pondlark::testing::TemporaryDirectory folder;
    const QString base = QString::fromStdString(folder.path().string());
    QFile(base + QStringLiteral("/photo.jpeg")).open(QIODevice::WriteOnly);
    QFile(base + QStringLiteral("/scan.tif")).open(QIODevice::WriteOnly);
    // A directory with the right name must not count as an original file.
    QDir(base).mkdir(QStringLiteral("folder.jpg"));
    RecordingLoader loader;
    // Every job fails, so the test shows which failures are also reported as missing originals.
    loader.answer = false;
    const std::vector<BrowserItem> items{
        fileItem(1, base + QStringLiteral("/photo.JPG")),
        fileItem(2, base + QStringLiteral("/scan.TIFF")),
        fileItem(3, base + QStringLiteral("/gone.jpg")),
        fileItem(4, base + QStringLiteral("/gone.jpg"), BrowserItemOriginalStatus::offline),
        fileItem(5, base + QStringLiteral("/gone.png"), BrowserItemOriginalStatus::unknown),
        fileItem(6, base + QStringLiteral("/folder.jpg")),
        fileItem(7, base + QStringLiteral("/./photo.jpeg")),
    };
    const auto result = ThumbnailPreviewBuilder::build(items, 320, 3, QThread::LowPriority, {}, loader.services());
    EXPECT_EQ(result.failedItems, 7);
    // Items 1 and 2 are found under the other spelling of their extension, and 7 through its
    // unnormalised path. Items 4 and 5 have no file either, but their status is not available, so
    // they are left out. That leaves 3, with no file at all, and 6, a directory.
    EXPECT_EQ(result.missingOriginalFileItemIDs, (std::set<Uuid>{numberedID(3), numberedID(6)}));
    EXPECT_EQ(ThumbnailPreviewBuilder::existingOriginalPath(base + QStringLiteral("/photo.JPG")),
              base + QStringLiteral("/photo.jpeg"));
}

TEST(ThumbnailPreviewBuilder, ACancelStopsCountingAndReporting)
{
    // Every job waits for the other two, so that three are in flight at the stop.
    RecordingLoader loader;
    std::stop_source stop;
    loader.holdUntilRunning = 3;
    // Lets the held jobs go at the stop. Nothing new is taken after it, so jobs waiting for a
    // third would otherwise never return.
    loader.holdStop = stop.get_token();
    std::vector<ProgressCall> calls;
    const auto result = ThumbnailPreviewBuilder::build(
        fileItems(200), 320, 3, QThread::LowPriority, stop.get_token(), loader.services(),
        [&](std::int64_t processed, std::int64_t total, std::int64_t ready, std::int64_t failed) {
            calls.push_back({processed, total, ready, failed});
            // The stop comes from inside the callback, so jobs are still in flight. They may
            // finish, but neither the count nor the reports may go past 5.
            if (processed == 5)
                stop.request_stop();
        });
    EXPECT_TRUE(result.wasCancelled);
    EXPECT_EQ(result.processedItems, 5);
    EXPECT_EQ(calls.back(), (ProgressCall{5, 200, 5, 0}));
    // The jobs in flight at the stop still ran; nothing was taken after it.
    EXPECT_LE(loader.order.size(), 5u + 3u);
}

TEST(ThumbnailPreviewBuilder, ProgressComesAtTheFirstTenEveryTwentyFifthAndTheLast)
{
    RecordingLoader loader;
    std::vector<std::int64_t> processed;
    const auto result = ThumbnailPreviewBuilder::build(
        fileItems(250), 320, 4, QThread::LowPriority, {}, loader.services(),
        [&](std::int64_t done, std::int64_t total, std::int64_t, std::int64_t) {
            EXPECT_EQ(total, 250);
            // No lock guards this vector, so with four workers the test relies on the calls coming
            // one at a time.
            processed.push_back(done);
        });
    // 0 is the opening call. The last item, 250, is also a multiple of 25 and must be reported
    // once, not twice.
    std::vector<std::int64_t> expected{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int step = 25; step <= 250; step += 25)
        expected.push_back(step);
    EXPECT_EQ(processed, expected);
    EXPECT_EQ(result.readyItems, 250);

    const QStringList lines = pondlark::testing::messagesStartingWith(
        pondlark::testing::logMessages(indexingLogURL()), QStringLiteral("PREVIEW-PROGRESS processed="));
    ASSERT_GE(lines.size(), 2);
    // The \1 repeats the processed number, so ready must equal it in every matched line. The
    // elapsed seconds may be any number.
    const QRegularExpression form(QStringLiteral(R"(^PREVIEW-PROGRESS processed=(\d+)/250 ready=\1 failed=0 elapsed=\d+s$)"));
    EXPECT_TRUE(form.match(lines[lines.size() - 2]).hasMatch()) << lines[lines.size() - 2].toStdString();
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(QStringLiteral("PREVIEW-PROGRESS processed=100/250 ")));
    EXPECT_TRUE(form.match(lines.back()).hasMatch()) << lines.back().toStdString();
    // Log lines are sparser than callbacks: the last two are at 100 and 200, and the end at 250
    // gets none.
    EXPECT_TRUE(lines.back().startsWith(QStringLiteral("PREVIEW-PROGRESS processed=200/250 ")));
}

TEST(ThumbnailPreviewBuilder, JobsYieldToGridDecodesForAtMostAQuarterSecond)
{
    RecordingLoader loader;
    ThumbnailPreviewServices services = loader.services();
    // Never falls to 0, so each job waits its full quarter second. Two jobs on one worker need at
    // least 500 ms, and both running shows that the wait ends by itself.
    std::atomic<int> gridDecodes{1};
    services.gridThumbnailDecodeCount = [&] { return gridDecodes.load(); };
    const auto started = std::chrono::steady_clock::now();
    ThumbnailPreviewBuilder::build(fileItems(2), 320, 1, QThread::LowPriority, {}, services);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, 500ms);
    EXPECT_EQ(loader.order.size(), 2u);
}

TEST(ThumbnailPreviewBuilder, TheRequestOfAnItem)
{
    BrowserItem item = fileItem(7, QStringLiteral("/photos/a b.jpg"));
    item.thumbnailFileURL = QUrl::fromLocalFile(QStringLiteral("/cat.plk/thumbs/7.jpg"));
    item.thumbnailByteRange = BrowserItemByteRange{10, 20};
    // Stands in as the modification time while there is no metadata. Once metadata is set below,
    // its 200.0 wins over this 100.5, and the byte count, empty until then, comes from it too.
    item.filesystemModifiedAt = 100.5;
    item.rotationDegrees = 90;
    item.isFlippedVertically = true;
    ThumbnailImageRequest request = ThumbnailPreviewBuilder::previewRequest(item, 480);
    EXPECT_EQ(numberOf(request.id), 7);
    EXPECT_EQ(request.filePath, QStringLiteral("/photos/a b.jpg"));
    EXPECT_EQ(request.thumbnailFilePath, QStringLiteral("/cat.plk/thumbs/7.jpg"));
    EXPECT_EQ(request.thumbnailRange, (ThumbnailByteRange{10, 20}));
    EXPECT_TRUE(request.originalFileIsAvailable);
    EXPECT_EQ(request.originalFileModifiedAt, 100.5);
    EXPECT_EQ(request.originalFileByteCount, std::nullopt);
    EXPECT_FALSE(request.prefersOriginalFile);
    EXPECT_TRUE(request.allowsOriginalFileFallback);
    // The file name is preferred to the title, which is "item 7" here. The title serves only for
    // the item without a file at the end.
    EXPECT_EQ(request.sourceDisplayName, QStringLiteral("a b.jpg"));
    EXPECT_EQ(request.rotationDegrees, 90);
    EXPECT_TRUE(request.isFlippedVertically);
    EXPECT_EQ(request.maxPixelSize, 480);
    EXPECT_FALSE(request.enforcesPixelLimit);

    BrowserItemMetadata metadata;
    metadata.modifiedAt = 200.0;
    metadata.fileSizeBytes = 1234;
    item.metadata = metadata;
    item.originalStatus = BrowserItemOriginalStatus::offline;
    request = ThumbnailPreviewBuilder::previewRequest(item, 480);
    EXPECT_EQ(request.originalFileModifiedAt, 200.0);
    EXPECT_EQ(request.originalFileByteCount, 1234);
    EXPECT_FALSE(request.originalFileIsAvailable);

    BrowserItem titled;
    titled.title = QStringLiteral("Untitled");
    titled.thumbnailData = QByteArray("x");
    EXPECT_EQ(ThumbnailPreviewBuilder::previewRequest(titled, 180).sourceDisplayName, QStringLiteral("Untitled"));
}

TEST(ThumbnailPreviewBuilder, JPEGBytesComeFromTheDiskCacheOrAFreshDecode)
{
    pondlark::testing::TemporaryDirectory folder;
    const QString path = QString::fromStdString((folder / "photo.jpg").string());
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path, "JPEG"));
    const BrowserItem item = fileItem(3, path);

    // Looks only in the cache: the original exists and could be decoded, yet nothing is returned.
    EXPECT_EQ(ThumbnailPreviewBuilder::cachedPreviewJPEGData(item, 240), std::nullopt);
    const auto fresh = ThumbnailPreviewBuilder::previewJPEGData(item, 240);
    ASSERT_TRUE(fresh.has_value());
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(*fresh, "JPEG"));
    // The size limits the longer side, so 800 by 600 becomes 240 wide.
    EXPECT_EQ(std::max(decoded.width(), decoded.height()), 240);
    // The decode left its disk-cache file, which now serves without decoding.
    EXPECT_TRUE(ThumbnailPreviewBuilder::cachedPreviewJPEGData(item, 240).has_value());

    const BrowserItem missing = fileItem(4, QString::fromStdString((folder / "gone.jpg").string()));
    EXPECT_EQ(ThumbnailPreviewBuilder::previewJPEGData(missing, 240), std::nullopt);
    // This test used the real disk cache, so the whole directory is removed and no later run finds
    // its preview there.
    if (const auto cache = ThumbnailImageLoader::diskCacheDirectory())
        QDir(*cache).removeRecursively();
}
