// The grid editor of a linear presentation: its entries as a grid of thumbnail cells in
// presentation order. It is its own coordinator: every update of the window hands it the inputs
// and callbacks again; it keeps the rows it drew and tells the grid only what changed, mirrors
// the selection both ways without echo, scrolls to a requested entry, reports the first visible
// entry and asks the loader for the images of the cells about to show. It never changes a
// presentation itself: every command leaves through a callback.
#pragma once

#include "grid/ItemContextMenu.h"
#include "grid/MediaGridThumbnailLoading.h"
#include "presentations/editors/PresentationEditorPreheat.h"
#include "presentations/editors/PresentationEntryListModel.h"
#include "presentations/editors/PresentationEntryMenu.h"
#include "presentations/editors/PresentationReorderDrag.h"
#include "window/MainBrowserContentViews.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_set>

class QItemSelection;
class QMenu;

namespace pondlark {

class PresentationGridCellDelegate;
class PresentationReorderCollectionView;

class PresentationGridReorderView : public PresentationEditorView {
    Q_OBJECT
public:
    // loader: the shared thumbnail loader when none is given; preheatLoader likewise decodes the
    // thumbnails ahead of scrolling.
    explicit PresentationGridReorderView(QWidget *parent = nullptr,
                                         std::shared_ptr<MediaGridThumbnailLoading> loader = nullptr,
                                         ThumbnailImageLoader *preheatLoader = nullptr);
    ~PresentationGridReorderView() override;

    void apply(const PresentationEditorInputs &inputs, const ContentViewCallbacks &callbacks) override;

    // Makes the entry at the row the only selected one and writes the bindings.
    void selectItem(int row);
    // The menu of the selection (none without a selected entry) and of the entry at a row (none
    // outside the entries); the caller owns it.
    QMenu *selectionMenu(QWidget *parent = nullptr);
    QMenu *menuForItem(int row, QWidget *parent = nullptr);
    void setHelperEntries(HelperMenuEntries entries) { helperEntries_ = std::move(entries); }
    // How drags start: QDrag from the grid unless a test hands its own.
    void setDragStarter(PresentationReorderDrag::Starter starter) { dragStarter_ = std::move(starter); }
    // The drag of the entry at a row, as pressing on it and moving starts it.
    void startDrag(int row);
    PresentationReorderDrag &reorderDrag() { return drag_; }
    PresentationEditorPreheat &preheater() { return preheat_; }
    // The entries whose thumbnails are decoded ahead of scrolling for the current scroll state.
    PresentationPreheatWindow preheatWindow();
    // Starts the preheat of that window unless it is the one started last, as every update and
    // scroll does.
    void schedulePreheat();

    PresentationReorderCollectionView *collectionView() const { return view_; }
    const PresentationEntryListModel &model() const { return *model_; }
    // How the last update changed the rows.
    PresentationEntryListModel::UpdateKind lastUpdate() const { return lastUpdate_; }

Q_SIGNALS:
    // The queued work after an update or a scroll ran: anchor reported, images requested.
    void visibleAreaSettled();

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct State {
        std::optional<Uuid> selectedEntryID;
        std::unordered_set<Uuid> selectedEntryIDs;
        std::optional<Uuid> selectionAnchorEntryID;
        std::optional<Uuid> scrollTargetEntryID;
        std::optional<Uuid> visibleAnchorEntryID;
        double thumbnailSize = 160;
        bool showsFileNames = true;
        std::vector<HelperApplication> helperApps;
        std::shared_ptr<const std::unordered_set<Uuid>> originalAccessibleItemIDs;
    };

    void selectionChanged();
    void pushSelection(const std::vector<int> &rows);
    void applySelectionToView();
    void scrollToTarget();
    void scheduleVisibleUpdate();
    void updateVisibleAnchor();
    void loadVisibleImages();
    // The first row whose painted cell reaches below the viewport y, or the row count.
    int firstRowReaching(int y) const;
    // The first row whose painted cell starts at or below the viewport y, or the row count.
    int firstRowStartingAt(int y) const;
    int firstRowWhere(const std::function<bool(const QRect &paintedCell)> &reached) const;
    void applyColors();
    PresentationEntryMenuSource menuSource();
    PresentationReorderDrag::Host dragHost();

    std::shared_ptr<MediaGridThumbnailLoading> loader_;
    PresentationEntryListModel *model_;
    PresentationGridCellDelegate *delegate_;
    PresentationReorderCollectionView *view_;
    State state_;
    ContentViewCallbacks callbacks_;
    HelperMenuEntries helperEntries_;
    PresentationReorderDrag drag_;
    PresentationReorderDrag::Starter dragStarter_;
    PresentationEntryListModel::UpdateKind lastUpdate_ = PresentationEntryListModel::UpdateKind::unchanged;
    bool isSyncingSelection_ = false;
    bool visibleUpdatePending_ = false;
    std::stop_source visibleLoadsStop_;
    PresentationEditorPreheat preheat_;
};

// The editor the window's content region shows for a kind: the grid or the matrix editor, none for
// the others.
PresentationEditorView *makePresentationEditorView(ContentChildKind kind, QWidget *parent);

} // namespace pondlark
