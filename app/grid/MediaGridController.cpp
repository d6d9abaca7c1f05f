// The controller's construction, updates, cells and identifier map.
#include "grid/MediaGridController.h"

#include "thumbnails/ThumbnailViewportPriority.h"

#include <QMenu>

#include <utility>

namespace pondlark {

// The widget gets references to this controller and to layout_, and is made without a parent, so
// until a host adopts it the destructor here is what frees it.
MediaGridController::MediaGridController(QObject *parent)
    : QObject(parent), thumbnailLoader_(std::make_shared<DefaultMediaGridThumbnailLoader>()),
      thumbnailViewportOwner_(QUuid::createUuid())
{
    collectionView_ = new MediaGridCollectionView(*this, layout_);
}

// A host that deletes the widget first leaves the QPointer null, so it is not deleted twice.
// Members are destroyed only after this body, so layout_ is still alive while the widget goes.
MediaGridController::~MediaGridController()
{
    ThumbnailViewportPriority::shared().removeDemand(thumbnailViewportOwner_);
    cancelPreheat();
    // The widget refers to this controller's layout, so it never outlives it, also when a host
    // has parented it.
    if (collectionView_)
        delete collectionView_.data();
}

// The order matters: the state is stored first because everything below reads it, then the layout
// inputs, because the metrics used by a refresh come from layout_, and only then the choice
// between reload and refresh.
void MediaGridController::update(MediaGridState state, MediaGridActions actions)
{
    state_ = std::move(state);
    actions_ = std::move(actions);

    // Writes an input only when it differs, so an update that changes just the selection leaves
    // the prepared layout valid.
    const auto assign = [this](auto &input, const auto &value) {
        if (input != value) {
            input = value;
            layout_.invalidateLayout();
        }
    };
    assign(layout_.thumbnailSize, state_.thumbnailSize);
    assign(layout_.showsFileNames, state_.showsFileNames);
    assign(layout_.metadataFieldCount, std::int64_t(state_.visibleMetadataFields.size()));
    assign(layout_.itemCount, state_.itemsInput.count());

    // The revision stands in for the items themselves, so no item is compared here. A new
    // selection leaves the key equal and refreshes the tiles; a thumbnail size going from 120 to
    // 160 changes it and reloads.
    ContentKey key = contentKey(state_);
    if (lastContentKey_ && *lastContentKey_ == key) {
        refreshVisibleTiles();
    } else {
        lastContentKey_ = std::move(key);
        fallbackIndex_.reset();
        ++reloadCount_;
        if (collectionView_)
            collectionView_->reloadData();
    }

    // A request whose serial was the last handled one is the same request arriving again.
    if (state_.scrollRequest && (!lastHandledScrollSerial_ || state_.scrollRequest->serial != *lastHandledScrollSerial_))
        pendingScrollRequest_ = state_.scrollRequest;

    // Scrolling comes before the anchor and the demand, so that both are worked out from the new
    // position. While the view has no height the request stays pending, and viewportDidChange
    // tries it again.
    applyPendingScrollRequest();
    scheduleVisibleAnchor();
    updateViewportDemand();
}

void MediaGridController::stop()
{
    ThumbnailViewportPriority::shared().removeDemand(thumbnailViewportOwner_);
    cancelPreheat();
}

MediaGridController::ContentKey MediaGridController::contentKey(const MediaGridState &state) const
{
    return ContentKey{state.itemsInput.revision(), state.itemsInput.count(),  state.thumbnailSize,
                      state.showsFileNames,        state.visibleMetadataFields, state.metadataDateFormat};
}

MediaGridMetrics MediaGridController::currentMetrics() const
{
    const double boundsWidth = collectionView_ ? collectionView_->bounds().width() : 0;
    // The bounds are empty while the widget is not shown; the layout's own width then stands in,
    // so the columns are not computed from a width of 0.
    return MediaGridMetrics{layout_.thumbnailSize, layout_.showsFileNames, layout_.metadataFieldCount,
                            layout_.itemCount, boundsWidth > 0 ? boundsWidth : layout_.availableWidth()};
}

// Runs configureCell again on the cells already on screen, with one set of metrics for the whole
// pass; no cell is created or dropped.
void MediaGridController::refreshVisibleTiles()
{
    ++refreshCount_;
    if (!collectionView_)
        return;
    const MediaGridMetrics metrics = currentMetrics();
    for (MediaGridCollectionItem *item : collectionView_->visibleItems())
        configureCell(*item, item->itemIndex, metrics);
    collectionView_->viewport()->update();
}

void MediaGridController::noteImageUnavailable(const Uuid &id)
{
    // An item the window already lists as unreadable is not reported again, which keeps a refresh
    // that follows the report from causing another one.
    if (!state_.unreadableImageItemIDs.contains(id))
        actions_.noteImageUnreadable(id);
}

void MediaGridController::configureCell(MediaGridCollectionItem &item, std::int64_t index,
                                        const MediaGridMetrics &metrics)
{
    // An index out of range leaves the cell untouched, so a newly made cell keeps its index of −1.
    if (index < 0 || index >= numberOfItems())
        return;
    ++configureCount_;
    item.itemIndex = index;
    const BrowserItem &browserItem = state_.itemsInput.items()[std::size_t(index)];
    // The values are matched by position and the last five are all flags, so two of them swapped
    // would still compile.
    MediaGridTileConfiguration configuration{browserItem.id,
                                             state_.thumbnailSize,
                                             state_.showsFileNames,
                                             state_.visibleMetadataFields,
                                             state_.metadataDateFormat,
                                             state_.missingOriginalItemIDs.contains(browserItem.id),
                                             state_.originalAccessibleItemIDs.contains(browserItem.id),
                                             state_.cachesTileLooks,
                                             state_.originalsChecked,
                                             state_.unreadableImageItemIDs.contains(browserItem.id)};
    const bool isSelected = state_.selectedItemIDs.contains(browserItem.id);
    const bool isPrimary = state_.selectedItemID == browserItem.id;
    item.tile.configure(browserItem, metrics, configuration, isSelected, isPrimary, thumbnailLoader_,
                        state_.itemsInput.revision());
}

std::unique_ptr<MediaGridCollectionItem>
MediaGridController::itemForIndex(std::unique_ptr<MediaGridCollectionItem> reusable, std::int64_t index)
{
    // The caller hands over a recycled cell or null; either way it gets back a cell it owns.
    if (!reusable)
        reusable = std::make_unique<MediaGridCollectionItem>();
    configureCell(*reusable, index, currentMetrics());
    return reusable;
}

std::optional<std::int64_t> MediaGridController::indexOfItem(const Uuid &id)
{
    const std::int64_t count = numberOfItems();
    const auto answer = [count, &id](const auto &map) -> std::optional<std::int64_t> {
        const auto found = map.find(id);
        // With 5 items, a stored position of 5 or more is treated as not found, so callers can use
        // the answer to index the items directly.
        if (found == map.end() || found->second < 0 || found->second >= count)
            return std::nullopt;
        return found->second;
    };
    // When the window gives an index its answer is final: an identifier missing from it is not
    // looked up in the fallback map.
    if (const auto *index = state_.itemsInput.indexByItemID())
        return answer(*index);
    // One walk over the items serves all lookups until the content key changes. Comparing the keys
    // keeps a map built for earlier content from answering for the present one.
    if (!fallbackIndex_ || fallbackIndexKey_ != lastContentKey_) {
        std::unordered_map<Uuid, std::int64_t> map;
        const auto &items = state_.itemsInput.items();
        map.reserve(items.size());
        // Walking in order, a later duplicate replaces an earlier one.
        for (std::size_t position = 0; position < items.size(); ++position)
            map[items[position].id] = std::int64_t(position);
        fallbackIndex_ = std::move(map);
        fallbackIndexKey_ = lastContentKey_;
        ++fallbackIndexBuildCount_;
    }
    return answer(*fallbackIndex_);
}

void MediaGridController::viewportDidChange()
{
    const double width = currentMetrics().cellWidth();
    // Plain scrolling keeps the cell width and skips the refresh; the first call, or a resize that
    // changes the width, configures the visible tiles again with the new metrics.
    if (!lastRefreshedTileWidth_ || *lastRefreshedTileWidth_ != width) {
        lastRefreshedTileWidth_ = width;
        refreshVisibleTiles();
    }
    // The pending request is cleared before the view is scrolled, so a nested call caused by that
    // scroll finds nothing left to apply.
    if (pendingScrollRequest_)
        applyPendingScrollRequest();
    scheduleVisibleAnchor();
    updateViewportDemand();
}

QMenu *MediaGridController::menuForIndex(std::int64_t index)
{
    if (!contextMenuProvider_ || index < 0 || index >= numberOfItems())
        return nullptr;
    return contextMenuProvider_(*this, index);
}

} // namespace pondlark
