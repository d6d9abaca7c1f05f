// Workers come from the kit's parallelFor, one index per worker; the items themselves are claimed
// from a shared counter so that fast workers take more of them.
#include "import/ImportEnrichmentRunner.h"

#include "database/ParallelFor.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/Elapsed.h"
#include "metadata/ImageProvenanceRefreshModel.h"
#include "platform/FileValues.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <thread>

namespace pondlark {

// Reads metadata for a list of items on several threads and hands it back in batches. In enrichAll
// each worker claims an index under the lock of SharedState, gives way to thumbnail decodes, calls
// enrichOne without the lock, then files the result under it. The worker that fills the pending
// map takes it out and flushes it itself; the calling thread flushes what is left once the workers
// have ended. enrichImportedItem reads one item and falls back to fallbackImportMetadata when the
// provenance read yields no metadata.
std::optional<BrowserItemMetadata> fallbackImportMetadata(const QUrl &fileURL)
{
    if (!fileURL.isLocalFile())
        return std::nullopt;
    const QString path = fileURL.toLocalFile();
    const std::optional<FileEntryValues> entry = readFileEntryValues(path);
    if (!entry || entry->kind != FileKind::regularFile)
        return std::nullopt;
    BrowserItemMetadata metadata;
    metadata.sourcePath = path;
    // Seconds since the epoch with the milliseconds as the fraction: 1500 ms becomes 1.5.
    metadata.loadedAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    metadata.fileSizeBytes = entry->values.sizeBytes;
    metadata.createdAt = entry->values.createdAt;
    metadata.modifiedAt = entry->values.modifiedAt;
    return metadata;
}

namespace ImportEnrichmentRunner {
namespace {

// What the workers share; lock guards the other fields. next is the first index not yet claimed,
// and pending holds the metadata not yet flushed, keyed by item id.
struct SharedState {
    std::mutex lock;
    std::size_t next = 0;
    Batch pending;
    std::int64_t processed = 0;
    std::int64_t enriched = 0;
    std::int64_t slow = 0;
};

// Polls until no decode is in flight or the deadline passes, so a steady stream of decodes delays
// an item but cannot hold up the import for good.
void yieldToThumbnailDecodes(const std::function<int()> &decodeCount)
{
    if (!decodeCount)
        return;
    const auto deadline = Clock::now() + thumbnailYield;
    while (Clock::now() < deadline) {
        if (decodeCount() <= 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

int workerCount(int requested, std::size_t itemCount)
{
    // Tested before the cast below, where a negative request would turn into a huge std::size_t.
    if (requested < 1)
        return 1;
    // 8 requested for 3 items give 3; for 0 items the outer max still gives 1.
    return int(std::max<std::size_t>(1, std::min<std::size_t>(itemCount, std::size_t(requested))));
}

QString slowEnrichLine(double seconds, const BrowserItem &item)
{
    const QString extension = item.fileURL ? QFileInfo(item.fileURL->toLocalFile()).suffix() : QStringLiteral("-");
    const QString path = item.fileURL ? item.fileURL->toLocalFile() : QStringLiteral("-");
    return QStringLiteral("SLOW-ENRICH ") + QString::number(seconds, 'f', 1) + QStringLiteral("s ext=") +
           escapedLogValue(extension) + QStringLiteral(" path=") + escapedLogValue(path);
}

Stats enrichAll(const std::vector<BrowserItem> &items, const Options &options, const EnrichOne &enrichOne,
                const OnFlush &onFlush, const ImportCancellation &cancellation)
{
    SharedState state;
    // Not capped by the item count here: a surplus worker finds the counter at the end and
    // returns.
    const int workers = std::max(1, options.workerCount);
    const std::int64_t flushEvery = std::max<std::int64_t>(1, options.flushEvery);
    parallelFor(std::size_t(workers), unsigned(workers), [&](std::size_t) {
        while (!cancellation.isStopped()) {
            std::size_t index = 0;
            {
                const std::lock_guard guard(state.lock);
                if (state.next >= items.size())
                    return;
                // The bounds test and the increment share one lock, so no index is handed out
                // twice.
                index = state.next++;
            }
            const BrowserItem &item = items[index];
            const Clock::time_point itemStart = options.now();
            yieldToThumbnailDecodes(options.gridThumbnailDecodeCount);
            std::optional<BrowserItemMetadata> metadata;
            // Only the metadata is kept; other changes enrichOne made to its copy go no further.
            if (const BrowserItem enriched = enrichOne(item); enriched.metadata)
                metadata = *enriched.metadata;
            const double elapsed = secondsSince(itemStart, options.now());
            if (elapsed > slowItemSeconds) {
                appendIndexingLog(slowEnrichLine(elapsed, item));
                // Taken after the log line is written, so that logging does not hold up the other
                // workers.
                const std::lock_guard guard(state.lock);
                ++state.slow;
            }
            std::optional<Batch> batch;
            std::int64_t processedAtBatch = 0;
            {
                const std::lock_guard guard(state.lock);
                ++state.processed;
                if (metadata) {
                    ++state.enriched;
                    // A repeated id replaces the earlier entry, so the threshold below counts
                    // distinct ids, while processed counts items.
                    state.pending.insert_or_assign(item.id, std::move(*metadata));
                    if (std::int64_t(state.pending.size()) >= flushEvery) {
                        batch = std::exchange(state.pending, {});
                        processedAtBatch = state.processed;
                    }
                }
            }
            // Outside the lock a slow onFlush does not block claims, but two workers may be in it
            // at once and batches may arrive out of the order of their counts.
            if (batch && onFlush)
                onFlush(std::move(*batch), processedAtBatch);
        }
    });
    Batch remaining;
    Stats stats;
    {
        const std::lock_guard guard(state.lock);
        remaining = std::exchange(state.pending, {});
        stats.processed = state.processed;
        stats.enriched = state.enriched;
        stats.slowItems = state.slow;
    }
    // With flushEvery 2000 and 4500 distinct items that all give metadata, workers flush at 2000
    // and 4000, and this call carries the last 500 with the count 4500.
    if ((!remaining.empty() || stats.processed > 0) && onFlush)
        onFlush(std::move(remaining), stats.processed);
    stats.seconds = secondsSince(options.startedAt);
    return stats;
}

BrowserItem enrichImportedItem(const BrowserItem &item, const std::function<bool()> &isCancelled)
{
    if (!item.fileURL || (isCancelled && isCancelled()))
        return item;
    BrowserItem result = ImageProvenanceRefreshModel::readProvenance(item, isCancelled);
    if (!result.metadata) {
        if (std::optional<BrowserItemMetadata> fallback = fallbackImportMetadata(*item.fileURL))
            result.metadata = std::move(*fallback);
    }
    return result;
}

} // namespace ImportEnrichmentRunner
} // namespace pondlark
