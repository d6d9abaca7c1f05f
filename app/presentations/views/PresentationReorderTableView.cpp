/*
 * Maps viewport points to rows and drop positions for a one-column list of fixed-height rows. The
 * base class calls dropTargetAt during a drag and hands its result to indicatorBefore for the
 * mark, so both must count targets alike: 0 is above the first row and the row count is below the
 * last. Resizing refits the column.
 */
#include "presentations/views/PresentationReorderTableView.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

namespace pondlark {

PresentationReorderTableView::PresentationReorderTableView(QWidget *parent)
    : PresentationReorderItemView<QTableView>(parent)
{
    setUpReordering();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setShowGrid(false);
    setAlternatingRowColors(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setMinimumSectionSize(minimumColumnWidth);
}

void PresentationReorderTableView::fitColumn()
{
    if (!model() || model()->columnCount() == 0)
        return;
    const int width = std::max(viewport()->width(), minimumColumnWidth);
    if (columnWidth(0) != width)
        setColumnWidth(0, width);
}

void PresentationReorderTableView::resizeEvent(QResizeEvent *event)
{
    PresentationReorderItemView<QTableView>::resizeEvent(event);
    fitColumn();
}

int PresentationReorderTableView::dropTargetAt(const QPoint &point) const
{
    const int row = rowAt(point.y());
    // No row here means the point lies above the content or below the last row, so the drop goes
    // to the start or the end.
    if (row < 0)
        return point.y() < 0 ? 0 : rowCount();
    // With row 2 at y 76, a point at 95 still gives 2 and one at 96 gives 3.
    return row + (point.y() > rowViewportPosition(row) + rowHeight / 2 ? 1 : 0);
}

QRect PresentationReorderTableView::indicatorBefore(int target) const
{
    // A line across the top of the row the drop goes above, or under the last row.
    const int count = rowCount();
    const int width = std::max(viewport()->width(), columnWidth(0));
    // The line is three pixels high and straddles the boundary between two rows.
    if (target < count)
        return {0, rowViewportPosition(target) - 1, width, 3};
    if (count == 0)
        return {};
    return {0, rowViewportPosition(count - 1) + rowHeight - 2, width, 3};
}

int PresentationReorderTableView::openedRowAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (index.isValid())
        return index.row();
    // The row selected last, as the current row of the selection shows it.
    const QItemSelectionModel *selection = selectionModel();
    if (!selection)
        return -1;
    // The current row wins only while it is selected; otherwise the lowest selected row opens, and
    // -1 opens nothing.
    if (selection->isRowSelected(currentIndex().row(), {}))
        return currentIndex().row();
    int last = -1;
    for (const QModelIndex &selected : selection->selectedRows())
        last = std::max(last, selected.row());
    return last;
}

} // namespace pondlark
