// The enrichment engine: worker counts, batches of 2000 with the processed count of their moment,
// the final flush, slow items on an injected clock, a stop between items; and the per-item reading
// of real, damaged and hostile files.
#include "ImportMediaFixtures.h"
#include "ImportTestSupport.h"
#include "import/ImportEnrichmentRunner.h"
#include "import/ImportMetadataBatcher.h"
#include "metadata/C2PAProvenanceService.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <sys/stat.h>

namespace {

using namespace pondlark;
using namespace pondlark::testing;
namespace Runner = pondlark::ImportEnrichmentRunner;

// The files don't exist. That is enough for the engine's tests, because they pass in their own
// enrichment function and nothing is read from disk.
std::vector<BrowserItem> manyItems(int count)
{
    std::vector<BrowserItem> items;
    for (int index = 0; index < count; ++index)
        items.push_back(itemAt(QStringLiteral("/Volumes/Card/IMG_%1.JPG").arg(index)));
    return items;
}

// Replaces the real reading of a file in the engine's tests: it returns a copy that has metadata,
// which is what makes an item count as enriched. The item must have a file URL, since it is used
// without a check.
BrowserItem withMetadata(const BrowserItem &item)
{
    BrowserItem result = item;
    BrowserItemMetadata metadata;
    metadata.sourcePath = item.fileURL->toLocalFile();
    result.metadata = metadata;
    return result;
}

TEST(ImportEnrichmentRunner, WorkerCounts)
{
    // Each row holds the requested count, the number of items and the expected result. There are
    // never more workers than items (8 for 3 gives 3) and never fewer than one, even for a
    // negative request or for no items.
    const std::vector<std::tuple<int, std::size_t, int>> cases{{8, 3, 3}, {0, 3, 1}, {-2, 10, 1}, {4, 10, 4}, {4, 0, 1}};
    for (const auto &[requested, items, expected] : cases)
        EXPECT_EQ(Runner::workerCount(requested, items), expected) << requested << " " << items;
}

TEST(ImportEnrichmentRunner, HandsOverBatchesOfTwoThousandThenTheRest)
{
    const std::vector<BrowserItem> items = manyItems(4500);
    std::mutex lock;
    // Pairs the size of each batch with the processed count passed along with it.
    std::vector<std::pair<std::size_t, std::int64_t>> batches;
    // Together with the check for 4500 below, this finds both lost and repeated items: a repeated
    // id would not enlarge the set.
    std::set<Uuid> seen;
    Runner::Options options;
    options.workerCount = 4;
    const ImportCancellation flag;
    const Runner::Stats stats = Runner::enrichAll(
        items, options, withMetadata,
        [&](Runner::Batch batch, std::int64_t processed) {
            // With four workers the handover may come from different threads, so the shared lists
            // need a lock.
            const std::lock_guard guard(lock);
            batches.emplace_back(batch.size(), processed);
            for (const auto &entry : batch)
                seen.insert(entry.first);
        },
        flag);
    // The callbacks of different workers may reach the list in any order, so it is sorted by the
    // processed count before comparing.
    std::sort(batches.begin(), batches.end(), [](auto a, auto b) { return a.second < b.second; });
    // 2000 + 2000 + 500 = 4500. The processed count is a running total, not the size of the batch.
    EXPECT_EQ(batches, (std::vector<std::pair<std::size_t, std::int64_t>>{{2000, 2000}, {2000, 4000}, {500, 4500}}));
    EXPECT_EQ(seen.size(), 4500U);
    EXPECT_EQ(stats.processed, 4500);
    EXPECT_EQ(stats.enriched, 4500);
    EXPECT_EQ(stats.slowItems, 0);
}

// An item that comes back without metadata is processed but goes into no batch. The closing flush
// still comes, with an empty batch, so the receiver learns that all 3 are done.
TEST(ImportEnrichmentRunner, ItemsWithoutMetadataEndWithOneEmptyFlush)
{
    std::vector<std::pair<std::size_t, std::int64_t>> batches;
    const ImportCancellation flag;
    const Runner::Stats stats = Runner::enrichAll(
        manyItems(3), {}, [](const BrowserItem &item) { return item; },
        [&](Runner::Batch batch, std::int64_t processed) { batches.emplace_back(batch.size(), processed); }, flag);
    EXPECT_EQ(batches, (std::vector<std::pair<std::size_t, std::int64_t>>{{0, 3}}));
    EXPECT_EQ(stats.enriched, 0);

    // Nothing at all to do: no flush.
    batches.clear();
    Runner::enrichAll({}, {}, withMetadata, [&](Runner::Batch batch, std::int64_t processed) {
        batches.emplace_back(batch.size(), processed);
    }, flag);
    EXPECT_TRUE(batches.empty());
}

TEST(ImportEnrichmentRunner, SlowItemsAreThoseAboveFiveSecondsOnTheInjectedClock)
{
    using Clock = Runner::Clock;
    // Time moves only when the enrichment function below adds to it, so the test takes no real
    // seconds and the measured durations are exact.
    std::atomic<Clock::rep> ticks = 0;
    const std::vector<double> durations{5.0, 5.01, 0.5};
    std::vector<BrowserItem> items = manyItems(3);
    items[1].fileURL.reset(); // logged with "-" for both
    Runner::Options options;
    options.now = [&] { return Clock::time_point(Clock::duration(ticks.load())); };
    std::atomic<std::size_t> next = 0;
    const LogCapture log;
    const ImportCancellation flag;
    const Runner::Stats stats = Runner::enrichAll(
        items, options,
        [&](const BrowserItem &item) {
            // Durations are dealt out in the order of the calls. The expected line belongs to
            // items[1] only if one worker takes the items in sequence; several workers would also
            // add to each other's measured time on the shared clock.
            const double seconds = durations[next++];
            ticks += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)).count();
            return item;
        },
        {}, flag);
    // 5.0 s is not slow, 5.01 s is: the limit itself is excluded. The line still reads 5.0s
    // because it shows one decimal.
    EXPECT_EQ(stats.slowItems, 1);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("SLOW-ENRICH")), QStringList{QStringLiteral("SLOW-ENRICH 5.0s ext=- path=-")});
}

TEST(ImportEnrichmentRunner, SlowLinesEscapeControlCharactersOfThePath)
{
    BrowserItem item = itemAt(QStringLiteral("/Card/evil\nEND   import.jpg"));
    // A raw line break in the name would split the entry, and the rest would read like a separate
    // END line of the log. It is written as a backslash and an n instead; 7.24 is shown as 7.2.
    EXPECT_EQ(Runner::slowEnrichLine(7.24, item), QStringLiteral("SLOW-ENRICH 7.2s ext=jpg path=/Card/evil\\nEND   import.jpg"));
}

TEST(ImportEnrichmentRunner, AStopEndsEveryWorkerAfterItsItem)
{
    ImportCancellation flag;
    std::vector<std::int64_t> processedAtFlush;
    const Runner::Stats stats = Runner::enrichAll(
        manyItems(50), {},
        [&](const BrowserItem &item) {
            // Stops the run from inside the first item. That item is still finished and handed
            // over, so its work is not lost, while the other 49 are never started.
            flag.stop();
            return withMetadata(item);
        },
        [&](Runner::Batch batch, std::int64_t processed) {
            EXPECT_EQ(batch.size(), 1U);
            processedAtFlush.push_back(processed);
        },
        flag);
    EXPECT_EQ(stats.processed, 1);
    EXPECT_EQ(processedAtFlush, std::vector<std::int64_t>{1});
}

class ImportEnrichmentFiles : public ::testing::Test {
protected:
    TemporaryDirectory directory;
};

TEST_F(ImportEnrichmentFiles, ReadsCamerasAndFallsBackForWhatItCannotRead)
{
    makeSmallCameraJPEG(directory / "camera.jpg", 1);
    // Begins like a JPEG, but the segment length 0xFFFF promises far more than the 100 bytes that
    // follow, so a reader has to cope with a file that ends too early.
    writeBytes(directory / "damaged.jpg", std::string("\xFF\xD8\xFF\xE1\xFF\xFF", 6) + std::string(100, '\0'));
    writeBytes(directory / "song.mp3", std::string(64, 'a'));
    ::mkfifo((directory / "pipe.jpg").c_str(), 0600);
    // A folder with a picture's extension: the name alone must not decide that something can be
    // read.
    std::filesystem::create_directories(directory / "folder.jpg");

    const auto read = [](const std::filesystem::path &path) {
        // The second argument answers whether to stop; here it never does.
        return Runner::enrichImportedItem(itemAt(qpath(path)), [] { return false; });
    };
    const BrowserItem camera = read(directory / "camera.jpg");
    // Ends the test if there is no metadata, because the lines below use it without a check.
    ASSERT_TRUE(camera.metadata);
    EXPECT_EQ(camera.metadata->cameraMake, QStringLiteral("Pondlark Optics"));
    EXPECT_TRUE(camera.metadata->captureDate);
    EXPECT_EQ(camera.metadata->keywords, (QStringList{QStringLiteral("harbour"), QStringLiteral("boats")}));

    // Damaged files and files that are not read get the file-system values.
    for (const char *name : {"damaged.jpg", "song.mp3"}) {
        const BrowserItem item = read(directory / name);
        ASSERT_TRUE(item.metadata) << name;
        EXPECT_EQ(item.metadata->sourcePath, qpath(directory / name));
        EXPECT_EQ(item.metadata->fileSizeBytes, std::int64_t(std::filesystem::file_size(directory / name)));
        // The lack of a camera make shows that these values come from the file system and not from
        // tags in the file.
        EXPECT_FALSE(item.metadata->cameraMake);
    }
    // A FIFO or a folder in an original's place is not opened and gets nothing.
    EXPECT_FALSE(read(directory / "pipe.jpg").metadata);
    EXPECT_FALSE(read(directory / "folder.jpg").metadata);
    EXPECT_FALSE(read(directory / "missing.jpg").metadata);

    // Without a file, or once stopped, the item comes back as it was.
    BrowserItem noFile = itemAt(QStringLiteral("/x.jpg"));
    noFile.fileURL.reset();
    EXPECT_FALSE(Runner::enrichImportedItem(noFile, [] { return false; }).metadata);
    // The same file gave full metadata above, so the empty result here comes from the stop alone.
    EXPECT_FALSE(Runner::enrichImportedItem(itemAt(qpath(directory / "camera.jpg")), [] { return true; }).metadata);
}

TEST_F(ImportEnrichmentFiles, QuickFingerprintsReadTheEndsOfLargeFiles)
{
    const auto path = directory / "large.bin";
    // 300 KiB of one letter, written as a single file for both the fingerprint and the version
    // key.
    std::string bytes(300 * 1024, 'a');
    writeBytes(path, bytes);
    const auto first = C2PAProvenanceService::provenanceQuickFingerprint(fileURL(path));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->startsWith(QStringLiteral("quick1:")));
    // The prefix has 7 characters, and 64 follow it.
    EXPECT_EQ(first->size(), 7 + 64);
    const auto identity = C2PAProvenanceService::provenanceFileVersionKey(fileURL(path));
    ASSERT_TRUE(identity);
    // Three colons, so the key splits into four parts.
    EXPECT_EQ(identity->count(u':'), 3);
    // A missing file gives no value in either function, so callers have to check before using the
    // result.
    EXPECT_FALSE(C2PAProvenanceService::provenanceQuickFingerprint(fileURL(directory / "missing")));
    EXPECT_FALSE(C2PAProvenanceService::provenanceFileVersionKey(fileURL(directory / "missing")));
}

TEST(ImportMetadataBatcher, MergesBatchesOfTheShownCatalogAndFlushesThemIntoItsOverlay)
{
    int delayedFlushes = 0;
    // The callback only counts its calls, which lets the last check tell arming a flush from
    // running one.
    ImportMetadataBatcher batcher([&] { ++delayedFlushes; });
    const Uuid session = Uuid::random();
    const BrowserItem a = withMetadata(itemAt(QStringLiteral("/a.jpg")));
    Runner::Batch batch{{a.id, *a.metadata}};
    // The last two arguments differ, so the batch belongs to a catalog that is not shown. It is
    // dropped whole: nothing is kept and no flush is armed.
    batcher.receive(batch, {{a.id, 0}}, session, Uuid::random()); // another catalog is shown
    EXPECT_TRUE(batcher.pending().empty());
    EXPECT_FALSE(batcher.isFlushArmed());
    // An empty batch, as the engine's closing flush can deliver, arms nothing even for the right
    // catalog.
    batcher.receive({}, {}, session, session);
    EXPECT_FALSE(batcher.isFlushArmed());
    batcher.receive(batch, {{a.id, 0}}, session, session);
    EXPECT_EQ(batcher.pending().size(), 1U);
    EXPECT_TRUE(batcher.isFlushArmed());
    // The index passed along with the batch is kept as well, so the item's place can be found by
    // its id.
    EXPECT_EQ(batcher.indexByID().at(a.id), 0);
    // Receiving a batch arms the flush but does not run it within the call.
    EXPECT_EQ(delayedFlushes, 0);
}

} // namespace
