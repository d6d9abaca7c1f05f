/*
 * Lays out catalog items as equal-height rows of thumbnail cells inside a scroll area, creating
 * widgets only for rows near the viewport and recycling those that fall outside it. New inputs,
 * resizes and scrolls end in relayout, which sets the scroll range, matches cells to the needed
 * item indices, positions them and then calls reportRows. That step passes on the visible anchor,
 * posts thumbnail demand and warms nearby rows, skipping the work when nothing has changed since
 * the last report. Cells ignore the mouse, so the view maps points to indices by arithmetic and
 * decides between click, drag, double-click and menu itself. Row geometry, hit testing and cell
 * placement share the same padding, spacing and row height, and must change together.
 */
#include "grid/LegacyMediaGridView.h"

#include "appearance/AppPalette.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "grid/BrowserRowViewSupport.h"
#include "preview/ThumbnailView.h"
#include "thumbnails/ThumbnailImageLoader.h"
#include "window/BrowserEmptyStateView.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

// Manhattan distance in pixels: 2 across and 1 down gives 3 and still counts as a click, while 2
// and 2 gives 4 and starts a drag.
constexpr int dragDistance = 4;

} // namespace

// Null collaborators fall back to the shared loader and priority object. The fresh owner id keeps
// this view's demand apart from that of other views posting to the same object.
LegacyMediaGridView::LegacyMediaGridView(QWidget *parent, ThumbnailImageLoader *loader,
                                         ThumbnailViewportPriority *viewport, Clock clock)
    : QAbstractScrollArea(parent), loader_(loader ? loader : &ThumbnailImageLoader::shared()),
      viewport_(viewport ? viewport : &ThumbnailViewportPriority::shared()),
      throttle_(VisibleAnchorThrottle::defaultInterval, std::move(clock)), owner_(QUuid::createUuid()),
      preheater_(loader_),
      emptyState_(new BrowserEmptyStateView(QStringLiteral("No Images"), QStringLiteral("photo.on.rectangle"),
                                            QStringLiteral("Open a catalog or import media from the File menu."),
                                            QAbstractScrollArea::viewport()))
{
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(40);
    dragStarter_ = BrowserRowViews::defaultDragStarter(this);
    // Gives the view its scroll range, empty state and first report before setInputs is ever
    // called.
    relayout(true);
}

LegacyMediaGridView::~LegacyMediaGridView()
{
    // The demand is held by the priority object under this view's owner id, so it has to be
    // removed before the view goes.
    withdrawViewportDemand();
}

// Built anew from the current inputs and viewport width at each call, so there is no cached copy
// to invalidate when either changes.
MediaGridMetrics LegacyMediaGridView::metrics() const
{
    MediaGridMetrics metrics;
    metrics.thumbnailSize = inputs_.state.thumbnailSize;
    metrics.showsFileNames = inputs_.state.showsFileNames;
    metrics.metadataFieldCount = static_cast<std::int64_t>(inputs_.state.visibleMetadataFields.size());
    metrics.itemCount = inputs_.state.itemsInput.count();
    // A scroll bar that takes room is already outside the viewport.
    metrics.availableWidth = viewport()->width();
    return metrics;
}

std::int64_t LegacyMediaGridView::columnCount() const
{
    // At least one column, because the row counts, index / c and index % c elsewhere divide by
    // this value.
    return std::max<std::int64_t>(1, metrics().columnCount());
}

double LegacyMediaGridView::rowHeight() const
{
    return ThumbnailView::tallestHeight(inputs_.state.thumbnailSize, inputs_.state.showsFileNames,
                                        inputs_.state.visibleMetadataFields.size());
}

double LegacyMediaGridView::rowTop(std::int64_t row) const
{
    return inputs_.gridPadding + static_cast<double>(row) * (rowHeight() + inputs_.gridSpacing);
}

double LegacyMediaGridView::contentHeight() const
{
    // With 10 items in 4 columns, (10 + 3) / 4 gives 3 rows. At row height 120 with padding and
    // spacing 16 that is 32 + 360 + 32 = 424. The empty case returns early, since zero rows would
    // subtract a gap that does not exist.
    const std::int64_t n = inputs_.state.itemsInput.count();
    if (n == 0)
        return 0;
    const std::int64_t rows = (n + columnCount() - 1) / columnCount();
    return 2 * inputs_.gridPadding + static_cast<double>(rows) * rowHeight() +
           static_cast<double>(rows - 1) * inputs_.gridSpacing;
}

std::optional<std::int64_t> LegacyMediaGridView::itemIndexAt(QPoint viewportPoint) const
{
    const std::int64_t n = inputs_.state.itemsInput.count();
    if (n == 0)
        return std::nullopt;
    const double x = viewportPoint.x() - inputs_.gridPadding;
    // Adding the scroll value turns the viewport point into content coordinates, with the origin
    // moved to the first cell's corner.
    const double y = viewportPoint.y() + verticalScrollBar()->value() - inputs_.gridPadding;
    if (x < 0 || y < 0)
        return std::nullopt;
    // A pitch is a cell plus the gap after it. With row height 120, cell width 100, gaps of 16 and
    // 3 columns, x 124 and y 154 give row 1 and column 1 with remainders 8 and 18, so index 4. A y
    // of 134 leaves a remainder of 134 in row 0, beyond the cell's 120, and so hits a gap.
    const double rowPitch = rowHeight() + inputs_.gridSpacing;
    const double cellWidth = metrics().cellWidth();
    const double columnPitch = cellWidth + inputs_.gridSpacing;
    const auto row = static_cast<std::int64_t>(std::floor(y / rowPitch));
    const auto column = static_cast<std::int64_t>(std::floor(x / columnPitch));
    if (y - static_cast<double>(row) * rowPitch >= rowHeight() || x - static_cast<double>(column) * columnPitch >= cellWidth ||
        column >= columnCount())
        return std::nullopt;
    // The last row may be partly filled, so a valid row and column can still lie past the last
    // item.
    const std::int64_t index = row * columnCount() + column;
    if (index >= n)
        return std::nullopt;
    return index;
}

std::vector<MediaGridVisibleRow> LegacyMediaGridView::builtRows() const
{
    std::vector<MediaGridVisibleRow> rows;
    const std::int64_t n = inputs_.state.itemsInput.count();
    if (n == 0)
        return rows;
    const std::int64_t c = columnCount();
    const std::int64_t rowCount = (n + c - 1) / c;
    const double offset = verticalScrollBar()->value();
    const double height = viewport()->height();
    const double pitch = rowHeight() + inputs_.gridSpacing;
    // The rows in view and one viewport above and below.
    const double top = offset - height - inputs_.gridPadding;
    const double bottom = offset + 2 * height;
    // The range is first up to but not including last. With offset 1000, height 600, padding 16
    // and pitch 136, top is 384 and bottom 2200, giving rows 2 to 17. The extra row at the end
    // errs towards building one too many, and both ends are clamped to existing rows.
    const auto first = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(top / pitch)));
    const auto last = std::min<std::int64_t>(rowCount, static_cast<std::int64_t>(std::ceil(bottom / pitch)) + 1);
    for (std::int64_t row = first; row < last; ++row) {
        const double minY = rowTop(row) - offset;
        rows.push_back({row, minY, minY + rowHeight()});
    }
    return rows;
}

// The index must be within the items, as there is no check here; relayout passes only indices it
// has capped at the item count.
void LegacyMediaGridView::applyCellInputs(ThumbnailView &cell, std::int64_t index) const
{
    const auto &state = inputs_.state;
    const BrowserItem &item = state.itemsInput.items()[static_cast<std::size_t>(index)];
    ThumbnailViewInputs cellInputs;
    cellInputs.item = item;
    cellInputs.isSelected = state.selectedItemIDs.contains(item.id);
    cellInputs.isPrimary = state.selectedItemID == item.id;
    cellInputs.thumbnailSize = state.thumbnailSize;
    cellInputs.displayWidth = metrics().cellWidth() - 12;
    cellInputs.allowsOriginalFileFallback = state.originalAccessibleItemIDs.contains(item.id);
    cellInputs.showsFileNames = state.showsFileNames;
    cellInputs.isMissingOriginal = state.missingOriginalItemIDs.contains(item.id);
    cellInputs.isOriginalChecked = state.originalsChecked;
    cellInputs.metadataFields = state.visibleMetadataFields;
    cellInputs.metadataDateFormat = state.metadataDateFormat;
    cell.setInputs(cellInputs);
}

void LegacyMediaGridView::relayout(bool refreshCells)
{
    const std::int64_t n = inputs_.state.itemsInput.count();
    const int height = viewport()->height();
    emptyState_->setVisible(n == 0);
    if (n == 0) {
        // Centred in a frame of the full width and at least 360 points.
        const QRect frame(0, 0, viewport()->width(), std::max(360, height));
        const QSize size = emptyState_->sizeHint().boundedTo(frame.size());
        emptyState_->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, frame));
    }
    verticalScrollBar()->setPageStep(height);
    // Changing the range can clamp the scroll value and re-enter relayout through
    // scrollContentsBy. The rows and the offset are therefore read only after this line.
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(contentHeight())) - height));

    const std::vector<MediaGridVisibleRow> rows = builtRows();
    const std::int64_t c = columnCount();
    std::map<std::int64_t, ThumbnailView *> kept;
    std::vector<std::int64_t> needed;
    for (const auto &row : rows) {
        // The cap at n shortens the last row: with 10 items in 4 columns, row 2 yields 8 and 9.
        // Rows come in ascending order, so needed is sorted, as the binary search below requires.
        for (std::int64_t index = row.rowIndex * c; index < std::min(row.rowIndex * c + c, n); ++index)
            needed.push_back(index);
    }
    for (auto &[index, cell] : cells_) {
        if (std::binary_search(needed.begin(), needed.end(), index)) {
            kept[index] = cell;
        } else {
            // Cells out of range are hidden and pooled rather than deleted. They remain children
            // of the viewport, which destroys them in the end.
            cell->hide();
            freeCells_.push_back(cell);
        }
    }
    cells_.swap(kept);
    const double cellWidth = metrics().cellWidth();
    const double offset = verticalScrollBar()->value();
    // A cell is never narrower than the thumbnail plus 12: with cell width 150 and thumbnail size
    // 160 the result is 160 + 12 = 172.
    const int cellPixelWidth =
        static_cast<int>(std::ceil(std::max(cellWidth - 12, inputs_.state.thumbnailSize) + 12));
    const int cellPixelHeight = static_cast<int>(rowHeight());
    for (std::int64_t index : needed) {
        auto found = cells_.find(index);
        const bool fresh = found == cells_.end();
        ThumbnailView *cell = nullptr;
        if (fresh) {
            if (!freeCells_.empty()) {
                cell = freeCells_.back();
                freeCells_.pop_back();
            } else {
                cell = new ThumbnailView(viewport(), loader_);
                // Mouse events pass through to the viewport, so the handlers below see presses
                // over cells as well as over gaps.
                cell->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
            cells_[index] = cell;
        } else {
            cell = found->second;
        }
        // A pooled cell still carries the inputs of its former item, so it is filled even on a
        // plain scroll. Cells that kept their index are then only moved.
        if (fresh || refreshCells)
            applyCellInputs(*cell, index);
        const std::int64_t row = index / c;
        const std::int64_t column = index % c;
        cell->setGeometry(static_cast<int>(inputs_.gridPadding + static_cast<double>(column) * (cellWidth + inputs_.gridSpacing)),
                          static_cast<int>(std::lround(rowTop(row) - offset)), cellPixelWidth, cellPixelHeight);
        // Shown only after its inputs and geometry are set, so a recycled cell does not appear
        // with its old item or in its old place.
        if (fresh)
            cell->show();
    }
    reportRows();
}

void LegacyMediaGridView::setInputs(const LegacyMediaGridInputs &inputs)
{
    // Read before the assignment below overwrites it; otherwise the target would never look
    // changed.
    const std::optional<Uuid> previousTarget = inputs_.scrollTargetItemID;
    inputs_ = inputs;
    // Clicks, drags and menus work on the selection held in bindings_, so it has to follow the new
    // inputs.
    bindings_.selection.selectedItemID = inputs.state.selectedItemID;
    bindings_.selection.selectedItemIDs = inputs.state.selectedItemIDs.get();
    bindings_.selection.selectionAnchorItemID = inputs.state.selectionAnchorItemID;
    // Different items can produce the very same rows, so the comparison in reportRows must not
    // suppress this report.
    reported_ = false;
    relayout(true);
    // Scrolls only for a new target, so repeated inputs with the same one do not pull the user
    // back. It follows relayout because the scroll range must already fit the new items.
    if (inputs.scrollTargetItemID != previousTarget && inputs.scrollTargetItemID)
        scrollToTarget(*inputs.scrollTargetItemID);
}

void LegacyMediaGridView::reportRows()
{
    std::vector<MediaGridVisibleRow> rows = builtRows();
    // Rows are in viewport coordinates, so any scroll that moves them makes them differ; only a
    // layout that changes nothing is skipped.
    if (reported_ && rows == lastReport_)
        return;
    reported_ = true;
    lastReport_ = rows;
    const auto &items = inputs_.state.itemsInput.items();
    const std::int64_t c = columnCount();
    const auto n = static_cast<std::int64_t>(items.size());
    if (const auto anchor = LegacyGridScrolling::anchorIndex(rows, c, n)) {
        const Uuid id = items[static_cast<std::size_t>(*anchor)].id;
        // The admitted id is stored before the binding is called, so the next comparison already
        // runs against the new anchor.
        if (throttle_.admit(inputs_.visibleAnchorItemID, id)) {
            inputs_.visibleAnchorItemID = id;
            bindings_.view.setVisibleAnchorItemID(id);
        }
    }
    if (n == 0) {
        clearViewportDemand();
        return;
    }
    const double height = viewport()->height();
    auto demand = LegacyGridScrolling::viewportDemand(rows, c, items, height, inputs_.state.thumbnailSize);
    viewport_->setDemand(owner_, std::move(demand.demand));
    if (demand.firstVisibleRow) {
        // Takes the larger of the rows counted in view and the estimate for this height, so a low
        // count does not shrink the warmed range.
        const std::int64_t k = std::max(demand.visibleRowCount,
                                        LegacyGridScrolling::estimatedViewportRowCount(
                                            height, inputs_.state.showsFileNames, inputs_.state.thumbnailSize));
        preheater_.preheat(LegacyGridScrolling::preheatRequests(items, *demand.firstVisibleRow, c, k,
                                                                inputs_.state.thumbnailSize,
                                                                inputs_.state.originalAccessibleItemIDs.get()));
    }
}

void LegacyMediaGridView::clearViewportDemand()
{
    viewport_->removeDemand(owner_);
    preheater_.stop(true);
}

void LegacyMediaGridView::withdrawViewportDemand()
{
    viewport_->removeDemand(owner_);
    preheater_.stop(false);
    // With the demand gone, unchanged rows must count as unreported, or the next report would be
    // skipped and no demand posted.
    reported_ = false;
}

void LegacyMediaGridView::scrollToTarget(const Uuid &id)
{
    const auto &input = inputs_.state.itemsInput;
    const std::int64_t c = columnCount();
    if (const auto row = LegacyGridScrolling::rowIndex(input.items(), input.indexByItemID(), id, c)) {
        const double height = viewport()->height();
        // Warms the rows around the destination before the jump, since setting the scroll value
        // lays out the cells there at once.
        preheater_.preheat(LegacyGridScrolling::preheatRequests(
            input.items(), *row, c,
            LegacyGridScrolling::estimatedViewportRowCount(height, inputs_.state.showsFileNames, inputs_.state.thumbnailSize),
            inputs_.state.thumbnailSize, inputs_.state.originalAccessibleItemIDs.get()));
        PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
        const bool timed = diagnostics.isEnabled();
        const double start = timed ? PerformanceDiagnostics::currentUptime() : 0;
        // Puts the row's middle at the viewport's middle. A row at 1376 with height 120 in a 600
        // high viewport gives 1376 + 60 - 300 = 1136; the clamp keeps rows near either end within
        // the scroll range.
        const double centred = rowTop(*row) + rowHeight() / 2 - height / 2;
        verticalScrollBar()->setValue(std::clamp(static_cast<int>(std::lround(centred)), 0, verticalScrollBar()->maximum()));
        if (timed)
            diagnostics.record(QStringLiteral("browser.gridScrollToTargetRow"),
                               QStringLiteral("%1 items, row %2, %3 columns").arg(input.count()).arg(*row).arg(c), start,
                               0.02);
    }
    // Runs once control returns to the event loop, and also when the id has no row, so an unknown
    // target is reported as handled too. The current target is read when the timer fires, not now,
    // so it may be newer than id. With this as context, nothing fires after the view is destroyed.
    QTimer::singleShot(0, this, [this, id] { bindings_.view.clearHandledScrollTarget(id, inputs_.scrollTargetItemID); });
}

void LegacyMediaGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Cell inputs include a display width derived from the viewport width, so cells that stay must
    // be refreshed as well.
    relayout(true);
}

void LegacyMediaGridView::scrollContentsBy(int, int)
{
    // The base class is not called and no pixels are shifted; the kept cells are moved to their
    // new offsets instead.
    relayout(false);
}

void LegacyMediaGridView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    // Paints only the background, because the cells are child widgets that draw themselves.
    painter.fillRect(viewport()->rect(), AppPalette::canvas().resolve(palette()));
}

bool LegacyMediaGridView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const auto index = itemIndexAt(help->pos());
        // Looks the tooltip up on the cell under the pointer; a gap, or an index without a cell,
        // hides any tooltip on display.
        const auto found = index ? cells_.find(*index) : cells_.end();
        if (found != cells_.end())
            QToolTip::showText(help->globalPos(), found->second->toolTip(), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void LegacyMediaGridView::click(std::optional<std::int64_t> index, Qt::KeyboardModifiers modifiers)
{
    BrowserRowViews::applyClick(bindings_.selection, inputs_.state.itemsInput.items(), index, modifiers);
}

void LegacyMediaGridView::startDrag(std::int64_t index)
{
    const auto &items = inputs_.state.itemsInput.items();
    BrowserRowViews::startDrag(bindings_.selection, items[static_cast<std::size_t>(index)], items,
                               inputs_.state.originalAccessibleItemIDs.get(), *this, loader_, dragStarter_);
}

void LegacyMediaGridView::mousePressEvent(QMouseEvent *event)
{
    // A press of another button also cancels a pending left press, so that press neither clicks
    // nor drags later.
    pressed_ = false;
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    pressIndex_ = itemIndexAt(event->position().toPoint());
    pressPosition_ = event->position().toPoint();
    pressIsDoubleClick_ = false;
}

void LegacyMediaGridView::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed_ || !pressIndex_ || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - pressPosition_).manhattanLength() < dragDistance)
        return;
    // Cleared before the drag begins, so further moves cannot start a second one and a later
    // release does not click.
    pressed_ = false;
    startDrag(*pressIndex_);
}

void LegacyMediaGridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    // Acts on the item under the press, not under the release. An empty index is passed on too, so
    // clicks on bare background reach the selection code.
    if (!pressIsDoubleClick_)
        click(pressIndex_, event->modifiers());
}

void LegacyMediaGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    // Qt sends press, release, double-click, release. This flag stops the last release from
    // clicking again, which with a modifier held could alter the selection just made. It is set
    // before the index check, so it covers double-clicks on empty space too.
    pressIsDoubleClick_ = true;
    pressIndex_ = itemIndexAt(event->position().toPoint());
    if (!pressIndex_)
        return;
    // A copy, so the item stays valid for openPreview even if the selection change leads to
    // setInputs replacing the items.
    const BrowserItem item = inputs_.state.itemsInput.items()[static_cast<std::size_t>(*pressIndex_)];
    RowSelection::selectOnly(bindings_.selection, item.id);
    actions_.openPreview(item);
}

QMenu *LegacyMediaGridView::itemContextMenu(std::int64_t index)
{
    const auto &items = inputs_.state.itemsInput.items();
    // Callers may pass any index; one outside the items gives no menu.
    if (index < 0 || index >= static_cast<std::int64_t>(items.size()))
        return nullptr;
    // The selection facts are worked out as the menu opens, not on every paint.
    return BrowserRowViews::itemContextMenu(this, bindings_.selection, items[static_cast<std::size_t>(index)],
                                            inputs_.state, actions_, ItemContextMenuHost::rowGrid());
}

void LegacyMediaGridView::contextMenuEvent(QContextMenuEvent *event)
{
    const auto index = itemIndexAt(event->pos());
    if (index)
        BrowserRowViews::popUp(itemContextMenu(*index), event->globalPos());
}

// A view shown again posts its demand again under the same owner.
void LegacyMediaGridView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    reported_ = false;
    // Reporting is enough here, with no relayout: hiding withdrew the demand but left the cells in
    // place.
    reportRows();
}

void LegacyMediaGridView::hideEvent(QHideEvent *event)
{
    QAbstractScrollArea::hideEvent(event);
    withdrawViewportDemand();
}

} // namespace pondlark
