// The toolbar's inputs and actions, the Compare Images window and the family review.
#include "window/MainToolbarRegion.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "comparison/views/ImageComparisonWindowPresenter.h"
#include "document/CatalogDocumentController.h"
#include "document/PondlarkWindowCommand.h"
#include "platform/OpenPanel.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace pondlark {

// Feeds the toolbar from the window's models and carries its clicks back. A model's change signal
// leads to evaluate, which gathers fresh inputs and hands them to the toolbar if they differ. In
// the other direction, the closures from makeActions write to the browser model or run an entry of
// operations_, which they look up at the click. Comparing and the family review both name an image
// by the catalog item it represents, or by its own identifier when it represents none.
std::optional<ImageComparisonState> imageComparisonStateForSelection(const std::vector<BrowserItem> &displayedItems,
                                                                     const std::unordered_set<Uuid> &selection,
                                                                     const std::optional<Uuid> &focusedID)
{
    if (selection.size() != 2)
        return std::nullopt;
    std::vector<Uuid> images;
    for (const BrowserItem &item : displayedItems) {
        if (item.isImage())
            images.push_back(item.representedCatalogItemID.value_or(item.id));
    }
    return ImageComparisonState::make(images, selection, focusedID);
}

MainToolbarRegion::MainToolbarRegion(CatalogBrowserModel &browser, CatalogDocumentController &document,
                                     WindowStatusModel &status, DocumentBuildProgressSource builds,
                                     ToolbarRegionOperations operations, QWidget *parent)
    : WindowRegion(QStringLiteral("toolbar"), parent), browser_(browser), document_(document), status_(status),
      builds_(std::move(builds)), operations_(std::move(operations)),
      comparisonWindow_(new ImageComparisonWindowPresenter(this))
{
    setObjectName(QStringLiteral("toolbarRegion"));
    // Only an empty entry gets a default, so an operation passed in by the window wins. The
    // closure refers to the controller itself, not to the constructor's parameter.
    if (!operations_.chooseIViewCatalog)
        operations_.chooseIViewCatalog = [&document] { document.chooseIViewCatalogToOpen(); };
    if (!operations_.chooseMediaToImport) {
        operations_.chooseMediaToImport = [this] {
            // The panel belongs to the active window of the application; with none active, to the
            // window that holds this region.
            QWidget *owner = QApplication::activeWindow() ? QApplication::activeWindow() : window();
            QPointer<CatalogDocumentController> controller(&document_);
            OpenPanelCoordinator::shared().begin(OpenPanelKind::mediaImport, owner, [controller](QList<QUrl> urls) {
                // The window may have gone while the panel was open.
                if (controller)
                    controller->performWindowCommand(
                        PondlarkWindowCommandDispatcher::Command::importMediaURLs(std::move(urls)));
            });
        };
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // currentInputs reads operations_, builds_ and the model references, all set by the
    // initializer list, so the toolbar starts with real values.
    toolbar_ = new PondlarkToolbar(currentInputs(), makeActions(), this);
    layout->addWidget(toolbar_);

    // The settings in operations_ have no signal among these, which is why setPanelVisibility and
    // setThumbnailSize schedule an evaluation themselves.
    observe(&browser_, &CatalogBrowserModel::objectWillChange);
    observe(&document_, &CatalogDocumentController::objectWillChange);
    observe(&document_.sessionHolder(), &CatalogDocumentSessionHolder::objectWillChange);
    observe(&status_, &WindowStatusModel::changed);
    evaluateNow();
}

MainToolbarRegion::~MainToolbarRegion()
{
    // The toolbar leaves the window: so does its comparison.
    comparisonWindow_->close();
    // The bar reports its last focus change while it goes, to operations that must still be here.
    delete toolbar_;
}

void MainToolbarRegion::setPanelVisibility(bool isMetadataVisible, bool isSidebarVisible)
{
    // Both flags must be unchanged to skip the evaluation; a change of either one stores both.
    if (operations_.isMetadataVisible == isMetadataVisible && operations_.isSidebarVisible == isSidebarVisible)
        return;
    operations_.isMetadataVisible = isMetadataVisible;
    operations_.isSidebarVisible = isSidebarVisible;
    scheduleEvaluation();
}

void MainToolbarRegion::setThumbnailSize(qint64 size)
{
    // The toolbar's own size change goes out through onThumbnailSizeChange and is not stored
    // there. The size it shows changes only when the window hands the value back here.
    if (operations_.thumbnailSize == size)
        return;
    operations_.thumbnailSize = size;
    scheduleEvaluation();
}

std::optional<ImageComparisonState> MainToolbarRegion::comparisonState()
{
    const std::unordered_set<Uuid> selection = browser_.selection().effectiveSelectedItemIDs();
    // Ordinary selections cost one count.
    if (selection.size() != 2)
        return std::nullopt;
    browser_.scheduleSmartEvaluationIfNeeded();
    return imageComparisonStateForSelection(browser_.displayed().displayedSnapshot().items, selection, browser_.selection().selectedItemID());
}

bool MainToolbarRegion::canCompare()
{
    // Not const, unlike in comparisonState: the set is moved into the cached answer below.
    std::unordered_set<Uuid> selection = browser_.selection().effectiveSelectedItemIDs();
    if (selection.size() != 2)
        return false;
    browser_.scheduleSmartEvaluationIfNeeded();
    const BrowserDisplayedItemsSnapshot &shown = browser_.displayed().displayedSnapshot();
    // Mostly each selected item is itself a displayed image: two index lookups settle it.
    const bool bothShownImages = std::all_of(selection.begin(), selection.end(), [&shown](const Uuid &id) {
        // A miss is not yet a no. If the displayed item X represents catalog item A and A is
        // selected, the index may hold only X, and the walk below still finds A among the
        // candidates.
        const auto found = shown.indexByItemID.find(id);
        if (found == shown.indexByItemID.end())
            return false;
        const BrowserItem &item = shown.items[std::size_t(found->second)];
        // The item must stand for the selected identifier itself. One that represents another
        // catalog item enters the candidates under that other identifier, so finding it here
        // proves nothing.
        return item.isImage() && item.representedCatalogItemID.value_or(item.id) == id;
    });
    if (bothShownImages)
        return true;
    // Else a walk through the displayed items, once for this selection and these items.
    if (!compareAnswer_ || compareAnswer_->displayedRevision != shown.revision ||
        compareAnswer_->displayedCount != shown.items.size() || compareAnswer_->selection != selection) {
        // Computed before the next line moves the selection away. The count in the key matters
        // when items are appended under the same revision: an answer kept for 500 items is not
        // reused for 520.
        const bool answer = imageComparisonStateForSelection(shown.items, selection, browser_.selection().selectedItemID()).has_value();
        compareAnswer_ = CompareAnswer{shown.revision, shown.items.size(), std::move(selection), answer};
    }
    // Set on every path that gets here: either the kept answer matched all three keys or it was
    // just replaced.
    return compareAnswer_->canCompare;
}

ToolbarInputs MainToolbarRegion::currentInputs()
{
    // Calling an empty std::function throws, so a window without a source of builds gets a default
    // progress instead.
    const DocumentBuildProgress builds = builds_ ? builds_() : DocumentBuildProgress{};
    // The session is dereferenced unchecked: the document must have one whenever the inputs are
    // read, the constructor included.
    const CatalogDocumentSession &session = *document_.session();
    ToolbarInputs inputs;
    inputs.isMetadataVisible = operations_.isMetadataVisible;
    inputs.isSidebarVisible = operations_.isSidebarVisible;
    const std::optional<QString> buildText = builds.firstText();
    inputs.isWorking = status_.isWorking() || buildText.has_value();
    // The window's own progress text comes first; a build's text shows only while the window has
    // none.
    inputs.workProgressText = status_.workProgressText() ? status_.workProgressText() : buildText;
    // The orientation buttons stay disabled while no edit is behind them.
    inputs.canRotateSelected = operations_.rotateSelected && browser_.selection().hasSelection();
    inputs.canRunPresentation = bool(operations_.runPresentation);
    inputs.canRelinkOriginals = bool(operations_.locateMissingOriginals);
    // Off during a running save, so the button cannot start a second one.
    inputs.canSaveCatalog = session.hasContent() && !document_.saving().isSavingCatalog();
    inputs.searchQuery = browser_.filters().searchQuery();
    inputs.searchSessionID = session.id();
    inputs.searchQueryAssignmentRevision = browser_.filters().searchQueryAssignmentRevision();
    inputs.viewMode = browser_.viewMode();
    inputs.thumbnailSize = operations_.thumbnailSize;
    inputs.sortKey = browser_.displayed().sortKey();
    inputs.sortAscending = browser_.displayed().sortAscending();
    // A presentation keeps its own order.
    inputs.canSort = !browser_.filters().activeSavedSlideshowID().has_value();
    // Runs on every evaluation, where the cached answer spares repeated walks through the
    // displayed items.
    inputs.canCompare = canCompare();
    // Counts the whole session, whatever the view shows; openFamilyReview then covers the
    // displayed images only.
    inputs.canReviewFamilies = !session.items().empty();
    return inputs;
}

ToolbarActions MainToolbarRegion::makeActions()
{
    ToolbarActions actions;
    // The closures bind to the model behind this reference, so they outlive this method but not
    // the model.
    CatalogBrowserModel &browser = browser_;
    // Takes a pointer to the member, not its present value: an entry that is empty at the click
    // does nothing, and one assigned later is still found.
    const auto call = [this](std::function<void()> ToolbarRegionOperations::*member) {
        return [this, member] {
            if (operations_.*member)
                (operations_.*member)();
        };
    };
    actions.setSearchQuery = [&browser](const QString &query) { browser.filters().setSearchQuery(query); };
    actions.setViewMode = [&browser](BrowserViewMode mode) { browser.setViewModeWithoutAnimation(mode); };
    actions.setSortKey = [&browser](BrowserSortKey key) { browser.displayed().setSortKey(key); };
    actions.setSortAscending = [&browser](bool ascending) { browser.displayed().setSortAscending(ascending); };
    actions.onSearchSubmitted = call(&ToolbarRegionOperations::onSearchSubmitted);
    actions.onSearchFocusChange = [this](bool focused) {
        if (operations_.onSearchFocusChange)
            operations_.onSearchFocusChange(focused);
    };
    actions.onReshuffleRandomSort = [&browser] { browser.displayed().reshuffleRandomSort(); };
    actions.onCompare = [this] { openComparison(); };
    actions.onReviewFamilies = [this] { openFamilyReview(); };
    actions.onThumbnailSizeChange = [this](qint64 size) {
        if (operations_.onThumbnailSizeChange)
            operations_.onThumbnailSizeChange(size);
    };
    actions.onOpenIViewCatalog = call(&ToolbarRegionOperations::chooseIViewCatalog);
    actions.onImportImages = call(&ToolbarRegionOperations::chooseMediaToImport);
    actions.onSaveCatalog = call(&ToolbarRegionOperations::saveCatalog);
    actions.onRunSlideshow = call(&ToolbarRegionOperations::runPresentation);
    actions.onRelinkOriginals = call(&ToolbarRegionOperations::locateMissingOriginals);
    // The same check at the click as in call, for an operation that takes an argument; degrees is
    // copied into the closure.
    const auto rotate = [this](int degrees) {
        return [this, degrees] {
            if (operations_.rotateSelected)
                operations_.rotateSelected(degrees);
        };
    };
    // Left is -90 and right 90, so positive degrees turn clockwise.
    actions.onRotateLeft = rotate(-90);
    actions.onRotateRight = rotate(90);
    const auto flip = [this](bool horizontal) {
        return [this, horizontal] {
            if (operations_.flipSelected)
                operations_.flipSelected(horizontal);
        };
    };
    actions.onFlipHorizontal = flip(true);
    actions.onFlipVertical = flip(false);
    actions.onResetOrientation = call(&ToolbarRegionOperations::resetOrientation);
    actions.onToggleMetadata = call(&ToolbarRegionOperations::onToggleMetadata);
    actions.onToggleSidebar = call(&ToolbarRegionOperations::onToggleSidebar);
    return actions;
}

void MainToolbarRegion::openComparison()
{
    // Worked out again at the click, since the selection may have changed after the button was
    // enabled; without a state nothing opens.
    const std::optional<ImageComparisonState> state = comparisonState();
    if (!state)
        return;
    QWidget *owner = QApplication::activeWindow() ? QApplication::activeWindow() : window();
    QWidget *root = operations_.makeComparisonView ? operations_.makeComparisonView(*state, operations_.undoManager)
                                                   : nullptr;
    comparisonWindow_->show(owner, operations_.undoManager, true, root);
}

void MainToolbarRegion::openFamilyReview()
{
    browser_.scheduleSmartEvaluationIfNeeded();
    FamilyReviewScope scope{Uuid::random(), {}};
    for (const BrowserItem &item : browser_.displayed().displayedSnapshot().items) {
        // A set, so two displayed items that represent the same catalog image count once.
        if (item.isImage())
            scope.itemIDs.insert(item.representedCatalogItemID.value_or(item.id));
    }
    // Stored before the review is presented, so that an onClose called at once already finds its
    // scope. It replaces the scope of an earlier review.
    familyReviewScope_ = std::move(scope);
    if (operations_.presentFamilyReview) {
        // Copied for the closure, because familyReviewScope_ may hold another scope by the time it
        // runs. If review 1 closes after review 2 was opened, the identifiers differ and the scope
        // of 2 stays.
        const Uuid id = familyReviewScope_->id;
        // The review may outlive this region; the weak pointer then turns the callback into a
        // no-op.
        QPointer<MainToolbarRegion> weak(this);
        operations_.presentFamilyReview(*familyReviewScope_, [weak, id] {
            // Only the review this scope opened may end it.
            if (weak && weak->familyReviewScope_ && weak->familyReviewScope_->id == id)
                weak->familyReviewScope_.reset();
        });
    }
}

void MainToolbarRegion::evaluate()
{
    ToolbarInputs inputs = currentInputs();
    // Signals that change nothing the toolbar shows end here, without touching its controls.
    if (!(inputs == toolbar_->inputs()))
        toolbar_->setInputs(inputs);
}

} // namespace pondlark
