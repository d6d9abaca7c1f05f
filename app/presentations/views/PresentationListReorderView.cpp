/*
 * Supplies the base editor with a one-column table of fixed-height rows. The base calls the
 * overrides for the look, row rectangles, scrolling and preheating; positions follow from the row
 * number and the row height, and the delegate reads the selection straight from the editor's
 * state.
 */
#include "presentations/views/PresentationListReorderView.h"

#include "presentations/views/PresentationListCellDelegate.h"
#include "presentations/views/PresentationReorderTableView.h"

#include <QScrollBar>

#include <algorithm>

namespace pondlark {

PresentationListReorderView::PresentationListReorderView(QWidget *parent,
                                                         std::shared_ptr<MediaGridThumbnailLoading> loader,
                                                         ThumbnailImageLoader *preheatLoader)
    : PresentationReorderEditor(parent, std::move(loader), preheatLoader),
      delegate_(new PresentationListCellDelegate(rows(), this->loader(), this)),
      view_(new PresentationReorderTableView(this))
{
    view_->setItemDelegate(delegate_);
    attachView(view_);
    view_->setHost(viewHost());
    // A reset of the rows forgets the column's width; the header resets first.
    connect(&rows(), &QAbstractItemModel::modelReset, view_, &PresentationReorderTableView::fitColumn);
    view_->fitColumn();
}

double PresentationListReorderView::rowThumbnailSize(const PresentationEditorInputs &) const
{
    return thumbnailSize;
}

void PresentationListReorderView::applyLook()
{
    // The set is passed by address, so the delegate reads the editor's own set at paint time
    // rather than a copy.
    delegate_->setOptions({state().showsFileNames, state().selectedEntryID, &state().selectedEntryIDs});
}

QRect PresentationListReorderView::paintedRect(int row) const
{
    return {0, view_->rowViewportPosition(row), view_->columnWidth(0),
            PresentationReorderTableView::rowHeight};
}

void PresentationListReorderView::layOutNow()
{
    view_->layOutNow();
}

void PresentationListReorderView::scrollRowToCenter(int row)
{
    // The row's middle at the viewport's middle, within the document: the first rows scroll to
    // the top and the last ones to the end, never beyond.
    const int clip = view_->viewport()->height();
    const int document = view_->model()->rowCount() * PresentationReorderTableView::rowHeight;
    const int middle =
        row * PresentationReorderTableView::rowHeight + PresentationReorderTableView::rowHeight / 2;
    // With 20 rows of height 50 and a viewport of 300, row 1 gives 0, row 10 gives 525 - 150 = 375
    // and row 19 is held at 1000 - 300 = 700.
    const int y = std::min(std::max(0, document - clip), std::max(0, middle - clip / 2));
    view_->verticalScrollBar()->setValue(y);
}

// One row holds one entry, so neither the last row nor a column count is needed.
PresentationPreheatWindow PresentationListReorderView::preheatWindowFor(int first, int, int visibleCount,
                                                                        int count) const
{
    return listPreheatWindow(first, visibleCount, count);
}

} // namespace pondlark
