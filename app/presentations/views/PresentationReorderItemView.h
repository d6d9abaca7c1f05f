// What the grid and the list of a reorder editor share as item views: context menus, double
// clicks and drags go to the editor that owns the view, which decides which drops it takes; the
// view shows where a drop would land and scrolls near its edges during a drag. Each view says
// only which row a point is on, where a drop at a point goes and how the drop mark looks.
#pragma once

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <functional>

class QMimeData;

namespace pondlark {

// What a reorder view asks of its editor; an empty function answers nothing.
struct PresentationReorderViewHost {
    // The menu of the entry at a row, or of the selection for -1; none shows no menu.
    std::function<QMenu *(int row, QWidget *parent)> menuAt;
    // A double click on the entry at a row; -1 where no entry was hit.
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

template <class ItemView> class PresentationReorderItemView : public ItemView {
public:
    using Host = PresentationReorderViewHost;

    using ItemView::ItemView;

    void setHost(Host host) { host_ = std::move(host); }
    // Lays the rows out now where a layout is still pending, so that their rects are current.
    void layOutNow() { this->executeDelayedItemsLayout(); }
    // The menu a right click at the viewport point would show; the caller owns it.
    QMenu *menuForPoint(const QPoint &point)
    {
        if (!host_.menuAt)
            return nullptr;
        const QModelIndex index = this->indexAt(point);
        return host_.menuAt(index.isValid() ? index.row() : -1, this);
    }
    // The position a drop at the viewport point goes before.
    virtual int dropTargetAt(const QPoint &point) const = 0;
    // Where the drop before the target is shown, in viewport coordinates; empty without a drag.
    QRect dropIndicator() const { return dropIndicator_; }
    // What a drag at the point would do, as the viewport's drag events run it.
    bool dragMovedTo(const QMimeData *data, const QObject *source, const QPoint &point)
    {
        if (!host_.acceptsDrag || !host_.acceptsDrag(data, source)) {
            setDropIndicator({});
            return false;
        }
        setDropIndicator(indicatorBefore(dropTargetAt(point)));
        return true;
    }
    bool droppedAt(const QMimeData *data, const QObject *source, const QPoint &point)
    {
        this->stopAutoScroll();
        setDropIndicator({});
        return host_.drop && host_.drop(data, source, dropTargetAt(point));
    }

protected:
    // The mark of a drop before the target, in viewport coordinates.
    virtual QRect indicatorBefore(int target) const = 0;
    int rowCount() const { return this->model() ? this->model()->rowCount() : 0; }
    // The double click at a viewport point: where it opens (-1 for nothing).
    virtual int openedRowAt(const QPoint &point) const
    {
        const QModelIndex index = this->indexAt(point);
        return index.isValid() ? index.row() : -1;
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // Delivered through the viewport: the position is the viewport's.
        QMenu *menu = menuForPoint(event->pos());
        event->accept();
        if (!menu)
            return;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // The second press never reaches the base class: it would start an edit or a second
        // selection change.
        event->accept();
        const int row = openedRowAt(event->position().toPoint());
        if (row >= 0 && host_.openRow)
            host_.openRow(row);
    }
    void startDrag(Qt::DropActions) override
    {
        const QModelIndex anchor = this->currentIndex();
        if (anchor.isValid() && host_.startDrag)
            host_.startDrag(anchor.row());
    }
    void dragEnterEvent(QDragEnterEvent *event) override { dragMoveEvent(event); }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        const QPoint point = event->position().toPoint();
        if (!dragMovedTo(event->mimeData(), event->source(), point)) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // Near the top or bottom edge the view scrolls, so that a drag reaches entries out of view.
        const int margin = this->autoScrollMargin();
        if (this->hasAutoScroll() && (point.y() < margin || point.y() > this->viewport()->height() - margin))
            this->startAutoScroll();
    }
    void dragLeaveEvent(QDragLeaveEvent *event) override
    {
        this->stopAutoScroll();
        setDropIndicator({});
        if (host_.dragLeft)
            host_.dragLeft();
        event->accept();
    }
    void dropEvent(QDropEvent *event) override
    {
        if (droppedAt(event->mimeData(), event->source(), event->position().toPoint())) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }
    void paintEvent(QPaintEvent *event) override
    {
        ItemView::paintEvent(event);
        if (dropIndicator_.isEmpty())
            return;
        QPainter painter(this->viewport());
        painter.fillRect(dropIndicator_, this->palette().color(QPalette::Highlight));
    }
    // Drags start and drop through the host; the base class only notices the gesture.
    void setUpReordering()
    {
        this->setSelectionMode(QAbstractItemView::ExtendedSelection);
        this->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        this->setDragDropMode(QAbstractItemView::DragDrop);
        this->setAcceptDrops(true);
        this->viewport()->setAcceptDrops(true);
        this->setEditTriggers(QAbstractItemView::NoEditTriggers);
        this->setFrameShape(QFrame::NoFrame);
        this->setMouseTracking(false);
    }

private:
    void setDropIndicator(QRect rect)
    {
        if (rect == dropIndicator_)
            return;
        this->viewport()->update(dropIndicator_);
        dropIndicator_ = rect;
        this->viewport()->update(dropIndicator_);
    }

    Host host_;
    QRect dropIndicator_;
};

} // namespace pondlark
