// SHA-256 fingerprints of originals: one file stat-hashed-stat'ed, and a whole list run through a
// bounded set of workers with progress and batches of results. Stateless; the window's pass
// chooses the items and applies the batches.
#pragma once

#include "items/BrowserItem.h"
#include "originals/FolderSyncProgressUpdate.h"
#include "originals/OriginalFingerprintReader.h"
#include "platform/SHA256.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pondlark {

// "At most 0.001 s apart", with room for the rounding of dates kept as seconds in a double: the
// one tolerance by which a saved fingerprint's date is trusted, by the fingerprint pass and by
// folder sync alike.
bool datesAgree(CatalogTime a, CatalogTime b);

struct OriginalFingerprintStat {
    std::int64_t size = 0;
    CatalogTime modified = 0;
    friend bool operator==(const OriginalFingerprintStat &, const OriginalFingerprintStat &) = default;

    // The item at the path itself (a final symbolic link is the link), as the writing of rotation
    // compares it; none when it cannot be read.
    static std::optional<OriginalFingerprintStat> read(const QUrl &url);
    // The file hashing would read: the path opened as a regular file (a link's target) and
    // examined through the open descriptor; none for anything else, a FIFO included.
    static std::optional<OriginalFingerprintStat> readOpened(const QUrl &url);
};

struct OriginalFingerprintObservation {
    QUrl url;
    QString sha256;
    std::int64_t size = 0;
    CatalogTime modified = 0;
    friend bool operator==(const OriginalFingerprintObservation &, const OriginalFingerprintObservation &) = default;
};

struct OriginalFingerprintStats {
    std::int64_t total = 0;
    std::int64_t processed = 0;
    std::int64_t recorded = 0;
    std::int64_t skipped = 0;
    std::int64_t discarded = 0;
    bool wasCancelled = false;
    double seconds = 0;
};

using OriginalFingerprintBatch = std::unordered_map<Uuid, OriginalFingerprintObservation>;

namespace OriginalFingerprinting {

constexpr std::size_t chunkSize = 1 << 20;

// What one worker keeps for all its files: a digest context and the reader that reads them ahead.
// fingerprintAll queues the file it opened for the skip test on the reader, and fingerprint hashes
// that one instead of opening the path again.
struct Worker {
    // Off, the worker reads each file itself and no reader thread runs.
    explicit Worker(bool withReaderThread = true)
        : reader(chunkSize, OriginalFingerprintReader::defaultChunkCount, withReaderThread),
          readerThreads(withReaderThread)
    {
    }

    SHA256Context context;
    OriginalFingerprintReader reader;
    const bool readerThreads;
};

struct Options {
    // Each worker's reader has a thread of its own that reads its files ahead (see Worker).
    bool readerThreads = true;
};

enum class Outcome { recorded, skipped, discarded, cancelled };

using IsStopped = std::function<bool()>;
using FingerprintOne =
    std::function<std::optional<OriginalFingerprintObservation>(const QUrl &, const IsStopped &, Worker &)>;

// Throws CancellationError when isCancelled answers true before the start or between chunks;
// none when the file cannot be hashed reliably (unreadable, not a regular file, changed while read).
std::optional<OriginalFingerprintObservation> fingerprint(const QUrl &url, const IsStopped &isCancelled,
                                                        Worker &worker);
std::optional<OriginalFingerprintObservation> fingerprint(const QUrl &url, const IsStopped &isCancelled);

// Blocks the calling thread (never the main one) until every worker has ended. Callbacks run on
// worker threads, outside the shared lock.
OriginalFingerprintStats fingerprintAll(const std::vector<BrowserItem> &items, const IsStopped &isStopped,
                                      int workerCount, std::size_t flushEvery,
                                      const FingerprintOne &fingerprintOne,
                                      const std::function<void(std::int64_t, std::int64_t)> &onProgress,
                                      const std::function<void(OriginalFingerprintBatch)> &onFlush,
                                      const Options &options = {});

} // namespace OriginalFingerprinting

// The workers a pass runs: the requested companion count, at most one per candidate, at least 1.
int fingerprintWorkerCount(int requested, std::int64_t candidateCount);

// The items a pass considers, in order: originals addressed by file, available, with a location.
std::vector<BrowserItem> fingerprintCandidates(const std::vector<BrowserItem> &items);

enum class FingerprintSkipReason { relativeOriginal, notAvailable, noFile, unchanged };
// Why the item needs no hashing now, or none.
std::optional<FingerprintSkipReason> fingerprintSkipReason(const BrowserItem &item,
                                                           const std::optional<OriginalFingerprintStat> &currentStat);

// Writes a batch into the items in place; an item that moved since it was hashed is left alone.
// Returns how many changed.
std::int64_t applyFingerprintObservations(const OriginalFingerprintBatch &batch, std::vector<BrowserItem> &items);

// "Fingerprinting originals… 3 of 10", fraction 0.3.
FolderSyncProgressUpdate fingerprintProgressUpdate(std::int64_t processed, std::int64_t total);

// Progress of one pass, published on the main thread at most every minimumInterval seconds
// (plus the first and every forced report), and only while the pass's run still owns the
// window's preparation status.
class OriginalFingerprintProgressReporter {
public:
    struct Throttle {
        double minimumInterval = 0.25;
        std::optional<double> lastEmittedAt;
    };

    OriginalFingerprintProgressReporter(Uuid generation, std::function<double()> clock,
                                      std::function<Uuid()> currentGeneration,
                                      std::function<void(const FolderSyncProgressUpdate &)> publish,
                                      Throttle throttle);

    // From any thread.
    void report(std::int64_t processed, std::int64_t total, bool force);

private:
    const std::function<double()> clock_;
    const FolderSyncProgressPublisher publisher_;
    std::mutex lock_;
    Throttle throttle_;
};

} // namespace pondlark
