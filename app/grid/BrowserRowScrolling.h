// What the list and the row grid derive from the rows they have built as they scroll: the item
// at the top of the viewport (written at most once per interval, a change that comes too early
// dropped), the visible and nearby items for the thumbnail decoder, and the row grid's preheat.
#pragma once

#include "items/BrowserItem.h"
#include "items/ItemPositionIndex.h"
#include "thumbnails/ThumbnailImageRequest.h"
#include "thumbnails/ThumbnailViewportPriority.h"

#include <QString>
#include <QThreadPool>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

class ThumbnailImageLoader;

// A row whose top lies at or just below the top of the viewport scores lowest; any row whose top
// lies above it scores after every row whose top does not.
double rowTopScore(double y);

// Admits an anchor change only when it differs from the current anchor and the interval has
// passed since the last admitted one; an unchanged anchor does not read the clock.
class VisibleAnchorThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds defaultInterval{80};

    explicit VisibleAnchorThrottle(std::chrono::steady_clock::duration interval = defaultInterval, Clock clock = {});
    bool admit(const std::optional<Uuid> &current, const Uuid &candidate);

private:
    std::chrono::steady_clock::duration interval_;
    Clock clock_;
    std::optional<std::chrono::steady_clock::time_point> last_;
};

// One built row of the list, in viewport coordinates (0 is the top of the visible area).
struct MediaListVisibleItem {
    Uuid itemID;
    double minY = 0;
    double maxY = 0;
    friend bool operator==(const MediaListVisibleItem &, const MediaListVisibleItem &) = default;
};

namespace MediaListScrolling {
inline constexpr double nearMargin = 80;
// Visible rows top to bottom, then the rows within the margin, in the reported order.
ThumbnailViewportPriority::Demand viewportDemand(const std::vector<MediaListVisibleItem> &entries, double viewportHeight);
// The entry with the lowest top score, the first reported on a tie.
std::optional<Uuid> anchorCandidate(const std::vector<MediaListVisibleItem> &entries);
} // namespace MediaListScrolling

// One built row of the row grid, in viewport coordinates.
struct MediaGridVisibleRow {
    std::int64_t rowIndex = 0;
    double minY = 0;
    double maxY = 0;
    friend bool operator==(const MediaGridVisibleRow &, const MediaGridVisibleRow &) = default;
};

namespace LegacyGridScrolling {

// The index of the first item of the anchor row; none without items or rows.
std::optional<std::int64_t> anchorIndex(const std::vector<MediaGridVisibleRow> &rows, std::int64_t columns,
                                        std::int64_t itemCount);

struct RowDemand {
    ThumbnailViewportPriority::Demand demand;
    // The top visible row and how many rows are visible; none visible leaves it absent.
    std::optional<std::int64_t> firstVisibleRow;
    std::int64_t visibleRowCount = 0;
};
RowDemand viewportDemand(const std::vector<MediaGridVisibleRow> &rows, std::int64_t columns,
                         const std::vector<BrowserItem> &items, double viewportHeight, double thumbnailSize);

// Rows of a viewport by a rough row height that ignores metadata lines and spacing; at least 1.
std::int64_t estimatedViewportRowCount(double viewportHeight, bool showsFileNames, double thumbnailSize);
// One row above the first and one below the k from it: [first, last) of rows.
std::pair<std::int64_t, std::int64_t> preheatRows(std::int64_t firstRow, std::int64_t columns, std::int64_t rowCount,
                                                  std::int64_t itemCount);
std::vector<ThumbnailImageRequest> preheatRequests(const std::vector<BrowserItem> &items, std::int64_t firstRow,
                                                   std::int64_t columns, std::int64_t rowCount, double thumbnailSize,
                                                   const std::unordered_set<Uuid> &originalAccessibleItemIDs);
// The memory keys joined with line feeds.
QString preheatSignature(const std::vector<ThumbnailImageRequest> &requests);
// By the ready index when it has the item, else by scanning the items; none when c < 1.
std::optional<std::int64_t> rowIndex(const std::vector<BrowserItem> &items,
                                     const ItemPositionIndex *indexByItemID, const Uuid &id,
                                     std::int64_t columns);

} // namespace LegacyGridScrolling

// Loads thumbnails ahead of the rows in view, one at a time in order on a low-priority thread;
// a new set of requests stops the old loop between two loads, the same set starts nothing.
class ThumbnailPreheater {
public:
    explicit ThumbnailPreheater(ThumbnailImageLoader *loader = nullptr);
    ~ThumbnailPreheater();

    // False when the signature is the running (or finished) one.
    bool preheat(std::vector<ThumbnailImageRequest> requests);
    // Stops the loop; forgetting the signature lets the same rows preheat again.
    void stop(bool forgetSignature);
    const std::optional<QString> &lastSignature() const { return lastSignature_; }
    // Waits for the running loop; for tests and benchmarks.
    void waitForDone();

private:
    ThumbnailImageLoader *loader_;
    std::optional<QString> lastSignature_;
    std::stop_source stop_;
    // A pool of its own rather than the shared pool: one low-priority thread, loading in order.
    QThreadPool pool_;
};

} // namespace pondlark
