// Hashing reads each original once in 1 MiB chunks through one digest context per worker, the
// reads done ahead on the worker's reader, or by the worker itself where the file is not in memory
// yet. The stats before and after come from the open file itself, so the size and date compared
// are those of the bytes hashed, also when the original is reached through a symbolic link.
#include "originals/OriginalFingerprinting.h"

#include "database/ParallelFor.h"
#include "diagnostics/Elapsed.h"
#include "items/FolderPaths.h"
#include "platform/CancellationError.h"
#include "platform/FileValues.h"
#include "platform/RegularFile.h"


#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>

namespace pondlark {
namespace {

// Both size and date are needed for the comparisons made with a stat, so a file lacking either
// counts as having none.
std::optional<OriginalFingerprintStat> statOf(const std::optional<FileEntryValues> &values)
{
    if (!values || !values->values.sizeBytes || !values->values.modifiedAt)
        return std::nullopt;
    return OriginalFingerprintStat{*values->values.sizeBytes, *values->values.modifiedAt};
}

// Files a worker has opened and asked for beyond the one it hashes. With the device about as fast
// as the hashing, one file ahead lets the device fall idle whenever a file comes late; with two it
// keeps reading.
constexpr std::size_t filesAhead = 2;

// What the workers of one fingerprintAll() call share. All fields are read and written under the
// lock, which is never held while a file is opened, hashed or reported.
struct SharedState {
    std::mutex lock;
    std::size_t next = 0;
    OriginalFingerprintBatch pending;
    std::int64_t processed = 0;
    std::int64_t recorded = 0;
    std::int64_t skipped = 0;
    std::int64_t discarded = 0;

    // Under the lock; gives the batch to flush when pending reached flushEvery.
    std::optional<OriginalFingerprintBatch> record(const Uuid &id, OriginalFingerprinting::Outcome outcome,
                                                 std::optional<OriginalFingerprintObservation> observation,
                                                 std::size_t flushEvery)
    {
        std::lock_guard guard(lock);
        // Grows together with exactly one of the three outcome counts, so processed stays their
        // sum.
        ++processed;
        switch (outcome) {
        case OriginalFingerprinting::Outcome::recorded:
            ++recorded;
            // The observation must be set for this outcome. An id recorded twice keeps the later
            // one, so a batch can be smaller than the recorded count.
            pending.insert_or_assign(id, std::move(*observation));
            break;
        case OriginalFingerprinting::Outcome::skipped:
            ++skipped;
            break;
        case OriginalFingerprinting::Outcome::discarded:
        case OriginalFingerprinting::Outcome::cancelled:
            ++discarded;
            break;
        }
        // A flushEvery of 0 acts as 1, giving a batch for each recorded item. The exchange empties
        // pending under the lock, so no two workers flush the same observation.
        if (pending.size() >= std::max<std::size_t>(flushEvery, 1))
            return std::exchange(pending, {});
        return std::nullopt;
    }
};

} // namespace

bool datesAgree(CatalogTime a, CatalogTime b)
{
    // The extra 1e-7 absorbs rounding in the subtraction: dates 0.0005 apart agree, dates 0.002
    // apart do not.
    return std::abs(a - b) <= 0.001 + 1e-7;
}

std::optional<OriginalFingerprintStat> OriginalFingerprintStat::read(const QUrl &url)
{
    return statOf(readFileEntryValues(url.toLocalFile()));
}

std::optional<OriginalFingerprintStat> OriginalFingerprintStat::readOpened(const QUrl &url)
{
    // Opening comes first, so a file that cannot be opened has no stat here.
    const std::optional<RegularFile> file = RegularFile::open(url.toLocalFile());
    if (!file)
        return std::nullopt;
    return statOf(file->openedValues());
}

namespace OriginalFingerprinting {

// Hashes the front file of the worker's reader when claim() queued it there, else a file it opens
// itself. None means the file could not be opened or read, or changed meanwhile; a stop throws
// CancellationError instead, so the caller can tell the two apart.
std::optional<OriginalFingerprintObservation> fingerprint(const QUrl &url, const IsStopped &isCancelled,
                                                        Worker &worker)
{
    if (isCancelled())
        throw CancellationError();
    const QString path = url.toLocalFile();
    // A call of its own, or another for the same file, opens and queues its file here, on a
    // reader of its own when the worker's holds another file.
    OriginalFingerprintReader *reader = &worker.reader;
    std::optional<OriginalFingerprintReader> ownReader;
    // takeFront() also refuses a file whose bytes were handed out before, so a second call for the
    // same path opens it afresh instead of reading on from its end.
    const bool queuesHere = !reader->takeFront(path);
    if (queuesHere) {
        std::optional<RegularFile> file = RegularFile::open(path);
        if (!file)
            return std::nullopt;
        file->adviseSequentialRead();
        // nextChunk() serves only the oldest file, so queuing behind another one would hash the
        // wrong bytes.
        if (!reader->empty())
            reader = &ownReader.emplace(chunkSize, OriginalFingerprintReader::defaultChunkCount,
                                        worker.readerThreads);
        reader->enqueue(std::move(*file), path);
        reader->takeFront(path);
    }
    // Takes the file off the reader on every way out, exceptions included. A file queued by
    // claim() is left alone, as the worker loop pops that one. Declared after ownReader, so it is
    // destroyed first, while that reader still exists.
    struct PopsWhatItQueued {
        OriginalFingerprintReader *reader;
        bool pops;
        ~PopsWhatItQueued()
        {
            if (pops)
                reader->popFront();
        }
    } const popsWhatItQueued{reader, queuesHere};

    const RegularFile &file = reader->frontFile();
    const std::optional<OriginalFingerprintStat> before = statOf(file.openedValues());
    if (!before)
        return std::nullopt;
    // The stop test runs before each non-empty chunk is added, as it comes.
    const std::optional<SHA256Digest> digest = sha256OfChunks(worker.context, [&] { return reader->nextChunk(); }, [&] {
        if (isCancelled())
            throw CancellationError();
    });
    if (!digest)
        return std::nullopt;
    const std::optional<OriginalFingerprintStat> after = statOf(file.currentValues());
    // The size must match exactly and the date within datesAgree(). A file that grew from 5000 to
    // 5200 bytes while it was hashed gives no observation, since its digest may mix old and new
    // content.
    if (!after || after->size != before->size || !datesAgree(after->modified, before->modified))
        return std::nullopt;
    return OriginalFingerprintObservation{url, sha256HexString(*digest), before->size, before->modified};
}

std::optional<OriginalFingerprintObservation> fingerprint(const QUrl &url, const IsStopped &isCancelled)
{
    // A fresh worker has nothing queued, so the call below opens and queues the file itself.
    Worker worker;
    return fingerprint(url, isCancelled, worker);
}

// Each worker claims items by index, hashes those that need it and records the outcome in the
// shared state. Batches and progress go out from the worker threads with no lock held, so onFlush
// and onProgress can run on several threads at once.
OriginalFingerprintStats fingerprintAll(const std::vector<BrowserItem> &items, const IsStopped &isStopped,
                                      int workerCount, std::size_t flushEvery,
                                      const FingerprintOne &fingerprintOne,
                                      const std::function<void(std::int64_t, std::int64_t)> &onProgress,
                                      const std::function<void(OriginalFingerprintBatch)> &onFlush,
                                      const Options &options)
{
    const auto startedAt = std::chrono::steady_clock::now();
    SharedState state;
    const auto total = std::int64_t(items.size());
    const auto workers = unsigned(std::max(workerCount, 1));

    // An item as the skip test saw it; the file to hash, opened once for the test and the
    // hashing, is on the worker's reader.
    struct Claimed {
        std::size_t index = 0;
        // False for an item to skip: nothing was queued for it, so nothing may be popped for it
        // either.
        bool hashes = false;
    };
    const auto claim = [&](Worker &worker) -> std::optional<Claimed> {
        Claimed claimed;
        {
            std::lock_guard guard(state.lock);
            if (state.next >= items.size())
                return std::nullopt;
            // Only the index is taken under the lock; opening and testing the file happen outside
            // it, so a slow device does not hold up the other workers.
            claimed.index = state.next++;
        }
        const BrowserItem &item = items[claimed.index];
        if (item.fileURL) {
            QString path = item.fileURL->toLocalFile();
            std::optional<RegularFile> file = RegularFile::open(path);
            const std::optional<OriginalFingerprintStat> current =
                file ? statOf(file->openedValues()) : std::optional<OriginalFingerprintStat>();
            // A file that could not be opened has no stat, which is itself a reason to skip, so
            // file is set whenever this is true.
            claimed.hashes = !fingerprintSkipReason(item, current);
            if (claimed.hashes) {
                file->adviseSequentialRead();
                // Asked before the file is moved into the queue. A file in memory is read on the
                // reader's thread, another by the worker itself.
                const bool inMemory = file->isInMemory();
                worker.reader.enqueue(std::move(*file), std::move(path), inMemory);
            }
        }
        return claimed;
    };

    const auto workerLoop = [&](std::size_t) {
        Worker worker(options.readerThreads);
        if (isStopped())
            return;
        // Each worker opens its next files before it hashes the one at hand, and has them read
        // meanwhile, so neither the device nor the hashing waits between one file and the next.
        std::deque<Claimed> claimed;
        // Keeps two items claimed beyond the current one: a lone worker claims items 0 and 1,
        // takes 0, then claims 2 before hashing 0. Items to skip count towards the two as well.
        const auto claimAhead = [&] {
            while (claimed.size() < filesAhead) {
                std::optional<Claimed> next = claim(worker);
                if (!next)
                    return;
                claimed.push_back(*next);
            }
        };
        claimAhead();
        while (!claimed.empty()) {
            // Claims and queued files share one order, so the front file of the reader belongs to
            // the first claim that hashes.
            const Claimed current = claimed.front();
            claimed.pop_front();
            claimAhead();
            const BrowserItem &item = items[current.index];
            Outcome outcome = Outcome::skipped;
            std::optional<OriginalFingerprintObservation> observation;
            if (current.hashes) {
                try {
                    observation = fingerprintOne(*item.fileURL, isStopped, worker);
                    outcome = observation ? Outcome::recorded : Outcome::discarded;
                } catch (...) {
                    // Any exception ends this worker, not just a cancellation. Its item and those
                    // it claimed ahead stay unprocessed, which later shows in wasCancelled.
                    outcome = Outcome::cancelled;
                }
                // Runs whatever the outcome, even if fingerprintOne never touched the reader;
                // otherwise the next file would not be at the front.
                worker.reader.popFront();
            }
            if (outcome == Outcome::cancelled)
                return;
            std::optional<OriginalFingerprintBatch> batch =
                state.record(item.id, outcome, std::move(observation), flushEvery);
            if (batch && onFlush)
                onFlush(std::move(*batch));
            std::int64_t processed = 0;
            {
                // The count includes the other workers' items, so two workers finishing together
                // may both report 2, and reports can arrive out of order.
                std::lock_guard guard(state.lock);
                processed = state.processed;
            }
            if (onProgress)
                onProgress(processed, total);
            // Tested after recording, so an item that was finished before the stop is kept.
            if (isStopped())
                return;
        }
    };
    if (!items.empty())
        parallelFor(workers, workers, workerLoop);

    OriginalFingerprintStats stats;
    OriginalFingerprintBatch last;
    {
        std::lock_guard guard(state.lock);
        // Fewer than flushEvery observations may be left over; they are flushed after a stop too,
        // so finished hashing is not lost.
        last = std::exchange(state.pending, {});
        stats.processed = state.processed;
        stats.recorded = state.recorded;
        stats.skipped = state.skipped;
        stats.discarded = state.discarded;
    }
    if (!last.empty() && onFlush)
        onFlush(std::move(last));
    stats.total = total;
    // A worker that ended on an exception leaves items unprocessed, so 9 of 10 counts as cancelled
    // even when isStopped() is false.
    stats.wasCancelled = stats.processed < total || isStopped();
    stats.seconds = secondsSince(startedAt);
    return stats;
}

} // namespace OriginalFingerprinting

int fingerprintWorkerCount(int requested, std::int64_t candidateCount)
{
    // Never more workers than candidates and never fewer than one: 8 requested for 3 candidates
    // gives 3, for none gives 1.
    return requested <= 0 ? 1 : int(std::max<std::int64_t>(std::min<std::int64_t>(requested, candidateCount), 1));
}

std::vector<BrowserItem> fingerprintCandidates(const std::vector<BrowserItem> &items)
{
    std::vector<BrowserItem> candidates;
    for (const BrowserItem &item : items) {
        // Goes by the catalog's values without touching the disk; fingerprintSkipReason() tests
        // them again along with the file's stat.
        if (!item.originalRelativePath && item.originalStatus == BrowserItemOriginalStatus::available && item.fileURL)
            candidates.push_back(item);
    }
    return candidates;
}

// The first reason that applies wins; none means the item is to be hashed.
std::optional<FingerprintSkipReason> fingerprintSkipReason(const BrowserItem &item,
                                                           const std::optional<OriginalFingerprintStat> &currentStat)
{
    if (item.originalRelativePath)
        return FingerprintSkipReason::relativeOriginal;
    if (item.originalStatus != BrowserItemOriginalStatus::available)
        return FingerprintSkipReason::notAvailable;
    if (!item.fileURL || !currentStat)
        return FingerprintSkipReason::noFile;
    // Skips only with a digest on record and both size and date still matching it. Any missing
    // value, or a size off by one byte, has the file hashed again.
    if (item.originalContentSHA256 && item.metadata && item.metadata->fileSizeBytes && item.filesystemModifiedAt &&
        *item.metadata->fileSizeBytes == currentStat->size &&
        datesAgree(*item.filesystemModifiedAt, currentStat->modified))
        return FingerprintSkipReason::unchanged;
    return std::nullopt;
}

std::int64_t applyFingerprintObservations(const OriginalFingerprintBatch &batch, std::vector<BrowserItem> &items)
{
    std::int64_t changed = 0;
    for (BrowserItem &item : items) {
        const auto found = batch.find(item.id);
        if (found == batch.end())
            continue;
        const OriginalFingerprintObservation &observation = found->second;
        // An item that points to another file by now must not get the digest of the old one.
        if (!item.fileURL || standardizedPath(*item.fileURL) != standardizedPath(observation.url))
            continue;
        // Digest, date and size are set together, because fingerprintSkipReason() relies on all
        // three describing the same content.
        item.originalContentSHA256 = observation.sha256;
        item.filesystemModifiedAt = observation.modified;
        BrowserItemMetadata metadata;
        if (item.metadata) {
            // Existing metadata is kept apart from the file size.
            metadata = *item.metadata;
        } else {
            metadata.sourcePath = observation.url.toLocalFile();
            metadata.loadedAt = catalogNow();
        }
        metadata.fileSizeBytes = observation.size;
        item.metadata = std::move(metadata);
        // Counts items written to, even when the values were the same as before.
        ++changed;
    }
    return changed;
}

FolderSyncProgressUpdate fingerprintProgressUpdate(std::int64_t processed, std::int64_t total)
{
    FolderSyncProgressUpdate update;
    update.text = QStringLiteral("Fingerprinting originals\u2026 ") + QString::number(processed) +
                  QStringLiteral(" of ") + QString::number(total);
    // With a total of 0 the fraction is left as it was made, which also avoids dividing by zero; 3
    // of 4 gives 0.75.
    if (total >= 1)
        update.fraction = std::clamp(double(processed) / double(total), 0.0, 1.0);
    return update;
}

OriginalFingerprintProgressReporter::OriginalFingerprintProgressReporter(
    Uuid generation, std::function<double()> clock, std::function<Uuid()> currentGeneration,
    std::function<void(const FolderSyncProgressUpdate &)> publish, Throttle throttle)
    : clock_(std::move(clock)), publisher_(generation, std::move(currentGeneration), std::move(publish)),
      throttle_(throttle)
{
}

void OriginalFingerprintProgressReporter::report(std::int64_t processed, std::int64_t total, bool force)
{
    {
        // The clock is read under the lock too, so two threads cannot both pass for the same
        // interval.
        std::lock_guard guard(lock_);
        const double now = clock_();
        // The first report, a forced one and one after the interval pass. With an interval of 0.1,
        // reports at 5.00, 5.04 and 5.12 publish the first and third. A dropped report is not sent
        // later, so a final count needs force.
        if (!(!throttle_.lastEmittedAt || force || now - *throttle_.lastEmittedAt >= throttle_.minimumInterval))
            return;
        // A forced report restarts the interval as well.
        throttle_.lastEmittedAt = now;
    }
    // Posted after the lock is released, so a slow post does not block the other workers' reports.
    publisher_.post(fingerprintProgressUpdate(processed, total));
}

} // namespace pondlark
