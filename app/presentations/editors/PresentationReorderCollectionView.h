// The grid of a presentation's entries: a list view laid out left to right and wrapping, one
// uniform square per entry with the cell painted inside it. Hit tests use the painted cell, so
// the gutters between cells count as empty space; double clicks and context menus go to the
// editor that owns the view.
#pragma once

#include <QListView>
#include <QPointer>

#include <functional>

class QMenu;

namespace pondlark {

class PresentationReorderCollectionView : public QListView {
    Q_OBJECT
public:
    // What the view asks of its editor; an empty function answers nothing.
    struct Host {
        // The menu of the entry at a row, or of the selection for -1; none shows no menu.
        std::function<QMenu *(int row, QWidget *parent)> menuAt;
        // A double click on the entry at a row.
        std::function<void(int row)> openRow;
    };

    explicit PresentationReorderCollectionView(QWidget *parent = nullptr);

    void setHost(Host host) { host_ = std::move(host); }
    // The square of each entry (cell plus gutter), set when the cell size changes.
    void setCellSquare(QSize square);

    QModelIndex indexAt(const QPoint &point) const override;
    // Lays the cells out now where a layout is still pending, so that their rects are current.
    void layOutNow() { executeDelayedItemsLayout(); }
    // The menu a right click at the viewport point would show; the caller owns it.
    QMenu *menuForPoint(const QPoint &point);

Q_SIGNALS:
    // The viewport's visible area changed: scrolled or resized.
    void visibleAreaChanged();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Host host_;
};

} // namespace pondlark
