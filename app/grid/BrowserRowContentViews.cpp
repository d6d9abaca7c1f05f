/*
 * Hosts one of three item views in the browser's content region and translates every update from
 * the region into that view's own types. The constructor makes one view, and apply() settles which
 * snapshot of the items to hold, builds a fresh MediaGridState around it and hands that to the
 * view together with actions or bindings made from the callbacks. The helper functions do the
 * callback part, converting id lists between the standard and Qt containers. Wrappers capture
 * callbacks by value, so they stay usable after apply() returns. The two factory functions are how
 * a window's content region gets these views.
 */
#include "grid/BrowserRowContentViews.h"

#include "grid/LegacyMediaGridView.h"
#include "grid/MediaGridView.h"
#include "grid/MediaListView.h"
#include "presentations/views/PresentationGridReorderView.h"
#include "preview/PreviewCenterView.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pondlark {

namespace {

// Keeps the order and any duplicates; an empty vector gives an empty list.
QList<Uuid> idList(const std::vector<Uuid> &ids)
{
    return QList<Uuid>(ids.begin(), ids.end());
}

// The region passes optional collections as pointers. Null becomes an empty value here, so the
// state built in apply() holds plain values and no pointer into the caller's data.
template <class T> T copyOf(const T *value)
{
    return value ? *value : T{};
}

// A separate overload because a shared_ptr does not match a plain pointer parameter when the
// template type is deduced.
template <class T> T copyOf(const std::shared_ptr<const T> &value)
{
    return value ? *value : T{};
}

// A command over the items and one value, empty when the callback is.
template <class Value>
std::function<void(const std::vector<Uuid> &, Value)>
itemsAnd(const std::function<void(const QList<Uuid> &, Value)> &callback)
{
    // A lambda around an empty callback would itself test as set, so the emptiness has to be
    // passed on explicitly before wrapping.
    if (!callback)
        return nullptr;
    return [callback](const std::vector<Uuid> &ids, Value value) { callback(idList(ids), value); };
}

// A command without a callback stays empty, so the menus show it disabled.
MediaGridActions actionsFrom(const ContentViewCallbacks &cb)
{
    MediaGridActions actions;
    // The same rule as itemsAnd() for commands that take only the items: an empty callback yields
    // an empty function, not a wrapper that fails when called.
    const auto items = [](const std::function<void(const QList<Uuid> &)> &callback) {
        return callback ? std::function<void(const std::vector<Uuid> &)>(
                              [callback](const std::vector<Uuid> &ids) { callback(idList(ids)); })
                        : nullptr;
    };
    // Where a callback is tested first, an unset one leaves the member as MediaGridActions
    // initialised it instead of overwriting it.
    if (cb.onOpenPreview)
        actions.openPreview = cb.onOpenPreview;
    actions.openItems = items(cb.onOpenItems);
    actions.revealItemsInFinder = items(cb.onRevealItemsInFinder);
    actions.exportMedia = items(cb.onExportMedia);
    actions.copyPathnames = items(cb.onCopyPathnames);
    actions.copyImages = items(cb.onCopyImages);
    if (cb.onFindSimilarImages)
        actions.findSimilarImages = cb.onFindSimilarImages;
    actions.addItemsToCatalogSet = itemsAnd(cb.onAddItemsToCatalogSet);
    actions.removeItemsFromCatalogSet = itemsAnd(cb.onRemoveItemsFromCatalogSet);
    actions.addItemsToSlideshow = itemsAnd(cb.onAddItemsToSlideshow);
    actions.removeItemsFromSlideshow = items(cb.onRemoveItemsFromSlideshow);
    actions.removeItemsFromCurrentView = items(cb.onRemoveItemsFromCurrentView);
    actions.removeItemsFromCatalog = items(cb.onRemoveItemsFromCatalog);
    actions.moveItemsToTrash = items(cb.onMoveItemsToTrash);
    actions.openItemsWithHelperApp = itemsAnd(cb.onOpenItemsWithHelperApp);
    actions.openItemsWithOtherApplication = items(cb.onOpenItemsWithOtherApplication);
    if (cb.onSetShowsFileNames)
        actions.setShowsFileNames = cb.onSetShowsFileNames;
    if (cb.onSetVisibleMetadataFields)
        actions.setVisibleMetadataFields = cb.onSetVisibleMetadataFields;
    actions.rotateSelectedLeft = cb.onRotateLeft;
    actions.rotateSelectedRight = cb.onRotateRight;
    actions.flipSelectedHorizontal = cb.onFlipHorizontal;
    actions.flipSelectedVertical = cb.onFlipVertical;
    if (cb.onImageUnreadable)
        actions.noteImageUnreadable = cb.onImageUnreadable;
    return actions;
}

SelectionBindings selectionFrom(const ContentViewCallbacks &cb)
{
    // Unlike the menu commands, these bindings are set even when the host gave no callback; the
    // test happens inside each call, so a selection change without a listener is simply dropped.
    SelectionBindings bindings;
    bindings.onSelectedItemID = [callback = cb.setSelectedItemID](const std::optional<Uuid> &id) {
        if (callback)
            callback(id);
    };
    bindings.onSelectedItemIDs = [callback = cb.setSelectedItemIDs](const std::unordered_set<Uuid> &ids) {
        if (callback)
            callback(ids);
    };
    bindings.onSelectionAnchorItemID = [callback = cb.setSelectionAnchorItemID](const std::optional<Uuid> &id) {
        if (callback)
            callback(id);
    };
    return bindings;
}

BrowserRowViewBindings viewBindingsFrom(const ContentViewCallbacks &cb)
{
    BrowserRowViewBindings bindings;
    if (cb.setScrollTargetItemID)
        bindings.setScrollTargetItemID = cb.setScrollTargetItemID;
    // Assigned without a test, so an empty reader replaces whatever the bindings started with.
    bindings.scrollTargetItemID = cb.scrollTargetItemID;
    if (cb.setVisibleAnchorItemID)
        bindings.setVisibleAnchorItemID = cb.setVisibleAnchorItemID;
    return bindings;
}

} // namespace

ContentItemView *makeBrowserRowContentView(ContentChildKind kind, QWidget *parent)
{
    // This list has to match the constructor's branches: its last branch makes the row grid for
    // any kind it does not name, so a kind let through here by mistake would show up as a row
    // grid.
    if (kind != ContentChildKind::collectionGrid && kind != ContentChildKind::list &&
        kind != ContentChildKind::legacyGrid)
        return nullptr;
    // The parent widget owns the new view; with a null parent the caller has to delete it.
    return new BrowserRowContentView(kind, parent);
}

MainBrowserContentViewFactory standardBrowserContentViews()
{
    MainBrowserContentViewFactory factory;
    factory.makeItemView = makeBrowserRowContentView;
    factory.makePresentationEditor = makePresentationEditorView;
    factory.makePreviewCenter = [](QWidget *parent) -> PreviewCenterHost * { return new PreviewCenterView(parent); };
    return factory;
}

// Exactly one of the three view pointers is set here and the choice never changes afterwards.
// apply() picks its branch by testing them, and its last branch uses grid_ without a test.
BrowserRowContentView::BrowserRowContentView(ContentChildKind kind, QWidget *parent) : ContentItemView(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (kind == ContentChildKind::collectionGrid) {
        collectionGrid_ = new MediaGridView(this);
        // The layout takes the widget the collection grid exposes, while the list and the row grid
        // are added directly.
        layout->addWidget(collectionGrid_->widget());
    } else if (kind == ContentChildKind::list) {
        list_ = new MediaListView(this);
        layout->addWidget(list_);
    } else {
        grid_ = new LegacyMediaGridView(this);
        layout->addWidget(grid_);
    }
}

void BrowserRowContentView::apply(const ContentItemViewInputs &in, const ContentViewCallbacks &cb)
{
    // The view keeps the window's snapshot itself; a caller that hands only the lists, which live
    // during this call alone, has them copied once per revision.
    const BrowserDisplayedItemsSnapshot &shown = in.snapshot ? *in.snapshot : BrowserDisplayedItemsSnapshot::empty();
    // The shared pointer is kept only if it refers to the very snapshot passed as in.snapshot;
    // otherwise the data in in.snapshot decides. A held copy at revision 7 with 200 items is
    // reused for another revision 7 with 200 items, while revision 8 or 201 items makes a new
    // copy. A change in the items that alters neither number does not reach the view on this path.
    if (in.sharedSnapshot && in.sharedSnapshot.get() == in.snapshot)
        snapshot_ = in.sharedSnapshot;
    else if (!snapshot_ || snapshot_->revision != shown.revision || snapshot_->items.size() != shown.items.size())
        snapshot_ = std::make_shared<const BrowserDisplayedItemsSnapshot>(shown);
    // Built from scratch on each update, so a value the region leaves out falls back to the
    // default of MediaGridState and not to the previous update's value.
    MediaGridState state;
    state.itemsInput = BrowserItemsInput::fromSnapshot(snapshot_);
    // fromSnapshot() attaches the snapshot's index in every case. When the region says it provides
    // none, the input is rebuilt around the same shared items and revision, and indexByItemID()
    // then returns null.
    if (!in.providesIndex)
        state.itemsInput = BrowserItemsInput(state.itemsInput.sharedItems(), state.itemsInput.revision());
    state.selectedItemID = in.selectedItemID;
    state.selectedItemIDs = copyOf(in.selectedItemIDs);
    state.selectionAnchorItemID = in.selectionAnchorItemID;
    state.thumbnailSize = in.thumbnailSize.value_or(state.thumbnailSize);
    state.showsFileNames = in.showsFileNames;
    state.visibleMetadataFields = in.visibleMetadataFields;
    state.metadataDateFormat = in.metadataDateFormat;
    // The window's set of a large catalog's reachable originals is shared, not copied, on every apply.
    state.originalAccessibleItemIDs = MediaGridItemIDSet(in.originalAccessibleItemIDs);
    state.missingOriginalItemIDs = MediaGridItemIDSet(in.missingOriginalItemIDs);
    state.originalsChecked = in.originalsChecked;
    state.unreadableImageItemIDs = MediaGridItemIDSet(in.unreadableImageItemIDs);
    state.catalogSetPaths = copyOf(in.catalogSetPaths);
    state.savedSlideshows = copyOf(in.savedSlideshows);
    state.activeSlideshowID = in.activeSlideshowID;
    state.activeSlideshowItemIDs = copyOf(in.activeSlideshowItemIDs);
    state.currentViewRemovalLabel = in.currentViewRemovalLabel;
    state.helperApps = in.helperApps;
    // While not interactive, mouse events pass through this widget and its children to whatever
    // lies beneath. Set before the branches because the collection grid's branch returns early.
    setAttribute(Qt::WA_TransparentForMouseEvents, !in.isInteractive);

    if (collectionGrid_) {
        // Both the item and a serial are needed. Serial 5 after serial 4 makes a different request
        // even for the same item, which is how a repeated scroll to it is told apart from an
        // unchanged update.
        if (in.scrollTargetItemID && in.scrollTargetSerial)
            state.scrollRequest = MediaGridScrollRequest{*in.scrollTargetSerial, *in.scrollTargetItemID};
        scrollTargetItemID_ = in.scrollTargetItemID;
        MediaGridActions actions = actionsFrom(cb);
        // One call from the grid fans out to three callbacks in a fixed order: the selected set,
        // then the primary item, then the anchor. Each may be absent on its own.
        actions.setSelection = [primary = cb.setSelectedItemID, selected = cb.setSelectedItemIDs,
                                anchor = cb.setSelectionAnchorItemID](const std::optional<Uuid> &id,
                                                                      const std::unordered_set<Uuid> &ids,
                                                                      const std::optional<Uuid> &anchorID) {
            if (selected)
                selected(ids);
            if (primary)
                primary(id);
            if (anchor)
                anchor(anchorID);
        };
        // The action can be called after this widget is gone; the guarded pointer then reads as
        // null and no target is reported.
        QPointer<BrowserRowContentView> self(this);
        actions.scrollRequestHandled = MediaGridActions::clearingScrollTarget(
            [self, live = cb.scrollTargetItemID] {
                // The host's own answer comes first because it may have moved on to another target
                // since this update. The stored target only says what was last handed over.
                if (live)
                    return live();
                return self ? self->scrollTargetItemID_ : std::nullopt;
            },
            [callback = cb.setScrollTargetItemID] {
                if (callback)
                    callback(std::nullopt);
            });
        actions.setVisibleAnchor = [callback = cb.setVisibleAnchorItemID](const Uuid &id) {
            if (callback)
                callback(id);
        };
        // The state is moved from here, so the return also keeps the code below from using it.
        collectionGrid_->update(std::move(state), std::move(actions));
        return;
    }
    if (list_) {
        MediaListBindings bindings;
        bindings.selection = selectionFrom(cb);
        bindings.view = viewBindingsFrom(cb);
        if (cb.setSortKey)
            bindings.setSortKey = cb.setSortKey;
        if (cb.setSortAscending)
            bindings.setSortAscending = cb.setSortAscending;
        // Bindings and actions go in before the inputs, so the list already holds this update's
        // callbacks when its new items arrive.
        list_->setBindings(std::move(bindings));
        list_->setActions(actionsFrom(cb));
        MediaListInputs inputs;
        inputs.state = std::move(state);
        // Absent values keep the defaults of the freshly made MediaListInputs, so an earlier sort
        // choice is not remembered here.
        inputs.sortKey = in.sortKey.value_or(inputs.sortKey);
        inputs.sortAscending = in.sortAscending.value_or(inputs.sortAscending);
        inputs.canSort = in.canSort.value_or(inputs.canSort);
        // The list and the row grid get the bare target without its serial, and
        // state.scrollRequest stays unset for them.
        inputs.scrollTargetItemID = in.scrollTargetItemID;
        inputs.visibleAnchorItemID = in.visibleAnchorItemID;
        list_->setInputs(inputs);
    } else {
        // The same order as for the list: bindings, actions, then inputs.
        grid_->setBindings({selectionFrom(cb), viewBindingsFrom(cb)});
        grid_->setActions(actionsFrom(cb));
        LegacyMediaGridInputs inputs;
        inputs.state = std::move(state);
        inputs.scrollTargetItemID = in.scrollTargetItemID;
        inputs.visibleAnchorItemID = in.visibleAnchorItemID;
        // As with the sort values, an absent padding or spacing means the default of the inputs,
        // not the last one used.
        inputs.gridPadding = in.gridPadding.value_or(inputs.gridPadding);
        inputs.gridSpacing = in.gridSpacing.value_or(inputs.gridSpacing);
        grid_->setInputs(inputs);
    }
}

} // namespace pondlark
