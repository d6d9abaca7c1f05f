#include "presentations/editors/PresentationReorderCollectionView.h"

#include "presentations/editors/PresentationGridCellDelegate.h"

#include <QContextMenuEvent>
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
    setDragEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(8, 8, 8, 8);
    setMouseTracking(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PresentationReorderCollectionView::visibleAreaChanged);
}

void PresentationReorderCollectionView::setCellSquare(QSize square)
{
    if (gridSize() != square)
        setGridSize(square);
}

QModelIndex PresentationReorderCollectionView::indexAt(const QPoint &point) const
{
    const QModelIndex index = QListView::indexAt(point);
    if (!index.isValid())
        return index;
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
    event->accept();
    if (!menu)
        return;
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

} // namespace pondlark
