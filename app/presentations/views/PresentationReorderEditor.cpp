/*
 * Keeps an item view, its row model and the window's bindings in step. Inputs arrive through
 * apply, which stores them in state_, updates the model and then the view's selection and scroll
 * position; the user's selections go the other way through pushSelection, which writes state_
 * first and then calls the callbacks. isSyncingSelection_ separates the two directions, so a
 * change made by code is not reported as the user's. Work that depends on what is on screen (first
 * visible entry, image loads, preheat) is gathered into one queued pass. attachView must run
 * before apply, since nearly everything here reaches through itemView_.
 */
#include "presentations/views/PresentationReorderEditor.h"

#include "appearance/AppPalette.h"
#include "slideshow/PresenterCurrentSlideBeacon.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace pondlark {

// dragHost is called while later members are not yet constructed; that works because its functions
// only capture this and read the members when a drag calls them.
PresentationReorderEditor::PresentationReorderEditor(QWidget *parent,
                                                     std::shared_ptr<MediaGridThumbnailLoading> loader,
                                                     ThumbnailImageLoader *preheatLoader)
    : PresentationEditorView(parent),
      loader_(loader ? std::move(loader) : std::make_shared<DefaultMediaGridThumbnailLoader>()),
      model_(new PresentationEntryListModel(this)), drag_(dragHost()), preheat_(preheatLoader)
{
}

PresentationReorderEditor::~PresentationReorderEditor()
{
    // The preheat's request function captures this and reads the model, so it is cancelled before
    // the members go.
    visibleLoadsStop_.request_stop();
    preheat_.cancel();
}

void PresentationReorderEditor::attachView(QAbstractItemView *view)
{
    itemView_ = view;
    dragStarter_ = PresentationReorderDrag::defaultStarter(itemView_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(itemView_);
    // The view gets its selection model from setModel, so the connection to selectionChanged has
    // to come after it.
    itemView_->setModel(model_);
    connect(itemView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &, const QItemSelection &) { selectionChanged(); });
    connect(itemView_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PresentationReorderEditor::scheduleVisibleUpdate);
    // A resize shows other rows, as a scroll does.
    itemView_->installEventFilter(this);
    // The presenter's mark follows presenter mode without an update of the editor.
    connect(&PresenterCurrentSlideBeacon::shared(), &PresenterCurrentSlideBeacon::currentSlideIDChanged, this,
            [this] { itemView_->viewport()->update(); });
    applyColors();
}

PresentationReorderViewHost PresentationReorderEditor::viewHost()
{
    return {
        [this](int row, QWidget *menuParent) {
            // A negative row stands for no entry under the pointer and gets the menu of the
            // selection.
            return row < 0 ? selectionMenu(menuParent) : menuForItem(row, menuParent);
        },
        [this](int row) {
            if (row < 0 || row >= model_->rowCount())
                return;
            // Selecting comes first, so the bindings already name the entry when the preview
            // opens.
            selectItem(row);
            if (callbacks_.onOpenPreview)
                callbacks_.onOpenPreview(model_->entry(row).item);
        },
        [this](int row) { startDrag(row); },
        [this](const QMimeData *data, const QObject *source) {
            return drag_.accepts(data, source, itemView_);
        },
        [this](const QMimeData *data, const QObject *source, int target) {
            return drag_.drop(data, source, itemView_, target);
        },
        [this] { drag_.forget(); },
    };
}

bool PresentationReorderEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the resize before the view does. The pass is queued, so it measures the rows
    // after the view has handled the new size, and the event is passed on in any case.
    if (watched == itemView_ && event->type() == QEvent::Resize)
        scheduleVisibleUpdate();
    return PresentationEditorView::eventFilter(watched, event);
}

void PresentationReorderEditor::apply(const PresentationEditorInputs &inputs,
                                      const ContentViewCallbacks &callbacks)
{
    // Stored before anything else, so that whatever the update sets off calls the new callbacks.
    callbacks_ = callbacks;
    const std::optional<Uuid> previousPrimary = state_.selectedEntryID;
    // Kept for the repaint test below; the moved-from set is given its new value two lines on.
    std::unordered_set<Uuid> previousSelection = std::move(state_.selectedEntryIDs);
    state_.selectedEntryID = inputs.selectedEntryID;
    state_.selectedEntryIDs = inputs.selectedEntryIDs ? *inputs.selectedEntryIDs : std::unordered_set<Uuid>{};
    state_.selectionAnchorEntryID = inputs.selectionAnchorEntryID;
    state_.scrollTargetEntryID = inputs.scrollTargetEntryID;
    state_.visibleAnchorEntryID = inputs.visibleAnchorEntryID;
    state_.thumbnailSize = rowThumbnailSize(inputs);
    state_.showsFileNames = inputs.showsFileNames;
    state_.helperApps = inputs.helperApps;
    state_.originalAccessibleItemIDs = inputs.originalAccessibleItemIDs;
    setAttribute(Qt::WA_TransparentForMouseEvents, !inputs.isInteractive);

    // Most updates (a selection, a scroll target) hand the same rows again: comparing them costs
    // less than copying and freeing two thousand items.
    static const std::vector<PresentationBrowserItem> noRows;
    const std::vector<PresentationBrowserItem> &given = inputs.rows ? *inputs.rows : noRows;
    // Equal rows keep the model's own shared vector, others are copied into a new one. The
    // snapshots are made anew either way, as the thumbnail size or the accessible originals may
    // have changed with the same rows.
    std::shared_ptr<const std::vector<PresentationBrowserItem>> entries =
        given == model_->entries() ? model_->sharedEntries()
                                   : std::make_shared<const std::vector<PresentationBrowserItem>>(given);
    std::vector<PresentationRenderedItemSnapshot> rows =
        makeRenderedSnapshots(*entries, inputs.originalAccessibleItemIDs.get(), state_.thumbnailSize);

    applyLook();
    // The model's own row signals move the view's selection; none of that is the user's.
    isSyncingSelection_ = true;
    lastUpdate_ = model_->update(std::move(entries), std::move(rows), state_.showsFileNames);
    isSyncingSelection_ = false;

    // Must follow the reset of the flag, as it returns at once while the flag is set.
    applySelectionToView();
    // The view's selection model knows nothing of the primary entry: with A and B selected, a
    // change of primary from A to B emits no signal, so the repaint is asked for here.
    if (previousPrimary != state_.selectedEntryID ||
        (paintsSelectionFromState() && previousSelection != state_.selectedEntryIDs))
        itemView_->viewport()->update();
    scrollToTarget();
    scheduleVisibleUpdate();
}

void PresentationReorderEditor::selectionChanged()
{
    if (isSyncingSelection_)
        return;
    std::vector<int> rows;
    for (const QModelIndex &index : itemView_->selectionModel()->selectedIndexes())
        if (index.row() >= 0 && index.row() < model_->rowCount())
            rows.push_back(index.row());
    // The selected indexes come in no set order. Sorted, 5, 2, 3 becomes 2, 3, 5, and
    // pushSelection makes the last one, the entry at 5, primary.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    pushSelection(rows);
}

// Takes valid rows in ascending order; the last becomes both primary and anchor. No rows clears
// the selection: the sets are empty and the single IDs are nullopt. The item IDs can be fewer than
// the entry IDs, as entries of the same item fall together in the set.
void PresentationReorderEditor::pushSelection(const std::vector<int> &rows)
{
    std::unordered_set<Uuid> ids;
    std::unordered_set<Uuid> itemIDs;
    std::optional<Uuid> last;
    std::optional<Uuid> lastItem;
    for (const int row : rows) {
        const PresentationBrowserItem &entry = model_->entry(row);
        ids.insert(entry.id());
        itemIDs.insert(entry.slideshowItem.itemID);
        last = entry.id();
        lastItem = entry.slideshowItem.itemID;
    }
    // Compared before the state is overwritten, or it would never differ.
    const bool primaryChanged = state_.selectedEntryID != last;
    state_.selectedEntryIDs = ids;
    state_.selectedEntryID = last;
    state_.selectionAnchorEntryID = last;
    applyLook();
    if (callbacks_.setSelectedEntryIDs)
        callbacks_.setSelectedEntryIDs(ids);
    if (callbacks_.setSelectedEntryID)
        callbacks_.setSelectedEntryID(last);
    if (callbacks_.setSelectionAnchorEntryID)
        callbacks_.setSelectionAnchorEntryID(last);
    if (callbacks_.setSelectedItemIDs)
        callbacks_.setSelectedItemIDs(itemIDs);
    if (callbacks_.setSelectedItemID)
        callbacks_.setSelectedItemID(lastItem);
    if (primaryChanged || paintsSelectionFromState())
        itemView_->viewport()->update();
}

void PresentationReorderEditor::applySelectionToView()
{
    if (isSyncingSelection_)
        return;
    QItemSelectionModel *selection = itemView_->selectionModel();
    std::vector<int> desired;
    // Walking the rows gives them in ascending order, ready to compare with the sorted current
    // ones. Selected IDs without a row are passed over.
    for (int row = 0; row < model_->rowCount(); ++row)
        if (state_.selectedEntryIDs.contains(model_->snapshot(row).id))
            desired.push_back(row);
    std::vector<int> current;
    for (const QModelIndex &index : selection->selectedIndexes())
        current.push_back(index.row());
    std::sort(current.begin(), current.end());
    if (current == desired)
        return;
    QItemSelection wanted;
    // Joins neighbouring rows into ranges: 1, 2, 3, 7 is selected as 1 to 3 and 7 to 7. With
    // nothing desired the selection stays empty, and ClearAndSelect then just clears the view.
    for (std::size_t i = 0; i < desired.size();) {
        std::size_t j = i;
        while (j + 1 < desired.size() && desired[j + 1] == desired[j] + 1)
            ++j;
        wanted.select(model_->index(desired[i]), model_->index(desired[j]));
        i = j + 1;
    }
    // Set from outside: the grid follows without scrolling and writes nothing back.
    isSyncingSelection_ = true;
    selection->select(wanted, QItemSelectionModel::ClearAndSelect);
    isSyncingSelection_ = false;
    if (paintsSelectionFromState())
        itemView_->viewport()->update();
}

void PresentationReorderEditor::selectItem(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    // The view's signal is held back and pushSelection called directly, so the bindings are
    // written once, and also when the row was already the only one selected and the view has no
    // change to report.
    isSyncingSelection_ = true;
    itemView_->selectionModel()->select(model_->index(row), QItemSelectionModel::ClearAndSelect);
    // Moves the current index, where keyboard navigation goes on from, without touching the
    // selection.
    itemView_->selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::NoUpdate);
    isSyncingSelection_ = false;
    pushSelection({row});
}

void PresentationReorderEditor::scrollToTarget()
{
    const std::optional<Uuid> target = state_.scrollTargetEntryID;
    if (!target)
        return;
    // A target without a row is left set and its binding is not cleared.
    const int row = model_->rowOf(*target);
    if (row < 0)
        return;
    // The centre is worked out from the row's place, so the layout has to match the new rows
    // first.
    layOutNow();
    scrollRowToCenter(row);
    // Queued, so the binding is cleared after apply has returned and not in the middle of it. With
    // this as the context, the call is dropped if the editor is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, target] {
            // A newer target set meanwhile stays.
            if (state_.scrollTargetEntryID == target) {
                state_.scrollTargetEntryID.reset();
                if (callbacks_.setScrollTargetEntryID)
                    callbacks_.setScrollTargetEntryID(std::nullopt);
            }
            updateVisibleAnchor();
        },
        Qt::QueuedConnection);
}

void PresentationReorderEditor::scheduleVisibleUpdate()
{
    // Scrolling and resizing come in bursts: one queued pass serves them all.
    if (visibleUpdatePending_)
        return;
    visibleUpdatePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so a scroll during the pass queues another one instead of
            // being lost.
            visibleUpdatePending_ = false;
            updateVisibleAnchor();
            loadVisibleImages();
            schedulePreheat();
            Q_EMIT visibleAreaSettled();
        },
        Qt::QueuedConnection);
}

// A binary search: reached must be false up to some row and true from there on. With 8 rows of 40
// pixels, the first at -50, and bottom >= 0 asked for, it tries rows 4, 2, 1 and 0 and returns 1,
// whose last pixel is at 29.
int PresentationReorderEditor::firstRowWhere(const std::function<bool(const QRect &painted)> &reached) const
{
    // Rows run in reading order, so the edges of their painted parts never decrease.
    int low = 0;
    int high = model_->rowCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (!reached(paintedRect(middle)))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int PresentationReorderEditor::firstRowReaching(int y) const
{
    return firstRowWhere([y](const QRect &cell) { return cell.bottom() >= y; });
}

// Together with firstRowReaching this gives the visible rows as a half-open range. In a viewport
// 100 high, rows of 40 pixels starting at -50 have row 3 at 70 and row 4 at 110, so rows 1 up to
// but not including 4 are visible.
int PresentationReorderEditor::firstRowStartingAt(int y) const
{
    return firstRowWhere([y](const QRect &cell) { return cell.top() >= y; });
}

void PresentationReorderEditor::updateVisibleAnchor()
{
    if (model_->rowCount() == 0)
        return;
    layOutNow();
    const int first = firstRowReaching(0);
    // No row reaches into the viewport: the last reported anchor stays.
    if (first >= model_->rowCount())
        return;
    const Uuid id = model_->snapshot(first).id;
    // Reported only on a change, so repeated passes over the same rows do not write the binding
    // again.
    if (state_.visibleAnchorEntryID == id)
        return;
    state_.visibleAnchorEntryID = id;
    if (callbacks_.setVisibleAnchorEntryID)
        callbacks_.setVisibleAnchorEntryID(id);
}

void PresentationReorderEditor::loadVisibleImages()
{
    // The cells on screen ask for their images with a repaint on arrival; the preheat goes on
    // around them without one.
    visibleLoadsStop_.request_stop();
    // A stop source cannot be reset once stopped, so each round gets its own, and a later stop
    // reaches just the loads of that round.
    visibleLoadsStop_ = std::stop_source();
    if (model_->rowCount() == 0)
        return;
    const int first = firstRowReaching(0);
    const int end = firstRowStartingAt(itemView_->viewport()->height());
    // A load may finish after the view is gone; the guarded pointer is then null and the repaint
    // is skipped.
    const QPointer<QWidget> viewport = itemView_->viewport();
    for (int row = first; row < end; ++row) {
        const ThumbnailImageRequest &request = model_->imageRequest(row);
        if (loader_->cachedImageOfSource(request, model_->cellCache(row).sourceKey, false))
            continue;
        loader_->loadImage(request, ThumbnailImageLoadPriority::grid, visibleLoadsStop_.get_token(),
                           [viewport](std::optional<QImage> image) {
                               if (image && viewport)
                                   viewport->update();
                           });
    }
}

PresentationPreheatWindow PresentationReorderEditor::preheatWindow()
{
    const int count = model_->rowCount();
    if (count == 0)
        return {};
    layOutNow();
    int first = firstRowReaching(0);
    // A viewport without height, as before the first layout, counts as showing nothing.
    const int end =
        itemView_->viewport()->height() > 0 ? firstRowStartingAt(itemView_->viewport()->height()) : first;
    const int visible = std::max(end - first, 0);
    // Rows 1 up to 4 give visible 3 and last 3. With nothing visible the window is built around
    // the last reported anchor, or around row 0 when there is none or it has no row any more.
    int last = first + visible - 1;
    if (visible == 0) {
        const int anchor = state_.visibleAnchorEntryID ? model_->rowOf(*state_.visibleAnchorEntryID) : -1;
        first = std::max(anchor, 0);
        last = first;
    }
    return preheatWindowFor(first, last, visible, count);
}

void PresentationReorderEditor::schedulePreheat()
{
    preheat_.schedule(preheatWindow(), [this](int row) { return model_->imageRequest(row); });
}

void PresentationReorderEditor::startDrag(int row)
{
    drag_.start(row, itemView_->devicePixelRatioF(), dragStarter_);
}

// The functions read the editor's members at each call, so a drag works with the rows, selection
// and callbacks of the latest update.
PresentationReorderDrag::Host PresentationReorderEditor::dragHost()
{
    PresentationReorderDrag::Host host;
    host.entries = [this]() -> const std::vector<PresentationBrowserItem> & { return model_->entries(); };
    host.selectedEntryIDs = [this]() -> const std::unordered_set<Uuid> & { return state_.selectedEntryIDs; };
    host.originalAccessibleItemIDs = [this] { return state_.originalAccessibleItemIDs.get(); };
    host.selectAlone = [this](int row) { selectItem(row); };
    host.selectRows = [this](const std::vector<int> &rows) {
        // The state first, then the view: applySelectionToView takes what it selects from the
        // state.
        pushSelection(rows);
        applySelectionToView();
    };
    host.commitOrder = [this](const std::vector<Uuid> &order) {
        // Without a callback the order counts as declined, so the drop reports false and leaves
        // the selection alone.
        return callbacks_.onCommitOrder &&
               callbacks_.onCommitOrder(ContentViewCallbacks::IDs(order.begin(), order.end()));
    };
    return host;
}

// The entries and the selection are functions that read the editor when called; file names,
// helpers and callbacks are copies from the moment the menu is made.
PresentationEntryMenuSource PresentationReorderEditor::menuSource()
{
    PresentationEntryMenuSource source;
    source.owner = this;
    source.entries = [this] { return model_->sharedEntries(); };
    source.selectedEntryIDs = [this] { return state_.selectedEntryIDs; };
    source.selectAlone = [this](int row) { selectItem(row); };
    source.showsFileNames = state_.showsFileNames;
    source.helperApps = state_.helperApps;
    source.helperEntries = helperEntries_;
    source.callbacks = callbacks_;
    return source;
}

QMenu *PresentationReorderEditor::selectionMenu(QWidget *parent)
{
    return makePresentationSelectionMenu(menuSource(), parent);
}

QMenu *PresentationReorderEditor::menuForItem(int row, QWidget *parent)
{
    return makePresentationEntryMenu(row, menuSource(), parent);
}

void PresentationReorderEditor::changeEvent(QEvent *event)
{
    PresentationEditorView::changeEvent(event);
    // applyColors sets the palette of the view and not of the editor, so it does not bring the
    // editor back here.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void PresentationReorderEditor::hideEvent(QHideEvent *event)
{
    PresentationEditorView::hideEvent(event);
    // The editor closed or gave way to another view: nothing more is loaded for it, and shown
    // again it preheats afresh.
    visibleLoadsStop_.request_stop();
    preheat_.cancel();
}

void PresentationReorderEditor::applyColors()
{
    // The window's canvas behind the cells, in the current appearance.
    if (!itemView_)
        return;
    QPalette colors = itemView_->palette();
    // Resolved from the editor's own palette, as the view's already carries the canvas set last
    // time.
    const QColor canvas = BrowserBackgroundColor().resolve(palette());
    colors.setColor(QPalette::Base, canvas);
    colors.setColor(QPalette::Window, canvas);
    itemView_->setPalette(colors);
    itemView_->setAutoFillBackground(true);
}

} // namespace pondlark
