// The grid of a presentation's entries: a list view laid out left to right and wrapping, one
// uniform square per entry with the cell painted inside it. Hit tests use the painted cell, so
// the gutters between cells count as empty space; double clicks and context menus go to the
// editor that owns the view, and so do drags: the editor decides which drops it takes.
#pragma once

#include <QListView>
#include <QPointer>

#include <functional>

class QMenu;
class QMimeData;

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
        // A drag begins at the entry at a row.
        std::function<void(int row)> startDrag;
        // Whether the drag over the view may drop; source is the drag's source (null from other
        // programs).
        std::function<bool(const QMimeData *data, const QObject *source)> acceptsDrag;
        // The drop before the entry at target (the end at the count); true when it was taken.
        std::function<bool(const QMimeData *data, const QObject *source, int target)> drop;
        // The drag left the view without a drop.
        std::function<void()> dragLeft;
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
    // The position a drop at the viewport point goes before: the cell under it, or the next one
    // past its middle; the end below the last cell.
    int dropTargetAt(const QPoint &point) const;
    // Where the drop before the target is shown, in viewport coordinates; empty without a drag.
    QRect dropIndicator() const { return dropIndicator_; }
    // What a drag at the point would do, as the viewport's drag events run it.
    bool dragMovedTo(const QMimeData *data, const QObject *source, const QPoint &point);
    bool droppedAt(const QMimeData *data, const QObject *source, const QPoint &point);

Q_SIGNALS:
    // The viewport's visible area changed: scrolled or resized.
    void visibleAreaChanged();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setDropIndicator(QRect rect);

    Host host_;
    QRect dropIndicator_;
};

} // namespace pondlark
