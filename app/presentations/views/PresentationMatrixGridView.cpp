/*
 * Draws presentation entries as a scrollable grid of rows and columns under a pinned header strip,
 * and turns mouse, keyboard, menu and drop input into commands on that grid. The window hands its
 * state to apply(), which rebuilds the snapshot only when its inputs differ, then lays out,
 * repaints and queues image loading. Clicks, keys, menu items and drops go through runCommand(),
 * which compares the selection before and after and reports the differences through the window's
 * callbacks. Such a callback may call apply() again at once, so code that runs commands works on
 * copies of cells, selection and callbacks. Painting takes images from the loader's cache; loading
 * and preheating run in a queued pass after scrolling, resizing, showing or a rebuild.
 */
#include "presentations/views/PresentationMatrixGridView.h"

#include "appearance/AppPalette.h"
#include "presentations/PresentationOrderMove.h"
#include "presentations/views/PresentationEntryDragPayload.h"
#include "presentations/views/PresentationEntryMenu.h"
#include "preview/BrowserItemImage.h"
#include "preview/ThumbnailImageView.h"
#include "preview/ThumbnailView.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace pondlark {

namespace {

using Hit = PresentationMatrixGeometry::Hit;

// Equal pointers settle it without looking at the elements. A null pointer and an empty set count
// as different, which costs no more than one extra rebuild.
bool sameSet(const std::shared_ptr<const std::unordered_set<Uuid>> &a,
             const std::shared_ptr<const std::unordered_set<Uuid>> &b)
{
    return a == b || (a && b && *a == *b);
}

// A title from the catalog shown as it is: "&" would otherwise mark a shortcut.
QString menuTitle(const QString &title)
{
    // "Rock & Roll" becomes "Rock && Roll", which a menu displays with a single "&".
    return QString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Separators only between items: none leading, trailing or doubled.
void tidySeparators(QMenu *menu)
{
    // Starting as true treats the top of the menu like a separator, so a leading one is removed.
    // For example separator, A, separator, separator, B, separator loses its first and fourth
    // entries here and its final one below, leaving A, separator, B.
    bool previousWasSeparator = true;
    QAction *last = nullptr;
    // actions() returns a list by value, so removing from the menu inside the loop does not
    // disturb the iteration.
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() && previousWasSeparator) {
            menu->removeAction(action);
            continue;
        }
        previousWasSeparator = action->isSeparator();
        last = action;
    }
    if (last && last->isSeparator())
        menu->removeAction(last);
}

} // namespace

// A null loader is replaced by the default one, so loader_ can be used without a check. The
// preheat loader is a plain pointer passed straight on to preheat_, and this class does nothing
// else with it.
PresentationMatrixGridView::PresentationMatrixGridView(QWidget *parent,
                                                       std::shared_ptr<MediaGridThumbnailLoading> loader,
                                                       ThumbnailImageLoader *preheatLoader)
    : QAbstractScrollArea(parent),
      loader_(loader ? std::move(loader) : std::make_shared<DefaultMediaGridThumbnailLoader>()),
      dragStarter_(PresentationReorderDrag::defaultStarter(viewport())), preheat_(preheatLoader)
{
    setObjectName(QStringLiteral("presentations.matrixEditor"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // In a scroll area the drag events arrive through the viewport, so the viewport is the widget
    // that has to accept drops.
    viewport()->setAcceptDrops(true);
    // Without tracking, move events come only while a button is held, which is all that
    // mouseMoveEvent needs to detect a drag.
    viewport()->setMouseTracking(false);
    // The canvas paints every pixel of the viewport itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // No inputs have arrived yet, so this lays out the empty snapshot at the fallback size and
    // gives geometry_ and the scroll bars valid values before the first apply().
    layOut();
}

PresentationMatrixGridView::~PresentationMatrixGridView()
{
    // Loads may still be running when the view goes away. The stop request tells them their result
    // is no longer wanted, and their completion handlers hold only a guarded pointer to the
    // viewport.
    visibleLoadsStop_.request_stop();
    preheat_.cancel();
}

// The order of steps matters: selection and names are compared before they are overwritten, the
// snapshot is rebuilt before the layout that reads its row and column counts, and scrolling comes
// last because the scroll bars clamp to the ranges the layout sets.
void PresentationMatrixGridView::apply(const PresentationEditorInputs &inputs,
                                       const ContentViewCallbacks &callbacks)
{
    callbacks_ = callbacks;
    helperApps_ = inputs.helperApps;
    setAttribute(Qt::WA_TransparentForMouseEvents, !inputs.isInteractive);

    // The window's selection replaces the local one as a whole on each update. A null set pointer
    // is read as an empty set.
    PresentationMatrixSelection selection;
    selection.selectedEntryID = inputs.selectedEntryID;
    selection.selectedEntryIDs =
        inputs.selectedEntryIDs ? *inputs.selectedEntryIDs : std::unordered_set<Uuid>{};
    selection.selectionAnchorEntryID = inputs.selectionAnchorEntryID;
    selection.visibleAnchorEntryID = inputs.visibleAnchorEntryID;
    selection.selectedCatalogItemID = inputs.selectedCatalogItemID;
    selection.selectedCatalogItemIDs =
        inputs.selectedCatalogItemIDs ? *inputs.selectedCatalogItemIDs : std::unordered_set<Uuid>{};
    const bool selectionChanged = selection != selection_;
    selection_ = std::move(selection);

    const bool namesChanged = showsFileNames_ != inputs.showsFileNames;
    showsFileNames_ = inputs.showsFileNames;
    const bool rebuilt = rebuildSnapshotIfNeeded(inputs);
    // File names change the cell geometry but not the snapshot, so they need a new layout without
    // a rebuild. A change of selection alone needs just the repaint below.
    if (rebuilt || namesChanged)
        layOut();
    if (rebuilt || namesChanged || selectionChanged)
        viewport()->update();

    // The window may repeat the same target in several updates before it hears the reset. A target
    // equal to the pending one is skipped, so the grid does not jump back while the user scrolls.
    if (inputs.scrollTargetEntryID && inputs.scrollTargetEntryID != scrollTargetEntryID_) {
        scrollTargetEntryID_ = inputs.scrollTargetEntryID;
        scrollToTarget();
    }
    if (rebuilt)
        scheduleVisibleLoads();
}

// Returns true when a new snapshot was built. The catalog is compared by pointer and revision, not
// by content, so a list changed in place is noticed only if its revision changes too; rows and
// accessible ids are compared by value.
bool PresentationMatrixGridView::rebuildSnapshotIfNeeded(const PresentationEditorInputs &inputs)
{
    static const std::vector<PresentationBrowserItem> noRows;
    const std::vector<PresentationBrowserItem> &rows = inputs.rows ? *inputs.rows : noRows;
    // The fallback of 160 matches the one layOut() uses before anything is built.
    const double thumbnailSize = inputs.thumbnailSize.value_or(160);
    const bool catalogChanged = !catalogItems_ || inputs.catalogItems != built_.catalogSource ||
                                inputs.catalogItemsRevision != built_.catalogRevision;
    // Hover, selection and scroll updates hand the same inputs again: comparing them costs far
    // less than building the snapshot.
    if (built_.built && !catalogChanged && thumbnailSize == built_.thumbnailSize &&
        sameSet(inputs.originalAccessibleItemIDs, built_.originalAccessibleItemIDs) &&
        inputs.slideshowItems == built_.slideshowItems && rows == built_.rows)
        return false;

    if (catalogChanged) {
        // The snapshot's index shares the list, so it is copied once per catalog revision.
        catalogItems_ =
            inputs.catalogItems
                ? std::make_shared<const PresentationMatrixCatalogIndex::Items>(*inputs.catalogItems)
                : std::make_shared<const PresentationMatrixCatalogIndex::Items>();
    }
    // These copies are both the source of the snapshot and the reference for the next comparison.
    // An input that affects the snapshot must be stored here and tested above, or a change to it
    // would leave the old snapshot in place.
    built_.rows = rows;
    built_.slideshowItems = inputs.slideshowItems;
    built_.catalogSource = inputs.catalogItems;
    built_.catalogRevision = inputs.catalogItemsRevision;
    built_.originalAccessibleItemIDs = inputs.originalAccessibleItemIDs;
    built_.thumbnailSize = thumbnailSize;
    built_.built = true;

    static const std::unordered_set<Uuid> noneAccessible;
    snapshot_ = makePresentationMatrixSnapshot(
        built_.rows, catalogCache_.index(catalogItems_, inputs.catalogItemsRevision), built_.slideshowItems,
        inputs.originalAccessibleItemIDs ? *inputs.originalAccessibleItemIDs : noneAccessible, thumbnailSize);
    // Counts real builds only; an update that returned early above leaves it unchanged.
    ++snapshotBuilds_;
    // Requests and counts are derived from the old snapshot. A request is keyed by entry id alone,
    // so one kept across a rebuild could carry an old item or thumbnail size.
    imageRequests_.clear();
    columnCounts_.clear();
    // Entries in columns 0, 0 and 2 give the counts 0:2 and 2:1. Column 1 gets no key and is read
    // as 0 by columnItemCount().
    for (const auto &[id, position] : snapshot_.positionByItemID)
        ++columnCounts_[position.column];
    return true;
}

// Derives the geometry and scroll ranges from the snapshot, the thumbnail size, the file name
// setting and the viewport size, so it has to run again after any of these changes.
void PresentationMatrixGridView::layOut()
{
    geometry_ = PresentationMatrixGeometry::make(built_.built ? built_.thumbnailSize : 160, showsFileNames_,
                                                 snapshot_.rowCount, snapshot_.columnCount);
    const QSize content = geometry_.contentSize();
    const QSize view = viewport()->size();
    // The range is the part of the content that does not fit: 1400 pixels of content in a 1000
    // pixel viewport scrolls from 0 to 400. Content smaller than the viewport gives 0 instead of a
    // negative maximum.
    horizontalScrollBar()->setRange(0, std::max(content.width() - view.width(), 0));
    horizontalScrollBar()->setPageStep(view.width());
    // One step of the scroll bar moves a quarter of a cell.
    horizontalScrollBar()->setSingleStep(static_cast<int>(geometry_.cell.width() / 4));
    verticalScrollBar()->setRange(0, std::max(content.height() - view.height(), 0));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(static_cast<int>(geometry_.cell.height() / 4));
}

// Content coordinates are viewport coordinates plus this offset; the painting, hit testing and
// repaint code all rely on that sign.
QPointF PresentationMatrixGridView::scrollOffset() const
{
    return {double(horizontalScrollBar()->value()), double(verticalScrollBar()->value())};
}

Hit PresentationMatrixGridView::hitAt(QPoint viewportPoint) const
{
    return geometry_.hitTest(viewportPoint, scrollOffset());
}

QRect PresentationMatrixGridView::cellRectInViewport(std::int64_t row, std::int64_t column) const
{
    // toAlignedRect rounds outwards, so a cell from 10.4 to 20.2 becomes 10 to 21 and a repaint of
    // the rectangle leaves no fractional edge behind.
    return geometry_.cellRect(row, column).translated(-scrollOffset()).toAlignedRect();
}

QRect PresentationMatrixGridView::headerRectInViewport(std::int64_t column) const
{
    // The geometry receives the scroll offset itself instead of a later translation, because a
    // header does not move with the rows once the strip is pinned.
    return geometry_.headerRect(column, scrollOffset()).toAlignedRect();
}

std::int64_t PresentationMatrixGridView::columnItemCount(std::int64_t column) const
{
    const auto found = columnCounts_.find(column);
    return found == columnCounts_.end() ? 0 : found->second;
}

// A column counts as selected when each of its entries is selected; entries selected elsewhere do
// not matter. With 3 entries in the column, a selection of 2 fails at the size check without a
// lookup, while a selection of 5 that includes those 3 passes. An empty column is not selected.
bool PresentationMatrixGridView::isColumnSelected(std::int64_t column) const
{
    const std::int64_t count = columnItemCount(column);
    if (count == 0 || std::cmp_less(selection_.selectedEntryIDs.size(), count))
        return false;
    std::int64_t selected = 0;
    for (const Uuid &id : selection_.selectedEntryIDs)
        if (const auto found = snapshot_.positionByItemID.find(id);
            found != snapshot_.positionByItemID.end() && found->second.column == column)
            ++selected;
    return selected == count;
}

// The order is that of orderedItemIDs, not the position in the grid. An id without an entry is
// left out, so an index into this list need not match an index into orderedItemIDs.
std::vector<PresentationBrowserItem> PresentationMatrixGridView::entriesInStoredOrder() const
{
    std::vector<PresentationBrowserItem> entries;
    entries.reserve(snapshot_.orderedItemIDs.size());
    for (const Uuid &id : snapshot_.orderedItemIDs)
        if (const auto found = snapshot_.entriesByID.find(id); found != snapshot_.entriesByID.end())
            entries.push_back(found->second);
    return entries;
}

// Painting

void PresentationMatrixGridView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    paintCanvas(painter, event->rect());
}

// Builds the request and its cache key on first use and keeps them until the next rebuild, so
// repainting does not compose them again. The cell must hold an entry, as it is dereferenced
// without a check. Painting, loading and preheating share this result and so ask for the same
// image.
const PresentationMatrixGridView::ImageRequest &
PresentationMatrixGridView::imageRequestOf(const PresentationMatrixCell &cell) const
{
    const Uuid id = cell.entry->id();
    auto found = imageRequests_.find(id);
    if (found == imageRequests_.end()) {
        const BrowserItem &item = cell.entry->item;
        // A cell without a snapshot of its own allows the fallback to the original file, the same
        // rule as in paintCell().
        const bool fallback = cell.snapshot ? cell.snapshot->allowsOriginalFileFallback : true;
        ThumbnailImageRequest request = thumbnailImageRequest(item, built_.thumbnailSize, fallback,
                                                              thumbnailPrefersOriginalFile(item, fallback));
        QString key = request.sourceCacheKey();
        found = imageRequests_.emplace(id, ImageRequest{std::move(request), std::move(key)}).first;
    }
    return found->second;
}

// Paints one cell at a rectangle already in viewport coordinates. An empty cell gets a
// placeholder; both kinds get the position label, and the drop target's ring goes on last so that
// nothing covers it.
void PresentationMatrixGridView::paintCell(QPainter &painter, const PresentationMatrixCell &cell,
                                           const QRectF &rect)
{
    const QPalette colors = palette();
    if (cell.entry) {
        const PresentationBrowserItem &entry = *cell.entry;
        ThumbnailViewInputs inputs;
        inputs.item = entry.item;
        inputs.isSelected = selection_.selectedEntryIDs.contains(entry.id());
        inputs.isPrimary = selection_.selectedEntryID == entry.id();
        inputs.thumbnailSize = built_.thumbnailSize;
        inputs.allowsOriginalFileFallback = cell.snapshot ? cell.snapshot->allowsOriginalFileFallback : true;
        inputs.showsFileNames = showsFileNames_;
        // The browser's cell painter works from the origin, so the painter is moved to the cell.
        // The restore must come before the label and the ring, which take the untranslated
        // rectangle.
        painter.save();
        painter.translate(rect.topLeft());
        // The browser's own cell, with the image from memory only: painting never decodes.
        ThumbnailView::paintCell(painter, rect.size(), inputs, colors);
        const QRectF block = ThumbnailView::thumbnailRect(inputs);
        // A missing image shows the placeholder for now. loadVisibleImages() asks for it and
        // repaints the viewport when it arrives.
        const ImageRequest &request = imageRequestOf(cell);
        if (const std::optional<QImage> image =
                loader_->cachedImageOfSource(request.request, request.sourceKey, true))
            drawFittedImage(painter, block, *image);
        else
            drawThumbnailPlaceholder(painter, block, entry.item, colors);
        painter.restore();
    } else {
        paintMatrixPlaceholder(painter, rect, colors);
    }
    paintMatrixPositionLabel(painter, rect, cell.position, cell.entry.has_value(), colors);
    if (targetedPosition_ == cell.position)
        paintMatrixTargetRing(painter, rect, colors);
}

// Works on the exposed area only: background first, then the cells that touch the area, then the
// header strip. The background fill is needed because the viewport is marked opaque and Qt does
// not clear it.
void PresentationMatrixGridView::paintCanvas(QPainter &painter, const QRect &area)
{
    const QPalette colors = palette();
    painter.fillRect(area, AppPalette::panel().resolve(colors));
    const QPointF scroll = scrollOffset();
    const double stripTop = PresentationMatrixGeometry::stripTop(scroll.y());
    const double stripBottom = stripTop + PresentationMatrixGeometry::stripHeight();
    const auto [firstColumn, endColumn] = geometry_.columnsIn(scroll.x() + area.left(), area.width());
    // Only the rows reaching below the strip and into the area are drawn.
    const double visibleTop = std::max<double>(area.top(), stripBottom);
    // QRect::bottom() is the last row of pixels inside, hence the added 1. For an area from 0 with
    // height 100, bottom() is 99; with the strip ending at 40 the height searched is 99 + 1 - 40 =
    // 60.
    const auto [firstRow, endRow] = geometry_.rowsIn(scroll.y() + visibleTop, area.bottom() + 1 - visibleTop);
    for (std::int64_t row = firstRow; row < endRow; ++row)
        for (std::int64_t column = firstColumn; column < endColumn; ++column)
            paintCell(painter, snapshot_.cellAt(row, column),
                      geometry_.cellRect(row, column).translated(-scroll));

    const QRectF strip(0, stripTop, viewport()->width(), PresentationMatrixGeometry::stripHeight());
    if (!strip.intersects(area))
        return;
    // Drawn last and opaque, so rows scrolled beneath it pass under it.
    paintMatrixHeaderStrip(painter, strip, colors);
    // The headers use the column range found for the cells, so both halves of a column are drawn
    // in the same pass.
    for (std::int64_t column = firstColumn; column < endColumn; ++column) {
        const PresentationMatrixHeaderLook look{column, columnItemCount(column), isColumnSelected(column),
                                                targetedAppendColumn_ == column};
        paintMatrixColumnHeader(painter, geometry_.headerRect(column, scroll), look, colors);
    }
}

// Scrolling and images

void PresentationMatrixGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The scroll ranges and page steps depend on the viewport size, and a larger viewport may show
    // cells whose images were not requested yet.
    layOut();
    scheduleVisibleLoads();
}

void PresentationMatrixGridView::scrollContentsBy(int, int)
{
    // The pinned strip stays while the rows move, so the whole viewport is painted again.
    viewport()->update();
    scheduleVisibleLoads();
}

// Queues one pass that loads, then preheats, then emits visibleAreaSettled(). Because it runs from
// the event loop, it reads the scroll position and snapshot current at that moment, not those of
// the call that queued it.
void PresentationMatrixGridView::scheduleVisibleLoads()
{
    // Scrolling comes in bursts: one queued pass serves them all.
    if (visibleLoadsPending_)
        return;
    visibleLoadsPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so that a scroll or rebuild caused by the pass can queue
            // another one instead of being swallowed.
            visibleLoadsPending_ = false;
            loadVisibleImages();
            schedulePreheat();
            Q_EMIT visibleAreaSettled();
        },
        Qt::QueuedConnection);
}

// Rows hidden entirely behind the header strip are not counted: the search starts at the strip's
// lower edge and covers only the height left below it.
std::pair<std::int64_t, std::int64_t> PresentationMatrixGridView::visibleRows() const
{
    const QPointF scroll = scrollOffset();
    const double top =
        PresentationMatrixGeometry::stripTop(scroll.y()) + PresentationMatrixGeometry::stripHeight();
    return geometry_.rowsIn(scroll.y() + top, viewport()->height() - top);
}

std::pair<std::int64_t, std::int64_t> PresentationMatrixGridView::visibleColumns() const
{
    return geometry_.columnsIn(scrollOffset().x(), viewport()->width());
}

// Starts a fresh round of loads for the cells on screen and withdraws the previous one. A cell
// that stayed visible but has no cached image yet is simply requested again.
void PresentationMatrixGridView::loadVisibleImages()
{
    visibleLoadsStop_.request_stop();
    // A stop source cannot be reset once stopped, so the new round needs its own; with the old one
    // its loads would begin already cancelled.
    visibleLoadsStop_ = std::stop_source();
    const auto [firstRow, endRow] = visibleRows();
    const auto [firstColumn, endColumn] = visibleColumns();
    // A load can finish after the view is destroyed. The guarded pointer then reads as null and
    // the handler does nothing.
    const QPointer<QWidget> canvas = viewport();
    for (std::int64_t row = firstRow; row < endRow; ++row)
        for (std::int64_t column = firstColumn; column < endColumn; ++column) {
            const PresentationMatrixCell &cell = snapshot_.cellAt(row, column);
            if (!cell.entry)
                continue;
            const ImageRequest &request = imageRequestOf(cell);
            if (loader_->cachedImageOfSource(request.request, request.sourceKey, false))
                continue;
            loader_->loadImage(request.request, ThumbnailImageLoadPriority::grid,
                               visibleLoadsStop_.get_token(), [canvas](std::optional<QImage> image) {
                                   // The handler does not remember a cell, since scrolling may
                                   // have moved it by now. It repaints the viewport, and
                                   // paintCell() finds the image in the cache.
                                   if (image && canvas)
                                       canvas->update();
                               });
        }
}

// Describes the visible rows, the total rows and the number of visible columns, so positions in
// the window number the cells of the visible columns only. preheatCell() has to use the same
// numbering.
PresentationPreheatWindow PresentationMatrixGridView::preheatWindow() const
{
    const auto [firstRow, endRow] = visibleRows();
    const auto [firstColumn, endColumn] = visibleColumns();
    return matrixPreheatWindow(static_cast<int>(firstRow), static_cast<int>(endRow),
                               static_cast<int>(snapshot_.rowCount), static_cast<int>(endColumn - firstColumn));
}

// Turns a preheat position back into a cell. With columns 2 to 5 visible there are 4 per row, so
// position 9 is row 9 / 4 = 2 and column 2 + 9 % 4 = 3. Returns null outside the snapshot.
const PresentationMatrixCell *PresentationMatrixGridView::preheatCell(int position) const
{
    const auto [firstColumn, endColumn] = visibleColumns();
    // At least 1, so that an empty grid or a viewport without columns does not divide by zero.
    const std::int64_t columns = std::max<std::int64_t>(endColumn - firstColumn, 1);
    const std::int64_t row = position / columns;
    const std::int64_t column = firstColumn + position % columns;
    if (position < 0 || row >= snapshot_.rowCount || column >= snapshot_.columnCount)
        return nullptr;
    return &snapshot_.cellAt(row, column);
}

void PresentationMatrixGridView::schedulePreheat()
{
    // Positions are resolved when preheat_ asks for them, against the snapshot and scroll position
    // of that moment. Empty cells and positions past the end yield no request. The function
    // captures this, which is why the destructor cancels preheat_.
    preheat_.schedule(preheatWindow(), [this](int position) -> std::optional<ThumbnailImageRequest> {
        const PresentationMatrixCell *cell = preheatCell(position);
        if (!cell || !cell->entry)
            return std::nullopt;
        return imageRequestOf(*cell).request;
    });
}

void PresentationMatrixGridView::scrollToCell(std::int64_t row, std::int64_t column)
{
    const QRectF cell = geometry_.cellRect(row, column);
    const double below = PresentationMatrixGeometry::padding + PresentationMatrixGeometry::stripHeight();
    // Centred in the part of the viewport the strip leaves free.
    const double free = viewport()->height() - below;
    // The scroll bars clamp the value, so a cell near an edge ends up as close to the centre as
    // the content allows.
    horizontalScrollBar()->setValue(
        static_cast<int>(std::lround(cell.center().x() - viewport()->width() / 2.0)));
    // With a 600 pixel viewport and 60 pixels taken at the top, 540 are free. A cell centred at
    // 1000 scrolls to 1000 - 60 - 270 = 670 and appears at 330, midway between 60 and 600.
    verticalScrollBar()->setValue(static_cast<int>(std::lround(cell.center().y() - below - free / 2.0)));
}

// Scrolls at once but tells the window later, since this runs inside apply() and a direct callback
// could re-enter it half way.
void PresentationMatrixGridView::scrollToTarget()
{
    const std::optional<Uuid> target = scrollTargetEntryID_;
    if (!target)
        return;
    if (const auto found = snapshot_.positionByItemID.find(*target);
        found != snapshot_.positionByItemID.end())
        scrollToCell(found->second.row, found->second.column);
    // Found or not, the request is answered; the window hears it once the update is over.
    QMetaObject::invokeMethod(
        this,
        [this, target] {
            // A newer target may have arrived while this was queued. It has its own queued answer,
            // so this one must not clear it.
            if (scrollTargetEntryID_ != target)
                return;
            // Cleared before the callback, because the window may answer with another apply(),
            // which compares its target with this value. The callback is copied first, as that
            // update also replaces callbacks_.
            scrollTargetEntryID_.reset();
            const auto reset = callbacks_.setScrollTargetEntryID;
            if (reset)
                reset(std::nullopt);
        },
        Qt::QueuedConnection);
}

// Takes the first filled cell in the snapshot's own order, whatever the scroll position is. With
// no entries it reports an empty value, so the window does not keep an old anchor.
void PresentationMatrixGridView::markFirstEntryVisible()
{
    std::optional<Uuid> first;
    for (const PresentationMatrixCell &cell : snapshot_.cells)
        if (cell.entry) {
            first = cell.entry->id();
            break;
        }
    selection_.visibleAnchorEntryID = first;
    const auto report = callbacks_.setVisibleAnchorEntryID;
    if (report)
        report(first);
}

void PresentationMatrixGridView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    markFirstEntryVisible();
    scheduleVisibleLoads();
}

void PresentationMatrixGridView::hideEvent(QHideEvent *event)
{
    QAbstractScrollArea::hideEvent(event);
    // Closed or covered: nothing more is loaded for the canvas, and shown again it preheats afresh.
    visibleLoadsStop_.request_stop();
    preheat_.cancel();
    // A click still waiting for a possible double click must not change the selection once the
    // grid is hidden.
    deferredClick_.cancel();
}

void PresentationMatrixGridView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        viewport()->update();
}

// Commands and selection

PresentationMatrixCommands::Actions PresentationMatrixGridView::commandActions()
{
    // Copies: the window may hand new callbacks while one of these runs.
    PresentationMatrixCommands::Actions actions;
    // Removing an empty list of ids does not reach the window.
    actions.onRemoveItemsFromSlideshow =
        [remove = callbacks_.onRemoveItemsFromSlideshow](const std::vector<Uuid> &ids) {
            if (remove && !ids.empty())
                remove(ContentViewCallbacks::IDs(ids.begin(), ids.end()));
        };
    // Without a commit callback the result is false, so a command sees the layout as not
    // committed.
    actions.onCommitLayout = [commit =
                                  callbacks_.onCommitLayout](const std::vector<SavedSlideshowItem> &layout) {
        return commit && commit(layout);
    };
    actions.onOpenPreview = [open = callbacks_.onOpenPreview](const BrowserItem &item) {
        if (open)
            open(item);
    };
    return actions;
}

// The single way in for commands that may change the selection. It remembers the selection, lets
// the command work on the current snapshot and selection, then reports what differs. The window's
// callbacks can run inside the command, so references into snapshot_ taken before it may no longer
// be valid afterwards.
void PresentationMatrixGridView::runCommand(const std::function<void(PresentationMatrixCommands &)> &command)
{
    const PresentationMatrixSelection before = selection_;
    const PresentationMatrixCommands::Actions actions = commandActions();
    PresentationMatrixCommands commands(snapshot_, selection_, actions);
    command(commands);
    pushSelection(before);
}

// Reports only the parts that differ from the selection before the command, and does nothing when
// none does. The sets go out before the single ids that belong to them.
void PresentationMatrixGridView::pushSelection(const PresentationMatrixSelection &before)
{
    if (selection_ == before)
        return;
    viewport()->update();
    // The window answers each write with an update, which hands the selection back; the copy
    // keeps what is written here whatever that update does.
    const PresentationMatrixSelection now = selection_;
    // The callbacks are copied for the same reason: the first one called may lead to an apply()
    // that replaces callbacks_ while the later ones are still to be called.
    const ContentViewCallbacks cb = callbacks_;
    if (now.selectedEntryIDs != before.selectedEntryIDs && cb.setSelectedEntryIDs)
        cb.setSelectedEntryIDs(now.selectedEntryIDs);
    if (now.selectedEntryID != before.selectedEntryID && cb.setSelectedEntryID)
        cb.setSelectedEntryID(now.selectedEntryID);
    if (now.selectionAnchorEntryID != before.selectionAnchorEntryID && cb.setSelectionAnchorEntryID)
        cb.setSelectionAnchorEntryID(now.selectionAnchorEntryID);
    if (now.visibleAnchorEntryID != before.visibleAnchorEntryID && cb.setVisibleAnchorEntryID)
        cb.setVisibleAnchorEntryID(now.visibleAnchorEntryID);
    if (now.selectedCatalogItemIDs != before.selectedCatalogItemIDs && cb.setSelectedItemIDs)
        cb.setSelectedItemIDs(now.selectedCatalogItemIDs);
    if (now.selectedCatalogItemID != before.selectedCatalogItemID && cb.setSelectedItemID)
        cb.setSelectedItemID(now.selectedCatalogItemID);
}

void PresentationMatrixGridView::clickCell(PresentationMatrixPosition position,
                                           Qt::KeyboardModifiers modifiers)
{
    // A deferred click lands after the window may have changed the grid: it acts on the cell
    // at that place now, if there still is one.
    if (position.row < 0 || position.column < 0 || position.row >= snapshot_.rowCount ||
        position.column >= snapshot_.columnCount)
        return;
    // Runs the click as a command, so its selection changes are pushed to the window like those of
    // the keyboard and the menus.
    runCommand([&](PresentationMatrixCommands &commands) {
        // A copy: the commit inside may hand the canvas a new snapshot.
        const PresentationMatrixCell cell = snapshot_.cellAt(position.row, position.column);
        dispatchMatrixCellClick(commands, cell, modifiers);
    });
}

// Only a left press is remembered, and it selects nothing yet: it may become a drag, in which case
// the selection has to stay as it was.
void PresentationMatrixGridView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    pressPoint_ = event->position().toPoint();
    pressHit_ = hitAt(*pressPoint_);
    event->accept();
}

// Turns a press into a drag once the pointer has moved far enough. With a start distance of 10, a
// move of 6 right and 5 down counts as 11 and starts it; 5 and 4 count as 9 and do not.
void PresentationMatrixGridView::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressPoint_ || !event->buttons().testFlag(Qt::LeftButton))
        return;
    if ((event->position().toPoint() - *pressPoint_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Forgetting the press makes the drag start only once and keeps the release that follows from
    // counting as a click. The drag starts from the cell that was pressed, not the one now under
    // the pointer.
    pressPoint_.reset();
    startDragAt(pressHit_);
}

void PresentationMatrixGridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressPoint_) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    pressPoint_.reset();
    const Hit hit = hitAt(event->position().toPoint());
    // The release of a double click's second press has acted already.
    if (std::exchange(releaseAfterDoubleClick_, false) || hit != pressHit_)
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (hit.kind == Hit::Kind::cell) {
        const PresentationMatrixPosition position{hit.row, hit.column};
        // Only a filled cell has a double click action, so filled cells pass false here, while
        // empty cells and headers pass true.
        const bool filled = snapshot_.cellAt(hit.row, hit.column).entry.has_value();
        deferredClick_.click(!filled, [this, position, modifiers] { clickCell(position, modifiers); });
    } else if (hit.kind == Hit::Kind::header) {
        const std::int64_t column = hit.column;
        deferredClick_.click(true, [this, column] {
            // The action may run later, when a rebuild has left fewer columns, so the column is
            // checked against the snapshot of that moment.
            if (column < snapshot_.columnCount)
                runCommand([column](PresentationMatrixCommands &commands) {
                    commands.handleColumnHeaderTap(column);
                });
        });
    }
}

void PresentationMatrixGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    releaseAfterDoubleClick_ = true;
    pressPoint_.reset();
    const Hit hit = hitAt(event->position().toPoint());
    if (hit.kind == Hit::Kind::cell && snapshot_.cellAt(hit.row, hit.column).entry) {
        const PresentationMatrixPosition position{hit.row, hit.column};
        // The position is captured, not the cell, so the entry is read from the snapshot when the
        // action runs.
        deferredClick_.doubleClick([this, position] {
            runCommand([&](PresentationMatrixCommands &commands) {
                const PresentationMatrixCell cell = snapshot_.cellAt(position.row, position.column);
                commands.handleCellDoubleClick(cell);
            });
        });
        return;
    }
    // On an empty cell or a header a double click changes nothing: it only drops the click
    // still waiting.
    deferredClick_.doubleClick({});
}

// Moves the primary selection by one step in the given direction, or extends the selection to the
// new cell. From row 2 with a step of one row down, an empty row 3 is passed over and a filled row
// 4 in the same column becomes the target. If the edge is reached first, nothing changes.
void PresentationMatrixGridView::moveSelectionBy(int rows, int columns, bool extend)
{
    std::optional<PresentationMatrixPosition> from;
    if (selection_.selectedEntryID)
        if (const auto found = snapshot_.positionByItemID.find(*selection_.selectedEntryID);
            found != snapshot_.positionByItemID.end())
            from = found->second;
    const PresentationMatrixCell *target = nullptr;
    // With no primary entry, or one that is not in the grid, an arrow in either direction starts
    // at the first filled cell.
    if (!from) {
        for (const PresentationMatrixCell &cell : snapshot_.cells)
            if (cell.entry) {
                target = &cell;
                break;
            }
    } else {
        // The nearest filled cell that way; empty cells are passed over.
        for (PresentationMatrixPosition at{from->row + rows, from->column + columns};
             at.row >= 0 && at.column >= 0 && at.row < snapshot_.rowCount &&
             at.column < snapshot_.columnCount;
             at = {at.row + rows, at.column + columns})
            if (snapshot_.cellAt(at.row, at.column).entry) {
                target = &snapshot_.cellAt(at.row, at.column);
                break;
            }
    }
    if (!target)
        return;
    // Copied because the command may lead to a new snapshot, which would leave the target pointer
    // dangling while the cell is still needed for scrolling.
    const PresentationMatrixCell cell = *target;
    runCommand([&](PresentationMatrixCommands &commands) {
        if (extend)
            commands.extendSelectionToEntry(*cell.entry);
        else
            commands.handleCellClick(cell);
    });
    // Scrolls only when part of the cell lies outside the viewport or under the header strip. A
    // cell fully in view stays where it is, so stepping through visible cells does not move the
    // grid.
    const QRect rect = cellRectInViewport(cell.position.row, cell.position.column);
    const int top = static_cast<int>(PresentationMatrixGeometry::stripTop(scrollOffset().y()) +
                                     PresentationMatrixGeometry::stripHeight());
    if (rect.top() < top || rect.bottom() > viewport()->height() || rect.left() < 0 ||
        rect.right() > viewport()->width())
        scrollToCell(cell.position.row, cell.position.column);
}

void PresentationMatrixGridView::keyPressEvent(QKeyEvent *event)
{
    // The arrows step by row and column; Shift extends the rectangle from the anchor.
    constexpr struct {
        int key;
        int rows;
        int columns;
    } arrows[] = {{Qt::Key_Left, 0, -1}, {Qt::Key_Right, 0, 1}, {Qt::Key_Up, -1, 0}, {Qt::Key_Down, 1, 0}};
    for (const auto &arrow : arrows)
        if (event->key() == arrow.key) {
            // Arrow keys are used up here even when there is nowhere to go. Passed on, they would
            // make the base class scroll the area instead.
            moveSelectionBy(arrow.rows, arrow.columns, event->modifiers().testFlag(Qt::ShiftModifier));
            return;
        }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter does the same as a double click on the primary entry. If there is none in the
        // grid, the key goes on to the base class.
        if (selection_.selectedEntryID)
            if (const auto found = snapshot_.positionByItemID.find(*selection_.selectedEntryID);
                found != snapshot_.positionByItemID.end()) {
                const PresentationMatrixPosition at = found->second;
                runCommand([&](PresentationMatrixCommands &commands) {
                    const PresentationMatrixCell cell = snapshot_.cellAt(at.row, at.column);
                    commands.handleCellDoubleClick(cell);
                });
                return;
            }
        break;
    case Qt::Key_Escape:
        // Escape is taken only while something is selected; otherwise it passes on, so that a
        // parent can still react to it.
        if (!selection_.selectedEntryIDs.empty()) {
            runCommand([](PresentationMatrixCommands &commands) { commands.clearSelection(); });
            return;
        }
        break;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// Only tooltips are handled here. Headers show text based on their entry count, filled cells the
// title and empty cells their position label. Handled tooltip requests return true so the base
// class does not process them again.
bool PresentationMatrixGridView::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const Hit hit = hitAt(help->pos());
    QString text;
    QRect area;
    if (hit.kind == Hit::Kind::header) {
        text = matrixColumnHeaderToolTip(columnItemCount(hit.column));
        area = headerRectInViewport(hit.column);
    } else if (hit.kind == Hit::Kind::cell) {
        const PresentationMatrixCell &cell = snapshot_.cellAt(hit.row, hit.column);
        area = cellRectInViewport(hit.row, hit.column);
        text = cell.entry ? cell.entry->item.title : matrixPositionLabel(cell.position);
    }
    // Covers points outside the cells and headers as well as entries with an empty title; a
    // tooltip left from the previous cell is hidden.
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Qt::mightBeRichText would read a title with markup as markup; plain text is escaped.
    QToolTip::showText(help->globalPos(), text.toHtmlEscaped(), viewport(), area);
    return true;
}

// Menus

void PresentationMatrixGridView::addMatrixItems(QMenu *menu,
                                                const std::vector<PresentationMatrixMenuItem> &items,
                                                PresentationMatrixPosition place)
{
    // The selection and the place are fixed now; the command runs on the snapshot current then.
    const std::vector<Uuid> selected = snapshot_.inStoredOrder(selection_.selectedEntryIDs);
    for (const PresentationMatrixMenuItem &item : items) {
        if (item.command == PresentationMatrixMenuCommand::separator) {
            menu->addSeparator();
            continue;
        }
        const PresentationMatrixMenuCommand command = item.command;
        // The guarded pointer covers a menu that outlives the grid: choosing an item then does
        // nothing.
        addMenuCommand(menu, menuTitle(item.title), [owner = QPointer(this), command, selected, place] {
            if (owner)
                owner->runCommand(
                    [&](PresentationMatrixCommands &commands) { commands.run(command, selected, place); });
        });
    }
}

QMenu *PresentationMatrixGridView::headerMenu(std::int64_t column, QWidget *parent)
{
    const std::vector<PresentationMatrixMenuItem> items =
        matrixColumnHeaderMenu(snapshot_, snapshot_.inStoredOrder(selection_.selectedEntryIDs), column);
    // A null result means there is no menu to show, and no QMenu has been created at that point.
    if (items.empty())
        return nullptr;
    auto *menu = new QMenu(parent);
    // A header stands for a column without a row, so row 0 fills the place passed to the commands.
    addMatrixItems(menu, items, {0, column});
    return menu;
}

// Joins the matrix's own arrange items with the usual entry menu in one QMenu. An empty cell gets
// only the arrange items. Returns null if nothing is left after tidying, so the caller needs to
// check.
QMenu *PresentationMatrixGridView::cellMenu(const PresentationMatrixCell &cell, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    addMatrixItems(
        menu, matrixCellArrangeMenu(snapshot_, snapshot_.inStoredOrder(selection_.selectedEntryIDs), cell),
        cell.position);
    if (cell.entry) {
        // The grid's entry commands over the entries in stored order, so that a selection acts
        // in that order; without a way to select, opening the menu leaves the selection alone.
        auto entries = std::make_shared<const std::vector<PresentationBrowserItem>>(entriesInStoredOrder());
        // The entry menu identifies its entry by index, so the cell's id is looked up in the very
        // list that is handed over.
        const auto at = std::ranges::find_if(
            *entries, [&](const PresentationBrowserItem &entry) { return entry.id() == cell.entry->id(); });
        PresentationEntryMenuSource source;
        source.owner = this;
        // Reads the entries afresh each time the menu asks, so changes made while it is open are
        // seen. If the grid is gone, the list captured at opening is used.
        source.entries = [owner = QPointer(this), entries] {
            return owner ? std::make_shared<const std::vector<PresentationBrowserItem>>(
                               owner->entriesInStoredOrder())
                         : entries;
        };
        source.selectedEntryIDs = [selected = selection_.selectedEntryIDs] { return selected; };
        source.showsFileNames = showsFileNames_;
        source.helperApps = helperApps_;
        source.helperEntries = helperEntries_;
        source.callbacks = callbacks_;
        // Cleared on the copy only, so callbacks_ keeps its own handler.
        source.callbacks.onMoveEntries = {};
        if (QMenu *section =
                makePresentationEntryMenu(static_cast<int>(at - entries->begin()), source, menu)) {
            // A matrix has no linear order to move in: the section goes on without its moves.
            for (QAction *action : section->actions()) {
                // A move is recognised by its text, so this works only while the entry menu labels
                // its moves with orderMoveTitle().
                const bool isMove =
                    std::ranges::any_of(allPresentationOrderMoves, [&](PresentationOrderMove move) {
                        return action->text() == orderMoveTitle(move);
                    });
                if (!isMove)
                    menu->addAction(action);
            }
        }
    }
    // Dropping the moves can leave separators next to each other or at an end, so tidying has to
    // come after the items are merged. Only then does the emptiness check mean anything.
    tidySeparators(menu);
    if (menu->actions().isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

QMenu *PresentationMatrixGridView::menuAt(QPoint viewportPoint, QWidget *parent)
{
    const Hit hit = hitAt(viewportPoint);
    if (hit.kind == Hit::Kind::header)
        return headerMenu(hit.column, parent);
    if (hit.kind == Hit::Kind::cell)
        return cellMenu(snapshot_.cellAt(hit.row, hit.column), parent);
    return nullptr;
}

void PresentationMatrixGridView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = menuAt(event->pos(), this);
    if (!menu) {
        event->ignore();
        return;
    }
    // popup() returns while the menu is still open, so the menu deletes itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// Dragging out

void PresentationMatrixGridView::startDragAt(Hit hit)
{
    std::vector<Uuid> ids;
    QString title;
    bool isColumn = false;
    // The hit comes from the press, and the snapshot may have become smaller before the pointer
    // moved far enough, so the position is checked again.
    if (hit.kind == Hit::Kind::cell && hit.row < snapshot_.rowCount && hit.column < snapshot_.columnCount) {
        const PresentationMatrixCell &cell = snapshot_.cellAt(hit.row, hit.column);
        if (!cell.entry)
            return;
        // A selected cell drags the whole selection; another cell drags itself and leaves the
        // selection as it is.
        ids = selection_.selectedEntryIDs.contains(cell.entry->id())
                  ? snapshot_.inStoredOrder(selection_.selectedEntryIDs)
                  : std::vector<Uuid>{cell.entry->id()};
        title = cell.entry->item.title;
    } else if (hit.kind == Hit::Kind::header) {
        // A header drags the entries of its column whatever is selected. An empty column yields no
        // ids and no drag.
        ids = matrixEntryIDsInColumn(snapshot_, hit.column);
        title = matrixColumnDragName(hit.column);
        isColumn = true;
    }
    if (ids.empty() || !dragStarter_)
        return;
    LazyMimeData *data = makePresentationDragData(entriesInStoredOrder(), ids);
    // The reorder data is written with the column kind, which lets the drop side tell a dragged
    // column from a group of single entries even when the ids are the same.
    if (isColumn)
        data->setBytes(presentationReorderMimeType(),
                       encodeMatrixDragPayload(ids, PresentationMatrixDragKind::column).toUtf8());
    const QPixmap preview =
        makeMatrixDragPreview(title, std::max<std::int64_t>(std::ssize(ids), 1), geometry_.dragPreviewWidth(),
                              palette(), devicePixelRatioF());
    // Everything the drag carries was captured above; the starter may return only at its end.
    const PresentationReorderDrag::Starter starter = dragStarter_;
    starter(data, preview, Qt::MoveAction | Qt::CopyAction);
}

// Dropping in

void PresentationMatrixGridView::updateHit(Hit hit)
{
    if (hit.kind == Hit::Kind::cell)
        viewport()->update(cellRectInViewport(hit.row, hit.column).adjusted(-2, -2, 2, 2));
    else if (hit.kind == Hit::Kind::header)
        viewport()->update(headerRectInViewport(hit.column).adjusted(-2, -2, 2, 2));
}

// Marks the cell or header under a drag; one of the two is set at most. Moving from a cell to a
// header clears the position and sets the column in the same call, and a hit of kind none clears
// both.
void PresentationMatrixGridView::setTarget(Hit hit)
{
    const std::optional<PresentationMatrixPosition> position =
        hit.kind == Hit::Kind::cell ? std::optional(PresentationMatrixPosition{hit.row, hit.column})
                                    : std::nullopt;
    const std::optional<std::int64_t> column =
        hit.kind == Hit::Kind::header ? std::optional(hit.column) : std::nullopt;
    // Only the cells and headers whose ring changes are painted again.
    if (position != targetedPosition_) {
        // The old place is repainted before the value is overwritten, since its position is not
        // known afterwards and its ring would remain on screen.
        if (targetedPosition_)
            updateHit({Hit::Kind::cell, targetedPosition_->row, targetedPosition_->column});
        targetedPosition_ = position;
        updateHit(hit);
    }
    if (column != targetedAppendColumn_) {
        if (targetedAppendColumn_)
            updateHit({Hit::Kind::header, 0, *targetedAppendColumn_});
        targetedAppendColumn_ = column;
        updateHit(hit);
    }
}

void PresentationMatrixGridView::dragEnterEvent(QDragEnterEvent *event)
{
    // Read once per drag: moving over the cells only hit-tests.
    hovered_ = {};
    hovered_.payload = readMatrixDragPayload(event->mimeData());
    // The application's own payload takes precedence: files are considered only when there is
    // none.
    hovered_.hasFiles = !hovered_.payload && hasFileDropTypes(event->mimeData());
    hovered_.action = matrixDropAction(snapshot_, hovered_.payload, hovered_.hasFiles);
    // A drag is refused when the grid has no use for it or the source does not offer the action
    // the grid needs. hovered_ is emptied, so later move events find IgnoreAction and mark
    // nothing.
    if (hovered_.action == Qt::IgnoreAction || !event->possibleActions().testFlag(hovered_.action)) {
        hovered_ = {};
        event->ignore();
        return;
    }
    event->setDropAction(hovered_.action);
    event->accept();
}

void PresentationMatrixGridView::dragMoveEvent(QDragMoveEvent *event)
{
    // A refused drag counts as hitting nothing, which also removes a ring left from before.
    // Outside the cells and headers the move is ignored, but hovered_ stays, so moving back onto a
    // cell is accepted again.
    const Hit hit = hovered_.action == Qt::IgnoreAction ? Hit{} : hitAt(event->position().toPoint());
    setTarget(hit);
    if (hit.kind == Hit::Kind::none) {
        event->ignore();
        return;
    }
    event->setDropAction(hovered_.action);
    event->accept();
}

void PresentationMatrixGridView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setTarget({});
    hovered_ = {};
    event->accept();
}

void PresentationMatrixGridView::dropEvent(QDropEvent *event)
{
    const Hit hit = hitAt(event->position().toPoint());
    // The drag state and the ring are cleared before the command runs, so an update from the
    // window during the drop already paints the grid without a target.
    const HoveredDrag drag = std::exchange(hovered_, {});
    setTarget({});
    std::optional<PresentationMatrixDragPayload> payload = drag.payload;
    if (!payload && drag.hasFiles) {
        // Dropped files are looked up by path among the catalog's items; none is opened.
        std::vector<Uuid> ids = matrixItemIDsForFileURLs(snapshot_, readDroppedFileURLs(event->mimeData()));
        // If none of the files belongs to the catalog, the payload stays empty and the drop is
        // ignored below.
        if (!ids.empty())
            payload = PresentationMatrixDragPayload{PresentationMatrixDragKind::items, std::move(ids),
                                                    PresentationMatrixDragSource::browserItems};
    }
    bool accepted = false;
    if (payload && drag.action != Qt::IgnoreAction && hit.kind != Hit::Kind::none) {
        const PresentationMatrixDragPayload dropped = *payload;
        // The command runs synchronously inside runCommand(), so accepted is set by the time it is
        // read below.
        runCommand([&](PresentationMatrixCommands &commands) {
            if (hit.kind == Hit::Kind::cell) {
                const PresentationMatrixCell cell = snapshot_.cellAt(hit.row, hit.column);
                accepted = commands.dropOnCell(cell, dropped);
            } else {
                accepted = commands.dropOnColumnHeader(hit.column, dropped);
            }
        });
    }
    // A drop the command turned down is reported as ignored, so the source does not take it for a
    // completed move or copy.
    if (!accepted) {
        event->ignore();
        return;
    }
    event->setDropAction(drag.action);
    event->accept();
}

// The editor region

PresentationMatrixEditorView::PresentationMatrixEditorView(QWidget *parent,
                                                           std::shared_ptr<MediaGridThumbnailLoading> loader,
                                                           ThumbnailImageLoader *preheatLoader)
    : PresentationEditorView(parent),
      grid_(new PresentationMatrixGridView(this, std::move(loader), preheatLoader))
{
    // The grid is created with this view as its parent, so Qt deletes it together with the view,
    // and the layout lets it fill the region without margins.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
}

void PresentationMatrixEditorView::apply(const PresentationEditorInputs &inputs,
                                         const ContentViewCallbacks &callbacks)
{
    // The grid keeps the state itself; this view only passes the update through.
    grid_->apply(inputs, callbacks);
}

} // namespace pondlark
