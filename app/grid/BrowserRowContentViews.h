// The collection grid, the list and the row grid as the browser content region hosts them: each
// takes the region's inputs and callbacks on every update and hands them to its view as the
// view's own inputs, actions and bindings.
#pragma once

#include "window/MainBrowserContentViews.h"

#include <memory>

namespace pondlark {

class LegacyMediaGridView;
class MediaGridView;
class MediaListView;

// For the region's factory: the collection grid, the list or the row grid, none for the
// presentation editors.
ContentItemView *makeBrowserRowContentView(ContentChildKind kind, QWidget *parent);
// The factory a window's content region uses: these item views, no editors yet.
MainBrowserContentViewFactory standardBrowserContentViews();

class BrowserRowContentView : public ContentItemView {
public:
    BrowserRowContentView(ContentChildKind kind, QWidget *parent);

    void apply(const ContentItemViewInputs &inputs, const ContentViewCallbacks &callbacks) override;

    MediaListView *list() const { return list_; }
    LegacyMediaGridView *grid() const { return grid_; }
    MediaGridView *collectionGrid() const { return collectionGrid_; }

private:
    MediaListView *list_ = nullptr;
    LegacyMediaGridView *grid_ = nullptr;
    MediaGridView *collectionGrid_ = nullptr;
    // The window's scroll target as last handed over; stands in for a host that cannot say which
    // target it holds now.
    std::optional<Uuid> scrollTargetItemID_;
    // The items as last handed over, kept while their revision and count stay.
    std::shared_ptr<const BrowserDisplayedItemsSnapshot> snapshot_;
};

} // namespace pondlark
