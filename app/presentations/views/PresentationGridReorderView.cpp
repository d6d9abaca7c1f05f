/*
 * Shows a presentation's entries as a grid and builds the editor for a kind of content. The base
 * editor drives the view through the overrides here: it asks for the look, cell rectangles,
 * scrolling and the preheat window, and these turn its row numbers and state into calls on the
 * collection view and the cell delegate. The cell inset links them: applyLook() adds it around the
 * item and paintedRect() takes it off again.
 */
#include "presentations/views/PresentationGridReorderView.h"

#include "presentations/views/PresentationGridCellDelegate.h"
#include "presentations/views/PresentationListReorderView.h"
#include "presentations/views/PresentationMatrixGridView.h"
#include "presentations/views/PresentationReorderCollectionView.h"

#include <cmath>

namespace pondlark {

// The loader argument is moved into the base first, so the delegate must be given this->loader(),
// the base's own; the bare name would mean the emptied parameter.
PresentationGridReorderView::PresentationGridReorderView(QWidget *parent,
                                                         std::shared_ptr<MediaGridThumbnailLoading> loader,
                                                         ThumbnailImageLoader *preheatLoader)
    : PresentationReorderEditor(parent, std::move(loader), preheatLoader),
      delegate_(new PresentationGridCellDelegate(rows(), this->loader(), this)),
      view_(new PresentationReorderCollectionView(this))
{
    view_->setItemDelegate(delegate_);
    attachView(view_);
    view_->setHost(viewHost());
}

double PresentationGridReorderView::rowThumbnailSize(const PresentationEditorInputs &inputs) const
{
    return inputs.thumbnailSize.value_or(160);
}

void PresentationGridReorderView::applyLook()
{
    delegate_->setOptions({state().thumbnailSize, state().showsFileNames, state().selectedEntryID});
    const QSizeF item = PresentationGridCellDelegate::itemSize(state().thumbnailSize, state().showsFileNames);
    // Fractions round up before the inset is added on both sides, so with an inset of 4 an item
    // 160.5 wide would get a square 161 + 8 = 169 wide.
    const int inset = PresentationGridCellDelegate::cellInset;
    // The grid lays out again only when the square changes.
    view_->setCellSquare({static_cast<int>(std::ceil(item.width())) + 2 * inset,
                          static_cast<int>(std::ceil(item.height())) + 2 * inset});
}

QRect PresentationGridReorderView::paintedRect(int row) const
{
    const int inset = PresentationGridCellDelegate::cellInset;
    return view_->visualRect(model().index(row)).adjusted(inset, inset, -inset, -inset);
}

void PresentationGridReorderView::layOutNow()
{
    view_->layOutNow();
}

void PresentationGridReorderView::scrollRowToCenter(int row)
{
    view_->scrollTo(model().index(row), QAbstractItemView::PositionAtCenter);
}

PresentationPreheatWindow PresentationGridReorderView::preheatWindowFor(int first, int last, int visibleCount,
                                                                        int count) const
{
    // The column count comes from the viewport's present width, so the window follows a resize.
    const int columns =
        gridPreheatColumns(view_->viewport()->width(), view_->gridSize().width(), view_->spacing());
    return gridPreheatWindow(first, last, visibleCount, columns, count);
}

// Each editor has its helper entries set before it is returned, and the parent is passed on to it;
// kinds other than these three give null, which callers must expect.
PresentationEditorView *makePresentationEditorView(ContentChildKind kind, QWidget *parent)
{
    if (kind == ContentChildKind::listEditor) {
        auto *list = new PresentationListReorderView(parent);
        list->setHelperEntries(availabilityHelperEntries());
        return list;
    }
    if (kind == ContentChildKind::matrixEditor) {
        auto *matrix = new PresentationMatrixEditorView(parent);
        matrix->grid()->setHelperEntries(availabilityHelperEntries());
        return matrix;
    }
    if (kind != ContentChildKind::gridEditor)
        return nullptr;
    auto *grid = new PresentationGridReorderView(parent);
    grid->setHelperEntries(availabilityHelperEntries());
    return grid;
}

} // namespace pondlark
