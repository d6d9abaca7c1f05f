// The collection grid's widget: a scroll area whose viewport paints the tiles of the rows in
// view, straight from the grid arithmetic, so 100,000 items need no content widget and no item
// views. It keeps one light cell per visible index (recycled as rows scroll), reports scrolling
// and resizing to its controller, and turns mouse presses into selection, preview, drag and
// context-menu requests; AppKit-style selection of its own, and keyboard focus, stay off.
#pragma once

#include "grid/MediaGridLayout.h"
#include "grid/MediaGridTileView.h"

#include <QAbstractScrollArea>
#include <QPointF>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pondlark {

class MediaGridController;

// A cell of the grid: the index it shows, or −1 while it shows none, and its tile.
struct MediaGridCollectionItem {
    std::int64_t itemIndex = -1;
    MediaGridTileView tile;

    void prepareForReuse()
    {
        tile.prepareForReuse();
        itemIndex = -1;
    }
};

class MediaGridCollectionView : public QAbstractScrollArea {
    Q_OBJECT

public:
    MediaGridCollectionView(MediaGridController &controller, MediaGridLayout &layout, QWidget *parent = nullptr);
    ~MediaGridCollectionView() override;

    // Drops every cell; the next layout pass asks the controller for the visible ones anew.
    void reloadData();
    // Prepares the layout when it is stale and supplies the cells of the visible indices.
    void layoutIfNeeded();
    // The cells on screen, in index order.
    std::vector<MediaGridCollectionItem *> visibleItems() const;
    // The part of the content in view; empty while the widget is not shown.
    QRectF bounds() const;
    // Scrolls so that the viewport's top is at y, without animation.
    void scrollToOffset(double y);

    // Per press, for tests and the controller.
    bool didStartDrag() const { return didStartDrag_; }
    bool didHandleDoubleClick() const { return didHandleDoubleClick_; }
    const std::optional<std::int64_t> &mouseDownIndex() const { return mouseDownIndex_; }

    // The tooltip of the tile under a point of the viewport, as rich text whose outside parts
    // (catalog names) are escaped; empty over no tile.
    QString toolTipText(QPointF viewportPoint) const;

    // The index under a point of the viewport.
    std::optional<std::int64_t> indexAt(QPointF viewportPoint) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void handlePress(QMouseEvent *event, int clickCount);
    void updateScrollRange();
    std::unique_ptr<MediaGridCollectionItem> dequeueCell();

    QPointer<MediaGridController> gridController_;
    MediaGridLayout &layout_;
    std::vector<std::unique_ptr<MediaGridCollectionItem>> cells_;
    std::vector<std::unique_ptr<MediaGridCollectionItem>> reuseQueue_;
    bool cellsNeedLayout_ = true;

    // The current press, from mouse down to mouse up.
    std::optional<QPointF> mouseDownPoint_;
    std::optional<std::int64_t> mouseDownIndex_;
    bool didStartDrag_ = false;
    bool didHandleDoubleClick_ = false;
    // Click counting: presses close in time and place form one burst.
    std::optional<std::uint64_t> lastPressTimestamp_;
    QPointF lastPressPoint_;
    int lastClickCount_ = 0;
};

} // namespace pondlark
