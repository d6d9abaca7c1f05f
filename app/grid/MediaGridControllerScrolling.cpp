// Following the scroll position: requested items brought into view once per request, the item at
// the top of the view reported at most once per 0.08 seconds, and the thumbnail service told what
// is visible and nearby while the rows around the view are warmed one load at a time.
#include "grid/MediaGridController.h"

#include "diagnostics/Elapsed.h"
#include "platform/ThreadPriority.h"
#include "platform/UtilityPriority.h"
#include "thumbnails/ThumbnailImageLoader.h"
#include "thumbnails/ThumbnailViewportPriority.h"

#include <QPointer>
#include <QRunnable>
#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

// One worker per grid would be plenty; a few grids (windows) share these. Apart from the shared
// pool, since the preheats lower the threads they run on below the tiles' and no more than two
// may load at once.
QThreadPool &preheatPool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("quelbrook.pondlark.grid-preheat"));
        made->setMaxThreadCount(2);
        made->setExpiryTimeout(5000);
        // Preheats still running end with the application object, before the globals they read.
        qAddPostRoutine([] { preheatPool().waitForDone(); });
        return made;
    }();
    return *pool;
}

// What the preheat of a range needs; the requests are made on the worker, not the main thread.
struct PreheatWork {
    std::shared_ptr<const std::vector<BrowserItem>> items;
    MediaGridItemIDSet accessible;
    std::int64_t start = 0;
    std::int64_t end = 0;
    int pixelSize = 0;
};

// Each request in order; never more than one load at a time, below the tiles' priority.
void runPreheat(const PreheatWork &work, std::stop_token stop)
{
    ThreadPriority::lowerCurrentThread(QThread::LowPriority);
    ThumbnailImageLoader &loader = ThumbnailImageLoader::shared();
    for (std::int64_t index = work.start; index < work.end; ++index) {
        if (stop.stop_requested())
            return;
        const BrowserItem &item = (*work.items)[std::size_t(index)];
        const ThumbnailImageRequest request =
            mediaGridThumbnailRequest(item, work.pixelSize, work.accessible.contains(item.id), false);
        if (loader.cachedImage(request, true))
            continue;
        // The loader answers from memory, a nearby size, a larger size or a recent failure
        // without loading; otherwise it joins or starts the load and waits for it.
        loader.image(request, ThumbnailImageLoadPriority::presentationPreheat, stop);
    }
}

QUuid thumbnailItemID(const Uuid &id)
{
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(id.bytes().data()), 16));
}

} // namespace

void MediaGridController::applyPendingScrollRequest()
{
    if (!pendingScrollRequest_ || !collectionView_)
        return;
    const double height = collectionView_->bounds().height();
    // Not laid out yet: the next viewport change applies it.
    if (height <= 0)
        return;
    const MediaGridScrollRequest request = *pendingScrollRequest_;
    pendingScrollRequest_.reset();
    lastHandledScrollSerial_ = request.serial;
    if (const std::optional<std::int64_t> index = indexOfItem(request.itemID)) {
        const double y = currentMetrics().centeredScrollOffset(*index, height);
        collectionView_->scrollToOffset(y);
    }
    // Reported also when the item is not displayed, so that the window clears its target.
    QTimer::singleShot(0, this, [this, request] { actions_.scrollRequestHandled(request.serial, request.itemID); });
}

std::optional<Uuid> MediaGridController::visibleAnchorItemID() const
{
    const std::int64_t count = numberOfItems();
    if (count <= 0 || !collectionView_)
        return std::nullopt;
    const MediaGridMetrics metrics = currentMetrics();
    const double y = collectionView_->bounds().top();
    std::int64_t row = metrics.rowIndex(y);
    // A row partly scrolled away gives way to the next one, when there is one.
    const double rowTop = MediaGridMetrics::outerInset + double(row) * (metrics.cellHeight() + MediaGridMetrics::gap);
    if (y > rowTop && row + 1 < metrics.rowCount())
        ++row;
    const std::int64_t index = std::clamp<std::int64_t>(row * metrics.columnCount(), 0, count - 1);
    return state_.itemsInput.items()[std::size_t(index)].id;
}

void MediaGridController::scheduleVisibleAnchor()
{
    if (anchorTimerPending_)
        return;
    const std::optional<Uuid> anchor = visibleAnchorItemID();
    if (!anchor || anchor == lastEmittedAnchorID_)
        return;
    anchorTimerPending_ = true;
    double delay = 0;
    if (lastAnchorEmitTime_)
        delay = std::max(0.0, anchorInterval - secondsSince(*lastAnchorEmitTime_, clock_()));
    // A trailing throttle: the report carries the anchor at the moment the timer fires.
    QTimer::singleShot(int(std::ceil(delay * 1000)), this, [this] {
        anchorTimerPending_ = false;
        emitVisibleAnchor();
    });
}

void MediaGridController::emitVisibleAnchor()
{
    const std::optional<Uuid> anchor = visibleAnchorItemID();
    if (!anchor || anchor == lastEmittedAnchorID_)
        return;
    lastEmittedAnchorID_ = anchor;
    lastAnchorEmitTime_ = clock_();
    actions_.setVisibleAnchor(*anchor);
}

ThumbnailImageRequest MediaGridController::itemThumbnailRequest(const BrowserItem &item, int maxPixelSize) const
{
    return mediaGridThumbnailRequest(item, maxPixelSize, state_.originalAccessibleItemIDs.contains(item.id), false);
}

void MediaGridController::cancelPreheat()
{
    if (preheatTask_)
        preheatTask_->request_stop();
    preheatTask_.reset();
}

void MediaGridController::updateViewportDemand()
{
    ThumbnailViewportPriority &viewport = ThumbnailViewportPriority::shared();
    const std::int64_t count = numberOfItems();
    if (count <= 0 || !collectionView_) {
        viewport.removeDemand(thumbnailViewportOwner_);
        cancelPreheat();
        lastPreheatSignature_.reset();
        return;
    }
    const QRectF bounds = collectionView_->bounds();
    if (bounds.height() <= 0) {
        viewport.removeDemand(thumbnailViewportOwner_);
        return;
    }
    const MediaGridMetrics metrics = currentMetrics();
    const std::int64_t columns = metrics.columnCount();
    const std::int64_t rows = metrics.rowCount();
    const std::int64_t firstRow = metrics.rowIndex(bounds.top());
    const std::int64_t rowSpan = metrics.visibleRowCount(bounds.height());
    const std::int64_t startRow = std::max<std::int64_t>(firstRow - 1, 0);
    const std::int64_t endRow = std::min(firstRow + rowSpan + 1, rows);
    if (startRow >= endRow) {
        viewport.removeDemand(thumbnailViewportOwner_);
        return;
    }
    const std::int64_t start = std::min(startRow * columns, count);
    const std::int64_t end = std::min(endRow * columns, count);

    const auto &items = state_.itemsInput.items();
    const MediaGridIndexRange range = metrics.visibleIndexRange(bounds);
    ThumbnailViewportPriority::Demand demand;
    std::vector<bool> isVisible(std::size_t(end - start), false);
    for (std::int64_t index = range.lower; index < range.upper; ++index) {
        if (!metrics.itemFrame(index).intersects(bounds))
            continue;
        demand.visible.push_back(thumbnailItemID(items[std::size_t(index)].id));
        if (index >= start && index < end)
            isVisible[std::size_t(index - start)] = true;
    }
    for (std::int64_t index = start; index < end; ++index) {
        if (!isVisible[std::size_t(index - start)])
            demand.nearby.push_back(thumbnailItemID(items[std::size_t(index)].id));
    }
    viewport.setDemand(thumbnailViewportOwner_, std::move(demand));

    const QString signature = QString::number(state_.itemsInput.revision()) + QLatin1Char('|') +
                              QString::number(count) + QLatin1Char('|') + QString::number(start) + QLatin1Char('|') +
                              QString::number(end) + QLatin1Char('|') + shortestDoubleText(state_.thumbnailSize) +
                              QLatin1Char('|') + QString::number(state_.originalAccessibleItemIDs.size());
    if (signature == lastPreheatSignature_)
        return;
    lastPreheatSignature_ = signature;
    cancelPreheat();
    // The worker shares the items and the accessible set; both are never changed in place.
    PreheatWork work{state_.itemsInput.sharedItems(), state_.originalAccessibleItemIDs, start, end,
                     thumbnailPixelSizeBucket(state_.thumbnailSize)};
    std::stop_source stop;
    preheatTask_ = stop;
    ++preheatStartCount_;
    startOnPool(preheatPool(),
                [work = std::move(work), token = stop.get_token()] { runPreheat(work, token); });
}

} // namespace pondlark
