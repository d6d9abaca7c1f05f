// The browser content region: its layers, the inputs and callbacks of its views, its drop target.
#include "window/MainBrowserContentRegion.h"

#include "appearance/AppPalette.h"
#include "browser/BrowserViewFilters.h"
#include "browser/BrowserViewMode.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "legacy/CatalogPathCollections.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindowControllers.h"
#include "thumbnails/UnreadableImages.h"
#include "window/BrowserEmptyStateView.h"
#include "window/CatalogOpeningPanel.h"
#include "window/OverlayFill.h"
#include "window/SelectionActionBar.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

namespace pondlark {

namespace {

// A widget whose children all take its whole area, later ones in front.
class LayerStack : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Plain QObject children and separate windows are passed over, as a dialog parented here must
    // keep its own size. The others all get the full area, so which one is seen depends on
    // stacking order and visibility alone.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        for (QObject *child : children())
            if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow())
                widget->setGeometry(rect());
    }
    // A child added between two resizes would otherwise keep its default geometry until the next
    // one. Layers made later, such as a new grid or the preview, rely on this.
    void childEvent(QChildEvent *event) override
    {
        QWidget::childEvent(event);
        if (event->added())
            if (auto *widget = qobject_cast<QWidget *>(event->child()))
                widget->setGeometry(rect());
    }
};

// The outline shown while files hover over the region; it takes no clicks or drops itself.
class DropHighlight : public QWidget {
public:
    explicit DropHighlight(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("browserDropHighlight"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setVisible(false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        using Region = MainBrowserContentRegion;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = palette().color(QPalette::Highlight);
        QColor fill = accent;
        fill.setAlphaF(0.08F);
        QPen pen(accent, Region::dropHighlightLineWidth);
        painter.setPen(pen);
        painter.setBrush(fill);
        // A pen draws half its width on either side of the path, so the path moves in by that half
        // as well. With an inset of 6 and a line width of 2 it runs at 7, and the outer edge of
        // the line lies exactly at 6.
        const double inset = Region::dropHighlightInset + Region::dropHighlightLineWidth / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), Region::dropHighlightRadius,
                                Region::dropHighlightRadius);
    }
};

// An empty state centred in all the space of its holder.
QWidget *centred(BrowserEmptyStateView *state, QWidget *holder)
{
    // The holder fills its layer and the layout keeps the state at its natural size in the middle.
    // Returning the holder lets the caller create and fill it in one expression.
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(state, 0, Qt::AlignCenter);
    return holder;
}

// Sets both the palette's window colour and automatic filling, since a plain child widget does not
// paint its background by itself. The other palette roles stay as they were.
void fillWith(QWidget &widget, const QColor &color)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, color);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

// Divides the kinds into item views and presentation editors. Any kind not named here counts as an
// editor: it is made by the editor factory, and its removals are taken as entry ids. A new item
// view has to be added to this list.
bool isItemView(ContentChildKind kind)
{
    return kind == ContentChildKind::collectionGrid || kind == ContentChildKind::legacyGrid ||
           kind == ContentChildKind::list;
}

} // namespace

MainBrowserContentRegion::MainBrowserContentRegion(MainWindowControllers &controllers,
                                                   ContentRegionOperations operations,
                                                   MainBrowserContentViewFactory views, UserDefaults &defaults,
                                                   QWidget *parent)
    : WindowRegion(QStringLiteral("grid"), parent), controllers_(controllers), operations_(std::move(operations)),
      views_(std::move(views)), defaults_(defaults)
{
    setObjectName(QStringLiteral("browserContentRegion"));
    setAcceptDrops(true);
    // Needs the operations already moved into place. Which of them exist is checked once, here and
    // for the bar below, so a later change to the operations would not add or remove a callback.
    buildCallbacks();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bar disables the controls of the commands that are not there.
    SelectionActionBar::Actions bar;
    if (operations_.rotateSelected)
        bar.rotate = [this](int degrees) { operations_.rotateSelected(degrees); };
    if (operations_.flipSelected)
        bar.flip = [this](bool horizontal) { operations_.flipSelected(horizontal); };
    if (operations_.setRating)
        bar.setRating = [this](int rating) { operations_.setRating(rating); };
    // The bar's button depends on the apply operation but starts with the review: syncSelected
    // asks for it first, and the apply follows from the sheet.
    if (operations_.applySelectedMetadataSync)
        bar.syncSelected = [this] { syncSelected(); };
    if (operations_.renameOriginals)
        bar.renameOriginal = [this] { operations_.renameOriginals(); };
    actionBar_ = new SelectionActionBar(std::move(bar), this);
    column->addWidget(actionBar_);

    layers_ = new LayerStack(this);
    column->addWidget(layers_, 1);
    // The order of creation is the stacking order: browser layer at the back, media layer over it,
    // drop outline in front. The media layer can therefore cover a grid that stays alive beneath
    // it.
    browserLayer_ = new LayerStack(layers_);
    browserLayer_->setObjectName(QStringLiteral("browserGridLayer"));
    noImages_ = new BrowserEmptyStateView(QStringLiteral("No Images"), QStringLiteral("photo.on.rectangle"),
                                          QStringLiteral("Open a catalog or import media from the File menu."));
    // The notice is a sibling of the grid or list, made before either exists, so showChild has to
    // raise it again over each new view.
    noImagesHolder_ = centred(noImages_, new QWidget(browserLayer_));
    noImagesHolder_->setVisible(false);
    mediaLayer_ = new LayerStack(layers_);
    mediaLayer_->setObjectName(QStringLiteral("browserMediaLayer"));
    noMedia_ = new BrowserEmptyStateView(QStringLiteral("No Media"), QStringLiteral("photo"),
                                         QStringLiteral("Select an item to view it."));
    noMediaBackground_ = centred(noMedia_, new QWidget(mediaLayer_));
    mediaLayer_->setVisible(false);
    dropHighlight_ = new DropHighlight(layers_);

    // The factory may be missing and may also return nothing; in both cases the region works
    // without this cover.
    if (views_.makeSmartResultsProgressCover) {
        smartResultsCover_ = views_.makeSmartResultsProgressCover(this);
        if (smartResultsCover_)
            OverlayFill::install(*smartResultsCover_);
    }
    // Driven from here: the region already follows the document controller.
    openingPanel_ = new CatalogOpeningPanel(nullptr, this);
    // Must come after the media background has been created, because that widget is filled here
    // too.
    applyColors();

    CatalogDocumentController &document = controllers_.document();
    // Any of these four sources leads to the same full evaluation, so evaluate has to work from
    // current state alone and must not depend on what changed.
    observe(&controllers_.browser(), &CatalogBrowserModel::objectWillChange);
    observe(&document, &CatalogDocumentController::objectWillChange);
    observe(&document.sessionHolder(), &CatalogDocumentSessionHolder::objectWillChange);
    observe(&controllers_.unreadableImages(), &UnreadableImages::changed);
    scheduleEvaluation();
}

MainBrowserContentRegion::~MainBrowserContentRegion() = default;

void MainBrowserContentRegion::showWhyNothingShows()
{
    // A catalog that holds items shows none here because of the view chosen, never because
    // nothing is open.
    const CatalogBrowserModel &browser = controllers_.browser();
    // The test for an empty catalog comes first. With no items at all, the missing-originals view
    // would otherwise report that every original was found, which says nothing useful about a
    // catalog still to be filled.
    if (controllers_.document().session()->items().empty())
        noImages_->setTexts(QStringLiteral("No Images"),
                            QStringLiteral("Open a catalog or import media from the File menu, or start one with "
                                           "File \u25b8 New Catalog."));
    else if (browser.filters().activeSidebarFacet().kind == SidebarFacet::Kind::offlineMedia)
        noImages_->setTexts(QStringLiteral("No Missing Originals"),
                            QStringLiteral("Every original of this catalog was found where the catalog expects it."));
    else
        noImages_->setTexts(QStringLiteral("No Images"),
                            QStringLiteral("Nothing in this catalog matches this view. Choose another view in the "
                                           "sidebar or clear the search."));
}

// The new settings reach the views at the next evaluation, when the inputs are built from them
// again.
void MainBrowserContentRegion::setSettings(Settings settings)
{
    settings_ = std::move(settings);
    scheduleEvaluation();
}

// Null has two ordinary causes: an editor is showing or no view is built, or the child is the
// plain placeholder, for which the cast fails. Callers have to test the result.
ContentItemView *MainBrowserContentRegion::itemView() const
{
    return childKind_ && isItemView(*childKind_) ? dynamic_cast<ContentItemView *>(child_) : nullptr;
}

PresentationEditorView *MainBrowserContentRegion::presentationEditor() const
{
    return childKind_ && !isItemView(*childKind_) ? dynamic_cast<PresentationEditorView *>(child_) : nullptr;
}

// MARK: callbacks

QList<Uuid> MainBrowserContentRegion::onlyShownItem() const
{
    // Gives one id or an empty list, so commands written for a selection can serve the single item
    // of the media view.
    return shownMediaItem_ ? QList<Uuid>{shownMediaItem_->id} : QList<Uuid>{};
}

void MainBrowserContentRegion::buildCallbacks()
{
    CatalogBrowserModel &browser = controllers_.browser();
    // Looks up the session at each call, so a callback built once still reads the items of a
    // session installed later. It returns a reference and copies nothing; the result should not be
    // kept past the call.
    const auto items = [this]() -> const std::vector<BrowserItem> & { return controllers_.document().session()->items(); };
    ContentViewCallbacks &c = callbacks_;
    c.setSelectedItemID = [&browser](std::optional<Uuid> id) { browser.selection().setSelectedItemID(std::move(id)); };
    c.setSelectedItemIDs = [&browser](std::unordered_set<Uuid> ids) { browser.selection().setSelectedItemIDs(std::move(ids)); };
    c.setSelectionAnchorItemID = [&browser](std::optional<Uuid> id) { browser.selection().setSelectionAnchorItemID(std::move(id)); };
    c.setScrollTargetItemID = [&browser](std::optional<Uuid> id) { browser.selection().setScrollTargetItemID(std::move(id)); };
    c.scrollTargetItemID = [&browser] { return browser.selection().scrollTargetItemID(); };
    // The region stores the anchor itself before passing it on, so its next evaluation hands the
    // view the place it just reported even if the owner sends no new settings. The id is copied
    // first and moved second; the reverse would store a moved-from value.
    c.setVisibleAnchorItemID = [this](std::optional<Uuid> id) {
        settings_.browserScrollAnchorItemID = id;
        if (settings_.setBrowserScrollAnchorItemID)
            settings_.setBrowserScrollAnchorItemID(std::move(id));
    };
    // The region observes the changes of this collection, so noting an id can come back as an
    // evaluation with the new set of unreadable images.
    c.onImageUnreadable = [this](const Uuid &id) { controllers_.unreadableImages().note(id); };
    c.setSortKey = [&browser](BrowserSortKey key) { browser.displayed().setSortKey(key); };
    c.setSortAscending = [&browser](bool ascending) { browser.displayed().setSortAscending(ascending); };
    c.setSelectedEntryID = [&browser](std::optional<Uuid> id) { browser.presentationSelection().setSelectedPresentationEntryID(std::move(id)); };
    c.setSelectedEntryIDs = [&browser](std::unordered_set<Uuid> ids) {
        browser.presentationSelection().setSelectedPresentationEntryIDs(std::move(ids));
    };
    c.setSelectionAnchorEntryID = [&browser](std::optional<Uuid> id) {
        browser.presentationSelection().setPresentationSelectionAnchorEntryID(std::move(id));
    };
    c.setScrollTargetEntryID = [&browser](std::optional<Uuid> id) {
        browser.presentationSelection().setPresentationScrollTargetEntryID(std::move(id));
    };
    // The editors' scroll place is kept in the browser model, unlike that of the item views, which
    // lives in the settings.
    c.setVisibleAnchorEntryID = [&browser](std::optional<Uuid> id) {
        browser.presentationSelection().setPresentationScrollAnchorEntryID(std::move(id));
    };

    // A command whose operation is not there gets no callback, and the views disable it.
    if (operations_.addSelectionToCatalogSet)
        c.onAddItemsToCatalogSet = [this](const QList<Uuid> &ids, const QString &path) {
            operations_.addSelectionToCatalogSet(ids, path);
        };
    if (operations_.removeItemsFromView)
        c.onRemoveItemsFromCatalogSet = [this](const QList<Uuid> &ids, const QString &path) {
            // False leads to one of two explanations: no ids at all, or ids that were not in the
            // set. A path that does not name a set leaves the status line untouched.
            if (operations_.removeItemsFromView(ids, path))
                return;
            // Said only for a path that names a set at all.
            if (const std::optional<QString> normal = catalogSetPathComponents(path))
                controllers_.status().setStatusText(
                    ids.isEmpty() ? QStringLiteral("Select items before removing from a catalog set")
                                  : QStringLiteral("Selected items were not in ") + *normal);
        };
    if (operations_.addSelectedItemsToPresentation)
        c.onAddItemsToSlideshow = [this](const QList<Uuid> &ids, const Uuid &slideshowID) {
            operations_.addSelectedItemsToPresentation(ids, slideshowID);
        };
    // Locations are resolved first, so the reveal and the open see the spelling that exists.
    if (operations_.revealItemsInFinder)
        c.onRevealItemsInFinder = [this, items](const QList<Uuid> &ids) {
            operations_.resolveOriginalPaths(ids);
            operations_.revealItemsInFinder(ids, items());
        };
    if (operations_.openItems)
        c.onOpenItems = [this, items](const QList<Uuid> &ids) {
            operations_.resolveOriginalPaths(ids);
            operations_.openItems(ids, items());
        };
    if (operations_.exportMedia)
        c.onExportMedia = [this](const QList<Uuid> &ids) { operations_.exportMedia(ids); };
    if (operations_.copyPathnames)
        c.onCopyPathnames = [this, items](const QList<Uuid> &ids) {
            operations_.copyPathnames(ids, items());
        };
    if (operations_.copyImages)
        c.onCopyImages = [this, items](const QList<Uuid> &ids) { operations_.copyImages(ids, items()); };
    c.onFindSimilarImages = [&browser](const Uuid &id) { browser.scans().findSimilarImages(id); };
    c.onRemoveItemsFromSlideshow = [this](const QList<Uuid> &ids) {
        // The editors hand over entries, the item views catalog items.
        if (childKind_ && !isItemView(*childKind_)) {
            // This callback is installed without a condition, since the operation it needs depends
            // on the view showing at the moment of the call. The presence of each operation is
            // therefore tested here.
            if (operations_.removeEntries)
                operations_.removeEntries(ids);
        } else if (operations_.removeSelectedItemsFromPresentation) {
            operations_.removeSelectedItemsFromPresentation(ids);
        }
    };
    if (operations_.removeSelectedFromCurrentView)
        c.onRemoveItemsFromCurrentView = [this](const QList<Uuid> &ids) {
            operations_.removeSelectedFromCurrentView(ids);
        };
    if (operations_.deleteSelectedItems) {
        // One operation serves both commands and the number tells them apart, so they are present
        // or absent together.
        c.onRemoveItemsFromCatalog = [this](const QList<Uuid> &ids) {
            operations_.deleteSelectedItems(ids, 0);
        };
        c.onMoveItemsToTrash = [this](const QList<Uuid> &ids) { operations_.deleteSelectedItems(ids, 1); };
    }
    if (operations_.openOriginals)
        c.onOpenItemsWithHelperApp = [this, items](const QList<Uuid> &ids, const HelperApplication &app) {
            operations_.openOriginals(ids, app, items());
        };
    if (operations_.chooseApplicationAndOpen)
        c.onOpenItemsWithOtherApplication = [this, items](const QList<Uuid> &ids) {
            // Collects the items in catalog order, not in the order of the ids. With items A, B, C
            // and ids C, A the result is A, C. Repeated ids count once, and an id no longer in the
            // catalog drops out.
            const std::unordered_set<Uuid> wanted(ids.begin(), ids.end());
            std::vector<BrowserItem> named;
            for (const BrowserItem &item : items())
                if (wanted.contains(item.id))
                    named.push_back(item);
            operations_.chooseApplicationAndOpen(named);
        };
    // The callback exists even when the settings have no setter for it; the choice is then
    // ignored.
    c.onSetShowsFileNames = [this](bool shows) {
        if (settings_.setShowsFileNames)
            settings_.setShowsFileNames(shows);
    };
    c.onSetVisibleMetadataFields = [this](const std::vector<BrowserMetadataField> &fields) {
        if (settings_.setVisibleBrowserMetadataFields)
            settings_.setVisibleBrowserMetadataFields(fields);
    };
    if (operations_.rotateSelected) {
        // Degrees count clockwise as the two callbacks use them: -90 turns left and 90 turns
        // right.
        c.onRotateLeft = [this] { operations_.rotateSelected(-90); };
        c.onRotateRight = [this] { operations_.rotateSelected(90); };
    }
    if (operations_.flipSelected) {
        c.onFlipHorizontal = [this] { operations_.flipSelected(true); };
        c.onFlipVertical = [this] { operations_.flipSelected(false); };
    }
    // Changes the model and nothing in the region. The preview appears when the evaluation that
    // follows finds the media mode set.
    c.onOpenPreview = [&browser](const BrowserItem &item) { browser.enterMediaView(item.id); };
    // The answer goes back to the editor, which learns from it whether the new order was accepted.
    // The layout callback below works the same way.
    c.onCommitOrder = [this](const QList<Uuid> &entryIDs) { return operations_.reorderPresentation(entryIDs); };
    c.onCommitLayout = [this](const std::vector<SavedSlideshowItem> &layout) {
        return operations_.editMatrixLayout(layout);
    };
    c.onMoveEntries = [this](PresentationOrderMove move, const QList<Uuid> &entryIDs) {
        operations_.moveSelectedItems(move, entryIDs);
    };
}

void MainBrowserContentRegion::syncSelected()
{
    // The review is made at the click, from the selection of that moment. Without one there is
    // nothing to sync, and a review kept from before is left alone.
    std::optional<SelectedSyncReview> review = operations_.reviewForSelection();
    if (!review)
        return;
    selectedSyncReview_ = std::move(review);
    if (!views_.presentSelectedSyncSheet)
        return;
    // A copy of its own goes to the sheet and into the apply callback. What is applied is thus the
    // review the user has seen, even if the stored one is reset or replaced while the sheet is
    // open.
    const SelectedSyncReview shown = *selectedSyncReview_;
    // The sheet may outlive the region: once it is gone, an apply is refused and a dismissal does
    // nothing.
    QPointer<MainBrowserContentRegion> weak(this);
    views_.presentSelectedSyncSheet(
        shown,
        [weak, shown](const SelectedSyncFields &fields) {
            return weak && weak->operations_.applySelectedMetadataSync(shown, fields);
        },
        [weak] {
            // The stored review lasts from the click to the dismissal of the sheet; applying does
            // not clear it.
            if (weak)
                weak->selectedSyncReview_.reset();
        });
}

// MARK: evaluation

void MainBrowserContentRegion::evaluate()
{
    // Brings the whole region up to date from the models in a fixed order: choose and build the
    // child view, give it its inputs, then the media layer, the action bar and the opening cover.
    // Later steps use results of earlier ones.
    CatalogBrowserModel &browser = controllers_.browser();
    browser.scheduleSmartEvaluationIfNeeded();
    const BrowserDisplayedItemsSnapshot &snapshot = browser.displayed().displayedSnapshot();
    const bool isMedia = browser.viewMode() == BrowserViewMode::media;
    // Kept apart from the view mode, which may be media: this is the mode of the grid or list
    // beneath. Choosing the child by it is what keeps that view built while a preview is open.
    const BrowserViewMode browserMode = browser.browserViewMode();
    const SavedSlideshow *presentation = browser.filters().activeSavedSlideshow();
    // A search shows its results over the catalog even while a presentation is open.
    const bool isPresentationMode = presentation && browser.filters().searchQuery().trimmed().isEmpty();

    // Stays empty for a browser mode that is neither thumbnails nor list, and showChild then
    // removes the view. An open matrix presentation with the query "  " gives the matrix editor,
    // as the trimmed query is empty; with the query "owl" the same state gives an ordinary grid.
    std::optional<ContentChildKind> kind;
    if (browserMode == BrowserViewMode::thumbnails) {
        if (isPresentationMode)
            kind = presentation->layout == SavedSlideshowLayout::matrix ? ContentChildKind::matrixEditor
                                                                        : ContentChildKind::gridEditor;
        else
            // Read on every evaluation: a changed setting shows at once.
            kind = defaults_.stringValue(QStringLiteral("mediaGridEngine")) == QLatin1String(legacyEngineValue)
                       ? ContentChildKind::legacyGrid
                       : ContentChildKind::collectionGrid;
    } else if (browserMode == BrowserViewMode::list) {
        kind = isPresentationMode ? ContentChildKind::listEditor : ContentChildKind::list;
    }
    // Must come before the inputs are applied, because itemView and presentationEditor look at the
    // child and kind set here.
    showChild(kind);
    // Under the media view the grid or list stays built, keeps its place, and takes no clicks.
    browserLayer_->setAttribute(Qt::WA_TransparentForMouseEvents, isMedia);
    // The notice lies over the collection grid alone; the other kinds show without it even when
    // they have no items.
    noImagesHolder_->setVisible(kind == ContentChildKind::collectionGrid && snapshot.items.empty());
    if (snapshot.items.empty())
        showWhyNothingShows();
    if (kind) {
        // The cast behind each accessor decides, so a placeholder gets no inputs. Under the media
        // view the child is still updated, but marked as not interactive.
        if (ContentItemView *view = itemView())
            view->apply(itemViewInputs(*kind, snapshot, !isMedia), callbacks_);
        else if (PresentationEditorView *editor = presentationEditor(); editor && presentation)
            editor->apply(editorInputs(*kind, *presentation, !isMedia), callbacks_);
    }

    // Has to run before the action bar, which takes over the media item found here.
    evaluateMediaLayer(snapshot);
    dropHighlight_->setVisible(isBrowserDropTargeted_);
    dropHighlight_->raise();
    evaluateActionBar(snapshot);
    observer_.evaluate(browser, browser.displayed().displayedSnapshot());
    // Comes last because a running open raises the cover, which must end up over everything
    // arranged above. With no open running this hides it.
    openingPanel_->setOpeningState(controllers_.document().opening().openingCatalog());
}

void MainBrowserContentRegion::showChild(std::optional<ContentChildKind> kind)
{
    // The same kind keeps its view, with its scroll place and inner state. The second half of the
    // test lets none after none return too, but builds a view if a kind is set and its widget is
    // missing.
    if (kind == childKind_ && (child_ || !kind))
        return;
    // The pointer is cleared before the old view is destroyed, so anything that asks for the
    // current view during the deletion gets null and not a half-destroyed widget.
    delete std::exchange(child_, nullptr);
    childKind_ = kind;
    if (!kind)
        return;
    if (isItemView(*kind) && views_.makeItemView)
        child_ = views_.makeItemView(*kind, browserLayer_);
    else if (!isItemView(*kind) && views_.makePresentationEditor)
        child_ = views_.makePresentationEditor(*kind, browserLayer_);
    if (!child_) {
        // Until the view's own area provides it, its place stays empty in the window's colours.
        child_ = new QWidget(browserLayer_);
        child_->setObjectName(QStringLiteral("browserViewPlaceholder"));
    }
    // A child created under a parent that is already visible stays hidden until it is shown
    // explicitly. The notice is raised afterwards, as the new child lies in front of it.
    child_->setGeometry(browserLayer_->rect());
    child_->show();
    noImagesHolder_->raise();
}

std::shared_ptr<const std::unordered_set<Uuid>>
MainBrowserContentRegion::originalAccessibility(const BrowserDisplayedItemsSnapshot &snapshot)
{
    CatalogBrowserModel &browser = controllers_.browser();
    // The key joins all that the answer depends on here: the displayed items, the findings about
    // missing originals, the availability and the session. The id matters because revisions of two
    // catalogs can coincide: 7, 2, 1 in one session must not match 7, 2, 1 in another.
    const AccessibilityKey key{snapshot.revision, browser.scans().missingOriginalRevision(),
                               browser.session().availabilityRevision(), browser.session().id()};
    // The null test covers the first call, when a default key could happen to match. While the key
    // holds, the same shared set is handed out again, so no new set is built on each evaluation.
    if (accessibilityKey_ != key || !accessibility_) {
        accessibility_ = std::make_shared<const std::unordered_set<Uuid>>(browser.scans().cachedOriginalAccessibility());
        accessibilityKey_ = key;
    }
    return accessibility_;
}

ContentItemViewInputs MainBrowserContentRegion::itemViewInputs(ContentChildKind kind,
                                                               const BrowserDisplayedItemsSnapshot &snapshot,
                                                               bool isInteractive)
{
    CatalogBrowserModel &browser = controllers_.browser();
    const bool isCollection = kind == ContentChildKind::collectionGrid;
    const bool isLegacy = kind == ContentChildKind::legacyGrid;
    const bool isList = kind == ContentChildKind::list;
    // Many of these inputs are pointers into the snapshot, the selection and the session. They are
    // borrowed for the call to apply, and a view that needs them longer must copy them or hold the
    // shared ones.
    ContentItemViewInputs in;
    in.kind = kind;
    in.snapshot = &snapshot;
    in.sharedSnapshot = browser.displayed().sharedDisplayedSnapshot();
    in.providesIndex = !isList;
    in.selectedItemID = browser.selection().selectedItemID();
    in.selectedItemIDs = &browser.selection().selectedItemIDs();
    in.selectionAnchorItemID = browser.selection().selectionAnchorItemID();
    in.scrollTargetItemID = browser.selection().scrollTargetItemID();
    if (isCollection)
        in.scrollTargetSerial = browser.selection().scrollTargetSerial();
    in.visibleAnchorItemID = settings_.browserScrollAnchorItemID;
    if (isList) {
        in.sortKey = browser.displayed().sortKey();
        in.sortAscending = browser.displayed().sortAscending();
        // Sorting is off while a slideshow is active, and this looks at the slideshow alone. A
        // search that shows the ordinary list over an open presentation therefore still cannot be
        // sorted.
        in.canSort = !browser.filters().activeSavedSlideshowID().has_value();
    } else {
        in.thumbnailSize = double(settings_.thumbnailSize);
        // Revision 0 means no availability result has come in yet, so the grid can tell "not
        // checked" from "checked and found missing".
        in.originalsChecked = controllers_.document().session()->availabilityRevision() > 0;
    }
    in.missingOriginalItemIDs = browser.scans().sharedMissingOriginalFileItemIDs();
    in.unreadableImageItemIDs = controllers_.unreadableImages().itemIDs();
    in.showsFileNames = settings_.showsFileNames;
    in.visibleMetadataFields = settings_.visibleMetadataFields;
    in.metadataDateFormat = settings_.metadataDateFormat;
    in.helperApps = settings_.helperApps;
    in.originalAccessibleItemIDs = originalAccessibility(snapshot);
    in.catalogSetPaths = &browser.sessionItems().cachedCatalogSetPaths();
    in.savedSlideshows = &controllers_.document().session()->savedSlideshows();
    in.activeSlideshowID = browser.filters().activeSavedSlideshowID();
    // Built afresh on each evaluation, unlike the accessibility set above, so equal contents can
    // arrive under a different pointer.
    in.activeSlideshowItemIDs = std::make_shared<const std::unordered_set<Uuid>>(browser.presentationSelection().activeSlideshowItemIDs());
    in.currentViewRemovalLabel = browser.selection().currentViewRemovalLabel();
    in.usesHelperAppAvailability = isLegacy || isList;
    if (isLegacy) {
        in.gridPadding = gridPadding;
        in.gridSpacing = gridSpacing;
    }
    // The collection grid is left with the default interval; the legacy grid and the list get the
    // region's value.
    if (isLegacy || isList)
        in.visibleAnchorUpdateInterval = visibleAnchorUpdateInterval;
    in.isInteractive = isInteractive;
    return in;
}

PresentationEditorInputs MainBrowserContentRegion::editorInputs(ContentChildKind kind, const SavedSlideshow &slideshow,
                                                                bool isInteractive)
{
    CatalogBrowserModel &browser = controllers_.browser();
    // Kept until the next evaluation: the editor copies what it keeps.
    presentationRows_ = browser.presentationSelection().presentationBrowserItems(slideshow).rows;
    const std::vector<PresentationBrowserItem> &rows = presentationRows_;
    PresentationEditorInputs in;
    in.kind = kind;
    in.rows = &rows;
    // The matrix editor alone also needs the whole catalog with its revision and the plain
    // slideshow items. These are copied in the order of the rows, so both lists share the same
    // indices.
    if (kind == ContentChildKind::matrixEditor) {
        const CatalogDocumentSession &session = *controllers_.document().session();
        in.catalogItems = &session.items();
        in.catalogItemsRevision = session.itemsRevision();
        in.slideshowItems.reserve(rows.size());
        for (const PresentationBrowserItem &row : rows)
            in.slideshowItems.push_back(row.slideshowItem);
    }
    in.selectedEntryID = browser.presentationSelection().selectedPresentationEntryID();
    in.selectedEntryIDs = &browser.presentationSelection().selectedPresentationEntryIDs();
    in.selectionAnchorEntryID = browser.presentationSelection().presentationSelectionAnchorEntryID();
    in.scrollTargetEntryID = browser.presentationSelection().presentationScrollTargetEntryID();
    in.visibleAnchorEntryID = browser.presentationSelection().presentationScrollAnchorEntryID();
    in.selectedCatalogItemID = browser.selection().selectedItemID();
    in.selectedCatalogItemIDs = &browser.selection().selectedItemIDs();
    // The list editor has no thumbnails to size and keeps the default.
    if (kind != ContentChildKind::listEditor)
        in.thumbnailSize = double(settings_.thumbnailSize);
    in.showsFileNames = settings_.showsFileNames;
    in.helperApps = settings_.helperApps;
    // Accessibility is worked out for the items of the presentation's rows and not taken from the
    // cached set, which is kept for the displayed snapshot. It is computed again on each
    // evaluation.
    std::vector<BrowserItem> rowItems;
    rowItems.reserve(rows.size());
    for (const PresentationBrowserItem &row : rows)
        rowItems.push_back(row.item);
    in.originalAccessibleItemIDs =
        std::make_shared<const std::unordered_set<Uuid>>(browser.scans().accessibleOriginalItemIDs(rowItems));
    in.isInteractive = isInteractive;
    return in;
}

void MainBrowserContentRegion::evaluateMediaLayer(const BrowserDisplayedItemsSnapshot &snapshot)
{
    CatalogBrowserModel &browser = controllers_.browser();
    const bool isMedia = browser.viewMode() == BrowserViewMode::media;
    mediaLayer_->setVisible(isMedia);
    if (!isMedia) {
        // Clearing the item here means that a preview command arriving late acts on nothing: the
        // list commands get an empty list, and the others test for the item first.
        shownMediaItem_.reset();
        return;
    }
    std::optional<BrowserItem> item = browser.selection().mediaViewItem(snapshot.items);
    // The reachable original is settled first and the transient metadata laid over the result, so
    // the item shown carries both.
    if (item)
        item = browser.selection().applyTransientMetadata(browser.scans().itemWithReachableOriginal(*item));
    // Stored before the preview is touched, because its callbacks read this member when they are
    // used and not when they are made.
    shownMediaItem_ = item;
    noMediaBackground_->setVisible(!item);
    // The preview is hidden, not destroyed, and comes back with the next item. Until then the "No
    // Media" background is seen.
    if (!item) {
        if (previewCenter_)
            previewCenter_->hide();
        return;
    }
    // The preview is built for the first item that is viewed, so a window that never enters the
    // media view never creates one. The later check covers a missing factory and one that returns
    // nothing.
    if (!previewCenter_ && views_.makePreviewCenter) {
        previewCenter_ = views_.makePreviewCenter(mediaLayer_);
        if (previewCenter_)
            previewCenter_->setGeometry(mediaLayer_->rect());
    }
    if (!previewCenter_)
        return;
    PreviewCenterInputs in;
    in.item = *item;
    in.canUseOriginalFile = browser.scans().originalFileIsReachable(*item);
    in.isInActiveSlideshow = browser.presentationSelection().presentationEntryForItem(item->id).has_value();
    in.currentViewRemovalLabel = browser.selection().currentViewRemovalLabel();
    in.zoom = &controllers_.mediaZoom();
    const ContentViewCallbacks &c = callbacks_;
    // The shown item's commands, where the views have them.
    const auto forShownItem = [this](const std::function<void(const QList<Uuid> &)> &callback) {
        // An empty callback stays empty, so the preview can see that the command is not there.
        // Otherwise the callback is copied, and the id is looked up at the click: if the item has
        // changed since, the command acts on the one showing now.
        return callback ? std::function<void()>([this, callback] { callback(onlyShownItem()); })
                        : std::function<void()>();
    };
    in.onRevealInFinder = forShownItem(c.onRevealItemsInFinder);
    in.onOpen = forShownItem(c.onOpenItems);
    in.onCopyPathname = forShownItem(c.onCopyPathnames);
    in.onCopyImage = forShownItem(c.onCopyImages);
    in.onGrantOriginalAccess = [this] {
        // The suggestion may be none and is passed on as such; it serves as a starting folder and
        // is not required.
        if (shownMediaItem_)
            operations_.grantOriginalAccess(operations_.suggestedOriginalFolder(*shownMediaItem_));
    };
    in.onOriginalLoadFailed = [this] {
        if (shownMediaItem_)
            controllers_.status().setStatusText(QStringLiteral("Could not load full-resolution original for ") +
                                                shownMediaItem_->title + QStringLiteral("; using package preview"));
    };
    in.onRemoveFromSlideshow = [this] {
        if (shownMediaItem_)
            operations_.removeItemFromPresentation(*shownMediaItem_);
    };
    in.onRemoveFromCurrentView = forShownItem(c.onRemoveItemsFromCurrentView);
    in.onRemoveFromCatalog = forShownItem(c.onRemoveItemsFromCatalog);
    in.onMoveOriginalToTrash = forShownItem(c.onMoveItemsToTrash);
    in.onClose = [&browser] { browser.closeMediaView(); };
    previewCenter_->show();
    // The "No Media" background shares the layer, so the preview is brought in front before it
    // gets its inputs.
    previewCenter_->raise();
    previewCenter_->apply(in);
}

void MainBrowserContentRegion::evaluateActionBar(const BrowserDisplayedItemsSnapshot &snapshot)
{
    CatalogBrowserModel &browser = controllers_.browser();
    const bool shown = SelectionActionBarState::isShown(browser);
    actionBar_->setVisible(shown);
    // A hidden bar is not updated, so its state, including the question whether originals can be
    // renamed, is worked out just when it is seen.
    if (!shown)
        return;
    // The media view's item, as the media layer found it.
    std::optional<BrowserItem> mediaItem;
    // The media layer's item is preferred, as it already has the reachable original and the
    // transient metadata. The selection's plain item is the fallback. Outside the media view no
    // item is passed.
    if (browser.viewMode() == BrowserViewMode::media)
        mediaItem = shownMediaItem_ ? shownMediaItem_ : browser.selection().mediaViewItem(snapshot.items);
    actionBar_->apply(SelectionActionBarState::make(browser, mediaItem, operations_.canRenameOriginals()));
}

// MARK: drops

bool MainBrowserContentRegion::performDrop(const QList<QUrl> &urls)
{
    // The result tells dropEvent whether to accept the drop, so it must be false when nothing is
    // taken for import.
    return ContentRegionDrop::perform(urls, operations_.importMedia);
}

void MainBrowserContentRegion::setDropTargeted(bool targeted)
{
    // Repeated calls with the same value cost nothing. The flag is also read by dragMoveEvent and
    // by evaluate, which keeps the outline in step with it.
    if (isBrowserDropTargeted_ == targeted)
        return;
    isBrowserDropTargeted_ = targeted;
    dropHighlight_->setVisible(targeted);
    dropHighlight_->raise();
}

void MainBrowserContentRegion::dragEnterEvent(QDragEnterEvent *event)
{
    // Without local files the drag is refused on entry: the outline stays off, and the flag that
    // dragMoveEvent relies on is not set.
    if (!event->mimeData() || !ContentRegionDrop::offersLocalFiles(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void MainBrowserContentRegion::dragMoveEvent(QDragMoveEvent *event)
{
    // The files were examined on entry, so the flag answers for each move without reading the data
    // again.
    if (isBrowserDropTargeted_)
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainBrowserContentRegion::dragLeaveEvent(QDragLeaveEvent *event)
{
    WindowRegion::dragLeaveEvent(event);
    setDropTargeted(false);
}

void MainBrowserContentRegion::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the outline has to be taken down here. It goes
    // before the import starts, whatever the outcome.
    setDropTargeted(false);
    // Missing data becomes an empty list, so performDrop can decide all cases in one place.
    const QList<QUrl> urls = event->mimeData() ? event->mimeData()->urls() : QList<QUrl>{};
    if (performDrop(urls))
        event->acceptProposedAction();
    else
        event->ignore();
}

// MARK: colours

void MainBrowserContentRegion::changeEvent(QEvent *event)
{
    WindowRegion::changeEvent(event);
    // Filling the region changes its own palette and can bring this event about again. The repeat
    // comes to the same colour, and Qt reports no change for an equal palette, so it ends there.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

void MainBrowserContentRegion::applyColors()
{
    // The media background is the browser's own colour, under every edge.
    // The appearance comes from where the region sits: its own palette carries the fill.
    const QPalette base = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    // Resolved from the parent's palette, since the region's own already holds the last fill;
    // reading that one would let an old colour influence the choice after a change of appearance.
    const QColor background = BrowserBackgroundColor().resolve(base);
    fillWith(*this, background);
    // The media background needs a fill of its own, because the grid or list stays visible in the
    // layer beneath and would show through.
    fillWith(*noMediaBackground_, background);
}

} // namespace pondlark
