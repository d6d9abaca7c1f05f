/*
 * Passes mouse, drag and drop events on a wrapping grid to the functions in host_, testing each
 * one before the call so that an unset one does nothing. Drag enter and move events go through
 * dragMovedTo, which asks the host and places a marker; a drop goes through droppedAt, which
 * clears the marker and hands over a row position. Both take that position from dropTargetAt, so
 * the marker and the drop agree. The marker is held in dropIndicator_, changes through
 * setDropIndicator and is painted over the cells.
 */
#include "presentations/editors/PresentationReorderCollectionView.h"

#include "presentations/editors/PresentationGridCellDelegate.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPainter>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

namespace pondlark {

PresentationReorderCollectionView::PresentationReorderCollectionView(QWidget *parent) : QListView(parent)
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionRectVisible(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Drags start and drop through the host; the base class only notices the gesture.
    setDragDropMode(QAbstractItemView::DragDrop);
    setAcceptDrops(true);
    // In a scroll area the drag events land on the viewport, so it needs the flag as well as the
    // view.
    viewport()->setAcceptDrops(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(8, 8, 8, 8);
    setMouseTracking(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PresentationReorderCollectionView::visibleAreaChanged);
}

void PresentationReorderCollectionView::setCellSquare(QSize square)
{
    // Setting the grid size makes the view lay its items out again, so an unchanged square is
    // skipped.
    if (gridSize() != square)
        setGridSize(square);
}

QModelIndex PresentationReorderCollectionView::indexAt(const QPoint &point) const
{
    const QModelIndex index = QListView::indexAt(point);
    if (!index.isValid())
        return index;
    // With an inset of 4, a square spanning x 0 to 99 is hit only from 4 to 95.
    const int inset = PresentationGridCellDelegate::cellInset;
    const QRect painted = visualRect(index).adjusted(inset, inset, -inset, -inset);
    return painted.contains(point) ? index : QModelIndex();
}

QMenu *PresentationReorderCollectionView::menuForPoint(const QPoint &point)
{
    if (!host_.menuAt)
        return nullptr;
    const QModelIndex index = indexAt(point);
    return host_.menuAt(index.isValid() ? index.row() : -1, this);
}

void PresentationReorderCollectionView::contextMenuEvent(QContextMenuEvent *event)
{
    // Delivered through the viewport: the position is the viewport's.
    QMenu *menu = menuForPoint(event->pos());
    // Accepted before the menu is checked, so a click that yields no menu does not travel on to
    // the parent widget.
    event->accept();
    if (!menu)
        return;
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void PresentationReorderCollectionView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click on empty space does nothing; on a cell it opens that entry alone, and the
    // second press never reaches the base class.
    event->accept();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && host_.openRow)
        host_.openRow(index.row());
}

void PresentationReorderCollectionView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    Q_EMIT visibleAreaChanged();
}

int PresentationReorderCollectionView::dropTargetAt(const QPoint &point) const
{
    // The base class's hit test counts the gutters as part of the cell. With this class's indexAt
    // a drop in a gutter would find no cell and go to the end.
    const QModelIndex index = QListView::indexAt(point);
    if (!index.isValid())
        return model() ? model()->rowCount() : 0;
    // In row 3 with a cell spanning x 0 to 99 the centre is 49: a point at 49 gives 3, one at 50
    // gives 4.
    return index.row() + (point.x() > visualRect(index).center().x() ? 1 : 0);
}

bool PresentationReorderCollectionView::dragMovedTo(const QMimeData *data, const QObject *source,
                                                    const QPoint &point)
{
    // A refused drag also removes the marker that an earlier, accepted position left behind.
    if (!host_.acceptsDrag || !host_.acceptsDrag(data, source)) {
        setDropIndicator({});
        return false;
    }
    const int target = dropTargetAt(point);
    const int count = model() ? model()->rowCount() : 0;
    QRect indicator;
    // The marker stands at the left edge of the target's cell, so past the middle of the last cell
    // in a line it shows at the start of the next line. At the end position it uses the last
    // cell's right edge: right() is the last pixel inside, so right() - 2 keeps all three pixels
    // within the cell. An empty model accepts the drag without a marker.
    if (target < count) {
        const QRect cell = visualRect(model()->index(target, 0));
        indicator = QRect(cell.left(), cell.top(), 3, cell.height());
    } else if (count > 0) {
        const QRect cell = visualRect(model()->index(count - 1, 0));
        indicator = QRect(cell.right() - 2, cell.top(), 3, cell.height());
    }
    setDropIndicator(indicator);
    return true;
}

bool PresentationReorderCollectionView::droppedAt(const QMimeData *data, const QObject *source, const QPoint &point)
{
    // Scrolling and marker end before the host runs, whether or not it takes the drop.
    stopAutoScroll();
    setDropIndicator({});
    return host_.drop && host_.drop(data, source, dropTargetAt(point));
}

void PresentationReorderCollectionView::startDrag(Qt::DropActions)
{
    // The drag is reported for the current index, and the base class is not called, so it starts
    // no drag of its own.
    const QModelIndex anchor = currentIndex();
    if (anchor.isValid() && host_.startDrag)
        host_.startDrag(anchor.row());
}

void PresentationReorderCollectionView::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void PresentationReorderCollectionView::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (!dragMovedTo(event->mimeData(), event->source(), point)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Near the top or bottom edge the grid scrolls, so that a drag reaches entries out of view.
    const int margin = autoScrollMargin();
    // With a margin of 16 and a height of 400, scrolling starts for y below 16 or above 384.
    if (hasAutoScroll() && (point.y() < margin || point.y() > viewport()->height() - margin))
        startAutoScroll();
}

void PresentationReorderCollectionView::dragLeaveEvent(QDragLeaveEvent *event)
{
    // The base class's handler is not called here, so its scroll timer has to be stopped by hand.
    stopAutoScroll();
    setDropIndicator({});
    if (host_.dragLeft)
        host_.dragLeft();
    event->accept();
}

void PresentationReorderCollectionView::dropEvent(QDropEvent *event)
{
    if (droppedAt(event->mimeData(), event->source(), event->position().toPoint())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PresentationReorderCollectionView::paintEvent(QPaintEvent *event)
{
    // The cells come first, so that the marker lies on top of them.
    QListView::paintEvent(event);
    if (dropIndicator_.isEmpty())
        return;
    QPainter painter(viewport());
    painter.fillRect(dropIndicator_, palette().color(QPalette::Highlight));
}

void PresentationReorderCollectionView::setDropIndicator(QRect rect)
{
    if (rect == dropIndicator_)
        return;
    // The old and the new area both need a repaint: the first to erase the marker, the second to
    // show it.
    viewport()->update(dropIndicator_);
    dropIndicator_ = rect;
    viewport()->update(dropIndicator_);
}

} // namespace pondlark
