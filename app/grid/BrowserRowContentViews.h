// The list and the row grid as the browser content region hosts them: each takes the region's
// inputs and callbacks on every update and hands them to its view as the view's own inputs,
// actions and bindings.
#pragma once

#include "window/MainBrowserContentViews.h"

#include <memory>

namespace pondlark {

class LegacyMediaGridView;
class MediaListView;

// For the region's factory: the list or the row grid, none for the other kinds.
ContentItemView *makeBrowserRowContentView(ContentChildKind kind, QWidget *parent);

class BrowserRowContentView : public ContentItemView {
public:
    BrowserRowContentView(ContentChildKind kind, QWidget *parent);

    void apply(const ContentItemViewInputs &inputs, const ContentViewCallbacks &callbacks) override;

    MediaListView *list() const { return list_; }
    LegacyMediaGridView *grid() const { return grid_; }

private:
    MediaListView *list_ = nullptr;
    LegacyMediaGridView *grid_ = nullptr;
    // The items as last handed over, kept while their revision and count stay.
    std::shared_ptr<const BrowserDisplayedItemsSnapshot> snapshot_;
};

} // namespace pondlark
