// The collection grid's controller: it owns the grid widget and its layout, turns every window
// update into layout invalidation and either a reload (the content changed) or a cheap refresh of
// the visible tiles, serves the widget its cells, maps item identifiers to positions, applies
// mouse selection, brings requested items into view once per request, reports the item at the top
// of the view, tells the thumbnail service what is visible and nearby while warming its cache,
// and starts drags of items out of the grid.
#pragma once

#include "grid/MediaGridCollectionView.h"
#include "grid/MediaGridLayout.h"
#include "grid/MediaGridState.h"
#include "grid/MediaGridThumbnailLoading.h"
#include "platform/LazyMimeData.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QMenu;
class QWidget;

namespace pondlark {

class MediaGridController : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    // What reloads the grid when it changes; everything else of the state only refreshes it.
    struct ContentKey {
        std::int64_t revision = 0;
        std::int64_t count = 0;
        double thumbnailSize = 0;
        bool showsFileNames = true;
        std::vector<BrowserMetadataField> metadataFields;
        BrowserMetadataDateFormat dateFormat;

        friend bool operator==(const ContentKey &, const ContentKey &) = default;
    };

    // The items a drag carries.
    struct DraggedItems {
        std::vector<Uuid> itemIDs;
        std::vector<BrowserItem> items;
    };

    // Everything a drag needs; the starter hands it to QDrag, a test keeps it.
    struct DragRequest {
        std::unique_ptr<LazyMimeData> mimeData;
        QPixmap image;
        QPoint hotSpot;
        Qt::DropActions supportedActions = Qt::CopyAction;
        DraggedItems dragged;
        std::int64_t count = 1;
    };
    using DragStarter = std::function<void(QWidget &source, DragRequest request)>;
    // Builds the item context menu for the index; the grid pops it up and owns it afterwards.
    using ContextMenuProvider = std::function<QMenu *(MediaGridController &controller, std::int64_t index)>;

    static constexpr double anchorInterval = 0.08;
    static constexpr std::int64_t dragItemLimit = 1000;
    static constexpr int dragImagePixelSize = 180;

    explicit MediaGridController(QObject *parent = nullptr);
    ~MediaGridController() override;

    // The widget the window shows; a host may parent it, the controller deletes it.
    MediaGridCollectionView *scrollView() const { return collectionView_; }
    MediaGridCollectionView *collectionView() const { return collectionView_; }
    MediaGridLayout &layout() { return layout_; }
    const MediaGridState &state() const { return state_; }
    const MediaGridActions &actions() const { return actions_; }

    void update(MediaGridState state, MediaGridActions actions);
    // The grid leaves the window: its thumbnail demand and preheat end.
    void stop();

    // The widget's data source.
    std::int64_t numberOfItems() const { return state_.itemsInput.count(); }
    std::unique_ptr<MediaGridCollectionItem> itemForIndex(std::unique_ptr<MediaGridCollectionItem> reusable,
                                                          std::int64_t index);

    MediaGridMetrics currentMetrics() const;
    void configureCell(MediaGridCollectionItem &item, std::int64_t index, const MediaGridMetrics &metrics);
    void refreshVisibleTiles();
    // A tile found that no picture can be read for the item: reported to the window, whose next
    // update says so on its card.
    void noteImageUnavailable(const Uuid &id);
    // The position of a displayed item: the window's index when it gives one (authoritative),
    // else a map built once per content key, a later duplicate winning. A stale window index
    // pointing at or past the end counts as not displayed.
    std::optional<std::int64_t> indexOfItem(const Uuid &id);
    // After every scroll and resize.
    void viewportDidChange();

    // Selection, as one triple.
    void applySelection(std::optional<Uuid> primary, std::unordered_set<Uuid> selected, std::optional<Uuid> anchor);
    void selectSingle(std::int64_t index);
    void selectRange(std::int64_t index);
    void toggleSelection(std::int64_t index);
    void clearSelection();
    // A double-click on an item: select it alone and open its preview.
    void openPreview(std::int64_t index);

    // Scroll requests, visible anchor and thumbnail demand.
    void applyPendingScrollRequest();
    void scheduleVisibleAnchor();
    void emitVisibleAnchor();
    std::optional<Uuid> visibleAnchorItemID() const;
    void updateViewportDemand();

    // Dragging out.
    void beginDrag(std::int64_t index, QPointF viewportPoint);
    // Which items a drag from the index carries; selects the pressed item alone when it is not
    // selected.
    DraggedItems draggedItems(std::int64_t index);
    // 82 by 64 points at the given pixel density.
    QPixmap dragImage(const BrowserItem &item, std::int64_t count, double scale) const;

    // The menu for a right click on the index; none without a provider.
    QMenu *menuForIndex(std::int64_t index);

    void setContextMenuProvider(ContextMenuProvider provider) { contextMenuProvider_ = std::move(provider); }
    void setDragStarter(DragStarter starter) { dragStarter_ = std::move(starter); }
    void setClock(std::function<Clock::time_point()> clock) { clock_ = std::move(clock); }
    void setThumbnailLoader(std::shared_ptr<MediaGridThumbnailLoading> loader) { thumbnailLoader_ = std::move(loader); }
    const std::shared_ptr<MediaGridThumbnailLoading> &thumbnailLoader() const { return thumbnailLoader_; }

    // What tests and benchmarks look at.
    std::int64_t reloadCount() const { return reloadCount_; }
    std::int64_t refreshCount() const { return refreshCount_; }
    std::int64_t configureCount() const { return configureCount_; }
    std::int64_t fallbackIndexBuildCount() const { return fallbackIndexBuildCount_; }
    std::int64_t preheatStartCount() const { return preheatStartCount_; }
    const std::optional<QString> &lastPreheatSignature() const { return lastPreheatSignature_; }
    const std::optional<ContentKey> &lastContentKey() const { return lastContentKey_; }
    const std::optional<std::int64_t> &lastHandledScrollSerial() const { return lastHandledScrollSerial_; }
    const std::optional<MediaGridScrollRequest> &pendingScrollRequest() const { return pendingScrollRequest_; }
    bool anchorTimerPending() const { return anchorTimerPending_; }
    const QUuid &thumbnailViewportOwner() const { return thumbnailViewportOwner_; }

private:
    ContentKey contentKey(const MediaGridState &state) const;
    // The request of the preheat and of the drag image.
    ThumbnailImageRequest itemThumbnailRequest(const BrowserItem &item, int maxPixelSize) const;
    void cancelPreheat();

    MediaGridLayout layout_;
    QPointer<MediaGridCollectionView> collectionView_;
    MediaGridState state_;
    MediaGridActions actions_;
    std::shared_ptr<MediaGridThumbnailLoading> thumbnailLoader_;
    std::optional<ContentKey> lastContentKey_;
    std::optional<std::unordered_map<Uuid, std::int64_t>> fallbackIndex_;
    std::optional<ContentKey> fallbackIndexKey_;
    std::optional<std::int64_t> lastHandledScrollSerial_;
    std::optional<MediaGridScrollRequest> pendingScrollRequest_;
    std::optional<Uuid> lastEmittedAnchorID_;
    std::optional<Clock::time_point> lastAnchorEmitTime_;
    bool anchorTimerPending_ = false;
    std::optional<std::stop_source> preheatTask_;
    QUuid thumbnailViewportOwner_;
    std::optional<QString> lastPreheatSignature_;
    std::optional<double> lastRefreshedTileWidth_;

    std::function<Clock::time_point()> clock_ = [] { return Clock::now(); };
    DragStarter dragStarter_;
    ContextMenuProvider contextMenuProvider_;

    std::int64_t reloadCount_ = 0;
    std::int64_t refreshCount_ = 0;
    std::int64_t configureCount_ = 0;
    std::int64_t fallbackIndexBuildCount_ = 0;
    std::int64_t preheatStartCount_ = 0;
};

} // namespace pondlark
