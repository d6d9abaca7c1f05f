// The row grid: the displayed items as rows of equal cells on the grid arithmetic, each cell a
// pooled ThumbnailView; only the rows in view and one viewport either way have cells, and all
// rows are one height, so every offset is arithmetic. As it scrolls it reports its visible
// anchor, posts its thumbnail demand and warms the rows around the view.
#pragma once

#include "grid/BrowserRowScrolling.h"
#include "grid/MediaGridMetrics.h"
#include "grid/MediaGridState.h"
#include "grid/BrowserRowViewSupport.h"
#include "grid/RowSelection.h"

#include <QAbstractScrollArea>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QMenu;
class QMimeData;

namespace pondlark {

class BrowserEmptyStateView;
class ThumbnailImageLoader;
class ThumbnailView;

struct LegacyMediaGridInputs {
    // The items, the selection, the display options and the menu's inputs; scrollRequest is not
    // read (the row grid follows scrollTargetItemID alone).
    MediaGridState state;
    std::optional<Uuid> scrollTargetItemID;
    std::optional<Uuid> visibleAnchorItemID;
    double gridPadding = 16;
    double gridSpacing = 16;
};

struct LegacyMediaGridBindings {
    SelectionBindings selection;
    BrowserRowViewBindings view;
};

class LegacyMediaGridView : public QAbstractScrollArea {
public:
    using DragStarter = BrowserRowViews::DragStarter;
    using Clock = VisibleAnchorThrottle::Clock;

    explicit LegacyMediaGridView(QWidget *parent = nullptr, ThumbnailImageLoader *loader = nullptr,
                                 ThumbnailViewportPriority *viewport = nullptr, Clock clock = {});
    ~LegacyMediaGridView() override;

    void setInputs(const LegacyMediaGridInputs &inputs);
    void setActions(MediaGridActions actions) { actions_ = std::move(actions); }
    void setBindings(LegacyMediaGridBindings bindings) { bindings_ = std::move(bindings); }
    void setDragStarter(DragStarter starter) { dragStarter_ = std::move(starter); }
    const LegacyMediaGridInputs &inputs() const { return inputs_; }

    MediaGridMetrics metrics() const;
    std::int64_t columnCount() const;
    // The tallest cell: the title, every metadata line (or the status line) of the options.
    double rowHeight() const;
    double rowTop(std::int64_t row) const;
    double contentHeight() const;
    // The item of the cell under a viewport point; none in gaps, padding and below the last row.
    std::optional<std::int64_t> itemIndexAt(QPoint viewportPoint) const;
    // The rows that have cells, in viewport coordinates.
    std::vector<MediaGridVisibleRow> builtRows() const;
    const std::map<std::int64_t, ThumbnailView *> &cells() const { return cells_; }
    BrowserEmptyStateView *emptyState() const { return emptyState_; }
    ThumbnailPreheater &preheater() { return preheater_; }
    const QUuid &thumbnailViewportOwner() const { return owner_; }

    QMenu *itemContextMenu(std::int64_t index);
    // The disappear action: the demand goes, the preheat stops, the signature stays.
    void withdrawViewportDemand();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void relayout(bool refreshCells);
    void reportRows();
    void clearViewportDemand();
    void scrollToTarget(const Uuid &id);
    void click(std::optional<std::int64_t> index, Qt::KeyboardModifiers modifiers);
    void startDrag(std::int64_t index);
    void applyCellInputs(ThumbnailView &cell, std::int64_t index) const;

    LegacyMediaGridInputs inputs_;
    MediaGridActions actions_;
    LegacyMediaGridBindings bindings_;
    ThumbnailImageLoader *loader_;
    ThumbnailViewportPriority *viewport_;
    VisibleAnchorThrottle throttle_;
    QUuid owner_;
    ThumbnailPreheater preheater_;
    DragStarter dragStarter_;
    BrowserEmptyStateView *emptyState_;
    std::map<std::int64_t, ThumbnailView *> cells_;
    std::vector<ThumbnailView *> freeCells_;
    std::vector<MediaGridVisibleRow> lastReport_;
    bool reported_ = false;
    std::optional<std::int64_t> pressIndex_;
    bool pressed_ = false;
    QPoint pressPosition_;
    bool pressIsDoubleClick_ = false;
};

} // namespace pondlark
