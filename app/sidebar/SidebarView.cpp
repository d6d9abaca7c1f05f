// The sidebar view: its inputs compared field by field, its sections requested by key, its folder
// tree, and one list of hand-drawn rows that takes clicks, drags, drops and context menus.
#include "sidebar/SidebarView.h"

#include "appearance/AppPalette.h"
#include "browser/drag/ItemPasteboardFormats.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "platform/LazyMimeData.h"
#include "platform/UserDefaults.h"
#include "sidebar/FolderExpansionStore.h"
#include "sidebar/SidebarDropTarget.h"
#include "sidebar/SidebarFolderTools.h"
#include "sidebar/SidebarRowDelegate.h"
#include "sidebar/SidebarRowMenus.h"
#include "sidebar/SidebarWidgets.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace pondlark {

namespace {

// Stands in for the window's actions until the first show(), so actions() can return a reference
// without a null check at its callers. The object is static, so the reference stays valid however
// long it is held.
const SidebarViewActions &noActions()
{
    static const SidebarViewActions actions;
    return actions;
}

// Turns of the event loop a reveal waits for the list to lay out the row it scrolls to.
constexpr int scrollAttempts = 200;

} // namespace

// The list: drops and hovers through indexAt, context menus per row, and the drag of a catalog set.
class SidebarListView : public QListView {
public:
    explicit SidebarListView(SidebarView &sidebar) : QListView(&sidebar), sidebar_(sidebar)
    {
        setObjectName(QStringLiteral("sidebarList"));
        setFrameShape(QFrame::NoFrame);
        setSelectionMode(QAbstractItemView::NoSelection);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Rows are laid out in batches of 500 over several turns of the event loop. Until its
        // batch has been done a row has no valid visualRect, which is why scrollToFolderTarget and
        // placeFolderToolsAfterReset test the rectangle before they use it.
        setLayoutMode(QListView::Batched);
        setBatchSize(500);
        // Row heights differ: names can wrap, and the folder tools row is as high as its widget
        // asks. With uniform sizes the list would take one row's height for the whole run.
        setUniformItemSizes(false);
        setMouseTracking(true);
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDropIndicatorShown(false);
        // The list offers no keyboard commands, so it takes no keys from the window.
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        // The space above the first row and below the last.
        setViewportMargins(0, 6, 0, 6);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // The move handler runs first, so a row that takes the drop sets its own drop action on
        // entry. Just a refused entry is then accepted with IgnoreAction; without that Qt would
        // send no further moves to the list.
        dragMoveEvent(event);
        // The list takes every drag in, so that it hears of the moves onto the rows that take drops.
        if (!event->isAccepted()) {
            event->setDropAction(Qt::IgnoreAction);
            event->accept();
        }
    }

    void dragMoveEvent(QDragMoveEvent *event) override
    {
        const int row = indexAt(event->position().toPoint()).row();
        // The old row's target hears of the leave before the new one is made. Going from row 4 to
        // row 5 calls dragLeave for 4, then sets hoverRow_ to 5 and builds the target of 5.
        // leaveHover sets hoverRow_ to -1, so the assignment has to follow it. Over empty space
        // the row is -1.
        if (row != hoverRow_)
            leaveHover();
        hoverRow_ = row;
        // While the pointer stays on one row the same target is kept, along with whatever it holds
        // between moves. A row that gave no target is asked again on the next move.
        if (!hover_)
            hover_ = targetAt(row);
        if (!hover_) {
            event->ignore();
            return;
        }
        hover_->dragMove(*event);
    }

    void dragLeaveEvent(QDragLeaveEvent *) override { leaveHover(); }

    void dropEvent(QDropEvent *event) override
    {
        const int row = indexAt(event->position().toPoint()).row();
        // Ends the hover first, so the highlight is gone before the drop acts. The target that
        // takes the drop is a fresh local one, so a later reset of hover_ cannot destroy it in the
        // middle of drop().
        leaveHover();
        const std::optional<SidebarDropTarget> target = targetAt(row);
        if (!target) {
            event->ignore();
            return;
        }
        target->drop(*event);
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        const int row = indexAt(event->pos()).row();
        // menuForRow gives null for rows without a menu, and then nothing opens. exec blocks until
        // the menu closes, after which the unique_ptr deletes it.
        if (std::unique_ptr<QMenu> menu = sidebar_.menuForRow(row, this))
            menu->exec(event->globalPos());
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        pressPosition_ = event->position().toPoint();
        // A press of another button stores -1, as does a left press on empty space, so neither can
        // begin a drag.
        pressRow_ = event->button() == Qt::LeftButton ? indexAt(pressPosition_).row() : -1;
        QListView::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The distance is the sum of both axes. With a start distance of 10, a press at (50, 100)
        // and a move to (54, 107) gives 4 + 7 = 11 and counts as a drag; a move to (53, 105) gives
        // 8 and does not.
        if ((event->buttons() & Qt::LeftButton) && pressRow_ >= 0 &&
            (event->position().toPoint() - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
            const SidebarFacetRow *row = sidebar_.model_->facetRow(pressRow_);
            // Cleared whether or not the row can be dragged, so one press tries for a drag once.
            // Further moves of the same press go straight to the base class.
            pressRow_ = -1;
            if (row && row->facet.kind == SidebarFacet::Kind::catalogSet) {
                auto *drag = new QDrag(this);
                // The text is read from the row before exec, which runs a nested event loop in
                // which the model's rows may be replaced. The row pointer must not be used after
                // exec returns. The QDrag is left to Qt to delete.
                drag->setMimeData(makeCatalogSetDragData(row->facet.text()));
                drag->exec(Qt::MoveAction);
                return;
            }
        }
        QListView::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        pressRow_ = -1;
        QListView::mouseReleaseEvent(event);
    }

    bool viewportEvent(QEvent *event) override
    {
        // Names wrap at the rows' width, so a new width may give rows another height.
        if (event->type() == QEvent::Resize) {
            const auto *resized = static_cast<QResizeEvent *>(event);
            if (resized->size().width() != resized->oldSize().width())
                scheduleDelayedItemsLayout();
        }
        return QListView::viewportEvent(event);
    }

public:
    // The rows' heights are asked for again: a row that gains or loses its eye may wrap its name
    // differently.
    void relayoutRows() { scheduleDelayedItemsLayout(); }

private:
    // Builds the drop target for a row, asking for a presentation first and a facet second; -1 and
    // rows with neither give none. The highlight callbacks hold the id or facet by value and the
    // view through a QPointer, so they still work after the rows are replaced and do nothing once
    // the view is gone.
    std::optional<SidebarDropTarget> targetAt(int row) const
    {
        QPointer<SidebarView> sidebar(&sidebar_);
        std::optional<SidebarDropTarget> target;
        if (const SavedSlideshow *presentation = row >= 0 ? sidebar_.model_->presentation(row) : nullptr) {
            target.emplace(presentation->id, sidebar_.actions(), [sidebar, id = presentation->id](bool targeted) {
                if (sidebar)
                    sidebar->setPresentationDropTargeted(targeted, id);
            });
        } else {
            const SidebarFacetRow *facetRow = row >= 0 ? sidebar_.model_->facetRow(row) : nullptr;
            if (!facetRow)
                return std::nullopt;
            target = SidebarDropTarget::forRow(*facetRow, sidebar_.actions(),
                                               [sidebar, facet = facetRow->facet](bool targeted) {
                                                   if (sidebar)
                                                       sidebar->setFacetDropTargeted(targeted, facet);
                                               });
        }
        // A check supplied on the sidebar replaces the target's own; when none is set, the target
        // keeps what it was built with.
        if (target && sidebar_.dragStartedInThisProcess)
            target->startedInThisProcess = sidebar_.dragStartedInThisProcess;
        return target;
    }

    // Can be called with no hover under way. The target must hear dragLeave before it is dropped,
    // since that is its chance to take the row's highlight away.
    void leaveHover()
    {
        if (hover_)
            hover_->dragLeave();
        hover_.reset();
        hoverRow_ = -1;
    }

    SidebarView &sidebar_;
    // The target of the row in hoverRow_, kept from one move to the next; empty when that row
    // takes no drop.
    std::optional<SidebarDropTarget> hover_;
    int hoverRow_ = -1;
    QPoint pressPosition_;
    // The row a left press began on, or -1 when no drag may start from the current press.
    int pressRow_ = -1;
};

// A null defaults means the shared store. The reference is kept, so a store passed in must outlive
// the view.
SidebarView::SidebarView(UserDefaults *defaults, QThreadPool *buildPool, QWidget *parent)
    : QWidget(parent), defaults_(defaults ? *defaults : UserDefaults::shared()), gate_(buildPool, this)
{
    setObjectName(QStringLiteral("sidebarView"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    title_ = new QLabel(QStringLiteral("Pondlark"), this);
    title_->setObjectName(QStringLiteral("sidebarTitle"));
    title_->setTextFormat(Qt::PlainText);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    auto *titleRow = new QVBoxLayout;
    titleRow->setContentsMargins(24, 20, 16, 18);
    titleRow->addWidget(title_);
    stack->addLayout(titleRow);
    divider_ = new QWidget(this);
    divider_->setFixedHeight(1);
    divider_->setAutoFillBackground(true);
    stack->addWidget(divider_);

    list_ = new SidebarListView(*this);
    model_ = new SidebarRowModel(this);
    // The model keeps a pointer to this member, so changes to the folder tree reach the drawing
    // without being handed over again.
    model_->folders = &folders_;
    SidebarRowDelegate::Handlers handlers;
    handlers.clicked = [this](int row, SidebarRowPart part) { rowClicked(row, static_cast<int>(part)); };
    handlers.doubleClicked = [this](int row) { rowDoubleClicked(row); };
    handlers.placeFolderTools = [this](const QRect &rect) { placeFolderTools(rect); };
    delegate_ = new SidebarRowDelegate(std::move(handlers), this);
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    stack->addWidget(list_, 1);

    // The tools are a child of the viewport, not of the list, so their geometry is in the same
    // coordinates as visualRect. They float over the folderTools row, which just reserves the
    // space.
    tools_ = new SidebarFolderTools(list_->viewport());
    tools_->hide();
    model_->folderToolsHeight = tools_->sizeHint().height();
    connect(tools_, &SidebarFolderTools::draftEdited, this, &SidebarView::setFolderFindDraft);
    connect(tools_, &SidebarFolderTools::applyRequested, this, &SidebarView::applyFolderFilter);
    connect(tools_, &SidebarFolderTools::clearRequested, this, &SidebarView::clearFolderFilter);
    connect(tools_, &SidebarFolderTools::collapseAllRequested, this, &SidebarView::collapseAllFolders);
    connect(tools_, &SidebarFolderTools::revealRequested, this, &SidebarView::revealSelectedImageFolder);
    connect(tools_, &SidebarFolderTools::heightChanged, this, &SidebarView::folderToolsHeightChanged);
    applyColors();
}

SidebarView::~SidebarView() = default;

QListView *SidebarView::list() const
{
    return list_;
}

const SidebarViewActions &SidebarView::actions() const
{
    return actions_ ? *actions_ : noActions();
}

// Takes a new state of the window in a fixed order: copy the inputs, refresh the presentations,
// reset for a new session, request sections, count, then refresh the rows. The resets come before
// the counts and rows, which would otherwise mix in state of the session before.
void SidebarView::show(const SidebarViewInputs &inputs, const SidebarViewActions &actions)
{
    // Only the address is kept, so the caller's actions must stay alive until the next show() or
    // the end of the view.
    actions_ = &actions;
    model_->createsCatalogSets = static_cast<bool>(actions.onCreateCatalogSet);
    model_->createsPresentations =
        static_cast<bool>(actions.onCreateSlideshowFromSelection) || static_cast<bool>(actions.onCreateSlideshowFromVisibleItems);
    const bool first = !hasInputs_;
    // Copied before the fields below are overwritten; the session and identity checks further down
    // need both the old and the new values.
    const Inputs previous = inputs_;
    inputs_.itemCount = inputs.items ? static_cast<std::int64_t>(inputs.items->size()) : 0;
    // Implicitly shared: a copy costs one pointer, and an unchanged list compares at once.
    inputs_.catalogSetPaths = inputs.catalogSetPaths ? *inputs.catalogSetPaths : QStringList();
    inputs_.catalogFolderPaths = inputs.catalogFolderPaths ? *inputs.catalogFolderPaths : QStringList();
    inputs_.sidebarRevision = inputs.sidebarRevision;
    inputs_.availabilityRevision = inputs.availabilityRevision;
    inputs_.catalogSessionID = inputs.catalogSessionID;
    inputs_.catalogIdentityKey = inputs.catalogIdentityKey;
    inputs_.facetsDeferred = inputs.facetsDeferred;
    inputs_.selectedItemCount = inputs.selectedItemCount;
    inputs_.selectedImageFolderPath = inputs.selectedImageFolderPath;
    inputs_.includesItemsInSubfolders = inputs.includesItemsInSubfolders;
    inputs_.activeFacet = inputs.activeFacet;
    inputs_.activeSlideshowID = inputs.activeSlideshowID;
    inputs_.disabledFileTypes = inputs.disabledFileTypes;
    inputs_.excludedFacets = inputs.excludedFacets ? *inputs.excludedFacets : SidebarFacetSet();
    inputs_.collapsedSectionsPayload = inputs.collapsedSectionsPayload;
    // Held as the window shares it: with a disk away it is every item.
    missingOriginalItemIDs_ = ImplicitlyShared<std::unordered_set<Uuid>>(inputs.missingOriginalItemIDs);
    static const std::vector<SavedSlideshow> noPresentations;
    const std::vector<SavedSlideshow> &presentations = inputs.savedSlideshows ? *inputs.savedSlideshows : noPresentations;
    // Normalising and sorting only when they changed; comparing costs less than either.
    if (first || presentations != savedSlideshows_) {
        savedSlideshows_ = presentations;
        displayedPresentations_ = sidebarDisplayedPresentations(savedSlideshows_);
        // A new version forces setRows even if the row list comes out equal. Renaming the single
        // presentation still gives {presentation, -1, 0}, and comparing rows alone would leave the
        // old title on screen.
        ++sectionsVersion_;
    }
    hasInputs_ = true;

    // A new session drops the folder counts as well as the tree's state, so neither is carried
    // over to another catalog with similar folder paths.
    if (first || previous.catalogSessionID != inputs_.catalogSessionID) {
        folderCountCache_.reset();
        resetFolderNavigationForSession();
    }
    if (!first && previous.catalogIdentityKey != inputs_.catalogIdentityKey)
        catalogIdentityKeyChanged();

    // Compared with the key last requested, not the one last built, so a show() repeated while a
    // build is still running does not submit the same job again.
    const SidebarSectionsCacheKey key = currentKey();
    if (!sections_.requestedSectionsKey || *sections_.requestedSectionsKey != key)
        requestSections(key, inputs);

    static const std::vector<BrowserItem> none;
    SidebarFolderCountKey countKey;
    countKey.selectedItemIDs = inputs.selectedItemIDs;
    countKey.sidebarRevision = inputs_.sidebarRevision;
    countKey.itemCount = inputs_.itemCount;
    countKey.catalogFolderPaths = inputs_.catalogFolderPaths;
    countKey.includesSubfolders = inputs_.includesItemsInSubfolders;
    // The address of the cache's result is kept, not a copy, and refreshLooks passes it on to the
    // model. It is taken anew on each show() because the cache may have recomputed. Null items
    // count as an empty list.
    folderCounts_ = &folderCountCache_.value(countKey, inputs.items ? *inputs.items : none);
    refreshRows();
}

// Gathers the inputs that call for new sections when they change. The active facet, the selection
// and the hidden or excluded facets are left out on purpose of cost: a click on a row then needs
// new looks, not a new build.
SidebarSectionsCacheKey SidebarView::currentKey() const
{
    SidebarSectionsCacheKey key;
    key.itemCount = inputs_.itemCount;
    key.catalogSetPaths = inputs_.catalogSetPaths;
    key.catalogFolderPaths = inputs_.catalogFolderPaths;
    key.revision = inputs_.sidebarRevision;
    key.availabilityRevision = inputs_.availabilityRevision;
    key.catalogSessionID = inputs_.catalogSessionID;
    key.missingOriginalItemIDs = missingOriginalItemIDs_;
    key.includesItemsInSubfolders = inputs_.includesItemsInSubfolders;
    key.deferred = inputs_.facetsDeferred;
    return key;
}

void SidebarView::requestSections(const SidebarSectionsCacheKey &key, const SidebarViewInputs &inputs)
{
    // Recorded before the deferred return, so a deferred key counts as requested and submits
    // nothing. The flag is itself part of the key: once the window stops deferring, the key
    // differs and the next show() submits the build.
    sections_.requestedSectionsKey = key;
    if (key.deferred)
        return;
    SidebarFacetBuildJob job;
    job.key = key;
    // The build works on its own copies, so later changes of the window do not reach it.
    if (inputs.itemsCopy)
        job.items = inputs.itemsCopy();
    else
        job.items = std::make_shared<const std::vector<BrowserItem>>(inputs.items ? *inputs.items
                                                                                  : std::vector<BrowserItem>());
    if (inputs.originalObservations)
        job.observations =
            std::make_shared<const std::unordered_map<Uuid, SmartOriginalObservation>>(*inputs.originalObservations);
    job.catalogSetPaths = key.catalogSetPaths;
    job.catalogFolderPaths = key.catalogFolderPaths;
    job.includesItemsInSubfolders = key.includesItemsInSubfolders;
    // The session is taken from the key at request time, so the result is labelled with the
    // catalog it was built from, even if another one has opened before it arrives. The QPointer
    // drops a result that comes after the view is gone.
    job.apply = [view = QPointer<SidebarView>(this), key, session = key.catalogSessionID](
                    std::vector<SidebarFacetSection> sections) {
        if (view)
            view->applyBuiltSections(std::move(sections), key, session);
    };
    gate_.submit(std::move(job));
}

void SidebarView::applyBuiltSections(std::vector<SidebarFacetSection> sections, const SidebarSectionsCacheKey &key,
                                     const std::optional<Uuid> &sessionID)
{
    sections_.apply(key, sessionID, std::move(sections));
    // New sections can yield the same row positions with other titles or counts, so the version
    // has to change for refreshRows to reset the model.
    ++sectionsVersion_;
    // The user's collapse wishes and an applied filter carry over to the new tree; most builds
    // follow an edit that leaves the folders as they were, and the same paths give the same tree.
    const QStringList paths = sections_.folderPaths();
    if (paths != folders_.paths)
        folders_.update(paths);
    refreshRows();
}

QSet<QString> SidebarView::loadPreferredCollapsedFolderPaths() const
{
    return FolderExpansionStore::load(defaults_, inputs_.catalogIdentityKey);
}

// Runs when the program shows the view, not on each show() of inputs. The stored collapse states
// replace those in memory and the applied filter is dropped; updating with the same paths then
// works the tree out again from both.
void SidebarView::restoreSidebarState()
{
    collapsedSections_ = decodeCollapsedSections(inputs_.collapsedSectionsPayload);
    folders_.preferredCollapsedPaths = loadPreferredCollapsedFolderPaths();
    folders_.filter.clear();
    folders_.update(folders_.paths);
    refreshRows();
}

void SidebarView::resetFolderNavigationForSession()
{
    // Sections cached for another session must not lend their folders to this one. The tree then
    // starts empty, and applyBuiltSections fills it when the new build arrives.
    const bool sameSession = sections_.cachedSectionsSessionID == inputs_.catalogSessionID;
    folders_.preferredCollapsedPaths = loadPreferredCollapsedFolderPaths();
    folders_.filter.clear();
    folders_.update(sameSession ? sections_.folderPaths() : QStringList());
    folderFindDraft_.clear();
    // A scroll still waiting on its timer finds no target and stops, so it cannot move the list to
    // a folder of the previous catalog.
    folderScrollTarget_.reset();
}

void SidebarView::saveCollapsedFolderPaths()
{
    FolderExpansionStore::save(defaults_, inputs_.catalogIdentityKey, folders_.collapsedPaths);
}

void SidebarView::catalogIdentityKeyChanged()
{
    // Only a tree built for this session moves to the new key: right after another catalog opens,
    // the tree still shows the previous catalog's folders.
    if (sections_.cachedSectionsSessionID == inputs_.catalogSessionID)
        saveCollapsedFolderPaths();
}

// The caller reads expansionRevision before its change and passes it here. An equal revision means
// no folder opened or closed, so the store is not written; the rows are refreshed either way.
void SidebarView::folderStateChanged(std::int64_t revisionBefore)
{
    if (folders_.expansionRevision != revisionBefore)
        saveCollapsedFolderPaths();
    refreshRows();
}

void SidebarView::toggleSectionCollapsed(SidebarFacetSectionID id)
{
    // erase returns how many entries it removed, so it is both the test and the change. With the
    // section in the set it returns 1 and the section opens; without it, 0, and the section is
    // added and closes.
    if (!collapsedSections_.erase(id))
        collapsedSections_.insert(id);
    // show() stores the payload that comes back but does not decode it. collapsedSections_ is
    // therefore changed here directly, and restoreSidebarState is where the payload is read.
    callIfSet(actions().setCollapsedSectionsPayload, encodeCollapsedSections(collapsedSections_));
    refreshRows();
}

void SidebarView::setFolderFindDraft(const QString &draft)
{
    // Typing changes the draft and the tools' buttons, never the rows.
    folderFindDraft_ = draft;
    refreshLooks();
}

void SidebarView::applyFolderFilter()
{
    // Outer spaces do not count: a draft of "  alps " filters by "alps". A draft of spaces alone
    // gives an empty filter, which leaves a collapsed section closed.
    folders_.filter = folderFindDraft_.trimmed();
    folders_.recomputeVisiblePaths();
    // Opening the section for a filter is this window's own: the setting keeps the user's choice.
    if (!folders_.filter.isEmpty())
        collapsedSections_.erase(SidebarFacetSectionID::folders);
    refreshRows();
}

// A section that applying the filter had opened stays open here; the user's stored choice was not
// changed by either step.
void SidebarView::clearFolderFilter()
{
    folderFindDraft_.clear();
    folders_.filter.clear();
    folders_.recomputeVisiblePaths();
    refreshRows();
}

void SidebarView::collapseAllFolders()
{
    const std::int64_t before = folders_.expansionRevision;
    folders_.collapseAll();
    folderStateChanged(before);
}

void SidebarView::toggleFolderExpansion(const QString &path)
{
    const std::int64_t before = folders_.expansionRevision;
    folders_.toggleCollapsed(path);
    folderStateChanged(before);
}

// Does nothing while a filter is applied, or for a path that has no entry in childPaths, so a
// double click there amounts to its single clicks.
void SidebarView::toggleFolderOnDoubleClick(const QString &path)
{
    if (folders_.filter.isEmpty() && folders_.childPaths.contains(path))
        toggleFolderExpansion(path);
}

void SidebarView::revealSelectedImageFolder()
{
    if (!inputs_.selectedImageFolderPath)
        return;
    const std::int64_t before = folders_.expansionRevision;
    const std::optional<QString> revealed = folders_.reveal(*inputs_.selectedImageFolderPath);
    // Revealing a folder may open the ones above it, and that is saved like an expansion by hand.
    // It is saved even if nothing was found, as long as the revision moved.
    if (folders_.expansionRevision != before)
        saveCollapsedFolderPaths();
    if (!revealed) {
        refreshRows();
        return;
    }
    folderFindDraft_.clear();
    collapsedSections_.erase(SidebarFacetSectionID::folders);
    folderScrollTarget_ = revealed;
    refreshRows();
    // The scroll waits a turn of the event loop because refreshRows may just have reset the model,
    // and the list has not laid out the new rows yet.
    QTimer::singleShot(0, this, [this] { scrollToFolderTarget(scrollAttempts); });
}

void SidebarView::scrollToFolderTarget(int attemptsLeft)
{
    if (!folderScrollTarget_)
        return;
    // Looked up again at each attempt, since the rows may have been replaced between turns and the
    // folder moved or gone. A folder no longer listed ends the wait.
    const int row = model_->rowOfFolder(*folderScrollTarget_);
    if (row < 0) {
        folderScrollTarget_.reset();
        return;
    }
    const QModelIndex index = model_->index(row);
    // Rows far down are laid out in later batches; the scroll waits for its row.
    if (!list_->visualRect(index).isValid() && attemptsLeft > 0) {
        // Each turn uses up one attempt. Row 1200 lies in the third batch of 500, so it takes a
        // few turns. When the attempts reach 0 the scroll is tried anyway, so the timer cannot run
        // forever.
        QTimer::singleShot(0, this, [this, attemptsLeft] { scrollToFolderTarget(attemptsLeft - 1); });
        return;
    }
    list_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    folderScrollTarget_.reset();
}

// Works out the whole list from the current state without changing it. With no presentations and
// one open flat section of two rows it gives {presentationsHeader, -1, -1}, {noPresentations, -1,
// -1}, {header, 0, -1}, {facet, 0, 0}, {facet, 0, 1}.
std::vector<SidebarListRow> SidebarView::buildRows() const
{
    std::vector<SidebarListRow> rows;
    rows.push_back({SidebarListRowKind::presentationsHeader, -1, -1});
    if (!collapsedSections_.contains(SidebarFacetSectionID::slideshows)) {
        const int count = static_cast<int>(displayedPresentations_.size());
        for (int r = 0; r < count; ++r)
            rows.push_back({SidebarListRowKind::presentation, -1, r});
        if (count == 0)
            rows.push_back({SidebarListRowKind::noPresentations, -1, -1});
    }
    const SidebarSectionsDisplayState state = displayState();
    // The cached sections are listed in both of these states, so older rows of the same catalog
    // stay up while newer ones are built. The preparing state shows one placeholder in their
    // place; another state adds nothing below the presentations.
    if (state == SidebarSectionsDisplayState::fresh || state == SidebarSectionsDisplayState::sameCatalog) {
        const std::vector<SidebarFacetSection> &sections = sections_.cachedSections;
        for (int s = 0; s < static_cast<int>(sections.size()); ++s) {
            const SidebarFacetSection &section = sections[static_cast<std::size_t>(s)];
            rows.push_back({SidebarListRowKind::header, s, -1});
            if (collapsedSections_.contains(section.id))
                continue;
            const int count = static_cast<int>(section.rows.size());
            if (section.id != SidebarFacetSectionID::folders) {
                for (int r = 0; r < count; ++r)
                    rows.push_back({SidebarListRowKind::facet, s, r});
                continue;
            }
            rows.push_back({SidebarListRowKind::folderTools, s, -1});
            // The index stored is the place in section.rows, not among the visible folders,
            // because the model finds the record by it. With three folders and the second hidden,
            // the rows are {folder, s, 0} and {folder, s, 2}.
            for (int r = 0; r < count; ++r) {
                const SidebarFacetRow &row = section.rows[static_cast<std::size_t>(r)];
                if (row.facet.kind == SidebarFacet::Kind::folder && folders_.visiblePathSet.contains(row.facet.text()))
                    rows.push_back({SidebarListRowKind::folder, s, r});
            }
            if (!folders_.filter.isEmpty() && folders_.visiblePathSet.isEmpty())
                rows.push_back({SidebarListRowKind::noMatchingFolders, s, -1});
        }
    } else if (state == SidebarSectionsDisplayState::preparing) {
        rows.push_back({SidebarListRowKind::preparingCounts, -1, -1});
    }
    return rows;
}

void SidebarView::refreshRows()
{
    std::vector<SidebarListRow> rows = buildRows();
    model_->collapsedSections = collapsedSections_;
    // A reset makes the list lay out its rows again, so it is done just when the row list or the
    // content behind it changed. Comparing rows catches collapsing and filtering; the version
    // catches new records at the same positions.
    if (shownSectionsVersion_ != sectionsVersion_ || rows != model_->rows()) {
        shownSectionsVersion_ = sectionsVersion_;
        model_->setRows(&sections_.cachedSections, std::move(rows), &displayedPresentations_);
        placeFolderToolsAfterReset();
    }
    refreshLooks();
}

void SidebarView::refreshLooks()
{
    SidebarRowLookInputs looks;
    looks.activeFacet = inputs_.activeFacet;
    looks.disabledFileTypes = inputs_.disabledFileTypes;
    looks.excludedFacets = inputs_.excludedFacets;
    looks.targetedDropFacet = targetedDropFacet_;
    looks.activeSlideshowID = inputs_.activeSlideshowID;
    looks.targetedDropSlideshowID = targetedDropSlideshowID_;
    // The counts are compared by how often the cache has computed them, since the pointer to them
    // can stay the same while the numbers change.
    const bool changed = !(looks == model_->lookInputs) || shownCountVersion_ != folderCountCache_.computeCount();
    // This has to come before the new looks are moved into the model, or old and new could no
    // longer be told apart. Other looks, such as the active facet, need a repaint but no new
    // heights.
    if (looks.excludedFacets != model_->lookInputs.excludedFacets ||
        looks.disabledFileTypes != model_->lookInputs.disabledFileTypes)
        list_->relayoutRows();
    model_->lookInputs = std::move(looks);
    model_->folderCounts = folderCounts_;
    shownCountVersion_ = folderCountCache_.computeCount();
    // The tools get their state on each call, even when the rows need no repaint: a typed draft
    // changes nothing in the looks above.
    SidebarFolderTools::State tools;
    tools.draft = folderFindDraft_;
    tools.filterApplied = !folders_.filter.isEmpty();
    tools.matchCount = folders_.matchCount;
    tools.hasFolders = !folders_.paths.isEmpty();
    tools.canReveal = inputs_.selectedImageFolderPath && folders_.containsFolder(*inputs_.selectedImageFolderPath);
    tools_->setState(tools);
    if (changed)
        list_->viewport()->update();
}

void SidebarView::placeFolderToolsAfterReset()
{
    // Puts the tools on their row at once if it is laid out. With no such row, as when the section
    // is collapsed, or one without a valid rectangle yet, the loop ends and the tools are hidden;
    // otherwise they would float over unrelated rows.
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (model_->listRow(row).kind != SidebarListRowKind::folderTools)
            continue;
        // A row not laid out yet gets its tools when it is drawn.
        const QRect rect = list_->visualRect(model_->index(row));
        if (!rect.isValid())
            break;
        tools_->setGeometry(rect.adjusted(SidebarMetrics::toolsHorizontalPadding, SidebarMetrics::toolsVerticalPadding,
                                          -SidebarMetrics::toolsHorizontalPadding,
                                          -SidebarMetrics::toolsVerticalPadding));
        tools_->show();
        return;
    }
    tools_->hide();
}

void SidebarView::placeFolderTools(const QRect &rect)
{
    // The delegate reports the place as it draws the row, so most reports would repeat the last
    // one. Stopping here keeps a repaint from queuing another move of the widget.
    if (tools_->geometry() == rect && tools_->isVisible())
        return;
    // Not from inside the paint that found the place.
    QMetaObject::invokeMethod(
        tools_,
        [tools = QPointer<SidebarFolderTools>(tools_), rect] {
            if (!tools)
                return;
            tools->setGeometry(rect);
            tools->show();
        },
        Qt::QueuedConnection);
}

void SidebarView::folderToolsHeightChanged()
{
    // The model gets the new height before the signal goes out, because the list asks for the
    // row's size again in response to it.
    model_->folderToolsHeight = tools_->sizeHint().height();
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (model_->listRow(row).kind == SidebarListRowKind::folderTools) {
            Q_EMIT delegate_->sizeHintChanged(model_->index(row));
            return;
        }
    }
}

void SidebarView::rowClicked(int listRow, int partValue)
{
    const auto part = static_cast<SidebarRowPart>(partValue);
    const SidebarListRow &entry = model_->listRow(listRow);
    if (entry.kind == SidebarListRowKind::presentationsHeader) {
        if (part == SidebarRowPart::headerPlus) {
            newPresentation();
        } else if (part == SidebarRowPart::headerOptions) {
            // The part's rectangle is in viewport coordinates, so the viewport, not the list, maps
            // it to the screen. The menu opens at the lower left corner of the options button.
            const QRect rect = delegate_->parts(*model_, listRow, list_->visualRect(model_->index(listRow))).headerOptions;
            if (std::unique_ptr<QMenu> menu = presentationOptionsMenu(list_))
                menu->exec(list_->viewport()->mapToGlobal(rect.bottomLeft()));
        } else if (part == SidebarRowPart::headerToggle) {
            toggleSectionCollapsed(SidebarFacetSectionID::slideshows);
        }
        return;
    }
    if (entry.kind == SidebarListRowKind::presentation) {
        const SavedSlideshow *presentation = model_->presentation(listRow);
        if (!presentation)
            return;
        // Copied before the call, because the action may lead to a new show() that replaces the
        // presentations and leaves the pointer dangling.
        const Uuid id = presentation->id;
        callIfSet(part == SidebarRowPart::play ? actions().onPlaySlideshow : actions().onSelectSlideshow, id);
        return;
    }
    if (entry.kind == SidebarListRowKind::header) {
        const SidebarFacetSection *section = model_->section(listRow);
        if (!section)
            return;
        if (part == SidebarRowPart::headerPlus)
            callIfSet(actions().onCreateCatalogSet);
        else if (part == SidebarRowPart::headerToggle)
            toggleSectionCollapsed(section->id);
        return;
    }
    const SidebarFacetRow *row = model_->facetRow(listRow);
    if (!row)
        return;
    // A file type's eye works on the set of disabled types, another facet's eye on the excluded
    // facets. A click on a part not named here counts as a click on the row and activates it.
    switch (part) {
    case SidebarRowPart::disclosure:
        toggleFolderExpansion(row->facet.text());
        return;
    case SidebarRowPart::eye:
        if (row->fileType)
            toggleFileTypeVisibility(*row->fileType);
        else
            callIfSet(actions().onToggleExcludedFacet, row->facet);
        return;
    default:
        activateFacetRow(*row);
        return;
    }
}

void SidebarView::rowDoubleClicked(int listRow)
{
    if (model_->listRow(listRow).kind != SidebarListRowKind::folder)
        return;
    if (const SidebarFacetRow *row = model_->facetRow(listRow))
        toggleFolderOnDoubleClick(row->facet.text());
}

void SidebarView::activateFacetRow(const SidebarFacetRow &row)
{
    const auto activate = [&] {
        const SidebarViewActions &act = actions();
        // The open presentation is closed first, whichever kind of row was clicked, so that the
        // facet chosen next decides what the browser shows.
        callIfSet(act.setActiveSlideshowID, std::optional<Uuid>());
        if (row.isFileTypeReset) {
            callIfSet(act.setActiveFacet, SidebarFacet::of(SidebarFacet::Kind::catalog));
            callIfSet(act.setDisabledFileTypes, QSet<QString>());
        } else if (row.fileType) {
            // Choosing a hidden type also shows it again, or the browser would filter by a type it
            // hides. With "png" and "gif" disabled, a click on "png" leaves just "gif" disabled.
            QSet<QString> types = inputs_.disabledFileTypes;
            types.remove(*row.fileType);
            callIfSet(act.setDisabledFileTypes, types);
            // A second click on the active file type goes back to the whole catalog.
            callIfSet(act.setActiveFacet,
                 inputs_.activeFacet == row.facet ? SidebarFacet::of(SidebarFacet::Kind::catalog) : row.facet);
        } else {
            callIfSet(act.setActiveFacet, row.facet);
        }
    };
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    if (!diagnostics.isEnabled()) {
        activate();
        return;
    }
    const double started = PerformanceDiagnostics::currentUptime();
    activate();
    diagnostics.record(QStringLiteral("sidebar.activate"), row.title, started, 0.02);
}

void SidebarView::toggleFileTypeVisibility(const QString &fileType)
{
    QSet<QString> types = inputs_.disabledFileTypes;
    // remove reports whether the type was in the set, so a hidden type is shown again and the
    // method ends. Otherwise the type was visible and is now added to the hidden ones.
    if (types.remove(fileType)) {
        callIfSet(actions().setDisabledFileTypes, types);
        return;
    }
    types.insert(fileType);
    callIfSet(actions().setDisabledFileTypes, types);
    // A hidden type is no longer the browser's filter.
    if (inputs_.activeFacet == SidebarFacet::withText(SidebarFacet::Kind::fileType, fileType))
        callIfSet(actions().setActiveFacet, SidebarFacet::of(SidebarFacet::Kind::catalog));
}

void SidebarView::setFacetDropTargeted(bool targeted, const SidebarFacet &facet)
{
    // The highlight is cleared only by the facet that holds it. If row B is targeted before the
    // leave of row A arrives, A's leave does not match and B stays lit.
    if (targeted)
        targetedDropFacet_ = facet;
    else if (targetedDropFacet_ && *targetedDropFacet_ == facet)
        targetedDropFacet_.reset();
    refreshLooks();
}

void SidebarView::newPresentation()
{
    // A collapsed section is opened first, so the new presentation's row can be seen. Unlike the
    // opening done for a filter or a reveal, this one is written to the setting.
    if (collapsedSections_.erase(SidebarFacetSectionID::slideshows)) {
        callIfSet(actions().setCollapsedSectionsPayload, encodeCollapsedSections(collapsedSections_));
        refreshRows();
    }
    // With three items selected the presentation is made from those; with none, from the visible
    // items.
    callIfSet(inputs_.selectedItemCount > 0 ? actions().onCreateSlideshowFromSelection
                                       : actions().onCreateSlideshowFromVisibleItems);
}

std::unique_ptr<QMenu> SidebarView::presentationOptionsMenu(QWidget *parent) const
{
    return makePresentationOptionsMenu(actions(), parent);
}

void SidebarView::setPresentationDropTargeted(bool targeted, const Uuid &slideshowID)
{
    // The same rule as for facets: a late leave from another row does not match the id and changes
    // nothing. An empty optional equals no id, so a leave without a target is harmless too.
    if (targeted)
        targetedDropSlideshowID_ = slideshowID;
    else if (targetedDropSlideshowID_ == slideshowID)
        targetedDropSlideshowID_.reset();
    refreshLooks();
}

// The pointer leads into displayedPresentations_ and holds until show() replaces that list, so
// callers should keep the id and look it up again.
const SavedSlideshow *SidebarView::listedPresentation(const Uuid &id) const
{
    for (const SavedSlideshow &presentation : displayedPresentations_) {
        if (presentation.id == id)
            return &presentation;
    }
    return nullptr;
}

std::unique_ptr<QMenu> SidebarView::menuForRow(int listRow, QWidget *parent) const
{
    if (const SavedSlideshow *presentation = listRow >= 0 ? model_->presentation(listRow) : nullptr) {
        QPointer<const SidebarView> view(this);
        // The menu gets a lookup by id beside the presentation itself, since the list may be
        // replaced while the menu is open. The lookup gives null if the presentation or the view
        // has gone by then.
        return makePresentationRowMenu(
            *presentation,
            [view](const Uuid &id) -> const SavedSlideshow * { return view ? view->listedPresentation(id) : nullptr; },
            actions(), parent);
    }
    const SidebarFacetRow *row = listRow >= 0 ? model_->facetRow(listRow) : nullptr;
    if (!row)
        return nullptr;
    SidebarRowMenuState state;
    state.selectedItemCount = inputs_.selectedItemCount;
    state.includesItemsInSubfolders = inputs_.includesItemsInSubfolders;
    // The clipboard is read as the menu is made, so the state tells what it held at that moment.
    const QMimeData *clipboard = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
    state.clipboardHoldsItemIDs = clipboard && clipboard->hasFormat(itemIDsMimeType());
    state.folderHoldsCatalogItems = [this](const QString &folder) { return folderCountCache_.folderHoldsItems(folder); };
    return makeSidebarRowMenu(*row, state, actions(), parent);
}

void SidebarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming on screen: a show the program made, not a window system's restore.
    if (!event->spontaneous())
        restoreSidebarState();
}

void SidebarView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // applyColors sets the palettes of the title and the divider, not of the view, so it does not
    // bring another palette change back to this handler.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void SidebarView::applyColors()
{
    // The colors are resolved against the palette in force and stored as fixed values, so they
    // must be worked out again when it changes. The rows are painted by hand and just need a
    // repaint.
    const QPalette current = palette();
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, AppPalette::titleText().resolve(current));
    title_->setPalette(titlePalette);
    QPalette line = divider_->palette();
    line.setColor(QPalette::Window, AppPalette::hairline().resolve(current));
    divider_->setPalette(line);
    list_->viewport()->update();
}

} // namespace pondlark
