/*
 * Shows the entries as a wrapping grid and translates between points and drop positions. Selection
 * hit tests count only the painted cell, while drop targets use the whole square, so a drop in a
 * gutter still finds a neighbour. A target runs from 0 to the row count, which means the end.
 */
#include "presentations/views/PresentationReorderCollectionView.h"

#include "presentations/views/PresentationGridCellDelegate.h"

namespace pondlark {

PresentationReorderCollectionView::PresentationReorderCollectionView(QWidget *parent)
    : PresentationReorderItemView<QListView>(parent)
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setUpReordering();
    setSelectionRectVisible(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(8, 8, 8, 8);
}

void PresentationReorderCollectionView::setCellSquare(QSize square)
{
    // Setting the grid size makes the view lay out its items again, so an unchanged size is
    // skipped.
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

int PresentationReorderCollectionView::dropTargetAt(const QPoint &point) const
{
    // Calls the base class directly, as this class's indexAt would reject the gutters.
    const QModelIndex index = QListView::indexAt(point);
    if (!index.isValid())
        return rowCount();
    // For row 4, the right half gives 5 and the left half, centre included, gives 4.
    return index.row() + (point.x() > visualRect(index).center().x() ? 1 : 0);
}

QRect PresentationReorderCollectionView::indicatorBefore(int target) const
{
    // A bar at the left edge of the cell the drop goes before, or right of the last one.
    const int count = rowCount();
    if (target < count) {
        const QRect cell = visualRect(model()->index(target, 0));
        return {cell.left(), cell.top(), 3, cell.height()};
    }
    if (count == 0)
        return {};
    const QRect cell = visualRect(model()->index(count - 1, 0));
    // QRect's right() is the last pixel inside, so a 3-wide bar from right() - 2 ends flush with
    // the cell.
    return {cell.right() - 2, cell.top(), 3, cell.height()};
}

} // namespace pondlark
