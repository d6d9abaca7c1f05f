// The list of a presentation's entries: a one-column table without headers, one fixed-height
// row per entry, its column as wide as the view but never narrower than the row's columns need,
// so that a narrow window scrolls sideways. A drop lands above the row it is over.
#pragma once

#include "presentations/views/PresentationReorderItemView.h"

#include <QTableView>

namespace pondlark {

class PresentationReorderTableView : public PresentationReorderItemView<QTableView> {
    Q_OBJECT
public:
    static constexpr int rowHeight = 38;
    static constexpr int minimumColumnWidth = 520;

    explicit PresentationReorderTableView(QWidget *parent = nullptr);

    // Above the row under the point, or below it past its middle; the end below the last row.
    int dropTargetAt(const QPoint &point) const override;
    // The column's width for the viewport: max(viewport, the minimum).
    void fitColumn();

protected:
    QRect indicatorBefore(int target) const override;
    // Below the last row a double click opens the selected row's entry.
    int openedRowAt(const QPoint &point) const override;
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace pondlark
