// The matrix editor of a presentation: a canvas, not a table, because its cells are spaced, its
// selection is the window's and every cell and header is a drop target of its own. It paints
// only the rows in view, keeps the header strip pinned at the top while following the
// horizontal scroll, and hit-tests the strip before the cells beneath it. Each update of the
// window hands it the inputs and callbacks again; the snapshot is built anew only when those
// inputs change. Every change of the layout leaves as one complete entry list through
// onCommitLayout, and every change of the selection through the bindings.
#pragma once

#include "grid/ItemContextMenu.h"
#include "grid/MediaGridThumbnailLoading.h"
#include "presentations/views/PresentationEditorPreheat.h"
#include "presentations/views/PresentationMatrixClicks.h"
#include "presentations/views/PresentationMatrixCommands.h"
#include "presentations/views/PresentationMatrixPainting.h"
#include "presentations/views/PresentationReorderDrag.h"
#include "window/MainBrowserContentViews.h"

#include <QAbstractScrollArea>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_map>

class QMenu;

namespace pondlark {

class PresentationMatrixGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // loader: the shared thumbnail loader when none is given; preheatLoader likewise decodes the
    // cells around the visible ones ahead of scrolling.
    explicit PresentationMatrixGridView(QWidget *parent = nullptr,
                                        std::shared_ptr<MediaGridThumbnailLoading> loader = nullptr,
                                        ThumbnailImageLoader *preheatLoader = nullptr);
    ~PresentationMatrixGridView() override;

    void apply(const PresentationEditorInputs &inputs, const ContentViewCallbacks &callbacks);

    const PresentationMatrixSnapshot &snapshot() const { return snapshot_; }
    const PresentationMatrixSelection &selection() const { return selection_; }
    PresentationMatrixGeometry geometry() const { return geometry_; }
    // How many times the snapshot was built: updates that change nothing it reads build none.
    int snapshotBuilds() const { return snapshotBuilds_; }
    QPointF scrollOffset() const;
    PresentationMatrixGeometry::Hit hitAt(QPoint viewportPoint) const;
    QRect cellRectInViewport(std::int64_t row, std::int64_t column) const;
    QRect headerRectInViewport(std::int64_t column) const;

    std::optional<PresentationMatrixPosition> targetedPosition() const { return targetedPosition_; }
    std::optional<std::int64_t> targetedAppendColumn() const { return targetedAppendColumn_; }

    // The menu of a header or of a cell at a viewport point (none elsewhere); the caller owns it.
    // Building it never changes the selection.
    QMenu *menuAt(QPoint viewportPoint, QWidget *parent = nullptr);
    void setHelperEntries(HelperMenuEntries entries) { helperEntries_ = std::move(entries); }
    // How drags start: QDrag from the viewport unless a test hands its own.
    void setDragStarter(PresentationReorderDrag::Starter starter) { dragStarter_ = std::move(starter); }
    // The drag a press and move on that cell or header starts; nothing on an empty one.
    void startDragAt(PresentationMatrixGeometry::Hit hit);
    PresentationMatrixDeferredClick &deferredClick() { return deferredClick_; }
    // The cells preheated ahead of scrolling: the grid's window over the visible columns' cells,
    // counted row by row (see preheatCell).
    PresentationPreheatWindow preheatWindow() const;
    // The cell at a position of that count; none past the grid.
    const PresentationMatrixCell *preheatCell(int position) const;
    PresentationEditorPreheat &preheater() { return preheat_; }

    // Paints the cells and headers of the viewport's rect as the paint event does.
    void paintCanvas(QPainter &painter, const QRect &area);

Q_SIGNALS:
    // The queued work after an update or a scroll ran: images of the cells in view requested and
    // the preheat around them scheduled.
    void visibleAreaSettled();

protected:
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What the snapshot was built from, kept to tell whether an update needs a new one.
    struct SnapshotInputs {
        std::vector<PresentationBrowserItem> rows;
        std::vector<SavedSlideshowItem> slideshowItems;
        const std::vector<BrowserItem> *catalogSource = nullptr;
        std::int64_t catalogRevision = 0;
        std::shared_ptr<const std::unordered_set<Uuid>> originalAccessibleItemIDs;
        double thumbnailSize = 0;
        bool built = false;
    };
    struct ImageRequest {
        ThumbnailImageRequest request;
        QString sourceKey;
    };
    // A drag over the viewport, read once when it enters.
    struct HoveredDrag {
        std::optional<PresentationMatrixDragPayload> payload;
        bool hasFiles = false;
        Qt::DropAction action = Qt::IgnoreAction;
    };

    bool rebuildSnapshotIfNeeded(const PresentationEditorInputs &inputs);
    void layOut();
    // Runs a command on the current snapshot and writes the bindings that changed.
    void runCommand(const std::function<void(PresentationMatrixCommands &)> &command);
    void pushSelection(const PresentationMatrixSelection &before);
    PresentationMatrixCommands::Actions commandActions();
    void clickCell(PresentationMatrixPosition position, Qt::KeyboardModifiers modifiers);
    void moveSelectionBy(int rows, int columns, bool extend);
    void scrollToTarget();
    void scrollToCell(std::int64_t row, std::int64_t column);
    void markFirstEntryVisible();
    void setTarget(PresentationMatrixGeometry::Hit hit);
    void updateHit(PresentationMatrixGeometry::Hit hit);
    void scheduleVisibleLoads();
    void loadVisibleImages();
    // The visible rows below the strip and the visible columns, as [first, end) pairs.
    std::pair<std::int64_t, std::int64_t> visibleRows() const;
    std::pair<std::int64_t, std::int64_t> visibleColumns() const;
    void schedulePreheat();
    const ImageRequest &imageRequestOf(const PresentationMatrixCell &cell) const;
    void paintCell(QPainter &painter, const PresentationMatrixCell &cell, const QRectF &rect);
    QMenu *cellMenu(const PresentationMatrixCell &cell, QWidget *parent);
    QMenu *headerMenu(std::int64_t column, QWidget *parent);
    void addMatrixItems(QMenu *menu, const std::vector<PresentationMatrixMenuItem> &items,
                        PresentationMatrixPosition place);
    std::vector<PresentationBrowserItem> entriesInStoredOrder() const;
    std::int64_t columnItemCount(std::int64_t column) const;
    bool isColumnSelected(std::int64_t column) const;

    std::shared_ptr<MediaGridThumbnailLoading> loader_;
    ContentViewCallbacks callbacks_;
    SnapshotInputs built_;
    std::shared_ptr<const PresentationMatrixCatalogIndex::Items> catalogItems_;
    PresentationMatrixCatalogIndexCache catalogCache_;
    PresentationMatrixSnapshot snapshot_;
    PresentationMatrixGeometry geometry_;
    PresentationMatrixSelection selection_;
    std::unordered_map<std::int64_t, std::int64_t> columnCounts_;
    std::optional<Uuid> scrollTargetEntryID_;
    bool showsFileNames_ = true;
    std::vector<HelperApplication> helperApps_;
    HelperMenuEntries helperEntries_;
    mutable std::unordered_map<Uuid, ImageRequest> imageRequests_;
    std::optional<PresentationMatrixPosition> targetedPosition_;
    std::optional<std::int64_t> targetedAppendColumn_;
    HoveredDrag hovered_;
    PresentationReorderDrag::Starter dragStarter_;
    PresentationMatrixDeferredClick deferredClick_;
    std::optional<QPoint> pressPoint_;
    PresentationMatrixGeometry::Hit pressHit_;
    bool releaseAfterDoubleClick_ = false;
    bool visibleLoadsPending_ = false;
    int snapshotBuilds_ = 0;
    std::stop_source visibleLoadsStop_;
    PresentationEditorPreheat preheat_;
};

// The window's editor region for a matrix presentation: the canvas filling it.
class PresentationMatrixEditorView : public PresentationEditorView {
public:
    explicit PresentationMatrixEditorView(QWidget *parent = nullptr,
                                          std::shared_ptr<MediaGridThumbnailLoading> loader = nullptr,
                                          ThumbnailImageLoader *preheatLoader = nullptr);
    void apply(const PresentationEditorInputs &inputs, const ContentViewCallbacks &callbacks) override;
    PresentationMatrixGridView *grid() const { return grid_; }

private:
    PresentationMatrixGridView *grid_;
};

} // namespace pondlark
