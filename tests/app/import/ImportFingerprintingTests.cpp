// Hashing one original, a worker's reader, running a list through workers, the batches and the
// progress of a pass.
#include "import/ImportFingerprintPass.h"
#include "originals/OriginalFingerprintReader.h"
#include "originals/OriginalFingerprinting.h"

#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "platform/CancellationError.h"
#include "platform/RegularFile.h"
#include "platform/SHA256.h"

#include "ImportTestSupport.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QObject>

#include <atomic>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace pondlark;
using namespace pondlark::testing;
namespace fs = std::filesystem;

// What the tests expect as the SHA-256 of a file with no bytes, used for a file hashed on its own
// and for file 0 of the mixed list.
const QString emptyDigest = QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

// Moves the file's modification time on by the given nanoseconds.
void shiftModification(const fs::path &path, long nanoseconds)
{
    struct stat status {};
    // A failed ASSERT returns from this helper only; the calling test records the failure and runs
    // on.
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    timespec times[2] = {status.st_atim, status.st_mtim};
    // utimensat sets both times, so times[0] writes the access time back as it was read and only
    // the modification time in times[1] moves.
    times[1].tv_nsec += nanoseconds;
    // The nanosecond part must stay below 1'000'000'000, or utimensat refuses it, so the excess
    // goes into the seconds: 999'800'000 + 500'000 = 1'000'300'000 becomes one second more and
    // 300'000.
    while (times[1].tv_nsec >= 1'000'000'000) {
        times[1].tv_nsec -= 1'000'000'000;
        ++times[1].tv_sec;
    }
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Originals f0.jpg, f1.jpg, ... in the folder, file i holding bytes(i), with their items.
std::vector<BrowserItem> writeOriginals(const TemporaryDirectory &folder, int count,
                                        const std::function<std::string(int)> &bytes)
{
    // Item i always belongs to file i, which lets the tests pick a file by its index in the
    // returned list.
    std::vector<BrowserItem> items;
    for (int index = 0; index < count; ++index) {
        const fs::path path = folder / ("f" + std::to_string(index) + ".jpg");
        writeBytes(path, bytes(index));
        items.push_back(itemAt(qpath(path)));
    }
    return items;
}

TEST(ImportFingerprintingTests, HashesFilesInMebibyteChunks)
{
    TemporaryDirectory folder;
    // The three sizes sit round the chunk boundary: no chunk at all, exactly one full chunk, and
    // one full chunk followed by a chunk of a single byte.
    writeBytes(folder / "empty.jpg", "");
    writeBytes(folder / "one.jpg", std::string(1 << 20, 'a'));
    writeBytes(folder / "more.jpg", std::string((1 << 20) + 1, 'a'));

    const auto empty = OriginalFingerprinting::fingerprint(fileURL(folder / "empty.jpg"), [] { return false; });
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->sha256, emptyDigest);
    EXPECT_EQ(empty->size, 0);

    // The stop test runs once before the start and once before each non-empty chunk.
    for (const auto &[name, tests] : {std::pair{"one.jpg", 2}, std::pair{"more.jpg", 3}}) {
        // For one.jpg that makes 1 + 1 = 2 calls. The one extra byte of more.jpg needs a second
        // chunk, so there it is 1 + 2 = 3.
        int calls = 0;
        const auto observation = OriginalFingerprinting::fingerprint(fileURL(folder / name), [&] {
            ++calls;
            return false;
        });
        ASSERT_TRUE(observation);
        EXPECT_EQ(calls, tests) << name;
        // The expected content is rebuilt from the reported size, so a wrong size also shows up as
        // a digest that does not match.
        EXPECT_EQ(observation->sha256, sha256Hex(QByteArray::fromStdString(std::string(observation->size, 'a'))));
        EXPECT_EQ(observation->url, fileURL(folder / name));
    }
    int calls = 0;
    // The first call lets the hash start and the second, before the first chunk, stops it. Being
    // stopped is an exception, unlike a file that cannot be hashed, which gives an empty result.
    EXPECT_THROW(OriginalFingerprinting::fingerprint(fileURL(folder / "more.jpg"), [&] { return ++calls == 2; }),
                 CancellationError);
    EXPECT_THROW(OriginalFingerprinting::fingerprint(fileURL(folder / "more.jpg"), [] { return true; }),
                 CancellationError);
}

TEST(ImportFingerprintingTests, KeepsAHashOnlyWhenTheFileStayedPut)
{
    TemporaryDirectory folder;
    const fs::path file = folder / "a.jpg";
    // Three full chunks, so that the change made below lands well before the end of the file.
    writeBytes(file, std::string(3 << 20, 'b'));
    const auto hashWhileChanging = [&](const std::function<void()> &change) {
        int calls = 0;
        return OriginalFingerprinting::fingerprint(fileURL(file), [&] {
            // The first stop test comes before the start, so the change waits for the second one,
            // before the first chunk, to fall within the hash.
            if (++calls == 2)
                change();
            return false;
        });
    };
    // A shift of 0.5 ms during the hash still counts as the same file, one of 2 ms does not. The
    // skip test allows a similar difference between the recorded time and the one on disk.
    EXPECT_TRUE(hashWhileChanging([&] { shiftModification(file, 500'000); }));
    EXPECT_FALSE(hashWhileChanging([&] { shiftModification(file, 2'000'000); }));
    // This rewrite leaves only seven bytes in the file, so it has to come after the two cases that
    // need the three chunks.
    EXPECT_FALSE(hashWhileChanging([&] { writeBytes(folder / "a.jpg", "shorter"); }));
    EXPECT_FALSE(OriginalFingerprinting::fingerprint(fileURL(folder / "missing.jpg"), [] { return false; }));
}

TEST(ImportFingerprintingTests, NeverBlocksOnAFIFOAndStatsALinkAsALinkButHashesItsTarget)
{
    TemporaryDirectory folder;
    // Nobody ever opens the writing end. A plain blocking open for reading would wait for a
    // writer, so a mistake here would show as a hanging test and not as a failed one.
    ASSERT_EQ(::mkfifo((folder / "pipe.jpg").c_str(), 0600), 0);
    EXPECT_FALSE(OriginalFingerprinting::fingerprint(fileURL(folder / "pipe.jpg"), [] { return false; }));
    EXPECT_FALSE(OriginalFingerprintStat::readOpened(fileURL(folder / "pipe.jpg")));

    writeBytes(folder / "target.jpg", "12345678");
    fs::create_symlink(folder / "target.jpg", folder / "link.jpg");
    // read describes the path itself without following a link, while readOpened describes the file
    // that opening the path leads to.
    const auto linkItself = OriginalFingerprintStat::read(fileURL(folder / "link.jpg"));
    const auto target = OriginalFingerprintStat::readOpened(fileURL(folder / "link.jpg"));
    ASSERT_TRUE(linkItself && target);
    EXPECT_EQ(target->size, 8);
    // A link's size is the length of the path stored in it. That path ends in target.jpg, which
    // alone has 10 characters, so it cannot happen to be 8.
    EXPECT_NE(linkItself->size, 8);
    const auto observation = OriginalFingerprinting::fingerprint(fileURL(folder / "link.jpg"), [] { return false; });
    ASSERT_TRUE(observation);
    EXPECT_EQ(observation->size, 8);
    // For a plain file both ways of reading the stat must agree, so the target read directly
    // equals the target reached through the link.
    EXPECT_EQ(OriginalFingerprintStat::read(fileURL(folder / "target.jpg")), target);
}

TEST(ImportFingerprintingTests, SkipReasonsAndCandidates)
{
    TemporaryDirectory folder;
    writeBytes(folder / "a.jpg", "abc");
    const std::optional<OriginalFingerprintStat> stat = OriginalFingerprintStat::read(fileURL(folder / "a.jpg"));
    ASSERT_TRUE(stat);
    BrowserItem item = itemAt(qpath(folder / "a.jpg"));
    EXPECT_EQ(fingerprintSkipReason(item, stat), std::nullopt);
    EXPECT_EQ(fingerprintSkipReason(item, std::nullopt), FingerprintSkipReason::noFile);

    // An item counts as unchanged when it has a digest, its recorded size is that of the file (3
    // for abc) and its recorded modification time is close enough to the one on disk.
    BrowserItem known = item;
    known.originalContentSHA256 = QStringLiteral("x");
    BrowserItemMetadata metadata;
    metadata.fileSizeBytes = 3;
    known.metadata = metadata;
    // A difference of 0.0009 is still taken as the same time and the item is skipped. With 0.002
    // there is no reason to skip, and the item is hashed again although it has a digest.
    known.filesystemModifiedAt = stat->modified + 0.0009;
    EXPECT_EQ(fingerprintSkipReason(known, stat), FingerprintSkipReason::unchanged);
    known.filesystemModifiedAt = stat->modified + 0.002;
    EXPECT_EQ(fingerprintSkipReason(known, stat), std::nullopt);

    // Each variant changes one property of an item that would be hashed. The first two are refused
    // even though a valid stat is passed, so the item's own state decides before the file does.
    BrowserItem relative = item;
    relative.originalRelativePath = QStringLiteral("a.jpg");
    BrowserItem offline = item;
    offline.originalStatus = BrowserItemOriginalStatus::offline;
    BrowserItem nowhere = item;
    nowhere.fileURL.reset();
    EXPECT_EQ(fingerprintSkipReason(relative, stat), FingerprintSkipReason::relativeOriginal);
    EXPECT_EQ(fingerprintSkipReason(offline, stat), FingerprintSkipReason::notAvailable);
    // Candidates are chosen from the items alone, without a stat. The relative, the offline and
    // the URL-less item drop out, which leaves only the plain one.
    EXPECT_EQ(fingerprintCandidates({relative, offline, nowhere, item}).size(), 1U);

    // The count is the smaller of the two numbers, so 6 and 3 give 3 and 4 and 100 give 4, but a
    // first number of 0 is raised to 1 so that a list still gets a worker.
    EXPECT_EQ(fingerprintWorkerCount(6, 3), 3);
    EXPECT_EQ(fingerprintWorkerCount(0, 3), 1);
    EXPECT_EQ(fingerprintWorkerCount(4, 100), 4);
}

TEST(ImportFingerprintingTests, RunsAListInBatchesOf500WithProgressAndReuse)
{
    TemporaryDirectory folder;
    // One item more than 1200: the reused one takes no place in a batch, so the 1200 hashed ones
    // divide into 500, 500 and a last batch of 200.
    std::vector<BrowserItem> items = writeOriginals(folder, 1201, [](int index) { return std::to_string(index); });
    // One already fingerprinted and unchanged: reused without being read.
    const auto stat = OriginalFingerprintStat::read(*items[7].fileURL);
    items[7].originalContentSHA256 = QStringLiteral("known");
    BrowserItemMetadata metadata;
    metadata.fileSizeBytes = stat->size;
    items[7].metadata = metadata;
    items[7].filesystemModifiedAt = stat->modified;

    // The callbacks below can run on several workers at once, so all they share is either atomic
    // or guarded by this mutex.
    std::mutex lock;
    std::vector<std::size_t> batches;
    std::set<Uuid> flushed;
    std::atomic<int> hashed = 0;
    std::int64_t lastProcessed = 0;
    const OriginalFingerprintStats stats = OriginalFingerprinting::fingerprintAll(
        items, [] { return false; }, 4, 500,
        [&](const QUrl &url, const OriginalFingerprinting::IsStopped &isStopped, OriginalFingerprinting::Worker &worker) {
            ++hashed;
            return OriginalFingerprinting::fingerprint(url, isStopped, worker);
        },
        [&](std::int64_t processed, std::int64_t total) {
            std::lock_guard guard(lock);
            EXPECT_EQ(total, 1201);
            // Reports from different workers can arrive out of order, so the highest count is kept
            // and not the latest one.
            lastProcessed = std::max(lastProcessed, processed);
        },
        [&](OriginalFingerprintBatch batch) {
            std::lock_guard guard(lock);
            batches.push_back(batch.size());
            for (const auto &[id, observation] : batch)
                flushed.insert(id);
        });
    EXPECT_EQ(batches, (std::vector<std::size_t>{500, 500, 200}));
    EXPECT_EQ(flushed.size(), 1200U);
    EXPECT_EQ(hashed.load(), 1200);
    // The reused item moves the progress on too, so it reaches 1201 although only 1200 files were
    // hashed.
    EXPECT_EQ(lastProcessed, 1201);
    EXPECT_EQ(stats.total, 1201);
    // Every item ends in exactly one of the counts below: 1200 recorded + 1 skipped + 0 discarded
    // = 1201 processed.
    EXPECT_EQ(stats.processed, 1201);
    EXPECT_EQ(stats.recorded, 1200);
    EXPECT_EQ(stats.skipped, 1);
    EXPECT_EQ(stats.discarded, 0);
    EXPECT_FALSE(stats.wasCancelled);

    std::atomic<int> seen = 0;
    // The same list again, stopped once ten hashes have begun. For a whole list a stop is not an
    // exception: the call returns its stats with wasCancelled set. Empty progress and batch
    // callbacks are allowed.
    const OriginalFingerprintStats stopped = OriginalFingerprinting::fingerprintAll(
        items, [&] { return seen.load() >= 10; }, 2, 500,
        [&](const QUrl &url, const OriginalFingerprinting::IsStopped &isStopped, OriginalFingerprinting::Worker &worker) {
            ++seen;
            return OriginalFingerprinting::fingerprint(url, isStopped, worker);
        },
        {}, {});
    EXPECT_TRUE(stopped.wasCancelled);
    // Hashes already under way when the stop comes make the exact count vary, so only an upper
    // limit can be checked.
    EXPECT_LT(stopped.processed, 1201);

    EXPECT_EQ(fingerprintProgressUpdate(0, 1201).text, QStringLiteral("Fingerprinting originals\u2026 0 of 1201"));
    EXPECT_EQ(fingerprintProgressUpdate(1201, 1201).fraction, 1.0);
    // With a total of 0 there is no fraction to compute, so none is given, where 1201 of 1201
    // gives 1.0.
    EXPECT_EQ(fingerprintProgressUpdate(0, 0).fraction, std::nullopt);
}

TEST(ImportFingerprintingTests, AListGivesWhatEachFileGivesOnItsOwn)
{
    // A list opens each file once, for the skip test and the hashing, and has the next one read
    // ahead: the outcome of every kind of item must be what hashing it on its own gives.
    TemporaryDirectory folder;
    std::vector<BrowserItem> items = writeOriginals(folder, 7, [](int index) {
        // No bytes, one byte, one below, at and one above the chunk size, several chunks with a
        // remainder, and a small file.
        const std::size_t sizes[] = {0, 1, (1 << 20) - 1, 1 << 20, (1 << 20) + 1, (3 << 20) + 5, 4096};
        std::string bytes(sizes[index], '\0');
        // The pattern repeats every 251 bytes, which does not divide a chunk of 1 << 20, so a
        // chunk that is lost, repeated or out of order changes the digest. Adding the index makes
        // the files differ from each other as well.
        for (std::size_t offset = 0; offset < bytes.size(); ++offset)
            bytes[offset] = char((offset * 131 + std::size_t(index)) % 251);
        return bytes;
    });
    ASSERT_EQ(::mkfifo((folder / "pipe.jpg").c_str(), 0600), 0);
    items.push_back(itemAt(qpath(folder / "pipe.jpg")));
    items.push_back(itemAt(qpath(folder / "missing.jpg")));
    fs::create_symlink(folder / "f5.jpg", folder / "link.jpg");
    items.push_back(itemAt(qpath(folder / "link.jpg")));
    BrowserItem noFile = itemAt(qpath(folder / "f1.jpg"));
    noFile.fileURL.reset();
    items.push_back(noFile);
    // Unchanged since its last hash: reused, never read.
    BrowserItem known = itemAt(qpath(folder / "f6.jpg"));
    const auto stat = OriginalFingerprintStat::read(*known.fileURL);
    ASSERT_TRUE(stat);
    known.originalContentSHA256 = QStringLiteral("known");
    BrowserItemMetadata metadata;
    metadata.fileSizeBytes = stat->size;
    known.metadata = metadata;
    known.filesystemModifiedAt = stat->modified;
    items.push_back(known);

    // Also with workers that read every file themselves, without reader threads.
    for (const auto &[workers, readerThreads] : {std::pair{1, true}, {3, true}, {3, false}}) {
        std::mutex lock;
        OriginalFingerprintBatch all;
        std::vector<QUrl> hashed;
        const OriginalFingerprintStats stats = OriginalFingerprinting::fingerprintAll(
            items, [] { return false; }, workers, 500,
            [&](const QUrl &url, const OriginalFingerprinting::IsStopped &isStopped,
                OriginalFingerprinting::Worker &worker) {
                {
                    std::lock_guard guard(lock);
                    hashed.push_back(url);
                }
                return OriginalFingerprinting::fingerprint(url, isStopped, worker);
            },
            {},
            [&](OriginalFingerprintBatch batch) {
                std::lock_guard guard(lock);
                all.merge(batch);
            },
            OriginalFingerprinting::Options{readerThreads});
        // The 8 recorded are the seven plain files and the link. The 4 skipped are the pipe, the
        // missing file, the item without a URL and the one already known.
        EXPECT_EQ(stats.recorded, 8) << workers;
        EXPECT_EQ(stats.skipped, 4) << workers;
        EXPECT_EQ(stats.discarded, 0) << workers;
        // The hash callback is called for recorded items only, so a skipped item never reaches it.
        EXPECT_EQ(hashed.size(), 8U) << workers;
        for (const BrowserItem &item : items) {
            const auto found = all.find(item.id);
            // The expectation is worked out from the files themselves: readOpened gives nothing
            // for the pipe and the missing file, and follows the link to f5.jpg.
            const bool hashable = item.fileURL && item.id != known.id &&
                                  OriginalFingerprintStat::readOpened(*item.fileURL).has_value();
            ASSERT_EQ(found != all.end(), hashable) << qPrintable(item.fileURL ? item.fileURL->toLocalFile() : QString());
            if (hashable) {
                // The reference comes from the overload without a worker, which has no part in the
                // list's reading ahead.
                EXPECT_EQ(found->second, OriginalFingerprinting::fingerprint(*item.fileURL, [] { return false; }));
            }
        }
    }
    // The loop only compares two ways of hashing with each other. This ties one of the results to
    // a fixed digest, so both cannot be wrong in the same way unnoticed.
    EXPECT_EQ(OriginalFingerprinting::fingerprint(*items[0].fileURL, [] { return false; })->sha256, emptyDigest);
}

TEST(ImportFingerprintingTests, AListStaysWholeWhateverEachHashReads)
{
    // Each worker's next file is being read while the one before is hashed: a hash that reads
    // another file, or none, or stops halfway must neither stall the list nor mix up its files.
    TemporaryDirectory folder;
    // Each file has its own letter and its own length, so a chunk taken from another file would
    // give a different digest.
    const std::vector<BrowserItem> items =
        writeOriginals(folder, 12, [](int index) { return std::string(std::size_t(3 << 20) + std::size_t(index), char('a' + index)); });
    const QUrl other = *items[5].fileURL;
    const auto expected = OriginalFingerprinting::fingerprint(other, [] { return false; });
    ASSERT_TRUE(expected);
    const std::vector<std::pair<const char *, OriginalFingerprinting::FingerprintOne>> hashes{
        {"another file",
         [&](const QUrl &, const OriginalFingerprinting::IsStopped &isStopped, OriginalFingerprinting::Worker &worker) {
             return OriginalFingerprinting::fingerprint(other, isStopped, worker);
         }},
        {"no file",
         [&](const QUrl &url, const OriginalFingerprinting::IsStopped &, OriginalFingerprinting::Worker &) {
             // The worker is left untouched, so whatever was read ahead for this file has to be
             // dropped before the worker's next one.
             return std::optional<OriginalFingerprintObservation>(OriginalFingerprintObservation{url, QStringLiteral("x")});
         }},
        {"half a file",
         [&](const QUrl &url, const OriginalFingerprinting::IsStopped &, OriginalFingerprinting::Worker &worker) {
             // The tests come before the start, before the first chunk and before the second, so
             // the third one throws with one chunk already hashed. The second call with the same
             // worker must then begin again at the first byte.
             int chunks = 0;
             EXPECT_THROW(OriginalFingerprinting::fingerprint(url, [&] { return ++chunks == 3; }, worker),
                          CancellationError);
             return OriginalFingerprinting::fingerprint(url, [] { return false; }, worker);
         }},
    };
    for (const auto &[name, hash] : hashes) {
        std::mutex lock;
        OriginalFingerprintBatch all;
        const OriginalFingerprintStats stats = OriginalFingerprinting::fingerprintAll(
            items, [] { return false; }, 3, 500, hash, {}, [&](OriginalFingerprintBatch batch) {
                std::lock_guard guard(lock);
                all.merge(batch);
            });
        // Observations are filed under the id of the item being hashed, whichever file was read
        // for it, so all twelve are recorded even when every hash read file 5.
        EXPECT_EQ(stats.recorded, 12) << name;
        ASSERT_EQ(all.size(), 12U) << name;
        for (const BrowserItem &item : items) {
            const OriginalFingerprintObservation &observation = all.at(item.id);
            // For the hash that reads no file only the counts above are checked, as its digest is
            // made up.
            if (std::string_view(name) == "another file") {
                EXPECT_EQ(observation, *expected);
            } else if (std::string_view(name) == "half a file") {
                EXPECT_EQ(observation, OriginalFingerprinting::fingerprint(*item.fileURL, [] { return false; }));
            }
        }
    }
}

TEST(ImportFingerprintReaderTests, GivesEachFileWholeInQueueOrderWhoeverReadsIt)
{
    // Files read ahead on the reader's thread and files the worker reads itself (the thread only
    // advising on them), queued mixed: each comes whole and in its own chunks, also after the one
    // before was left halfway. Flipped, the thread starts with a file it does not read, and makes
    // its buffers only when the first file to read ahead comes. A reader without a thread gives
    // the same, every file read by the worker.
    TemporaryDirectory folder;
    // Each pair holds a size and whether the reader's thread reads the file ahead. The sizes cover
    // an empty file, less than a chunk, whole chunks and chunks with a remainder.
    const std::vector<std::pair<std::size_t, bool>> files{
        {(3 << 20) + 5, true}, {1 << 20, false}, {0, true}, {(2 << 20) + 1, false}, {5 << 20, true},
        {(4 << 20) + 3, false}, {7, true}};
    for (const auto &[flipped, ownThread] : {std::pair{false, true}, {true, true}, {false, false}}) {
        OriginalFingerprintReader reader(1 << 20, 2, ownThread);
        std::vector<std::string> contents;
        for (std::size_t index = 0; index < files.size(); ++index) {
            std::string bytes(files[index].first, '\0');
            for (std::size_t offset = 0; offset < bytes.size(); ++offset)
                bytes[offset] = char((offset * 7 + index * 31) % 253);
            const fs::path path = folder / ("r" + std::to_string(index) + ".jpg");
            writeBytes(path, bytes);
            contents.push_back(std::move(bytes));
            std::optional<RegularFile> file = RegularFile::open(qpath(path));
            ASSERT_TRUE(file);
            // Comparing with flipped inverts the flag in the flipped round and leaves it alone
            // otherwise. The reader takes over the open file, and the whole queue is filled before
            // the first file is taken.
            reader.enqueue(std::move(*file), qpath(path), files[index].second != flipped);
        }
        for (std::size_t index = 0; index < files.size(); ++index) {
            const QString path = qpath(folder / ("r" + std::to_string(index) + ".jpg"));
            // takeFront accepts only the path at the front of the queue and only once. A refused
            // path must leave the queue as it is, or the right one would fail on the next line.
            ASSERT_FALSE(reader.takeFront(qpath(folder / "other.jpg")));
            ASSERT_TRUE(reader.takeFront(path));
            EXPECT_FALSE(reader.takeFront(path));
            // Files 4 and 5, one of each kind, are left after their first chunk.
            const bool leavesHalfway = index == 4 || index == 5;
            std::string read;
            for (;;) {
                // An empty span marks the end of the file, while an optional without a value is a
                // failure. For the empty file the first call already gives the empty span.
                const std::optional<std::span<const std::byte>> chunk = reader.nextChunk();
                ASSERT_TRUE(chunk) << index << flipped << ownThread;
                EXPECT_LE(chunk->size(), std::size_t(1) << 20);
                if (chunk->empty())
                    break;
                // The span does not own its bytes, so they are copied here before the next call to
                // the reader.
                read.append(reinterpret_cast<const char *>(chunk->data()), chunk->size());
                if (leavesHalfway)
                    break;
            }
            EXPECT_EQ(read, leavesHalfway ? contents[index].substr(0, 1 << 20) : contents[index])
                << index << flipped << ownThread;
            // For files 4 and 5 this also drops the chunks that were never asked for, so that the
            // next file starts with its own first byte.
            reader.popFront();
        }
        EXPECT_TRUE(reader.empty());
    }
}

TEST(ImportFingerprintingTests, AppliesObservationsOnlyToItemsThatStayed)
{
    BrowserItem stayed = itemAt(QStringLiteral("/p/a.jpg"));
    BrowserItem moved = itemAt(QStringLiteral("/p/b.jpg"));
    BrowserItem withMetadata = itemAt(QStringLiteral("/p/c.jpg"));
    BrowserItemMetadata metadata;
    metadata.sourcePath = QStringLiteral("/p/c.jpg");
    metadata.loadedAt = 5;
    withMetadata.metadata = metadata;
    OriginalFingerprintBatch batch;
    // The observed path differs from the item's only by a redundant dot, which still counts as the
    // same place.
    batch[stayed.id] = {QUrl::fromLocalFile(QStringLiteral("/p/./a.jpg")), QStringLiteral("aa"), 10, 100};
    // This hash was made at /q/b.jpg but the item is at /p/b.jpg, so it must not be applied. That
    // is why only 2 of the 3 observations count.
    batch[moved.id] = {QUrl::fromLocalFile(QStringLiteral("/q/b.jpg")), QStringLiteral("bb"), 11, 101};
    batch[withMetadata.id] = {*withMetadata.fileURL, QStringLiteral("cc"), 12, 102};
    // The vector holds copies, so moved keeps its first state and can be compared with items[1]
    // afterwards.
    std::vector<BrowserItem> items{stayed, moved, withMetadata};
    EXPECT_EQ(applyFingerprintObservations(batch, items), 2);
    EXPECT_EQ(items[0].originalContentSHA256, QStringLiteral("aa"));
    EXPECT_EQ(items[0].filesystemModifiedAt, 100);
    ASSERT_TRUE(items[0].metadata);
    // An item without metadata gets new metadata, whose source path is the observed one, dot
    // included, and whose load time is set. Metadata already there keeps its load time of 5 and
    // only has its file size brought up to date.
    EXPECT_EQ(items[0].metadata->sourcePath, QStringLiteral("/p/./a.jpg"));
    EXPECT_EQ(items[0].metadata->fileSizeBytes, 10);
    EXPECT_GT(items[0].metadata->loadedAt, 0);
    EXPECT_EQ(items[1], moved);
    EXPECT_EQ(items[2].metadata->fileSizeBytes, 12);
    EXPECT_EQ(items[2].metadata->loadedAt, 5);
}

TEST(ImportFingerprintingTests, ThrottlesProgressAndPublishesOnlyForTheOwningRun)
{
    const Uuid run = Uuid::random();
    Uuid owner = run;
    double now = 0;
    std::vector<QString> published;
    OriginalFingerprintProgressReporter reporter(
        run, [&] { return now; }, [&] { return owner; },
        [&](const FolderSyncProgressUpdate &update) { published.push_back(update.text); },
        OriginalFingerprintProgressReporter::Throttle{0.25, std::nullopt});
    // With an interval of 0.25, the first report goes out at 0, the one at 0.1 is dropped and the
    // one at 0.3 goes out. The one at 0.31 comes only 0.01 later but passes because its last
    // argument is true.
    reporter.report(0, 4, false);
    now = 0.1;
    reporter.report(1, 4, false);
    now = 0.3;
    reporter.report(2, 4, false);
    now = 0.31;
    reporter.report(4, 4, true);
    // The wait runs until all three updates have arrived, so the change of owner below cannot
    // touch them.
    ASSERT_TRUE(waitUntil([&] { return published.size() == 3; }));
    EXPECT_EQ(published, (std::vector<QString>{QStringLiteral("Fingerprinting originals\u2026 0 of 4"),
                                               QStringLiteral("Fingerprinting originals\u2026 2 of 4"),
                                               QStringLiteral("Fingerprinting originals\u2026 4 of 4")}));
    // Once another run is the owner, even a report that would pass the throttle is not published.
    owner = Uuid::random();
    reporter.report(4, 4, true);
    // An update still on its way gets its chance to arrive here. Without this, the count could be
    // right merely because it was checked too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(published.size(), 3U);
}

// A window as the pass sees it.
class FakeFingerprintHost : public QObject, public ImportFingerprintHost {
public:
    CatalogDocumentSession session;
    WindowStatusModel statusModel;
    std::optional<Uuid> owner;
    bool previewBuild = false;
    bool mutating = false;
    std::vector<std::optional<QString>> progressTexts;

    CatalogDocumentSession *currentSession() override { return &session; }
    std::optional<Uuid> importPreparationOwnerID() const override { return owner; }
    bool hasPreviewBuild() const override { return previewBuild; }
    // An empty optional is recorded like a text, so the tests can see when the progress text is
    // cleared.
    void setPreviewBuildProgressText(std::optional<QString> text) override { progressTexts.push_back(text); }
    WindowStatusModel &status() override { return statusModel; }
    void writeLocally(const std::function<void()> &write) override
    {
        // The earlier value is put back instead of false, so a write within another write does not
        // end the outer one's mark.
        const bool was = mutating;
        mutating = true;
        write();
        mutating = was;
    }
};

TEST(ImportFingerprintPassTests, FingerprintsTheAddedOriginalsAndReportsInLogAndStatus)
{
    TemporaryDirectory folder;
    FakeFingerprintHost host;
    std::vector<BrowserItem> items =
        writeOriginals(folder, 3, [](int index) { return std::string(std::size_t(1000 + index), 'z'); });
    // The offline item counts among the 4 imported in the status text but not among the 3
    // originals of the pass.
    BrowserItem offline = itemAt(qpath(folder / "gone.jpg"));
    offline.originalStatus = BrowserItemOriginalStatus::offline;
    items.push_back(offline);
    host.session.setItems(items);
    const Uuid job = Uuid::random();
    host.owner = job;
    // The pass adds its own result to the status text it finds, so the import's message has to be
    // there first.
    host.statusModel.setStatusText(QStringLiteral("Imported 4 items"));
    int commits = 0;
    QObject::connect(&host.session, &CatalogDocumentSession::itemsDidCommit, [&] { ++commits; });

    const LogCapture log;
    std::optional<OriginalFingerprintStats> result;
    fingerprintImportedOriginals(host, &host, {items, job, host.session.id(), QStringLiteral("Trips.plk"), 6},
                                 [&](const OriginalFingerprintStats &stats) { result = stats; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->recorded, 3);
    // The log gives the number of workers asked for, 6, even though there are only three files to
    // hash.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("START fingerprint")),
              QStringList{QStringLiteral("START fingerprint catalog=\"Trips.plk\" items=3 workers=6 performance=import")});
    const QStringList ends = log.linesStartingWith(QStringLiteral("END   fingerprint"));
    ASSERT_EQ(ends.size(), 1);
    // The duration differs from run to run, so the line is checked from both sides of it.
    EXPECT_TRUE(ends[0].startsWith(QStringLiteral("END   fingerprint catalog=\"Trips.plk\" duration=")));
    EXPECT_TRUE(ends[0].endsWith(QStringLiteral("s items=3 workers=6 indexed=3 reused=0 skipped=0 cancelled=false")))
        << ends[0].toStdString();
    // This has to be an ASSERT: with fewer than two entries size() - 2 would wrap round to a huge
    // index.
    ASSERT_GE(host.progressTexts.size(), 2U);
    EXPECT_EQ(host.progressTexts.front(), QStringLiteral("Fingerprinting originals\u2026 0 of 3"));
    EXPECT_EQ(host.progressTexts[host.progressTexts.size() - 2], QStringLiteral("Fingerprinting originals\u2026 3 of 3"));
    EXPECT_EQ(host.progressTexts.back(), std::nullopt);
    EXPECT_EQ(host.statusModel.statusText(),
              QStringLiteral("Imported 4 items; fingerprints recorded for 3 of 3 originals"));
    EXPECT_EQ(host.statusModel.progressFraction(), std::nullopt);
    // All three digests reach the session in a single commit, not one for each file or batch.
    EXPECT_EQ(commits, 1);
    EXPECT_TRUE(host.session.hasUnsavedChanges());
    EXPECT_FALSE(host.mutating);
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(host.session.items()[std::size_t(index)].originalContentSHA256,
                  sha256Hex(QByteArray(1000 + index, 'z')));
    EXPECT_FALSE(host.session.items()[3].originalContentSHA256);

    // Nothing to hash: no lines at all.
    const LogCapture quiet;
    bool done = false;
    fingerprintImportedOriginals(host, &host, {{offline}, job, host.session.id(), QStringLiteral("Trips.plk"), 2},
                                 [&](const OriginalFingerprintStats &) { done = true; });
    // There is no waiting here: with no candidates the completion is called before the function
    // returns.
    EXPECT_TRUE(done);
    EXPECT_TRUE(quiet.lines().isEmpty());
}

TEST(ImportFingerprintPassTests, AStoppedPassSaysWhereItStopped)
{
    TemporaryDirectory folder;
    FakeFingerprintHost host;
    // Forty files of 1 MiB on a single worker are meant to keep the pass busy long enough for the
    // stop to find it unfinished.
    const std::vector<BrowserItem> items = writeOriginals(folder, 40, [](int) { return std::string(1 << 20, 'y'); });
    host.session.setItems(items);
    const Uuid job = Uuid::random();
    host.owner = job;
    host.statusModel.setStatusText(QStringLiteral("Imported 40 items"));
    const LogCapture log;
    std::optional<OriginalFingerprintStats> result;
    // The call returns a function that stops the pass. The completion is still called after a
    // stop, with the stats reached so far.
    const auto stop = fingerprintImportedOriginals(host, &host, {items, job, host.session.id(), QStringLiteral("T"), 1},
                                                   [&](const OriginalFingerprintStats &stats) { result = stats; });
    stop();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->wasCancelled);
    // How many files were done before the stop varies, so the expected text takes its number from
    // the result.
    const QString recorded = QString::number(result->recorded);
    EXPECT_EQ(host.statusModel.statusText(), QStringLiteral("Imported 40 items; fingerprints stopped at ") + recorded +
                                                 QStringLiteral(" of 40 (the rest are hashed on the next sync)"));
    // A stopped pass still writes exactly one END line, which differs by its cancelled=true.
    const QStringList ends = log.linesStartingWith(QStringLiteral("END   fingerprint"));
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends[0].endsWith(QStringLiteral("cancelled=true")));
}

} // namespace
