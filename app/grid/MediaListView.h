// The browser's list mode: the displayed items as one-line rows of fixed height under a header of
// sortable columns. Only the rows in view are drawn, so a list of 100,000 items costs what its
// viewport shows; the selection is the window's, painted from the bound set, never Qt's.
#pragma once

#include "browser/BrowserSortKey.h"
#include "grid/BrowserRowScrolling.h"
#include "grid/MediaGridState.h"
#include "grid/MediaListColumns.h"
#include "grid/BrowserRowViewSupport.h"
#include "grid/RowSelection.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class QMenu;

namespace pondlark {

class ThumbnailImageLoader;

struct MediaListInputs {
    // The items, the selection, the display options and the menu's inputs; scrollRequest is not
    // read (the list follows scrollTargetItemID alone).
    MediaGridState state;
    BrowserSortKey sortKey = BrowserSortKey::fileName;
    bool sortAscending = true;
    bool canSort = true;
    std::optional<Uuid> scrollTargetItemID;
    std::optional<Uuid> visibleAnchorItemID;
};

struct MediaListBindings {
    SelectionBindings selection;
    BrowserRowViewBindings view;
    std::function<void(BrowserSortKey)> setSortKey = [](BrowserSortKey) {};
    std::function<void(bool)> setSortAscending = [](bool) {};
};

class MediaListModel : public QAbstractTableModel {
public:
    explicit MediaListModel(QObject *parent = nullptr);

    // Resets only when the items' revision or count, or the columns, change.
    bool setContent(const BrowserItemsInput &items, std::vector<MediaListColumn> columns, bool showsFileNames,
                    const BrowserMetadataDateFormat &format);
    const std::vector<MediaListColumn> &columns() const { return columns_; }
    const std::vector<BrowserItem> &items() const { return items_.items(); }
    const BrowserItemsInput &itemsInput() const { return items_; }
    // What the window knows of the originals beyond the items; true when it changed, which
    // repaints the cells without a reset.
    bool setOriginalStates(MediaGridItemIDSet missing, MediaGridItemIDSet unreadable);
    BrowserItem::CardFacts originalFacts(const BrowserItem &item) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    BrowserItemsInput items_;
    bool hasContent_ = false;
    std::vector<MediaListColumn> columns_;
    bool showsFileNames_ = true;
    BrowserMetadataDateFormat format_;
    MediaGridItemIDSet missingOriginalItemIDs_;
    MediaGridItemIDSet unreadableImageItemIDs_;
};

// The 28-point header: each section's label with the chevron of the current sort, painted here;
// a click asks for a sort change and never sorts the model.
class MediaListHeaderView : public QHeaderView {
public:
    explicit MediaListHeaderView(QWidget *parent = nullptr);
    void setSort(const std::vector<MediaListColumn> &columns, BrowserSortKey key, bool ascending);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<MediaListColumn> columns_;
    BrowserSortKey sortKey_ = BrowserSortKey::fileName;
    bool sortAscending_ = true;
};

class MediaListView : public QTableView {
public:
    // Starts a drag of the data with the preview image; tests hand their own.
    using DragStarter = BrowserRowViews::DragStarter;
    using Clock = VisibleAnchorThrottle::Clock;

    explicit MediaListView(QWidget *parent = nullptr, ThumbnailImageLoader *loader = nullptr,
                           ThumbnailViewportPriority *viewport = nullptr, Clock clock = {});
    ~MediaListView() override;

    void setInputs(const MediaListInputs &inputs);
    void setActions(MediaGridActions actions) { actions_ = std::move(actions); }
    void setBindings(MediaListBindings bindings);
    void setDragStarter(DragStarter starter) { dragStarter_ = std::move(starter); }

    const MediaListInputs &inputs() const { return inputs_; }
    MediaListModel &listModel() { return model_; }
    MediaListHeaderView &header() { return *header_; }
    const QUuid &thumbnailViewportOwner() const { return owner_; }

    // The header click of a column's key.
    void toggleSort(BrowserSortKey key);
    // The row's menu, built now from the current selection.
    QMenu *itemContextMenu(int row);
    // The rows this view has built, in viewport coordinates.
    std::vector<MediaListVisibleItem> builtRows() const;
    // Removes this view's thumbnail demand, as when it goes away.
    void withdrawViewportDemand();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class MediaListRowDelegate;
    void applyColumns();
    void reportRows();
    void scrollToTarget(const Uuid &id);
    void click(int row, Qt::KeyboardModifiers modifiers);
    void openPreview(int row);
    void startRowDrag(int row);
    std::optional<QImage> thumbnail(const BrowserItem &item) const;

    MediaListInputs inputs_;
    MediaGridActions actions_;
    MediaListBindings bindings_;
    MediaListModel model_;
    MediaListHeaderView *header_;
    ThumbnailImageLoader *loader_;
    ThumbnailViewportPriority *viewport_;
    VisibleAnchorThrottle throttle_;
    QUuid owner_;
    DragStarter dragStarter_;
    std::optional<Uuid> handledScrollTarget_;
    std::vector<MediaListVisibleItem> lastReport_;
    bool reported_ = false;
    mutable std::unordered_set<QString> requestedThumbnails_;
    // The press that may become a click or a drag.
    std::optional<int> pressRow_;
    QPoint pressPosition_;
    bool pressIsDoubleClick_ = false;
};

} // namespace pondlark
