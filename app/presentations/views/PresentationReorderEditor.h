// What the grid and the list editors of a linear presentation share: each is its own
// coordinator. Every update of the window hands it the inputs and callbacks again; it keeps the
// rows it drew and tells its view only what changed, mirrors the selection both ways without
// echo, scrolls to a requested entry, reports the first visible entry, asks the loader for the
// images of the rows on screen and preheats those around them, runs the entry menus and the
// reorder drag. It never changes a presentation itself: every command leaves through a callback.
// The grid and the list say only how their rows are laid out and painted.
#pragma once

#include "grid/ItemContextMenu.h"
#include "grid/MediaGridThumbnailLoading.h"
#include "presentations/views/PresentationEditorPreheat.h"
#include "presentations/views/PresentationEntryListModel.h"
#include "presentations/views/PresentationEntryMenu.h"
#include "presentations/views/PresentationReorderDrag.h"
#include "presentations/views/PresentationReorderItemView.h"
#include "window/MainBrowserContentViews.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_set>

class QAbstractItemView;
class QMenu;

namespace pondlark {

class PresentationReorderEditor : public PresentationEditorView {
    Q_OBJECT
public:
    ~PresentationReorderEditor() override;

    void apply(const PresentationEditorInputs &inputs, const ContentViewCallbacks &callbacks) final;

    // Makes the entry at the row the only selected one and writes the bindings.
    void selectItem(int row);
    // The menu of the selection (none without a selected entry) and of the entry at a row (none
    // outside the entries); the caller owns it.
    QMenu *selectionMenu(QWidget *parent = nullptr);
    QMenu *menuForItem(int row, QWidget *parent = nullptr);
    void setHelperEntries(HelperMenuEntries entries) { helperEntries_ = std::move(entries); }
    // How drags start: QDrag from the view unless a test hands its own.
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

    const PresentationEntryListModel &model() const { return *model_; }
    // The grid's or the list's view.
    QAbstractItemView *itemView() const { return itemView_; }
    // How the last update changed the rows.
    PresentationEntryListModel::UpdateKind lastUpdate() const { return lastUpdate_; }

Q_SIGNALS:
    // The queued work after an update or a scroll ran: anchor reported, images requested.
    void visibleAreaSettled();

protected:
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

    // loader: the shared thumbnail loader when none is given; preheatLoader likewise decodes the
    // thumbnails ahead of scrolling.
    PresentationReorderEditor(QWidget *parent, std::shared_ptr<MediaGridThumbnailLoading> loader,
                              ThumbnailImageLoader *preheatLoader);
    // Called once by the grid or the list with its view, whose host is viewHost().
    void attachView(QAbstractItemView *view);
    PresentationReorderViewHost viewHost();

    const State &state() const { return state_; }
    PresentationEntryListModel &rows() { return *model_; }
    MediaGridThumbnailLoading &loader() { return *loader_; }

    // The thumbnail size the rows are made at.
    virtual double rowThumbnailSize(const PresentationEditorInputs &inputs) const = 0;
    // The shared look of the rows from the state (sizes, primary entry), before the rows change
    // and whenever the selection does.
    virtual void applyLook() = 0;
    // Whether rows are drawn selected from the selected entries rather than the view's selection,
    // so that a change of them repaints.
    virtual bool paintsSelectionFromState() const { return false; }
    // The painted part of a row in viewport coordinates, with any layout done.
    virtual QRect paintedRect(int row) const = 0;
    virtual void layOutNow() = 0;
    // Brings the row to the vertical centre as far as the document allows.
    virtual void scrollRowToCenter(int row) = 0;
    // The preheat window for the visible rows first..last (count visible, 0 for none).
    virtual PresentationPreheatWindow preheatWindowFor(int first, int last, int visibleCount,
                                                       int count) const = 0;

    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectionChanged();
    void pushSelection(const std::vector<int> &rows);
    void applySelectionToView();
    void scrollToTarget();
    void scheduleVisibleUpdate();
    void updateVisibleAnchor();
    void loadVisibleImages();
    // The first row whose painted part reaches below the viewport y, or the row count.
    int firstRowReaching(int y) const;
    // The first row whose painted part starts at or below the viewport y, or the row count.
    int firstRowStartingAt(int y) const;
    int firstRowWhere(const std::function<bool(const QRect &painted)> &reached) const;
    void applyColors();
    PresentationEntryMenuSource menuSource();
    PresentationReorderDrag::Host dragHost();

    std::shared_ptr<MediaGridThumbnailLoading> loader_;
    PresentationEntryListModel *model_;
    QAbstractItemView *itemView_ = nullptr;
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

} // namespace pondlark
