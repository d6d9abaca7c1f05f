// The grid of a presentation's entries: a list view laid out left to right and wrapping, one
// uniform square per entry with the cell painted inside it. Hit tests use the painted cell, so
// the gutters between cells count as empty space.
#pragma once

#include "presentations/views/PresentationReorderItemView.h"

#include <QListView>

namespace pondlark {

class PresentationReorderCollectionView : public PresentationReorderItemView<QListView> {
    Q_OBJECT
public:
    explicit PresentationReorderCollectionView(QWidget *parent = nullptr);

    // The square of each entry (cell plus gutter), set when the cell size changes.
    void setCellSquare(QSize square);

    QModelIndex indexAt(const QPoint &point) const override;
    // The cell under the point, or the next one past its middle; the end below the last cell.
    int dropTargetAt(const QPoint &point) const override;

protected:
    QRect indicatorBefore(int target) const override;
};

} // namespace pondlark
