/*
 * Works out, from the rows a view reports in viewport coordinates, which item anchors the scroll
 * position and which thumbnails to load first, and runs the background loop that loads thumbnails
 * ahead. The list and the row grid have separate functions because the list reports items and the
 * grid reports row numbers, which are turned into item ranges by the column count. Those functions
 * keep no state. VisibleAnchorThrottle remembers its last admitted time, and ThumbnailPreheater
 * remembers the last request set and the stop source of its current loop.
 */
#include "grid/BrowserRowScrolling.h"

#include "platform/UtilityPriority.h"
#include "preview/ThumbnailImageView.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace pondlark {

// Tops of 0 and 12 score 0 and 12, while -5 scores 10005 and -90 scores 10090. A row cut off by
// the top edge thus loses to one starting at 300, and among rows above the edge the nearest wins.
double rowTopScore(double y)
{
    return y >= 0 ? y : std::abs(y) + 10000;
}

// An empty clock falls back to the steady clock; passing one lets a caller control the time.
VisibleAnchorThrottle::VisibleAnchorThrottle(std::chrono::steady_clock::duration interval, Clock clock)
    : interval_(interval), clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
}

// With an interval of 80 ms and a change admitted at 0, one at 50 is refused and one at 80 passes.
// The first change passes at once, since no time is stored yet.
bool VisibleAnchorThrottle::admit(const std::optional<Uuid> &current, const Uuid &candidate)
{
    if (current == candidate)
        return false;
    const auto now = clock_();
    if (last_ && now - *last_ < interval_)
        return false;
    // Stored only on admission. If refusals moved it too, a steady stream of changes could hold
    // back the anchor for as long as scrolling lasts.
    last_ = now;
    return true;
}

namespace MediaListScrolling {

ThumbnailViewportPriority::Demand viewportDemand(const std::vector<MediaListVisibleItem> &entries, double viewportHeight)
{
    const auto isVisible = [&](const MediaListVisibleItem &entry) {
        // Both comparisons are strict, so a row that merely touches an edge of the viewport does
        // not count as visible.
        return entry.maxY > 0 && entry.minY < viewportHeight;
    };
    std::vector<MediaListVisibleItem> visible;
    for (const auto &entry : entries) {
        if (isVisible(entry))
            visible.push_back(entry);
    }
    // Sorted by plain position, not by rowTopScore(), so a row partly cut off at the top still
    // comes first.
    std::stable_sort(visible.begin(), visible.end(),
                     [](const MediaListVisibleItem &a, const MediaListVisibleItem &b) { return a.minY < b.minY; });
    ThumbnailViewportPriority::Demand demand;
    for (const auto &entry : visible)
        demand.visible.push_back(thumbnailRequestID(entry.itemID));
    for (const auto &entry : entries) {
        // For a viewport 600 high, a row from 600 to 640 is nearby, but one starting at 680 or
        // ending at -80 is not. Excluding visible rows keeps an entry out of both lists.
        if (entry.maxY > -nearMargin && entry.minY < viewportHeight + nearMargin && !isVisible(entry))
            demand.nearby.push_back(thumbnailRequestID(entry.itemID));
    }
    return demand;
}

std::optional<Uuid> anchorCandidate(const std::vector<MediaListVisibleItem> &entries)
{
    const MediaListVisibleItem *best = nullptr;
    for (const auto &entry : entries) {
        // The strict comparison keeps the first reported entry on a tie. Entries outside the
        // viewport are not filtered out here.
        if (!best || rowTopScore(entry.minY) < rowTopScore(best->minY))
            best = &entry;
    }
    if (!best)
        return std::nullopt;
    return best->itemID;
}

} // namespace MediaListScrolling

namespace LegacyGridScrolling {

namespace {

// Callers must pass a row of at least 0 and a positive column count. Both ends are clamped: with
// 10 items in 4 columns, row 2 covers indices 8 and 9, and row 3 adds nothing.
void appendRowIDs(std::vector<QUuid> &ids, const std::vector<BrowserItem> &items, std::int64_t row,
                  std::int64_t columns, const std::unordered_set<std::int64_t> *skip = nullptr)
{
    const auto n = static_cast<std::int64_t>(items.size());
    const std::int64_t start = std::min(row * columns, n);
    const std::int64_t end = std::min(start + columns, n);
    for (std::int64_t index = start; index < end; ++index) {
        if (!skip || !skip->contains(index))
            ids.push_back(thumbnailRequestID(items[static_cast<std::size_t>(index)].id));
    }
}

} // namespace

std::optional<std::int64_t> anchorIndex(const std::vector<MediaGridVisibleRow> &rows, std::int64_t columns,
                                        std::int64_t itemCount)
{
    if (columns <= 0 || itemCount == 0)
        return std::nullopt;
    const MediaGridVisibleRow *best = nullptr;
    for (const auto &row : rows) {
        if (row.rowIndex >= 0 && (!best || rowTopScore(row.minY) < rowTopScore(best->minY)))
            best = &row;
    }
    if (!best)
        return std::nullopt;
    // The clamp covers a reported row beyond the items: row 3 of 4 columns gives 12, which becomes
    // 9 when there are 10 items.
    return std::min(std::max<std::int64_t>(0, best->rowIndex * columns), itemCount - 1);
}

RowDemand viewportDemand(const std::vector<MediaGridVisibleRow> &rows, std::int64_t columns,
                         const std::vector<BrowserItem> &items, double viewportHeight, double thumbnailSize)
{
    RowDemand result;
    if (columns <= 0 || items.empty())
        return result;
    std::vector<MediaGridVisibleRow> visible;
    for (const auto &row : rows) {
        if (row.rowIndex >= 0 && row.maxY > 0 && row.minY < viewportHeight)
            visible.push_back(row);
    }
    // Here a row cut off at the top sorts last. Rows 4, 5 and 6 with tops at -30, 90 and 210 are
    // demanded as 5, 6, 4, and firstVisibleRow becomes 5 with a count of 3.
    std::stable_sort(visible.begin(), visible.end(), [](const MediaGridVisibleRow &a, const MediaGridVisibleRow &b) {
        return rowTopScore(a.minY) < rowTopScore(b.minY);
    });
    // Collected so the wider pass below, which meets the visible rows again, does not list their
    // items as nearby too. The margin there is one thumbnail size.
    std::unordered_set<std::int64_t> visibleIndices;
    const auto n = static_cast<std::int64_t>(items.size());
    for (const auto &row : visible) {
        appendRowIDs(result.demand.visible, items, row.rowIndex, columns);
        const std::int64_t start = std::min(row.rowIndex * columns, n);
        for (std::int64_t index = start; index < std::min(start + columns, n); ++index)
            visibleIndices.insert(index);
    }
    for (const auto &row : rows) {
        if (row.rowIndex >= 0 && row.maxY > -thumbnailSize && row.minY < viewportHeight + thumbnailSize)
            appendRowIDs(result.demand.nearby, items, row.rowIndex, columns, &visibleIndices);
    }
    if (!visible.empty())
        result.firstVisibleRow = visible.front().rowIndex;
    result.visibleRowCount = static_cast<std::int64_t>(visible.size());
    return result;
}

// For a height of 800, file names shown and size 160, a row is 52 + 120 + 22 = 194 high. That
// gives 5 rows after rounding up, plus one for a partly shown row, so 6.
std::int64_t estimatedViewportRowCount(double viewportHeight, bool showsFileNames, double thumbnailSize)
{
    const double text = showsFileNames ? (thumbnailSize >= 140 ? 52 : 22) : 0;
    const double estimate = text + std::max(0.75 * thumbnailSize, 60.0) + 22;
    const auto rows = static_cast<std::int64_t>(std::ceil(viewportHeight / std::max(estimate, 80.0))) + 1;
    return std::max<std::int64_t>(1, rows);
}

std::pair<std::int64_t, std::int64_t> preheatRows(std::int64_t firstRow, std::int64_t columns, std::int64_t rowCount,
                                                  std::int64_t itemCount)
{
    if (columns <= 0 || itemCount == 0)
        return {0, 0};
    // Rounds up so a partly filled last row counts: 30 items in 4 columns make 8 rows. A first row
    // of 5 with 3 rows then gives [4, 8), the end cut from 9.
    const std::int64_t rows = (itemCount + columns - 1) / columns;
    return {std::max<std::int64_t>(0, firstRow - 1), std::min(firstRow + rowCount + 1, rows)};
}

std::vector<ThumbnailImageRequest> preheatRequests(const std::vector<BrowserItem> &items, std::int64_t firstRow,
                                                   std::int64_t columns, std::int64_t rowCount, double thumbnailSize,
                                                   const std::unordered_set<Uuid> &originalAccessibleItemIDs)
{
    const auto n = static_cast<std::int64_t>(items.size());
    const auto [first, last] = preheatRows(firstRow, columns, rowCount, n);
    std::vector<ThumbnailImageRequest> requests;
    // A first row far past the end gives a start at or beyond the end, which means no requests.
    if (first >= last)
        return requests;
    for (std::int64_t index = std::min(first * columns, n); index < std::min(last * columns, n); ++index) {
        const BrowserItem &item = items[static_cast<std::size_t>(index)];
        requests.push_back(thumbnailImageRequest(item, thumbnailSize, originalAccessibleItemIDs.contains(item.id), false));
    }
    return requests;
}

// Order matters: the same keys in another order make a different signature. No requests give an
// empty string, which still differs from an absent last signature.
QString preheatSignature(const std::vector<ThumbnailImageRequest> &requests)
{
    QString signature;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (i > 0)
            signature += QLatin1Char('\n');
        signature += requests[i].memoryCacheKey();
    }
    return signature;
}

std::optional<std::int64_t> rowIndex(const std::vector<BrowserItem> &items,
                                     const ItemPositionIndex *indexByItemID, const Uuid &id,
                                     std::int64_t columns)
{
    if (columns < 1)
        return std::nullopt;
    std::optional<std::int64_t> index;
    // An item the index lacks is still searched for in the items, at linear cost. A position the
    // index does give is used as it stands, so index and items must describe the same list.
    if (indexByItemID && !indexByItemID->empty()) {
        if (const auto found = indexByItemID->find(id); found != indexByItemID->end())
            index = found->second;
    }
    if (!index) {
        const auto found = std::find_if(items.begin(), items.end(), [&](const BrowserItem &item) { return item.id == id; });
        if (found == items.end())
            return std::nullopt;
        index = found - items.begin();
    }
    // Index 9 in 4 columns lies in row 2.
    return *index / columns;
}

} // namespace LegacyGridScrolling

ThumbnailPreheater::ThumbnailPreheater(ThumbnailImageLoader *loader)
    : loader_(loader ? loader : &ThumbnailImageLoader::shared())
{
    // With a single thread, a new loop starts only after the stopped one has left its current
    // load, so two loops never run together.
    pool_.setMaxThreadCount(1);
    pool_.setThreadPriority(QThread::LowPriority);
}

ThumbnailPreheater::~ThumbnailPreheater()
{
    // The stop comes before the wait; otherwise destruction would last until every remaining
    // thumbnail was loaded. The job uses the loader through a plain pointer, so the loader must
    // outlive this object.
    stop_.request_stop();
    pool_.waitForDone();
}

bool ThumbnailPreheater::preheat(std::vector<ThumbnailImageRequest> requests)
{
    QString signature = LegacyGridScrolling::preheatSignature(requests);
    if (lastSignature_ == signature)
        return false;
    lastSignature_ = std::move(signature);
    stop_.request_stop();
    // A stop cannot be taken back, so the new loop needs a fresh source. The old loop's token
    // stays tied to the old source and still sees the stop.
    stop_ = std::stop_source();
    // An empty set still stops the old loop and is remembered, so passing it again returns false.
    if (requests.empty())
        return true;
    startOnPool(pool_, [loader = loader_, stop = stop_.get_token(), requests = std::move(requests)] {
        for (const ThumbnailImageRequest &request : requests) {
            if (stop.stop_requested())
                return;
            // The cheap check first, without entering the loader's queue.
            if (loader->cachedImage(request, true))
                continue;
            // The result is not used here. The token goes along as well, and the check above ends
            // the loop before the next request.
            loader->image(request, ThumbnailImageLoadPriority::presentationPreheat, stop);
        }
    });
    return true;
}

// Returns without waiting, so a load may still be under way. If the signature is kept, preheat()
// refuses the same set and the thumbnails left over stay unloaded.
void ThumbnailPreheater::stop(bool forgetSignature)
{
    stop_.request_stop();
    if (forgetSignature)
        lastSignature_.reset();
}

void ThumbnailPreheater::waitForDone()
{
    // Asks for no stop, so the caller is blocked until the loop has gone through all its requests,
    // unless it was stopped before.
    pool_.waitForDone();
}

} // namespace pondlark
