// Painting the visible rows, recycling cells, and the mouse.
#include "grid/MediaGridCollectionView.h"

#include "grid/MediaGridController.h"
#include "grid/MediaGridPalette.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

constexpr double dragDistance = 4;

// Tooltip texts come from outside (catalog names): escaped, so Qt never reads them as markup.
QString plainToolTip(const QString &text)
{
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

} // namespace

MediaGridCollectionView::MediaGridCollectionView(MediaGridController &controller, MediaGridLayout &layout,
                                                 QWidget *parent)
    : QAbstractScrollArea(parent), gridController_(&controller), layout_(layout)
{
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
}

MediaGridCollectionView::~MediaGridCollectionView() = default;

void MediaGridCollectionView::reloadData()
{
    cells_.clear();
    reuseQueue_.clear();
    cellsNeedLayout_ = true;
    updateScrollRange();
    viewport()->update();
}

QRectF MediaGridCollectionView::bounds() const
{
    if (!isVisible())
        return {0, double(verticalScrollBar()->value()), 0, 0};
    return {0, double(verticalScrollBar()->value()), double(viewport()->width()), double(viewport()->height())};
}

void MediaGridCollectionView::scrollToOffset(double y)
{
    layoutIfNeeded();
    verticalScrollBar()->setValue(int(std::lround(y)));
}

void MediaGridCollectionView::updateScrollRange()
{
    const QSizeF viewportSize = bounds().size();
    if (layout_.needsPrepare() || layout_.shouldInvalidateLayoutForBoundsChange(viewportSize))
        layout_.prepareLayout(viewportSize);
    const double content = layout_.collectionViewContentSize().height();
    const int height = std::max(0, viewport()->height());
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(std::max(1, height));
    bar->setRange(0, std::max(0, int(std::ceil(content - double(height)))));
}

void MediaGridCollectionView::layoutIfNeeded()
{
    const QSizeF viewportSize = bounds().size();
    if (layout_.needsPrepare() || layout_.shouldInvalidateLayoutForBoundsChange(viewportSize)) {
        updateScrollRange();
        cellsNeedLayout_ = true;
    }
    if (!cellsNeedLayout_)
        return;
    cellsNeedLayout_ = false;
    const QRectF rect = bounds();
    std::vector<MediaGridLayoutAttributes> attributes;
    if (!rect.isEmpty())
        attributes = layout_.layoutAttributesForElementsInRect(rect);

    // Cells that stay visible keep their index and are not configured again; the others are
    // recycled, and only indices new to the view ask the controller.
    std::vector<std::unique_ptr<MediaGridCollectionItem>> kept;
    kept.reserve(attributes.size());
    auto cell = cells_.begin();
    for (const MediaGridLayoutAttributes &attribute : attributes) {
        while (cell != cells_.end() && (*cell)->itemIndex < attribute.index) {
            (*cell)->prepareForReuse();
            reuseQueue_.push_back(std::move(*cell));
            ++cell;
        }
        if (cell != cells_.end() && (*cell)->itemIndex == attribute.index) {
            kept.push_back(std::move(*cell));
            ++cell;
            continue;
        }
        kept.push_back(nullptr);
    }
    for (; cell != cells_.end(); ++cell) {
        if (*cell) {
            (*cell)->prepareForReuse();
            reuseQueue_.push_back(std::move(*cell));
        }
    }
    for (std::size_t position = 0; position < attributes.size(); ++position) {
        if (kept[position])
            continue;
        if (!gridController_)
            continue;
        kept[position] = gridController_->itemForIndex(dequeueCell(), attributes[position].index);
        QPointer<QWidget> target(viewport());
        kept[position]->tile.onImageChanged = [target] {
            if (target)
                target->update();
        };
        kept[position]->tile.onImageUnavailable = [controller = gridController_](const Uuid &id) {
            if (controller)
                controller->noteImageUnavailable(id);
        };
    }
    kept.erase(std::remove(kept.begin(), kept.end(), nullptr), kept.end());
    cells_ = std::move(kept);
}

std::unique_ptr<MediaGridCollectionItem> MediaGridCollectionView::dequeueCell()
{
    if (reuseQueue_.empty())
        return nullptr;
    auto cell = std::move(reuseQueue_.back());
    reuseQueue_.pop_back();
    return cell;
}

std::vector<MediaGridCollectionItem *> MediaGridCollectionView::visibleItems() const
{
    std::vector<MediaGridCollectionItem *> items;
    items.reserve(cells_.size());
    for (const auto &cell : cells_)
        items.push_back(cell.get());
    return items;
}

std::optional<std::int64_t> MediaGridCollectionView::indexAt(QPointF viewportPoint) const
{
    if (!gridController_)
        return std::nullopt;
    const QPointF content(viewportPoint.x(), viewportPoint.y() + double(verticalScrollBar()->value()));
    return gridController_->currentMetrics().itemIndex(content);
}

void MediaGridCollectionView::paintEvent(QPaintEvent *event)
{
    layoutIfNeeded();
    QPainter painter(viewport());
    const QPalette &colours = palette();
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = viewport()->devicePixelRatioF();
    const double top = double(verticalScrollBar()->value());
    const MediaGridMetrics &metrics = layout_.metrics();
    // Only the tiles of the part to repaint are drawn.
    const QRect exposed = event->rect();
    const QColor fill = MediaGridPalette::background().resolve(colours);
    // At a whole pixel density tiles copy their looks, background included, and say where; the
    // gaps between them are then filled. Otherwise the background is filled first. Its
    // rectangles lie on whole pixels, where an aliased fill covers the same pixels as an
    // antialiased one and takes the raster engine's plain fill instead of its rasteriser.
    const bool fillAround = scale == 1;
    if (!fillAround) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(exposed, fill);
        painter.setRenderHint(QPainter::Antialiasing, true);
    }
    std::vector<QRect> covered;
    for (const auto &cell : cells_) {
        cell->tile.setBackingScale(scale);
        const QRectF frame = metrics.itemFrame(cell->itemIndex).translated(0, -top);
        if (!frame.intersects(QRectF(exposed)))
            continue;
        if (fillAround)
            cell->tile.paint(painter, frame.topLeft(), colours, covered);
        else
            cell->tile.paint(painter, frame.topLeft(), colours);
    }
    if (fillAround) {
        // Added top to bottom and left to right, each rectangle extends the region's last band
        // or starts a new one below, instead of merging into the whole region.
        std::sort(covered.begin(), covered.end(), [](const QRect &a, const QRect &b) {
            return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
        });
        QRegion region;
        for (const QRect &rect : covered)
            region += rect;
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const QRect &rect : QRegion(exposed) - region)
            painter.fillRect(rect, fill);
    }
}

void MediaGridCollectionView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (layout_.shouldInvalidateLayoutForBoundsChange(bounds().size()))
        layout_.invalidateLayout();
    updateScrollRange();
    cellsNeedLayout_ = true;
    if (gridController_)
        gridController_->viewportDidChange();
}

void MediaGridCollectionView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    updateScrollRange();
    cellsNeedLayout_ = true;
    if (gridController_)
        gridController_->viewportDidChange();
}

void MediaGridCollectionView::scrollContentsBy(int, int)
{
    cellsNeedLayout_ = true;
    // A full repaint of cached looks costs about what moving the window's pixels does, so the
    // viewport is repainted rather than scrolled.
    viewport()->update();
    if (gridController_)
        gridController_->viewportDidChange();
}

void MediaGridCollectionView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const std::uint64_t time = event->timestamp();
    const QPointF point = event->position();
    int count = 1;
    const auto interval = std::uint64_t(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const double distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    if (lastPressTimestamp_ && time >= *lastPressTimestamp_ && time - *lastPressTimestamp_ <= interval &&
        QLineF(point, lastPressPoint_).length() <= distance)
        count = lastClickCount_ + 1;
    handlePress(event, count);
}

void MediaGridCollectionView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The window system sends the second press of a burst and then this event; a press already
    // counted as a double-click is not handled twice.
    if (lastPressTimestamp_ && *lastPressTimestamp_ == event->timestamp() && lastClickCount_ >= 2)
        return;
    handlePress(event, std::max(2, lastClickCount_ + 1));
}

void MediaGridCollectionView::handlePress(QMouseEvent *event, int clickCount)
{
    lastPressTimestamp_ = event->timestamp();
    lastPressPoint_ = event->position();
    lastClickCount_ = clickCount;

    const std::optional<std::int64_t> index = indexAt(event->position());
    mouseDownPoint_ = event->position();
    mouseDownIndex_ = index;
    didStartDrag_ = false;
    didHandleDoubleClick_ = false;
    // Nothing is selected on a single press: the release selects, unless the press drags.
    if (clickCount < 2 || !index)
        return;
    didHandleDoubleClick_ = true;
    if (gridController_ && *index < gridController_->numberOfItems())
        gridController_->openPreview(*index);
}

void MediaGridCollectionView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (didStartDrag_ || didHandleDoubleClick_ || !mouseDownPoint_ || !mouseDownIndex_)
        return;
    // A slightly shaky click still selects.
    if (QLineF(event->position(), *mouseDownPoint_).length() < dragDistance)
        return;
    didStartDrag_ = true;
    if (gridController_)
        gridController_->beginDrag(*mouseDownIndex_, event->position());
}

void MediaGridCollectionView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (!didStartDrag_ && !didHandleDoubleClick_ && gridController_ && mouseDownPoint_) {
        // The item under the press, not under the release. Shift wins over Control.
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        if (!mouseDownIndex_ || *mouseDownIndex_ >= gridController_->numberOfItems())
            gridController_->clearSelection();
        else if (modifiers & Qt::ShiftModifier)
            gridController_->selectRange(*mouseDownIndex_);
        else if (modifiers & Qt::ControlModifier)
            gridController_->toggleSelection(*mouseDownIndex_);
        else
            gridController_->selectSingle(*mouseDownIndex_);
    }
    mouseDownPoint_.reset();
    mouseDownIndex_.reset();
}

void MediaGridCollectionView::contextMenuEvent(QContextMenuEvent *event)
{
    const std::optional<std::int64_t> index = indexAt(event->pos());
    // A right click on empty space shows nothing, and no right click changes the selection.
    if (!gridController_ || !index)
        return;
    QMenu *menu = gridController_->menuForIndex(*index);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QString MediaGridCollectionView::toolTipText(QPointF viewportPoint) const
{
    const std::optional<std::int64_t> index = indexAt(viewportPoint);
    for (const auto &cell : cells_) {
        if (index && cell->itemIndex == *index && !cell->tile.toolTip().isEmpty())
            return plainToolTip(cell->tile.toolTip());
    }
    return {};
}

bool MediaGridCollectionView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = toolTipText(help->pos());
        if (!text.isEmpty()) {
            QToolTip::showText(help->globalPos(), text, viewport());
            return true;
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace pondlark
