// The import's metadata reading: a bounded set of workers claims the new items one at a time,
// reads each original's metadata and hands the results over in batches, so the main thread
// applies metadata rarely. Workers yield to grid thumbnail decodes before each item.
#pragma once

#include "import/ImportCancellation.h"
#include "items/BrowserItem.h"
#include "items/BrowserItemMetadata.h"

#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pondlark {

// The metadata of a file from its file-system values alone; none when the path is not a regular
// file or cannot be examined.
std::optional<BrowserItemMetadata> fallbackImportMetadata(const QUrl &fileURL);

namespace ImportEnrichmentRunner {

using Clock = std::chrono::steady_clock;
using Batch = std::unordered_map<Uuid, BrowserItemMetadata>;

struct Stats {
    std::int64_t processed = 0;
    std::int64_t enriched = 0;
    std::int64_t slowItems = 0;
    double seconds = 0;
    friend bool operator==(const Stats &, const Stats &) = default;
};

// An item slower than this (its yield included) is logged and counted; exactly 5 s is not.
inline constexpr double slowItemSeconds = 5.0;
// How long a worker waits for grid thumbnail decodes before each item, testing every 2 ms.
inline constexpr std::chrono::milliseconds thumbnailYield{250};

struct Options {
    int workerCount = 1;
    std::int64_t flushEvery = 2000;
    Clock::time_point startedAt = Clock::now();
    // The clock of the slow-item test; steady time unless a test gives its own.
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    // Grid decodes in flight; none skips the yield.
    std::function<int()> gridThumbnailDecodeCount;
};

using EnrichOne = std::function<BrowserItem(const BrowserItem &)>;
// A batch and the processed count when it was taken; on worker threads, outside any lock.
using OnFlush = std::function<void(Batch, std::int64_t)>;

// Blocks the calling (background) thread until every worker ended; a stop of the cancellation
// ends each worker after its current item. The last call of onFlush may
// carry an empty batch: it comes whenever anything was processed.
Stats enrichAll(const std::vector<BrowserItem> &items, const Options &options, const EnrichOne &enrichOne,
                const OnFlush &onFlush, const ImportCancellation &cancellation);

// The workers the enrichment runs for a requested count: at least 1, at most one per item.
int workerCount(int requested, std::size_t itemCount);

// The import's per-item reading: the original's metadata and provenance for images, else (or
// when that gave nothing) the file-system values. Unchanged without a file or once stopped.
BrowserItem enrichImportedItem(const BrowserItem &item, const std::function<bool()> &isCancelled);

// "SLOW-ENRICH 6.2s ext=jpg path=/..." with the path's control characters escaped.
QString slowEnrichLine(double seconds, const BrowserItem &item);

} // namespace ImportEnrichmentRunner
} // namespace pondlark
